#pragma once
// Currency: a fixed-point number, a 64-bit integer scaled by 10000 (four decimals).
// Texts use "." as the decimal separator, never the machine's locale.
#include <cmath>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/exception.h"

struct Currency {
  static constexpr int64_t Scale = 10000;

  int64_t Value = 0;  // the amount times 10000

  constexpr Currency() = default;
  // Rounds to four decimals, halves to even; a value outside the range raises EInvalidOp.
  explicit Currency(double d) {
    double scaled = std::nearbyint(d * double(Scale));
    if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
      throw EInvalidOp("Invalid floating point operation");
    Value = int64_t(scaled);
  }
  static constexpr Currency FromRaw(int64_t raw) {
    Currency c;
    c.Value = raw;
    return c;
  }
  double ToDouble() const { return double(Value) / double(Scale); }

  friend constexpr bool operator==(const Currency&, const Currency&) = default;
  friend constexpr auto operator<=>(const Currency&, const Currency&) = default;
};

inline constexpr Currency MinCurrency = Currency::FromRaw(INT64_MIN);
inline constexpr Currency MaxCurrency = Currency::FromRaw(INT64_MAX);

// "12.5", "-0.0001", "100": up to four decimals, no trailing zeros, no thousands separators.
inline std::string CurrToStr(Currency c) {
  uint64_t mag = c.Value < 0 ? 0 - uint64_t(c.Value) : uint64_t(c.Value);
  std::string s = std::to_string(mag / uint64_t(Currency::Scale));
  if (uint64_t frac = mag % uint64_t(Currency::Scale)) {
    std::string digits = std::to_string(frac);
    digits.insert(0, 4 - digits.size(), '0');
    digits.erase(digits.find_last_not_of('0') + 1);
    s += '.';
    s += digits;
  }
  if (c.Value < 0) s.insert(0, 1, '-');
  return s;
}

// Parses an optional sign, digits with an optional "." fraction and an optional exponent
// ("1.5", "-.25", "1E3"), blanks allowed at both ends; digits past the fourth decimal are
// rounded half to even. False for any other text and for values outside the range.
inline bool TryStrToCurr(std::string_view s, Currency& out) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  s = s.substr(b, e - b);
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  std::string digits;
  int fracLen = 0;
  bool anyDigit = false, inFrac = false;
  for (; i < s.size(); ++i) {
    char ch = s[i];
    if (ch >= '0' && ch <= '9') {
      anyDigit = true;
      if (!(digits.empty() && ch == '0')) digits += ch;  // leading zeros carry no value
      if (inFrac) ++fracLen;
    } else if (ch == '.' && !inFrac) {
      inFrac = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return false;
  int exp10 = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool expNeg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNeg = s[i++] == '-';
    if (i >= s.size()) return false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
      if (exp10 < 100000) exp10 = exp10 * 10 + (s[i] - '0');
    if (expNeg) exp10 = -exp10;
  }
  if (i != s.size()) return false;
  // Leading zeros of the fraction were dropped from `digits` but still count in fracLen.
  long shift = long(exp10) - fracLen + 4;  // value = digits * 10^shift
  using u128 = unsigned __int128;
  const u128 limit = u128(INT64_MAX) + (neg ? 1 : 0);
  u128 q = 0;
  long keep = long(digits.size()) + (shift < 0 ? shift : 0);
  for (long k = 0; k < keep; ++k) {
    q = q * 10 + unsigned(digits[size_t(k)] - '0');
    if (q > limit) return false;
  }
  if (shift > 0 && q != 0) {
    for (long k = 0; k < shift; ++k) {
      q *= 10;
      if (q > limit) return false;
    }
  } else if (shift < 0 && keep >= 0) {
    // Round on the dropped digits: above half up, exactly half to even.
    size_t first = size_t(keep);
    if (first < digits.size()) {
      char d = digits[first];
      bool rest = digits.find_first_not_of('0', first + 1) != std::string::npos;
      if (d > '5' || (d == '5' && (rest || (q & 1)))) ++q;
      if (q > limit) return false;
    }
  }
  out.Value = neg ? int64_t(0 - uint64_t(q)) : int64_t(uint64_t(q));
  return true;
}

// Raises EConvertError "'<s>' is not a valid floating point value".
inline Currency StrToCurr(std::string_view s) {
  Currency c;
  if (!TryStrToCurr(s, c))
    throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
  return c;
}
