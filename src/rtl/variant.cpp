/*
 * Converts, compares and calculates with values that carry a type tag beside their payload. The
 * helpers read the payload through VariantAccess; integers, booleans, currency units and error
 * codes share one int64 slot, so the tag must be looked at before the number means anything.
 * Conversions to whole numbers pass through a 128-bit value and then a range check. Comparison and
 * arithmetic first settle arrays, Null, interfaces and text, then stay in exact whole numbers
 * where both operands allow it and otherwise use double. The public functions at the end are
 * mostly thin wrappers around these helpers.
 */
#include "rtl/variant.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <vector>

#include "rtl/sysutils.h"

namespace rtl_detail {

// A one-dimensional array in which items[0] answers to index low. Unless elemType is varVariant,
// the items carry the tag elemType: creation and resizing fill them with zeroOf, and VarArrayPut
// converts what it stores.
struct VarArrayData {
  int low = 0;
  TVarType elemType = varVariant;
  std::vector<Variant> items;
};

VarArrayBox::VarArrayBox(std::unique_ptr<VarArrayData> data) : data_(std::move(data)) {}
// Copying is deep, so two variants do not share elements. The source must hold data, which a box
// that has been moved from no longer does.
VarArrayBox::VarArrayBox(const VarArrayBox& o) : data_(std::make_unique<VarArrayData>(*o.data_)) {}
VarArrayBox::VarArrayBox(VarArrayBox&& o) noexcept = default;
VarArrayBox& VarArrayBox::operator=(const VarArrayBox& o) {
  // The new copy is complete before the old data is released, so an exception while copying leaves
  // this box as it was.
  if (this != &o) data_ = std::make_unique<VarArrayData>(*o.data_);
  return *this;
}
VarArrayBox& VarArrayBox::operator=(VarArrayBox&& o) noexcept = default;
VarArrayBox::~VarArrayBox() = default;

// Reaches the representation for the free functions of this file.
class VariantAccess {
 public:
  static TVarType vt(const Variant& v) { return v.vt_; }
  // std::get throws when the slot holds another alternative, so a tag must be paired with the
  // matching slot wherever a Variant is built.
  static int64_t i(const Variant& v) { return std::get<int64_t>(v.data_); }
  static double d(const Variant& v) { return std::get<double>(v.data_); }
  static const std::string& s(const Variant& v) { return std::get<std::string>(v.data_); }
  static const IPtr<IInterface>& intf(const Variant& v) {
    return std::get<IPtr<IInterface>>(v.data_);
  }
  // Gives a mutable reference even for a const Variant; VarArrayPut and VarArrayRedim change the
  // array through it.
  static VarArrayData& arr(const Variant& v) { return *std::get<VarArrayBox>(v.data_); }
  // Pairs tag and payload without a check. Integer tags, for instance, need an int64_t here, not a
  // narrower type.
  static Variant make(TVarType vt, Variant::Data data) { return Variant(vt, std::move(data)); }
};

}  // namespace rtl_detail

namespace {

using rtl_detail::VarArrayData;
using A = rtl_detail::VariantAccess;
using i128 = __int128;

[[noreturn]] void castError(TVarType from, TVarType to) {
  throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeAsText(from) +
                              ") into type (" + VarTypeAsText(to) + ")");
}
[[noreturn]] void overflowError() { throw EVariantOverflowError("Variant overflow"); }
[[noreturn]] void invalidOpError() { throw EVariantInvalidOpError("Invalid variant operation"); }
[[noreturn]] void notArrayError() { throw EVariantNotAnArrayError("Variant is not an array"); }
[[noreturn]] void badIndexError() {
  throw EVariantBadIndexError("Variant or safe array index out of bounds");
}
[[noreturn]] void arrayCreateError() {
  throw EVariantArrayCreateError("Error creating variant or safe array");
}

// Boolean, Currency and Error also live in the int64 slot but are left out, because each converts
// by its own rule.
bool isIntTag(TVarType t) {
  switch (t) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64: return true;
    default: return false;
  }
}
bool isStrTag(TVarType t) { return t == varOleStr || t == varString || t == varUString; }
bool isIntfTag(TVarType t) { return t == varUnknown || t == varDispatch; }
bool isRealTag(TVarType t) { return t == varSingle || t == varDouble || t == varDate; }

