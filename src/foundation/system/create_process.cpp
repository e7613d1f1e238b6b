/*
 * Starts an outside program, can capture its output as lines, and reports its exit code. In a
 * watched run the platform process calls back: output bytes go to the TJvConsoleReader, whose
 * lines reach handleLine, and the exit goes to processEnded, which tears down through
 * closeProcess. process_, reader_ and state_ belong together, and psWaiting is what blocks a
 * second start. The free functions at the top turn option sets into the system's numeric flags.
 */
#include "foundation/system/create_process.h"

#include "plat/process.h"
#include "rtl/sysutils.h"

namespace {

const char* const kRunningError = "Cannot perform this operation when process is running";

DWORD priorityClassOf(TJvProcessPriority p) {
  switch (p) {
    case ppIdle: return IDLE_PRIORITY_CLASS;
    case ppHigh: return HIGH_PRIORITY_CLASS;
    case ppRealTime: return REALTIME_PRIORITY_CLASS;
    case ppNormal: break;
  }
  return NORMAL_PRIORITY_CLASS;
}

}  // namespace

// Set bits and system values do not line up, so a table maps them: ppNormal with cfNewConsole |
// cfSuspended (0x22) adds 0x10 and 0x04 to NORMAL_PRIORITY_CLASS. Bits outside the table are
// ignored.
DWORD CreationFlagsValue(TJvProcessPriority priority, TJvCPSFlags flags) {
  static constexpr struct {
    TJvCPSFlags member;
    DWORD value;
  } kFlags[] = {
      {cfDefaultErrorMode, CREATE_DEFAULT_ERROR_MODE},
      {cfNewConsole, CREATE_NEW_CONSOLE},
      {cfNewProcGroup, CREATE_NEW_PROCESS_GROUP},
      {cfSeparateWdm, CREATE_SEPARATE_WOW_VDM},
      {cfSharedWdm, CREATE_SHARED_WOW_VDM},
      {cfSuspended, CREATE_SUSPENDED},
      {cfUnicode, CREATE_UNICODE_ENVIRONMENT},
      {cfDetached, DETACHED_PROCESS},
  };
  DWORD value = priorityClassOf(priority);
  for (const auto& f : kFlags)
    if (flags & f.member) value |= f.value;
  return value;
}

// The Default fields count inverted: a false one raises its flag. A default-constructed info gives
// 0; DefaultSize false with ForceOnFeedback true gives 0x02 | 0x40 = 0x42.
DWORD StartupFlagsValue(const TJvCPSStartupInfo& info) {
  DWORD value = 0;
  if (!info.DefaultPosition) value |= STARTF_USEPOSITION;
  if (!info.DefaultSize) value |= STARTF_USESIZE;
  if (!info.DefaultWindowState) value |= STARTF_USESHOWWINDOW;
  if (info.ForceOnFeedback) value |= STARTF_FORCEONFEEDBACK;
  if (info.ForceOffFeedback) value |= STARTF_FORCEOFFFEEDBACK;
  return value;
}

int ShowWindowValue(TJvCPSShowWindow value) {
  switch (value) {
    case swHide: return 0;
    case swMinimize: return 2;
    case swMaximize: return 3;
    case swNormal: break;
  }
  return 1;
}

// ---- TJvConsoleReader ----

TJvConsoleReader::TJvConsoleReader(RawHandler onRaw, LineHandler onLine)
    : onRaw_(std::move(onRaw)), onLine_(std::move(onLine)) {}

void TJvConsoleReader::feed(const std::string& bytes) {
  for (size_t at = 0; at < bytes.size(); at += kChunkSize) feedChunk(bytes.substr(at, kChunkSize));
}

// cursor_ never exceeds line_.size(), so appending lands at the cursor. After "abc" and a carriage
// return, 'X' overwrites and gives "Xbc".
void TJvConsoleReader::write(char c) {
  if (cursor_ < line_.size())
    line_[cursor_] = c;
  else
    line_.push_back(c);
  ++cursor_;
}

