// TDateTime: encoding and decoding, texts, arithmetic and the clock hook.
#include "rtl/datetime.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <ctime>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// Fields stand in the argument order of EncodeDateTime and DecodeDateTime, so a braced list reads
// like the call. The defaulted comparison covers all seven, so a result that is one millisecond
// off counts as different.
struct Parts {
  int y, mo, d, h, mi, s, ms;
  bool operator==(const Parts&) const = default;
};

// GoogleTest finds this through argument-dependent lookup when it prints a failed comparison.
// Nothing is padded: 2024-3-5 14:7:9.45 means 45 milliseconds, not 450.
std::ostream& operator<<(std::ostream& os, const Parts& p) {
  return os << p.y << "-" << p.mo << "-" << p.d << " " << p.h << ":" << p.mi << ":" << p.s << "."
            << p.ms;
}

// Turns the seven reference parameters of DecodeDateTime into one value that EXPECT_EQ can
// compare. Zeroing first keeps a field that was not written from holding an indeterminate number.
Parts decode(TDateTime dt) {
  Parts p{};
  DecodeDateTime(dt, p.y, p.mo, p.d, p.h, p.mi, p.s, p.ms);
  return p;
}

// Returns the message of the EConvertError that f raises, or a marker that matches none of the
// expected messages, so a missing exception fails the caller's comparison. An exception of another
// type passes through and fails the test.
template <typename F>
std::string dateConvertErrorOf(F f) {
  try {
    f();
  } catch (const EConvertError& e) {
    return e.Message;
  }
  return "<no EConvertError>";
}

// Pins Now() to one value for the length of a scope, also when an ASSERT leaves the test early.
// The destructor installs an empty hook instead of putting back an earlier one, so guards must not
// be nested.
class NowHookGuard {
 public:
  explicit NowHookGuard(TDateTime fixed) {
    SetNowHook([fixed] { return fixed; });
  }
  ~NowHookGuard() { SetNowHook({}); }
};

// Day 0 is 1899-12-30 and earlier dates are negative. Whole day numbers are exact in a double,
// which is why plain equality works here.
TEST(EncodeDate, KnownDays) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(1970, 1, 1), 25569.0);
  EXPECT_EQ(EncodeDate(2024, 3, 5), 45356.0);
  EXPECT_EQ(EncodeDate(1600, 2, 29), -109512.0);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465.0);
}

TEST(EncodeDate, InvalidArguments) {
  // Each entry breaks a single rule: 1900 is divisible by 100 but not by 400, April has 30 days,
  // months and days start at 1, and years run from 1 to 9999.
  const std::vector<std::array<int, 3>> bad = {{1900, 2, 29}, {2023, 2, 29}, {2024, 13, 1},
                                               {2024, 0, 1},  {2024, 4, 31}, {2024, 1, 0},
                                               {0, 1, 1},     {10000, 1, 1}};
  for (const auto& date : bad) {
    const int y = date[0], m = date[1], d = date[2];
    SCOPED_TRACE(std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d));
    EXPECT_EQ(dateConvertErrorOf([&] { EncodeDate(y, m, d); }), "Invalid argument to date encode");
    // The odd start value shows that a failed TryEncodeDate leaves its output untouched.
    TDateTime out = 123;
    EXPECT_FALSE(TryEncodeDate(y, m, d, out));
    EXPECT_EQ(out, 123);
  }
  // Every field is tried at the first value past its range: 24 hours, 60 minutes, 60 seconds, 1000
  // milliseconds.
  EXPECT_EQ(dateConvertErrorOf([] { EncodeTime(24, 0, 0, 0); }), "Invalid argument to time encode");
  EXPECT_EQ(dateConvertErrorOf([] { EncodeTime(0, 60, 0, 0); }), "Invalid argument to time encode");
  EXPECT_EQ(dateConvertErrorOf([] { EncodeTime(0, 0, 60, 0); }), "Invalid argument to time encode");
  EXPECT_EQ(dateConvertErrorOf([] { EncodeTime(0, 0, 0, 1000); }),
            "Invalid argument to time encode");
  EXPECT_EQ(dateConvertErrorOf([] { EncodeTime(-1, 0, 0, 0); }), "Invalid argument to time encode");
  // The time is valid here, so the message has to come from the date part.
  EXPECT_EQ(dateConvertErrorOf([] { EncodeDateTime(2023, 2, 29, 0, 0, 0, 0); }),
            "Invalid argument to date encode");
}

