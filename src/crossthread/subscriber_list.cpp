#include "crossthread/subscriber_list.h"

namespace {
class THold {
 public:
  explicit THold(TCriticalSection& lock) : lock_(lock) { lock_.Enter(); }
  ~THold() { lock_.Leave(); }
  THold(const THold&) = delete;
  THold& operator=(const THold&) = delete;

 private:
  TCriticalSection& lock_;
};
}  // namespace

TSubscriberList::TSubscriberList() {
  names_.SetSorted(true);
  names_.SetDuplicates(dupIgnore);
}

void TSubscriberList::addSubscriber(const std::string& name) {
  THold hold(lock_);
  names_.Add(name);
}

void TSubscriberList::copySubscribers(TDynamicStringArray& names) {
  THold hold(lock_);
  names.clear();
  for (int i = 0; i < names_.Count(); ++i) names.push_back(names_[i]);
}