i128 intValue(const Variant& v) {
  // A UInt64 is stored by its bits, so 18446744073709551615 sits in the slot as -1 and must be
  // read as unsigned before widening. 128 bits hold both 64-bit ranges.
  return A::vt(v) == varUInt64 ? i128(uint64_t(A::i(v))) : i128(A::i(v));
}

// The result is a view into the argument and is valid only as long as the argument's characters
// are.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// "True" / "False" in any case.
bool boolText(std::string_view s, bool& out) {
  s = trimmed(s);
  bool isTrue = SameText(s, "True");
  if (!isTrue && !SameText(s, "False")) return false;
  out = isTrue;
  return true;
}

// Rounds half to even (the default rounding mode), as the classic runtime rounds.
i128 roundToWhole(double d) {
  // The comparison is written negated so that NaN, for which it is false, is refused along with
  // infinities and magnitudes from 2^64 up. What passes fits i128; the target's own range is
  // checked later.
  if (!(std::fabs(d) < 18446744073709551616.0)) overflowError();
  // 2.5 becomes 2 and 3.5 becomes 4.
  return i128(std::nearbyint(d));
}

// Currency units to a whole number, halves to even.
i128 roundCurrency(int64_t raw) {
  int64_t q = raw / Currency::Scale, r = raw % Currency::Scale;
  int64_t ar = r < 0 ? -r : r;
  // Division truncates toward zero, so the remainder decides whether to step away from it. Raw
  // 25000 (2.5) gives q 2 and stays, while 35000 (3.5) gives q 3 and becomes 4. The sign comes
  // from raw because q may be 0: -6000 (-0.6) becomes -1.
  if (ar > Currency::Scale / 2 || (ar == Currency::Scale / 2 && (q & 1))) q += raw < 0 ? -1 : 1;
  return q;
}

i128 textToWhole(const std::string& s, TVarType from, TVarType to) {
  int64_t i = 0;
  // Whole numbers are tried before floating point, which would lose the low digits of large
  // values.
  if (TryStrToInt64(s, i)) return i;
  std::string_view t = trimmed(s);
  // std::from_chars does not accept a leading plus sign.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  uint64_t u = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), u);
  // The whole text must be consumed: "12.5" stops at the point and goes on to the floating-point
  // attempt. Digits too large for 64 bits go there as well and end in the overflow error.
  if (!t.empty() && ec == std::errc() && end == t.data() + t.size()) return u;
  double d = 0;
  if (TryStrToFloat(s, d)) return roundToWhole(d);
  bool b = false;
  if (boolText(s, b)) return b ? -1 : 0;
  castError(from, to);
}

// Null, arrays and interfaces end in the cast error. The target tag serves only to name the type
// in that message; the caller applies the range with checkRange.
i128 toWhole(const Variant& v, TVarType to) {
  TVarType t = A::vt(v);
  if (isIntTag(t)) return intValue(v);
  switch (t) {
    case varEmpty: return 0;
    case varBoolean: return A::i(v) ? -1 : 0;
    case varError: return A::i(v);
    case varSingle:
    case varDouble:
    case varDate: return roundToWhole(A::d(v));
    case varCurrency: return roundCurrency(A::i(v));
    case varOleStr:
    case varString:
    case varUString: return textToWhole(A::s(v), t, to);
    default: castError(t, to);
  }
}

// Bounds and value are 128-bit, so INT64_MIN and UINT64_MAX can be tested in one signed type
// before anything is narrowed.
int64_t checkRange(i128 x, TVarType to) {
  i128 lo = 0, hi = 0;
  switch (to) {
    case varShortInt:
      lo = INT8_MIN;
      hi = INT8_MAX;
      break;
    case varByte:
      lo = 0;
      hi = UINT8_MAX;
      break;
    case varSmallint:
      lo = INT16_MIN;
      hi = INT16_MAX;
      break;
    case varWord:
      lo = 0;
      hi = UINT16_MAX;
      break;
    case varInteger:
    case varError:
      lo = INT32_MIN;
      hi = INT32_MAX;
      break;
    case varLongWord:
      lo = 0;
      hi = UINT32_MAX;
      break;
    case varInt64:
      lo = INT64_MIN;
      hi = INT64_MAX;
      break;
    case varUInt64:
      lo = 0;
      hi = UINT64_MAX;
      break;
    default: castError(varInt64, to);
  }
  if (x < lo || x > hi) overflowError();
  return int64_t(uint64_t(x));  // a UInt64 is kept by its bits
}

