/*
 * Keeps the last n doubles and answers their mean and standard deviation on demand. Adding or
 * replacing a value only marks the results stale; the next query recomputes both together and
 * stores them, so repeated queries cost nothing extra. Until n values have been added, the queries
 * raise.
 */
#include "foundation/stats/std_dev_simple.h"

#include "foundation/text/numbers_dates.h"
#include "rtl/exception.h"

TStdDevSimple::TStdDevSimple(int32_t numValues) : TPostMessageUserData("TStdDevSimple") {
  if (numValues < 2) throw Exception("(TStdDevSimple.Create) The number of values is less than 2.");
  values_.assign(size_t(numValues), 0.0);
}

void TStdDevSimple::calcStdDev() {
  if (!stale_) return;
  if (!isFull())
    throw Exception("(TStdDevSimple.calcStdDev) The array is not filled with valid values yet.");
  stdDev_ = standardDeviation(values_, true, mean_);
  // Cleared last: if the calculation raises, the results stay stale and the next query tries
  // again.
  stale_ = false;
}

double TStdDevSimple::getStdDev() {
  calcStdDev();
  return stdDev_;
}

double TStdDevSimple::getMean() {
  calcStdDev();
  return mean_;
}

bool TStdDevSimple::addValue(double value) {
  stale_ = true;
  const bool wasFull = isFull();
  if (wasFull) {
    // Drops the oldest value by moving the rest down one place: 1, 2, 3 with 4 added becomes 2, 3,
    // 4. The cost grows with n.
    for (size_t i = 1; i < values_.size(); ++i) values_[i - 1] = values_[i];
    values_.back() = value;
  } else {
    if (filled_ >= values_.size())
      throw Exception(
          "(appendValuesArray) The element index into the array has exceeded the array "
          "boundaries.");
    values_[filled_++] = value;
  }
  return wasFull;
}

double TStdDevSimple::normalizeToStdDev(double value) {
  const double sd = getStdDev();
  return isVirtuallyZero(sd) ? 0.0 : value / sd;
}

void TStdDevSimple::replaceMostRecentValue(double value) {
  if (!isFull())
    throw Exception(
        "(TStdDevSimple.replaceMostRecentValue) The array is not filled with valid values yet.");
  values_.back() = value;
  stale_ = true;
}

IPtr<IStdDevSimple> createStdDevSimple(int32_t numValues) {
  if (numValues < 1)
    throw Exception("(createStdDevSimple) The number of values must not be less than 1.");
  return IPtr<IStdDevSimple>(new TStdDevSimple(numValues));
}
