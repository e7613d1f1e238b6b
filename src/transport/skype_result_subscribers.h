#pragma once
// TSkypeResultSubscribers: the request IDs that want Skype events delivered to them as results,
// in the order they subscribed. Any thread may use it (it has its own lock); it never calls out.
#include <mutex>
#include <string>
#include <vector>

class TSkypeResultSubscribers {
 public:
  TSkypeResultSubscribers() = default;
  TSkypeResultSubscribers(const TSkypeResultSubscribers&) = delete;
  TSkypeResultSubscribers& operator=(const TSkypeResultSubscribers&) = delete;

  // A request ID already listed is ignored.
  void subscribe(const std::string& requestID);
  // An absent request ID is ignored.
  void unsubscribe(const std::string& requestID);
  bool isSubscribed(const std::string& requestID);
  // A copy, in subscription order.
  void getSubscribedRequestIDs(std::vector<std::string>& requestIDs);

 private:
  std::mutex lock_;
  std::vector<std::string> requestIDs_;
};
