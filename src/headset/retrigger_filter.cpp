/*
 * Decides whether a repeated "on" may fire, using two kinds of time. The timestamps only mark an
 * "on" or an "off" as outstanding, and each call clears the opposite mark; the wait itself is
 * counted in clock ticks from lastFired_. The collection finds the owner's filter by a linear
 * search and forwards the call to it.
 */
#include "headset/retrigger_filter.h"

#include <string>

#include "rtl/exception.h"

namespace {

TDateTime orNow(TDateTime timestamp) { return timestamp == 0 ? Now() : timestamp; }

}  // namespace

TRetriggerFilter::TRetriggerFilter(const TGUID& ownerID, int32_t minimumWaitMs)
    : ownerID_(ownerID), minimumWaitMs_(minimumWaitMs) {
  if (minimumWaitMs < 0)
    throw Exception("(TRetriggerFilter.Create) The minimum inter-event wait time is negative.");
}

bool TRetriggerFilter::eventOn(TDateTime timestamp) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  lastOn_ = orNow(timestamp);
  bool fire = false;
  if (firstOn_) {
    fire = true;
  } else if (lastOff_ > 0) {
    if (lastFired_ == 0)
      throw Exception(
          "(TRetriggerFilter.eventOn) The date/time of the last event signal occurrence is less "
          "than or equal to 0.");
    // With a wait of 1000, an "on" at tick 5000 fires and its "off" at 5300 moves lastFired_
    // there; an "on" at 6200 is refused (900), one at 6300 would fire.
    fire = plat::clock().ticks() - lastFired_ >= plat::Ticks(minimumWaitMs_);
  }
  firstOn_ = false;
  // Cleared after a refused "on" too, so waiting alone does not free the event: another "off" must
  // come first.
  lastOff_ = 0;
  if (fire) lastFired_ = plat::clock().ticks();
  return fire;
}

bool TRetriggerFilter::eventOff(TDateTime timestamp) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  lastOff_ = orNow(timestamp);
  // eventOn sets lastOn_ whether it fired or not, so the "off" after a refused "on" also restarts
  // the wait.
  const bool pending = lastOn_ > 0;
  firstOff_ = false;
  lastOn_ = 0;
  // The wait is measured from the end of the last accepted event as well as from its start.
  if (pending) lastFired_ = plat::clock().ticks();
  return pending;
}

void TRetriggerFilterCollection::add(const TGUID& ownerID, int32_t minimumWaitMs) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (find(ownerID))
    throw Exception("(TRetriggerFilterCollection.add) Duplicate objects are not allowed.");
  // A negative wait raises in the filter's constructor, before the list has changed.
  filters_.push_back(std::make_unique<TRetriggerFilter>(ownerID, minimumWaitMs));
}

TRetriggerFilter* TRetriggerFilterCollection::find(const TGUID& ownerID) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  for (const auto& filter : filters_)
    if (filter->ownerID() == ownerID) return filter.get();
  return nullptr;
}

TRetriggerFilter& TRetriggerFilterCollection::findOrDie(const TGUID& ownerID,
                                                       const char* method) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TRetriggerFilter* filter = find(ownerID);
  if (!filter)
    throw Exception(std::string("(TRetriggerFilterCollection.") + method +
                    ") Unable to find a TRetriggerFilter object for the specified owner object.");
  return *filter;
}

bool TRetriggerFilterCollection::eventOn(const TGUID& ownerID, TDateTime timestamp) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return findOrDie(ownerID, "eventOn").eventOn(timestamp);
}

bool TRetriggerFilterCollection::eventOff(const TGUID& ownerID, TDateTime timestamp) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return findOrDie(ownerID, "eventOff").eventOff(timestamp);
}
