#pragma once
// TThread: the class library's thread, on a POSIX thread, and the Win32-shaped thread priority
// calls.
//
// Life of a TThread:
//  - The constructor makes the OS thread at once: ThreadID() and Handle() are valid, the thread
//    has its message queue (PostThreadMessage works), and it waits at its start gate.
//  - C++ runs nothing after the most-derived constructor, so a thread created with
//    createSuspended = false starts in AfterConstruction(): the final class ends its constructor
//    with AfterConstruction() (or its creator calls it). A thread created suspended starts with
//    Start() or Resume().
//  - The thread body: when not terminated before it started, Execute(); an exception escaping it
//    is kept as FatalException() and the thread ends normally. Then Finished() turns true,
//    OnTerminate runs on the main thread (as Synchronize does), a FreeOnTerminate thread deletes
//    itself, and last the Handle is signalled.
//  - Destroy a thread that is not FreeOnTerminate after it has finished (WaitFor), or before it
//    ever started (Execute then never runs). The destructor of a running thread terminates it
//    and waits (serving sent messages on the main thread) without OnTerminate, but the derived
//    parts are gone by then.
//
// Priorities are nice values of the OS thread (idle 19, lowest 10, lower 5, normal 0, higher -5,
// highest -10, time-critical -20). When the system refuses a change (not privileged), the
// priority stays as it was and a trace line goes to the debug output; other failures raise the
// OS error (SetPriority) or answer FALSE with the last error (SetThreadPriority).
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "plat/types.h"
#include "rtl/exception.h"
#include "rtl/object.h"

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TThread;
using TNotifyThreadEvent = std::function<void(TThread* sender)>;

class TThread : public TObject {
 public:
  explicit TThread(bool createSuspended);
  ~TThread() override;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;
  RTL_CLASS_NAME(TThread, TObject)

  // Starts a thread created not suspended; does nothing otherwise or when called again.
  void AfterConstruction();
  // Starts a thread that has not started; a running or finished one raises EThread
  // "Cannot call Start on a running or suspended thread".
  void Start();
  // Starts a thread that has not started; does nothing for a running or finished one.
  void Resume();
  // Asks Execute to end: sets Terminated(). Any thread.
  void Terminate();
  // Waits for the thread's end and returns its ReturnValue (a thread that never starts is waited
  // for without end). On the main thread it serves sent messages meanwhile, so OnTerminate and
  // Synchronize of the waited thread run. Raises EThread
  // on the thread itself ("Cannot call WaitFor on the thread itself") and for a FreeOnTerminate
  // thread ("Cannot call WaitFor on a thread that frees itself").
  DWORD WaitFor();

  // Runs fn on the main thread and waits; what fn raises is raised here. On the main thread: a
  // direct call.
  void Synchronize(const std::function<void()>& fn);
  static void Synchronize(TThread* thread, const std::function<void()>& fn);
  // Queues fn to run on the main thread and returns at once.
  void Queue(std::function<void()> fn);
  static void Queue(TThread* thread, std::function<void()> fn);

  // Names the OS thread for debuggers and tools (at most 15 characters kept). threadId 0: the
  // calling thread.
  static void NameThreadForDebugging(const std::string& name, DWORD threadId = 0);

  bool Terminated() const { return terminated_.load(); }
  bool Suspended() const { return !started_.load(); }
  bool Finished() const { return finished_.load(); }
  DWORD ThreadID() const { return tid_; }
  HANDLE Handle() const { return handle_; }
  // The exception that escaped Execute, or nullptr.
  Exception* FatalException() const;

  TThreadPriority Priority() const;
  void SetPriority(TThreadPriority priority);

  bool FreeOnTerminate() const { return freeOnTerminate_.load(); }
  void SetFreeOnTerminate(bool value) { freeOnTerminate_.store(value); }
  // Runs on the main thread after Execute ended; what it raises goes to plat::HandleLoopException.
  TNotifyThreadEvent OnTerminate() const;
  void SetOnTerminate(TNotifyThreadEvent handler);

 protected:
  virtual void Execute() = 0;
  // Runs on the thread after Execute: calls OnTerminate on the main thread when it is set.
  virtual void DoTerminate();
  int ReturnValue() const { return returnValue_.load(); }
  void SetReturnValue(int value) { returnValue_.store(value); }

 private:
  struct Impl;
  void threadMain(std::shared_ptr<Impl> impl);
  void open();
  void waitServingSends();

  std::shared_ptr<Impl> impl_;
  DWORD tid_ = 0;
  HANDLE handle_ = 0;
  bool createSuspended_;
  std::atomic<bool> started_{false};
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> freeOnTerminate_{false};
  std::atomic<int> returnValue_{0};
  std::atomic<TThreadPriority> priority_{tpNormal};
  mutable std::mutex mutex_;  // onTerminate_, fatal_
  TNotifyThreadEvent onTerminate_;
  std::unique_ptr<Exception> fatal_;
};

namespace plat {
// The nice value of a thread priority, and the priority nearest to a nice value.
int niceForThreadPriority(TThreadPriority priority);
TThreadPriority threadPriorityFromNice(int nice);
// The nice value of a THREAD_PRIORITY_* level; false for another level.
bool niceForPriorityLevel(int level, int* nice);
// The THREAD_PRIORITY_* level nearest to a nice value.
int priorityLevelFromNice(int nice);
}  // namespace plat

// Win32-shaped face.
inline constexpr int THREAD_PRIORITY_IDLE = -15;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
inline constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// The pseudo handle of the calling thread (accepted by the calls below).
HANDLE GetCurrentThread();
// hThread: a TThread's Handle() or GetCurrentThread(). Unknown handle: FALSE, last error 6;
// unknown level: FALSE, last error 87; an ended thread: FALSE, last error 6.
BOOL SetThreadPriority(HANDLE hThread, int priority);
// THREAD_PRIORITY_ERROR_RETURN (with the last error) on failure.
int GetThreadPriority(HANDLE hThread);
// The ending thread's ReturnValue, or STILL_ACTIVE while it runs.
BOOL GetExitCodeThread(HANDLE hThread, DWORD* exitCode);
