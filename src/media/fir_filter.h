#pragma once
// TFIRFilter: a finite impulse response filter over extended-precision samples, with a delay line
// that carries from one call to the next, so consecutive buffers are filtered as one signal.
//
// Threads: one thread at a time (the owner's sound path); no locks. Never shared between paths.
#include <cstddef>
#include <vector>

class TFIRFilter {
 public:
  // Copies the coefficients c[0..N-1] (N >= 2, else an Exception) and makes
  // a delay line of N-1 zeros.
  explicit TFIRFilter(std::vector<long double> coefficients);

  // y = c[0]*x + c[1]*x[-1] + ... + c[N-1]*x[-(N-1)]; then x joins the delay line.
  long double filter(long double x);
  // Zeroes the delay line.
  void reset();

  const std::vector<long double>& coefficients() const { return coefficients_; }

 private:
  std::vector<long double> coefficients_;
  // The N-1 previous inputs in a ring: next_ is where the oldest sits (and the next input goes).
  std::vector<long double> delay_;
  size_t next_ = 0;
};