// Walks the calendar day by day over the whole range and checks every day both ways.
TEST(EncodeDate, EveryDayOfTheRangeRoundTrips) {
  // Day number of 0001-01-01. It advances together with the weekday in the innermost loop,
  // independently of the functions under test.
  double expected = -693593;
  int weekday = 2;  // 0001-01-01 was a Monday
  int failures = 0;
  // The failure count is looked at once per year, so a broken year is still reported to its end
  // before the walk stops.
  for (int y = 1; y <= 9999 && failures < 5; ++y) {
    for (int m = 1; m <= 12; ++m) {
      // Weekdays run from 1 for Sunday to 7 for Saturday; 7 % 7 + 1 wraps back to 1. DaysInAMonth
      // sets the length of each month, so an error there shifts every later day.
      for (int d = 1; d <= DaysInAMonth(y, m); ++d, ++expected, weekday = weekday % 7 + 1) {
        int yy, mm, dd;
        DecodeDate(expected, yy, mm, dd);
        if (EncodeDate(y, m, d) != expected || yy != y || mm != m || dd != d ||
            DayOfWeek(expected) != weekday) {
          ADD_FAILURE() << y << "-" << m << "-" << d << " vs " << expected << " -> " << yy << "-"
                        << mm << "-" << dd;
          ++failures;
        }
      }
    }
  }
  // One more than the number of 9999-12-31, because the increment also runs after the last day.
  EXPECT_EQ(expected, 2958466.0);
}

TEST(Calendar, LeapYearsMonthsAndWeekdays) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(2023, 2), 28);
  EXPECT_EQ(DaysInAMonth(2023, 4), 30);
  EXPECT_EQ(DaysInAMonth(2023, 12), 31);
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);
  // Day -1 must give 6, the day before Saturday; a bare remainder of a negative number would leave
  // the 1 to 7 range or wrap wrongly.
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 29)), 6);
  EXPECT_EQ(DayOfWeek(EncodeDate(1970, 1, 1)), 5);
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 1)), 2);
  // A millisecond before midnight still belongs to Sunday.
  EXPECT_EQ(DayOfWeek(EncodeDateTime(2024, 1, 7, 23, 59, 59, 999)), 1);
  // The stored value is -1.75. Its whole part, cut toward zero, is day -1, a Friday; rounding down
  // would give day -2 and answer 5.
  EXPECT_EQ(DayOfWeek(EncodeDateTime(1899, 12, 29, 18, 0, 0, 0)), 6);
}

TEST(DecodeDateTime, TimesRoundTripToTheMillisecond) {
  const std::vector<Parts> cases = {
      {2024, 3, 5, 14, 7, 9, 45}, {2000, 2, 29, 23, 59, 59, 999},  {1899, 12, 30, 0, 0, 0, 1},
      {1899, 12, 29, 6, 0, 0, 0}, {1899, 12, 29, 23, 59, 59, 999}, {1600, 2, 29, 12, 30, 0, 500},
      {1, 1, 1, 0, 0, 0, 0},      {9999, 12, 31, 23, 59, 59, 999}, {1970, 1, 1, 0, 0, 0, 0},
      {2038, 1, 19, 3, 14, 7, 0},
  };
  for (const auto& p : cases) {
    SCOPED_TRACE(testing::PrintToString(p));
    EXPECT_EQ(decode(EncodeDateTime(p.y, p.mo, p.d, p.h, p.mi, p.s, p.ms)), p);
  }
  // A spread of days and times of day, before and after 1899-12-30.
  for (int64_t k = 0; k < 20000; ++k) {
    // Steps of 182 days reach day 2946225 at k = 19999, still below 2958465, the number of
    // 9999-12-31.
    int day = int(-693593 + k * 182);
    // The product grows to about 1.6e11, so it needs the 64-bit k; the remainder lies between 0
    // and 86399999 and fits an int.
    int msOfDay = int((k * 7919 * 1009) % 86400000);
    int y, mo, d;
    DecodeDate(day, y, mo, d);
    // For k = 1 the 7990271 milliseconds split into 2 hours, 13 minutes, 10 seconds and 271
    // milliseconds.
    Parts p{y, mo, d, msOfDay / 3600000, msOfDay / 60000 % 60, msOfDay / 1000 % 60, msOfDay % 1000};
    // ASSERT stops at the first mismatch, so a general error does not print thousands of messages.
    ASSERT_EQ(decode(EncodeDateTime(p.y, p.mo, p.d, p.h, p.mi, p.s, p.ms)), p) << "k=" << k;
  }
}

