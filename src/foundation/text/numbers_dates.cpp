/*
 * Computes with date-times held as fractional days, and with tolerances on doubles. Differences
 * pass through whole milliseconds first, and second counts are rounded from those, which keeps the
 * float error of the days out of the results. Time spans are split from a millisecond count and
 * then formatted. Most invalid arguments raise an Exception naming the function, while results too
 * large for their integer type are limited to its ends.
 */
#include "foundation/text/numbers_dates.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// A difference in days as whole milliseconds, ties to even. Date-times carry milliseconds, so
// rounding here first keeps an exact tie (2.5 s) a tie despite the float error of the days.
int64_t daysToRoundedMs(double days) {
  double ms = std::nearbyint(days * MSecsPerDay);
  constexpr double kLimit = 9.2e18;
  // The limit lies just below 2^63, beyond which the cast would be undefined. Written as a negated
  // comparison so that NaN, which fails every comparison, also ends here.
  if (!(ms < kLimit)) return std::numeric_limits<int64_t>::max();
  if (!(ms > -kLimit)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(ms);
}

// With the default rounding mode 2500 ms gives 2 and 3500 ms gives 4. Only the upper end is
// limited, because the callers have already refused a current date before the past one.
int32_t msToRoundedSecs(int64_t ms) {
  double secs = std::nearbyint(static_cast<double>(ms) / 1000.0);
  if (secs >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(secs);
}

}  // namespace

int32_t diffSecs(TDateTime past, TDateTime current) {
  if (current < past) throw Exception("(diffSecs) The past date is greater than the current date.");
  return static_cast<int32_t>(adjustDiffSecs(msToRoundedSecs(daysToRoundedMs(current - past))));
}

int32_t diffSecs(TDateTime past) {
  TDateTime current = Now();
  if (current < past)
    throw Exception("(diffSecs) The past date is greater than the current date (NOW).");
  return static_cast<int32_t>(adjustDiffSecs(msToRoundedSecs(daysToRoundedMs(current - past))));
}

int64_t diffMilliseconds(TDateTime past, TDateTime current) {
  double diff = current - past;
  if (diff < 0) {
    // The tolerance is in days: 1e-06 day is 86.4 ms. A clock 50 ms behind gives 0, one 100 ms
    // behind raises.
    if (!isVirtuallyZero(diff))
      throw Exception("(diffMilliseconds) The past date is greater than the current date.");
    return 0;  // within the tolerance: callers measure elapsed times
  }
  return adjustDiffSecs(daysToRoundedMs(diff));
}

int64_t diffMilliseconds(TDateTime past) {
  double diff = Now() - past;
  if (diff < 0)
    throw Exception("(diffMilliseconds) The past date is greater than the current date (NOW).");
  return adjustDiffSecs(daysToRoundedMs(diff));
}

int64_t signedDiffMilliseconds(TDateTime from, TDateTime to) {
  // Measured without sign and negated afterwards, so both directions round alike and even the
  // saturated maximum can be negated without overflow.
  int64_t ms = daysToRoundedMs(std::fabs(to - from));
  return to < from ? -ms : ms;
}

int64_t adjustDiffSecs(int64_t value) {
  if (value < 0) throw Exception("(adjustDiffSecs) The difference in seconds is negative.");
  return value;
}

TDateTime millisecondsToDateTime(int64_t milliseconds) {
  return static_cast<double>(milliseconds) / MSecsPerDay;
}

int64_t dateTimeToMilliseconds(TDateTime dt) { return daysToRoundedMs(dt); }

TDateTime dateTimeForwardOrBack(int64_t milliseconds, TDateTime dt) {
  if (dt <= 0)
    throw Exception("(dateTimeForwardOrBack) The date/time given is less than or equal to 0.");
  // The sum is made in whole milliseconds, so repeated small steps do not gather float error; any
  // part of dt finer than a millisecond is rounded away.
  return millisecondsToDateTime(dateTimeToMilliseconds(dt) + milliseconds);
}

TDateTime dateTimeForward(int64_t milliseconds, TDateTime dt) {
  return dateTimeForwardOrBack(milliseconds, dt);
}

TDateTime dateTimeBack(int64_t milliseconds, TDateTime dt) {
  return dateTimeForwardOrBack(-milliseconds, dt);
}

// The open upper end lets neighbouring ranges share a boundary without both containing it.
bool dateTimeIsInRange_excludemax(TDateTime value, TDateTime minimum, TDateTime maximum) {
  if (minimum > maximum)
    throw Exception(
        "(dateTimeIsInRange_excludemax) The minimum date/time is greater than the maximum "
        "date/time.");
  return minimum <= value && value < maximum;
}

std::string formatTimeOfDay(bool withMilliseconds, TDateTime dt) {
  // "nn" is the code for minutes; "mm" stands for the month, as in formatDateShort.
  return FormatDateTime(withMilliseconds ? "hh:nn:ss:zzz" : "hh:nn:ss", dt);
}

std::string formatDateShort(TDateTime dt) { return FormatDateTime("mm/dd/yy", dt); }

std::string formatDateAndTime(TDateTime dt) {
  return formatDateShort(dt) + " " + formatTimeOfDay(false, dt);
}

// 3723045 ms is 3723 whole seconds: 1 hour, then 123 / 60 = 2 minutes, 3 seconds, and 45 ms
// remain. Hours are not wrapped into days, so 25 hours stay 25.
void millisecondsToTimeSpan(int64_t milliseconds, TTimeSpanRec& span) {
  span = TTimeSpanRec{};
  int64_t totalSeconds = milliseconds / 1000;  // truncates toward zero
  int64_t hours = totalSeconds / 3600;
  int64_t minutes = (totalSeconds - hours * 3600) / 60;
  int64_t seconds = totalSeconds - hours * 3600 - minutes * 60;
  int64_t ms = milliseconds - totalSeconds * 1000;
  span.hours = static_cast<int32_t>(hours);
  span.minutes = static_cast<int32_t>(minutes);
  span.seconds = static_cast<int32_t>(seconds);
  span.milliseconds = static_cast<int32_t>(ms < 0 ? 0 : ms);
}

std::string formatTimeSpan(const TTimeSpanRec& span, bool withMilliseconds) {
  if (withMilliseconds)
    return Format("%2d:%2d:%2d:%3d", {span.hours, span.minutes, span.seconds, span.milliseconds});
  return Format("%2d:%2d:%2d", {span.hours, span.minutes, span.seconds});
}

std::string secondsToTimeSpanString(bool withMilliseconds, double seconds) {
  double ms = std::trunc(seconds * 1000.0);
  // Keeps the cast to int64_t defined; NaN and infinity fail the comparison and raise as well. A
  // value of 1.5 becomes 1500 ms and prints as " 0: 0: 1:500".
  if (!(std::fabs(ms) < 9.2e18))
    throw ERangeError("(secondsToTimeSpanString) The number of seconds is out of range.");
  TTimeSpanRec span;
  millisecondsToTimeSpan(static_cast<int64_t>(ms), span);
  return formatTimeSpan(span, withMilliseconds);
}

double rangeLimit(double value, double minimum, double maximum) {
  if (maximum < minimum)
    throw Exception("(rangeLimit) Invalid minimum/maximum pair(" + FloatToStr(minimum) + ", " +
                    FloatToStr(maximum) + ".");
  if (value < minimum) return minimum;
  if (value > maximum) return maximum;
  return value;
}

double myMean(const std::vector<double>& values) {
  if (values.empty()) throw Exception("(myMean) The input array is empty.");
  double sum = 0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

// For 1 and 3 the mean is 2, the squares add up to 2, and the root of 2 / 2 is 1. With computeMean
// false the caller must have set mean beforehand.
double standardDeviation(const std::vector<double>& values, bool computeMean, double& mean) {
  if (values.empty()) throw Exception("(standardDeviation) The input array is empty.");
  if (computeMean) mean = myMean(values);
  double sum = 0;
  for (double v : values) sum += (v - mean) * (v - mean);
  return std::sqrt(sum / static_cast<double>(values.size()));
}

bool isVirtuallyZero(double x) { return std::fabs(x) < VIRTUALLY_ZERO_TOLERANCE; }

bool isApproximatelyEqual(double a, double b, double tolerance) {
  if (a == b) return true;
  return std::fabs(a - b) / (std::fabs(a) + std::fabs(b) + tolerance) < tolerance;
}

// Note the argument order: it tells whether the second argument lies below the first. With 10, 9
// and 0.01 the ratio 1 / 19.01 is about 0.053, so the result is true.
bool isDefinitelyLessThan(double reference, double value, double tolerance) {
  return value < reference && !isApproximatelyEqual(reference, value, tolerance);
}

// Zero goes with either sign; isSameSignOrDefault is for callers that want to decide that case
// themselves.
bool haveSameSign(double a, double b) { return (a <= 0 && b <= 0) || (a >= 0 && b >= 0); }

bool isSameSignOrDefault(bool defaultValue, double a, double b) {
  if (a == 0 || b == 0) return defaultValue;
  return haveSameSign(a, b);
}

bool withinXPercentOrGreater_abs(double value, double reference, double percent) {
  if (percent < 0) throw Exception("(withinXPercentOrGreater_abs) The percent is negative.");
  if (!haveSameSign(value, reference)) return false;
  // Reference 100 with 10 percent gives the bound 90, so 90 and 500 pass and 89 fails; for -100
  // the bound is -90 and -95 passes. A percent above 100 would move the bound across zero, hence
  // the limit at 0 below.
  double bound = reference - reference * percent / 100.0;
  if (reference >= 0) return value >= std::max(bound, 0.0);
  return value <= std::min(bound, 0.0);
}