double toDouble(const Variant& v, TVarType to) {
  TVarType t = A::vt(v);
  // Integers beyond 2^53 may lose their low digits here, which is why comparison and arithmetic
  // avoid this route when both operands are exact.
  if (isIntTag(t)) return double(intValue(v));
  switch (t) {
    case varEmpty: return 0.0;
    case varBoolean: return A::i(v) ? -1.0 : 0.0;
    case varSingle:
    case varDouble:
    case varDate: return A::d(v);
    case varCurrency: return Currency::FromRaw(A::i(v)).ToDouble();
    case varOleStr:
    case varString:
    case varUString: {
      double d = 0;
      // A number is tried first, then the words True and False, which count as -1 and 0.
      if (TryStrToFloat(A::s(v), d)) return d;
      bool b = false;
      if (boolText(A::s(v), b)) return b ? -1.0 : 0.0;
      castError(t, to);
    }
    default: castError(t, to);
  }
}

int64_t currencyFromDouble(double d) {
  double scaled = std::nearbyint(d * double(Currency::Scale));
  // The upper bound is exclusive because 2^63 does not fit an int64, while the lower bound does.
  // The negated form also refuses NaN.
  if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0)) overflowError();
  return int64_t(scaled);
}

int64_t checkCurrency(i128 raw) {
  if (raw < INT64_MIN || raw > INT64_MAX) overflowError();
  return int64_t(raw);
}

int64_t toCurrencyRaw(const Variant& v) {
  TVarType t = A::vt(v);
  // The product is formed in 128 bits, where a 64-bit integer times the scale cannot overflow, and
  // is range-checked afterwards.
  if (isIntTag(t)) return checkCurrency(intValue(v) * Currency::Scale);
  switch (t) {
    case varEmpty: return 0;
    case varBoolean: return A::i(v) ? -Currency::Scale : 0;
    case varCurrency: return A::i(v);
    case varSingle:
    case varDouble:
    case varDate: return currencyFromDouble(A::d(v));
    case varOleStr:
    case varString:
    case varUString: {
      Currency c;
      if (TryStrToCurr(A::s(v), c)) return c.Value;
      double d = 0;
      if (TryStrToFloat(A::s(v), d)) return currencyFromDouble(d);
      bool b = false;
      if (boolText(A::s(v), b)) return b ? -Currency::Scale : 0;
      castError(t, varCurrency);
    }
    default: castError(t, varCurrency);
  }
}

TDateTime toDate(const Variant& v) {
  // Text is read as a date and time and is not retried as a plain number; other convertible types
  // are taken as the numeric date value.
  if (isStrTag(A::vt(v))) {
    try {
      return StrToDateTime(A::s(v));
    } catch (const EConvertError&) {
      // The parser's exception is replaced so that callers see the same cast error as for other
      // failed conversions.
      castError(A::vt(v), varDate);
    }
  }
  return toDouble(v, varDate);
}

bool toBool(const Variant& v) {
  TVarType t = A::vt(v);
  // Testing the raw slot is enough for UInt64 too, since its bits are zero just when its value is.
  if (isIntTag(t)) return A::i(v) != 0;
  switch (t) {
    case varEmpty: return false;
    case varBoolean:
    case varCurrency: return A::i(v) != 0;
    case varSingle:
    case varDouble:
    case varDate: return A::d(v) != 0.0;
    case varOleStr:
    case varString:
    case varUString: {
      bool b = false;
      if (TryStrToBool(A::s(v), b)) return b;
      castError(t, varBoolean);
    }
    default: castError(t, varBoolean);
  }
}

std::string toText(const Variant& v, TVarType to) {
  TVarType t = A::vt(v);
  // This must precede the general integer case, which would print a UInt64 above INT64_MAX as a
  // negative number.
  if (t == varUInt64) return std::to_string(uint64_t(A::i(v)));
  if (isIntTag(t) || t == varError) return std::to_string(A::i(v));
  switch (t) {
    case varEmpty: return {};
    case varBoolean: return A::i(v) ? "True" : "False";
    case varSingle:
    case varDouble: return FloatToStr(A::d(v));
    case varDate: return DateTimeToStr(A::d(v));
    case varCurrency: return CurrToStr(Currency::FromRaw(A::i(v)));
    case varOleStr:
    case varString:
    case varUString: return A::s(v);
    default: castError(t, to);
  }
}

