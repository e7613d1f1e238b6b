#pragma once
// TMutexHolderForRepository: the mutex of one resource, held on behalf of one component. The
// main thread takes it and keeps it (waitForMutexAndOwnIt) while the worker waits for it and
// gives it back at once (waitForMutexAndRelease). The mutex is the process's own, not a system-
// wide named object. Waits run on plat's clock. The wait count is atomic; the other fields are
// fixed at creation. It never releases a mutex the calling thread does not own.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "foundation/posted_objects.h"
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
  void releaseCompletely() override;

 protected:
  ~TMutexHolderForRepository() override;

 private:
  void doWaitForMutex(int32_t seconds, bool releaseAfter);

  std::string resourceID_;
  std::string componentName_;
  HANDLE mutex_ = 0;
  std::atomic<int32_t> waitCount_{0};
  std::mutex lock_;  // guards releaseCompletely
};
