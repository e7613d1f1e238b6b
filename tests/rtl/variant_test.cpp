/*
 * Checks the Variant type and Currency by turning results into text and comparing them with
 * expected strings. A value passes through describe, which joins tag and content, so a right value
 * under a wrong tag still fails; raised does the same for exceptions, and converted merges both
 * for VarAsType. Most tests loop over a local table of inputs and expected texts, so adding a case
 * usually means adding a row. Lifetime tests use a small reference-counted object that sets a
 * caller's flag when it dies. PrintTo is declared ahead of the tests and defined last, because it
 * forwards to describe.
 */
#include "rtl/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "rtl/currency.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/interfaces.h"

// Shows a Variant as "<type>:<text>" in failure messages.
void PrintTo(const Variant& v, std::ostream* os);

namespace {

// "<type>:<text>", arrays as "<type>[elem,elem]"; exact tag and value in one text.
std::string describe(const Variant& v) {
  // Arrays are handled before the switch because their tag is varArray combined with the element
  // tag, which matches none of the scalar cases. They would reach VarToStr, which is expected to
  // raise a cast error for arrays.
  if (VarIsArray(v)) {
    std::string s = VarTypeAsText(VarType(v)) + "[";
    // Both bounds are inclusive and need not start at 0. Bounds 1..3 give three elements; an empty
    // array with bounds 0..-1 skips the loop and prints "[]".
    for (int i = VarArrayLowBound(v, 1); i <= VarArrayHighBound(v, 1); ++i) {
      if (i > VarArrayLowBound(v, 1)) s += ",";
      // Recursion gives nested arrays their own tag and brackets, and shows the individual tag of
      // each element in an Array Of Variant.
      s += describe(VarArrayGet(v, i));
    }
    return s + "]";
  }
  // Empty and Null get fixed names because VarToStr returns "" for both, which would hide the
  // difference between them and from an empty string.
  switch (VarType(v)) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varUnknown:
    // Interfaces do not convert to text, so just the presence of a pointer is shown. An address
    // would differ between runs and could not be compared.
    case varDispatch: return VarTypeAsText(VarType(v)) + (v.AsInterface() ? ":set" : ":nil");
    default: return VarTypeAsText(VarType(v)) + ":" + VarToStr(v);
  }
}

// "<ClassName>: <Message>" of what `f` raised.
std::string raised(const std::function<void()>& f) {
  // Catching by const reference keeps the derived object, so ClassName reports the class actually
  // thrown. Something not derived from Exception passes through to the test framework.
  try {
    f();
  } catch (const Exception& e) {
    return e.ClassName() + ": " + e.Message;
  }
  // This exact text is a marker: converted and the arithmetic tests compare against it to choose
  // between result and error. Change it in all those places together.
  return "(nothing raised)";
}

// The converted value described, or what the conversion raised.
std::string converted(const Variant& v, TVarType to) {
  std::string out;
  // describe runs inside the lambda, so an error while rendering the result is reported the same
  // way as one from the conversion itself. When something raises, out stays unassigned and the
  // error text is returned.
  std::string err = raised([&] { out = describe(VarAsType(v, to)); });
  return err == "(nothing raised)" ? out : err;
}

// Builds the text raised gives for a failed conversion, from tag names as VarTypeAsText prints
// them: cast("Null", "Word") ends in "variant of type (Null) into type (Word)".
std::string cast(const char* from, const char* to) {
  return std::string("EVariantTypeCastError: Could not convert variant of type (") + from +
         ") into type (" + to + ")";
}
// These constants include the class name as well as the message, in the form raised produces, so a
// matching message from the wrong class does not pass.
const std::string kOverflow = "EVariantOverflowError: Variant overflow";
const std::string kBadIndex = "EVariantBadIndexError: Variant or safe array index out of bounds";
const std::string kInvalidOp = "EVariantInvalidOpError: Invalid variant operation";

