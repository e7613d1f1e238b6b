/*
 * Spawns programs and reports their output and end to handlers on the main thread. start() fills a
 * State that the Process object, the handle table and a detached watcher thread share. The watcher
 * reads the pipe, reaps the program and queues deliver(), which calls the handlers. kernelMutex
 * guards the exit and kill fields, m guards the reports, and no code here takes one while holding
 * the other. The Win32-shaped functions reach the same State through its handle.
 */
#include "plat/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <deque>
#include <mutex>
#include <thread>

#include "plat/command_line.h"
#include "plat/debug_output.h"
#include "plat/detail/errno_errors.h"
#include "plat/detail/fail.h"
#include "plat/detail/kernel.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "plat/paths.h"

using plat::detail::fail;

extern char** environ;

namespace plat {

bool niceForPriorityClass(DWORD priorityClass, int* nice) {
  switch (priorityClass) {
    case IDLE_PRIORITY_CLASS: *nice = 19; return true;
    case NORMAL_PRIORITY_CLASS: *nice = 0; return true;
    case HIGH_PRIORITY_CLASS: *nice = -10; return true;
    case REALTIME_PRIORITY_CLASS: *nice = -20; return true;
  }
  // Classes are compared whole, so two combined bits such as 0x60 end here too. *nice is then
  // untouched.
  return false;
}

// One started program: its kernel object (signalled at its end) and what its watcher reports.
struct Process::State final : detail::KernelObject {
  // The other two descriptors are closed by the watcher. This one must last as long as the State,
  // since stopWatching may write to it after the watcher has ended.
  ~State() override {
    if (stopfd >= 0) ::close(stopfd);
  }
  // exited is never reset, so the handle stays signalled once the program has ended.
  bool isSignaled(DWORD) const override { return exited; }

  // Under kernelMutex: the pid stays ours until `exited` (reaped under the same lock).
  pid_t pid = 0;
  bool exited = false;
  DWORD code = STILL_ACTIVE;
  bool killed = false;
  DWORD killCode = 0;
  bool ownGroup = false;  // the pid leads its own process group

  HANDLE handle = 0;
  int pidfd = -1, pipefd = -1;  // the watcher's
  int stopfd = -1;              // an eventfd written by stopWatching

