#pragma once
// Date-time differences, millisecond conversions, time and date log formats, time spans and
// numeric comparisons with tolerances. Date-times are TDateTime (local time, days since
// 1899-12-30); "now" is Now(), i.e. plat's clock.
#include <cstdint>
#include <string>
#include <vector>

#include "rtl/datetime.h"

// The tolerance of isVirtuallyZero.
inline constexpr double VIRTUALLY_ZERO_TOLERANCE = 1e-06;

struct TTimeSpanRec {
  int32_t hours = 0;
  int32_t minutes = 0;
  int32_t seconds = 0;
  int32_t milliseconds = 0;
};

// --- Differences (the earlier date-time first). Rounding is to nearest, ties to even.

// Whole seconds from past to current; current before past raises.
// Saturates at INT32_MAX for differences beyond 32 bits.
int32_t diffSecs(TDateTime past, TDateTime current);
// The same against Now().
int32_t diffSecs(TDateTime past);
// Whole milliseconds from past to current. A negative difference raises unless it is virtually
// zero (in days); such a tiny negative difference gives 0.
int64_t diffMilliseconds(TDateTime past, TDateTime current);
// The same against Now(); any negative difference raises.
int64_t diffMilliseconds(TDateTime past);
// Milliseconds from `from` to `to`, negative when `to` is earlier; never raises.
int64_t signedDiffMilliseconds(TDateTime from, TDateTime to);
// The value when >= 0, else raises.
int64_t adjustDiffSecs(int64_t value);

// --- Conversions and ranges.

TDateTime millisecondsToDateTime(int64_t milliseconds);
int64_t dateTimeToMilliseconds(TDateTime dt);
// dt moved by `milliseconds` (at millisecond resolution); dt <= 0 raises.
TDateTime dateTimeForwardOrBack(int64_t milliseconds, TDateTime dt);
TDateTime dateTimeForward(int64_t milliseconds, TDateTime dt);
TDateTime dateTimeBack(int64_t milliseconds, TDateTime dt);
// minimum <= value < maximum; minimum > maximum raises.
bool dateTimeIsInRange_excludemax(TDateTime value, TDateTime minimum, TDateTime maximum);

// --- Formats (time and date separators of the format settings).

// "hh:nn:ss:zzz" or "hh:nn:ss".
std::string formatTimeOfDay(bool withMilliseconds, TDateTime dt);
// "mm/dd/yy".
std::string formatDateShort(TDateTime dt);
// formatDateShort + " " + formatTimeOfDay without milliseconds.
std::string formatDateAndTime(TDateTime dt);
void millisecondsToTimeSpan(int64_t milliseconds, TTimeSpanRec& span);
// "%2d:%2d:%2d:%3d" or "%2d:%2d:%2d" (blank padded).
std::string formatTimeSpan(const TTimeSpanRec& span, bool withMilliseconds);
std::string secondsToTimeSpanString(bool withMilliseconds, double seconds);

// --- Numbers.

// value limited to minimum..maximum; maximum < minimum raises.
double rangeLimit(double value, double minimum, double maximum);
// Arithmetic mean; empty raises.
double myMean(const std::vector<double>& values);
// Population standard deviation (division by the count). With computeMean the mean is computed
// and returned through `mean`; otherwise `mean` is used as given. Empty raises.
double standardDeviation(const std::vector<double>& values, bool computeMean, double& mean);
bool isVirtuallyZero(double x);
bool isApproximatelyEqual(double a, double b, double tolerance);
bool isDefinitelyLessThan(double reference, double value, double tolerance);
// Both <= 0 or both >= 0.
bool haveSameSign(double a, double b);
// defaultValue when a or b is zero, else haveSameSign.
bool isSameSignOrDefault(bool defaultValue, double a, double b);
// value within `percent` of reference or beyond it (away from zero), same sign; percent < 0 raises.
bool withinXPercentOrGreater_abs(double value, double reference, double percent);
