/*
 * Keeps timestamped values in a growable array whose used part runs from index 0 to newest_ in
 * chronological order, and computes means and sums over it. addValue ages first, then grows, then
 * stores; the aging call is virtual, so TDurationBasedSum runs its own stricter version there too.
 * Slots beyond newest_ are spare room and must not be read as values. TDurationBasedMovAvg ages in
 * addValue only, whereas the sum also ages against the clock in getSum and on request through age.
 */
#include "foundation/stats/duration_based_averages.h"

#include <algorithm>
#include <cmath>

#include "foundation/records/exception_classes.h"
#include "foundation/text/numbers_dates.h"
#include "rtl/exception.h"

TDurationBasedValues::TDurationBasedValues(const char* className, int32_t durationMs,
                                           int32_t initialCapacity)
    : className_(className), durationMs_(durationMs) {
  if (initialCapacity <= 0)
    throw Exception(errorPrefix("Create") + "The initial capacity must be greater than 0.");
  if (durationMs <= 0)
    throw Exception(errorPrefix("Create") + "The duration must be greater than 0.");
  // The array is filled with blank records at once: its size is the capacity, and newest_ alone
  // tells how many slots are in use.
  values_.resize(size_t(initialCapacity));
}

std::string TDurationBasedValues::errorPrefix(const char* method) const {
  return std::string("(") + className_ + "." + method + ") ";
}

void TDurationBasedValues::addValue(double value, TDateTime timestamp, bool adjustOlderTimestamp) {
  if (timestamp == 0) throw Exception(errorPrefix("addValue") + "The timestamp is 0.");
  // Equal timestamps are accepted. Order matters because the interval scan and lastAgedValue_ rely
  // on it.
  if (newest_ >= 0 && timestamp < values_[size_t(newest_)].timestamp) {
    if (!adjustOlderTimestamp)
      throw Exception(errorPrefix("addValue") +
                      "The timestamp of the new value is older than the timestamp of the newest "
                      "member of the values array.");
    timestamp = dateTimeForward(1, values_[size_t(newest_)].timestamp);
  }
  if (newest_ >= 0) {
    // Aged first, so that the room of dropped values is used before the array grows.
    ageValues(timestamp);
    // Growth happens while one slot is still free: with capacity 4 and three values left after
    // aging, the array goes to 8 before the fourth is stored. The doubling is capped, so 600
    // becomes 1000 and not 1200.
    if (newest_ >= capacity() - 2) {
      if (capacity() >= DURATION_BASED_MAX_CAPACITY)
        throw Exception(errorPrefix("addValue") +
                        "Attempt to exceed the maximum allowed capacity.");
      values_.resize(size_t(std::min(capacity() * 2, DURATION_BASED_MAX_CAPACITY)));
    }
  }
  if (newest_ + 1 >= capacity())
    throw Exception(errorPrefix("addValue") + "Attempt to exceed the bounds of our values array.");
  values_[size_t(++newest_)] = TTimestampedValueRec{timestamp, value};
}

// Compacts in place: kept never runs ahead of i, so no unread value is overwritten. With a window
// of 1000 ms, ages of 1500, 1000 and 200 leave the last two, since an age equal to the window
// still counts.
void TDurationBasedValues::ageValues(TDateTime cutOff) {
  int32_t kept = 0;
  for (int32_t i = 0; i <= newest_; ++i) {
    const TTimestampedValueRec& v = values_[size_t(i)];
    if (diffMilliseconds(v.timestamp, cutOff) <= durationMs_) values_[size_t(kept++)] = v;
  }
  newest_ = kept - 1;
}

TDurationBasedMovAvg::TDurationBasedMovAvg(int32_t durationMs, int32_t initialCapacity)
    : TDurationBasedValues("TDurationBasedMovAvg", durationMs, initialCapacity) {}

double TDurationBasedMovAvg::getMovingAverage() const {
  if (newest_ < 0) return 0;
  double sum = 0;
  for (int32_t i = 0; i <= newest_; ++i) sum += values_[size_t(i)].value;
  return sum / double(newest_ + 1);
}

