/*
 * Tests a collection of moving average pairs, each with a short and a long window over the same
 * values, found by a trimmed ID that ignores case. Values enter through a pair's holder, which
 * feeds both averages; a snapshot reads the two back with their difference. Refusals are compared
 * by their full message text, and a refused value must leave both averages as they were.
 */
#include "headset/dur_mov_avg_pairs.h"

#include <gtest/gtest.h>

#include "common/raised.h"
#include "rtl/datetime.h"

namespace {

const TDateTime kStart = EncodeDateTime(2026, 1, 5, 10, 0, 0, 0);

// TDateTime counts in days, so the milliseconds are divided by the length of a day: at(4900) is
// 4.9 seconds after kStart.
TDateTime at(int64_t ms) { return kStart + double(ms) / MSecsPerDay; }

TEST(HeadsetMovAvgPairs, IDsAreTrimmedAndUnique) {
  TDurMovAvgPairCollection pairs;
  pairs.add(16, 1000, 5000, 10);
  pairs.add(" smile ", 1000, 5000, 10);
  struct Case {
    const char* id;
    const char* error;
  } cases[] = {
      {" 16 ", "(TDurMovAvgPairCollection.doAdd) Duplicate duration based moving average ID: 16"},
      {"16", "(TDurMovAvgPairCollection.doAdd) Duplicate duration based moving average ID: 16"},
      {"SMILE",
       "(TDurMovAvgPairCollection.doAdd) Duplicate duration based moving average ID: SMILE"},
      {"  ",
       "(TDurMovAvgPairCollection.doAdd) The duration based moving average ID can not be "
       "empty."},
      {"17", "<no exception>"},
  };
  // The rows share one collection and run in order. Only the last one adds a pair, which gives the
  // count of 3 below: 16, smile and 17. "SMILE" collides with the stored "smile", and the message
  // shows the trimmed ID in the caller's spelling.
  for (const Case& c : cases)
    EXPECT_EQ(raisedMessage([&] { pairs.add(c.id, 1000, 5000, 10); }), c.error) << c.id;
  EXPECT_EQ(pairs.count(), 3);
  EXPECT_TRUE(pairs.exists(" 16"));
  EXPECT_TRUE(pairs.exists("smile"));
  EXPECT_FALSE(pairs.exists(18));
  EXPECT_EQ(pairs.getPair(" smile").id(), "smile");
  EXPECT_EQ(raisedMessage([&] { pairs.getPair(18); }),
            "(TDurMovAvgPairCollection.doGetDurationBasedMovAvgPair) There is no duration based "
            "moving average with the ID: 18");
  EXPECT_EQ(raisedMessage([&] { pairs.snapshot("", 100, kStart); }),
            "(TDurMovAvgPairCollection.doGetSnapshotUsingMaxPerTimeUnit) The duration based "
            "moving average ID can not be empty.");
  EXPECT_EQ(raisedMessage([&] { pairs.snapshot("frown", 100, kStart); }),
            "(TDurMovAvgPairCollection.doGetSnapshotUsingMaxPerTimeUnit) There is no duration "
            "based moving average with the given ID: frown");
}

TEST(HeadsetMovAvgPairs, TheSnapshotComparesShortAndLongTerm) {
  TDurMovAvgPairCollection pairs;
  TDurMovAvgPairHolder& pair = pairs.add(16, 1000, 4000, 4);
  // A steady 0.2 for four seconds, then 1.0 for the last second: one value per 100 ms.
  for (int64_t ms = 0; ms < 5000; ms += 100) pair.submit(at(ms), ms >= 4000 ? 1.0 : 0.2);
  // Counted back from 4999, a 1000 ms window starts at 3999, past the last 0.2 at 3900, so the
  // short average is purely 1.0. The long one comes to (30 * 0.2 + 10 * 1.0) / 40 = 0.4, a
  // difference of +0.6.
  const TDurationMovAvgPairSnapshot s = pairs.snapshot(16, 100, at(4999));
  EXPECT_EQ(s.id, "16");
  EXPECT_EQ(s.lastTimestamp, at(4900));
  EXPECT_DOUBLE_EQ(s.lastValue, 1.0);
  EXPECT_NEAR(s.shortTermValue, 1.0, 1e-9);
  // The long window holds three seconds of 0.2 and the last second of 1.0.
  EXPECT_NEAR(s.longTermValue, (3 * 0.2 + 1.0) / 4, 1e-9);
  EXPECT_NEAR(s.difference, s.shortTermValue - s.longTermValue, 1e-12);

  EXPECT_EQ(raisedMessage([&] { pair.submit(0, 1); }),
            "(TDurationMovAvgPair.submitNewValue) The time stamp is zero.");
  // An older timestamp is refused by the averages and changes nothing.
  const int32_t shortCount = pair.shortTerm().count(), longCount = pair.longTerm().count();
  // Both counts are compared afterwards, because a refusal after only one average had taken the
  // value would leave the two windows out of step.
  EXPECT_EQ(raisedMessage([&] { pair.submit(at(100), 0.5); }),
            "(TDurationBasedMovAvg.addValue) The timestamp of the new value is older than the "
            "timestamp of the newest member of the values array.");
  EXPECT_EQ(pair.lastTimestamp(), at(4900));
  EXPECT_EQ(pair.shortTerm().count(), shortCount);
  EXPECT_EQ(pair.longTerm().count(), longCount);
}

TEST(HeadsetMovAvgPairs, AHolderNeedsAnIDAndBothAverages) {
  auto avg = [] { return std::make_unique<TDurationBasedMovAvg>(100, 4); };
  // Each constructor call gets just one bad argument, so these checks do not fix the order in
  // which the constructor tests them.
  EXPECT_EQ(raisedMessage([&] { TDurMovAvgPairHolder h(" ", avg(), avg()); }),
            "(TDurMovAvgPairHolder.Create) The ID must not be blank.");
  EXPECT_EQ(raisedMessage([&] { TDurMovAvgPairHolder h("a", nullptr, avg()); }),
            "(TDurMovAvgPairHolder.Create) The short term duration based moving average is "
            "unassigned.");
  EXPECT_EQ(raisedMessage([&] { TDurMovAvgPairHolder h("a", avg(), nullptr); }),
            "(TDurMovAvgPairHolder.Create) The long term duration based moving average is "
            "unassigned.");
}

}  // namespace
