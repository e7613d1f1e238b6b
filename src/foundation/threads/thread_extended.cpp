#include "foundation/threads/thread_extended.h"

#include <exception>

#include "plat/debug_output.h"
#include "plat/messages.h"
#include "rtl/sysutils.h"
#include "vcl/application.h"

TThreadExtended::TThreadExtended(bool createSuspended, std::string className)
    : TThread(createSuspended), className_(std::move(className)) {
  OutputDebugString("Creating thread of class name: " + className_);
  name_ = "(Not set yet).";
  lock_ = std::make_unique<TCriticalSection>();
}

TThreadExtended::~TThreadExtended() {
  OutputDebugString("Destroying thread of class name: " + className_);
  OutputDebugString("(ThreadExtended:Destroy) in handler.");
  // A thread still running, or still in its end, would use the lock and this object's fields
  // after they are gone.
  endThread();
  lock_.reset();
}

void TThreadExtended::endThread(const std::function<void()>& wake) {
  if (Suspended() || FreeOnTerminate() || ownThread_.calledOnValidThread()) return;
  Terminate();
  if (wake) wake();
  // The handle is signalled when the run is over, DoTerminate included (an ended thread's at once).
  WaitFor();
}

std::string TThreadExtended::name() const {
  std::lock_guard lk(nameMutex_);
  return name_;
}

void TThreadExtended::setName(const std::string& name) {
  std::lock_guard lk(nameMutex_);
  name_ = name;
}

std::string TThreadExtended::threadIdText() const { return IntToHex(int64_t(ThreadID()), 8); }

void TThreadExtended::Execute() {
  OutputDebugString("Calling EXECUTE method for thread of class name: " + className_ +
                    ", thread ID: " + threadIdText());
  auto exiting = [this] {
    OutputDebugString("Exiting ThreadExtended:Execute loop.");
    exited_.store(true);
    OutputDebugString("Thread exiting.  Class name: " + className_ +
                      ", thread ID: " + threadIdText());
  };
  try {
    try {
      while (!Terminated()) doExecute();
    } catch (...) {
      handleException();
    }
  } catch (...) {
    // handleException itself failed: the thread still ends in order (TThread keeps the error).
    fatalException_.reset();
    exiting();
    throw;
  }
  exiting();
}

void TThreadExtended::handleException() {
  fatalException_ = CaptureException(std::current_exception());
  if (fatalException_ && !IsAbortException(*fatalException_)) {
    try {
      Synchronize([this] {
        // The headless control model has no mouse capture to cancel (WM_CANCELMODE).
        Application->ShowException(*fatalException_);
      });
    } catch (...) {
      fatalException_.reset();
      throw;
    }
  }
  fatalException_.reset();
}
