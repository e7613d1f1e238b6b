// Integer, float and boolean texts in both directions.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace rtl_detail {
namespace {

// Counts control characters such as tab and line feed as blanks too. The cast keeps bytes from
// 0x80 up from turning negative and passing as blanks where char is signed.
bool isNumberBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isNumberBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isNumberBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Decimal within [-2^(bits-1), 2^(bits-1)-1]; hexadecimal up to 2^bits-1, taken as the
// two's complement of that width ("$FFFFFFFF" is -1 for 32 bits).
bool parseInteger(std::string_view s, int bits, int64_t& out) {
  // The sign comes before any hexadecimal prefix, so "-$10" gives -16, while "- 5" fails because
  // blanks are removed only at the ends. On failure out keeps its old value.
  s = trimBlanks(s);
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  bool hex = false;
  if (!s.empty() && s[0] == '$') {
    hex = true;
    s.remove_prefix(1);
  } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    hex = true;
    s.remove_prefix(2);
  } else if (!s.empty() && (s[0] == 'x' || s[0] == 'X')) {
    hex = true;
    s.remove_prefix(1);
  }
  // Refuses empty text, a lone sign and a prefix without digits.
  if (s.empty()) return false;
  // The 64-bit case is separate because shifting a 64-bit value by 64 is undefined.
  const uint64_t mask = bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
  uint64_t v = 0;
  if (hex) {
    for (char c : s) {
      int d = HexDigitValue(c);
      // Another digit would push bits out of the width. For 32 bits the bound is $0FFFFFFF, so a
      // ninth significant digit is refused while leading zeros pass.
      if (d < 0 || v > (mask >> 4)) return false;
      v = (v << 4) | uint64_t(d);
    }
    if (negative) v = (0 - v) & mask;
    // sign-extend from `bits`
    if (bits < 64 && (v >> (bits - 1)) & 1) v |= ~mask;
    out = int64_t(v);
    return true;
  }
  // The negative side reaches one further: for 32 bits the limit is 2147483647, or 2147483648
  // after a minus sign.
  const uint64_t limit = (uint64_t(1) << (bits - 1)) - (negative ? 0 : 1);
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    unsigned d = unsigned(c - '0');
    // Tests v * 10 + d against the limit without computing it, so nothing can overflow. With limit
    // 2147483647 and v 214748364, the digit 7 passes, but 8 gives a bound of 214748363 and fails.
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  // Negating while still unsigned lets the lowest 64-bit value through, whose magnitude has no
  // positive int64_t.
  out = negative ? int64_t(0 - v) : int64_t(v);
  return true;
}

[[noreturn]] void invalidInteger(std::string_view s) {
  throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
}

}  // namespace
}  // namespace rtl_detail

using namespace rtl_detail;

