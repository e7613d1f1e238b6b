#pragma once
// TSubscriberList: a small set of names, kept sorted, each name once. Any thread may call it:
// both operations hold its critical section, and it hands out copies only.
#include <string>

#include "plat/critical_section.h"
#include "requests/request_step_interfaces.h"
#include "rtl/strings.h"

class TSubscriberList {
 public:
  TSubscriberList();
  TSubscriberList(const TSubscriberList&) = delete;
  TSubscriberList& operator=(const TSubscriberList&) = delete;

  // A name already present is ignored.
  void addSubscriber(const std::string& name);
  // The names, sorted.
  void copySubscribers(TDynamicStringArray& names);

 private:
  TCriticalSection lock_;
  TStringList names_;  // under lock_
};
