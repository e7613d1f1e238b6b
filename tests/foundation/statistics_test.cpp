/*
 * Checks the numeric helpers for line fitting, array statistics, correlation, rescaling and
 * remainders against small examples that can be worked by hand. Bad input is reported in two ways:
 * most helpers raise, and the exact message is compared through raisedMessage, while the
 * correlation returns 0 and explains itself through its ok and reason outputs. Output variables
 * are often given a stale value first, so that a result left unwritten, or one wrongly
 * overwritten, is noticed. Long double results are narrowed to double because EXPECT_NEAR works on
 * doubles.
 */
#include "foundation/stats/statistics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/raised.h"

namespace {

using A = TDynamicExtendedArray;

TEST(SlopeLinRegTest, FitsTheLeastSquaresLine) {
  // The 9s are stale values that the fit must replace.
  long double intercept = 9;
  long double slope = 9;
  slopeLinReg(A{1, 2, 3}, A{2, 4, 6}, intercept, slope);
  EXPECT_NEAR(double(slope), 2, 1e-15);
  EXPECT_NEAR(double(intercept), 0, 1e-15);
  // (0,1), (1,3), (2,2), (3,6): sums x 6, y 12, xx 14, xy 25; divisor 4*14 - 36 = 20;
  // slope (4*25 - 72) / 20 = 1.4, intercept (12*14 - 6*25) / 20 = 0.9.
  slopeLinReg(A{0, 1, 2, 3}, A{1, 3, 2, 6}, intercept, slope);
  EXPECT_NEAR(double(slope), 1.4, 1e-15);
  EXPECT_NEAR(double(intercept), 0.9, 1e-15);
  // This form returns the slope alone: from (1, 5) to (2, 3) y falls by 2 while x grows by 1.
  EXPECT_NEAR(double(slopeLinRegOfArrays(A{1, 2}, A{5, 3})), -2, 1e-15);
}

TEST(SlopeLinRegTest, EqualXValuesRaiseTheSilentErrorInsteadOfDividingByRounding) {
  const std::string same = "(slopeLinReg) The X values are all the same.";
  long double intercept = 9;
  long double slope = 9;
  EXPECT_EQ(raisedMessage<ESlopeAllXValuesAreTheSame>([&] {
              slopeLinReg(A{2, 2, 2}, A{1, 2, 3}, intercept, slope);
            }),
            same);
  EXPECT_EQ(slope, 0);  // outputs are cleared first
  EXPECT_EQ(intercept, 0);
  // n * sum(x^2) - sum(x)^2 of these does not round to exactly 0: the test is on the values.
  const long double x = 0.1L;
  EXPECT_EQ(raisedMessage<ESlopeAllXValuesAreTheSame>([&] {
              slopeLinRegOfArrays(A{x, x, x, x, x, x, x}, A{1, 2, 3, 4, 5, 6, 7});
            }),
            same);
  // Empty arrays have no two differing X values, so they are refused with this same message and
  // not with one of their own.
  EXPECT_EQ(raisedMessage<ESlopeAllXValuesAreTheSame>([&] { slopeLinRegOfArrays(A{}, A{}); }),
            same);
  // The exception counts as an abort, so handlers that stay quiet for aborts treat it the same
  // way.
  EXPECT_TRUE(IsAbortException(ESlopeAllXValuesAreTheSame(same)));
  EXPECT_EQ(raisedMessage([&] {
              slopeLinRegOfArrays(A{1, 2}, A{1});
            }),
            "(slopeLinReg) The X and Y arrays are not the same length.");
}

TEST(SlopeLinRegTest, TryFormLeavesSlopeUntouchedOnlyForEqualX) {
  long double slope = 42;
  // Equal X values give false here instead of an exception. The 42 survives, unlike in
  // slopeLinReg, which clears its outputs to 0 before refusing.
  EXPECT_FALSE(trySlopeLinReg(A{5, 5}, A{1, 2}, slope));
  EXPECT_EQ(slope, 42);
  // From (1, 1) to (3, 2) y grows by 1 over 2, so the slope is 0.5.
  EXPECT_TRUE(trySlopeLinReg(A{1, 3}, A{1, 2}, slope));
  EXPECT_NEAR(double(slope), 0.5, 1e-15);
  // A length mismatch still raises in the try form, so callers cannot rely on the return value
  // alone.
  EXPECT_EQ(raisedMessage([&] { trySlopeLinReg(A{1}, A{}, slope); }),
            "(slopeLinReg) The X and Y arrays are not the same length.");
}

TEST(ArrayStatisticsTest, MeanMaximumAndDeviation) {
  // An empty array has mean 0, whereas maximumOfArray refuses it below.
  EXPECT_EQ(meanOfArray(A{}), 0);
  EXPECT_EQ(meanOfArray(A{1, 2, 6}), 3);
  EXPECT_EQ(maximumOfArray(A{-3, 7, 2}), 7);
  // A search that started from 0 would wrongly answer 0 for negative values alone.
  EXPECT_EQ(maximumOfArray(A{-3, -1}), -1);
  EXPECT_EQ(raisedMessage([] { maximumOfArray(A{}); }), "(maximumOfArray) The array is empty.");
  // With true the function computes the mean and writes it here. The squared deviations 9, 1, 1,
  // 1, 0, 0, 4 and 16 sum to 32, and 32 / 8 = 4 has the root 2. Dividing by n - 1 would not give
  // 2.
  long double mean = 0;
  // 2, 4, 4, 4, 5, 5, 7, 9: mean 5, population deviation 2.
  EXPECT_EQ(standardDeviationOfArray(A{2, 4, 4, 4, 5, 5, 7, 9}, true, mean), 2);
  EXPECT_EQ(mean, 5);
  // A given mean is used as it is: around 0, sqrt((1 + 9) / 2).
  mean = 0;
  // The array's own mean is 2, which would give a deviation of 1, so this shows that the passed 0
  // was used.
  EXPECT_NEAR(double(standardDeviationOfArray(A{1, 3}, false, mean)), std::sqrt(5.0), 1e-15);
  EXPECT_EQ(mean, 0);
}

TEST(CorrelationTest, PearsonAndItsRefusals) {
  bool ok = false;
  // The stale text must be emptied by a successful call.
  std::string reason = "old";
  EXPECT_NEAR(double(correlationCoefficent(A{1, 2, 3}, A{2, 4, 6}, ok, reason)), 1, 1e-15);
  EXPECT_TRUE(ok);
  EXPECT_EQ(reason, "");
  // x 1,2,3 (mean 2), y 1,3,2 (mean 2): sum of products 0*... = (-1)(-1) + 0 + (1)(0) = 1;
  // deviations sqrt(2/3) each: 1 / (3 * 2/3) = 0.5.
  EXPECT_NEAR(double(calcCorrelationCoefficent(A{1, 2, 3}, A{1, 3, 2}, ok, reason)), 0.5, 1e-15);
  EXPECT_NEAR(double(correlationCoefficent(A{1, 2, 3}, A{3, 2, 1}, ok, reason)), -1, 1e-15);
  struct Case {
    A x, y;
    const char* reason;
  };
  // The order of the checks matters. Empty arrays pass the length test and need their own check,
  // and a single element has deviation zero as well, so the count has to be tested before the
  // deviations.
  const Case cases[] = {
      {A{1, 2}, A{1}, "(correlationCoefficent) The length of the two arrays is not equal."},
      {A{}, A{}, "(correlationCoefficent) The arrays are empty."},
      {A{1}, A{2}, "(correlationCoefficent) You must have more than 1 element in the arrays."},
      {A{4, 4}, A{1, 2},
       "(correlationCoefficent) The standard deviation of the first array is zero."},
      {A{1, 2}, A{4, 4},
       "(correlationCoefficent) The standard deviation of the second array is zero."},
  };
  for (const Case& c : cases) {
    // Reset for each row, because the previous row has already left it false.
    ok = true;
    EXPECT_EQ(correlationCoefficent(c.x, c.y, ok, reason), 0) << c.reason;
    EXPECT_FALSE(ok) << c.reason;
    EXPECT_EQ(reason, c.reason);
  }
  // A tiny spread: the denominator is virtually zero, the reason says so, the result stands.
  EXPECT_NEAR(double(correlationCoefficent(A{0, 1e-4L}, A{0, 1e-4L}, ok, reason)), 1, 1e-9);
  // Each deviation is 5e-5, so the denominator is 2 * 5e-5 * 5e-5 = 5e-9. The reason is filled
  // although ok is true, so success must be read from ok and not from an empty reason.
  EXPECT_TRUE(ok);
  EXPECT_EQ(reason, "(correlationCoefficent) The denominator is virtually zero.");
}

TEST(RescaleTest, ExpRescaleExpandsTheLowerRange) {
  long double ratio = 0;
  // Base 2, 0..10, inflection 5: g(x) = 2^(x/5) - 1, g(10) = 3; g(5) = 1: ratio 1/3.
  EXPECT_NEAR(double(expRescale_expand_lower_range(2, 0, 10, 5, 5, ratio)), 10.0 / 3, 1e-15);
  EXPECT_NEAR(double(ratio), 1.0 / 3, 1e-15);
  // The maximum maps to itself: g(10) / g(10) = 1, and 1 times the range is 10.
  EXPECT_NEAR(double(expRescale_expand_lower_range(2, 0, 10, 5, 10, ratio)), 10, 1e-15);
  const std::string p = "(expRescale_expand_lower_range) ";
  struct Case {
    long double b, mn, mx, ip, v;
    std::string message;
  };
  // The last two range refusals come from the ratio and not from comparing the value. For -1 it is
  // (2^-0.2 - 1) / 3, about -0.04, and for 11 it is (2^2.2 - 1) / 3, about 1.2.
  const Case cases[] = {
      {0, 0, 10, 5, 5, p + "The baseExp parameter is negative or 0."},
      {2, 3, 3, 3, 3,
       p + "The range resulting from the minimum and maximum values is virtually zero."},
      {2, 10, 0, 5, 5, p + "The range resulting from the minimum and maximum values is negative."},
      {2, 0, 10, 0, 5,
       p + "The inflection point, minus the minimum value, is too close to zero (zero divide "
           "protection)."},
      {2, 0, 10, -1, 5, p + "The inflection point is less than the minimum value."},
      {2, 0, 10, 11, 5, p + "The inflection point is greater than the maximum value."},
      {2, 0, 10, 5, -1, p + "The intermediate ratio result is less than 0."},
      {2, 0, 10, 5, 11, p + "The intermediate ratio result is greater than 1."},
      // A base of 1 would give 0 / 0.
      {1, 0, 10, 5, 5,
       p + "The baseExp parameter gives a range that is virtually zero (zero divide protection)."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        raisedMessage([&] { expRescale_expand_lower_range(c.b, c.mn, c.mx, c.ip, c.v, ratio); }),
        c.message);
}

TEST(RescaleTest, CompressAroundCenterValue) {
  struct Case {
    long double center, value, base, expected;
  };
  // A base of 0 selects the natural logarithm. From 1 above the center on, the result is center +
  // 1 + log(distance): 15 is 5 above 10, giving 11 + ln 5. Negative values are worked out by
  // magnitude and get their sign back, so -15 mirrors 15.
  const Case cases[] = {
      {10, 9, 0, 9},                                              // less than 2 below
      {10, 10.5L, 0, 10.5L},                                      // less than 1 above
      {10, 10, 0, 10},                                            // at the center
      {10, 15, 0, 11 + std::log(5.0L)},                           // about 12.609
      {10, -15, 0, -(11 + std::log(5.0L))},                       // the sign of the value
      {10, -5, 0, -(10 - 10 * std::log(3.0L) / std::log(5.5L))},  // about -3.556
      {10, 20, 10, 12},                                           // log base 10 of 10 is 1
  };
  for (const Case& c : cases)
    EXPECT_NEAR(double(compressAroundCenterValue(c.center, c.value, c.base)), double(c.expected),
                1e-12)
        << double(c.center) << " " << double(c.value);
  // The same two cases as plain decimals, so a slip in the table's formulas would not go
  // unnoticed.
  EXPECT_NEAR(double(compressAroundCenterValue(10, 15, 0)), 12.609, 1e-3);
  EXPECT_NEAR(double(compressAroundCenterValue(10, -5, 0)), -3.556, 1e-3);
  // 1.05 lies in the refused gap between 0 and 1.1. Near 1 the logarithm of the base approaches 0,
  // and dividing by it would blow up.
  EXPECT_EQ(raisedMessage([] { compressAroundCenterValue(10, 1, 1.05L); }),
            "(compressAroundCenterValue) Invalid log base.  Must be 0 or greater than 1.1");
  EXPECT_EQ(raisedMessage([] { compressAroundCenterValue(-1, 1, 0); }),
            "(compressAroundCenterValue) The center value can not be negative.");
}

TEST(MyFmodTest, TruncatingRemainder) {
  EXPECT_NEAR(double(myFmod(7.5L, 2)), 1.5, 1e-15);
  // -7.5 / 2 truncates to -3, leaving -7.5 + 6 = -1.5. Rounding down would leave 0.5 instead, so
  // the sign follows the numerator.
  EXPECT_NEAR(double(myFmod(-7.5L, 2)), -1.5, 1e-15);
  // The denominator is refused for being close to zero, not just for being exactly zero.
  EXPECT_EQ(raisedMessage([] { myFmod(1, 1e-7L); }), "(myFmod) The denominator is virtually zero.");
}

}  // namespace
