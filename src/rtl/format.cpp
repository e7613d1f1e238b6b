// Float texts (FloatToStr, FloatToStrF, FormatFloat) and Format, on the fixed settings.
// Every float text starts from the value's correctly rounded 18-digit decimal form, which is
// then rounded once more, half away from zero, to the digits the text asks for.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

// The one settings object is built on first use and is const, so callers may keep the reference
// and read it from several threads.
const TFormatSettings& FormatSettings() {
  static const TFormatSettings settings;
  return settings;
}

namespace rtl_detail {
namespace {

constexpr int kMaxDigits = 18;
constexpr int kNoDecimalLimit = 9999;

// value = (negative ? -1 : 1) * 0.digits * 10^exponent; digits has no trailing zeros and is
// empty for zero (which is never negative).
struct DecimalDigits {
  bool negative = false;
  int exponent = 0;
  std::string digits;
  bool zero() const { return digits.empty(); }
};

// |value| rounded to at most `precision` significant digits and `decimals` digits after the point.
DecimalDigits toDecimal(double value, int precision, int decimals = kNoDecimalLimit) {
  DecimalDigits r;
  double a = std::fabs(value);
  if (a == 0 || !std::isfinite(a)) return r;
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, kMaxDigits - 1);
  std::string d;
  const char* p = buf;
  for (; p < res.ptr && *p != 'e'; ++p)
    if (*p != '.') d.push_back(*p);
  int e10 = 0;
  // from_chars accepts no leading plus, so it is stepped over. The point then moves in front of
  // the first digit, which adds 1: 1.5e+00 is held as digits 15 with exponent 1.
  std::from_chars(p + 1 + (p[1] == '+'), res.ptr, e10);
  r.exponent = e10 + 1;
  // The number of digits to keep is the tightest of three limits. At 2 decimals 1234.5 has
  // exponent 4 and may keep 6, while 0.0004 has exponent -3, so n is -1 and the result is zero.
  long n = std::min<long>({long(precision), long(r.exponent) + decimals, long(kMaxDigits)});
  if (n < 0) return DecimalDigits{};
  // No digit is kept, but the first one decides whether the last place becomes 1. At 2 decimals
  // 0.005 turns into digit 1 with exponent -1, which is 0.01, and 0.004 gives zero.
  if (n == 0) {
    if (d[0] < '5') return DecimalDigits{};
    d = "1";
    ++r.exponent;
  } else {
    bool up = n < long(d.size()) && d[n] >= '5';
    d.resize(n);
    // The carry runs through trailing nines. At 2 decimals 9.996 keeps 999, which becomes 1000
    // with the exponent raised from 1 to 2; once the zeros are dropped the digits are just 1,
    // meaning ten.
    if (up) {
      long i = n - 1;
      while (i >= 0 && d[i] == '9') d[i--] = '0';
      if (i < 0) {
        d.insert(d.begin(), '1');
        ++r.exponent;
      } else {
        ++d[i];
      }
    }
  }
  while (!d.empty() && d.back() == '0') d.pop_back();
  if (d.empty()) return DecimalDigits{};
  r.digits = std::move(d);
  // Reached only by a nonzero result, so a small negative value that rounds to zero shows no minus
  // sign.
  r.negative = std::signbit(value);
  return r;
}

// Positions outside the digits read as 0. Past the end these are the dropped trailing zeros, and
// before the start the zeros between the point and the first digit, as in 0.05.
char digitAt(const DecimalDigits& d, long i) {
  return i >= 0 && i < long(d.digits.size()) ? d.digits[i] : '0';
}

std::string exponentText(int e, int minDigits, bool plusSign) {
  std::string n = std::to_string(std::abs(e));
  if (int(n.size()) < minDigits) n.insert(0, minDigits - n.size(), '0');
  if (e < 0) return "-" + n;
  return plusSign ? "+" + n : n;
}

std::string groupThousands(const std::string& intPart) {
  std::string out;
  size_t n = intPart.size();
  for (size_t i = 0; i < n; ++i) {
    out += intPart[i];
    size_t right = n - 1 - i;
    if (right > 0 && right % 3 == 0) out += FormatSettings().ThousandSeparator;
  }
  return out;
}

std::string specialText(double value) {
  if (std::isnan(value)) return "NAN";
  return value > 0 ? "INF" : "-INF";
}

std::string generalText(double value, int precision, int expDigits) {
  DecimalDigits d = toDecimal(value, precision);
  if (d.zero()) return "0";
  std::string out = d.negative ? "-" : "";
  if (d.exponent > precision || d.exponent < -3) {
    out += d.digits[0];
    if (d.digits.size() > 1) out += FormatSettings().DecimalSeparator + d.digits.substr(1);
    return out + "E" + exponentText(d.exponent - 1, expDigits, false);
  }
  if (d.exponent <= 0) {
    return out + "0" + FormatSettings().DecimalSeparator + std::string(-d.exponent, '0') + d.digits;
  }
  for (int i = 0; i < d.exponent; ++i) out += digitAt(d, i);
  if (long(d.digits.size()) > d.exponent)
    out += FormatSettings().DecimalSeparator + d.digits.substr(d.exponent);
  return out;
}

// Shows exactly precision significant digits, zeros included, and signs the exponent either way:
// 1234.5 with precision 3 and 2 exponent digits is 1.23E+03.
std::string exponentFormText(double value, int precision, int expDigits) {
  DecimalDigits d = toDecimal(value, precision);
  std::string out = d.negative ? "-" : "";
  out += d.zero() ? '0' : d.digits[0];
  if (precision > 1) {
    out += FormatSettings().DecimalSeparator;
    for (int i = 1; i < precision; ++i) out += digitAt(d, i);
  }
  return out + "E" + exponentText(d.zero() ? 0 : d.exponent - 1, expDigits, true);
}

// The amount comes in without a sign; for negative values NegCurrFormat places the minus or the
// brackets. Codes without a case, 0 among them, take the default.
std::string currencyText(const std::string& amount, bool negative) {
  const TFormatSettings& fs = FormatSettings();
  const std::string& c = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 1: return amount + c;
      case 2: return c + " " + amount;
      case 3: return amount + " " + c;
      default: return c + amount;
    }
  }
  switch (fs.NegCurrFormat) {
    case 1: return "-" + c + amount;
    case 2: return c + "-" + amount;
    case 3: return c + amount + "-";
    case 4: return "(" + amount + c + ")";
    case 5: return "-" + amount + c;
    case 6: return amount + "-" + c;
    case 7: return amount + c + "-";
    case 8: return "-" + amount + " " + c;
    case 9: return "-" + c + " " + amount;
    case 10: return amount + " " + c + "-";
    case 11: return c + " " + amount + "-";
    case 12: return c + " -" + amount;
    case 13: return amount + "- " + c;
    case 14: return "(" + c + " " + amount + ")";
    case 15: return "(" + amount + " " + c + ")";
    default: return "(" + c + amount + ")";
  }
}

