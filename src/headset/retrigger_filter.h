#pragma once
// The retrigger filter: keeps a repeating event (a head shake held over many gyro lines) from
// firing again too soon. An "on" fires the first time, and after an "off" only when the
// minimum wait has passed since the filter last fired or last ended an accepted event; an "on"
// after an "on" with no "off" between never fires. The collection keeps one filter per owner ID
// (a GUID) and owns them.
// Threads: the GUI thread only; no locks. The wait is measured on plat's monotonic ticks, so a
// step of the wall clock neither blocks nor frees an event; nothing here ever waits.
#include <cstdint>
#include <memory>
#include <vector>

#include "plat/clock.h"
#include "plat/thread_checker.h"
#include "rtl/datetime.h"
#include "rtl/guid.h"

class TRetriggerFilter {
 public:
  // A negative wait raises.
  TRetriggerFilter(const TGUID& ownerID, int32_t minimumWaitMs);

  // timestamp 0 means now. True when the event may fire now.
  bool eventOn(TDateTime timestamp);
  // timestamp 0 means now. True when an "on" was pending (it then counts as the last firing).
  bool eventOff(TDateTime timestamp);

  const TGUID& ownerID() const { return ownerID_; }
  int32_t minimumWaitMs() const { return minimumWaitMs_; }

 private:
  TGUID ownerID_;
  bool firstOn_ HUB_GUARDED_BY_CONTEXT(ownerThread_) = true;
  bool firstOff_ HUB_GUARDED_BY_CONTEXT(ownerThread_) = true;
  TDateTime lastOn_ HUB_GUARDED_BY_CONTEXT(ownerThread_) = 0;
  TDateTime lastOff_ HUB_GUARDED_BY_CONTEXT(ownerThread_) = 0;
  plat::Ticks lastFired_ HUB_GUARDED_BY_CONTEXT(ownerThread_) = 0;  // 0: never fired
  int32_t minimumWaitMs_;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};

class TRetriggerFilterCollection {
 public:
  // A second filter for the same owner ID raises; so does a negative wait.
  void add(const TGUID& ownerID, int32_t minimumWaitMs);
  // An owner ID without a filter raises.
  bool eventOn(const TGUID& ownerID, TDateTime timestamp);
  bool eventOff(const TGUID& ownerID, TDateTime timestamp);

  int32_t count() const { return int32_t(filters_.size()); }

 private:
  TRetriggerFilter* find(const TGUID& ownerID) const;
  TRetriggerFilter& findOrDie(const TGUID& ownerID, const char* method) const;

  std::vector<std::unique_ptr<TRetriggerFilter>> filters_;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};
