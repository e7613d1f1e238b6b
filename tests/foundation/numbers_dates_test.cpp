// Date-time differences, conversions, log formats, time spans and numeric tolerances.
#include "foundation/text/numbers_dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/virtual_clock.h"
#include "common/virtual_time.h"
#include "plat/clock.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"

namespace {

// The message of the Exception f raises, or "(none)".
template <typename F>
std::string errorOf(F f) {
  // Just Exception and its descendants are caught here; a throw of another type escapes to the
  // test framework and fails the test there.
  try {
    f();
  } catch (const Exception& e) {
    return e.Message;
  }
  // Reached when f returned normally, so a missing raise shows up as a text mismatch against the
  // expected message.
  return "(none)";
}

// The date is fixed, so two results differ by time of day alone. Cases that cross midnight or span
// years have to encode their own dates.
TDateTime at(int h, int n, int s, int ms) { return EncodeDateTime(2026, 1, 5, h, n, s, ms); }

// Fixture for the one-argument calls, which measure against Now(). The tests move the time with
// advance, in milliseconds, so the expected differences are exact and nothing sleeps.
class OnVirtualClock : public ::testing::Test {
 protected:
  hubtest::VirtualTime clock_;
};

// --- Differences

TEST(DiffSecs, RoundsToNearestWithTiesToEven) {
  struct Case {
    TDateTime past, current;
    int32_t expected;
  };
  // The ties come in pairs because one alone would not pin the rule: rounding half up would turn
  // 2.5 into 3, and truncation would turn 3.5 into 3. Rounding to even gives 2 and 4. The 499 and
  // 501 ms rows show that values off the tie go to the nearest second.
  const Case cases[] = {
      {at(10, 0, 0, 0), at(10, 0, 2, 500), 2},    // tie goes down to even
      {at(10, 0, 0, 0), at(10, 0, 3, 500), 4},    // tie goes up to even
      {at(10, 0, 0, 250), at(10, 0, 2, 750), 2},  // 2.5 s between odd times of day
      {at(10, 0, 0, 250), at(10, 0, 3, 750), 4},
      {at(10, 0, 0, 0), at(10, 0, 0, 500), 0},
      {at(10, 0, 0, 0), at(10, 0, 1, 500), 2},
      {at(10, 0, 0, 0), at(10, 0, 0, 499), 0},
      {at(10, 0, 0, 0), at(10, 0, 0, 501), 1},
      {at(10, 0, 0, 0), at(10, 0, 0, 0), 0},
      {at(23, 59, 59, 0), EncodeDateTime(2026, 1, 6, 0, 0, 1, 0), 2},  // over midnight
      {at(10, 0, 0, 0), at(11, 0, 0, 0), 3600},
  };
  for (const Case& c : cases)
    EXPECT_EQ(diffSecs(c.past, c.current), c.expected)
        << formatTimeOfDay(true, c.past) << " -> " << formatTimeOfDay(true, c.current);
}

// The check has to look at the unrounded difference. In the second case current is 1 ms early,
// which would round to 0 seconds, yet it must still raise. diffMilliseconds is more lenient with
// two given dates.
TEST(DiffSecs, CurrentBeforePastRaises) {
  EXPECT_EQ(errorOf([] { diffSecs(at(10, 0, 1, 0), at(10, 0, 0, 0)); }),
            "(diffSecs) The past date is greater than the current date.");
  EXPECT_EQ(errorOf([] { diffSecs(at(10, 0, 0, 1), at(10, 0, 0, 0)); }),
            "(diffSecs) The past date is greater than the current date.");
}

TEST(DiffSecs, DifferenceBeyond32BitsSaturates) {
  // 1900 to 2026 is 46021 days, or 3976214400 seconds, which is above 2147483647, so the result is
  // held at the 32-bit maximum instead of wrapping to a negative number.
  EXPECT_EQ(diffSecs(EncodeDate(1900, 1, 1), EncodeDate(2026, 1, 1)),
            std::numeric_limits<int32_t>::max());
  // 13149 days times 86400 still fits, so the exact count comes back.
  EXPECT_EQ(diffSecs(EncodeDate(1990, 1, 1), EncodeDate(2026, 1, 1)), 1136073600);
}

TEST_F(OnVirtualClock, DiffSecsAgainstNow) {
  TDateTime created = Now();
  EXPECT_EQ(diffSecs(created), 0);
  // The advances add up from created: 1.5 s is a tie that goes to 2, and the next step makes 2.5
  // s, which also gives 2. The result can therefore stand still while the clock moves on by a full
  // second.
  clock_->advance(1500);
  EXPECT_EQ(diffSecs(created), 2);
  clock_->advance(1000);  // 2.5 s
  EXPECT_EQ(diffSecs(created), 2);
  clock_->advance(90000);
  EXPECT_EQ(diffSecs(created), 92);  // 92.5 s
  clock_->advance(1000);
  EXPECT_EQ(diffSecs(created), 94);  // 93.5 s
  // The text ends in (NOW), which tells the failure of the one-argument form from that of the form
  // with two dates.
  EXPECT_EQ(errorOf([&] { diffSecs(IncMilliSecond(Now(), 1000)); }),
            "(diffSecs) The past date is greater than the current date (NOW).");
}

TEST(DiffMilliseconds, MeasuresAndRaisesForAClearlyEarlierCurrent) {
  EXPECT_EQ(diffMilliseconds(at(10, 0, 0, 0), at(10, 0, 1, 234)), 1234);
  EXPECT_EQ(diffMilliseconds(at(10, 0, 0, 0), at(12, 0, 0, 1)), 7200001);
  EXPECT_EQ(diffMilliseconds(at(10, 0, 0, 0), at(10, 0, 0, 0)), 0);
  EXPECT_EQ(errorOf([] { diffMilliseconds(at(10, 0, 1, 0), at(10, 0, 0, 0)); }),
            "(diffMilliseconds) The past date is greater than the current date.");
}

TEST(DiffMilliseconds, NegativeWithinToleranceGivesZero) {
  // 1e-06 days is about 86 ms: a smaller step back counts as no time, not as an error.
  EXPECT_EQ(diffMilliseconds(at(10, 0, 0, 50), at(10, 0, 0, 0)), 0);
  // 86 ms is 86 / 86400000, about 9.95e-07 days, just inside the tolerance. 87 ms is about
  // 1.007e-06 days, just outside, and raises.
  EXPECT_EQ(diffMilliseconds(at(10, 0, 0, 86), at(10, 0, 0, 0)), 0);
  EXPECT_EQ(errorOf([] { diffMilliseconds(at(10, 0, 0, 87), at(10, 0, 0, 0)); }),
            "(diffMilliseconds) The past date is greater than the current date.");
}

TEST_F(OnVirtualClock, DiffMillisecondsAgainstNow) {
  TDateTime start = Now();
  clock_->advance(250);
  EXPECT_EQ(diffMilliseconds(start), 250);
  // Against now there is no tolerance.
  EXPECT_EQ(errorOf([] { diffMilliseconds(IncMilliSecond(Now(), 1)); }),
            "(diffMilliseconds) The past date is greater than the current date (NOW).");
}

TEST(SignedDiffMilliseconds, NegativeWhenToIsEarlier) {
  EXPECT_EQ(signedDiffMilliseconds(at(10, 0, 1, 0), at(10, 0, 0, 0)), -1000);
  EXPECT_EQ(signedDiffMilliseconds(at(10, 0, 0, 0), at(10, 0, 1, 0)), 1000);
  EXPECT_EQ(signedDiffMilliseconds(at(10, 0, 0, 0), at(10, 0, 0, 0)), 0);
  // A 30 ms step back is reported as it is; diffMilliseconds would turn the same pair into 0.
  EXPECT_EQ(signedDiffMilliseconds(at(10, 0, 0, 30), at(10, 0, 0, 0)), -30);
}

TEST(AdjustDiffSecs, RefusesNegativeValues) {
  EXPECT_EQ(adjustDiffSecs(0), 0);
  // The value is 64 bits wide and passes through unchanged, without the 32-bit limit that diffSecs
  // applies.
  EXPECT_EQ(adjustDiffSecs(5000000000LL), 5000000000LL);
  EXPECT_EQ(errorOf([] { adjustDiffSecs(-1); }),
            "(adjustDiffSecs) The difference in seconds is negative.");
}

// --- Conversions and ranges

TEST(Conversions, MillisecondsAndDateTimes) {
  // A TDateTime counts days, so 86400000 ms is 1.0 and minus twelve hours is -0.5.
  EXPECT_DOUBLE_EQ(millisecondsToDateTime(86400000), 1.0);
  EXPECT_DOUBLE_EQ(millisecondsToDateTime(-43200000), -0.5);
  EXPECT_EQ(dateTimeToMilliseconds(1.5), 129600000);
  EXPECT_EQ(dateTimeToMilliseconds(0), 0);
  TDateTime dt = at(10, 0, 0, 7);
  // The round trip is compared in milliseconds, not as doubles, because most times of day have no
  // exact binary day fraction. Conversion back must recover the whole millisecond, here the 7.
  EXPECT_EQ(dateTimeToMilliseconds(millisecondsToDateTime(dateTimeToMilliseconds(dt))),
            dateTimeToMilliseconds(dt));
  EXPECT_EQ(dateTimeToMilliseconds(dt) - dateTimeToMilliseconds(at(10, 0, 0, 0)), 7);
}

TEST(Conversions, ForwardAndBack) {
  TDateTime dt = at(10, 0, 0, 0);
  EXPECT_EQ(formatTimeOfDay(true, dateTimeForward(1500, dt)), "10:00:01:500");
  EXPECT_EQ(formatTimeOfDay(true, dateTimeBack(1500, dt)), "09:59:58:500");
  // The sign of the offset picks the direction: -1 goes one millisecond back.
  EXPECT_EQ(formatTimeOfDay(true, dateTimeForwardOrBack(-1, dt)), "09:59:59:999");
  // Fourteen hours from 10:00 land exactly on midnight, so the date must move to the next day too.
  EXPECT_EQ(formatDateAndTime(dateTimeForward(14 * 3600 * 1000, dt)), "01/06/26 00:00:00");
  EXPECT_EQ(dateTimeToMilliseconds(dateTimeBack(1500, dateTimeForward(1500, dt))),
            dateTimeToMilliseconds(dt));
  // Zero is refused as well as negative dates. The message names dateTimeForwardOrBack for both
  // calls, since forward and back report through that shared check.
  for (TDateTime bad : {0.0, -1.0}) {
    EXPECT_EQ(errorOf([&] { dateTimeForward(1, bad); }),
              "(dateTimeForwardOrBack) The date/time given is less than or equal to 0.");
    EXPECT_EQ(errorOf([&] { dateTimeBack(1, bad); }),
              "(dateTimeForwardOrBack) The date/time given is less than or equal to 0.");
  }
}

TEST(Ranges, MinimumIncludedMaximumExcluded) {
  TDateTime lo = at(9, 0, 0, 0), hi = at(17, 0, 0, 0);
  EXPECT_TRUE(dateTimeIsInRange_excludemax(lo, lo, hi));
  EXPECT_TRUE(dateTimeIsInRange_excludemax(at(16, 59, 59, 999), lo, hi));
  EXPECT_FALSE(dateTimeIsInRange_excludemax(hi, lo, hi));
  EXPECT_FALSE(dateTimeIsInRange_excludemax(at(8, 59, 59, 999), lo, hi));
  // With equal bounds the range is empty: it is accepted without an error but contains nothing,
  // not even its own minimum. Only a minimum above the maximum raises.
  EXPECT_FALSE(dateTimeIsInRange_excludemax(lo, lo, lo));
  EXPECT_EQ(errorOf([&] { dateTimeIsInRange_excludemax(lo, hi, lo); }),
            "(dateTimeIsInRange_excludemax) The minimum date/time is greater than the maximum "
            "date/time.");
}

// --- Formats

TEST(Formats, TimeOfDayAndDates) {
  struct Case {
    TDateTime dt;
    const char* withMs;
    const char* withoutMs;
    const char* date;
  };
  // Dates are month first with a two-digit year, so 4 July 1999 is 07/04/99. Milliseconds are
  // padded with zeros to three digits, as in 45 giving 045, and are cut off, not rounded, in the
  // short form: 23:59:59:999 stays 23:59:59.
  const Case cases[] = {
      {EncodeDateTime(2026, 1, 5, 9, 3, 7, 45), "09:03:07:045", "09:03:07", "01/05/26"},
      {EncodeDateTime(2009, 12, 31, 0, 0, 0, 0), "00:00:00:000", "00:00:00", "12/31/09"},
      {EncodeDateTime(2026, 1, 5, 23, 59, 59, 999), "23:59:59:999", "23:59:59", "01/05/26"},
      {EncodeDateTime(1999, 7, 4, 12, 30, 0, 1), "12:30:00:001", "12:30:00", "07/04/99"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatTimeOfDay(true, c.dt), c.withMs);
    EXPECT_EQ(formatTimeOfDay(false, c.dt), c.withoutMs);
    EXPECT_EQ(formatDateShort(c.dt), c.date);
    EXPECT_EQ(formatDateAndTime(c.dt), std::string(c.date) + " " + c.withoutMs);
  }
}

TEST(TimeSpans, SplitsMilliseconds) {
  struct Case {
    int64_t ms;
    int32_t h, n, s, z;
    const char* withMs;
    const char* withoutMs;
  };
  // 3723004 ms is 3600000 + 2 * 60000 + 3 * 1000 + 4. The text pads with spaces, to two places and
  // to three for milliseconds, where formatTimeOfDay pads with zeros. For -1500 the division
  // truncates toward zero, giving -1 second.
  const Case cases[] = {
      {3723004, 1, 2, 3, 4, " 1: 2: 3:  4", " 1: 2: 3"},
      {0, 0, 0, 0, 0, " 0: 0: 0:  0", " 0: 0: 0"},
      {59999, 0, 0, 59, 999, " 0: 0:59:999", " 0: 0:59"},
      {86399999, 23, 59, 59, 999, "23:59:59:999", "23:59:59"},
      {360000000, 100, 0, 0, 0, "100: 0: 0:  0", "100: 0: 0"},  // hours are not wrapped
      {-1500, 0, 0, -1, 0, " 0: 0:-1:  0", " 0: 0:-1"},         // negative ms become 0
  };
  for (const Case& c : cases) {
    // Starting from sevens exposes a field that millisecondsToTimeSpan leaves unwritten, even
    // where the expected value is 0.
    TTimeSpanRec span{7, 7, 7, 7};
    millisecondsToTimeSpan(c.ms, span);
    EXPECT_EQ(span.hours, c.h) << c.ms;
    EXPECT_EQ(span.minutes, c.n) << c.ms;
    EXPECT_EQ(span.seconds, c.s) << c.ms;
    EXPECT_EQ(span.milliseconds, c.z) << c.ms;
    EXPECT_EQ(formatTimeSpan(span, true), c.withMs);
    EXPECT_EQ(formatTimeSpan(span, false), c.withoutMs);
  }
}

TEST(TimeSpans, SecondsAreTruncatedToMilliseconds) {
  // 3723.0049 s is 3723004.9 ms and is cut to 3723004, so the last field is 4, not 5. Likewise
  // 59.9999 s stays below the full minute.
  EXPECT_EQ(secondsToTimeSpanString(true, 3723.0049), " 1: 2: 3:  4");
  EXPECT_EQ(secondsToTimeSpanString(false, 3723.0049), " 1: 2: 3");
  EXPECT_EQ(secondsToTimeSpanString(true, 59.9999), " 0: 0:59:999");
  EXPECT_EQ(secondsToTimeSpanString(false, 0.0), " 0: 0: 0");
  // Neither NaN nor 1e300 has a 64-bit millisecond count, so the conversion must raise instead of
  // producing an arbitrary span.
  EXPECT_THROW(secondsToTimeSpanString(true, std::nan("")), ERangeError);
  EXPECT_THROW(secondsToTimeSpanString(true, 1e300), ERangeError);
}

// --- Numbers

TEST(RangeLimit, LimitsAndRefusesAnInvertedPair) {
  struct Case {
    double value, minimum, maximum, expected;
  };
  // Both bounds belong to the range, and a minimum equal to the maximum is a legal pair that
  // leaves one possible result.
  const Case cases[] = {{5, 1, 10, 5},   {11, 1, 10, 10}, {0, 1, 10, 1},   {1, 1, 10, 1},
                        {10, 1, 10, 10}, {3, 3, 3, 3},    {-0.5, 0, 1, 0}, {0.75, 0, 1, 0.75}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(rangeLimit(c.value, c.minimum, c.maximum), c.expected) << c.value;
  EXPECT_EQ(errorOf([] { rangeLimit(5, 10, 1); }),
            "(rangeLimit) Invalid minimum/maximum pair(10, 1.");
  EXPECT_EQ(errorOf([] { rangeLimit(0, 1.5, 0.25); }),
            "(rangeLimit) Invalid minimum/maximum pair(1.5, 0.25.");
}

TEST(Statistics, MeanAndStandardDeviation) {
  EXPECT_DOUBLE_EQ(myMean({1, 2, 3, 4}), 2.5);
  EXPECT_DOUBLE_EQ(myMean({-3}), -3);
  // An empty list has no mean, so it raises instead of dividing by a count of zero.
  EXPECT_EQ(errorOf([] { myMean({}); }), "(myMean) The input array is empty.");

  // The sum is 40 and the mean 5. The squared deviations add up to 32; divided by the 8 values
  // that is 4, whose root is 2. Dividing by 7, as for a sample, would give about 2.14.
  const std::vector<double> values{2, 4, 4, 4, 5, 5, 7, 9};
  // The flag true asks for the mean to be computed and handed back here; the -1 proves that it was
  // overwritten.
  double mean = -1;
  EXPECT_DOUBLE_EQ(standardDeviation(values, true, mean), 2.0);  // population, not sample
  EXPECT_DOUBLE_EQ(mean, 5.0);

  // Around 0 the squares add up to 232, and 232 / 8 is 29. With the flag false the caller's mean
  // is input and must come back unchanged.
  double given = 0;  // used as is: root of the mean of the squares
  EXPECT_DOUBLE_EQ(standardDeviation(values, false, given), std::sqrt(29.0));
  EXPECT_DOUBLE_EQ(given, 0.0);

  // One value gives 0, where a sample formula would divide by zero.
  double single = 0;
  EXPECT_DOUBLE_EQ(standardDeviation({4}, true, single), 0.0);
  double unused = 0;
  EXPECT_EQ(errorOf([&] { standardDeviation({}, false, unused); }),
            "(standardDeviation) The input array is empty.");
}

TEST(Tolerances, VirtuallyZero) {
  EXPECT_EQ(VIRTUALLY_ZERO_TOLERANCE, 1e-06);
  EXPECT_TRUE(isVirtuallyZero(0));
  EXPECT_TRUE(isVirtuallyZero(9.99e-7));
  EXPECT_TRUE(isVirtuallyZero(-9.99e-7));
  // The tolerance itself is outside: the comparison is strict on both sides of zero.
  EXPECT_FALSE(isVirtuallyZero(1e-6));
  EXPECT_FALSE(isVirtuallyZero(-1e-6));
}

TEST(Tolerances, ApproximatelyEqualAndDefinitelyLess) {
  struct Case {
    double a, b, tolerance;
    bool equal;
  };
  // For 1000 and 1000.001 the gap of 0.001 is far above the tolerance, but it is about 5e-07 of
  // their sum, so they count as equal.
  const Case cases[] = {
      {1.0, 1.0, 0, true},                                       // exact, even with no tolerance
      {0.0, 0.0, 1e-6, true},   {1.0, 1.0000001, 1e-6, true},    // relative difference 5e-8
      {1.0, 1.01, 1e-6, false}, {1000.0, 1000.001, 1e-6, true},  // relative, not absolute
      {0.0, 1e-7, 1e-6, false},  // near zero the tolerance term dominates the divisor
      {-1.0, 1.0, 0.5, false},
  };
  // Both orders are tried because the result must not depend on which value comes first.
  for (const Case& c : cases) {
    EXPECT_EQ(isApproximatelyEqual(c.a, c.b, c.tolerance), c.equal) << c.a << " " << c.b;
    EXPECT_EQ(isApproximatelyEqual(c.b, c.a, c.tolerance), c.equal) << c.b << " " << c.a;
  }
  // Mind the argument order: the result is true when the second value is less than the first, so
  // 1.0 and 0.5 give true while 1.0 and 2.0 give false.
  EXPECT_TRUE(isDefinitelyLessThan(1.0, 0.5, 1e-6));
  EXPECT_FALSE(isDefinitelyLessThan(1.0, 0.9999999, 1e-6));  // less, but approximately equal
  EXPECT_FALSE(isDefinitelyLessThan(1.0, 2.0, 1e-6));
  EXPECT_FALSE(isDefinitelyLessThan(1.0, 1.0, 1e-6));
}

TEST(Signs, SameSignAndDefault) {
  struct Case {
    double a, b;
    bool same;
  };
  // Zero agrees with either sign, so a pair with a zero in it counts as the same.
  const Case cases[] = {{1, 2, true}, {-1, -2, true}, {-1, 2, false}, {1, -2, false},
                        {0, 5, true}, {0, -5, true},  {0, 0, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(haveSameSign(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(haveSameSign(c.b, c.a), c.same) << c.b << " " << c.a;
  }
  // The first argument is the default and has no effect when both numbers are nonzero. A zero in
  // either place returns it, unlike haveSameSign, which would answer true.
  EXPECT_TRUE(isSameSignOrDefault(false, 2, 3));
  EXPECT_FALSE(isSameSignOrDefault(true, -2, 3));
  EXPECT_FALSE(isSameSignOrDefault(false, 0, 3));  // a zero gives the default
  EXPECT_TRUE(isSameSignOrDefault(true, 0, -3));
  EXPECT_FALSE(isSameSignOrDefault(false, -3, 0));
}

TEST(Percent, WithinXPercentOrGreater) {
  struct Case {
    double value, reference, percent;
    bool expected;
  };
  // The bound is the reference moved toward zero by the percentage, and it is included: 10 with 10
  // percent gives 9.0, so 9.0 passes and 8.9 fails. There is no limit on the far side, so 50
  // passes. A negative reference mirrors this, with -9 as its bound. At 150 percent the bound
  // would be -5 and is held at 0. A zero reference accepts zero and positive values.
  const Case cases[] = {
      {9.5, 10, 10, true},   {8.9, 10, 10, false},   {9.0, 10, 10, true}, {50, 10, 10, true},
      {-9.5, -10, 10, true}, {-8.5, -10, 10, false}, {-9, -10, 10, true}, {-50, -10, 10, true},
      {-1, 10, 10, false},   {1, -10, 10, false},  // opposite signs
      {0, 0, 10, true},      {5, 0, 10, true},       {-1, 0, 10, false},  {0.5, 10, 150, true},
      {0, 10, 150, true},    {-0.5, -10, 150, true},  // bound limited at 0
      {10, 10, 0, true},     {9.99, 10, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(withinXPercentOrGreater_abs(c.value, c.reference, c.percent), c.expected)
        << c.value << " " << c.reference << " " << c.percent;
  EXPECT_EQ(errorOf([] { withinXPercentOrGreater_abs(1, 1, -0.1); }),
            "(withinXPercentOrGreater_abs) The percent is negative.");
}

}  // namespace
