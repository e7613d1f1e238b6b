// TDateTime arithmetic, texts and the clock hook.
// A value is taken apart by rounding it to whole milliseconds first: the integer part (towards
// zero) is the day, the fraction's absolute value the time of day. "Linear" milliseconds count
// from 1899-12-30 00:00 without that sign rule, so adding to them is plain arithmetic.
#include "rtl/datetime.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <memory>
#include <mutex>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace rtl_detail {
namespace {

constexpr int64_t kMSecsPerDay = 86400000;
constexpr int64_t kDaysBefore1899 = 693593;  // 0001-01-01 .. 1899-12-30
constexpr int64_t kLastDay = 3652058;        // 9999-12-31, counted from 0001-01-01
constexpr double kUnixDays = 25569.0;        // 1970-01-01

// Days of the year before each month, with row 1 for leap years. The thirteenth entry is the
// year's length: it closes December in DaysInAMonth and stops the month search in civilFromDays.
constexpr int kDaysBeforeMonth[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};

// Result of toStamp. Day and msec stay 0 when valid is false, so a caller that must tell such a
// value from 1899-12-30 has to test the flag.
struct Stamp {
  bool valid = false;
  int64_t day = 0;   // days from 1899-12-30, the value's integer part
  int64_t msec = 0;  // milliseconds into that day
};

// Rounds the whole value once, so a time that rounds up to midnight carries into the day:
// 0.9999999999 becomes 86400000 ms, which is day 1 and 0 ms. Below zero just the day keeps the
// sign: -1.25 is -108000000 ms, hence day -1 and 21600000 ms, or 06:00.
Stamp toStamp(TDateTime dt) {
  Stamp s;
  // Beyond this the days do not fit a date and the milliseconds lose their precision.
  if (!std::isfinite(dt) || std::fabs(dt) > 1e8) return s;
  int64_t ms = std::llround(dt * MSecsPerDay);
  s.valid = true;
  s.day = ms / kMSecsPerDay;
  s.msec = (ms < 0 ? -ms : ms) % kMSecsPerDay;
  return s;
}

// Below zero the time moves the value further from zero, so day -1 with 06:00 gives -1.25 and not
// -0.75.
TDateTime fromStamp(int64_t day, int64_t msec) {
  double time = double(msec) / MSecsPerDay;
  return day >= 0 ? double(day) + time : double(day) - time;
}

// The time counts forward from the day on both sides of zero, so -1.25 becomes -86400000 +
// 21600000 = -64800000.
int64_t toLinear(const Stamp& s) { return s.day * kMSecsPerDay + s.msec; }
int64_t toLinear(TDateTime dt) { return toLinear(toStamp(dt)); }

// Division truncates towards zero, so the rest can be negative: -64800000 first gives day 0, then
// the correction makes it day -1 with 21600000 ms, and fromStamp returns -1.25.
TDateTime fromLinear(int64_t ms) {
  int64_t day = ms / kMSecsPerDay;
  int64_t rest = ms % kMSecsPerDay;
  if (rest < 0) {
    --day;
    rest += kMSecsPerDay;
  }
  return fromStamp(day, rest);
}

// dt moved by ms milliseconds; values beyond any date move by plain arithmetic.
TDateTime addMilliseconds(TDateTime dt, int64_t ms) {
  // Keeps the sum below within int64_t: a valid stamp holds at most about 8.64e15 ms, and 1e15
  // more still fits easily. Larger shifts, such as the saturated ones from IncSecond, take the
  // floating-point path.
  constexpr int64_t kFar = int64_t(1e15);
  Stamp s = toStamp(dt);
  if (!s.valid || ms > kFar || ms < -kFar) return dt + double(ms) / MSecsPerDay;
  return fromLinear(toLinear(s) + ms);
}

// Tests the bound by division before multiplying, because signed overflow is undefined. A product
// out of range becomes plus or minus the largest int64_t; unit must be positive.
int64_t saturatingProduct(int64_t n, int64_t unit) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  if (n > kMax / unit) return kMax;
  if (n < -kMax / unit) return -kMax;
  return n * unit;
}

bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Days since 0001-01-01 (0-based) to year, month, day.
void civilFromDays(int64_t n, int& year, int& month, int& day) {
  // Peels off blocks of 400, 100, 4 and 1 years, which leaves n as the day within year y. It needs
  // n >= 0, which DecodeDate checks before the call.
  int64_t y = 1;
  y += (n / 146097) * 400;
  n %= 146097;
  // The fourth century of a block is one day longer than the others. On its last day 146096 /
  // 36524 gives 4, and without the cap December 31 would land in the next century. The cap on q
  // does the same for day 366 of a leap year, where 1460 / 365 is 4.
  int64_t c = std::min<int64_t>(n / 36524, 3);
  y += c * 100;
  n -= c * 36524;
  y += (n / 1461) * 4;
  n %= 1461;
  int64_t q = std::min<int64_t>(n / 365, 3);
  y += q;
  n -= q * 365;
  // The search stops at the first month that starts after n. For n = 59 in a leap year that is
  // before[2] = 60, so the month is 2 and the day 59 - 31 + 1 = 29.
  const int* before = kDaysBeforeMonth[leap(y) ? 1 : 0];
  int m = 1;
  while (n >= before[m]) ++m;
  year = int(y);
  month = m;
  day = int(n - before[m - 1] + 1);
}

std::mutex& hookMutex() {
  static std::mutex m;
  return m;
}

// The installed clock, or null for the system clock. Touch it only while holding hookMutex; Now
// copies the pointer out so that the function stays alive while it runs.
std::shared_ptr<const std::function<TDateTime()>>& hookSlot() {
  static std::shared_ptr<const std::function<TDateTime()>> hook;
  return hook;
}

TDateTime systemNow() {
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::time_t secs = std::time_t(ms / 1000);
  int msec = int(ms % 1000);
  // Before 1970 the division truncates towards zero: -1 ms gives 0 s and -1 ms, which is turned
  // into -1 s and 999 ms so that EncodeTime accepts it.
  if (msec < 0) {
    msec += 1000;
    --secs;
  }
  std::tm tm{};
  localtime_r(&secs, &tm);
  // tm_sec can be 60 during a leap second, which EncodeTime would reject with an exception, so it
  // is held at 59.
  return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                        std::min(tm.tm_sec, 59), msec);
}

// ---- FormatDateTime ----

struct DateParts {
  int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0, dow = 0;
};

bool startsWithNoCase(std::string_view s, size_t i, std::string_view word) {
  return i + word.size() <= s.size() && SameText(s.substr(i, word.size()), word);
}

// An am/pm specifier from position i on (quoted text skipped) makes h the 12-hour clock.
bool twelveHourAhead(std::string_view f, size_t i) {
  for (; i < f.size(); ++i) {
    char c = f[i];
    if (c == '\'' || c == '"') {
      size_t close = f.find(c, i + 1);
      if (close == std::string_view::npos) return false;
      i = close;
    } else if (startsWithNoCase(f, i, "am/pm") || startsWithNoCase(f, i, "a/p") ||
               startsWithNoCase(f, i, "ampm")) {
      return true;
    }
  }
  return false;
}

void appendNumber(std::string& out, int value, int digits) {
  std::string n = std::to_string(value);
  if (int(n.size()) < digits) out.append(size_t(digits) - n.size(), '0');
  out += n;
}