std::string fixedText(double value, TFloatFormat format, int precision, int decimals) {
  DecimalDigits d = toDecimal(value, precision, decimals);
  // Tested after rounding, since a carry can add an integer digit. More integer digits than the
  // precision covers would have to be filled with zeros, so the general form is used.
  if (d.exponent > precision) return generalText(value, precision, std::min(decimals, 4));
  std::string intPart;
  for (int i = 0; i < d.exponent; ++i) intPart += digitAt(d, i);
  if (intPart.empty()) intPart = "0";
  if (format != ffFixed) intPart = groupThousands(intPart);
  std::string amount = intPart;
  if (decimals > 0) {
    amount += FormatSettings().DecimalSeparator;
    // The first decimal sits at index d.exponent. For 0.05 that is -1, so two decimals read
    // indexes -1 and 0 and give 05.
    for (int i = 0; i < decimals; ++i) amount += digitAt(d, d.exponent + i);
  }
  if (format == ffCurrency) return currencyText(amount, d.negative);
  return d.negative ? "-" + amount : amount;
}

// ---- FormatFloat pictures ----

struct PictureSection {
  std::string_view text;
  int intPlaces = 0;  // '0'/'#' before the decimal point
  int minInt = 0;     // places from the first '0' before the point on
  int decPlaces = 0;  // '0'/'#' after the point
  int minDec = 0;     // places up to the last '0' after the point
  bool thousands = false;
  bool scientific = false;
};

