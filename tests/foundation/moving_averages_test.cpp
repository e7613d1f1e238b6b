/*
 * Checks two sliding-window statistics against values worked out by hand: a weighted moving
 * average and a standard deviation with its mean. Both come from factories that raise when the
 * count is too small. The average answers from the first value on, counting missing older values
 * as 0, while the deviation raises until its window is full.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/raised.h"
#include "foundation/stats/exp_mov_avg.h"
#include "foundation/stats/std_dev_simple.h"

namespace {

TEST(ExpMovAvgTest, FactoryRefusesFewerThanOneValueAndPicksTheForm) {
  EXPECT_EQ(raisedMessage([] { createExpMovAvg(0); }),
            "(createExpMovAvg) The number of values must not be less than 1.");
  EXPECT_EQ(createExpMovAvg(1)->getName(), "TExpMovAvg_singlevalue");
  EXPECT_EQ(createExpMovAvg(2)->getName(), "TExpMovAvg_multivalue");
  // The factory gives a count of 1 to the single-value form, so this limit shows only when the
  // class is created directly.
  EXPECT_EQ(raisedMessage([] { TExpMovAvg_multivalue m(1); }),
            "(TExpMovAvg_multivalue.Create) There must be at least two values.");
}

TEST(ExpMovAvgTest, SingleValueIsTheLastValue) {
  IPtr<IExpMovAvg> avg = createExpMovAvg(1);
  EXPECT_EQ(avg->getMovingAverage(), 0);
  EXPECT_EQ(avg->addValue(2.5), 2.5);
  EXPECT_EQ(avg->getMovingAverage(), 2.5);
  std::string text;
  avg->toString(text);
  EXPECT_EQ(text, "[ 2.500]");
  avg->clear();
  EXPECT_EQ(avg->getMovingAverage(), 0);
}

TEST(ExpMovAvgTest, WeightsFallFromOneToOneOverN) {
  IPtr<IExpMovAvg> avg = createExpMovAvg(3);
  // Weights 1, 2/3, 1/3 (sum 2); the older values are 0: 6 * 1 / 2.
  EXPECT_DOUBLE_EQ(avg->addValue(6), 3.0);
  // Values 3, 6, 0: (3 + 4 + 0) / 2.
  EXPECT_DOUBLE_EQ(avg->addValue(3), 3.5);
  // Values 9, 3, 6: (9 + 2 + 2) / 2; the oldest value moves out next.
  EXPECT_DOUBLE_EQ(avg->addValue(9), 6.5);
  // The 6 has moved out: values 0, 9, 3 with weights 1, 2/3, 1/3.
  EXPECT_DOUBLE_EQ(avg->addValue(0), (0 + 6 + 1) / 2.0);
  std::string text;
  avg->toString(text);
  // The newest value is listed first.
  EXPECT_EQ(text, "[ 0.000, 9.000, 3.000]");
  avg->clear();
  EXPECT_EQ(avg->getMovingAverage(), 0);
}

TEST(StdDevSimpleTest, FactoryAndCreationLimits) {
  EXPECT_EQ(raisedMessage([] { createStdDevSimple(0); }),
            "(createStdDevSimple) The number of values must not be less than 1.");
  // A count of 1 passes the factory's own check and is refused by the class, as the prefix in the
  // message shows.
  EXPECT_EQ(raisedMessage([] { createStdDevSimple(1); }),
            "(TStdDevSimple.Create) The number of values is less than 2.");
  IPtr<IStdDevSimple> sd = createStdDevSimple(4);
  EXPECT_EQ(sd->getNumValues(), 4);
  EXPECT_EQ(sd->getName(), "TStdDevSimple");
}

TEST(StdDevSimpleTest, AnswersOnlyWhenFullThenSlides) {
  IPtr<IStdDevSimple> sd = createStdDevSimple(2);
  EXPECT_FALSE(sd->addValue(1));
  EXPECT_FALSE(sd->isFull());
  const std::string notFilled =
      "(TStdDevSimple.calcStdDev) The array is not filled with valid values yet.";
  EXPECT_EQ(raisedMessage([&] { sd->getStdDev(); }), notFilled);
  EXPECT_EQ(raisedMessage([&] { sd->getMean(); }), notFilled);
  EXPECT_EQ(
      raisedMessage([&] { sd->replaceMostRecentValue(5); }),
      "(TStdDevSimple.replaceMostRecentValue) The array is not filled with valid values yet.");
  // The answer tells whether the window was full before the call: the value that fills it still
  // gets false, the next one true.
  EXPECT_FALSE(sd->addValue(3));
  EXPECT_TRUE(sd->isFull());
  // Values 1 and 3 lie 1 from their mean 2: sqrt((1 + 1) / 2) = 1. The divisor is N, not N - 1.
  EXPECT_DOUBLE_EQ(sd->getStdDev(), 1.0);
  EXPECT_DOUBLE_EQ(sd->getMean(), 2.0);
  // Normalizing divides by the deviation without taking off the mean: 4 / 1, not (4 - 2) / 1.
  EXPECT_DOUBLE_EQ(sd->normalizeToStdDev(4), 4.0);
  // Full: 1 drops out, the buffer is 3, 7.
  EXPECT_TRUE(sd->addValue(7));
  EXPECT_DOUBLE_EQ(sd->getStdDev(), 2.0);
  EXPECT_DOUBLE_EQ(sd->getMean(), 5.0);
  // The newest becomes 3: no deviation, so normalizing gives 0.
  sd->replaceMostRecentValue(3);
  EXPECT_DOUBLE_EQ(sd->getStdDev(), 0.0);
  EXPECT_EQ(sd->normalizeToStdDev(4), 0.0);
}

}  // namespace