// Takes the format run by run: a letter repeated in either case is one specifier whose length
// picks the style. Settings such as ShortDateFormat are expanded by a recursive call with the same
// parts.
void appendFormat(std::string& out, std::string_view f, const DateParts& p, int level) {
  const TFormatSettings& fs = FormatSettings();
  auto nested = [&](std::string_view sub) {
    // Ends the recursion when a settings format refers to itself, such as a ShortDateFormat that
    // contains ddddd. At level 2 nested formats expand to nothing.
    if (level < 2) appendFormat(out, sub, p, level + 1);
  };
  char lastToken = ' ';
  size_t i = 0;
  while (i < f.size()) {
    char c = f[i];
    char token = char(std::toupper(static_cast<unsigned char>(c)));
    bool letter = token >= 'A' && token <= 'Z';
    if (letter) {
      // M means minutes when the previous letter run was H; separators and quoted text in between
      // do not matter. In "h:m m" the first m sets lastToken to N, so the second one is the month.
      if (token == 'M' && lastToken == 'H') token = 'N';
      lastToken = token;
    }
    size_t count = 1;
    if (letter)
      while (i + count < f.size() && std::toupper(static_cast<unsigned char>(f[i + count])) ==
                                         std::toupper(static_cast<unsigned char>(c)))
        ++count;
    size_t next = i + count;
    switch (token) {
      case 'Y':
        if (count <= 2)
          appendNumber(out, p.year % 100, 2);
        else
          appendNumber(out, p.year, 4);
        break;
      case 'E': appendNumber(out, p.year % 100, 2); break;
      case 'M':
        if (count <= 2)
          appendNumber(out, p.month, int(count));
        else if (p.month >= 1 && p.month <= 12)
          out += count == 3 ? fs.ShortMonthNames[p.month - 1] : fs.LongMonthNames[p.month - 1];
        break;
      case 'D':
        if (count <= 2) {
          appendNumber(out, p.day, int(count));
        } else if (count <= 4) {
          if (p.dow >= 1)
            out += count == 3 ? fs.ShortDayNames[p.dow - 1] : fs.LongDayNames[p.dow - 1];
        } else {
          nested(count == 5 ? fs.ShortDateFormat : fs.LongDateFormat);
        }
        break;
      case 'H': {
        int h = p.hour;
        // Looks only at the text after this run, so the marker has to follow the hour. Hours 0 and
        // 12 both show as 12, and 15 shows as 3.
        if (twelveHourAhead(f, next)) {
          h %= 12;
          if (h == 0) h = 12;
        }
        appendNumber(out, h, count == 1 ? 1 : 2);
        break;
      }
      case 'N': appendNumber(out, p.min, count == 1 ? 1 : 2); break;
      case 'S': appendNumber(out, p.sec, count == 1 ? 1 : 2); break;
      case 'Z': appendNumber(out, p.msec, count <= 2 ? 1 : 3); break;
      case 'T': nested(count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat); break;
      case 'C':
        nested(fs.ShortDateFormat);
        if (p.hour || p.min || p.sec || p.msec) {
          out += ' ';
          nested(fs.LongTimeFormat);
        }
        break;
      case 'A': {
        bool pm = p.hour >= 12;
        if (startsWithNoCase(f, i, "am/pm")) {
          out.append(f.substr(pm ? i + 3 : i, 2));
          next = i + 5;
        } else if (startsWithNoCase(f, i, "a/p")) {
          out += f[pm ? i + 2 : i];
          next = i + 3;
        } else if (startsWithNoCase(f, i, "ampm")) {
          out += pm ? fs.TimePMString : fs.TimeAMString;
          next = i + 4;
        } else {
          out += c;
          next = i + 1;
        }
        break;
      }
      case '/': out += fs.DateSeparator; break;
      case ':': out += fs.TimeSeparator; break;
      case '\'':
      case '"': {
        size_t close = f.find(c, i + 1);
        size_t end = close == std::string_view::npos ? f.size() : close;
        out.append(f.substr(i + 1, end - i - 1));
        next = end + 1;
        break;
      }
      default: out.append(f.substr(i, count)); break;
    }
    i = next;
  }
}

// ---- text to date ----

class DateScanner {
 public:
  // Keeps a view, so the text must outlive the scanner. A failed date or time leaves pos where it
  // stopped, which is why a second attempt needs a new scanner.
  explicit DateScanner(std::string_view s) : s_(s) {}

  size_t pos = 0;

  bool atEnd() {
    skipBlanks();
    return pos >= s_.size();
  }

  void skipBlanks() {
    while (pos < s_.size() && s_[pos] == ' ') ++pos;
  }

  // Up to four digits.
  bool number(int& value, int& digits) {
    skipBlanks();
    value = 0;
    digits = 0;
    while (pos < s_.size() && digits < 4 && s_[pos] >= '0' && s_[pos] <= '9') {
      value = value * 10 + (s_[pos++] - '0');
      ++digits;
    }
    return digits > 0;
  }

