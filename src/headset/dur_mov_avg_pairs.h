#pragma once
// Keyed pairs of short-term and long-term moving averages over time windows: each holder feeds
// one value stream into both averages, and a snapshot compares them (short minus long) at a
// given time. The collection keys its holders by their trimmed ID (compared without regard to
// case) and refuses duplicates. The indicator support keeps one pair per watched EmoState field.
// Threads: the GUI thread only; no locks. Nothing here reads a clock: "now" is the caller's.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "foundation/stats/duration_based_averages.h"
#include "plat/thread_checker.h"
#include "rtl/datetime.h"

struct TDurationMovAvgPairSnapshot {
  std::string id;
  TDateTime lastTimestamp = 0;
  double lastValue = 0;
  double shortTermValue = 0;
  double longTermValue = 0;
  double difference = 0;  // short minus long
};

class TDurMovAvgPairHolder {
 public:
  // A blank ID or a missing average raises.
  TDurMovAvgPairHolder(const std::string& id, std::unique_ptr<TDurationBasedMovAvg> shortTerm,
                       std::unique_ptr<TDurationBasedMovAvg> longTerm);

  // A zero timestamp raises; an older timestamp than the newest is refused by the averages.
  void submit(TDateTime timestamp, double value);
  // Each average's moving average per time unit at `now`.
  TDurationMovAvgPairSnapshot snapshot(int32_t timeUnitMs, TDateTime now) const;

  const std::string& id() const { return id_; }
  TDurationBasedMovAvg& shortTerm() const { return *shortTerm_; }
  TDurationBasedMovAvg& longTerm() const { return *longTerm_; }
  TDateTime lastTimestamp() const { return lastTimestamp_; }
  double lastValue() const { return lastValue_; }

 private:
  std::string id_;
  std::unique_ptr<TDurationBasedMovAvg> shortTerm_;
  std::unique_ptr<TDurationBasedMovAvg> longTerm_;
  TDateTime lastTimestamp_ = 0;
  double lastValue_ = 0;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};

class TDurMovAvgPairCollection {
 public:
  // The ID is trimmed; empty or already there raises.
  TDurMovAvgPairHolder& add(const std::string& id, int32_t shortDurationMs,
                            int32_t longDurationMs, int32_t initialCapacity);
  TDurMovAvgPairHolder& add(int32_t id, int32_t shortDurationMs, int32_t longDurationMs,
                            int32_t initialCapacity);
  bool exists(const std::string& id) const;
  bool exists(int32_t id) const;
  // A missing ID raises.
  TDurMovAvgPairHolder& getPair(const std::string& id) const;
  TDurMovAvgPairHolder& getPair(int32_t id) const;
  // An empty or missing ID raises.
  TDurationMovAvgPairSnapshot snapshot(const std::string& id, int32_t timeUnitMs,
                                       TDateTime now) const;
  TDurationMovAvgPairSnapshot snapshot(int32_t id, int32_t timeUnitMs, TDateTime now) const;

  int32_t count() const { return int32_t(pairs_.size()); }

 private:
  TDurMovAvgPairHolder* find(const std::string& trimmedID) const;

  std::map<std::string, std::unique_ptr<TDurMovAvgPairHolder>> pairs_;  // by upper-case ID
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};
