#pragma once
// TThreadExtended: the thread base of the system. Execute calls doExecute (one round of work)
// until the thread is asked to terminate; an exception from doExecute ends the loop and goes to
// handleException, which shows it on the GUI thread unless it is of the abort family. The thread
// traces its creation, start, end and destruction to the debug output.
//
// C++ knows the final class only after its constructor: a derived class passes its designed class
// name to this constructor, and the traces use that name. Like any TThread, a derived class with
// state of its own ends the thread before its own destructor finishes: it calls endThread() first.
//
// Any thread may make, start, terminate and destroy the object (except the thread itself, which
// never waits for its own end); Execute, doExecute and handleException run on the thread only.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "plat/critical_section.h"
#include "plat/thread.h"
#include "plat/thread_checker.h"
#include "rtl/exception.h"

class TThreadExtended : public TThread {
 public:
  RTL_CLASS_NAME(TThreadExtended, TThread)
  explicit TThreadExtended(bool createSuspended, std::string className = "TThreadExtended");
  ~TThreadExtended() override;

  // "(Not set yet)." until set.
  std::string name() const;
  void setName(const std::string& name);
  // True once Execute has ended.
  bool exited() const { return exited_.load(); }

 protected:
  void Execute() override;
  // Called while an exception from doExecute is being handled (inside the catch).
  virtual void handleException();
  // One round of the thread's work.
  virtual void doExecute() = 0;

  // Terminates a started thread (then calls wake, when given, to end a wait of the thread's) and
  // waits until its whole run is over: Execute, DoTerminate and OnTerminate. Finished() turns true
  // before the last two, so it does not tell that the thread has let go of this object. The
  // destructor calls it; a derived class calls it first in its own destructor, so that the
  // thread's end never meets a half-destroyed object. Does nothing for a thread that never
  // started, one that frees itself, or on the thread itself; a second call returns at once.
  void endThread(const std::function<void()>& wake = {});
  // The exception being shown by handleException, or nullptr.
  Exception* fatalException() const { return fatalException_.get(); }
  TCriticalSection& lock() { return *lock_; }
  const std::string& traceClassName() const { return className_; }
  // Bound to the thread itself: what only the thread may do checks it.
  const plat::ThreadChecker& ownThread() const { return ownThread_; }

 private:
  std::string threadIdText() const;

  const std::string className_;
  const plat::ThreadChecker ownThread_{ThreadID()};
  mutable std::mutex nameMutex_;
  std::string name_;
  std::atomic<bool> exited_{false};
  std::unique_ptr<Exception> fatalException_;
  std::unique_ptr<TCriticalSection> lock_;
};
