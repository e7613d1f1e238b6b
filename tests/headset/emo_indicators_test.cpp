/*
 * Checks how smirk powers are read from a state line and how two indicators condense many lines
 * into a few numbers. An indicator is driven in a fixed order: doScanLoopInit, then doOneInterval
 * for an interval given by its last index and a line count, then doScanLoopPostProcessing, after
 * which the results are read. The sums live in the indicator between these calls, so repeating an
 * interval without a new init adds to them.
 */
#include "headset/emo_indicators.h"

#include <gtest/gtest.h>

#include "common/raised.h"
#include "rtl/datetime.h"

namespace {

const TDateTime kWhen = EncodeDateTime(2026, 1, 5, 10, 0, 0, 0);

// Lines differ in their fields alone; engine, user and time are the same, so an indicator's result
// depends on array positions and not on time gaps.
IPtr<IEmoStateLine> line(const TEmoStateFields& f) {
  return IPtr<IEmoStateLine>(new TEmoStateLine(0, f, kWhen, 0));
}

// Smirk powers (Expressiv, active when above 0) and a Cognitiv action with its power.
IPtr<IEmoStateLine> smirks(double left, double right, int32_t action = COG_NEUTRAL,
                           double power = 0) {
  TEmoStateFields f;
  f.smirkLeft = left;
  // Activity follows from the power: a side given 0 is inactive.
  f.isSmirkLeftActive = left > 0;
  f.smirkRight = right;
  f.isSmirkRightActive = right > 0;
  f.cognitivAction = action;
  f.cognitivPower = power;
  f.isActiveCognitiv = action != COG_NEUTRAL;
  return line(f);
}

TEST(HeadsetIndicators, SideGetters) {
  TEmoStateFields f;
  f.smirkLeft = 0.7;  // not active: 0
  f.smirkRight = 0.4;
  f.isSmirkRightActive = true;
  // Clockwise rotation counts as the Cognitiv left smirk and counter-clockwise as the right one,
  // so 0.6 is expected on the left and 0 on the right.
  f.cognitivAction = COG_ROTATE_CLOCKWISE;
  f.cognitivPower = 0.6;
  f.isActiveCognitiv = true;
  const auto l = line(f);
  EXPECT_EQ(getExpressivLeftSmirk(l), 0);
  EXPECT_DOUBLE_EQ(getExpressivRightSmirk(l), 0.4);
  EXPECT_DOUBLE_EQ(getCognitivLeftSmirk(l), 0.6);
  EXPECT_EQ(getCognitivRightSmirk(l), 0);
  EXPECT_EQ(raisedMessage([] { getCognitivRightSmirk(nullptr); }),
            "(getCognitivRightSmirk) The IEmoStateLine object is unassigned.");
  EXPECT_EQ(raisedMessage([] { getExpressivLeftSmirk(nullptr); }),
            "(getExpressivLeftSmirk) The IEmoStateLine object is unassigned.");
}

TEST(HeadsetIndicators, AverageOfTheLargestGroupSumPerInterval) {
  auto smileAndPush = [](double smile, double push) {
    TEmoStateFields f;
    f.smile = smile;
    f.cognitivAction = COG_PUSH;
    f.cognitivPower = push;
    f.isActiveCognitiv = true;
    return line(f);
  };
  // The group sum of a line is smile plus push power, here 0.3, 0.6, 0.4 and 0.9. An interval
  // contributes its largest sum, so the two intervals add 0.6 + 0.9 = 1.5, and two seconds make
  // the average 0.75.
  TEmoAverageValueIndicator indicator(2, {emofldSmile, emofldCognitivPower}, {COG_NEUTRAL, COG_PUSH});
  const TDynamicEmoStateLineArray lines = {smileAndPush(0.1, 0.2), smileAndPush(0.5, 0.1),
                                           smileAndPush(0.2, 0.2), smileAndPush(0.3, 0.6)};
  indicator.doScanLoopInit();
  indicator.doOneInterval(lines, 1, 2);  // lines 1 and 0: 0.6 and 0.3
  indicator.doOneInterval(lines, 3, 2);  // lines 3 and 2: 0.9 and 0.4
  indicator.doScanLoopPostProcessing();
  EXPECT_NEAR(indicator.accumulator(), 1.5, 1e-12);
  EXPECT_NEAR(indicator.average(), 0.75, 1e-12);
  // An interval reaching past the first line stops there.
  indicator.doScanLoopInit();
  indicator.doOneInterval(lines, 0, 5);
  EXPECT_NEAR(indicator.accumulator(), 0.3, 1e-12);

  // Eye location can be negative, which a group sum does not accept: -0.5 raises instead of
  // lowering the sum.
  TEmoAverageValueIndicator outOfRange(1, {emofldEyesLocationX}, {COG_NEUTRAL});
  TEmoStateFields f;
  f.eyesLocationX = -0.5;
  EXPECT_EQ(raisedMessage([&] { outOfRange.doOneInterval({line(f)}, 0, 1); }),
            "(TEmoAverageValueIndicator.doOneInterval::getGroupSum) Value found that was not in "
            "the range of 0 to 1: -0.5");
  outOfRange.setSecondsInInterval(0);
  EXPECT_EQ(raisedMessage([&] { outOfRange.doScanLoopPostProcessing(); }),
            "(TEmoAverageValueIndicator.doScanLoopPostProcessing) The number of seconds in the "
            "calculation interval is less than 1.");
}

TEST(HeadsetIndicators, EnhancedLeftRightSmirk) {
  TEmoEnhancedLRSmirkIndicator indicator(2);
  indicator.doScanLoopInit();
  // Second one: the Expressiv left smirk and the Cognitiv right rotation.
  const TDynamicEmoStateLineArray first = {smirks(0.4, 0), smirks(0.2, 0.1),
                                           smirks(0, 0, COG_ROTATE_COUNTER_CLOCKWISE, 0.5)};
  // Walks back from index 2 over three lines. The sides are 0.4 (Expressiv) and 0.5 (Cognitiv,
  // above the Expressiv 0.1), and these go into the sums.
  indicator.doOneInterval(first, 2, 3);
  EXPECT_DOUBLE_EQ(indicator.maxExpressivLeft(), 0.4);
  EXPECT_DOUBLE_EQ(indicator.maxCognitivRight(), 0.5);
  // Second two: the Cognitiv left rotation beats the Expressiv left smirk.
  const TDynamicEmoStateLineArray second = {smirks(0.3, 0.5, COG_ROTATE_CLOCKWISE, 0.6)};
  indicator.doOneInterval(second, 0, 1);
  indicator.doScanLoopPostProcessing();
  // Left is 0.4 + 0.6 and right is 0.5 + 0.5. The magnitude fits (1 + 1) / 2 / 2 seconds = 0.5;
  // equal sides give the full balance of 1.
  EXPECT_NEAR(indicator.leftSum(), 1.0, 1e-12);
  EXPECT_NEAR(indicator.rightSum(), 1.0, 1e-12);
  EXPECT_NEAR(indicator.magnitude(), 0.5, 1e-12);
  EXPECT_NEAR(indicator.balance(), 1.0, 1e-12);

  struct Case {
    int32_t seconds;
    double left, right;
    const char* error;
  } cases[] = {
      {1, 1.0, 0.0, "<no exception>"},
      {1, 0.9, 0.9, "<no exception>"},
      {0, 0.5, 0.5,
       "(TEmoEnhancedLRSmirkIndicator.doScanLoopPostProcessing) The number of seconds in the "
       "calculation interval is less than 1."},
  };
  for (const Case& c : cases) {
    TEmoEnhancedLRSmirkIndicator one(c.seconds);
    one.doScanLoopInit();
    one.doOneInterval({smirks(c.left, c.right)}, 0, 1);
    EXPECT_EQ(raisedMessage([&] { one.doScanLoopPostProcessing(); }), c.error);
  }
  // Two seconds of full smirks counted against one second: too much.
  TEmoEnhancedLRSmirkIndicator tooMuch(1);
  tooMuch.doScanLoopInit();
  tooMuch.doOneInterval({smirks(1, 1)}, 0, 1);
  tooMuch.doOneInterval({smirks(1, 1)}, 0, 1);
  EXPECT_EQ(raisedMessage([&] { tooMuch.doScanLoopPostProcessing(); }),
            "(TEmoEnhancedLRSmirkIndicator.calcEnhancedLeftRightSmirk) The magnitude exceeds 1.");
  TEmoEnhancedLRSmirkIndicator lopsided(1);
  lopsided.doScanLoopInit();
  lopsided.doOneInterval({smirks(1, 0)}, 0, 1);
  lopsided.doOneInterval({smirks(1, 0)}, 0, 1);
  // The sums, 2 left and 0 right, survive post-processing, so changing the seconds and calling it
  // again recalculates from them. Balance fits 1 - 2/3 here and 1 - 2/1 = -1 below, where a
  // magnitude of exactly 1 still passes its own check.
  lopsided.setSecondsInInterval(3);
  lopsided.doScanLoopPostProcessing();  // magnitude 1/3, balance 1/3
  EXPECT_NEAR(lopsided.balance(), 1.0 / 3, 1e-12);
  lopsided.setSecondsInInterval(1);  // magnitude 1, balance -1
  EXPECT_EQ(raisedMessage([&] { lopsided.doScanLoopPostProcessing(); }),
            "(TEmoEnhancedLRSmirkIndicator.calcEnhancedLeftRightSmirk) The balance is negative.");
}

}  // namespace
