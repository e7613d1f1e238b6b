#pragma once
// TJvCreateProcess: starts a program with a command line, folder, environment and priority,
// reports its exit code and reads its console output. GUI thread only; every event runs on the
// main thread.
//
// Every command line passed on begins with the dummy token "SDGBPUCFZKWR=kscesgdfs" and a
// blank: the token stands in the program name's place (argv[0]), so the started program's first
// argument is the first token of CommandLine. The line is split by the Windows rules
// (plat/command_line.h).
//
// Here the platform has no windows, consoles or 16-bit machines: CreationFlags other than the
// priority class and StartupInfo are computed (CreationFlagsValue, StartupFlagsValue) but change
// nothing in how the program runs. Standard input reads nothing; standard error always shares
// the output stream, so coSeparateError changes nothing and OnErrorRead/OnErrorRawRead stay
// silent.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plat/types.h"
#include "rtl/exception.h"
#include "rtl/strings.h"
#include "vcl/component.h"

namespace plat {
class Process;
}

RTL_DECLARE_EXCEPTION(EJvProcessError, Exception)

inline constexpr const char* kJvProcessDummyToken = "SDGBPUCFZKWR=kscesgdfs";

enum TJvProcessPriority { ppIdle, ppNormal, ppHigh, ppRealTime };
// Ready; running without watch (no end is reported); watched until it ends.
enum TJvProcessStatus { psReady, psRunning, psWaiting };
enum TJvCPSShowWindow { swHide, swMinimize, swMaximize, swNormal };

// Sets, as bits.
using TJvCPSFlags = unsigned;
inline constexpr TJvCPSFlags cfDefaultErrorMode = 0x01;
inline constexpr TJvCPSFlags cfNewConsole = 0x02;
inline constexpr TJvCPSFlags cfNewProcGroup = 0x04;
inline constexpr TJvCPSFlags cfSeparateWdm = 0x08;
inline constexpr TJvCPSFlags cfSharedWdm = 0x10;
inline constexpr TJvCPSFlags cfSuspended = 0x20;
inline constexpr TJvCPSFlags cfUnicode = 0x40;
inline constexpr TJvCPSFlags cfDetached = 0x80;

using TJvConsoleOptions = unsigned;
inline constexpr TJvConsoleOptions coOwnerData = 0x01;
inline constexpr TJvConsoleOptions coRedirect = 0x02;
inline constexpr TJvConsoleOptions coSeparateError = 0x04;

// The operating system's process creation flags.
inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;
inline constexpr DWORD DETACHED_PROCESS = 0x00000008;
inline constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
inline constexpr DWORD CREATE_NEW_PROCESS_GROUP = 0x00000200;
inline constexpr DWORD CREATE_UNICODE_ENVIRONMENT = 0x00000400;
inline constexpr DWORD CREATE_SEPARATE_WOW_VDM = 0x00000800;
inline constexpr DWORD CREATE_SHARED_WOW_VDM = 0x00001000;
inline constexpr DWORD CREATE_DEFAULT_ERROR_MODE = 0x04000000;
// Start-up settings flags.
inline constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
inline constexpr DWORD STARTF_USESIZE = 0x00000002;
inline constexpr DWORD STARTF_USEPOSITION = 0x00000004;
inline constexpr DWORD STARTF_FORCEONFEEDBACK = 0x00000040;
inline constexpr DWORD STARTF_FORCEOFFFEEDBACK = 0x00000080;

// Window settings of the new program.
struct TJvCPSStartupInfo {
  std::string Desktop;
  std::string Title;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool DefaultPosition = true;
  bool DefaultSize = true;
  bool DefaultWindowState = true;
  TJvCPSShowWindow ShowWindow = swNormal;
  bool ForceOnFeedback = false;
  bool ForceOffFeedback = false;
};

// The priority class plus the flag of each member of flags.
DWORD CreationFlagsValue(TJvProcessPriority priority, TJvCPSFlags flags);
// The start-up settings flags of info (position, size, show state, feedback).
DWORD StartupFlagsValue(const TJvCPSStartupInfo& info);
// The show command of a show state (SW_HIDE 0, SW_SHOWMINIMIZED 2, SW_SHOWMAXIMIZED 3,
// SW_SHOWNORMAL 1).
int ShowWindowValue(TJvCPSShowWindow value);

using TJvProcessTerminateEvent = std::function<void(TObject* Sender, uint32_t ExitCode)>;
using TJvConsoleReadEvent =
    std::function<void(TObject* Sender, const std::string& S, bool StartsOnNewLine)>;
using TJvConsoleRawReadEvent = std::function<void(TObject* Sender, const std::string& S)>;

