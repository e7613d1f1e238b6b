/*
 * Keeps the newest values packed from index 0, oldest first, so average and values read just the
 * first count_ entries.
 */
#include "media/value_ring.h"

#include <algorithm>

#include "rtl/exception.h"

TValueRing::TValueRing(int32_t capacity) {
  if (capacity < 1) throw Exception("(TValueRing.Create) The capacity must be at least 1.");
  values_.assign(size_t(capacity), 0.0);
}

void TValueRing::add(double value) {
  if (count_ == capacity()) {
    // With capacity 3, adding 4 to 1, 2, 3 leaves 2, 3, 4; count_ stays at 3.
    std::move(values_.begin() + 1, values_.end(), values_.begin());
    values_.back() = value;
    return;
  }
  values_[size_t(count_++)] = value;
}

double TValueRing::average() const {
  if (count_ == 0) return 0;
  double sum = 0;
  for (int32_t i = 0; i < count_; ++i) sum += values_[size_t(i)];
  return sum / count_;
}

std::vector<double> TValueRing::values() const {
  return std::vector<double>(values_.begin(), values_.begin() + count_);
}
