/*
 * Splits durations and converts date-times with integer arithmetic, apart from the fraction taken
 * by timeOfDayFraction.
 */
#include "moviemaker/time_splits.h"

#include <cmath>
#include <limits>

#include "foundation/text/numbers_dates.h"
#include "rtl/exception.h"

void secondsToHoursMinutesSeconds(int32_t seconds, int32_t& hours, int32_t& minutes,
                                  int32_t& secs) {
  hours = seconds / 3600;
  minutes = (seconds % 3600) / 60;
  secs = seconds % 60;
}

void millisecondsToHoursMinutesSeconds(int32_t milliseconds, int32_t& hours, int32_t& minutes,
                                       int32_t& secs) {
  secondsToHoursMinutesSeconds(milliseconds / 1000, hours, minutes, secs);
}

TDateTime timeOfDayFraction(TDateTime dt) { return dt - std::trunc(dt); }

int64_t dateTimeToReferenceTime(TDateTime dt) {
  constexpr int64_t kUnitsPerMs = 10000;
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / kUnitsPerMs;
  const int64_t ms = dateTimeToMilliseconds(dt);
  // The limit is the largest count whose product with 10000 still fits, so it is tested before the
  // multiplication.
  if (ms > kLimit || ms < -kLimit)
    throw ERangeError(
        "(dateTimeToReferenceTime) The date/time is out of the reference time range.");
  return ms * kUnitsPerMs;
}

int64_t roundDivHalfEven(__int128 num, __int128 den) {
  __int128 q = num / den;
  __int128 r = num % den;
  // Division truncates toward zero, so a negative remainder is moved up into 0..den-1. For -7 / 2,
  // q -3 and r -1 become q -4 and r 1, and the tie keeps the even -4.
  if (r < 0) {  // floor division
    r += den;
    --q;
  }
  if (2 * r > den || (2 * r == den && (q & 1) != 0)) ++q;
  return int64_t(q);
}
