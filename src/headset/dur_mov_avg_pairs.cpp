/*
 * Feeds one stream of values into a short and a long moving average and reports both with their
 * difference. The collection creates and owns the holders; callers get references to them, submit
 * values there and ask for snapshots by ID. Overloads that take a number turn it into text and
 * share the string path. Lookups go through find, which ignores letter case but expects an ID
 * already trimmed.
 */
#include "headset/dur_mov_avg_pairs.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"

TDurMovAvgPairHolder::TDurMovAvgPairHolder(const std::string& id,
                                           std::unique_ptr<TDurationBasedMovAvg> shortTerm,
                                           std::unique_ptr<TDurationBasedMovAvg> longTerm)
    : id_(id), shortTerm_(std::move(shortTerm)), longTerm_(std::move(longTerm)) {
  // Trimming serves only this test: id_ keeps the text as given, and the collection passes one
  // already trimmed.
  if (Trim(id).empty()) throw Exception("(TDurMovAvgPairHolder.Create) The ID must not be blank.");
  // The member is tested, not the parameter, which was moved from and is null by now.
  if (!shortTerm_)
    throw Exception(
        "(TDurMovAvgPairHolder.Create) The short term duration based moving average is "
        "unassigned.");
  if (!longTerm_)
    throw Exception(
        "(TDurMovAvgPairHolder.Create) The long term duration based moving average is "
        "unassigned.");
}

void TDurMovAvgPairHolder::submit(TDateTime timestamp, double value) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Zero is what lastTimestamp_ holds before the first submit, so refusing it here keeps a zero in
  // a snapshot meaning that nothing was submitted.
  if (timestamp == 0)
    throw Exception("(TDurationMovAvgPair.submitNewValue) The time stamp is zero.");
  shortTerm_->addValue(value, timestamp, false);
  longTerm_->addValue(value, timestamp, false);
  // Recorded only after both averages have returned, so an exception from either leaves the
  // previous sample in place.
  lastTimestamp_ = timestamp;
  lastValue_ = value;
}

TDurationMovAvgPairSnapshot TDurMovAvgPairHolder::snapshot(int32_t timeUnitMs,
                                                           TDateTime now) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TDurationMovAvgPairSnapshot s;
  s.id = id_;
  s.lastTimestamp = lastTimestamp_;
  s.lastValue = lastValue_;
  // Both averages are asked with the same unit and the same time, which makes them comparable: 6
  // short and 4 long give a difference of 2.
  s.shortTermValue = shortTerm_->getMovingAverage_pertimeunit(timeUnitMs, now);
  s.longTermValue = longTerm_->getMovingAverage_pertimeunit(timeUnitMs, now);
  s.difference = s.shortTermValue - s.longTermValue;
  return s;
}

TDurMovAvgPairHolder* TDurMovAvgPairCollection::find(const std::string& trimmedID) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The same upper-casing must be used here and in add, or stored holders would not be found.
  auto it = pairs_.find(AnsiUpperCase(trimmedID));
  return it == pairs_.end() ? nullptr : it->second.get();
}

TDurMovAvgPairHolder& TDurMovAvgPairCollection::add(const std::string& id,
                                                    int32_t shortDurationMs,
                                                    int32_t longDurationMs,
                                                    int32_t initialCapacity) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const std::string key = Trim(id);
  if (key.empty())
    throw Exception(
        "(TDurMovAvgPairCollection.doAdd) The duration based moving average ID can not be "
        "empty.");
  if (find(key))
    throw Exception(
        "(TDurMovAvgPairCollection.doAdd) Duplicate duration based moving average ID: " + key);
  auto holder = std::make_unique<TDurMovAvgPairHolder>(
      key, std::make_unique<TDurationBasedMovAvg>(shortDurationMs, initialCapacity),
      std::make_unique<TDurationBasedMovAvg>(longDurationMs, initialCapacity));
  // The reference is taken before the pointer moves into the map. The holder itself stays where it
  // is on the heap, so the reference remains valid as more pairs are added.
  TDurMovAvgPairHolder& added = *holder;
  // " Push " is stored under "PUSH", while the holder's own ID reads "Push"; adding "push" later
  // raises.
  pairs_[AnsiUpperCase(key)] = std::move(holder);
  return added;
}

TDurMovAvgPairHolder& TDurMovAvgPairCollection::add(int32_t id, int32_t shortDurationMs,
                                                    int32_t longDurationMs,
                                                    int32_t initialCapacity) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The number 7 and the text "7" therefore name the same pair.
  return add(IntToStr(id), shortDurationMs, longDurationMs, initialCapacity);
}

bool TDurMovAvgPairCollection::exists(const std::string& id) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return find(Trim(id)) != nullptr;
}

bool TDurMovAvgPairCollection::exists(int32_t id) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return exists(IntToStr(id));
}

TDurMovAvgPairHolder& TDurMovAvgPairCollection::getPair(const std::string& id) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TDurMovAvgPairHolder* holder = find(Trim(id));
  // A blank ID has no message of its own here and ends as a missing one.
  if (!holder)
    throw Exception(
        "(TDurMovAvgPairCollection.doGetDurationBasedMovAvgPair) There is no duration based "
        "moving average with the ID: " +
        id);
  return *holder;
}

TDurMovAvgPairHolder& TDurMovAvgPairCollection::getPair(int32_t id) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return getPair(IntToStr(id));
}

TDurationMovAvgPairSnapshot TDurMovAvgPairCollection::snapshot(const std::string& id,
                                                               int32_t timeUnitMs,
                                                               TDateTime now) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const std::string key = Trim(id);
  // Tested before the lookup so that a blank ID is reported differently from an unknown one.
  if (key.empty())
    throw Exception(
        "(TDurMovAvgPairCollection.doGetSnapshotUsingMaxPerTimeUnit) The duration based moving "
        "average ID can not be empty.");
  TDurMovAvgPairHolder* holder = find(key);
  if (!holder)
    throw Exception(
        "(TDurMovAvgPairCollection.doGetSnapshotUsingMaxPerTimeUnit) There is no duration based "
        "moving average with the given ID: " +
        id);
  return holder->snapshot(timeUnitMs, now);
}

TDurationMovAvgPairSnapshot TDurMovAvgPairCollection::snapshot(int32_t id, int32_t timeUnitMs,
                                                               TDateTime now) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return snapshot(IntToStr(id), timeUnitMs, now);
}
