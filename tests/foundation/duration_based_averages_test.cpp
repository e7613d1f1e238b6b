#include "foundation/stats/duration_based_averages.h"

#include <gtest/gtest.h>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/records/exception_classes.h"
#include "foundation/text/numbers_dates.h"

namespace {

constexpr TDateTime kBase = 46000.0;  // a day in 2025
// The base plus whole milliseconds.
TDateTime at(int64_t ms) { return millisecondsToDateTime(dateTimeToMilliseconds(kBase) + ms); }

TEST(DurationBasedTest, CreationChecksCapacityFirstThenDuration) {
  EXPECT_EQ(raisedMessage([] { TDurationBasedMovAvg a(0, 0); }),
            "(TDurationBasedMovAvg.Create) The initial capacity must be greater than 0.");
  EXPECT_EQ(raisedMessage([] { TDurationBasedMovAvg a(0, 10); }),
            "(TDurationBasedMovAvg.Create) The duration must be greater than 0.");
  EXPECT_EQ(raisedMessage([] { TDurationBasedSum s(1000, -1); }),
            "(TDurationBasedSum.Create) The initial capacity must be greater than 0.");
  EXPECT_EQ(raisedMessage([] { TDurationBasedSum s(-5, 1); }),
            "(TDurationBasedSum.Create) The duration must be greater than 0.");
}

TEST(DurationBasedTest, AgingKeepsValuesAtMostTheDurationOld) {
  TDurationBasedMovAvg avg(1000, 10);
  EXPECT_EQ(avg.getMovingAverage(), 0);
  avg.addValue(4, at(0), false);
  avg.addValue(8, at(1000), false);  // exactly 1000 ms newer: the first stays
  EXPECT_EQ(avg.count(), 2);
  EXPECT_DOUBLE_EQ(avg.getMovingAverage(), 6);
  avg.addValue(2, at(2500), false);  // 1.5 s and 2.5 s newer: both go
  EXPECT_EQ(avg.count(), 1);
  EXPECT_DOUBLE_EQ(avg.getMovingAverage(), 2);
}

TEST(DurationBasedTest, TimestampRules) {
  TDurationBasedMovAvg avg(1000, 10);
  EXPECT_EQ(raisedMessage([&] { avg.addValue(1, 0, true); }),
            "(TDurationBasedMovAvg.addValue) The timestamp is 0.");
  avg.addValue(1, at(500), false);
  EXPECT_EQ(raisedMessage([&] { avg.addValue(1, at(400), false); }),
            "(TDurationBasedMovAvg.addValue) The timestamp of the new value is older than the "
            "timestamp of the "
            "newest member of the values array.");
  // Adjusted: the newest timestamp plus 1 ms, so it lands in the unit after 500 ms.
  avg.addValue(3, at(100), true);
  EXPECT_EQ(avg.count(), 2);
  // Window 1000 ms ending at 1300: units [300,400) ... [1200,1300); 500 and 501 fall in the third
  // and the largest magnitude wins there.
  EXPECT_DOUBLE_EQ(avg.getMovingAverage_pertimeunit(100, at(1300)), 3.0 / 10);
  TDurationBasedSum sum(1000, 10);
  EXPECT_EQ(raisedMessage([&] { sum.addValue(1, 0, false); }),
            "(TDurationBasedSum.addValue) The timestamp is 0.");
}

TEST(DurationBasedTest, CapacityDoublesUpToTheLimitAndDroppedRoomIsUsedFirst) {
  TDurationBasedMovAvg avg(1000000, 2);
  for (int i = 0; i < 999; ++i) avg.addValue(i, at(i), false);
  EXPECT_EQ(avg.count(), 999);
  EXPECT_EQ(avg.capacity(), 1000);
  EXPECT_EQ(raisedMessage([&] { avg.addValue(1, at(2000), false); }),
            "(TDurationBasedMovAvg.addValue) Attempt to exceed the maximum allowed capacity.");
  // A short window never grows: values that age out make the room.
  TDurationBasedMovAvg shortWindow(10, 4);
  for (int i = 0; i < 5000; ++i) shortWindow.addValue(1, at(i * 5), false);
  EXPECT_EQ(shortWindow.count(), 3);
  EXPECT_EQ(shortWindow.capacity(), 4);
}

TEST(DurationBasedTest, PerTimeUnitAverageTakesEachUnitsLargestMagnitude) {
  TDurationBasedMovAvg avg(1000, 10);
  EXPECT_EQ(raisedMessage([&] { avg.getMovingAverage_pertimeunit(0, at(0)); }),
            "(TDurationBasedMovAvg.getMovingAverage_pertimeunit) The time unit must not be less "
            "than or equal to "
            "zero.");
  EXPECT_EQ(avg.getMovingAverage_pertimeunit(300, at(1000)), 0);
  // Window [0, 1000) in units of 300 ms: 4 units (the last one runs past the end).
  avg.addValue(2, at(0), false);     // unit 0
  avg.addValue(-5, at(299), false);  // unit 0, larger magnitude
  avg.addValue(5, at(299), false);   // unit 0, equal magnitude: the first stays
  avg.addValue(1, at(300), false);   // unit 1 (start included)
  avg.addValue(7, at(950), false);   // unit 3
  EXPECT_DOUBLE_EQ(avg.getMovingAverage_pertimeunit(300, at(1000)), (-5 + 1 + 0 + 7) / 4.0);
  // A window that starts later passes over the earlier values: [500, 1000) and [1000, 1500).
  EXPECT_DOUBLE_EQ(avg.getMovingAverage_pertimeunit(500, at(1500)), (7 + 0) / 2.0);
}

TEST(DurationBasedTest, SumAgesOnTheVirtualClockAndKeepsTheLastAgedValue) {
  hubtest::VirtualTime time(kBase);
  TDurationBasedSum sum(1000, 4);
  EXPECT_EQ(sum.lastAgedValue().timestamp, 0);
  sum.addValue(1, Now(), false);
  time->advance(400);
  sum.addValue(2, Now(), false);
  time->advance(400);
  sum.addValue(4, Now(), false);
  EXPECT_DOUBLE_EQ(sum.getSum(), 7);
  time->advance(500);  // the first is 1300 ms old, the second 900 ms
  EXPECT_DOUBLE_EQ(sum.getSum(), 6);
  EXPECT_EQ(sum.lastAgedValue().value, 1);
  time->advance(1000);  // both remaining age out: the newer of them stays as the last aged
  EXPECT_DOUBLE_EQ(sum.getSum(), 0);
  EXPECT_EQ(sum.lastAgedValue().value, 4);
  EXPECT_TRUE(sum.getValues().empty());
}

TEST(DurationBasedTest, SumAgeRefusesZeroAndValuesNewerThanTheCutOff) {
  TDurationBasedSum sum(1000, 4);
  sum.addValue(3, at(100), false);
  sum.addValue(5, at(200), false);
  EXPECT_EQ(raisedMessage([&] { sum.age(0); }),
            "(TDurationBasedSum.age) The cut-off date/time is 0.");
  EXPECT_EQ(raisedMessage<ETimestampInvalid>([&] { sum.age(at(150)); }),
            "(TDurationBasedSum.age) Timestamp of historical value is newer than the cut-off "
            "date/time for aging "
            "the queue of values.");
  ASSERT_EQ(sum.getTimestampedValues().size(), 2u);
  EXPECT_EQ(sum.getTimestampedValues()[1].timestamp, at(200));
  EXPECT_EQ(sum.getValues(), (std::vector<double>{3, 5}));
  sum.age(at(1150));
  EXPECT_EQ(sum.getValues(), std::vector<double>{5});
  sum.clear();
  EXPECT_TRUE(sum.getValues().empty());
  EXPECT_EQ(sum.lastAgedValue().value, 3);
}

}  // namespace
