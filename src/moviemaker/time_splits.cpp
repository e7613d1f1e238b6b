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
  if (ms > kLimit || ms < -kLimit)
    throw ERangeError(
        "(dateTimeToReferenceTime) The date/time is out of the reference time range.");
  return ms * kUnitsPerMs;
}
