/*
 * Keeps a sorted set of names that several threads can add to and copy from under one lock.
 */
#include "crossthread/subscriber_list.h"

TSubscriberList::TSubscriberList() {
  // Duplicates are detected only in a sorted list.
  names_.SetSorted(true);
  names_.SetDuplicates(dupIgnore);
}

void TSubscriberList::addSubscriber(const std::string& name) {
  TCriticalSectionGuard hold(lock_);
  names_.Add(name);
}

void TSubscriberList::copySubscribers(TDynamicStringArray& names) {
  TCriticalSectionGuard hold(lock_);
  names.clear();
  for (int i = 0; i < names_.Count(); ++i) names.push_back(names_[i]);
}
