/*
 * Wraps a worker's run with traces and calls afterRun on both the normal and the raising way out.
 */
#include "skype/skype_api_thread.h"

#include "plat/debug_output.h"
#include "rtl/sysutils.h"

TSkypeAPIThread::TSkypeAPIThread(std::string className)
    : TThread(true), className_(std::move(className)) {
  trace("Creating thread.");
}

void TSkypeAPIThread::startThread() {
  // Must precede Start: a short run could otherwise end before the flag is set.
  SetFreeOnTerminate(true);
  Start();
}

void TSkypeAPIThread::trace(const char* what) const {
  OutputDebugString(Format("{thread debug} %s  Class name(%s), thread ID: %x",
                           {what, className_, unsigned(ThreadID())}));
}

void TSkypeAPIThread::Execute() {
  // The worker owns its run: the checker made with the object binds to it here.
  ownerThread_.rebind(GetCurrentThreadId());
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  try {
    run();
  } catch (...) {
    trace("EXITING thread Execute method with EXCEPTION.");
    afterRun();
    // Rethrown only after afterRun, so cleanup precedes the exception's exit.
    throw;
  }
  trace("EXITING thread Execute method.");
  afterRun();
}
