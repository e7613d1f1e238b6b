#pragma once
// The indicator calculators: ratings computed over a scan of EmoState lines, interval by
// interval (an interval is a run of lines from an index back over a count), then post-processed
// over the scan's seconds. The average value indicator averages the largest group sum of some
// fields per interval; the enhanced left/right smirk indicator rates how strongly and how evenly
// both sides smirk, from the Expressiv smirks and the Cognitiv rotations trained as smirks.
// Threads: the GUI thread only; no locks, no clock. Bad input raises with the designed texts.
#include <cstdint>
#include <vector>

#include "headset/emo_lines.h"
#include "headset/emotiv_vocabulary.h"
#include "plat/thread_checker.h"

using TDynamicEmoStateLineArray = std::vector<IPtr<IEmoStateLine>>;

// The side values of a line: the Expressiv smirk power while that smirk is active (else 0), the
// Cognitiv power of COG_ROTATE_CLOCKWISE (left) and COG_ROTATE_COUNTER_CLOCKWISE (right).
// A nil line raises, naming the getter.
double getExpressivLeftSmirk(const IPtr<IEmoStateLine>& line);
double getExpressivRightSmirk(const IPtr<IEmoStateLine>& line);
double getCognitivLeftSmirk(const IPtr<IEmoStateLine>& line);
double getCognitivRightSmirk(const IPtr<IEmoStateLine>& line);

class TEmoCalculateIndicator {
 public:
  explicit TEmoCalculateIndicator(int32_t secondsInInterval) : seconds_(secondsInInterval) {}
  virtual ~TEmoCalculateIndicator() = default;

  // Resets the accumulators.
  virtual void doScanLoopInit() = 0;
  // One interval: lines[fromIndex] and the count - 1 lines before it (as far as index 0).
  virtual void doOneInterval(const TDynamicEmoStateLineArray& lines, int32_t fromIndex,
                             int32_t count) = 0;
  virtual void doScanLoopPostProcessing() = 0;

  int32_t secondsInInterval() const { return seconds_; }
  void setSecondsInInterval(int32_t seconds) { seconds_ = seconds; }

 protected:
  // The lines of one interval, newest first; a nil line raises.
  static TDynamicEmoStateLineArray intervalLines(const TDynamicEmoStateLineArray& lines,
                                                 int32_t fromIndex, int32_t count);
  // Raises "(<className>.doScanLoopPostProcessing) ..." when the seconds are below 1.
  void checkSeconds(const char* className) const;

  int32_t seconds_;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};

class TEmoAverageValueIndicator : public TEmoCalculateIndicator {
 public:
  // fields and actions run in parallel: an entry of emofldCognitivAction or
  // emofldCognitivPower stands for the line's power of that entry's Cognitiv action. Lists of
  // different lengths raise.
  TEmoAverageValueIndicator(int32_t secondsInInterval, TDynamicEmoStateFieldsEnumArray fields,
                            TDynamicCognitivActionArray actions);

  void doScanLoopInit() override;
  void doOneInterval(const TDynamicEmoStateLineArray& lines, int32_t fromIndex,
                     int32_t count) override;
  void doScanLoopPostProcessing() override;

  double accumulator() const { return accumulator_; }
  double average() const { return average_; }

 private:
  double groupSum(const IPtr<IEmoStateLine>& line) const;

  TDynamicEmoStateFieldsEnumArray fields_;
  TDynamicCognitivActionArray actions_;
  double accumulator_ = 0;
  double average_ = 0;
};

class TEmoEnhancedLRSmirkIndicator : public TEmoCalculateIndicator {
 public:
  explicit TEmoEnhancedLRSmirkIndicator(int32_t secondsInInterval)
      : TEmoCalculateIndicator(secondsInInterval) {}

  void doScanLoopInit() override;
  void doOneInterval(const TDynamicEmoStateLineArray& lines, int32_t fromIndex,
                     int32_t count) override;
  void doScanLoopPostProcessing() override;

  double maxExpressivLeft() const { return maxExpressivLeft_; }
  double maxExpressivRight() const { return maxExpressivRight_; }
  double maxCognitivLeft() const { return maxCognitivLeft_; }
  double maxCognitivRight() const { return maxCognitivRight_; }
  double leftSum() const { return leftSum_; }
  double rightSum() const { return rightSum_; }
  double magnitude() const { return magnitude_; }
  double balance() const { return balance_; }

 private:
  double maxExpressivLeft_ = 0, maxExpressivRight_ = 0, maxCognitivLeft_ = 0,
         maxCognitivRight_ = 0;
  double leftSum_ = 0, rightSum_ = 0, magnitude_ = 0, balance_ = 0;
};
