#pragma once
// TValueRing: a fixed number of recent values (8-byte floating point) and their average. Adding
// to a full ring shifts every value one place toward the start and puts the new one last.
//
// Threads: one thread at a time; no locks.
// Never: it never holds more than its capacity; the average of an empty ring is 0.
#include <cstdint>
#include <vector>

class TValueRing {
 public:
  // capacity ≥ 1, else raises.
  explicit TValueRing(int32_t capacity = 10);

  void add(double value);
  double average() const;
  int32_t count() const { return count_; }
  int32_t capacity() const { return int32_t(values_.size()); }
  // The held values, oldest first.
  std::vector<double> values() const;

 private:
  std::vector<double> values_;
  int32_t count_ = 0;
};