// Length of the "E+00" group at position i of the picture, 0 when there is none.
size_t exponentGroupLength(std::string_view s, size_t i) {
  if (i + 1 >= s.size() || (s[i] != 'E' && s[i] != 'e') || (s[i + 1] != '+' && s[i + 1] != '-'))
    return 0;
  size_t j = i + 2;
  while (j < s.size() && s[j] == '0') ++j;
  return j - i;
}

// Counts the places that renderSection later fills, so both must treat quotes and the exponent
// group alike. "#,##0.0#" gives intPlaces 4, minInt 1, decPlaces 2, minDec 1 and the thousands
// flag.
PictureSection scanSection(std::string_view text) {
  PictureSection s;
  s.text = text;
  bool afterPoint = false;
  int firstZero = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\'' || c == '"') {
      size_t close = text.find(c, i + 1);
      i = close == std::string_view::npos ? text.size() : close;
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        ++s.decPlaces;
        if (c == '0') s.minDec = s.decPlaces;
      } else {
        if (c == '0' && firstZero < 0) firstZero = s.intPlaces;
        ++s.intPlaces;
      }
    } else if (c == '.') {
      afterPoint = true;
    } else if (c == ',') {
      if (!afterPoint) s.thousands = true;
    } else if (exponentGroupLength(text, i)) {
      s.scientific = true;  // the zeros that follow are the exponent's
      break;
    }
  }
  s.minInt = firstZero < 0 ? 0 : s.intPlaces - firstZero;
  return s;
}

struct PictureDigits {
  std::string intDigits;   // shown integer digits
  std::string fracDigits;  // shown decimals
  int exponent = 0;        // scientific only
};

PictureDigits pictureDigits(const PictureSection& s, double absValue) {
  PictureDigits out;
  // Scientific: every place shows a significant digit and the exponent takes the rest.
  DecimalDigits d = s.scientific
                        ? toDecimal(absValue, std::clamp(s.intPlaces + s.decPlaces, 1, kMaxDigits))
                        : toDecimal(absValue, kMaxDigits, s.decPlaces);
  // Index of the first decimal digit. Under 0.00E+00, 1234.5 is cut to 123, one digit goes before
  // the point, and the exponent is 4 - 1 = 3.
  const long intStart = s.scientific ? s.intPlaces : d.exponent;
  if (s.scientific) out.exponent = d.zero() ? 0 : d.exponent - s.intPlaces;
  std::string allInt;
  for (long i = 0; i < intStart; ++i) allInt += digitAt(d, i);
  // Leading zeros are dropped so that # places stay blank, then added back up to minInt. So 0.5
  // has no integer digit under "#.0" and a 0 under "0.0".
  size_t nz = allInt.find_first_not_of('0');
  allInt = nz == std::string::npos ? "" : allInt.substr(nz);
  if (int(allInt.size()) < s.minInt) allInt.insert(0, s.minInt - allInt.size(), '0');
  out.intDigits = allInt;
  std::string frac;
  for (int i = 0; i < s.decPlaces; ++i) frac += digitAt(d, intStart + i);
  size_t last = frac.find_last_not_of('0');
  // Decimals end at the last nonzero digit but not before the last 0 place: 2.5 under 0.00## shows
  // 50.
  size_t shown = std::max<size_t>(s.minDec, last == std::string::npos ? 0 : last + 1);
  out.fracDigits = frac.substr(0, shown);
  return out;
}