  // Under m: the reports for the main thread.
  std::mutex m;
  std::function<void(DWORD)> exitHandler;
  std::function<void(const std::string&)> outputHandler;
  // Chunks in the order they were read, kept until an output handler is set.
  std::deque<std::string> pending;
  bool outputDone = true;  // no pipe, or the pipe reached its end
  // The end as seen under m, so that deliver() does not need kernelMutex.
  bool exitArrived = false;
  DWORD exitReport = 0;
  bool stopped = false;  // stopWatching: report kWatchStoppedExitCode, drop output
  bool reported = false;
  bool delivering = false;
  bool gone = false;  // the Process object was destroyed
};

namespace {

using State = Process::State;

void queueDelivery(const std::shared_ptr<State>& s);

// Main thread: hands pending output, then the exit, to the handlers.
void deliver(const std::shared_ptr<State>& s) {
  {
    std::lock_guard lk(s->m);
    if (s->delivering) return;  // a nested pump inside a handler: the outer loop goes on
    s->delivering = true;
  }
  // Each turn picks one report under the lock and calls its handler outside it, because handlers
  // may call onOutput, stopWatching or the destructor, which take m. The handler is copied, so
  // replacing it during the call does no harm.
  for (;;) {
    std::function<void(const std::string&)> out;
    std::function<void(DWORD)> ex;
    std::string chunk;
    DWORD code = 0;
    {
      std::lock_guard lk(s->m);
      // Looked at on each turn, since the handler just called may have destroyed the Process.
      if (s->gone) {
        s->delivering = false;
        return;
      }
      // Output goes before the exit. Chunks that have no handler do not hold the exit back.
      if (s->outputHandler && !s->pending.empty()) {
        out = s->outputHandler;
        chunk = std::move(s->pending.front());
        s->pending.pop_front();
      } else if (s->exitHandler && !s->reported &&
                 (s->stopped || (s->exitArrived && s->outputDone))) {
        ex = s->exitHandler;
        // A stop outranks a real exit code that has arrived but was not yet reported.
        code = s->stopped ? kWatchStoppedExitCode : s->exitReport;
        // Set before the call, so the exit handler runs once even if it throws.
        s->reported = true;
      } else {
        s->delivering = false;
        return;
      }
    }
    // An exception escaping from here would leave delivering set, and later calls would return at
    // the first check.
    try {
      if (out)
        out(chunk);
      else
        ex(code);
    } catch (...) {
      HandleLoopException(std::current_exception());
    }
  }
}

// The queued call holds its own reference, so the State outlives a Process destroyed in the
// meantime. A call that finds nothing to report just returns.
void queueDelivery(const std::shared_ptr<State>& s) {
  QueueOnMainThread([s] { deliver(s); });
}

// The code given to terminate comes first: after terminate(7) the result is 7, where the SIGKILL
// status alone would give 128 + 9 = 137. This also holds if the program ended by itself but was
// not yet reaped when terminate ran.
DWORD exitCodeOf(int status, const State& s) {
  if (s.killed) return s.killCode;
  if (WIFEXITED(status)) return DWORD(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return DWORD(128 + WTERMSIG(status));
  return DWORD(status);
}

// Reaps the program if it has ended; true when it has.
bool reap(State& s) {
  // Reaping frees the pid for reuse. Doing it under the lock terminateState takes keeps a kill
  // from reaching a stranger.
  std::lock_guard lk(detail::kernelMutex());
  if (s.exited) return true;
  int status = 0;
  // WNOHANG, because a blocking wait would hold kernelMutex until the program ends.
  pid_t r = ::waitpid(s.pid, &status, WNOHANG);
  if (r == 0) return false;
  // If waitpid fails there is no status to read; the program counts as ended, with the kill code
  // or 0.
  s.code = r == s.pid ? exitCodeOf(status, s) : (s.killed ? s.killCode : 0);
  s.exited = true;
  // Comes after code and exited are set, so a woken waiter finds both.
  s.signalWaiters();
  return true;
}

// The watcher: reads the pipe, waits for the end or the stop signal, reports to the main thread.
void watch(std::shared_ptr<State> s) {
  detail::currentThread();  // known to the clock: at work unless it waits for input
  bool exited = false, stopSeen = false;
  char buf[4096];
  // Runs until the program is reaped and the pipe is closed. After a stop it still drains the
  // pipe, so the program does not block on a full one.
  while (!exited || s->pipefd >= 0) {
    pollfd fds[3];
    int n = 0, iPid = -1, iPipe = -1, iStop = -1;
    // An index of -1 marks a descriptor left out of this poll. The pidfd is dropped after the end,
    // as it would stay readable.
    if (!exited && s->pidfd >= 0) iPid = n, fds[n++] = {s->pidfd, POLLIN, 0};
    if (s->pipefd >= 0) iPipe = n, fds[n++] = {s->pipefd, POLLIN, 0};
    // The eventfd is never read and so stays readable; polling it again after the first sight
    // would make the loop spin.
    if (!stopSeen && s->stopfd >= 0) iStop = n, fds[n++] = {s->stopfd, POLLIN, 0};
    int timeout = !exited && s->pidfd < 0 ? 20 : -1;  // without a pidfd: look every 20 ms
    int waited[3];
    for (int i = 0; i < n; ++i) waited[i] = fds[i].fd;
    int r;
    {
      detail::IoWaitScope waiting(waited, size_t(n));
      r = ::poll(fds, nfds_t(n), timeout);
    }
    if (r < 0 && errno != EINTR) break;
    if (r < 0) continue;
    if (iStop >= 0 && fds[iStop].revents) stopSeen = true;  // reading stops being reported
    if (iPipe >= 0 && fds[iPipe].revents) {
      ssize_t got = ::read(s->pipefd, buf, sizeof buf);
      if (got > 0) {
        bool report;
        {
          std::lock_guard lk(s->m);
          // After a stop or the destruction of the Process, the bytes are read but thrown away.
          report = !s->stopped && !s->gone;
          if (report) s->pending.emplace_back(buf, size_t(got));
        }
        if (report) queueDelivery(s);
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(s->pipefd);
        s->pipefd = -1;
        {
          std::lock_guard lk(s->m);
          s->outputDone = true;
        }
        // The exit may have arrived earlier and be waiting for outputDone.
        queueDelivery(s);
      }
    }
    // Without a pidfd reap() is tried on each turn; otherwise only when the pidfd reports.
    if (!exited && (iPid < 0 || fds[iPid].revents) && reap(*s)) {
      exited = true;
      DWORD code;
      {
        std::lock_guard klk(detail::kernelMutex());
        code = s->code;
      }
      {
        std::lock_guard lk(s->m);
        s->exitArrived = true;
        s->exitReport = code;
      }
      queueDelivery(s);
    }
  }
  if (s->pidfd >= 0) ::close(s->pidfd);
  if (s->pipefd >= 0) ::close(s->pipefd);
  s->pidfd = s->pipefd = -1;
}

bool terminateState(State& s, DWORD exitCode) {
  // Until reap() runs, also under this lock, the pid cannot pass to another program.
  std::lock_guard lk(detail::kernelMutex());
  if (s.exited) {
    return fail(ERROR_ACCESS_DENIED, false);
  }
  // The first code stays: a second terminate before the reaping succeeds but does not change it.
  if (!s.killed) {
    s.killed = true;
    s.killCode = exitCode;
  }
  ::kill(s.ownGroup ? -s.pid : s.pid, SIGKILL);
  // The signal is only sent here; the end shows once the watcher has reaped the program.
  return true;
}

[[noreturn]] void raiseErrno(int err) { RaiseLastOSError(SetLastErrorFromErrno(err)); }

bool hasSeparator(const std::string& s) { return s.find_first_of("/\\") != std::string::npos; }

// Closes the descriptors and the spawn objects on every way out of start().
struct SpawnResources {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  // -1 marks an end that was never opened or was handed over.
  int pipe[2] = {-1, -1};
  SpawnResources() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnResources() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    for (int fd : pipe)
      if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// Bad arguments raise before anything is spawned. Afterwards the parts are tied together in a
// fixed order: spawn, fill the State, add the handle, start the watcher.
std::unique_ptr<Process> Process::start(const ProcessStartInfo& info) {
  int nice = 0;
  if (!niceForPriorityClass(info.priorityClass, &nice)) RaiseLastOSError(ERROR_INVALID_PARAMETER);

  std::vector<std::string> args = splitCommandLine(info.commandLine);
  std::string program = info.applicationPath;
  if (args.empty()) args.push_back(program);
  bool searchPath = false;
  if (program.empty()) {
    program = args.front();
    // Only a bare name is searched on PATH, by posix_spawnp; a name with a separator is resolved
    // here.
    searchPath = !hasSeparator(program);
  }
  if (program.empty()) RaiseLastOSError(ERROR_FILE_NOT_FOUND);
  if (!searchPath) program = resolveExisting(program);

  SpawnResources res;
  if (!info.currentDirectory.empty()) {
    std::string dir = resolveExisting(info.currentDirectory);
    struct stat st {};
    // Checked beforehand, since a failed directory change inside the spawn would look like a
    // missing program.
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) RaiseLastOSError(ERROR_DIRECTORY);
    posix_spawn_file_actions_addchdir_np(&res.actions, dir.c_str());
  }
  if (info.redirectOutput) {
    // O_CLOEXEC keeps both ends out of programs that other threads start meanwhile. The copies
    // made by dup2 on 1 and 2 lack the flag and survive the exec.
    if (::pipe2(res.pipe, O_CLOEXEC) != 0) raiseErrno(errno);
    posix_spawn_file_actions_addopen(&res.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&res.actions, res.pipe[1], 1);
    posix_spawn_file_actions_adddup2(&res.actions, res.pipe[1], 2);
  }
  // Actions run in the order they were added. This one must follow the dup2 actions, whose source
  // it closes; the program starts with descriptors 0 to 2 at most.
  posix_spawn_file_actions_addclosefrom_np(&res.actions, 3);
  // A blocked or ignored signal stays so across an exec. The program gets an empty mask and
  // default actions, whatever the calling thread has set.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&res.attr, &none);
  posix_spawnattr_setsigdefault(&res.attr, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (info.ownProcessGroup) {
    // 0 makes the program's pid its group id, which terminateState relies on when it signals -pid.
    posix_spawnattr_setpgroup(&res.attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&res.attr, flags);

  // These arrays point into args and envCopy, so neither may change or go away before the spawn.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envCopy = info.environment;
  std::vector<char*> envp;
  for (auto& e : envCopy) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  char** env = info.environment.empty() ? environ : envp.data();
  auto spawn = [&] {
    return searchPath
               ? posix_spawnp(&pid, program.c_str(), &res.actions, &res.attr, argv.data(), env)
               : posix_spawn(&pid, program.c_str(), &res.actions, &res.attr, argv.data(), env);
  };
  int err = 0;
  // -1 is a valid nice value, so only errno, cleared first, tells a failure of getpriority.
  errno = 0;
  int current = ::getpriority(PRIO_PROCESS, 0);
  if (errno != 0 || current == nice) {
    err = spawn();
  } else {
    // The program inherits the nice value of the thread that spawns it: a helper thread takes
    // the wanted one, so the caller's stays as it is.
    std::thread([&] {
      if (::setpriority(PRIO_PROCESS, 0, nice) != 0 && (errno == EPERM || errno == EACCES))
        OutputDebugString("Process priority: the system refused nice " + std::to_string(nice) +
                          " for " + program + "; it runs at the caller's priority");
      // Spawns even when the priority was refused. err and pid are read only after the join.
      err = spawn();
    }).join();
  }
  if (err != 0) raiseErrno(err);

  auto s = std::make_shared<State>();
  s->pid = pid;
  s->ownGroup = info.ownProcessGroup;
  // If this fails pidfd is -1, and the watcher looks every 20 ms.
  s->pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
  s->stopfd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // The parent must close its write end, or the pipe would never reach its end. The read end
  // passes to the State, and the -1 keeps SpawnResources from closing it.
  if (info.redirectOutput) {
    ::close(res.pipe[1]);
    res.pipe[1] = -1;
    s->pipefd = res.pipe[0];
    res.pipe[0] = -1;
    s->outputDone = false;
  }
  s->handle = detail::addHandle(s);
  // The State must be complete here, as the watcher reads the descriptors without a lock. Reports
  // that come before a handler is set wait in it.
  std::thread(watch, s).detach();
  return std::unique_ptr<Process>(new Process(s));
}

Process::Process(std::shared_ptr<State> state) : state_(std::move(state)) {}

// The watcher keeps its own reference and goes on, so the program is still reaped. Deliveries
// already queued find gone set and return.
Process::~Process() {
  {
    std::lock_guard lk(state_->m);
    state_->gone = true;
    state_->exitHandler = nullptr;
    state_->outputHandler = nullptr;
    state_->pending.clear();
  }
  detail::removeHandle(state_->handle);
}

// Set once in start(), so it needs no lock. After the reaping the system may give the number to
// another program.
DWORD Process::ProcessID() const { return DWORD(state_->pid); }

HANDLE Process::Handle() const { return state_->handle; }

// A program's own status is at most 255 and cannot look like STILL_ACTIVE (259), but
// terminate(259) can; hasExited() tells them apart.
DWORD Process::exitCode() const {
  std::lock_guard lk(detail::kernelMutex());
  return state_->exited ? state_->code : STILL_ACTIVE;
}

bool Process::hasExited() const {
  std::lock_guard lk(detail::kernelMutex());
  return state_->exited;
}

bool Process::terminate(DWORD exitCode) { return terminateState(*state_, exitCode); }

void Process::onExit(std::function<void(DWORD)> handler) {
  {
    std::lock_guard lk(state_->m);
    state_->exitHandler = std::move(handler);
  }
  // Covers reports that arrived before the handler was set.
  queueDelivery(state_);
}

void Process::onOutput(std::function<void(const std::string&)> handler) {
  {
    std::lock_guard lk(state_->m);
    state_->outputHandler = std::move(handler);
  }
  queueDelivery(state_);
}

void Process::stopWatching() {
  {
    std::lock_guard lk(state_->m);
    if (state_->stopped) return;
    state_->stopped = true;
    state_->pending.clear();
  }
  uint64_t one = 1;
  // Only wakes the watcher; the stop itself is the flag set above, so the result of the write is
  // ignored.
  if (state_->stopfd >= 0) (void)!::write(state_->stopfd, &one, sizeof one);
  // The watcher does not report a stop, so the call to the exit handler is queued here.
  queueDelivery(state_);
}

}  // namespace plat

using plat::Process;

BOOL GetExitCodeProcess(HANDLE hProcess, DWORD* exitCode) {
  auto s = plat::detail::findHandleAs<Process::State>(hProcess);
  if (!s) {
    return fail(ERROR_INVALID_HANDLE, false);
  }
  std::lock_guard lk(plat::detail::kernelMutex());
  // A null pointer is allowed; the call then only checks the handle.
  if (exitCode) *exitCode = s->exited ? s->code : STILL_ACTIVE;
  return true;
}

BOOL TerminateProcess(HANDLE hProcess, UINT exitCode) {
  auto s = plat::detail::findHandleAs<Process::State>(hProcess);
  if (!s) {
    return fail(ERROR_INVALID_HANDLE, false);
  }
  // Same path as Process::terminate, so the first code given wins across both.
  return plat::terminateState(*s, exitCode);
}

DWORD GetProcessId(HANDLE hProcess) {
  auto s = plat::detail::findHandleAs<Process::State>(hProcess);
  if (!s) {
    return fail(ERROR_INVALID_HANDLE);
  }
  return DWORD(s->pid);
}

// The handle is not looked up, so an unknown one gets 0 as well.
DWORD WaitForInputIdle(HANDLE, DWORD) { return 0; }
