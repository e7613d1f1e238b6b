#pragma once
// TMutexHolderForRepository: the mutex of one resource, held on behalf of one component. The
// main thread takes it and keeps it (waitForMutexAndOwnIt) while the worker waits for it and
// gives it back at once (waitForMutexAndRelease). The mutex is the process's own, not a system-
// wide named object. Waits run on plat's clock. The wait count is atomic; the other fields are
// fixed at creation. It never releases a mutex the calling thread does not own.
//
// Each acquisition of the main thread belongs to one worker-side call, and a call's end releases
// only what belongs to ended calls: an acquisition kept for a call the main thread refused stays
// until that call's worker has given up (the resource's next lock request), so the end of an
// older call does not wake the refused call's worker.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "plat/types.h"
#include "requests/mutex_repository_interfaces.h"

class TMutexHolderForRepository : public TPostMessageUserData,
                                  public virtual IMutexHolderForRepository {
 public:
  RTL_CLASS_NAME(TMutexHolderForRepository, TPostMessageUserData)
  // Both trimmed; an empty component name or resource ID raises. The mutex is made unowned.
  TMutexHolderForRepository(const std::string& resourceID, const std::string& componentName);

  int32_t getWaitCount() override { return waitCount_.load(); }
  void getResourceID(std::string& resourceID) override { resourceID = resourceID_; }
  void getComponentName(std::string& componentName) override { componentName = componentName_; }
  // Off the main thread raises. Outcomes other than ownership raise an EMutexWait... error.
  void waitForMutexAndOwnIt(int32_t seconds) override;
  // On the main thread raises.
  void waitForMutexAndRelease(int32_t seconds) override;
  // Every acquisition, those kept for refused calls included.
  void releaseCompletely() override;

  // Main thread: the newest acquisition belongs to a call that was refused; its worker runs
  // into its own time-out.
  void keepForRefusedCall();
  // The owning thread: every acquisition but those kept for refused calls.
  void releaseEndedCalls();
  // Main thread, at a new lock request: the refused calls' workers have given up.
  void releaseRefusedCalls();
  int32_t getKeptForRefusedCalls();

 protected:
  ~TMutexHolderForRepository() override;

 private:
  void doWaitForMutex(int32_t seconds, bool releaseAfter);
  // Under the lock: releases all acquisitions but `keep` of them.
  void releaseAllBut(int32_t keep);

  std::string resourceID_;
  std::string componentName_;
  HANDLE mutex_ = 0;
  std::atomic<int32_t> waitCount_{0};
  int32_t keptForRefusedCalls_ = 0;  // under lock_; never above the wait count
  std::mutex lock_;                  // guards the releases and the refused calls' count
};