std::string renderSection(const PictureSection& s, double absValue) {
  PictureDigits pd = pictureDigits(s, absValue);
  const std::string& ints = pd.intDigits;
  const int n = int(ints.size());
  std::string out;
  int intSeen = 0;
  int decSeen = 0;
  bool afterPoint = false;
  bool exponentDone = false;
  auto emitInt = [&](int index) {
    out += ints[index];
    int right = n - 1 - index;
    if (s.thousands && right > 0 && right % 3 == 0) out += FormatSettings().ThousandSeparator;
  };
  auto emitPoint = [&] {
    // With no decimals to show the separator is left out too, so 3 under 0.## is plain 3.
    if (!pd.fracDigits.empty()) out += FormatSettings().DecimalSeparator;
  };
  std::string_view t = s.text;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '\'' || c == '"') {
      size_t close = t.find(c, i + 1);
      size_t end = close == std::string_view::npos ? t.size() : close;
      out.append(t.substr(i + 1, end - i - 1));
      i = end;
    } else if ((c == '0' || c == '#') && !afterPoint && !exponentDone) {
      // Digits beyond the number of places all go out at the first place: 1234 under #0 emits 1
      // and 2 here, then 3, and the last place emits 4.
      if (intSeen == 0)
        for (int k = 0; k < n - s.intPlaces; ++k) emitInt(k);
      int right = s.intPlaces - intSeen;  // this place's position from the point, 1-based
      if (right <= n) emitInt(n - right);
      ++intSeen;
    } else if ((c == '0' || c == '#') && exponentDone) {
      // places after the exponent show nothing
    } else if (c == '0' || c == '#') {
      if (decSeen < int(pd.fracDigits.size())) out += pd.fracDigits[decSeen];
      ++decSeen;
    } else if (c == '.') {
      if (!afterPoint && !exponentDone) {
        // A picture such as .00 has no place to carry the integer digits, so they are printed at
        // the point: 12.5 gives 12.50.
        if (s.intPlaces == 0)
          for (int k = 0; k < n; ++k) emitInt(k);
        emitPoint();
        afterPoint = true;
      }
    } else if (c == ',') {
      // thousands flag only
    } else if (size_t len = exponentGroupLength(t, i); len && s.scientific && !exponentDone) {
      out += c;
      out += exponentText(pd.exponent, int(len) - 2, t[i + 1] == '+');
      exponentDone = true;
      i += len - 1;
    } else {
      out += c;
    }
  }
  return out;
}

// Positive; negative; zero (sections past the third are ignored).
std::vector<std::string_view> splitSections(std::string_view picture) {
  std::vector<std::string_view> sections;
  size_t start = 0;
  // A semicolon inside quotes does not split. The result has at least one section even for an
  // empty picture, and FormatFloat relies on that when it reads sections[0].
  for (size_t i = 0; i < picture.size() && sections.size() < 3; ++i) {
    char c = picture[i];
    if (c == '\'' || c == '"') {
      size_t close = picture.find(c, i + 1);
      i = close == std::string_view::npos ? picture.size() : close;
    } else if (c == ';') {
      sections.push_back(picture.substr(start, i - start));
      start = i + 1;
    }
  }
  if (sections.size() < 3) sections.push_back(picture.substr(start));
  return sections;
}

// Judges the value after rounding, so 0.004 counts as zero under 0.00. A scientific section scales
// the value instead, so there only an exact 0 counts.
bool roundsToZero(const PictureSection& s, double absValue) {
  if (s.scientific) return absValue == 0;
  return toDecimal(absValue, kMaxDigits, s.decPlaces).zero();
}

}  // namespace
}  // namespace rtl_detail

using namespace rtl_detail;

// A double holds any decimal number of 15 significant digits faithfully, so 0.1 comes out as 0.1.
std::string FloatToStr(double value) { return FloatToStrF(value, ffGeneral, 15, 0); }

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  if (!std::isfinite(value)) return specialText(value);
  // The helpers need at least one digit, and toDecimal can supply no more than 18.
  precision = std::clamp(precision, 1, kMaxDigits);
  switch (format) {
    case ffGeneral: return generalText(value, precision, std::clamp(digits, 0, 4));
    case ffExponent: return exponentFormText(value, precision, std::clamp(digits, 0, 4));
    case ffFixed:
    case ffNumber:
    case ffCurrency: return fixedText(value, format, precision, std::clamp(digits, 0, kMaxDigits));
  }
  return generalText(value, precision, 0);
}