// Line state survives between chunks: "ab" then "c\n" passes "ab" with starts true, then "abc"
// with starts false. A chunk holding just cursor moves passes no line.
void TJvConsoleReader::feedChunk(const std::string& chunk) {
  if (onRaw_) onRaw_(chunk);
  bool written = false;  // the line changed since it was last passed on
  for (char c : chunk) {
    switch (c) {
      case '\0':
      case '\a':
        write(' ');
        written = true;
        break;
      case '\b':
        if (cursor_ > 0) --cursor_;
        break;
      case '\t':
        for (int i = 0; i < 8; ++i) write(' ');
        written = true;
        break;
      case '\r': cursor_ = 0; break;
      case '\n': {
        // Text, cursor and flags are reset before the call, so the handler finds the reader
        // already on a fresh line. A moved-from string has unspecified content, hence the clear().
        std::string line = std::move(line_);
        line_.clear();
        cursor_ = 0;
        bool starts = startsOnNewLine_;
        startsOnNewLine_ = true;
        written = false;
        if (onLine_) onLine_(line, starts);
        break;
      }
      default:
        write(c);
        written = true;
        break;
    }
  }
  if (written) {
    bool starts = startsOnNewLine_;
    startsOnNewLine_ = false;
    if (onLine_) onLine_(line_, starts);
  }
}

// ---- TJvCreateProcess ----

TJvCreateProcess::TJvCreateProcess(TComponent* AOwner)
    : TComponent(AOwner),
      environment_(std::make_unique<TStringList>()),
      consoleOutput_(std::make_unique<TStringList>()) {}

TJvCreateProcess::~TJvCreateProcess() { closeProcess(); }

void TJvCreateProcess::checkNotRunning() const {
  if (state_ == psWaiting) throw EJvProcessError(kRunningError);
}

void TJvCreateProcess::SetWaitForTerminate(bool v) {
  // Setting the same value returns before the check, so it does not raise during a watched run.
  if (v == waitForTerminate_) return;
  checkNotRunning();
  waitForTerminate_ = v;
}

HANDLE TJvCreateProcess::ProcessHandle() const { return process_ ? process_->Handle() : 0; }

DWORD TJvCreateProcess::ProcessID() const { return process_ ? process_->ProcessID() : 0; }

// Ends the watch without a report; the program goes on.
void TJvCreateProcess::closeProcess() {
  auto process = std::move(process_);
  if (process) process->stopWatching();
  process.reset();
  reader_.reset();
  state_ = psReady;
}

void TJvCreateProcess::startProcess() {
  checkNotRunning();
  // Turns psRunning from an earlier unwatched start back into psReady, so a start that raises
  // leaves the component ready.
  closeProcess();

  bool redirect = (consoleOptions_ & coRedirect) != 0;
  plat::ProcessStartInfo info;
  info.applicationPath = Trim(applicationName_);
  info.commandLine = std::string(kJvProcessDummyToken) + " " + commandLine_;
  info.currentDirectory = Trim(currentDirectory_);
  for (int i = 0; i < environment_->GetCount(); ++i)
    info.environment.push_back(environment_->Get(i));
  info.priorityClass = priorityClassOf(priority_);
  info.redirectOutput = redirect;
  startedCommandLine_ = info.commandLine;

  process_ = plat::Process::start(info);  // raises the system's error; nothing is left open
  // Redirected output needs a live process_ to deliver it, so coRedirect keeps the watch even when
  // waitForTerminate_ is false.
  if (!redirect && !waitForTerminate_) {
    process_->waitForInputIdle();
    process_.reset();  // closes the handles; the program goes on unwatched
    state_ = psRunning;
    return;
  }
  state_ = psWaiting;
  if (redirect) {
    // Comes after the start has succeeded, so a failed start keeps the earlier lines.
    if (!(consoleOptions_ & coOwnerData)) consoleOutput_->Clear();
    reader_ = std::make_unique<TJvConsoleReader>(
        [this](const std::string& chunk) {
          if (OnRawRead) OnRawRead(this, chunk);
        },
        [this](const std::string& line, bool starts) { handleLine(line, starts); });
    process_->onOutput([this](const std::string& bytes) {
      if (reader_) reader_->feed(bytes);
    });
  }
  process_->onExit([this](DWORD code) { processEnded(code); });
}

void TJvCreateProcess::handleLine(const std::string& line, bool startsOnNewLine) {
  if (!(consoleOptions_ & coOwnerData)) {
    int count = consoleOutput_->GetCount();
    // line holds the whole line so far, not the added part, so a continuation replaces the last
    // entry: "ab" becomes "abc". An empty list has no entry to replace, hence the count test.
    if (startsOnNewLine || count == 0)
      consoleOutput_->Add(line);
    else
      consoleOutput_->Put(count - 1, line);
  }
  if (OnRead) OnRead(this, line, startsOnNewLine);
}

// Main thread, after the last output: back to ready, then the report (which may start again).
void TJvCreateProcess::processEnded(DWORD exitCode) {
  exitCode_ = exitCode;
  closeProcess();
  if (OnTerminate) OnTerminate(this, exitCode);
}
