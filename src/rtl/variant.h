#pragma once
// Variant: a value that carries its type tag (VarType) and converts between types by the
// classic rules. Empty (the default) and Null are distinct values. Copies are value copies:
// arrays are copied element by element, interfaces gain a reference. Strings are 8-bit
// whatever the tag (varOleStr, varString, varUString); the tag is kept as given.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "rtl/currency.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/interfaces.h"

using TVarType = uint16_t;

inline constexpr TVarType varEmpty = 0x0000;
inline constexpr TVarType varNull = 0x0001;
inline constexpr TVarType varSmallint = 0x0002;
inline constexpr TVarType varInteger = 0x0003;
inline constexpr TVarType varSingle = 0x0004;
inline constexpr TVarType varDouble = 0x0005;
inline constexpr TVarType varCurrency = 0x0006;
inline constexpr TVarType varDate = 0x0007;
inline constexpr TVarType varOleStr = 0x0008;
inline constexpr TVarType varDispatch = 0x0009;
inline constexpr TVarType varError = 0x000A;
inline constexpr TVarType varBoolean = 0x000B;
inline constexpr TVarType varVariant = 0x000C;
inline constexpr TVarType varUnknown = 0x000D;
inline constexpr TVarType varShortInt = 0x0010;
inline constexpr TVarType varByte = 0x0011;
inline constexpr TVarType varWord = 0x0012;
inline constexpr TVarType varLongWord = 0x0013;
inline constexpr TVarType varInt64 = 0x0014;
inline constexpr TVarType varUInt64 = 0x0015;
inline constexpr TVarType varString = 0x0100;
inline constexpr TVarType varUString = 0x0102;
inline constexpr TVarType varTypeMask = 0x0FFF;
inline constexpr TVarType varArray = 0x2000;
inline constexpr TVarType varByRef = 0x4000;

// The classic variant errors; all derive from EVariantError.
RTL_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError)  // "Variant overflow"
RTL_DECLARE_EXCEPTION(EVariantBadIndexError,
                      EVariantError)  // "Variant or safe array index out of bounds"
RTL_DECLARE_EXCEPTION(EVariantNotAnArrayError, EVariantError)  // "Variant is not an array"
RTL_DECLARE_EXCEPTION(EVariantArrayCreateError,
                      EVariantError)  // "Error creating variant or safe array"
RTL_DECLARE_EXCEPTION(EVariantBadVarTypeError, EVariantError)  // "Invalid variant type"
RTL_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError)   // "Invalid variant operation"

namespace rtl_detail {
struct VarArrayData;
class VariantAccess;
// Owns an array's storage; copying copies the elements.
class VarArrayBox {
 public:
  explicit VarArrayBox(std::unique_ptr<VarArrayData> data);
  VarArrayBox(const VarArrayBox& o);
  VarArrayBox(VarArrayBox&& o) noexcept;
  VarArrayBox& operator=(const VarArrayBox& o);
  VarArrayBox& operator=(VarArrayBox&& o) noexcept;
  ~VarArrayBox();
  VarArrayData& operator*() const { return *data_; }
  VarArrayData* operator->() const { return data_.get(); }

 private:
  std::unique_ptr<VarArrayData> data_;
};
}  // namespace rtl_detail

class Variant {
 public:
  Variant() = default;  // Empty
  Variant(const Variant&) = default;
  Variant& operator=(const Variant&) = default;
  // The moved-from Variant is Empty.
  Variant(Variant&& o) noexcept;
  Variant& operator=(Variant&& o) noexcept;
  ~Variant() = default;

  Variant(bool v) : vt_(varBoolean), data_(int64_t(v)) {}
  Variant(signed char v) : vt_(varShortInt), data_(int64_t(v)) {}
  Variant(unsigned char v) : vt_(varByte), data_(int64_t(v)) {}
  Variant(short v) : vt_(varSmallint), data_(int64_t(v)) {}
  Variant(unsigned short v) : vt_(varWord), data_(int64_t(v)) {}
  Variant(int v) : vt_(varInteger), data_(int64_t(v)) {}
  Variant(unsigned int v) : vt_(varLongWord), data_(int64_t(v)) {}
  Variant(long v) : vt_(varInt64), data_(int64_t(v)) {}
  Variant(long long v) : vt_(varInt64), data_(int64_t(v)) {}
  Variant(unsigned long v) : vt_(varUInt64), data_(int64_t(v)) {}
  Variant(unsigned long long v) : vt_(varUInt64), data_(int64_t(v)) {}
  Variant(float v) : vt_(varSingle), data_(double(v)) {}
  Variant(double v) : vt_(varDouble), data_(v) {}
  Variant(Currency v) : vt_(varCurrency), data_(v.Value) {}
  Variant(char c) : vt_(varString), data_(std::string(1, c)) {}
  Variant(const char* s) : vt_(varString), data_(std::string(s ? s : "")) {}
  Variant(std::string s) : vt_(varString), data_(std::move(s)) {}
  Variant(std::string_view s) : vt_(varString), data_(std::string(s)) {}
  // varUnknown holding a reference (a nil interface is allowed).
  Variant(IInterface* intf) : vt_(varUnknown), data_(IPtr<IInterface>(intf)) {}
  template <class T, class = std::enable_if_t<std::is_base_of_v<IInterface, T>>>
  Variant(const IPtr<T>& intf) : Variant(static_cast<IInterface*>(intf.get())) {}
  // No pointer other than a text or an interface turns silently into a Boolean.
  template <class T, std::enable_if_t<!std::is_base_of_v<IInterface, T>, int> = 0>
  Variant(const T*) = delete;
  Variant(std::nullptr_t) = delete;

