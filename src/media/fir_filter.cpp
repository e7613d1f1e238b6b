/*
 * Convolves a signal with fixed coefficients one sample at a time, keeping past inputs in a ring
 * that filter advances and reset clears.
 */
#include "media/fir_filter.h"

#include <algorithm>
#include <utility>

#include "rtl/exception.h"

TFIRFilter::TFIRFilter(std::vector<long double> coefficients)
    : coefficients_(std::move(coefficients)) {
  // Two coefficients guarantee a delay entry, so taps - 1 in filter cannot wrap below zero.
  if (coefficients_.size() < 2)
    throw Exception("(TFIRFilter.Create) A filter needs at least two coefficients.");
  delay_.assign(coefficients_.size() - 1, 0.0L);
}

long double TFIRFilter::filter(long double x) {
  const size_t taps = delay_.size();
  long double y = coefficients_[0] * x;
  // c[k] multiplies the input k steps back: the newest delay entry sits just before next_.
  size_t at = next_;
  for (size_t k = 1; k <= taps; ++k) {
    at = at == 0 ? taps - 1 : at - 1;
    y += coefficients_[k] * delay_[at];
  }
  // The last term of the sum read this oldest entry, so it may be overwritten only now.
  delay_[next_] = x;
  next_ = next_ + 1 == taps ? 0 : next_ + 1;
  return y;
}

void TFIRFilter::reset() {
  std::fill(delay_.begin(), delay_.end(), 0.0L);
  next_ = 0;
}
