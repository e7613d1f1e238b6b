#pragma once
// TFakeMutexRepository: a main-thread mutex repository for the step tests that only records the
// resource IDs it was asked to unlock. Test thread only.
#include <string>
#include <vector>

#include "foundation/messaging/posted_objects.h"
#include "requests/mutex_repository_interfaces.h"

namespace rqstest {

class TFakeMutexRepository : public TPostMessageUserData,
                             public virtual IMutexRepositoryForMainThread {
 public:
  TFakeMutexRepository() : TPostMessageUserData("fake repository") {}
  bool lockMyRepositoryMutex(const std::string&, const std::string&) override { return true; }
  void unlockMyRepositoryMutex(const std::string& resourceID) override {
    unlocked.push_back(resourceID);
  }
  void deleteMyMutex(const std::string&) override {}
  void getMutexHolder(const std::string&, IPtr<IMutexHolderForRepository>& holder) override {
    holder.reset();
  }
  std::vector<std::string> unlocked;
};

}  // namespace rqstest