// Counts its own destruction.
class TCounted : public TInterfacedObject {
 public:
  // The flag is borrowed, not owned, and must outlive the object. Tests therefore declare the bool
  // before the IPtr or Variant holding the object: locals are destroyed in reverse order, so the
  // last reference goes while the bool still exists.
  explicit TCounted(bool* destroyed) : destroyed_(destroyed) {}
  ~TCounted() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

// ---- type tags -------------------------------------------------------------------------

TEST(VariantTypes, TagValuesAndNames) {
  // The numeric value is written out beside the constant, so renumbering a tag fails here even if
  // the library stays consistent with itself.
  struct Case {
    TVarType constant;
    TVarType number;
    const char* name;
  };
  const Case cases[] = {
      {varEmpty, 0x0000, "Empty"},       {varNull, 0x0001, "Null"},
      {varSmallint, 0x0002, "Smallint"}, {varInteger, 0x0003, "Integer"},
      {varSingle, 0x0004, "Single"},     {varDouble, 0x0005, "Double"},
      {varCurrency, 0x0006, "Currency"}, {varDate, 0x0007, "Date"},
      {varOleStr, 0x0008, "OleStr"},     {varDispatch, 0x0009, "Dispatch"},
      {varError, 0x000A, "Error"},       {varBoolean, 0x000B, "Boolean"},
      {varVariant, 0x000C, "Variant"},   {varUnknown, 0x000D, "Unknown"},
      {varShortInt, 0x0010, "ShortInt"}, {varByte, 0x0011, "Byte"},
      {varWord, 0x0012, "Word"},         {varLongWord, 0x0013, "LongWord"},
      {varInt64, 0x0014, "Int64"},       {varUInt64, 0x0015, "UInt64"},
      {varString, 0x0100, "String"},     {varUString, 0x0102, "UnicodeString"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.constant, c.number) << c.name;
    // The name is looked up by the literal number rather than by the constant, which ties the text
    // to the value itself.
    EXPECT_EQ(VarTypeAsText(c.number), c.name);
  }
  // The low twelve bits hold the element tag and the flags sit above them. varArray | varVariant
  // is 0x2000 | 0x000C = 0x200C; masking with 0x0FFF gives back 0x000C, the tag for Variant.
  EXPECT_EQ(varTypeMask, 0x0FFF);
  EXPECT_EQ(varArray, 0x2000);
  EXPECT_EQ(varByRef, 0x4000);
  EXPECT_EQ(VarTypeAsText(varArray | varVariant), "Array Of Variant");
  EXPECT_EQ(VarTypeAsText(varArray | varOleStr), "Array Of OleStr");
  EXPECT_EQ(VarTypeAsText(varByRef | varInteger), "ByRef Integer");
  // A number without a name is printed as "$" and four hexadecimal digits instead of raising, so
  // error messages can be built for unknown tags too.
  EXPECT_EQ(VarTypeAsText(0x000E), "$000E");
  EXPECT_EQ(VarTypeAsText(0x0123), "$0123");
}

TEST(VariantTypes, ConstructionPicksTheTag) {
  bool destroyed = false;
  IPtr<IInterface> obj(new TCounted(&destroyed));
  struct Case {
    Variant v;
    TVarType tag;
  };
  // Both int64_t and long long appear because on some platforms int64_t is long, a distinct type
  // needing its own match; the unsigned pair is there for the same reason. The text rows guard
  // against a literal turning into a Boolean through the built-in pointer-to-bool conversion, and
  // 'x' must become a String, not a small integer.
  const Case cases[] = {
      {Variant(), varEmpty},
      {Null(), varNull},
      {Unassigned(), varEmpty},
      {Variant(int16_t(-2)), varSmallint},
      {Variant(int32_t(-3)), varInteger},
      {Variant(int8_t(-4)), varShortInt},
      {Variant(uint8_t(5)), varByte},
      {Variant(uint16_t(6)), varWord},
      {Variant(uint32_t(7)), varLongWord},
      {Variant(int64_t(8)), varInt64},
      {Variant(8LL), varInt64},
      {Variant(uint64_t(9)), varUInt64},
      {Variant(9ULL), varUInt64},
      {Variant(1.5f), varSingle},
      {Variant(1.5), varDouble},
      {Variant(Currency(1.5)), varCurrency},
      {VarFromDateTime(2.25), varDate},
      {Variant(true), varBoolean},
      {Variant("text"), varString},
      {Variant(std::string("text")), varString},
      {Variant(std::string_view("text")), varString},
      {Variant('x'), varString},
      {VarFromOleStr("text"), varOleStr},
      {VarFromUnicodeString("text"), varUString},
      {VarAsError(E_FAIL), varError},
      {Variant(obj), varUnknown},
      {VarFromDispatch(obj), varDispatch},
      {VarArrayOf({1, 2}), varArray | varVariant},
      {VarArrayCreate(0, 1, varInteger), varArray | varInteger},
  };
  for (const Case& c : cases) EXPECT_EQ(VarType(c.v), c.tag) << describe(c.v);
  // A null character pointer is expected to give an empty String, not Empty and not a crash. The
  // typed variable selects the character pointer overload.
  const char* none = nullptr;
  EXPECT_EQ(describe(Variant(none)), "String:");
}

TEST(VariantTypes, Predicates) {
  struct Case {
    Variant v;
    bool ordinal, isFloat, numeric, str;
  };
  // In these rows numeric is true exactly when ordinal or float is. Boolean counts as ordinal and
  // Currency as float, while Date and Error belong to no group even though both convert to
  // Integer. Text holding digits is still just text.
  const Case cases[] = {
      {Variant(), false, false, false, false},
      {Null(), false, false, false, false},
      {Variant(int16_t(1)), true, false, true, false},
      {Variant(1), true, false, true, false},
      {Variant(uint64_t(1)), true, false, true, false},
      {Variant(true), true, false, true, false},
      {Variant(1.0f), false, true, true, false},
      {Variant(1.0), false, true, true, false},
      {Variant(Currency(1.0)), false, true, true, false},
      {VarFromDateTime(1.0), false, false, false, false},
      {VarAsError(1), false, false, false, false},
      {Variant("1"), false, false, false, true},
      {VarFromOleStr("1"), false, false, false, true},
      {VarFromUnicodeString("1"), false, false, false, true},
      {VarArrayOf({1}), false, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VarIsOrdinal(c.v), c.ordinal) << describe(c.v);
    EXPECT_EQ(VarIsFloat(c.v), c.isFloat) << describe(c.v);
    EXPECT_EQ(VarIsNumeric(c.v), c.numeric) << describe(c.v);
    EXPECT_EQ(VarIsStr(c.v), c.str) << describe(c.v);
  }
}

// ---- Empty and Null ----------------------------------------------------------------------

TEST(VariantEmptyNull, EmptyConvertsToZeroAndNullRaises) {
  // Empty reads as the zero value of whatever type is asked for, while the same accessors raise on
  // Null. Code that may meet Null has to test for it before reading.
  Variant empty;
  EXPECT_TRUE(VarIsEmpty(empty));
  EXPECT_FALSE(VarIsNull(empty));
  // VarIsClear covers Empty but not Null. It is also expected to be true for a nil interface, as
  // the interface tests check.
  EXPECT_TRUE(VarIsClear(empty));
  EXPECT_EQ(empty.AsInteger(), 0);
  EXPECT_EQ(empty.AsInt64(), 0);
  EXPECT_EQ(empty.AsDouble(), 0.0);
  EXPECT_EQ(empty.AsCurrency(), Currency());
  EXPECT_EQ(empty.AsDateTime(), 0.0);
  EXPECT_FALSE(empty.AsBoolean());
  EXPECT_EQ(empty.AsString(), "");
  EXPECT_FALSE(empty.AsInterface());

  Variant null = Null();
  EXPECT_TRUE(VarIsNull(null));
  EXPECT_FALSE(VarIsEmpty(null));
  EXPECT_FALSE(VarIsClear(null));
  // The error names the tag behind the accessor, not the method: AsDateTime reports "Date" and
  // AsInterface reports "Unknown".
  EXPECT_EQ(raised([&] { null.AsInteger(); }), cast("Null", "Integer"));
  EXPECT_EQ(raised([&] { null.AsInt64(); }), cast("Null", "Int64"));
  EXPECT_EQ(raised([&] { null.AsDouble(); }), cast("Null", "Double"));
  EXPECT_EQ(raised([&] { null.AsCurrency(); }), cast("Null", "Currency"));
  EXPECT_EQ(raised([&] { null.AsDateTime(); }), cast("Null", "Date"));
  EXPECT_EQ(raised([&] { null.AsBoolean(); }), cast("Null", "Boolean"));
  EXPECT_EQ(raised([&] { null.AsString(); }), cast("Null", "String"));
  EXPECT_EQ(raised([&] { null.AsInterface(); }), cast("Null", "Unknown"));
}

TEST(VariantEmptyNull, VarToStrAndDefault) {
  // VarToStr is the lenient route: Null becomes "" here, whereas AsString on the same value
  // raises.
  EXPECT_EQ(VarToStr(Null()), "");
  EXPECT_EQ(VarToStr(Variant()), "");
  // The default replaces Null alone. Empty still yields "", so a caller wanting a fallback for
  // both must check for Empty separately.
  EXPECT_EQ(VarToStrDef(Null(), "n/a"), "n/a");
  EXPECT_EQ(VarToStrDef(Variant(), "n/a"), "");
  EXPECT_EQ(VarToStrDef(Variant(5), "n/a"), "5");
  EXPECT_EQ(raised([] { VarToStr(VarArrayOf({1})); }), cast("Array Of Variant", "String"));
}

TEST(VariantEmptyNull, AsTypeToEmptyAndNull) {
  // Converting to varNull or varEmpty succeeds by dropping the value, whatever it was: 5 becomes
  // Null and "x" becomes Empty.
  EXPECT_EQ(converted(Variant(5), varNull), "Null");
  EXPECT_EQ(converted(Variant("x"), varEmpty), "Empty");
  EXPECT_EQ(converted(Null(), varNull), "Null");
  EXPECT_EQ(converted(Null(), varString), cast("Null", "String"));
  // The requested tag must appear in the message as given, so OleStr is not folded into String,
  // nor Word into Integer.
  EXPECT_EQ(converted(Null(), varOleStr), cast("Null", "OleStr"));
  EXPECT_EQ(converted(Null(), varWord), cast("Null", "Word"));
  EXPECT_EQ(converted(Variant(), varInteger), "Integer:0");
  EXPECT_EQ(converted(Variant(), varString), "String:");
  EXPECT_EQ(converted(Variant(), varBoolean), "Boolean:False");
}

// ---- conversions to text -----------------------------------------------------------------

TEST(VariantToText, EachTag) {
  struct Case {
    Variant v;
    const char* text;
  };
  // Integer rows sit at the limits of their tags to catch a wrong width or sign. The Integer
  // minimum is written as -2147483647 - 1 because 2147483648 does not fit an int before the minus
  // is applied. A date at midnight prints without a time part. E_FAIL is 0x80004005, which read as
  // a signed 32-bit number is -2147467259.
  const Case cases[] = {
      {Variant(), ""},
      {Variant(int16_t(-32768)), "-32768"},
      {Variant(int32_t(-2147483647 - 1)), "-2147483648"},
      {Variant(int8_t(-128)), "-128"},
      {Variant(uint8_t(255)), "255"},
      {Variant(uint16_t(65535)), "65535"},
      {Variant(uint32_t(4294967295u)), "4294967295"},
      {Variant(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {Variant(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
      {Variant(1.5), "1.5"},
      {Variant(0.1), "0.1"},
      {Variant(-2.0), "-2"},
      {Variant(0.5f), "0.5"},
      {Variant(Currency(12.5)), "12.5"},
      {Variant(Currency(-0.0001)), "-0.0001"},
      {Variant(Currency(3.0)), "3"},
      {Variant(true), "True"},
      {Variant(false), "False"},
      {VarFromDateTime(EncodeDateTime(2020, 1, 2, 3, 4, 5, 0)), "01/02/20 03:04:05"},
      {VarFromDateTime(EncodeDate(2020, 1, 2)), "01/02/20"},
      {Variant("a<b>"), "a<b>"},
      {VarFromOleStr("ole"), "ole"},
      {VarFromUnicodeString("uni"), "uni"},
      {VarAsError(E_FAIL), "-2147467259"},
  };
  for (const Case& c : cases) {
    // Null has no row because the two calls differ there: AsString raises and VarToStr returns "".
    // For the values listed they must agree.
    EXPECT_EQ(c.v.AsString(), c.text) << describe(c.v);
    EXPECT_EQ(VarToStr(c.v), c.text) << describe(c.v);
  }
}

TEST(VariantToText, AsTypeKeepsTheStringTag) {
  // The three string tags carry the same text but stay distinct, so a conversion must set the tag
  // even when the characters do not change.
  EXPECT_EQ(converted(Variant(5), varOleStr), "OleStr:5");
  EXPECT_EQ(converted(Variant(5), varString), "String:5");
  EXPECT_EQ(converted(Variant(5), varUString), "UnicodeString:5");
  EXPECT_EQ(converted(VarFromOleStr("x"), varString), "String:x");
  EXPECT_EQ(converted(Variant("x"), varOleStr), "OleStr:x");
}

TEST(VariantToText, SingleTextRoundTrips) {
  // Single text needs enough digits to read back as the same float. 0.1f and 1/3 have no exact
  // binary form; the other two values lie close to the largest finite and smallest normal
  // magnitudes.
  for (float f : {0.1f, 1.0f / 3.0f, 3.4e38f, -1.17549435e-38f}) {
    Variant back = VarAsType(Variant(VarToStr(Variant(f))), varSingle);
    EXPECT_EQ(VarType(back), varSingle);
    // Widening a float to double is exact, so casting back loses nothing and the equality tests
    // the text step alone.
    EXPECT_EQ(float(back.AsDouble()), f) << VarToStr(Variant(f));
  }
}

// ---- conversions from text ---------------------------------------------------------------

TEST(VariantFromText, EachNumericTag) {
  struct Case {
    const char* text;
    TVarType to;
    std::string expect;
  };
  // Text that is no number gives a cast error, while a number outside the target's range gives
  // overflow: "abc" against "2147483648" for Integer. Halves go to the even neighbour, so "2.5"
  // gives 2 and "3.5" gives 4. Currency rounds to ten-thousandths: "0.00015" is 1.5 units and
  // becomes 2, or 0.0002. The largest Currency text is 2^63 - 1 units, which a double cannot hold
  // exactly, so a detour through double would break that row. Empty text is an error, unlike an
  // Empty variant.
  const Case cases[] = {
      {"42", varInteger, "Integer:42"},
      {" 42 ", varInteger, "Integer:42"},
      {"-7", varInteger, "Integer:-7"},
      {"$FF", varInteger, "Integer:255"},
      {"2.5", varInteger, "Integer:2"},
      {"3.5", varInteger, "Integer:4"},
      {"-2.5", varInteger, "Integer:-2"},
      {"1E3", varInteger, "Integer:1000"},
      {"True", varInteger, "Integer:-1"},
      {"false", varInteger, "Integer:0"},
      {"abc", varInteger, cast("String", "Integer")},
      {"", varInteger, cast("String", "Integer")},
      {"1,5", varInteger, cast("String", "Integer")},
      {"-2147483648", varInteger, "Integer:-2147483648"},
      {"2147483648", varInteger, kOverflow},
      {"32767", varSmallint, "Smallint:32767"},
      {"32768", varSmallint, kOverflow},
      {"-128", varShortInt, "ShortInt:-128"},
      {"128", varShortInt, kOverflow},
      {"255", varByte, "Byte:255"},
      {"-1", varByte, kOverflow},
      {"65535", varWord, "Word:65535"},
      {"70000", varWord, kOverflow},
      {"4294967295", varLongWord, "LongWord:4294967295"},
      {"4294967296", varLongWord, kOverflow},
      {"9223372036854775807", varInt64, "Int64:9223372036854775807"},
      {"9223372036854775808", varInt64, kOverflow},
      {"18446744073709551615", varUInt64, "UInt64:18446744073709551615"},
      {"-1", varUInt64, kOverflow},
      {"x", varUInt64, cast("String", "UInt64")},
      {"1.5", varDouble, "Double:1.5"},
      {"-1.25E-3", varDouble, "Double:-0.00125"},
      {"1,5", varDouble, cast("String", "Double")},
      {"abc", varDouble, cast("String", "Double")},
      {"", varDouble, cast("String", "Double")},
      {"TRUE", varDouble, "Double:-1"},
      {"1.5", varSingle, "Single:1.5"},
      {"1E39", varSingle, kOverflow},
      {"abc", varSingle, cast("String", "Single")},
      {"12.34567", varCurrency, "Currency:12.3457"},
      {"0.00005", varCurrency, "Currency:0"},
      {"0.00015", varCurrency, "Currency:0.0002"},
      {"922337203685477.5807", varCurrency, "Currency:922337203685477.5807"},
      {"-922337203685477.5808", varCurrency, "Currency:-922337203685477.5808"},
      {"922337203685477.5808", varCurrency, kOverflow},
      {"abc", varCurrency, cast("String", "Currency")},
      {"True", varBoolean, "Boolean:True"},
      {"fALSE", varBoolean, "Boolean:False"},
      {"0", varBoolean, "Boolean:False"},
      {"-2.5", varBoolean, "Boolean:True"},
      {"yes", varBoolean, cast("String", "Boolean")},
      {"", varBoolean, cast("String", "Boolean")},
      {"-7", varError, "Error:-7"},
      {"x", varError, cast("String", "Error")},
      {"01/02/20 03:04:05", varDate, "Date:01/02/20 03:04:05"},
      {"not a date", varDate, cast("String", "Date")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(converted(Variant(c.text), c.to), c.expect)
        << "'" << c.text << "' to " << VarTypeAsText(c.to);
}

TEST(VariantFromText, SourceTagNamesTheError) {
  // The message must name the string tag actually held, so a conversion shared by all string tags
  // still has to pass the source tag along.
  EXPECT_EQ(raised([] { VarFromOleStr("x").AsDouble(); }), cast("OleStr", "Double"));
  EXPECT_EQ(raised([] { VarFromUnicodeString("x").AsDouble(); }), cast("UnicodeString", "Double"));
  // The full sentence is spelled out once instead of calling cast, so a mistake in that helper
  // cannot hide behind matching expectations.
  EXPECT_EQ(raised([] { Variant("abc").AsDouble(); }),
            "EVariantTypeCastError: Could not convert variant of type (String) into type (Double)");
  EXPECT_EQ(VarFromOleStr("2.5").AsDouble(), 2.5);
  // raised catches the general Exception and so proves nothing about ancestry. This catch clause
  // shows that a cast error can be handled as EVariantError.
  try {
    Variant("abc").AsInteger();
    FAIL() << "no exception";
  } catch (const EVariantError& e) {
    EXPECT_TRUE(e.InheritsFromName("EVariantError"));
  }
}

// ---- conversions between numeric tags ----------------------------------------------------

TEST(VariantNumeric, WholeNumbersRoundHalfToEven) {
  struct Case {
    Variant v;
    TVarType to;
    std::string expect;
  };
  // Range checks work on the value, not on the bit pattern: Byte 200 does not become a negative
  // ShortInt, and -1 does not become a huge LongWord. Ties go to even, but Currency -2.5001 is
  // past the half and gives -3. NaN has no whole value and is reported as overflow. True converts
  // to -1.
  const Case cases[] = {
      {Variant(0.5), varInteger, "Integer:0"},
      {Variant(1.5), varInteger, "Integer:2"},
      {Variant(2.5), varInteger, "Integer:2"},
      {Variant(-0.5), varInteger, "Integer:0"},
      {Variant(-1.5), varInteger, "Integer:-2"},
      {Variant(2.4999), varInteger, "Integer:2"},
      {Variant(2.5f), varByte, "Byte:2"},
      {VarFromDateTime(3.5), varInteger, "Integer:4"},
      {Variant(Currency(2.5)), varInteger, "Integer:2"},
      {Variant(Currency(3.5)), varInteger, "Integer:4"},
      {Variant(Currency(-2.5)), varInteger, "Integer:-2"},
      {Variant(Currency(-2.5001)), varInteger, "Integer:-3"},
      {Variant(true), varInteger, "Integer:-1"},
      {Variant(false), varByte, "Byte:0"},
      {VarAsError(-5), varInteger, "Integer:-5"},
      {Variant(1e10), varInteger, kOverflow},
      {Variant(40000), varSmallint, kOverflow},
      {Variant(-1), varLongWord, kOverflow},
      {Variant(std::nan("")), varInt64, kOverflow},
      {Variant(int64_t(1) << 40), varInteger, kOverflow},
      {Variant(std::numeric_limits<uint64_t>::max()), varInt64, kOverflow},
      {Variant(int64_t(-1)), varUInt64, kOverflow},
      {Variant(std::numeric_limits<uint64_t>::max()), varUInt64, "UInt64:18446744073709551615"},
      {Variant(uint8_t(200)), varShortInt, kOverflow},
      {Variant(int64_t(123)), varShortInt, "ShortInt:123"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(converted(c.v, c.to), c.expect) << describe(c.v) << " to " << VarTypeAsText(c.to);
}

TEST(VariantNumeric, FloatsCurrencyAndDates) {
  EXPECT_EQ(converted(Variant(7), varCurrency), "Currency:7");
  // Currency stores ten-thousandths in 64 bits. 922337203685477 * 10000 = 9223372036854770000
  // still fits below 9223372036854775807; the next whole number gives 9223372036854780000 and does
  // not.
  EXPECT_EQ(converted(Variant(int64_t(922337203685477)), varCurrency), "Currency:922337203685477");
  EXPECT_EQ(converted(Variant(int64_t(922337203685478)), varCurrency), kOverflow);
  EXPECT_EQ(converted(Variant(1e300), varCurrency), kOverflow);
  // 1.23456 is 12345.6 units, rounded to 12346 and printed as 1.2346.
  EXPECT_EQ(converted(Variant(1.23456), varCurrency), "Currency:1.2346");
  EXPECT_EQ(converted(Variant(true), varCurrency), "Currency:-1");
  EXPECT_EQ(converted(Variant(Currency(2.75)), varDouble), "Double:2.75");
  EXPECT_EQ(converted(VarFromDateTime(2.75), varDouble), "Double:2.75");
  // The expected text comes from DateTimeToStr, so this row checks the kept value 2.75 and the
  // Date tag, not the date format.
  EXPECT_EQ(converted(Variant(2.75), varDate), "Date:" + DateTimeToStr(2.75));
  EXPECT_EQ(converted(Variant(1e39), varSingle), kOverflow);
  EXPECT_EQ(converted(Variant(0.0), varBoolean), "Boolean:False");
  // Anything other than zero is True, down to a single Currency unit. Rounding to a whole number
  // first would wrongly give False.
  EXPECT_EQ(converted(Variant(Currency(0.0001)), varBoolean), "Boolean:True");
  // 2^63 is 9223372036854775808; the text keeps 15 significant digits, hence 9.22337203685478E18.
  EXPECT_EQ(converted(Variant(uint64_t(1) << 63), varDouble), "Double:9.22337203685478E18");
  EXPECT_EQ(Variant(int64_t(1) << 62).AsUInt64(), uint64_t(1) << 62);
}

TEST(VariantNumeric, TypesThatDoNotConvert) {
  bool destroyed = false;
  IPtr<IInterface> obj(new TCounted(&destroyed));
  EXPECT_EQ(converted(Variant(obj), varInteger), cast("Unknown", "Integer"));
  EXPECT_EQ(converted(Variant(obj), varString), cast("Unknown", "String"));
  EXPECT_EQ(converted(Variant(5), varUnknown), cast("Integer", "Unknown"));
  // Error values convert to whole-number tags, as VarAsError(-5) to Integer does above, but not to
  // Double or Boolean.
  EXPECT_EQ(converted(VarAsError(1), varDouble), cast("Error", "Double"));
  EXPECT_EQ(converted(VarAsError(1), varBoolean), cast("Error", "Boolean"));
  EXPECT_EQ(converted(VarArrayOf({1}), varInteger), cast("Array Of Variant", "Integer"));
  EXPECT_EQ(converted(Variant(1), varArray | varVariant), cast("Integer", "Array Of Variant"));
  // A tag that can never be a target raises a bad type error, while a valid target that does not
  // suit the source raises a cast error. varVariant is accepted as an array's element tag but not
  // here.
  EXPECT_EQ(converted(Variant(1), varVariant), "EVariantBadVarTypeError: Invalid variant type");
  EXPECT_EQ(converted(Variant(1), 0x000E), "EVariantBadVarTypeError: Invalid variant type");
  // An object held as Unknown can be retagged as Dispatch with its pointer kept, and Empty turns
  // into a nil interface.
  EXPECT_EQ(converted(Variant(obj), varDispatch), "Dispatch:set");
  EXPECT_EQ(converted(Variant(), varUnknown), "Unknown:nil");
}

// ---- comparison --------------------------------------------------------------------------

TEST(VariantCompare, SameValueTable) {
  struct Case {
    Variant a, b;
    bool same;
  };
  // VarSameValue keeps Empty and Null apart from 0, "" and False, unlike operator==, which equates
  // Empty with all three. Text against a number compares by value, so "1" equals 1.
  // 9007199254740993 is 2^53 + 1 and would round to its neighbour as a double, so whole numbers
  // must be compared as integers. The largest UInt64 and Int64 -1 share one bit pattern but differ
  // in value.
  const Case cases[] = {
      {Variant(), Variant(), true},
      {Null(), Null(), true},
      {Null(), Variant(), false},
      {Variant(), Null(), false},
      {Variant(), Variant(0), false},
      {Variant(0), Variant(), false},
      {Variant(), Variant(""), false},
      {Variant(), Variant(false), false},
      {Null(), Variant(0), false},
      {Variant(""), Null(), false},
      {Variant(1), Variant(1.0), true},
      {Variant(uint8_t(1)), Variant(int64_t(1)), true},
      {Variant(Currency(1.5)), Variant(1.5), true},
      {Variant(Currency(2.0)), Variant(2), true},
      {Variant("1"), Variant(1), true},
      {Variant(1.5), Variant("1.5"), true},
      {Variant("abc"), Variant("abc"), true},
      {Variant("abc"), VarFromOleStr("abc"), true},
      {Variant("abc"), Variant("ABC"), false},
      {Variant(true), Variant(true), true},
      {Variant(true), Variant(false), false},
      {Variant(true), Variant("true"), true},
      {Variant(true), Variant(-1), true},
      {Variant(int64_t(9007199254740993)), Variant(int64_t(9007199254740992)), false},
      {Variant(std::numeric_limits<uint64_t>::max()), Variant(int64_t(-1)), false},
      {VarAsError(5), VarAsError(5), true},
      {VarAsError(5), Variant(5), false},
      {VarFromDateTime(2.0), Variant(2), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VarSameValue(c.a, c.b), c.same) << describe(c.a) << " vs " << describe(c.b);
}

TEST(VariantCompare, CompareValueTable) {
  bool d1 = false, d2 = false;
  IPtr<IInterface> o1(new TCounted(&d1)), o2(new TCounted(&d2));
  struct Case {
    Variant a, b;
    TVariantRelationship r;
  };
  // The operand types choose the ordering: "10" against the number 9 compares 10 > 9, but against
  // the text "9" it compares characters, and '1' sorts before '9'. "B" precedes "a" by character
  // code. False is below True although True converts to -1. Pairs without an order, such as two
  // different objects or Null and 1, give vrNotEqual instead of raising.
  const Case cases[] = {
      {Variant(1), Variant(2), vrLessThan},
      {Variant(2.5), Variant(2), vrGreaterThan},
      {Variant(2), Variant(2.0), vrEqual},
      {Variant("b"), Variant("a"), vrGreaterThan},
      {Variant("B"), Variant("a"), vrLessThan},
      {Variant("10"), Variant(9), vrGreaterThan},
      {Variant("10"), Variant("9"), vrLessThan},
      {Variant(), Variant(), vrEqual},
      {Null(), Null(), vrEqual},
      {Variant(), Variant(0), vrNotEqual},
      {Variant(0), Null(), vrNotEqual},
      {Null(), Variant(1), vrNotEqual},
      {Variant(false), Variant(true), vrLessThan},
      {Variant(o1), Variant(o1), vrEqual},
      {Variant(o1), Variant(o2), vrNotEqual},
      {VarAsError(1), Variant(1), vrNotEqual},
      {Variant(Currency(0.0001)), Variant(0), vrGreaterThan},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VarCompareValue(c.a, c.b), c.r) << describe(c.a) << " vs " << describe(c.b);
}

TEST(VariantCompare, Operators) {
  // For the operators Empty takes the zero value of the other side's type. Null gets no such
  // treatment and equals just Null here.
  EXPECT_TRUE(Variant() == Variant(0));
  EXPECT_TRUE(Variant() == Variant(""));
  EXPECT_TRUE(Variant() == Variant(false));
  EXPECT_FALSE(Variant() == Null());
  EXPECT_TRUE(Null() == Null());
  EXPECT_FALSE(Null() == Variant(0));
  // Null sorts below other values, even negative ones, and ordering against it does not raise.
  EXPECT_TRUE(Null() < Variant(-5));
  EXPECT_TRUE(Variant(-5) > Null());
  EXPECT_TRUE(Variant(3) != Variant(4));
  EXPECT_TRUE(Variant(3) <= Variant(3.0));
  EXPECT_TRUE(Variant("abc") >= Variant("ab"));
  // The operands are 2^63 and 2^63 - 1. As doubles both would be 2^63 and compare equal, so mixed
  // signed and unsigned values need an integer comparison.
  EXPECT_TRUE(Variant(uint64_t(1) << 63) > Variant(std::numeric_limits<int64_t>::max()));
  EXPECT_TRUE(Variant(2) == 2);
  EXPECT_TRUE(Variant("x") == "x");

  // The non-text side decides what the text is converted to: Double beside an Integer, Boolean
  // beside a Boolean. Text that does not parse raises instead of counting as unequal. The void
  // casts discard the unused results.
  EXPECT_EQ(raised([] { (void)(Variant("abc") == Variant(5)); }), cast("String", "Double"));
  EXPECT_EQ(raised([] { (void)(Variant("maybe") == Variant(true)); }), cast("String", "Boolean"));
  EXPECT_EQ(raised([] { (void)(VarArrayOf({1}) == VarArrayOf({1})); }), kInvalidOp);
  EXPECT_EQ(raised([] { (void)(VarAsError(1) < Variant(2)); }), kInvalidOp);
  bool d = false;
  IPtr<IInterface> obj(new TCounted(&d));
  // Interfaces can be tested for equality but have no order, so even an object against itself
  // raises with operator<.
  EXPECT_EQ(raised([&] { (void)(Variant(obj) < Variant(obj)); }), kInvalidOp);
  EXPECT_TRUE(Variant(obj) == Variant(obj));
  EXPECT_FALSE(Variant(obj) == Variant());
  // A nil interface equals Empty, although its tag is Unknown and VarIsEmpty is false for it.
  EXPECT_TRUE(Variant(static_cast<IInterface*>(nullptr)) == Variant());
}

// ---- arithmetic --------------------------------------------------------------------------

TEST(VariantArithmetic, PlusRules) {
  struct Case {
    Variant a, b;
    std::string expect;
  };
  const int32_t maxInt = std::numeric_limits<int32_t>::max();
  const int64_t maxInt64 = std::numeric_limits<int64_t>::max();
  // Two texts concatenate, but text beside a number is parsed: "1" + "2" is "12" and "1" + 2 is
  // the Double 3. Whole sums use at least Integer and widen when needed: Byte 200 + 100 gives
  // Integer 300, the top Integer plus 1 gives Int64, the top Int64 plus 1 gives UInt64, and past
  // that comes Double. Currency stays Currency beside a whole number but becomes Double beside a
  // Double. Null absorbs the other operand, except an array, which is refused even then.
  const Case cases[] = {
      {Variant("ab"), Variant("cd"), "String:abcd"},
      {Variant("1"), Variant(2), "Double:3"},
      {Variant(2), Variant("1"), "Double:3"},
      {Variant("1"), Variant("2"), "String:12"},
      {Variant("0.5"), Variant(Currency(1.0)), "Double:1.5"},
      {Null(), Variant(1), "Null"},
      {Variant(1), Null(), "Null"},
      {Variant("a"), Null(), "Null"},
      {Null(), Null(), "Null"},
      {Variant(), Variant("a"), "String:a"},
      {Variant("a"), Variant(), "String:a"},
      {Variant(), Variant(5), "Integer:5"},
      {Variant(), Variant(), "Integer:0"},
      {Variant(1), Variant(2), "Integer:3"},
      {Variant(int16_t(30000)), Variant(int16_t(30000)), "Integer:60000"},
      {Variant(uint8_t(200)), Variant(uint8_t(100)), "Integer:300"},
      {Variant(maxInt), Variant(1), "Int64:2147483648"},
      {Variant(int64_t(1)), Variant(1), "Int64:2"},
      {Variant(maxInt64), Variant(1), "UInt64:9223372036854775808"},
      {Variant(std::numeric_limits<uint64_t>::max()), Variant(1), "Double:1.84467440737096E19"},
      {Variant(1), Variant(0.5), "Double:1.5"},
      {Variant(1.5f), Variant(1), "Double:2.5"},
      {Variant(Currency(1.5)), Variant(1), "Currency:2.5"},
      {Variant(Currency(0.0001)), Variant(Currency(0.0002)), "Currency:0.0003"},
      {Variant(Currency(1.5)), Variant(0.25), "Double:1.75"},
      {VarFromDateTime(EncodeDate(2020, 1, 2)), Variant(1), "Date:01/03/20"},
      {Variant(true), Variant(1), "Integer:0"},
      {VarFromOleStr("a"), VarFromOleStr("b"), "OleStr:ab"},
      {VarFromOleStr("a"), Variant("b"), "String:ab"},
      {Variant("a"), VarFromUnicodeString("b"), "UnicodeString:ab"},
      {Variant("a"), Variant(1), cast("String", "Double")},
      {VarArrayOf({1}), Variant(1), kInvalidOp},
      {VarAsError(1), Variant(1), kInvalidOp},
      {Null(), VarArrayOf({1}), kInvalidOp},
  };
  for (const Case& c : cases) {
    std::string got;
    // Same pattern as converted, but around an operator: the sum and its description run inside
    // raised, so a row can expect either a value or an error.
    std::string err = raised([&] { got = describe(c.a + c.b); });
    EXPECT_EQ(err == "(nothing raised)" ? got : err, c.expect)
        << describe(c.a) << " + " << describe(c.b);
  }
  bool d = false;
  IPtr<IInterface> obj(new TCounted(&d));
  EXPECT_EQ(raised([&] { Variant(obj) + Variant(1); }), kInvalidOp);
  // Compound assignment may change the tag of the left side, and plain values on the right become
  // Variants implicitly.
  Variant sum = 1;
  sum += 2;
  EXPECT_EQ(describe(sum), "Integer:3");
  EXPECT_EQ(raised([&] { sum += "x"; }), cast("String", "Double"));
  sum = "a";
  sum += "b";
  EXPECT_EQ(describe(sum), "String:ab");
}

TEST(VariantArithmetic, MinusTimesDivide) {
  struct Case {
    // Operations are stored as functions and run later inside raised. Writing the expressions
    // directly in the table would throw while the table is being built.
    std::function<Variant()> op;
    std::string expect;
  };
  // Minus, times and divide have no text meaning, so "5" - "2" is 3. Products widen like sums:
  // 2^62 * 2 fits UInt64, while 2^62 * 8 = 2^65 needs Double. Division gives Double even for 6 /
  // 3. Currency products round once to a unit: 0.0003 * 0.5 is 1.5 units and becomes 0.0002, and
  // 0.0001 * 0.5 is half a unit and becomes 0. Date minus Date is a plain number of days, Date
  // minus a number stays a Date. Dividing 0.0 by Empty is 0/0, a different error from 1/0.
  const Case cases[] = {
      {[] { return Variant(7) - Variant(10); }, "Integer:-3"},
      {[] { return Variant("5") - Variant("2"); }, "Double:3"},
      {[] { return Variant("5") * Variant(2); }, "Double:10"},
      {[] { return Variant(65536) * Variant(65536); }, "Int64:4294967296"},
      {[] { return Variant(-65536) * Variant(65536); }, "Int64:-4294967296"},
      {[] { return Variant(int64_t(1) << 62) * Variant(2); }, "UInt64:9223372036854775808"},
      {[] { return Variant(int64_t(1) << 62) * Variant(8); }, "Double:3.68934881474191E19"},
      {[] { return Variant(uint64_t(1) << 63) * Variant(uint64_t(1) << 63); },
       "Double:8.50705917302346E37"},
      {[] { return Variant(std::numeric_limits<int32_t>::min()) - Variant(1); },
       "Int64:-2147483649"},
      {[] { return Variant(7) / Variant(2); }, "Double:3.5"},
      {[] { return Variant(6) / Variant(3); }, "Double:2"},
      {[] { return Variant(Currency(1.0)) / Variant(Currency(4.0)); }, "Double:0.25"},
      {[] { return Variant(Currency(1.5)) * Variant(Currency(1.5)); }, "Currency:2.25"},
      {[] { return Variant(Currency(0.0001)) * Variant(Currency(0.5)); }, "Currency:0"},
      {[] { return Variant(Currency(0.0003)) * Variant(Currency(0.5)); }, "Currency:0.0002"},
      {[] { return Variant(Currency(1.5)) * Variant(3); }, "Currency:4.5"},
      {[] { return Variant(3) * Variant(Currency(1.5)); }, "Currency:4.5"},
      {[] { return Variant(MaxCurrency) + Variant(Currency(0.0001)); }, kOverflow},
      {[] { return Variant(MaxCurrency) * Variant(2); }, kOverflow},
      {[] { return VarFromDateTime(5.5) - VarFromDateTime(2.0); }, "Double:3.5"},
      {[] { return VarFromDateTime(EncodeDate(2020, 1, 2)) - Variant(1); }, "Date:01/01/20"},
      {[] { return VarFromDateTime(2.0) * Variant(2); }, "Double:4"},
      {[] { return Null() * Variant(2); }, "Null"},
      {[] { return Variant(2) / Null(); }, "Null"},
      {[] { return Variant(1) / Variant(0); }, "EZeroDivide: Floating point division by zero"},
      {[] { return Variant(0.0) / Variant(); }, "EInvalidOp: Invalid floating point operation"},
      {[] { return Variant("a") - Variant("b"); }, cast("String", "Double")},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string got;
    std::string err = raised([&] { got = describe(cases[i].op()); });
    // A stored function cannot be printed, so the row index identifies the failing case.
    EXPECT_EQ(err == "(nothing raised)" ? got : err, cases[i].expect) << "case " << i;
  }
}

// ---- arrays ------------------------------------------------------------------------------

TEST(VariantArray, TypedArrayBoundsAndConversion) {
  // The low bound of 1 shows that indexes are logical positions rather than offsets from 0.
  Variant a = VarArrayCreate(1, 3, varInteger);
  EXPECT_TRUE(VarIsArray(a));
  EXPECT_EQ(VarType(a), varArray | varInteger);
  EXPECT_EQ(VarArrayDimCount(a), 1);
  EXPECT_EQ(VarArrayLowBound(a, 1), 1);
  EXPECT_EQ(VarArrayHighBound(a, 1), 3);
  EXPECT_EQ(describe(a), "Array Of Integer[Integer:0,Integer:0,Integer:0]");

  // The value comes before the index. Elements of a typed array are converted on the way in, so
  // the text "7" is stored as 7 and 2.5 as 2.
  VarArrayPut(a, Variant("7"), 1);
  VarArrayPut(a, Variant(2.5), 3);
  EXPECT_EQ(describe(a), "Array Of Integer[Integer:7,Integer:0,Integer:2]");
  EXPECT_EQ(describe(a[1]), "Integer:7");
  EXPECT_EQ(raised([&] { VarArrayPut(a, Variant("abc"), 2); }), cast("String", "Integer"));
  EXPECT_EQ(raised([&] { VarArrayPut(a, Variant(1e20), 2); }), kOverflow);
  // Both failed puts above aimed at this slot. It still holds its initial 0, so conversion has to
  // finish before the element is touched.
  EXPECT_EQ(describe(a[2]), "Integer:0");

  EXPECT_EQ(raised([&] { VarArrayGet(a, 0); }), kBadIndex);
  EXPECT_EQ(raised([&] { VarArrayGet(a, 4); }), kBadIndex);
  // Subtracting the low bound 1 from the smallest int would overflow a 32-bit int. The range check
  // must still reject this index.
  EXPECT_EQ(raised([&] { (void)a[-2147483647 - 1]; }), kBadIndex);
  EXPECT_EQ(raised([&] { VarArrayPut(a, Variant(1), 4); }), kBadIndex);
  // Dimensions count from 1, so for a one-dimensional array both 2 and 0 are outside and raise the
  // same error as a bad index.
  EXPECT_EQ(raised([&] { VarArrayLowBound(a, 2); }), kBadIndex);
  EXPECT_EQ(raised([&] { VarArrayHighBound(a, 0); }), kBadIndex);
  // That this call raises is asserted above; the catch clause here goes through the base class
  // EVariantError and looks at the message alone.
  try {
    VarArrayGet(a, 0);
  } catch (const EVariantError& e) {
    EXPECT_EQ(e.Message, "Variant or safe array index out of bounds");
  }
}

TEST(VariantArray, NotAnArray) {
  const std::string notArray = "EVariantNotAnArrayError: Variant is not an array";
  Variant five = 5;
  EXPECT_FALSE(VarIsArray(five));
  // Asking a plain value for its dimension count is allowed and gives 0, while the element, bound
  // and resize calls below raise.
  EXPECT_EQ(VarArrayDimCount(five), 0);
  EXPECT_EQ(raised([&] { VarArrayGet(five, 0); }), notArray);
  EXPECT_EQ(raised([&] { VarArrayPut(five, Variant(1), 0); }), notArray);
  EXPECT_EQ(raised([&] { VarArrayLowBound(five, 1); }), notArray);
  EXPECT_EQ(raised([&] { VarArrayHighBound(Variant(), 1); }), notArray);
  EXPECT_EQ(raised([&] { VarArrayRedim(five, 3); }), notArray);
}

TEST(VariantArray, CreationLimits) {
  const std::string createError = "EVariantArrayCreateError: Error creating variant or safe array";
  // A high bound one below the low bound is the valid empty array, 0..-1 here. Anything lower,
  // such as 0..-2, is a creation error.
  Variant none = VarArrayCreate(0, -1, varVariant);
  EXPECT_EQ(VarArrayLowBound(none, 1), 0);
  EXPECT_EQ(VarArrayHighBound(none, 1), -1);
  EXPECT_EQ(describe(none), "Array Of Variant[]");
  EXPECT_EQ(raised([] { VarArrayCreate(0, -2, varVariant); }), createError);
  // These cannot be element tags: String and UnicodeString are refused while OleStr is accepted,
  // and nesting needs varVariant elements that hold arrays, not an array tag as the element type.
  for (TVarType t : {varEmpty, varNull, varString, varUString, TVarType(0x000E),
                     TVarType(varArray | varVariant)})
    EXPECT_EQ(raised([&] { VarArrayCreate(0, 1, t); }), createError) << VarTypeAsText(t);
  // New elements start at the zero value of their tag: empty text, False, nil, or Empty for
  // Variant elements.
  EXPECT_EQ(describe(VarArrayCreate(-1, 0, varOleStr)), "Array Of OleStr[OleStr:,OleStr:]");
  EXPECT_EQ(describe(VarArrayCreate(0, 0, varBoolean)), "Array Of Boolean[Boolean:False]");
  EXPECT_EQ(describe(VarArrayCreate(0, 0, varUnknown)), "Array Of Unknown[Unknown:nil]");
  EXPECT_EQ(describe(VarArrayCreate(5, 5, varVariant)), "Array Of Variant[Empty]");
}

TEST(VariantArray, MixedElementsAndNesting) {
  // VarArrayOf counts from 0, so six values give bounds 0..5, and each value keeps the tag it came
  // with.
  Variant a = VarArrayOf({1, "a", 2.5, Null(), Variant(), VarArrayOf({true, int64_t(7)})});
  EXPECT_EQ(VarArrayLowBound(a, 1), 0);
  EXPECT_EQ(VarArrayHighBound(a, 1), 5);
  EXPECT_EQ(describe(a),
            "Array Of Variant[Integer:1,String:a,Double:2.5,Null,Empty,"
            "Array Of Variant[Boolean:True,Int64:7]]");
  // Elements of an Array Of Variant take the new value's tag, so slot 0 changes from Integer to
  // OleStr without conversion.
  VarArrayPut(a, VarFromOleStr("x"), 0);
  EXPECT_EQ(describe(a[0]), "OleStr:x");
  // The first index returns the nested array as a Variant, and the second index applies to that.
  EXPECT_EQ(describe(a[5][1]), "Int64:7");
}

TEST(VariantArray, CopiesAreIndependent) {
  Variant inner = VarArrayOf({1, 2});
  Variant a = VarArrayOf({inner, "x"});
  Variant b = a;
  VarArrayPut(b, Variant("y"), 1);
  // Indexing returns a separate value, so changing nested does not alter b until it is put back.
  // After that, b holds 99 while a and inner still hold 1: copies are deep, nested arrays
  // included.
  Variant nested = b[0];
  VarArrayPut(nested, Variant(99), 0);
  VarArrayPut(b, nested, 0);
  EXPECT_EQ(describe(a), "Array Of Variant[Array Of Variant[Integer:1,Integer:2],String:x]");
  EXPECT_EQ(describe(b), "Array Of Variant[Array Of Variant[Integer:99,Integer:2],String:y]");
  EXPECT_EQ(describe(inner), "Array Of Variant[Integer:1,Integer:2]");

  Variant c;
  c = a;
  VarArrayPut(a, Variant(0), 1);
  EXPECT_EQ(describe(c[1]), "String:x");

  // An array stored into itself holds its former state.
  Variant self = VarArrayOf({1, 2});
  // Target and value are the same object here, so the value must be copied before the slot is
  // overwritten. Otherwise the array would contain itself and describe would never finish.
  VarArrayPut(self, self, 0);
  EXPECT_EQ(describe(self), "Array Of Variant[Array Of Variant[Integer:1,Integer:2],Integer:2]");
}

TEST(VariantArray, MoveLeavesEmpty) {
  Variant a = VarArrayOf({1, 2});
  Variant b = std::move(a);
  // Reading a moved-from value is deliberate: this type promises Empty afterwards, not merely some
  // unspecified state.
  EXPECT_TRUE(VarIsEmpty(a));
  EXPECT_EQ(describe(b), "Array Of Variant[Integer:1,Integer:2]");
  Variant c = "text";
  // The move target already holds text, which must be replaced, and the source must end up Empty
  // just as with move construction.
  c = std::move(b);
  EXPECT_TRUE(VarIsEmpty(b));
  EXPECT_EQ(VarArrayHighBound(c, 1), 1);
}

TEST(VariantArray, Redim) {
  Variant a = VarArrayCreate(1, 2, varInteger);
  VarArrayPut(a, Variant(5), 2);
  // The argument is the new high bound, not a length. The low bound stays 1, so 4 gives four
  // elements; old values keep their index and new slots start at 0.
  VarArrayRedim(a, 4);
  EXPECT_EQ(describe(a), "Array Of Integer[Integer:0,Integer:5,Integer:0,Integer:0]");
  VarArrayRedim(a, 1);
  EXPECT_EQ(describe(a), "Array Of Integer[Integer:0]");
  // A high bound of 0 under a low bound of 1 leaves a valid empty array. The next lower value, -1,
  // is refused as it is at creation.
  VarArrayRedim(a, 0);
  EXPECT_EQ(describe(a), "Array Of Integer[]");
  EXPECT_EQ(raised([&] { VarArrayRedim(a, -1); }),
            "EVariantArrayCreateError: Error creating variant or safe array");
}

// ---- interfaces --------------------------------------------------------------------------

TEST(VariantInterface, ReferencesFollowTheVariants) {
  bool destroyed = false;
  // The plain pointer exists to read the count and owns nothing; keep holds the reference.
  auto* raw = new TCounted(&destroyed);
  IPtr<IInterface> keep(raw);
  // Later counts build on this 1, so the test stops here if it is wrong.
  ASSERT_EQ(raw->RefCount(), 1);
  {
    Variant v(keep);
    EXPECT_EQ(raw->RefCount(), 2);
    EXPECT_EQ(VarType(v), varUnknown);
    EXPECT_FALSE(VarIsClear(v));
    Variant copy = v;
    EXPECT_EQ(raw->RefCount(), 3);
    // Moving hands over the reference instead of taking another, so the count stays at 3 and copy
    // no longer holds one.
    Variant moved = std::move(copy);
    EXPECT_EQ(raw->RefCount(), 3);
    {
      // Both elements hold their own reference once the temporaries of the initializer list are
      // gone: 3 + 2 = 5. Copying the array copies its elements and adds two more, giving 7, and
      // leaving the block releases all four.
      Variant arr = VarArrayOf({v, v});
      EXPECT_EQ(raw->RefCount(), 5);
      Variant arrCopy = arr;
      EXPECT_EQ(raw->RefCount(), 7);
    }
    EXPECT_EQ(raw->RefCount(), 3);
    EXPECT_EQ(v.AsInterface().get(), static_cast<IInterface*>(raw));
    // Overwriting an interface with a number must release the old reference, leaving keep and v.
    moved = 5;
    EXPECT_EQ(raw->RefCount(), 2);
  }
  EXPECT_EQ(raw->RefCount(), 1);
  EXPECT_FALSE(destroyed);
  Variant last(keep);
  // The Variant is now the sole owner and has to keep the object alive until it is overwritten
  // itself.
  keep.reset();
  EXPECT_FALSE(destroyed);
  last = Variant();
  EXPECT_TRUE(destroyed);
}

TEST(VariantInterface, NilAndTypedArrays) {
  // The cast selects the interface constructor. The result has the Unknown tag, so it counts as
  // clear but not as Empty.
  Variant nil(static_cast<IInterface*>(nullptr));
  EXPECT_EQ(VarType(nil), varUnknown);
  EXPECT_TRUE(VarIsClear(nil));
  EXPECT_FALSE(VarIsEmpty(nil));

  bool destroyed = false;
  Variant arr = VarArrayCreate(0, 1, varUnknown);
  {
    // The Variant takes the first reference to the new object. When v leaves the block, the
    // array's element is the last holder, so the object must survive until arr is overwritten.
    Variant v(new TCounted(&destroyed));
    VarArrayPut(arr, v, 1);
    EXPECT_EQ(raised([&] { VarArrayPut(arr, Variant(1), 0); }), cast("Integer", "Unknown"));
  }
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(describe(arr), "Array Of Unknown[Unknown:nil,Unknown:set]");
  arr = Variant();
  EXPECT_TRUE(destroyed);
}

// ---- Currency ----------------------------------------------------------------------------

TEST(Currency, FromDoubleRoundsHalfToEven) {
  struct Case {
    double d;
    int64_t raw;
  };
  // Raw values are ten-thousandths. 1.03125 and 1.09375 are exact in binary, so they produce true
  // ties: 10312.5 goes to the even 10312 and 10937.5 to the even 10938. 1e14 becomes 10^18, still
  // inside 64 bits.
  const Case cases[] = {
      {12.5, 125000},     {1.03125, 10312},
      {1.09375, 10938},   {-1.03125, -10312},
      {-1.09375, -10938}, {0.00003125, 0},
      {1.23456, 12346},   {-0.0001, -1},
      {0.0, 0},           {1e14, 1000000000000000000},
  };
  for (const Case& c : cases) EXPECT_EQ(Currency(c.d).Value, c.raw) << c.d;
  EXPECT_EQ(Currency(12.5).ToDouble(), 12.5);
  EXPECT_EQ(Currency::FromRaw(-1).ToDouble(), -0.0001);
  // Building a Currency directly from an unusable double raises EInvalidOp, whereas converting a
  // Variant holding 1e300 to Currency is expected to report a variant overflow. Two layers, two
  // error classes.
  EXPECT_EQ(raised([] { Currency(1e300); }), "EInvalidOp: Invalid floating point operation");
  EXPECT_EQ(raised([] { Currency(std::nan("")); }), "EInvalidOp: Invalid floating point operation");
  EXPECT_LT(Currency(1.0), Currency(1.0001));
}

TEST(Currency, Text) {
  struct Case {
    int64_t raw;
    const char* text;
  };
  // Trailing zeros and a bare decimal point are dropped, so 125000 prints as "12.5" and 10000 as
  // "1". The lowest raw value has no positive counterpart in 64 bits, so formatting cannot simply
  // negate it first.
  const Case cases[] = {
      {125000, "12.5"},
      {0, "0"},
      {-1, "-0.0001"},
      {10000, "1"},
      {1234567, "123.4567"},
      {-5000, "-0.5"},
      {100000000, "10000"},
      {std::numeric_limits<int64_t>::max(), "922337203685477.5807"},
      {std::numeric_limits<int64_t>::min(), "-922337203685477.5808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CurrToStr(Currency::FromRaw(c.raw)), c.text);
    // Parsing the same text must give back the exact raw value, which covers both limits without
    // loss.
    EXPECT_EQ(StrToCurr(c.text).Value, c.raw) << c.text;
  }
}

TEST(Currency, FromText) {
  struct Case {
    const char* text;
    int64_t raw;
  };
  // Digits past the fourth decimal are rounded, ties to even: "0.000051" is 0.51 units and gives
  // 1, "-0.00025" is -2.5 units and gives -2. A tiny value such as "1e-30" succeeds as 0 rather
  // than failing.
  const Case good[] = {
      {" 7 ", 70000},          {"+7", 70000},  {"1E3", 10000000}, {"1.5e-2", 150}, {".5", 5000},
      {"1.", 10000},           {"0.00005", 0}, {"0.00015", 2},    {"0.000051", 1}, {"-0.00025", -2},
      {"00012.30000", 123000}, {"1e-30", 0},   {"-0", 0},
  };
  for (const Case& c : good) {
    Currency out;
    EXPECT_TRUE(TryStrToCurr(c.text, out)) << c.text;
    EXPECT_EQ(out.Value, c.raw) << c.text;
  }
  // Besides malformed text, the list holds values one unit beyond either limit, which must be
  // refused rather than wrapped or clamped.
  for (const char* bad : {"", " ", ".", "-", "1e", "1e+", "abc", "1.2.3", "1,5", "12a",
                          "922337203685477.5808", "-922337203685477.5809", "1e20"}) {
    // The value 42 is a marker: a failed parse must leave the caller's variable unchanged.
    Currency out = Currency::FromRaw(42);
    EXPECT_FALSE(TryStrToCurr(bad, out)) << bad;
    EXPECT_EQ(out.Value, 42) << bad;
  }
  EXPECT_EQ(raised([] { StrToCurr("abc"); }),
            "EConvertError: 'abc' is not a valid floating point value");
}

}  // namespace

// Defined outside the unnamed namespace so that it matches the declaration at the top, which the
// test framework uses when it prints a Variant.
void PrintTo(const Variant& v, std::ostream* os) { *os << describe(v); }
