/*
 * Keeps a duplicate-free list of request IDs in one vector, searched linearly, and each method
 * holds the same mutex for its whole body.
 */
#include "transport/skype_result_subscribers.h"

#include <algorithm>

void TSkypeResultSubscribers::subscribe(const std::string& requestID) {
  std::lock_guard hold(lock_);
  if (std::find(requestIDs_.begin(), requestIDs_.end(), requestID) == requestIDs_.end())
    requestIDs_.push_back(requestID);
}

void TSkypeResultSubscribers::unsubscribe(const std::string& requestID) {
  std::lock_guard hold(lock_);
  // std::remove moves the kept IDs forward in their order; erase then cuts the leftover tail,
  // which is empty for an absent ID.
  requestIDs_.erase(std::remove(requestIDs_.begin(), requestIDs_.end(), requestID),
                    requestIDs_.end());
}

bool TSkypeResultSubscribers::isSubscribed(const std::string& requestID) {
  std::lock_guard hold(lock_);
  return std::find(requestIDs_.begin(), requestIDs_.end(), requestID) != requestIDs_.end();
}

void TSkypeResultSubscribers::getSubscribedRequestIDs(std::vector<std::string>& requestIDs) {
  std::lock_guard hold(lock_);
  requestIDs = requestIDs_;
}
