/*
 * Keeps the last n values and averages them, with linearly falling weights when n is 2 or more.
 * createExpMovAvg picks the class; in the weighted one, addValue and clear mark the average stale
 * and getMovingAverage recomputes it on demand.
 */
#include "foundation/stats/exp_mov_avg.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"

TExpMovAvg_singlevalue::TExpMovAvg_singlevalue() : TPostMessageUserData("TExpMovAvg_singlevalue") {}

double TExpMovAvg_singlevalue::addValue(double value) {
  value_ = value;
  return value_;
}

void TExpMovAvg_singlevalue::toString(std::string& text) { text = Format("[%6.3f]", {value_}); }

TExpMovAvg_multivalue::TExpMovAvg_multivalue(int32_t numValues)
    : TPostMessageUserData("TExpMovAvg_multivalue") {
  if (numValues < 2)
    throw Exception("(TExpMovAvg_multivalue.Create) There must be at least two values.");
  values_.assign(size_t(numValues), 0.0);
  weights_.resize(size_t(numValues));
  for (int32_t i = 0; i < numValues; ++i) {
    // For n = 4 the weights are 1, 0.75, 0.5 and 0.25 with the sum 2.5. A first value of 10
    // therefore averages to 10 / 2.5 = 4, as the zeros from the start count in full.
    weights_[size_t(i)] = 1.0 - double(i) / double(numValues);
    sumOfWeights_ += weights_[size_t(i)];
  }
  if (sumOfWeights_ < 1e-5)
    throw Exception(
        "(TExpMovAvg_multivalue.Create) The sum of the multipliers is too close to zero.");
}

double TExpMovAvg_multivalue::getMovingAverage() {
  if (stale_) {
    double sum = 0;
    for (size_t i = 0; i < values_.size(); ++i) sum += weights_[i] * values_[i];
    average_ = sum / sumOfWeights_;
    stale_ = false;
  }
  return average_;
}

double TExpMovAvg_multivalue::addValue(double value) {
  // Shifts from the oldest end; going the other way would copy the newest value into every slot.
  for (size_t i = values_.size() - 1; i > 0; --i) values_[i] = values_[i - 1];
  values_[0] = value;
  stale_ = true;
  return getMovingAverage();
}

void TExpMovAvg_multivalue::clear() {
  // Refills with zeros at the same length, which must keep matching weights_.
  values_.assign(values_.size(), 0.0);
  stale_ = true;
}

void TExpMovAvg_multivalue::toString(std::string& text) {
  std::string out(1, '[');
  for (size_t i = 0; i < values_.size(); ++i) {
    if (i > 0) out.push_back(',');
    out.append(Format("%6.3f", {values_[i]}));
  }
  out.push_back(']');
  text = std::move(out);
}

IPtr<IExpMovAvg> createExpMovAvg(int32_t numValues) {
  if (numValues < 1)
    throw Exception("(createExpMovAvg) The number of values must not be less than 1.");
  if (numValues == 1) return IPtr<IExpMovAvg>(new TExpMovAvg_singlevalue());
  return IPtr<IExpMovAvg>(new TExpMovAvg_multivalue(numValues));
}
