#pragma once
// The movie maker's time arithmetic: durations split into hours, minutes and seconds, the time
// of day of a date-time, and date-times in the 100-nanosecond reference units of the sound
// timeline.
//
// Threads: any thread; plain functions of their arguments.
// Never: nothing here reads the clock.
#include <cstdint>

#include "rtl/datetime.h"

// hours = seconds div 3600, minutes = (seconds mod 3600) div 60, seconds = the rest; the
// divisions truncate toward zero (a negative count gives negative parts).
void secondsToHoursMinutesSeconds(int32_t seconds, int32_t& hours, int32_t& minutes, int32_t& secs);
// The same of milliseconds div 1000.
void millisecondsToHoursMinutesSeconds(int32_t milliseconds, int32_t& hours, int32_t& minutes,
                                       int32_t& secs);

// The value minus its integer part: the time of day as a fraction of a day.
TDateTime timeOfDayFraction(TDateTime dt);

// The date-time's whole milliseconds (dateTimeToMilliseconds) times 10000. Any date-time is
// taken, whole dates included; one whose reference time does not fit in 64 bits raises
// ERangeError.
int64_t dateTimeToReferenceTime(TDateTime dt);

// num / den to the nearest integer, halves to the even neighbour (the movie maker's Round), for
// den > 0, without rounding error for any 64-bit numerator.
int64_t roundDivHalfEven(__int128 num, __int128 den);