  bool character(char c) {
    skipBlanks();
    if (pos < s_.size() && s_[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }

  bool word(std::string_view w) {
    skipBlanks();
    if (w.empty() || !startsWithNoCase(s_, pos, w)) return false;
    pos += w.size();
    return true;
  }

  // month/day[/year], in the order of the short date format; a missing year is this year's.
  bool date(TDateTime& out) {
    const char sep = FormatSettings().DateSeparator;
    int month, day, year, len, yearLen = 0;
    if (!number(month, len) || !character(sep) || !number(day, len)) return false;
    if (character(sep)) {
      if (!number(year, yearLen)) return false;
    } else {
      int m, d;
      DecodeDate(Now(), year, m, d);
      yearLen = 4;
    }
    // A year typed with one or two digits is widened: 49 becomes 2049 and 50 becomes 1950. The
    // current year taken from Now has yearLen 4 and is left alone.
    if (yearLen <= 2) year += year < 50 ? 2000 : 1900;
    return TryEncodeDate(year, month, day, out);
  }

  // hh[:nn[:ss[.zzz]]] with AM/PM before or after.
  bool time(TDateTime& out) {
    const TFormatSettings& fs = FormatSettings();
    int baseHour = -1;
    auto amPm = [&] {
      if (word(fs.TimeAMString) || word("AM"))
        baseHour = 0;
      else if (word(fs.TimePMString) || word("PM"))
        baseHour = 12;
    };
    amPm();
    int hour, min = 0, sec = 0, msec = 0, len;
    if (!number(hour, len)) return false;
    if (character(fs.TimeSeparator)) {
      if (!number(min, len)) return false;
      if (character(fs.TimeSeparator)) {
        if (!number(sec, len)) return false;
        if (character(fs.DecimalSeparator) && !number(msec, len)) return false;
      }
    }
    if (baseHour < 0) amPm();
    if (baseHour >= 0) {
      // With a marker the hour must be 1 to 12. Turning 12 into 0 before the base is added makes
      // 12 AM 0, 12 PM 12 and 3 PM 15.
      if (hour == 0 || hour > 12) return false;
      if (hour == 12) hour = 0;
      hour += baseHour;
    }
    return TryEncodeTime(hour, min, sec, msec, out);
  }

 private:
  std::string_view s_;
};

TDateTime combine(TDateTime date, TDateTime time) { return date >= 0 ? date + time : date - time; }

}  // namespace
}  // namespace rtl_detail

using namespace rtl_detail;

bool IsLeapYear(int year) { return leap(year); }

int DaysInAMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  const int* before = kDaysBeforeMonth[leap(year) ? 1 : 0];
  return before[month] - before[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInAMonth(year, month))
    return false;
  // Counts the full years before this one and their leap days. For 1899-12-30 y is 1898, and
  // 692770 + 474 - 18 + 4 + 334 + 29 = 693593, so out is 0.
  int64_t y = year - 1;
  int64_t n = y * 365 + y / 4 - y / 100 + y / 400 +
              kDaysBeforeMonth[leap(year) ? 1 : 0][month - 1] + day - 1;
  out = double(n - kDaysBefore1899);
  return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out) {
  if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 ||
      msec >= 1000)
    return false;
  out = double(((int64_t(hour) * 60 + min) * 60 + sec) * 1000 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime d;
  if (!TryEncodeDate(year, month, day, d)) throw EConvertError("Invalid argument to date encode");
  return d;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime t;
  if (!TryEncodeTime(hour, min, sec, msec, t))
    throw EConvertError("Invalid argument to time encode");
  return t;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
  return combine(EncodeDate(year, month, day), EncodeTime(hour, min, sec, msec));
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  Stamp s = toStamp(dt);
  int64_t n = s.day + kDaysBefore1899;
  // A value outside the years 1 to 9999 gives 0/0/0 instead of an exception, so FormatDateTime can
  // still print it.
  if (!s.valid || n < 0 || n > kLastDay) {
    year = month = day = 0;
    return;
  }
  civilFromDays(n, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
  Stamp s = toStamp(dt);
  int64_t ms = s.msec;
  hour = int(ms / 3600000);
  min = int(ms / 60000 % 60);
  sec = int(ms / 1000 % 60);
  msec = int(ms % 1000);
}

void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec) {
  DecodeDate(dt, year, month, day);
  DecodeTime(dt, hour, min, sec, msec);
}

int DayOfWeek(TDateTime dt) {
  Stamp s = toStamp(dt);
  int64_t n = s.day + kDaysBefore1899;
  if (!s.valid || n < 0) return 0;
  // 0001-01-01 is day 0 and a Monday, hence the shift by one: n = 0 gives 2. For 1899-12-30,
  // 693594 % 7 + 1 gives 7, a Saturday.
  return int((n + 1) % 7 + 1);
}

// The lock covers just the copy of the pointer. The hook runs outside it, so it may call
// SetNowHook without a deadlock, and a hook replaced meanwhile lives until its call returns.
TDateTime Now() {
  std::shared_ptr<const std::function<TDateTime()>> hook;
  {
    std::lock_guard<std::mutex> lock(hookMutex());
    hook = hookSlot();
  }
  return hook ? (*hook)() : systemNow();
}

