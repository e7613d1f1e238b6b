#pragma once
// TDummyThread: the operator's "anything" test thread. It starts at once, makes one thread-safe
// procedural-call parameter record for the identity and request step manager it was given, lets
// go of it and ends. droppedParms() tells that it did; a record that refused to be made is the
// thread's FatalException().
//
// Threads: made and freed on one thread (its creator: the GUI thread in the programs); the
// record is made and let go on the thread itself, which touches nothing of its creator's: no
// control, no window, no post, no request step. Its checkers enforce both. The destructor waits
// for a thread still running.
#include <atomic>
#include <cstdint>

#include "foundation/records/identity_records.h"
#include "plat/thread.h"
#include "plat/thread_checker.h"
#include "requests/request_step_interfaces.h"
#include "rtl/interfaces.h"

// The lock time-out of the record the thread makes (that of every record's creator).
inline constexpr int32_t DUMMY_THREAD_PARMS_LOCK_TIMEOUT_MS = 3000;

class TDummyThread : public TThread {
 public:
  RTL_CLASS_NAME(TDummyThread, TThread)
  // Starts the thread. The manager may be nil (the record then has none).
  TDummyThread(const TExtendedResourceID& extendedResourceID,
               const IPtr<IManageRequestSteps>& requestStepManager);
  ~TDummyThread() override;

  // True once the thread has made its record and let go of it (any thread).
  bool droppedParms() const { return dropped_.load(); }

 protected:
  void Execute() override;

 private:
  const plat::ThreadChecker creatorThread_;
  const plat::ThreadChecker ownThread_{ThreadID()};
  const TExtendedResourceID extendedResourceID_;
  const IPtr<IManageRequestSteps> requestStepManager_;
  std::atomic<bool> dropped_{false};
};
