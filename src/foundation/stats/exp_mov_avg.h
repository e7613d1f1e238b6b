#pragma once
// Averages over the last n values as posted objects: a single-value form (n = 1) and a weighted
// form whose newest value weighs 1 and the oldest 1/n. Each object belongs to one thread at a
// time (no lock); it may travel between threads like any posted object. It never reads a clock.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/messaging/posted_objects.h"

class IExpMovAvg : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IExpMovAvg, "{2F261260-DC0C-4CE7-9A6E-BEC04AF84190}")
  virtual double getMovingAverage() = 0;
  // Returns the new average.
  virtual double addValue(double value) = 0;
  virtual void clear() = 0;
  virtual void toString(std::string& text) = 0;
};

// One value, 0 at the start; its average is the value.
class TExpMovAvg_singlevalue : public TPostMessageUserData, public virtual IExpMovAvg {
 public:
  RTL_CLASS_NAME(TExpMovAvg_singlevalue, TPostMessageUserData)
  TExpMovAvg_singlevalue();

  double getMovingAverage() override { return value_; }
  double addValue(double value) override;
  void clear() override { value_ = 0; }
  // "[%6.3f]".
  void toString(std::string& text) override;

 private:
  double value_ = 0;
};

// n values (n >= 2), newest first, all 0 at the start; weights w(i) = 1 - i/n.
class TExpMovAvg_multivalue : public TPostMessageUserData, public virtual IExpMovAvg {
 public:
  RTL_CLASS_NAME(TExpMovAvg_multivalue, TPostMessageUserData)
  explicit TExpMovAvg_multivalue(int32_t numValues);

  double getMovingAverage() override;
  double addValue(double value) override;
  void clear() override;
  // "[" values "%6.3f" joined by "," "]", newest first.
  void toString(std::string& text) override;

 private:
  std::vector<double> values_;
  std::vector<double> weights_;
  double sumOfWeights_ = 0;
  double average_ = 0;
  bool stale_ = true;
};

// n < 1 raises; n = 1 a single-value form, else the weighted form of n values.
IPtr<IExpMovAvg> createExpMovAvg(int32_t numValues);