TDateTime Date() { return std::trunc(Now()); }

// One clock reading serves both terms. Calling Date and Time separately takes two readings, which
// can fall on either side of midnight.
TDateTime Time() {
  TDateTime now = Now();
  return std::fabs(now - std::trunc(now));
}

void SetNowHook(std::function<TDateTime()> hook) {
  auto p = hook ? std::make_shared<const std::function<TDateTime()>>(std::move(hook)) : nullptr;
  std::lock_guard<std::mutex> lock(hookMutex());
  hookSlot() = std::move(p);
}

std::string FormatDateTime(std::string_view format, TDateTime dt) {
  DateParts p;
  DecodeDateTime(dt, p.year, p.month, p.day, p.hour, p.min, p.sec, p.msec);
  p.dow = DayOfWeek(dt);
  std::string out;
  appendFormat(out, format.empty() ? std::string_view("c") : format, p, 0);
  return out;
}

std::string DateTimeToStr(TDateTime dt) { return FormatDateTime("c", dt); }
std::string DateToStr(TDateTime dt) { return FormatDateTime("ddddd", dt); }
std::string TimeToStr(TDateTime dt) { return FormatDateTime("tt", dt); }

// A date is tried first, alone or followed by a time. Text such as 10:30 fails at the date
// separator and is then read from its start as a time. On failure out is untouched.
bool TryStrToDateTime(std::string_view s, TDateTime& out) {
  DateScanner scan(s);
  TDateTime date = 0, time = 0;
  if (scan.date(date) && (scan.atEnd() || (scan.time(time) && scan.atEnd()))) {
    out = combine(date, time);
    return true;
  }
  DateScanner timeOnly(s);
  if (timeOnly.time(time) && timeOnly.atEnd()) {
    out = time;
    return true;
  }
  return false;
}

bool TryStrToDate(std::string_view s, TDateTime& out) {
  DateScanner scan(s);
  TDateTime date = 0;
  if (!scan.date(date) || !scan.atEnd()) return false;
  out = date;
  return true;
}

TDateTime StrToDateTime(std::string_view s) {
  TDateTime dt;
  if (!TryStrToDateTime(s, dt))
    throw EConvertError("'" + std::string(s) + "' is not a valid date and time");
  return dt;
}

TDateTime StrToDate(std::string_view s) {
  TDateTime dt;
  if (!TryStrToDate(s, dt)) throw EConvertError("'" + std::string(s) + "' is not a valid date");
  return dt;
}

TDateTime IncMilliSecond(TDateTime dt, int64_t n) { return addMilliseconds(dt, n); }
TDateTime IncSecond(TDateTime dt, int64_t n) {
  return addMilliseconds(dt, saturatingProduct(n, 1000));
}
TDateTime IncMinute(TDateTime dt, int64_t n) {
  return addMilliseconds(dt, saturatingProduct(n, 60000));
}
TDateTime IncHour(TDateTime dt, int64_t n) {
  return addMilliseconds(dt, saturatingProduct(n, 3600000));
}
TDateTime IncDay(TDateTime dt, int n) { return addMilliseconds(dt, int64_t(n) * kMSecsPerDay); }

// Subtracting the doubles would be wrong across the base date: -1.25 and 0.25 differ by 1.5, yet
// they are both 06:00 on neighbouring days. In linear form the distance is 21600000 + 64800000 =
// 86400000 ms.
int64_t MilliSecondsBetween(TDateTime a, TDateTime b) {
  int64_t d = toLinear(a) - toLinear(b);
  return d < 0 ? -d : d;
}
int64_t SecondsBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 1000; }
int64_t MinutesBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 60000; }

// Rounds to the nearest second, halves upwards. The remainder is made non-negative first: -400 ms
// becomes s = -1 and r = 600, which gives 0, while -600 ms ends at -1.
int64_t DateTimeToUnix(TDateTime dt) {
  int64_t ms = toLinear(dt) - int64_t(kUnixDays) * kMSecsPerDay;
  int64_t s = ms / 1000, r = ms % 1000;
  if (r < 0) {
    --s;
    r += 1000;
  }
  return r >= 500 ? s + 1 : s;
}

TDateTime UnixToDateTime(int64_t seconds) { return IncSecond(kUnixDays, seconds); }