// Empty converts to a nil interface, whereas Null and plain values raise the cast error.
IPtr<IInterface> toIntf(const Variant& v, TVarType to) {
  if (A::vt(v) == varEmpty) return nullptr;
  if (isIntfTag(A::vt(v))) return A::intf(v);
  castError(A::vt(v), to);
}

// varString and varUString are refused, so an array of text has to use varOleStr.
bool isArrayElemType(TVarType t) {
  switch (t) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varOleStr:
    case varDispatch:
    case varError:
    case varBoolean:
    case varVariant:
    case varUnknown:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64: return true;
    default: return false;
  }
}

// Picks the slot the accessors expect for the tag. Integers, Currency, Boolean and Error share the
// final int64 case.
Variant zeroOf(TVarType t) {
  if (t == varVariant) return Variant();
  if (isRealTag(t)) return A::make(t, 0.0);
  if (isStrTag(t)) return A::make(t, std::string());
  if (isIntfTag(t)) return A::make(t, IPtr<IInterface>());
  return A::make(t, int64_t(0));
}

VarArrayData& arrayOf(const Variant& v) {
  if (!VarIsArray(v)) notArrayError();
  return A::arr(v);
}

// -1, 0, 1, or 2 for values that are unequal but have no order.
constexpr int kUnordered = 2;

template <class T>
int order(T a, T b) {
  // With a NaN none of the three tests holds, and the result is kUnordered.
  if (a < b) return -1;
  if (b < a) return 1;
  return a == b ? 0 : kUnordered;
}

// These types are handled without floating point, which keeps 9007199254740993 distinct from
// 9007199254740992.
bool exactNumber(TVarType t) {
  return isIntTag(t) || t == varBoolean || t == varEmpty || t == varCurrency;
}

// The value in currency units (scaled) or as a plain whole number.
i128 exactValue(const Variant& v, bool scaled) {
  TVarType t = A::vt(v);
  // Currency is already in units and ignores scaled. A caller comparing or adding must pass scaled
  // as true when either side is Currency, or 1 would be set against 10000.
  if (t == varCurrency) return A::i(v);
  i128 x = t == varEmpty ? 0 : t == varBoolean ? (A::i(v) ? -1 : 0) : intValue(v);
  return scaled ? x * Currency::Scale : x;
}

