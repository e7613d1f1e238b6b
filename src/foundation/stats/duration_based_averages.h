#pragma once
// Averages and sums over a time window of timestamped values (date-times; the window and ages
// in milliseconds). Capacity grows by doubling up to 1000 values. Plain objects of one thread
// (no lock); the sum reads plat's clock (Now) in getSum only, nothing else reads a clock.
#include <cstdint>
#include <string>
#include <vector>

#include "rtl/datetime.h"

inline constexpr int32_t DURATION_BASED_MAX_CAPACITY = 1000;

struct TTimestampedValueRec {
  TDateTime timestamp = 0;
  double value = 0;
};
using TDynamicTimestampedValueRecArray = std::vector<TTimestampedValueRec>;

// What both window classes share: the values in chronological order, the window, the newest
// index (-1 when empty). The class name prefixes the error messages.
class TDurationBasedValues {
 public:
  TDurationBasedValues(const char* className, int32_t durationMs, int32_t initialCapacity);
  virtual ~TDurationBasedValues() = default;

  // A timestamp of 0 raises; older than the newest raises unless adjustOlderTimestamp, which
  // moves it to the newest timestamp + 1 ms. Values older than the window are dropped.
  void addValue(double value, TDateTime timestamp, bool adjustOlderTimestamp);

  int32_t durationMs() const { return durationMs_; }
  int32_t capacity() const { return int32_t(values_.size()); }
  int32_t count() const { return newest_ + 1; }

 protected:
  // Keeps only the values at most durationMs older than cutOff.
  virtual void ageValues(TDateTime cutOff);
  std::string errorPrefix(const char* method) const;

  const char* className_;
  TDynamicTimestampedValueRecArray values_;  // its length is the capacity
  int32_t durationMs_;
  int32_t newest_ = -1;
};

class TDurationBasedMovAvg : public TDurationBasedValues {
 public:
  TDurationBasedMovAvg(int32_t durationMs, int32_t initialCapacity);

  // The mean of the values held; 0 when empty. No aging.
  double getMovingAverage() const;
  // The mean over the units of the window (ending at endTime) of each unit's value of largest
  // magnitude.
  double getMovingAverage_pertimeunit(int32_t timeUnitMs, TDateTime endTime) const;
};

class TDurationBasedSum : public TDurationBasedValues {
 public:
  TDurationBasedSum(int32_t durationMs, int32_t initialCapacity);

  // Ages with Now() as cut-off, then the sum; 0 when empty.
  double getSum();
  // Drops the values older than the window before cutOff (0 raises; a value newer than cutOff
  // raises ETimestampInvalid).
  void age(TDateTime cutOff);
  // Empties the values; lastAgedValue stays.
  void clear();
  TDynamicTimestampedValueRecArray getTimestampedValues() const;
  std::vector<double> getValues() const;

  // The newest value that the latest aging to drop any value dropped (zero at the start).
  const TTimestampedValueRec& lastAgedValue() const { return lastAgedValue_; }

 protected:
  void ageValues(TDateTime cutOff) override;

 private:
  TTimestampedValueRec lastAgedValue_;
  TDynamicTimestampedValueRecArray aging_;  // same capacity, used while aging
};
