/*
 * Checks the conversion of Variant values to tagged text and back, from whole values down to the
 * scanner and the date reader beneath them. Var2XML writes one element per value, with array
 * elements nested inside their array after its two bounds; xmlTextToVariant reads such a text
 * whole, and XML2Var reads the first element within a range. Tables of values go through both
 * directions and are compared by type and content, while the refusals are compared by their exact
 * message. Where several types share a tag, the type read back may differ, and those values have
 * tables of their own.
 */
#include "foundation/records/variant_conversion.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/raised.h"
#include "rtl/currency.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/variant.h"

namespace {

// Same type and value, arrays element by element.
void expectSameVariant(const Variant& expected, const Variant& actual, const std::string& where) {
  // The assertions leave only this call when they fail, so the calling test goes on with its next
  // value. Type and bounds must agree first, or the loop below would read elements that one side
  // lacks.
  ASSERT_EQ(VarType(expected), VarType(actual)) << where;
  if (VarIsArray(expected)) {
    ASSERT_EQ(VarArrayLowBound(expected, 1), VarArrayLowBound(actual, 1)) << where;
    ASSERT_EQ(VarArrayHighBound(expected, 1), VarArrayHighBound(actual, 1)) << where;
    // An empty array has an upper bound one below its lower bound, so the loop does not run for
    // it.
    for (int i = VarArrayLowBound(expected, 1); i <= VarArrayHighBound(expected, 1); ++i)
      expectSameVariant(VarArrayGet(expected, i), VarArrayGet(actual, i),
                        where + "[" + std::to_string(i) + "]");
    return;
  }
  EXPECT_TRUE(VarSameValue(expected, actual)) << where << ": " << VarToStr(actual);
}

// The upper bound follows from the number of items: low -1 with two items gives -1 to 0, and an
// empty list at low 0 gives 0 to -1.
Variant arrayOf(int low, std::vector<Variant> items) {
  Variant a = VarArrayCreate(low, low + int(items.size()) - 1, varVariant);
  for (size_t i = 0; i < items.size(); ++i) VarArrayPut(a, items[i], low + int(i));
  return a;
}

// The expected text also labels a failure, as the value has no printed form of its own.
struct WriteCase {
  Variant value;
  std::string text;
};

TEST(VariantConversion, WritesTheDesignedTextOfEveryTag) {
  // A single is written with its own short digits, so 0.1f gives 0.1 and not the longer digits of
  // its double. Currency holds ten-thousandths, which makes raw 123456 the text 12.3456. Angle
  // brackets inside a string get a backslash in front, and unsigned and 64-bit integers all share
  // the varWord tag.
  const std::vector<WriteCase> cases = {
      {Variant(), "<varEmpty></varEmpty>"},
      {Null(), "<varNull></varNull>"},
      {Variant(short(-12)), "<varSmallInt>-12</varSmallInt>"},
      {Variant(int(-123456)), "<varInteger>-123456</varInteger>"},
      {Variant(1.5f), "<varSingle>1.5</varSingle>"},
      {Variant(0.1f), "<varSingle>0.1</varSingle>"},
      {Variant(0.1), "<varDouble>0.1</varDouble>"},
      {Variant(-2.5), "<varDouble>-2.5</varDouble>"},
      {Variant(Currency::FromRaw(123456)), "<varCurrency>12.3456</varCurrency>"},
      {VarFromDateTime(EncodeDateTime(2024, 2, 29, 3, 4, 5, 6)),
       "<varDate>2024/02/29 03:04:05:006</varDate>"},
      {Variant("a<b>c"), "<varString>a\\<b\\>c</varString>"},
      {VarFromOleStr("w"), "<varString>w</varString>"},
      {VarAsError(-2147467259), "<varError>-2147467259</varError>"},
      {Variant(true), "<varBoolean>True</varBoolean>"},
      {Variant(false), "<varBoolean>False</varBoolean>"},
      {Variant(static_cast<unsigned char>(255)), "<varByte>255</varByte>"},
      {Variant(static_cast<unsigned short>(65535)), "<varWord>65535</varWord>"},
      {Variant(65535u), "<varWord>65535</varWord>"},
      {Variant(4000000000u), "<varWord>4000000000</varWord>"},
      {Variant(-5LL), "<varWord>-5</varWord>"},
      {Variant(18446744073709551615ULL), "<varWord>18446744073709551615</varWord>"},
      {arrayOf(-1, {Variant(1), Variant("x")}),
       "<varArray><lwrBound>-1</lwrBound><uprBound>0</uprBound>"
       "<varInteger>1</varInteger><varString>x</varString></varArray>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Var2XML(c.value), c.text) << c.text;
}

TEST(VariantConversion, EveryTagRoundTrips) {
  // The list holds types that come back as themselves, since the comparison is strict about type.
  // Wide integers are left out because they may return as another type. The nested array mixes
  // bounds that start at 3, -2 and 0, so a reader that assumed a lower bound of 0 would fail.
  const std::vector<Variant> values = {
      Variant(),
      Null(),
      Variant(short(-32768)),
      Variant(short(32767)),
      Variant(int(INT32_MIN)),
      Variant(int(INT32_MAX)),
      Variant(1.5f),
      Variant(0.1f),
      Variant(3.4028234e38f),
      Variant(0.1),
      Variant(1.0 / 3.0),
      Variant(1e300),
      Variant(-2.5e-10),
      Variant(Currency::FromRaw(INT64_MIN)),
      Variant(Currency::FromRaw(-1)),
      VarFromDateTime(EncodeDateTime(2024, 12, 31, 23, 59, 58, 999)),
      VarFromDateTime(EncodeDateTime(1, 1, 1, 0, 0, 0, 0)),
      VarFromDateTime(EncodeDateTime(1850, 6, 15, 18, 30, 0, 250)),  // before day 0
      Variant(""),
      Variant("<a href=\"x\">\\<b\\>, c\\d</a>"),
      VarAsError(-2147467259),
      Variant(true),
      Variant(false),
      Variant(static_cast<unsigned char>(0)),
      Variant(static_cast<unsigned char>(255)),
      Variant(static_cast<unsigned short>(0)),
      Variant(static_cast<unsigned short>(65535)),
      arrayOf(0, {}),
      arrayOf(3, {Variant(1), Null(), Variant("<x>"),
                  arrayOf(-2, {Variant(2.5), Variant(), arrayOf(0, {Variant(true)})})}),
  };
  for (const Variant& v : values) {
    const std::string text = Var2XML(v);
    expectSameVariant(v, xmlTextToVariant(text), text);
  }
}

// The extremes of every tag survive; NaN, the infinities and dates outside the years 1 to 9999
// have no text a receiver reads and are refused before anything is written.
TEST(VariantConversion, ExtremesSurviveAndValuesWithoutATextAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // These are the outermost values of each type, where a text with too few digits or a parser with
  // too small a range would first lose something. The smallest subnormal numbers are included,
  // which some number parsers report as underflow.
  const std::vector<Variant> extremes = {
      Variant(short(-32768)),
      Variant(short(32767)),
      Variant(int(INT32_MIN)),
      Variant(int(INT32_MAX)),
      Variant(std::numeric_limits<float>::max()),
      Variant(std::numeric_limits<float>::lowest()),
      Variant(std::numeric_limits<float>::min()),
      Variant(std::numeric_limits<float>::denorm_min()),
      Variant(-0.0f),
      Variant(std::numeric_limits<double>::max()),
      Variant(std::numeric_limits<double>::lowest()),
      Variant(std::numeric_limits<double>::min()),
      Variant(std::numeric_limits<double>::denorm_min()),
      Variant(-0.0),
      Variant(Currency::FromRaw(INT64_MIN)),
      Variant(Currency::FromRaw(INT64_MAX)),
      VarFromDateTime(EncodeDateTime(1, 1, 1, 0, 0, 0, 0)),
      VarFromDateTime(EncodeDateTime(9999, 12, 31, 23, 59, 59, 999)),
      VarAsError(INT32_MIN),
      VarAsError(INT32_MAX),
      Variant(static_cast<unsigned char>(0)),
      Variant(static_cast<unsigned char>(255)),
      Variant(static_cast<unsigned short>(0)),
      Variant(static_cast<unsigned short>(65535)),
  };
  for (const Variant& v : extremes) {
    const std::string text = Var2XML(v);
    expectSameVariant(v, xmlTextToVariant(text), text);
  }

  // The text stops at the opening bracket so that each case can add the name of its own tag.
  const std::string notFinite =
      "(Var2XML) A value that is not a finite number (NaN or infinite) can not be written as <";
  const std::string badDate =
      "(Var2XML) A date outside the years 1 to 9999 can not be written as <varDate>.";
  struct Refused {
    Variant value;
    std::string message;
  };
  // The two dates next to the limits, one day before 1 January of year 1 and one day after 31
  // December 9999, pin the range exactly. NaN needs its own case because every ordered comparison
  // with it is false, so a plain range test can let it through.
  const std::vector<Refused> refused = {
      {Variant(nan), notFinite + "varDouble>."},
      {Variant(inf), notFinite + "varDouble>."},
      {Variant(-inf), notFinite + "varDouble>."},
      {Variant(std::numeric_limits<float>::quiet_NaN()), notFinite + "varSingle>."},
      {Variant(std::numeric_limits<float>::infinity()), notFinite + "varSingle>."},
      {Variant(-std::numeric_limits<float>::infinity()), notFinite + "varSingle>."},
      {VarFromDateTime(nan), badDate},
      {VarFromDateTime(inf), badDate},
      {VarFromDateTime(-inf), badDate},
      {VarFromDateTime(EncodeDate(1, 1, 1) - 1), badDate},
      {VarFromDateTime(EncodeDate(9999, 12, 31) + 1), badDate},
      {VarFromDateTime(std::numeric_limits<double>::max()), badDate},
      // Inside an array the whole value is refused.
      {arrayOf(0, {Variant(1), Variant(nan)}), notFinite + "varDouble>."},
  };
  for (const Refused& r : refused)
    EXPECT_EQ(raisedMessage([&] { Var2XML(r.value); }), r.message) << VarToStr(r.value);
}

struct WideCase {
  Variant value;
  TVarType readBack;
};

// Wide integers keep the 16-bit unsigned tag; the decimal text decides the type read back.
TEST(VariantConversion, WideIntegersSurviveWhole) {
  // The reader picks a type by size: up to 65535 gives varWord, up to 4294967295 varLongWord,
  // negative or larger values varInt64, and those beyond the signed 64-bit range varUInt64. So
  // 65535u comes back narrower than it went in, with the same number.
  const std::vector<WideCase> cases = {
      {Variant(65535u), varWord},
      {Variant(0ULL), varWord},
      {Variant(65536u), varLongWord},
      {Variant(4294967295u), varLongWord},
      {Variant(4294967296LL), varInt64},
      {Variant(-1LL), varInt64},
      {Variant(static_cast<long long>(INT64_MIN)), varInt64},
      {Variant(static_cast<long long>(INT64_MAX)), varInt64},
      {Variant(18446744073709551615ULL), varUInt64},
  };
  for (const auto& c : cases) {
    const std::string text = Var2XML(c.value);
    const Variant back = xmlTextToVariant(text);
    EXPECT_EQ(VarType(back), c.readBack) << text;
    // The largest unsigned value does not fit a signed 64-bit integer, so it has to be compared as
    // unsigned.
    if (VarType(c.value) == varUInt64)
      EXPECT_EQ(back.AsUInt64(), c.value.AsUInt64()) << text;
    else
      EXPECT_EQ(back.AsInt64(), c.value.AsInt64()) << text;
  }
  EXPECT_EQ(Var2XML(Variant(static_cast<long long>(INT64_MIN))),
            "<varWord>-9223372036854775808</varWord>");
}

TEST(VariantConversion, EightBitSignedTravelsAsSmallInt) {
  // The number -100 survives but its type widens, so code that depends on the 8-bit type cannot
  // rely on a round trip.
  const Variant back = xmlTextToVariant(Var2XML(Variant(static_cast<signed char>(-100))));
  EXPECT_EQ(VarType(back), varSmallint);
  EXPECT_EQ(back.AsInteger(), -100);
}

TEST(VariantConversion, TextEscapesAreRemovedAtEveryDepth) {
  // The second string holds two backslashes before the bracket once the C++ escapes are resolved.
  // Only the one directly before the bracket is an escape and is dropped; the other is content,
  // which leaves a single backslash. The strings sit two arrays deep, so unescaping once per level
  // would remove too much.
  const Variant v = xmlTextToVariant(
      "<varArray><lwrBound>0</lwrBound><uprBound>0</uprBound>"
      "<varArray><lwrBound>0</lwrBound><uprBound>1</uprBound>"
      "<varString>\\<i\\></varString><varString>a\\\\<b</varString></varArray></varArray>");
  const Variant inner = VarArrayGet(v, 0);
  EXPECT_EQ(VarArrayGet(inner, 0).AsString(), "<i>");
  EXPECT_EQ(VarArrayGet(inner, 1).AsString(), "a\\<b");
}

TEST(VariantConversion, RefusesWhatTheTextCannotCarry) {
  // A final backslash would stand directly before the closing tag and escape its bracket, and the
  // scanner would then find no end to the element. The writer refuses such a text instead.
  EXPECT_EQ(raisedMessage([] { Var2XML(Variant("C:\\dir\\")); }),
            "(Var2XML) A text value cannot end with a backslash.");
  // The interface type has no tag, so the message names the type rather than writing something
  // unreadable.
  EXPECT_EQ(raisedMessage([] { Var2XML(Variant(static_cast<IInterface*>(nullptr))); }),
            "(Var2XML) Unsupported Variant type: Unknown");
}

TEST(FindTag, ReportsTheFirstElementsExtent) {
  const std::string text = "xx<varInteger>12</varInteger>yy";
  // The last argument is the index of the last character, not a length. The opening tag fills 2 to
  // 13, so the content starts at 14; contentEnd is one past the content, at 16, while endPos is
  // the closing bracket itself, at 28.
  const TXmlTagInfo t = FindTag(text, 0, text.size() - 1);
  EXPECT_EQ(t.tag, "<varInteger>");
  EXPECT_EQ(t.contentStart, 14u);
  EXPECT_EQ(t.contentEnd, 16u);
  EXPECT_EQ(t.endPos, 28u);
  // Escaped delimiters belong to the content.
  const std::string esc = "<varString>a\\<b\\></varString>";
  const TXmlTagInfo e = FindTag(esc, 0, esc.size() - 1);
  EXPECT_EQ(esc.substr(e.contentStart, e.contentEnd - e.contentStart), "a\\<b\\>");
  // Nested elements of the same tag close in order.
  const std::string nest = "<a><a></a></a><b></b>";
  // The inner element closes at 9 and the outer at 13. A scanner that stopped at the first
  // matching closing tag would report 9.
  const TXmlTagInfo n = FindTag(nest, 0, nest.size() - 1);
  EXPECT_EQ(n.tag, "<a>");
  EXPECT_EQ(n.endPos, 13u);
  // A range that starts later finds the next element.
  const TXmlTagInfo b = FindTag(nest, 14, nest.size() - 1);
  // Adding 1 to the previous endPos gives the start of the next element, which is how neighbours
  // can be read one after another.
  EXPECT_EQ(b.tag, "<b>");
  // Text without an element gives an empty tag and no exception, so a caller has to test the tag
  // before it uses the positions.
  EXPECT_EQ(FindTag("no tags here", 0, 11).tag, "");
  EXPECT_EQ(FindTag("", 0, 0).tag, "");
}

TEST(FindTag, RaisesOnBrokenNesting) {
  const std::vector<std::string> bad = {
      "<a><b></a></b>",              // closes the outer tag first
      "<a></b>",                     // wrong closing tag
      "<varInteger>1",               // never closed
      "<varInteger>1</varInteger",   // closing tag unfinished
      "</a>",                        // a closing tag first
      "<varString>x\\</varString>",  // the closing "<" is escaped
  };
  for (const auto& text : bad)
    EXPECT_EQ(raisedMessage([&] { FindTag(text, 0, text.size() - 1); }), "(FindTag) Invalid XML!")
        << text;
  // The closing tag lies outside the range.
  const std::string text = "<a>x</a>";
  // The range ends at index 5, inside the closing tag, which runs to 7. Characters beyond the
  // range must not count, even though the string holds them.
  EXPECT_EQ(raisedMessage([&] { FindTag(text, 0, 5); }), "(FindTag) Invalid XML!");
}

TEST(XML2Var, RaisesOnAnIllegalTag) {
  EXPECT_EQ(raisedMessage([] { xmlTextToVariant("<varFoo>1</varFoo>"); }),
            "(XML2Var) Illegal tag name: <varFoo>");
  // Tag names are matched with regard to case.
  EXPECT_EQ(raisedMessage([] { xmlTextToVariant("<varinteger>1</varinteger>"); }),
            "(XML2Var) Illegal tag name: <varinteger>");
  // The scanner returns an empty tag for text without an element, and the reader refuses it as an
  // illegal name, so the name in the message is blank.
  EXPECT_EQ(raisedMessage([] { xmlTextToVariant("plain"); }), "(XML2Var) Illegal tag name: ");
  EXPECT_EQ(raisedMessage([] { xmlTextToVariant(""); }), "(XML2Var) Illegal tag name: ");
  // An array missing its bounds or elements.
  EXPECT_EQ(raisedMessage([] { xmlTextToVariant("<varArray><uprBound>0</uprBound></varArray>"); }),
            "(XML2Var) Illegal tag name: <uprBound>");
  // Bounds 0 to 1 promise two elements and only one is there. The search for the second finds no
  // tag, hence the empty name.
  EXPECT_EQ(raisedMessage([] {
              xmlTextToVariant(
                  "<varArray><lwrBound>0</lwrBound><uprBound>1</uprBound>"
                  "<varInteger>1</varInteger></varArray>");
            }),
            "(XML2Var) Illegal tag name: ");
}

TEST(XML2Var, RefusesArraysNestedWithoutEnd) {
  // Builds one integer wrapped in the given number of one-element arrays.
  auto nested = [](int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
      open += "<varArray><lwrBound>0</lwrBound><uprBound>0</uprBound>";
      close += "</varArray>";
    }
    return open + "<varInteger>1</varInteger>" + close;
  };
  // A depth of 100 is the last one accepted and 101 the first refused, which bounds the recursion
  // that hostile or damaged text could otherwise drive. The dimension count stays 1 because an
  // inner array is an element of the outer one, not a further dimension.
  EXPECT_EQ(VarArrayDimCount(xmlTextToVariant(nested(100))), 1);
  EXPECT_EQ(raisedMessage([&] { xmlTextToVariant(nested(101)); }),
            "(XML2Var) Arrays nested too deeply.");
}

TEST(XML2Var, DecodesWithinARange) {
  const std::string text = "<varInteger>1</varInteger><varBoolean>True</varBoolean>";
  // The first element takes 12 + 1 + 13 = 26 characters, indexes 0 to 25, so the second starts at
  // 26. Reading from 0 over the whole text returns the first element and ignores the rest.
  const Variant second = XML2Var(text, 26, text.size() - 1);
  EXPECT_EQ(VarType(second), varBoolean);
  EXPECT_TRUE(second.AsBoolean());
  EXPECT_EQ(XML2Var(text, 0, text.size() - 1).AsInteger(), 1);
}

TEST(XML2Var, BadContentRaisesTheConversionError) {
  EXPECT_THROW(xmlTextToVariant("<varInteger>x</varInteger>"), Exception);
  // The whole content must be a number; reading the leading 1 and dropping the rest would hide
  // damage.
  EXPECT_THROW(xmlTextToVariant("<varWord>1x</varWord>"), EConvertError);
  // Twenty nines exceed the largest unsigned 64-bit value, about 1.8 x 10^19, and must raise
  // rather than wrap round.
  EXPECT_THROW(xmlTextToVariant("<varWord>99999999999999999999</varWord>"), EConvertError);
  EXPECT_THROW(
      xmlTextToVariant("<varArray><lwrBound>a</lwrBound><uprBound>0</uprBound></varArray>"),
      EConvertError);
}

TEST(XmlDateToDateTime, ReadsSevenNumbers) {
  EXPECT_EQ(xmlDateToDateTime("2024/02/29 23:59:58:999"),
            EncodeDateTime(2024, 2, 29, 23, 59, 58, 999));
  // This date is day zero of the date type, so midnight on it is exactly 0.0.
  EXPECT_EQ(xmlDateToDateTime("1899/12/30 00:00:00:000"), 0.0);
  // The cases are a 29 February outside a leap year, hour 24, six numbers, eight numbers, a letter
  // in place of the month, and an empty text. Exactly seven numbers that form a real date and time
  // are required.
  const std::vector<std::string> bad = {"2023/02/29 00:00:00:000", "2024/01/01 24:00:00:000",
                                        "2024/01/01 00:00:00",     "2024/01/01 00:00:00:000:1",
                                        "2024/x/01 00:00:00:000",  ""};
  for (const auto& s : bad) EXPECT_THROW(xmlDateToDateTime(s), EConvertError) << s;
}

}  // namespace