// The order of the tests matters: each one removes tags that the later conversions would reject or
// treat differently. The result is exactly -1, 0, 1 or kUnordered, and VarCompareValue switches on
// those values.
int compareValues(const Variant& a, const Variant& b) {
  TVarType ta = A::vt(a), tb = A::vt(b);
  if ((ta & varArray) || (tb & varArray)) invalidOpError();
  // Null equals only Null and sorts below the other values.
  if (ta == varNull || tb == varNull) return ta == tb ? 0 : ta == varNull ? -1 : 1;
  if (ta == varEmpty && tb == varEmpty) return 0;
  if (isIntfTag(ta) || isIntfTag(tb)) {
    // Empty stands for a nil interface here, so it equals an interface variant that holds nil.
    bool bothIntf = (isIntfTag(ta) || ta == varEmpty) && (isIntfTag(tb) || tb == varEmpty);
    if (bothIntf && toIntf(a, varUnknown) == toIntf(b, varUnknown)) return 0;
    return kUnordered;
  }
  if (ta == varError || tb == varError) return ta == tb ? order(A::i(a), A::i(b)) : kUnordered;
  // Booleans compare as truth values, False below True. As numbers True is -1 and the order would
  // be reversed.
  if (ta == varBoolean && tb == varBoolean) return order(A::i(a) != 0, A::i(b) != 0);
  if (isStrTag(ta) || isStrTag(tb)) {
    if ((isStrTag(ta) || ta == varEmpty) && (isStrTag(tb) || tb == varEmpty)) {
      // Two texts compare by byte value and case-sensitively, with Empty read as "".
      int c = CompareStr(ta == varEmpty ? "" : A::s(a), tb == varEmpty ? "" : A::s(b));
      return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (ta == varBoolean || tb == varBoolean) return order(toBool(a), toBool(b));
    // Text beside a number is compared as a number, so "10" is above 9. Text that is not numeric
    // raises the cast error, even from operator==.
    return order(toDouble(a, varDouble), toDouble(b, varDouble));
  }
  if ((ta == varBoolean && tb == varEmpty) || (ta == varEmpty && tb == varBoolean))
    return order(toBool(a), toBool(b));
  // A Boolean beside a number takes part as -1 or 0, so True equals -1 and not 1.
  if (exactNumber(ta) && exactNumber(tb)) {
    bool scaled = ta == varCurrency || tb == varCurrency;
    return order(exactValue(a, scaled), exactValue(b, scaled));
  }
  return order(toDouble(a, varDouble), toDouble(b, varDouble));
}

enum class Op { Add, Sub, Mul, Div };

Variant intResult(i128 r, bool wide) {
  // The result takes the first of Integer, Int64 and UInt64 that holds it, and Double beyond
  // those: 2147483647 + 1 becomes an Int64. With wide set, Integer is skipped even for small
  // results.
  if (!wide && r >= INT32_MIN && r <= INT32_MAX) return A::make(varInteger, int64_t(r));
  if (r >= INT64_MIN && r <= INT64_MAX) return A::make(varInt64, int64_t(r));
  if (r >= 0 && r <= i128(UINT64_MAX)) return A::make(varUInt64, int64_t(uint64_t(r)));
  return double(r);
}

Variant arith(const Variant& a, const Variant& b, Op op) {
  TVarType ta = A::vt(a), tb = A::vt(b);
  auto noArith = [](TVarType t) { return (t & varArray) || isIntfTag(t) || t == varError; };
  // Tested before Null, so Null combined with an array raises instead of giving Null.
  if (noArith(ta) || noArith(tb)) invalidOpError();
  if (ta == varNull || tb == varNull) return Null();
  bool textA = isStrTag(ta) || ta == varEmpty, textB = isStrTag(tb) || tb == varEmpty;
  // At least one side must be real text: Empty + Empty falls through to the integers and gives 0.
  // Text beside a number is added numerically, so "2" + 3 is the Double 5.
  if (op == Op::Add && textA && textB && (isStrTag(ta) || isStrTag(tb))) {
    // The richer text tag wins: UnicodeString over String, String over OleStr.
    TVarType rt = (ta == varUString || tb == varUString) ? varUString
                  : (ta == varString || tb == varString) ? varString
                                                         : varOleStr;
    std::string s = ta == varEmpty ? std::string() : A::s(a);
    if (tb != varEmpty) s += A::s(b);
    return A::make(rt, std::move(s));
  }
  // Division yields a floating-point result for integers and Currency as well, so 6 / 3 is 2.0.
  if (op == Op::Div) {
    double x = toDouble(a, varDouble), y = toDouble(b, varDouble);
    // Checked by hand because the C++ division would return an infinity or NaN instead of raising.
    if (y == 0.0) {
      if (x == 0.0 || std::isnan(x)) throw EInvalidOp("Invalid floating point operation");
      throw EZeroDivide("Floating point division by zero");
    }
    return x / y;
  }
  auto real = [op](double x, double y) {
    return op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
  };
  if (ta == varDate || tb == varDate) {
    double r = real(toDouble(a, varDouble), toDouble(b, varDouble));
    // The difference of two dates is a plain number of days, and a product is no date either; a
    // date plus or minus a number remains a date.
    if (op == Op::Mul || (op == Op::Sub && ta == varDate && tb == varDate)) return r;
    return VarFromDateTime(r);
  }
  if (!exactNumber(ta) || !exactNumber(tb))
    return real(toDouble(a, varDouble), toDouble(b, varDouble));
  if (ta == varCurrency || tb == varCurrency) {
    i128 r = 0;
    if (op == Op::Mul) {
      bool both = ta == varCurrency && tb == varCurrency;
      // Currency units times a plain number, or units times units.
      if (__builtin_mul_overflow(exactValue(a, false), exactValue(b, false), &r)) overflowError();
      // Units times units carry the scale twice: 1.5 * 1.5 is 15000 * 15000 = 225000000, and
      // dividing by 10000 gives 22500, which is 2.25. Units times a plain number carry it once and
      // need no correction.
      if (both) {
        // Back to four decimals, halves to even.
        i128 q = r / Currency::Scale, rem = r % Currency::Scale;
        i128 ar = rem < 0 ? -rem : rem;
        if (ar > Currency::Scale / 2 || (ar == Currency::Scale / 2 && (q & 1))) q += r < 0 ? -1 : 1;
        r = q;
      }
    } else {
      r = op == Op::Add ? exactValue(a, true) + exactValue(b, true)
                        : exactValue(a, true) - exactValue(b, true);
    }
    return Currency::FromRaw(checkCurrency(r));
  }
  // Sums and differences of 64-bit operands fit in 128 bits. The product of two large UInt64
  // values may not, and then falls back to Double.
  i128 x = exactValue(a, false), y = exactValue(b, false), r = 0;
  bool wide = ta == varInt64 || ta == varUInt64 || tb == varInt64 || tb == varUInt64;
  if (op == Op::Add)
    r = x + y;
  else if (op == Op::Sub)
    r = x - y;
  else if (__builtin_mul_overflow(x, y, &r))
    return double(x) * double(y);
  return intResult(r, wide);
}

}  // namespace

