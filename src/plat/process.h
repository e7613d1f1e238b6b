#pragma once
// Starting other programs and watching them end.
//
// plat::Process::start spawns a program:
//  - applicationPath is a system text ("\" or "/" separators, found without regard to case);
//    empty: the command line's first token, searched on PATH when it has no separator.
//  - commandLine is split by the Windows rules (plat/command_line.h); its FIRST TOKEN IS argv[0]
//    of the new program, so a command line "SDGBPUCFZKWR=kscesgdfs job=x" gives the program
//    argv[1] = "job=x". An empty command line gives argv[0] = the application path.
//  - currentDirectory empty: the caller's; environment empty: the caller's, else the whole one.
//  - priorityClass: nice 19 (idle), 0 (normal), -10 (high), -20 (real time). When the system
//    refuses it (not privileged), the program runs at the caller's priority and a trace line goes
//    to the debug output.
//  - redirectOutput: standard output and error go to one pipe (standard input reads nothing);
//    the raw bytes arrive through onOutput. Otherwise the program shares the caller's streams.
//  A failure to start raises EOSError with the system's error (2: no such program, 267: no such
//  folder, 87: bad priority class).
//
// Exit codes: a normal exit gives its status (0..255); death by signal N gives 128 + N; a program
// ended by terminate(code) gives `code`. STILL_ACTIVE (259) while it runs.
//
// A watcher thread per program waits for its end (and reads the pipe). onExit runs on the main
// thread (queued there) once: with the exit code after all output was delivered (at the pipe's
// end, which children of the program that keep it open delay), or with 0xFFFFFFFF when
// stopWatching() came first. onOutput runs on the main thread too, in order.
// The Handle is a kernel object signalled when the program has ended (WaitForSingleObject); it
// stays valid until the Process object is destroyed. Destroying the object neither ends the
// program nor calls onExit or onOutput again.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plat/types.h"

inline constexpr DWORD IDLE_PRIORITY_CLASS = 0x00000040;
inline constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
inline constexpr DWORD HIGH_PRIORITY_CLASS = 0x00000080;
inline constexpr DWORD REALTIME_PRIORITY_CLASS = 0x00000100;

namespace plat {

struct ProcessStartInfo {
  std::string applicationPath;
  std::string commandLine;
  std::string currentDirectory;
  std::vector<std::string> environment;  // "NAME=value" lines
  DWORD priorityClass = NORMAL_PRIORITY_CLASS;
  bool redirectOutput = false;
  // The program leads a process group of its own: terminate ends every process of the group
  // (a program's own helpers with it).
  bool ownProcessGroup = false;
};

// The nice value of a priority class; false for an unknown class.
bool niceForPriorityClass(DWORD priorityClass, int* nice);

inline constexpr DWORD kWatchStoppedExitCode = 0xFFFFFFFFu;

class Process {
 public:
  static std::unique_ptr<Process> start(const ProcessStartInfo& info);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  DWORD ProcessID() const;
  HANDLE Handle() const;
  // STILL_ACTIVE while running, then the exit code (see above).
  DWORD exitCode() const;
  bool hasExited() const;
  // Kills the program (SIGKILL); its exit code becomes `exitCode`. False (last error 5) when it
  // has already ended.
  bool terminate(DWORD exitCode);
  // There is no "ready for input" state here: returns at once.
  void waitForInputIdle() const {}

  // Set from the main thread. A handler set after the event has arrived still gets it.
  void onExit(std::function<void(DWORD exitCode)> handler);
  void onOutput(std::function<void(const std::string& chunk)> handler);
  // Ends the reporting: onExit gets 0xFFFFFFFF unless the exit was reported already; no more
  // output is delivered. The program goes on; its end still signals the Handle.
  void stopWatching();

  struct State;

 private:
  explicit Process(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace plat

// Win32-shaped face, on Handle(): the exit code or STILL_ACTIVE; FALSE (last error 6) for an
// unknown handle.
BOOL GetExitCodeProcess(HANDLE hProcess, DWORD* exitCode);
// FALSE with last error 5 when the program has already ended.
BOOL TerminateProcess(HANDLE hProcess, UINT exitCode);
DWORD GetProcessId(HANDLE hProcess);
// Returns 0 at once (there is no input-idle state).
DWORD WaitForInputIdle(HANDLE hProcess, DWORD ms);