std::string FormatFloat(std::string_view picture, double value) {
  if (!std::isfinite(value)) return specialText(value);
  if (picture.empty()) return FloatToStr(value);
  std::vector<std::string_view> sections = splitSections(picture);
  double a = std::fabs(value);
  PictureSection first = scanSection(sections[0]);
  // This comes before the sign test, so -0.004 under 0.00 gives 0.00 without a minus.
  if (roundsToZero(first, a)) {
    if (sections.size() >= 3 && !sections[2].empty())
      return renderSection(scanSection(sections[2]), a);
    return renderSection(first, a);
  }
  if (value < 0) {
    // A section for negatives brings its own sign: -5 under 0.00;(0.00) gives (5.00). Without one
    // the first section is used with a minus in front.
    if (sections.size() >= 2 && !sections[1].empty())
      return renderSection(scanSection(sections[1]), a);
    return "-" + renderSection(first, a);
  }
  return renderSection(first, a);
}

// ---- Format ----

namespace {

std::string unsignedHex(uint64_t v) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v, 16);
  std::string s(buf, res.ptr);
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Negative values in the 32-bit range are Integer arguments: %u and %x show them as 32 bits.
uint64_t asUnsigned(int64_t v) {
  // So -1 under %x is FFFFFFFF rather than sixteen F digits.
  if (v < 0 && v >= std::numeric_limits<int32_t>::min()) return uint32_t(v);
  return uint64_t(v);
}

void zeroPad(std::string& digits, int precision) {
  if (precision > int(digits.size())) digits.insert(0, precision - digits.size(), '0');
}

class Formatter {
 public:
  // Refers to the caller's format and arguments without copying them, so it must not outlive the
  // call. next_ is the argument to take next and advances with each value and each * read.
  Formatter(std::string_view fmt, std::initializer_list<TVarRec> args) : fmt_(fmt), args_(args) {}

  std::string run() {
    std::string out;
    size_t i = 0;
    while (i < fmt_.size()) {
      size_t pct = fmt_.find('%', i);
      if (pct == std::string_view::npos) {
        out.append(fmt_.substr(i));
        break;
      }
      out.append(fmt_.substr(i, pct - i));
      i = pct + 1;
      if (i < fmt_.size() && fmt_[i] == '%') {
        out += '%';
        ++i;
        continue;
      }
      out += specifier(i);
    }
    return out;
  }

 private:
  [[noreturn]] void fail() const {
    throw EConvertError("Format '" + std::string(fmt_) + "' invalid or incompatible with argument");
  }

  bool isDigit(size_t i) const { return i < fmt_.size() && fmt_[i] >= '0' && fmt_[i] <= '9'; }

  const TVarRec& nextArg() {
    // An index given as "n:" is checked here and not where it is set; a negative one has become a
    // huge size_t and fails the same test.
    if (next_ >= args_.size()) fail();
    return args_.begin()[next_++];
  }

  int64_t intArg() {
    const TVarRec& a = nextArg();
    if (auto p = std::get_if<int64_t>(&a.v)) return *p;
    if (auto p = std::get_if<uint64_t>(&a.v)) return int64_t(*p);
    fail();
  }

  int readNumber(size_t& i) {
    int64_t v = 0;
    while (isDigit(i)) {
      // The cap keeps the next v * 10 within int64_t. With no digits the result is 0, so %.f has
      // precision 0.
      v = std::min<int64_t>(v * 10 + (fmt_[i++] - '0'), std::numeric_limits<int>::max());
    }
    return int(v);
  }