// The whole part picks the day and the size of the fraction is the time after midnight: -1.25 is
// day -1 at 06:00, not six hours before it. Before day 0 a later time therefore has a smaller
// number, and -0.25 names the same moment as 0.25. Quarters are exact in binary, so equality is
// usable.
TEST(DecodeDateTime, NegativeValuesCountDaysBackwardsWithAPositiveTime) {
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  EXPECT_EQ(decode(-1.25), (Parts{1899, 12, 29, 6, 0, 0, 0}));
  EXPECT_EQ(decode(-0.25), (Parts{1899, 12, 30, 6, 0, 0, 0}));
  EXPECT_EQ(decode(-2.75), (Parts{1899, 12, 28, 18, 0, 0, 0}));
}

TEST(DecodeDateTime, RoundsToTheMillisecondWithoutHour24) {
  const double ms = 1.0 / MSecsPerDay;
  EXPECT_EQ(decode(EncodeTime(23, 59, 59, 999)), (Parts{1899, 12, 30, 23, 59, 59, 999}));
  // 0.4 ms before midnight rounds to a full 86400000 ms, which must carry into the next day
  // instead of showing hour 24. At 0.6 ms, in the next check, rounding stops at 23:59:59.999.
  EXPECT_EQ(decode(1.0 - 0.4 * ms), (Parts{1899, 12, 31, 0, 0, 0, 0}));
  EXPECT_EQ(decode(1.0 - 0.6 * ms), (Parts{1899, 12, 30, 23, 59, 59, 999}));
  EXPECT_EQ(decode(45356.0 - 1e-12), (Parts{2024, 3, 5, 0, 0, 0, 0}));
  // The fraction has a size of 0.4 ms and rounds to 0, so the date stays on day -1 and nothing
  // carries.
  EXPECT_EQ(decode(-1.0 - 0.4 * ms), (Parts{1899, 12, 29, 0, 0, 0, 0}));
  EXPECT_EQ(DayOfWeek(45356.0 - 1e-12), 3);
  // Just below a whole second is that second, not the millisecond before it.
  EXPECT_EQ(decode(EncodeDateTime(2024, 1, 1, 10, 0, 0, 0) - 1e-11),
            (Parts{2024, 1, 1, 10, 0, 0, 0}));
  // 0.1 + 0.2 is 0.3 of a day, or 7.2 hours. The sum is not exact in binary, and rounding to the
  // millisecond has to absorb the error.
  EXPECT_EQ(decode(EncodeDate(2024, 1, 1) + 0.1 + 0.2), (Parts{2024, 1, 1, 7, 12, 0, 0}));
}

TEST(FormatDateTime, Patterns) {
  // Single-digit parts show the difference between padded and unpadded forms, an hour above 12
  // shows the twelve-hour clock, and month 3 differs from minute 7, so a mixed-up "mm" is seen.
  const TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);  // a Tuesday
  // The letter m means month unless an hour came before it: "mm/dd hh:mm" gives 03 first and 07
  // last, and quoted text in between does not break the link. Quoted text and unknown letters are
  // copied, and an empty format acts like "c".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 14:07:09.045"},
      {"c", "03/05/24 14:07:09"},
      {"", "03/05/24 14:07:09"},
      {"d/m/yy", "5/3/24"},
      {"dd/mm/yyyy", "05/03/2024"},
      {"ddd dddd", "Tue Tuesday"},
      {"ddddd", "03/05/24"},
      {"dddddd", "Tuesday, March 5, 2024"},
      {"mmm mmmm", "Mar March"},
      {"MMMM D, YYYY", "March 5, 2024"},
      {"e", "24"},
      {"h:n:s", "14:7:9"},
      {"hh:mm", "14:07"},
      {"hh:mm:ss", "14:07:09"},
      {"hmm", "1407"},
      {"mm/dd hh:mm", "03/05 14:07"},
      {"hh 'h' mm", "14 h 07"},
      {"h:mm am/pm", "2:07 pm"},
      {"hh:nn AM/PM", "02:07 PM"},
      {"h a/p", "2 p"},
      {"h A/P", "2 P"},
      {"h ampm", "2 PM"},
      {"hh:nn:ss:zzz", "14:07:09:045"},
      {"z zzz", "45 045"},
      {"t", "14:07"},
      {"tt", "14:07:09"},
      {"'Date:' yyyy", "Date: 2024"},
      {"\"mm\" mm", "mm 03"},
      {"yyyy x", "2024 x"},
      {"[mm/dd/yy hh:nn:ss]", "[03/05/24 14:07:09]"},
  };
  for (const auto& [format, expected] : cases) {
    SCOPED_TRACE(format);
    EXPECT_EQ(FormatDateTime(format, dt), expected);
  }
}