Variant::Variant(Variant&& o) noexcept
    : vt_(std::exchange(o.vt_, varEmpty)), data_(std::move(o.data_)) {
  // A moved-from std::variant keeps its old alternative, so it is reset to agree with the Empty
  // tag. For an array this also drops a box without data, which could not be copied.
  o.data_ = std::monostate{};
}

Variant& Variant::operator=(Variant&& o) noexcept {
  // Without this test, moving a variant onto itself would clear its payload.
  if (this != &o) {
    vt_ = std::exchange(o.vt_, varEmpty);
    data_ = std::move(o.data_);
    o.data_ = std::monostate{};
  }
  return *this;
}

int32_t Variant::AsInteger() const {
  // Rounding comes first and the 32-bit range second: 2.5 gives 2, and 3000000000 raises the
  // overflow error.
  return int32_t(checkRange(toWhole(*this, varInteger), varInteger));
}
int64_t Variant::AsInt64() const { return checkRange(toWhole(*this, varInt64), varInt64); }
uint64_t Variant::AsUInt64() const {
  return uint64_t(checkRange(toWhole(*this, varUInt64), varUInt64));
}
double Variant::AsDouble() const { return toDouble(*this, varDouble); }
Currency Variant::AsCurrency() const { return Currency::FromRaw(toCurrencyRaw(*this)); }
TDateTime Variant::AsDateTime() const { return toDate(*this); }
bool Variant::AsBoolean() const { return toBool(*this); }
std::string Variant::AsString() const { return toText(*this, varString); }
IPtr<IInterface> Variant::AsInterface() const { return toIntf(*this, varUnknown); }

Variant Variant::operator[](int index) const { return VarArrayGet(*this, index); }

// The sum is complete before the assignment, so an exception leaves this value unchanged and v +=
// v works.
Variant& Variant::operator+=(const Variant& o) { return *this = *this + o; }

Variant Null() { return A::make(varNull, std::monostate{}); }
Variant Unassigned() { return Variant(); }
Variant VarFromDateTime(TDateTime dt) { return A::make(varDate, double(dt)); }
Variant VarAsError(HRESULT code) { return A::make(varError, int64_t(code)); }
Variant VarFromOleStr(std::string s) { return A::make(varOleStr, std::move(s)); }
Variant VarFromUnicodeString(std::string s) { return A::make(varUString, std::move(s)); }
Variant VarFromDispatch(const IPtr<IInterface>& intf) { return A::make(varDispatch, intf); }