  // Formats the specifier starting at fmt_[i] (just after '%').
  std::string specifier(size_t& i) {
    if (i >= fmt_.size()) fail();
    if (fmt_[i] == '*' && i + 1 < fmt_.size() && fmt_[i + 1] == ':') {
      next_ = size_t(intArg());
      i += 2;
    } else if (isDigit(i)) {
      // The digits may be an index or a width, so they are read with a copy of the position. In
      // %1:d they select the second argument; in %8d no colon follows and the 8 is read again as
      // the width.
      size_t j = i;
      int index = readNumber(j);
      if (j < fmt_.size() && fmt_[j] == ':') {
        next_ = size_t(index);
        i = j + 1;
      }
    }
    bool left = false;
    if (i < fmt_.size() && fmt_[i] == '-') {
      left = true;
      ++i;
    }
    int width = 0;
    if (i < fmt_.size() && fmt_[i] == '*') {
      int64_t w = intArg();
      if (w < 0) left = true;
      width = int(std::min<int64_t>(std::abs(w), std::numeric_limits<int>::max()));
      ++i;
    } else {
      width = readNumber(i);
    }
    int precision = -1;
    if (i < fmt_.size() && fmt_[i] == '.') {
      ++i;
      if (i < fmt_.size() && fmt_[i] == '*') {
        int64_t p = intArg();
        precision = p < 0 ? -1 : int(std::min<int64_t>(p, std::numeric_limits<int>::max()));
        ++i;
      } else {
        precision = readNumber(i);
      }
    }
    if (i >= fmt_.size()) fail();
    char type = LowerCase(fmt_.substr(i++, 1))[0];
    // convert takes its argument after any * has taken its own, so the arguments come in the order
    // width, precision, value.
    std::string text = convert(type, precision);
    if (int(text.size()) < width) {
      std::string pad(width - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    return text;
  }

  std::string convert(char type, int precision) {
    // The argument's stored type must fit the letter and is not converted: an integer under %f or
    // a double under %d raises the error.
    const TVarRec& a = nextArg();
    switch (type) {
      case 'd': {
        std::string digits;
        bool negative = false;
        if (auto p = std::get_if<int64_t>(&a.v)) {
          negative = *p < 0;
          // Negating as unsigned also works for the smallest int64_t, whose positive counterpart
          // does not fit. The sign goes on after padding, so -42 under %.5d is -00042.
          digits = UIntToStr(negative ? 0 - uint64_t(*p) : uint64_t(*p));
        } else if (auto q = std::get_if<uint64_t>(&a.v)) {
          digits = UIntToStr(*q);
        } else {
          fail();
        }
        zeroPad(digits, precision);
        return negative ? "-" + digits : digits;
      }
      case 'u':
      case 'x': {
        uint64_t v = 0;
        if (auto p = std::get_if<int64_t>(&a.v))
          v = asUnsigned(*p);
        else if (auto q = std::get_if<uint64_t>(&a.v))
          v = *q;
        else
          fail();
        std::string digits = type == 'u' ? UIntToStr(v) : unsignedHex(v);
        zeroPad(digits, precision);
        return digits;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        auto p = std::get_if<double>(&a.v);
        if (!p) fail();
        int decimals = std::min(precision, 18);
        switch (type) {
          case 'e': return FloatToStrF(*p, ffExponent, precision < 0 ? 15 : precision, 3);
          case 'g': return FloatToStrF(*p, ffGeneral, precision < 0 ? 15 : precision, 0);
          case 'f': return FloatToStrF(*p, ffFixed, 18, precision < 0 ? 2 : decimals);
          case 'n': return FloatToStrF(*p, ffNumber, 18, precision < 0 ? 2 : decimals);
          default:
            return FloatToStrF(*p, ffCurrency, 18,
                               precision < 0 ? FormatSettings().CurrencyDecimals : decimals);
        }
      }
      case 's': {
        std::string s;
        if (auto p = std::get_if<std::string>(&a.v))
          s = *p;
        else if (auto c = std::get_if<char>(&a.v))
          s = std::string(1, *c);
        else
          fail();
        // For %s the precision is a maximum length in bytes; a shorter text is left as it is.
        if (precision >= 0 && size_t(precision) < s.size()) s.resize(precision);
        return s;
      }
      case 'p': {
        auto p = std::get_if<const void*>(&a.v);
        if (!p) fail();
        std::string digits = unsignedHex(reinterpret_cast<uintptr_t>(*p));
        // The width follows the pointer size and the precision is ignored: 8-byte pointers give 16
        // digits.
        zeroPad(digits, int(2 * sizeof(void*)));
        return digits;
      }
      default: fail();
    }
  }

  std::string_view fmt_;
  std::initializer_list<TVarRec> args_;
  size_t next_ = 0;
};

}  // namespace

std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args) {
  return Formatter(fmt, args).run();
}
