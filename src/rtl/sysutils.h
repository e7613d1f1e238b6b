#pragma once
// Text, number and formatting routines with fixed format settings: "." decimal separator,
// "," thousands, "/" date separator, ":" time separator; never the machine's locale.
// Strings are 8-bit (Windows-1252); positions in the classic style are 1-based where noted.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "mm/dd/yy";
  std::string LongDateFormat = "dddd, mmmm d, yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::string CurrencyString = "$";
  uint8_t CurrencyFormat = 0;  // "$1"
  uint8_t NegCurrFormat = 0;   // "($1)"
  uint8_t CurrencyDecimals = 2;
  std::string ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string LongMonthNames[12] = {"January",   "February", "March",    "April",
                                    "May",       "June",     "July",     "August",
                                    "September", "October",  "November", "December"};
  std::string ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::string LongDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
};
// The fixed settings every text form uses.
const TFormatSettings& FormatSettings();

// One argument of Format ("array of const").
struct TVarRec {
  std::variant<int64_t, uint64_t, double, std::string, const void*, bool, char> v;
  TVarRec(int x) : v(int64_t(x)) {}
  TVarRec(long x) : v(int64_t(x)) {}
  TVarRec(long long x) : v(int64_t(x)) {}
  TVarRec(unsigned x) : v(int64_t(x)) {}
  TVarRec(unsigned long x) : v(uint64_t(x)) {}
  TVarRec(unsigned long long x) : v(uint64_t(x)) {}
  TVarRec(short x) : v(int64_t(x)) {}
  TVarRec(unsigned short x) : v(int64_t(x)) {}
  TVarRec(unsigned char x) : v(int64_t(x)) {}
  TVarRec(signed char x) : v(int64_t(x)) {}
  TVarRec(double x) : v(x) {}
  TVarRec(float x) : v(double(x)) {}
  TVarRec(long double x) : v(double(x)) {}
  TVarRec(bool x) : v(x) {}
  TVarRec(char x) : v(x) {}
  TVarRec(const char* s) : v(std::string(s ? s : "")) {}
  TVarRec(std::string s) : v(std::move(s)) {}
  TVarRec(std::string_view s) : v(std::string(s)) {}
  TVarRec(const void* p) : v(p) {}
};

// Format: %d %u %x %e %f %g %n %m %p %s with [index:][-][width][.precision], '*' for
// width or precision taken from the arguments, %% for a percent sign. A mismatch raises
// EConvertError "Format '<fmt>' invalid or incompatible with argument".
std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args);
inline std::string Format(std::string_view fmt) { return Format(fmt, {}); }

std::string IntToStr(int64_t value);
std::string UIntToStr(uint64_t value);
std::string IntToHex(int64_t value, int digits);  // upper case, at least `digits` digits
// The value of one hexadecimal digit (either case), -1 for any other character.
int HexDigitValue(char c);
// Decimal, or hexadecimal with "$", "0x" or "x" prefix; leading/trailing blanks allowed.
// Raises EConvertError "'<s>' is not a valid integer value" (also when out of range).
int32_t StrToInt(std::string_view s);
int32_t StrToIntDef(std::string_view s, int32_t def);
bool TryStrToInt(std::string_view s, int32_t& out);
int64_t StrToInt64(std::string_view s);
int64_t StrToInt64Def(std::string_view s, int64_t def);
bool TryStrToInt64(std::string_view s, int64_t& out);

// 15 significant digits, general format: "1.5", "0.1", "1E20", "1.23456789012346E-5".
std::string FloatToStr(double value);
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);
// FormatFloat picture: "0", "#", ".", ",", "E+", "E-", quoted literals, ";" sections.
std::string FormatFloat(std::string_view picture, double value);
// Raises EConvertError "'<s>' is not a valid floating point value".
double StrToFloat(std::string_view s);
double StrToFloatDef(std::string_view s, double def);
bool TryStrToFloat(std::string_view s, double& out);

// BoolToStr(true) = "-1", BoolToStr(false) = "0"; with useBoolStrs "True"/"False".
std::string BoolToStr(bool b, bool useBoolStrs = false);
// Accepts "True"/"False" (any case) and numbers (non-zero is true);
// raises EConvertError "'<s>' is not a valid boolean value".
bool StrToBool(std::string_view s);
bool StrToBoolDef(std::string_view s, bool def);
bool TryStrToBool(std::string_view s, bool& out);

// Case mapping on the fixed Windows-1252 table (Ansi*) or ASCII only (UpperCase/LowerCase).
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
int CompareStr(std::string_view a, std::string_view b);   // <0, 0, >0, case-sensitive
int CompareText(std::string_view a, std::string_view b);  // ASCII case-insensitive
bool SameText(std::string_view a, std::string_view b);
// On the Windows-1252 table: accented letters sort with their base letter.
int AnsiCompareStr(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);

std::string Trim(std::string_view s);  // removes characters <= ' ' at both ends
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string QuotedStr(std::string_view s);  // 'it''s'
std::string AnsiQuotedStr(std::string_view s, char quote);
std::string AnsiDequotedStr(std::string_view s, char quote);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
std::string StringReplace(std::string_view s, std::string_view oldPattern,
                          std::string_view newPattern, unsigned flags);
// 1-based position of sub in s, 0 when absent.
int Pos(std::string_view sub, std::string_view s, int offset = 1);
// Copy with a 1-based index; out-of-range parts are clipped.
std::string Copy(std::string_view s, int index, int count);
std::string StringOfChar(char c, int count);
