#pragma once
// TSkypeAPIThread: the base of the Skype API transport's two worker threads. A thread made on it
// starts when its final constructor calls startThread, frees itself when its run ends, and
// traces its creation and its end to the debug output in the system's thread-trace form
// ("{thread debug} ... Class name(<name>), thread ID: <hex>").
//
// Any thread may create one; after startThread the creator must not delete it (it frees itself).
// The run never reaches the GUI thread.
#include <string>

#include "plat/thread.h"
#include "plat/thread_checker.h"

class TSkypeAPIThread : public TThread {
 public:
  RTL_CLASS_NAME(TSkypeAPIThread, TThread)

 protected:
  // Made suspended; writes the creation trace.
  explicit TSkypeAPIThread(std::string className);
  ~TSkypeAPIThread() override = default;

  // The last step of the final constructor: the thread frees itself when it ends, and starts.
  void startThread();

  // The thread's work. What it raises ends the thread (after the exception trace).
  virtual void run() = 0;
  // Runs on the way out, after the exit trace, whether the run ended normally or raised.
  virtual void afterRun() {}

 private:
  void Execute() final;
  void trace(const char* what) const;

  const std::string className_;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};