TVarType VarType(const Variant& v) { return v.VType(); }
bool VarIsEmpty(const Variant& v) { return v.VType() == varEmpty; }
bool VarIsNull(const Variant& v) { return v.VType() == varNull; }
// A nil interface counts as clear, but Null does not.
bool VarIsClear(const Variant& v) {
  return v.VType() == varEmpty || (isIntfTag(v.VType()) && !A::intf(v));
}
bool VarIsOrdinal(const Variant& v) { return isIntTag(v.VType()) || v.VType() == varBoolean; }
// Currency counts as floating although it is stored as a whole number. Dates are left out, so
// VarIsNumeric is false for them.
bool VarIsFloat(const Variant& v) {
  return v.VType() == varSingle || v.VType() == varDouble || v.VType() == varCurrency;
}
bool VarIsNumeric(const Variant& v) { return VarIsOrdinal(v) || VarIsFloat(v); }
bool VarIsStr(const Variant& v) { return isStrTag(v.VType()); }
bool VarIsArray(const Variant& v) { return (v.VType() & varArray) != 0; }

std::string VarTypeAsText(TVarType type) {
  // The position in the table is the tag's own value, so the order must not change; nullptr marks
  // codes without a name, which are printed in hexadecimal.
  static const char* const kNames[] = {
      "Empty",    "Null",     "Smallint", "Integer",  "Single",  "Double",  "Currency", "Date",
      "OleStr",   "Dispatch", "Error",    "Boolean",  "Variant", "Unknown", nullptr,    nullptr,
      "ShortInt", "Byte",     "Word",     "LongWord", "Int64",   "UInt64"};
  TVarType base = type & varTypeMask;
  std::string s;
  if (base < std::size(kNames) && kNames[base])
    s = kNames[base];
  else if (base == varString)
    s = "String";
  else if (base == varUString)
    s = "UnicodeString";
  else
    s = "$" + IntToHex(base, 4);
  if (type & varArray) s = "Array Of " + s;
  if (type & varByRef) s = "ByRef " + s;
  return s;
}

std::string VarToStr(const Variant& v) { return VarIsNull(v) ? std::string() : v.AsString(); }

// The default replaces Null alone; Empty still gives "".
std::string VarToStrDef(const Variant& v, std::string_view def) {
  return VarIsNull(v) ? std::string(def) : VarToStr(v);
}

Variant VarAsType(const Variant& v, TVarType type) {
  TVarType t = v.VType();
  // An equal tag returns a copy at once, which is the one way an array or Null passes without
  // being converted or refused.
  if (t == type) return v;
  if ((type & varArray) || (t & varArray)) castError(t, type);
  if (isIntTag(type) || type == varError) return A::make(type, checkRange(toWhole(v, type), type));
  switch (type) {
    case varEmpty: return Variant();
    case varNull: return Null();
    case varSingle: {
      double d = toDouble(v, varSingle);
      // Only finite values are checked, so infinities and NaN pass into the Single.
      if (std::isfinite(d) && std::fabs(d) > FLT_MAX) overflowError();
      return float(d);
    }
    case varDouble: return toDouble(v, varDouble);
    case varDate: return VarFromDateTime(toDate(v));
    case varCurrency: return Currency::FromRaw(toCurrencyRaw(v));
    case varBoolean: return toBool(v);
    case varOleStr:
    case varString:
    // Between the text types the characters stay as they are and only the tag changes.
    case varUString: return A::make(type, toText(v, type));
    case varUnknown:
    case varDispatch: return A::make(type, toIntf(v, type));
    default: throw EVariantBadVarTypeError("Invalid variant type");
  }
}

// Values without an order count as unequal, so a NaN is not equal even to itself.
bool operator==(const Variant& a, const Variant& b) { return compareValues(a, b) == 0; }

namespace {
// Interfaces have identity but no order.
int orderedCompare(const Variant& a, const Variant& b) {
  int c = compareValues(a, b);
  bool intf = isIntfTag(a.VType()) || isIntfTag(b.VType());
  // Identical interfaces compare as 0, so the code alone would let <= succeed; the second test
  // refuses them. Null beside an interface is still allowed, as Null sorts below it.
  if (c == kUnordered || (intf && !VarIsNull(a) && !VarIsNull(b))) invalidOpError();
  return c;
}
}  // namespace

bool operator<(const Variant& a, const Variant& b) { return orderedCompare(a, b) < 0; }
bool operator>(const Variant& a, const Variant& b) { return orderedCompare(a, b) > 0; }
bool operator<=(const Variant& a, const Variant& b) { return orderedCompare(a, b) <= 0; }
bool operator>=(const Variant& a, const Variant& b) { return orderedCompare(a, b) >= 0; }

