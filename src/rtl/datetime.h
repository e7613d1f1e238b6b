#pragma once
// TDateTime: days since 1899-12-30 as a double, local time; the fraction is the time of day.
// Now() comes from the hook that plat's clock sets (the system clock until then).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

using TDateTime = double;

inline constexpr double MSecsPerDay = 86400000.0;
inline constexpr double SecsPerDay = 86400.0;

// Raise EConvertError "Invalid argument to date encode" / "Invalid argument to time encode".
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec);
int DayOfWeek(TDateTime dt);  // 1 = Sunday .. 7 = Saturday
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);

TDateTime Now();
TDateTime Date();
TDateTime Time();
// plat installs its clock here; an empty function restores the system clock.
void SetNowHook(std::function<TDateTime()> hook);

// FormatDateTime: c d dd ddd dddd ddddd dddddd e m mm mmm mmmm yy yyyy h hh n nn s ss
// z zzz t tt am/pm a/p ampm / : 'quoted' "quoted"; m after h is minutes.
std::string FormatDateTime(std::string_view format, TDateTime dt);
std::string DateTimeToStr(TDateTime dt);  // short date + long time, time omitted at midnight
std::string DateToStr(TDateTime dt);
std::string TimeToStr(TDateTime dt);
// Parses the short date (mm/dd/yy or with a 4-digit year) and optional time;
// raises EConvertError "'<s>' is not a valid date and time" / "... is not a valid date".
// Two-digit years: 00..49 are 20yy, 50..99 are 19yy; month/day alone is in the current year.
// StrToDateTime also takes a time alone; the time may carry AM/PM.
TDateTime StrToDateTime(std::string_view s);
TDateTime StrToDate(std::string_view s);
bool TryStrToDateTime(std::string_view s, TDateTime& out);
bool TryStrToDate(std::string_view s, TDateTime& out);

TDateTime IncMilliSecond(TDateTime dt, int64_t n = 1);
TDateTime IncSecond(TDateTime dt, int64_t n = 1);
TDateTime IncMinute(TDateTime dt, int64_t n = 1);
TDateTime IncHour(TDateTime dt, int64_t n = 1);
TDateTime IncDay(TDateTime dt, int n = 1);
// Whole units between two times (absolute, truncated as the class library does).
int64_t MilliSecondsBetween(TDateTime a, TDateTime b);
int64_t SecondsBetween(TDateTime a, TDateTime b);
int64_t MinutesBetween(TDateTime a, TDateTime b);
int64_t DateTimeToUnix(TDateTime dt);
TDateTime UnixToDateTime(int64_t seconds);
