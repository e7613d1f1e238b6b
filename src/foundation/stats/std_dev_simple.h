#pragma once
// A standard deviation and mean over a sliding buffer of the last n values, as a posted object.
// Belongs to one thread at a time (no lock); may travel between threads like any posted object.
// It never answers from a buffer that is not yet full.
#include <cstdint>
#include <vector>

#include "foundation/messaging/posted_objects.h"

class IStdDevSimple : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IStdDevSimple, "{8E217531-7DB1-4C00-AA31-ECD1DA0A2E78}")
  // Both raise until the buffer is full.
  virtual double getStdDev() = 0;
  // The buffer size n, not the number filled.
  virtual int32_t getNumValues() = 0;
  virtual bool isFull() = 0;
  virtual double getMean() = 0;
  // True when the buffer was full before this value.
  virtual bool addValue(double value) = 0;
  // value / standard deviation; 0 when the deviation is virtually zero.
  virtual double normalizeToStdDev(double value) = 0;
  // The newest value becomes `value`; the buffer must be full.
  virtual void replaceMostRecentValue(double value) = 0;
};

// n >= 2 values, oldest first, 0 at the start.
class TStdDevSimple : public TPostMessageUserData, public virtual IStdDevSimple {
 public:
  RTL_CLASS_NAME(TStdDevSimple, TPostMessageUserData)
  explicit TStdDevSimple(int32_t numValues);

  double getStdDev() override;
  int32_t getNumValues() override { return int32_t(values_.size()); }
  bool isFull() override { return filled_ == values_.size(); }
  double getMean() override;
  bool addValue(double value) override;
  double normalizeToStdDev(double value) override;
  void replaceMostRecentValue(double value) override;

 private:
  void calcStdDev();

  std::vector<double> values_;
  size_t filled_ = 0;
  double stdDev_ = 0;
  double mean_ = 0;
  bool stale_ = true;
};

// n < 1 raises; else a TStdDevSimple of n values (which refuses n < 2).
IPtr<IStdDevSimple> createStdDevSimple(int32_t numValues);