  TVarType VType() const { return vt_; }

  // Conversions by the classic rules: Empty is 0, "" or False, True is -1 as a number,
  // floats round to whole numbers half to even, texts parse with "." (and "True"/"False").
  // A value that does not convert raises EVariantTypeCastError
  // "Could not convert variant of type (<from>) into type (<to>)", a value out of the
  // target's range EVariantOverflowError "Variant overflow".
  int32_t AsInteger() const;
  int64_t AsInt64() const;
  uint64_t AsUInt64() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  std::string AsString() const;
  // Empty gives nil; only varUnknown and varDispatch hold an interface.
  IPtr<IInterface> AsInterface() const;

  // Element of a one-dimensional array (see VarArrayGet).
  Variant operator[](int index) const;

  Variant& operator+=(const Variant& o);

 private:
  friend class rtl_detail::VariantAccess;
  using Data = std::variant<std::monostate, int64_t, double, std::string, IPtr<IInterface>,
                            rtl_detail::VarArrayBox>;
  Variant(TVarType vt, Data data) : vt_(vt), data_(std::move(data)) {}

  TVarType vt_ = varEmpty;
  // int64_t: integer tags, Boolean, Error, Currency (scaled); double: Single, Double, Date.
  Data data_;
};

Variant Null();
Variant Unassigned();
Variant VarFromDateTime(TDateTime dt);
Variant VarAsError(HRESULT code);
Variant VarFromOleStr(std::string s);
Variant VarFromUnicodeString(std::string s);
Variant VarFromDispatch(const IPtr<IInterface>& intf);

TVarType VarType(const Variant& v);
bool VarIsEmpty(const Variant& v);
bool VarIsNull(const Variant& v);
bool VarIsClear(const Variant& v);    // Empty, or an interface value holding nil
bool VarIsOrdinal(const Variant& v);  // integer tags and Boolean
bool VarIsFloat(const Variant& v);    // Single, Double, Currency
bool VarIsNumeric(const Variant& v);  // ordinal or float
bool VarIsStr(const Variant& v);      // OleStr, String, UnicodeString
bool VarIsArray(const Variant& v);
// "Integer", "String", "Array Of Variant", "ByRef Integer"; an unknown tag as "$000E".
std::string VarTypeAsText(TVarType type);

// Text of a value; Null gives "" here (a plain AsString raises for Null).
std::string VarToStr(const Variant& v);
// Null gives `def`; anything else as VarToStr.
std::string VarToStrDef(const Variant& v, std::string_view def);
// The value converted to `type` (varEmpty and varNull give those values). A type that is not
// a value type raises EVariantBadVarTypeError "Invalid variant type".
Variant VarAsType(const Variant& v, TVarType type);

// Comparison: numbers compare as numbers across tags; a text and a number compare by the
// text's number; texts compare case-sensitively; Empty counts as 0, "" or False against a
// value; Null equals only Null and orders below everything; interfaces are equal when they
// are the same object, errors when their codes are. Arrays raise EVariantInvalidOpError
// "Invalid variant operation", as does ordering interfaces or an error with a non-error.
bool operator==(const Variant& a, const Variant& b);
bool operator<(const Variant& a, const Variant& b);
bool operator>(const Variant& a, const Variant& b);
bool operator<=(const Variant& a, const Variant& b);
bool operator>=(const Variant& a, const Variant& b);

// Empty equals only Empty, Null only Null; otherwise ==.
bool VarSameValue(const Variant& a, const Variant& b);
enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };
// vrNotEqual when Empty or Null meets anything but itself, or for unordered values.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);

// Arithmetic: Null in gives Null out; two texts (or a text and Empty) concatenate under +;
// otherwise texts count as their numbers, Empty as 0 and Boolean as -1/0. Integers stay
// Integer while the result fits (Int64, then UInt64, then Double after that); Currency stays
// Currency with integers; any float gives Double; a Date plus or minus a number is a Date,
// Date minus Date a Double; "/" always gives a Double. Arrays, interfaces and errors raise
// EVariantInvalidOpError.
Variant operator+(const Variant& a, const Variant& b);
Variant operator-(const Variant& a, const Variant& b);
Variant operator*(const Variant& a, const Variant& b);
Variant operator/(const Variant& a, const Variant& b);

// One-dimensional arrays. Element types are the value types other than Empty, Null and the
// 8-bit string tags (use varOleStr or varVariant); anything else, or high < low - 1, raises
// EVariantArrayCreateError "Error creating variant or safe array". Elements start as Empty
// (varVariant) or as the zero of their type.
Variant VarArrayCreate(int low, int high, TVarType elemType);
Variant VarArrayOf(std::initializer_list<Variant> items);  // varVariant elements, low bound 0
int VarArrayDimCount(const Variant& v);                    // 0 for a non-array
// These raise EVariantNotAnArrayError "Variant is not an array" for a non-array, and
// EVariantBadIndexError "Variant or safe array index out of bounds" for a bad index or dim.
int VarArrayLowBound(const Variant& v, int dim);
int VarArrayHighBound(const Variant& v, int dim);
Variant VarArrayGet(const Variant& a, int index);
// Stores the value converted to the element type (as is in a varVariant array).
void VarArrayPut(Variant& a, const Variant& value, int index);
// New high bound; kept elements stay, new ones start as on creation.
void VarArrayRedim(Variant& a, int high);