// Turns raw console output into lines: NUL and BEL become blanks, backspace moves the cursor
// back (not below 0), tab writes 8 blanks, carriage return goes to the line's start, other
// characters are written at the cursor, line feed completes the line. Each piece handed to
// feed() is cut into chunks of at most 1024 bytes; for each chunk onRaw gets the chunk, then
// onLine gets every completed line and, last, the line so far when the chunk ends inside one.
// startsOnNewLine is false when the line continues the one passed before.
class TJvConsoleReader {
 public:
  using LineHandler = std::function<void(const std::string& line, bool startsOnNewLine)>;
  using RawHandler = std::function<void(const std::string& chunk)>;
  static constexpr size_t kChunkSize = 1024;

  TJvConsoleReader(RawHandler onRaw, LineHandler onLine);
  void feed(const std::string& bytes);
  // The line being built and its cursor.
  const std::string& currentLine() const { return line_; }
  size_t cursor() const { return cursor_; }

 private:
  void feedChunk(const std::string& chunk);
  void write(char c);

  RawHandler onRaw_;
  LineHandler onLine_;
  std::string line_;
  size_t cursor_ = 0;
  bool startsOnNewLine_ = true;
};

class TJvCreateProcess : public TComponent {
 public:
  explicit TJvCreateProcess(TComponent* AOwner);
  // Stops watching without OnTerminate and closes the handles; the program goes on.
  ~TJvCreateProcess() override;
  RTL_CLASS_NAME(TJvCreateProcess, TComponent)

  // Starts the program. Raises EJvProcessError "Cannot perform this operation when process is
  // running" while a watched program runs, EOSError when the start fails.
  void startProcess();

  const std::string& ApplicationName() const { return applicationName_; }
  void SetApplicationName(const std::string& v) { applicationName_ = v; }
  const std::string& CommandLine() const { return commandLine_; }
  void SetCommandLine(const std::string& v) { commandLine_ = v; }
  const std::string& CurrentDirectory() const { return currentDirectory_; }
  void SetCurrentDirectory(const std::string& v) { currentDirectory_ = v; }
  // name=value lines; empty: the caller's environment.
  TStrings& Environment() { return *environment_; }
  TJvProcessPriority Priority() const { return priority_; }
  void SetPriority(TJvProcessPriority v) { priority_ = v; }
  TJvCPSFlags CreationFlags() const { return creationFlags_; }
  void SetCreationFlags(TJvCPSFlags v) { creationFlags_ = v; }
  TJvCPSStartupInfo& StartupInfo() { return startupInfo_; }
  bool WaitForTerminate() const { return waitForTerminate_; }
  // Raises "Cannot perform this operation when process is running" while watched.
  void SetWaitForTerminate(bool v);
  TJvConsoleOptions ConsoleOptions() const { return consoleOptions_; }
  void SetConsoleOptions(TJvConsoleOptions v) { consoleOptions_ = v; }

  TJvProcessStatus State() const { return state_; }
  // The command line the last start passed on (dummy token, blank, CommandLine).
  const std::string& StartedCommandLine() const { return startedCommandLine_; }
  // The watched program's handle and ID while watched, else 0.
  HANDLE ProcessHandle() const;
  DWORD ProcessID() const;
  // The last reported exit code (STILL_ACTIVE before any).
  DWORD ExitCode() const { return exitCode_; }
  // Lines of standard output kept without coOwnerData.
  TStrings& ConsoleOutput() { return *consoleOutput_; }

  TJvProcessTerminateEvent OnTerminate;
  TJvConsoleReadEvent OnRead;
  TJvConsoleReadEvent OnErrorRead;
  TJvConsoleRawReadEvent OnRawRead;
  TJvConsoleRawReadEvent OnErrorRawRead;

 private:
  void checkNotRunning() const;
  void closeProcess();
  void processEnded(DWORD exitCode);
  void handleLine(const std::string& line, bool startsOnNewLine);

  std::string applicationName_, commandLine_, currentDirectory_, startedCommandLine_;
  std::unique_ptr<TStringList> environment_;
  std::unique_ptr<TStringList> consoleOutput_;
  TJvProcessPriority priority_ = ppNormal;
  TJvCPSFlags creationFlags_ = 0;
  TJvCPSStartupInfo startupInfo_;
  bool waitForTerminate_ = true;
  TJvConsoleOptions consoleOptions_ = coOwnerData;
  TJvProcessStatus state_ = psReady;
  DWORD exitCode_ = STILL_ACTIVE;
  std::unique_ptr<plat::Process> process_;
  std::unique_ptr<TJvConsoleReader> reader_;
};