std::string IntToStr(int64_t value) {
  // The longest 64-bit decimal text takes 20 characters. to_chars writes no terminator, so the
  // returned pointer marks the end.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

std::string UIntToStr(uint64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

// Negative values in the 32-bit range are taken as Integer values: IntToHex(-1, 4) = "FFFFFFFF".
std::string IntToHex(int64_t value, int digits) {
  uint64_t v =
      value < 0 && value >= std::numeric_limits<int32_t>::min() ? uint32_t(value) : uint64_t(value);
  static const char hexDigits[] = "0123456789ABCDEF";
  std::string s;
  // The loop runs at least once, so zero gives "0" instead of an empty text.
  do {
    s.insert(s.begin(), hexDigits[v & 15]);
    v >>= 4;
  } while (v);
  // digits is a minimum width: 255 with 4 gives "00FF", and longer results are never cut.
  if (digits > int(s.size())) s.insert(0, size_t(digits) - s.size(), '0');
  return s;
}

bool TryStrToInt(std::string_view s, int32_t& out) {
  int64_t v = 0;
  if (!parseInteger(s, 32, v)) return false;
  out = int32_t(v);
  return true;
}

int32_t StrToInt(std::string_view s) {
  int32_t v = 0;
  if (!TryStrToInt(s, v)) invalidInteger(s);
  return v;
}

// The default stands in for malformed and out-of-range text alike.
int32_t StrToIntDef(std::string_view s, int32_t def) {
  int32_t v = 0;
  return TryStrToInt(s, v) ? v : def;
}

bool TryStrToInt64(std::string_view s, int64_t& out) { return parseInteger(s, 64, out); }

int64_t StrToInt64(std::string_view s) {
  int64_t v = 0;
  if (!TryStrToInt64(s, v)) invalidInteger(s);
  return v;
}

int64_t StrToInt64Def(std::string_view s, int64_t def) {
  int64_t v = 0;
  return TryStrToInt64(s, v) ? v : def;
}

// [blanks][+|-]digits[.digits][(E|e)[+|-]digits][blanks], at least one mantissa digit.
bool TryStrToFloat(std::string_view s, double& out) {
  // Checks the syntax by hand and rebuilds the number in text with "." as the separator, the only
  // one from_chars accepts.
  s = trimBlanks(s);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  auto isDigit = [&](size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
  std::string text;
  size_t intStart = i;
  while (isDigit(i)) text += s[i++];
  size_t intDigits = i - intStart;
  size_t fracDigits = 0;
  // The separator is the one in FormatSettings; when that is a comma, "1.5" stops here and fails
  // the end-of-text test below.
  if (i < s.size() && s[i] == FormatSettings().DecimalSeparator) {
    ++i;
    text += '.';
    while (isDigit(i)) {
      text += s[i++];
      ++fracDigits;
    }
  }
  if (intDigits + fracDigits == 0) return false;
  // Capped at 100000 while it is read, so a long run of exponent digits cannot overflow it.
  long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNegative = s[i++] == '-';
    // An exponent mark needs a digit after it, so "1e" and "1e+" fail.
    if (!isDigit(i)) return false;
    while (isDigit(i)) exponent = std::min(exponent * 10 + (s[i++] - '0'), 100000L);
    if (expNegative) exponent = -exponent;
  }
  if (i != s.size()) return false;
  // Turns ".5" into "0.5", and the next step turns "5." into "5".
  if (intDigits == 0) text.insert(0, "0");
  if (fracDigits == 0 && !text.empty() && text.back() == '.') text.pop_back();
  text += 'e' + std::to_string(exponent);
  double v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars reports too large and too small with the same code and leaves v unchanged, so the
  // decimal magnitude has to tell them apart.
  if (res.ec == std::errc::result_out_of_range) {
    // Too small gives zero, too large is no value.
    size_t first = text.find_first_of("123456789");
    size_t point = text.find('.');
    if (point == std::string::npos || point > text.find('e')) point = text.find('e');
    // Adds the place of the first nonzero digit to the exponent: "1e400" gives 401 and is refused,
    // "1e-400" gives -399 and becomes zero.
    long magnitude = exponent + (first < point ? long(point - first) : -long(first - point - 1));
    if (magnitude > 0) return false;
    v = 0;
  } else if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(v)) {
    return false;
  }
  out = negative ? -v : v;
  return true;
}

double StrToFloat(std::string_view s) {
  double v = 0;
  if (!TryStrToFloat(s, v))
    throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
  return v;
}

double StrToFloatDef(std::string_view s, double def) {
  double v = 0;
  return TryStrToFloat(s, v) ? v : def;
}

std::string BoolToStr(bool b, bool useBoolStrs) {
  if (useBoolStrs) return b ? "True" : "False";
  // TryStrToBool reads both numbers back correctly, since it takes any nonzero value as true.
  return b ? "-1" : "0";
}

// The words must match without surrounding blanks, but the numeric route trims: " 1 " is true
// while " True " fails.
bool TryStrToBool(std::string_view s, bool& out) {
  if (SameText(s, "True")) {
    out = true;
    return true;
  }
  if (SameText(s, "False")) {
    out = false;
    return true;
  }
  double v = 0;
  if (!TryStrToFloat(s, v)) return false;
  // "0.5" is true, yet "1e-400" is false because it has already become zero.
  out = v != 0;
  return true;
}

bool StrToBool(std::string_view s) {
  bool b = false;
  if (!TryStrToBool(s, b))
    throw EConvertError("'" + std::string(s) + "' is not a valid boolean value");
  return b;
}

bool StrToBoolDef(std::string_view s, bool def) {
  bool b = false;
  return TryStrToBool(s, b) ? b : def;
}

// The -1 for other characters is what parseInteger uses to reject a bad hexadecimal digit.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