TEST(FormatDateTime, TwelveHourClockAndEdges) {
  // Hour 0 is shown as 12 am and hour 12 as 12 pm; without a marker the same half hour reads
  // 00:30.
  EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(0, 30, 0, 0)), "12:30 am");
  EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(12, 0, 0, 0)), "12:00 pm");
  EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(11, 59, 0, 0)), "11:59 am");
  EXPECT_EQ(FormatDateTime("hh:nn", EncodeTime(0, 30, 0, 0)), "00:30");
  EXPECT_EQ(FormatDateTime("am/pm h", EncodeTime(15, 0, 0, 0)),
            "pm 15");  // only a later am/pm counts
  // "c" drops the time when it is exactly midnight. One millisecond is enough to bring it back,
  // although the text then reads 00:00:00.
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5)), "03/05/24");
  EXPECT_EQ(FormatDateTime("c", EncodeDateTime(2024, 3, 5, 0, 0, 0, 1)), "03/05/24 00:00:00");
  EXPECT_EQ(FormatDateTime("yy yyyy", EncodeDate(2005, 1, 1)), "05 2005");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", EncodeDate(1, 1, 1)), "0001-01-01");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -1.25), "1899-12-29 06:00");
}

TEST(DateTimeTexts, FixedSettings) {
  const TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
  EXPECT_EQ(DateTimeToStr(dt), "03/05/24 14:07:09");
  // At midnight DateTimeToStr writes the date alone, whereas TimeToStr still writes 00:00:00.
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "03/05/24");
  EXPECT_EQ(DateToStr(dt), "03/05/24");
  EXPECT_EQ(TimeToStr(dt), "14:07:09");
  EXPECT_EQ(TimeToStr(EncodeDate(2024, 3, 5)), "00:00:00");
}

TEST(StrToDateTime, AcceptedTexts) {
  // Two-digit years up to 49 fall in the 2000s and from 50 on in the 1900s, while "0049" is taken
  // literally as year 49. A time without a date lands on day 0, and a lone number such as "9" is
  // an hour.
  const std::vector<std::pair<std::string, TDateTime>> cases = {
      {"03/05/24", EncodeDate(2024, 3, 5)},
      {"3/5/2024 14:07", EncodeDateTime(2024, 3, 5, 14, 7, 0, 0)},
      {"03/05/24 14:07:09.045", EncodeDateTime(2024, 3, 5, 14, 7, 9, 45)},
      {" 03/05/24 2:07 PM ", EncodeDateTime(2024, 3, 5, 14, 7, 0, 0)},
      {"03/05/24 12:15 am", EncodeDateTime(2024, 3, 5, 0, 15, 0, 0)},
      {"12/31/99", EncodeDate(1999, 12, 31)},
      {"01/01/49", EncodeDate(2049, 1, 1)},
      {"01/01/50", EncodeDate(1950, 1, 1)},
      {"01/01/0049", EncodeDate(49, 1, 1)},
      {"02/29/2000", EncodeDate(2000, 2, 29)},
      {"12/29/1899 06:00", -1.25},
      {"14:30", EncodeTime(14, 30, 0, 0)},
      {"12:00 PM", EncodeTime(12, 0, 0, 0)},
      {"9", EncodeTime(9, 0, 0, 0)},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(StrToDateTime(text), expected);
    TDateTime out = 0;
    EXPECT_TRUE(TryStrToDateTime(text, out));
  }
}