bool VarSameValue(const Variant& a, const Variant& b) {
  // Empty and Null are settled first because == is looser: Empty == 0 is true, while here the two
  // differ.
  if (VarIsEmpty(a)) return VarIsEmpty(b);
  if (VarIsNull(a)) return VarIsNull(b);
  if (VarIsEmpty(b) || VarIsNull(b)) return false;
  return a == b;
}

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
  if (VarIsEmpty(a)) return VarIsEmpty(b) ? vrEqual : vrNotEqual;
  if (VarIsNull(a)) return VarIsNull(b) ? vrEqual : vrNotEqual;
  if (VarIsEmpty(b) || VarIsNull(b)) return vrNotEqual;
  switch (compareValues(a, b)) {
    case 0: return vrEqual;
    case -1: return vrLessThan;
    case 1: return vrGreaterThan;
    // Unordered values are reported as not equal rather than raised, unlike with the < operator.
    // Arrays and text that cannot be converted still raise inside compareValues.
    default: return vrNotEqual;
  }
}

Variant operator+(const Variant& a, const Variant& b) { return arith(a, b, Op::Add); }
Variant operator-(const Variant& a, const Variant& b) { return arith(a, b, Op::Sub); }
Variant operator*(const Variant& a, const Variant& b) { return arith(a, b, Op::Mul); }
Variant operator/(const Variant& a, const Variant& b) { return arith(a, b, Op::Div); }

Variant VarArrayCreate(int low, int high, TVarType elemType) {
  // A high bound one below low is allowed and makes an empty array. The sums use 64 bits so that
  // extreme bounds do not overflow.
  if (!isArrayElemType(elemType) || int64_t(high) < int64_t(low) - 1) arrayCreateError();
  auto data = std::make_unique<VarArrayData>();
  data->low = low;
  data->elemType = elemType;
  data->items.assign(size_t(int64_t(high) - low + 1), zeroOf(elemType));
  return A::make(TVarType(varArray | elemType), rtl_detail::VarArrayBox(std::move(data)));
}

Variant VarArrayOf(std::initializer_list<Variant> items) {
  auto data = std::make_unique<VarArrayData>();
  // The low bound stays 0 and the items keep their own types, since the element type defaults to
  // varVariant.
  data->items.assign(items.begin(), items.end());
  return A::make(TVarType(varArray | varVariant), rtl_detail::VarArrayBox(std::move(data)));
}

int VarArrayDimCount(const Variant& v) { return VarIsArray(v) ? 1 : 0; }

int VarArrayLowBound(const Variant& v, int dim) {
  const VarArrayData& d = arrayOf(v);
  if (dim != 1) badIndexError();
  return d.low;
}

int VarArrayHighBound(const Variant& v, int dim) {
  const VarArrayData& d = arrayOf(v);
  if (dim != 1) badIndexError();
  // An empty array reports low - 1, the same pair of bounds VarArrayCreate accepts for it.
  return int(int64_t(d.low) + int64_t(d.items.size()) - 1);
}

Variant VarArrayGet(const Variant& a, int index) {
  const VarArrayData& d = arrayOf(a);
  int64_t at = int64_t(index) - d.low;
  if (at < 0 || at >= int64_t(d.items.size())) badIndexError();
  // Returns a copy; changing a nested array obtained this way does not affect the one stored here.
  return d.items[size_t(at)];
}

void VarArrayPut(Variant& a, const Variant& value, int index) {
  VarArrayData& d = arrayOf(a);
  // With low 1, index 3 addresses items[2]. The subtraction is done in 64 bits because the int
  // difference could overflow.
  int64_t at = int64_t(index) - d.low;
  if (at < 0 || at >= int64_t(d.items.size())) badIndexError();
  // Converted (or copied) first: the value may be the array itself.
  Variant item = d.elemType == varVariant ? value : VarAsType(value, d.elemType);
  d.items[size_t(at)] = std::move(item);
}

void VarArrayRedim(Variant& a, int high) {
  VarArrayData& d = arrayOf(a);
  if (int64_t(high) < int64_t(d.low) - 1) arrayCreateError();
  // The low bound stays, elements up to the new high keep their values, and added ones start as
  // the element type's zero. Lowering high discards the tail.
  d.items.resize(size_t(int64_t(high) - d.low + 1), zeroOf(d.elemType));
}