double TDurationBasedMovAvg::getMovingAverage_pertimeunit(int32_t timeUnitMs,
                                                          TDateTime endTime) const {
  const char* prefix = "(TDurationBasedMovAvg.getMovingAverage_pertimeunit) ";
  if (timeUnitMs <= 0)
    throw Exception(std::string(prefix) + "The time unit must not be less than or equal to zero.");
  // Rounds up so that a partial unit counts as a whole one: 1000 ms in units of 300 ms gives (1000
  // + 299) / 300 = 4. The 64-bit sum cannot overflow.
  const int64_t units = (int64_t(durationMs_) + timeUnitMs - 1) / timeUnitMs;
  if (units == 0)
    throw Exception(std::string(prefix) + "The number of time units in our duration is zero.");
  if (newest_ < 0) return 0;
  // Whole milliseconds, so that the interval bounds compare exactly.
  const int64_t start = dateTimeToMilliseconds(endTime) - durationMs_;
  double sum = 0;
  // The index is carried across the units, so the values are walked once; this works because they
  // are in chronological order.
  int32_t i = 0;
  for (int64_t k = 0; k < units; ++k) {
    // Each unit includes its start and excludes its end, so a value on a boundary is counted in
    // one unit only.
    const int64_t from = start + k * timeUnitMs;
    const int64_t to = from + timeUnitMs;
    double best = 0;
    bool found = false;
    for (; i <= newest_; ++i) {
      const int64_t t = dateTimeToMilliseconds(values_[size_t(i)].timestamp);
      if (t >= to) break;
      if (t < from) continue;
      const double v = values_[size_t(i)].value;
      // Magnitude decides but the sign is kept: 3 and -5 give -5. On a tie the earlier value
      // stays.
      if (!found || std::fabs(v) > std::fabs(best)) {
        best = v;
        found = true;
      }
    }
    // A unit without values adds 0 and still counts in the divisor: units of 6, none, -2 and none
    // average to 4 / 4 = 1.
    sum += best;
  }
  return sum / double(units);
}

// The base constructor runs first and rejects a capacity of 0 or less before aging_ is sized with
// it.
TDurationBasedSum::TDurationBasedSum(int32_t durationMs, int32_t initialCapacity)
    : TDurationBasedValues("TDurationBasedSum", durationMs, initialCapacity),
      aging_(size_t(initialCapacity)) {}

double TDurationBasedSum::getSum() {
  // Reading the sum changes the object: expired values are dropped for good, and a value stamped
  // later than the clock makes this raise.
  age(Now());
  double sum = 0;
  for (int32_t i = 0; i <= newest_; ++i) sum += values_[size_t(i)].value;
  return sum;
}

void TDurationBasedSum::age(TDateTime cutOff) { ageValues(cutOff); }

void TDurationBasedSum::ageValues(TDateTime cutOff) {
  if (cutOff == 0) throw Exception("(TDurationBasedSum.age) The cut-off date/time is 0.");
  // addValue may have grown values_ since the last aging, so the work array is brought to the same
  // length before it is indexed.
  aging_.resize(values_.size());
  int32_t kept = 0;
  for (int32_t i = 0; i <= newest_; ++i) {
    const TTimestampedValueRec& v = values_[size_t(i)];
    if (v.timestamp > cutOff)
      throw ETimestampInvalid(
          "(TDurationBasedSum.age) Timestamp of historical value is newer than the cut-off "
          "date/time for aging the queue of values.");
    // Values are visited oldest first, so the last one dropped, which stays in lastAgedValue_, is
    // the newest of those dropped.
    if (diffMilliseconds(v.timestamp, cutOff) <= durationMs_)
      aging_[size_t(kept++)] = v;
    else
      lastAgedValue_ = v;
  }
  // Survivors are copied back only after the loop has finished, so a raise above leaves values_
  // and newest_ as they were. The length of values_, and with it the capacity, does not change.
  std::copy(aging_.begin(), aging_.begin() + kept, values_.begin());
  newest_ = kept - 1;
}

// Capacity is kept. With no newest value left to compare against, the next addValue accepts an
// earlier timestamp than before.
void TDurationBasedSum::clear() { newest_ = -1; }

TDynamicTimestampedValueRecArray TDurationBasedSum::getTimestampedValues() const {
  // Copies the used part only, not the spare slots behind it.
  return TDynamicTimestampedValueRecArray(values_.begin(), values_.begin() + (newest_ + 1));
}

std::vector<double> TDurationBasedSum::getValues() const {
  std::vector<double> out;
  out.reserve(size_t(newest_ + 1));
  for (int32_t i = 0; i <= newest_; ++i) out.push_back(values_[size_t(i)].value);
  return out;
}