TEST(StrToDateTime, RejectsWithExactText) {
  // The loop variable is a std::string so that each literal can be joined into the expected
  // message, which quotes the input unchanged, even when it is empty.
  for (const std::string text :
       {"02/29/23", "13/01/24", "00/10/24", "abc", "", "03/05/24 25:00", "03-05-24", "03/05/24 x",
        "13:00 PM", "03/05/24 10:61", "03/05/", "03/05/24/1"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(dateConvertErrorOf([&] { StrToDateTime(text); }),
              "'" + text + "' is not a valid date and time");
  }
  EXPECT_EQ(StrToDate("03/05/24"), EncodeDate(2024, 3, 5));
  // StrToDate refuses a text with a time part, or with a time alone, and uses its own wording
  // instead of the date and time message.
  EXPECT_EQ(dateConvertErrorOf([] { StrToDate("03/05/24 10:00"); }),
            "'03/05/24 10:00' is not a valid date");
  EXPECT_EQ(dateConvertErrorOf([] { StrToDate("10:00"); }), "'10:00' is not a valid date");
  TDateTime out = 0;
  EXPECT_FALSE(TryStrToDate("1/32/24", out));
}

TEST(StrToDateTime, MonthAndDayAloneTakeTheYearOfNow) {
  // The guard needs a name: an unnamed temporary would be destroyed at the end of this line and
  // the year would come from the real clock.
  NowHookGuard hook(EncodeDateTime(2031, 6, 1, 8, 0, 0, 0));
  EXPECT_EQ(StrToDate("3/5"), EncodeDate(2031, 3, 5));
}

TEST(StrToDateTime, RoundTripsDateTimeToStr) {
  for (int k = 0; k < 500; ++k) {
    // DateTimeToStr writes a two-digit year and no milliseconds. Whole seconds survive that, and
    // the last day, 499 * 73 = 36427 days after the start, is still in 2049, where two digits read
    // back into the right century.
    TDateTime dt = EncodeDate(1950, 1, 1) + k * 73.0 + (k * 7919 % 86400) / SecsPerDay;
    dt = IncMilliSecond(dt, 0);  // whole milliseconds
    SCOPED_TRACE(DateTimeToStr(dt));
    EXPECT_EQ(MilliSecondsBetween(StrToDateTime(DateTimeToStr(dt)), dt), 0);
  }
}

TEST(IncAndBetween, ArithmeticOnTheMillisecondGrid) {
  // The step defaults to 1, and the carry runs through every field into the date.
  EXPECT_EQ(decode(IncMilliSecond(EncodeTime(23, 59, 59, 999))), (Parts{1899, 12, 31, 0, 0, 0, 0}));
  EXPECT_EQ(decode(IncSecond(EncodeDate(2024, 2, 28), 86400)), (Parts{2024, 2, 29, 0, 0, 0, 0}));
  EXPECT_EQ(decode(IncMinute(EncodeDate(2024, 3, 1), -90)), (Parts{2024, 2, 29, 22, 30, 0, 0}));
  EXPECT_EQ(decode(IncHour(EncodeDate(2023, 12, 31), 25)), (Parts{2024, 1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(decode(IncDay(EncodeDate(2024, 2, 28), 2)), (Parts{2024, 3, 1, 0, 0, 0, 0}));
  // Across 1899-12-30, where the stored fraction changes its meaning.
  EXPECT_EQ(IncDay(EncodeDateTime(1899, 12, 30, 6, 0, 0, 0), -1), -1.25);
  // The start is stored as about -1.958. Adding 2/24 to that number would give -1.875, which is
  // 21:00 on the same day, so the step has to be made on a linear time scale.
  EXPECT_EQ(decode(IncHour(EncodeDateTime(1899, 12, 29, 23, 0, 0, 0), 2)),
            (Parts{1899, 12, 30, 1, 0, 0, 0}));
  EXPECT_EQ(decode(IncHour(EncodeDateTime(1899, 12, 30, 1, 0, 0, 0), -2)),
            (Parts{1899, 12, 29, 23, 0, 0, 0}));
  EXPECT_EQ(decode(IncMilliSecond(0.0, -1)), (Parts{1899, 12, 29, 23, 59, 59, 999}));
  // From -5.75 ten days lead to 5.75; adding 10 to the stored number would give 4.25, which is
  // 06:00 on the wrong day.
  EXPECT_EQ(decode(IncDay(EncodeDateTime(1899, 12, 25, 18, 0, 0, 0), 10)),
            (Parts{1900, 1, 4, 18, 0, 0, 0}));
}

TEST(IncAndBetween, WholeUnitsAreExactDespiteBinaryFractions) {
  const TDateTime base = EncodeDate(2024, 1, 1);
  for (int k = 0; k < 2000; ++k) {
    TDateTime a = IncMilliSecond(base, int64_t(k) * 123457);
    // One second is not exact in binary, so this sum may fall just short of it. Cutting the raw
    // difference to whole seconds could then give 0.
    TDateTime naive = a + 1.0 / SecsPerDay;
    ASSERT_EQ(SecondsBetween(a, naive), 1) << k;
    // The result is a distance, so swapping the arguments changes nothing.
    ASSERT_EQ(SecondsBetween(naive, a), 1) << k;
    ASSERT_EQ(MilliSecondsBetween(a, IncMilliSecond(a, 1)), 1) << k;
    ASSERT_EQ(MinutesBetween(a, a + 60.0 / SecsPerDay), 1) << k;
  }
  // Unfinished units are dropped: 1999 ms count as 1 second, and 119 seconds as 1 minute.
  EXPECT_EQ(SecondsBetween(base, IncMilliSecond(base, 1999)), 1);
  EXPECT_EQ(MinutesBetween(base, IncSecond(base, 119)), 1);
  EXPECT_EQ(MilliSecondsBetween(base, base), 0);
  EXPECT_EQ(SecondsBetween(-1.25, IncSecond(-1.25, 20 * 3600)), 72000);
  // The stored numbers are 2.0 apart although only two hours passed, so subtracting them would
  // report 172800 seconds.
  EXPECT_EQ(SecondsBetween(EncodeDateTime(1899, 12, 29, 23, 0, 0, 0),
                           EncodeDateTime(1899, 12, 30, 1, 0, 0, 0)),
            7200);
}

TEST(UnixTime, EpochConversions) {
  EXPECT_EQ(DateTimeToUnix(25569.0), 0);
  EXPECT_EQ(UnixToDateTime(0), 25569.0);
  EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)), 1709647629);
  // 600 ms round up to the next second; they are not cut off.
  EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2024, 3, 5, 14, 7, 9, 600)), 1709647630);
  EXPECT_EQ(decode(UnixToDateTime(1709647629)), (Parts{2024, 3, 5, 14, 7, 9, 0}));
  EXPECT_EQ(UnixToDateTime(-86400), EncodeDate(1969, 12, 31));
  // Day -1 at 06:00 is -25570 * 86400 + 21600. Scaling the raw -1.25 directly would take the six
  // hours off instead of adding them.
  EXPECT_EQ(DateTimeToUnix(-1.25), -2209226400);
  EXPECT_EQ(UnixToDateTime(-2209226400), -1.25);
}

TEST(Now, HookAndSystemClock) {
  {
    // The braces end the guard's life before the system clock is checked below.
    NowHookGuard hook(45000.75);
    EXPECT_EQ(Now(), 45000.75);
    EXPECT_EQ(Date(), 45000.0);
    EXPECT_EQ(Time(), 0.75);
  }
  // Without a hook: the local time of the system clock.
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_year counts from 1900 and tm_mon from 0. A leap second can make tm_sec 60, which the
  // encoder rejects, hence the cap at 59.
  TDateTime expected = EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                      tm.tm_min, std::min(tm.tm_sec, 59), 0);
  // Two seconds leave room for the dropped milliseconds and for the time between the two clock
  // reads.
  EXPECT_LE(SecondsBetween(Now(), expected), 2);
  EXPECT_NE(Now(), 45000.75);
}

TEST(Now, HookMayChangeWhileOtherThreadsRead) {
  std::atomic<bool> stop{false};
  std::atomic<int> badReads{0};
  std::vector<std::thread> readers;
  // The hook must be in place before the first reader starts, or that reader would see the system
  // clock and count a bad read.
  SetNowHook([] { return 1000.0; });
  for (int i = 0; i < 3; ++i)
    readers.emplace_back([&] {
      while (!stop) {
        TDateTime n = Now();
        // A read during a swap may give the old or the new value, but nothing else. Readers just
        // count; the main thread does the check after joining them.
        if (n != 1000.0 && n != 2000.0) ++badReads;
      }
    });
  for (int i = 0; i < 2000; ++i) SetNowHook([v = i % 2 ? 1000.0 : 2000.0] { return v; });
  // The order matters: stop, join, then clear the hook. Clearing it earlier would let a running
  // reader see the real time, and the threads hold references to locals of this test.
  stop = true;
  for (auto& t : readers) t.join();
  SetNowHook({});
  EXPECT_EQ(badReads, 0);
}

}  // namespace
