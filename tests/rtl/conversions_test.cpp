// Integer, float and boolean conversions, and the string routines of the runtime.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// Runs f and returns the message of the EConvertError it throws, or a marker that equals none of
// the expected texts, so a missing exception shows up as a failed comparison. Exceptions of other
// types pass through and fail the test.
template <typename F>
std::string convertErrorOf(F f) {
  try {
    f();
  } catch (const EConvertError& e) {
    return e.Message;
  }
  return "<no EConvertError>";
}

TEST(IntToStr, DecimalAndHex) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-123), "-123");
  EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(UIntToStr(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
  // The second argument is a least width: 255 is padded to four digits, while ABCDEF keeps its six
  // although two were asked for.
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0xABCDEF, 2), "ABCDEF");
  EXPECT_EQ(IntToHex(0, 0), "0");
  EXPECT_EQ(IntToHex(-1, 4), "FFFFFFFF");  // an Integer's 32 bits
  // The argument is the 64-bit value -2147467259, which fits 32 bits, so it gives eight digits and
  // not FFFFFFFF80004005. The smallest int64_t on the next line does not fit and gives all
  // sixteen.
  EXPECT_EQ(IntToHex(int64_t(0x80004005u) - 0x100000000LL, 8), "80004005");
  EXPECT_EQ(IntToHex(std::numeric_limits<int64_t>::min(), 1), "8000000000000000");
}

// Blanks and tabs around the number are skipped, and a sign may stand before a hexadecimal prefix,
// so "-$10" is -16. Decimal text must lie in the signed range, but hexadecimal text is taken as a
// bit pattern.
TEST(StrToInt, AcceptedForms) {
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"0", 0},
      {"12", 12},
      {" 12 ", 12},
      {"\t-7", -7},
      {"+5", 5},
      {"$FF", 255},
      {"$ff", 255},
      {"0x1A", 26},
      {"0X1a", 26},
      {"x10", 16},
      {"-$10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"$7FFFFFFF", 2147483647},
      {"$FFFFFFFF", -1},  // hexadecimal covers all 32 bits
      {"007", 7},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(StrToInt(text), expected);
    int32_t v = 0;
    EXPECT_TRUE(TryStrToInt(text, v));
    EXPECT_EQ(v, expected);
  }
}

// The three entry points must agree on what is bad: StrToInt throws, TryStrToInt returns false and
// StrToIntDef gives its default. The message quotes the text untrimmed, as " " shows. "$100000000"
// fails because it needs 33 bits.
TEST(StrToInt, RejectsJunkAndOverflowWithExactText) {
  for (const std::string text :
       {"", " ", "abc", "12a", "1 2", "1.5", "2147483648", "-2147483649", "$100000000", "$", "0x",
        "$G", "--1", "+-1", "99999999999999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(convertErrorOf([&] { StrToInt(text); }),
              "'" + text + "' is not a valid integer value");
    int32_t v = 99;
    EXPECT_FALSE(TryStrToInt(text, v));
    EXPECT_EQ(StrToIntDef(text, -3), -3);
  }
}

// The rules are those of StrToInt with 64 bits: sixteen F digits are -1, and a seventeenth
// hexadecimal digit overflows. 0x100000000, too wide for StrToInt, is an ordinary value here.
TEST(StrToInt64, RangeAndForms) {
  EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(StrToInt64(" 2147483648 "), 2147483648LL);
  EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64("0x100000000"), 0x100000000LL);
  EXPECT_EQ(StrToInt64Def("9223372036854775808", 4), 4);
  EXPECT_EQ(convertErrorOf([] { StrToInt64("-9223372036854775809"); }),
            "'-9223372036854775809' is not a valid integer value");
  EXPECT_EQ(convertErrorOf([] { StrToInt64("$10000000000000000"); }),
            "'$10000000000000000' is not a valid integer value");
  int64_t v = 0;
  EXPECT_FALSE(TryStrToInt64("12x", v));
}

// The comparison is exact, so each text must be rounded to the same double as the compiler's
// literal. A value too small for a double becomes 0 and is no error.
TEST(StrToFloat, AcceptedForms) {
  const std::vector<std::pair<std::string, double>> cases = {
      {"1.5", 1.5},
      {" 1.5 ", 1.5},
      {"-0.25", -0.25},
      {"+3", 3.0},
      {".5", 0.5},
      {"2.", 2.0},
      {"1e3", 1000.0},
      {"1.5E-3", 0.0015},
      {"-2.5e+2", -250.0},
      {"0", 0.0},
      {"123456.789", 123456.789},
      {"1e-400", 0.0},  // below the smallest double
      {"0.1", 0.1},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(StrToFloat(text), expected);
  }
  // The text FloatToStr gives reads back to the same 15 digits.
  for (double v : {1.0 / 3, 1e-5, 123456789012345678.0, -2.5e-7})
    EXPECT_EQ(FloatToStr(StrToFloat(FloatToStr(v))), FloatToStr(v));
}

// Overflow is refused, unlike underflow: "1e400" throws where "1e-400" gives 0. The C library's
// strtod would accept "0x1A", "NAN" and "INF", so a conversion that merely hands the text to it
// fails here. The comma is no decimal separator.
TEST(StrToFloat, RejectsWithExactText) {
  for (const std::string text : {"1,5", "", " ", "abc", ".", "-", "1e", "1e+", "1.5.2", "1 5",
                                 "$10", "0x1A", "1e400", "NAN", "INF", "1.5x"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(convertErrorOf([&] { StrToFloat(text); }),
              "'" + text + "' is not a valid floating point value");
    double v = 7;
    EXPECT_FALSE(TryStrToFloat(text, v));
    EXPECT_EQ(StrToFloatDef(text, -1.5), -1.5);
  }
}

// True is written as -1 by default, but reading takes numbers other than zero as true, so "2"
// passes, and "0.0" is false. The words are matched without regard to case.
TEST(Booleans, BothDirections) {
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false), "0");
  EXPECT_EQ(BoolToStr(true, true), "True");
  EXPECT_EQ(BoolToStr(false, true), "False");
  const std::vector<std::pair<std::string, bool>> cases = {
      {"True", true}, {"TRUE", true}, {"false", false}, {"-1", true},
      {"0", false},   {"2", true},    {"0.0", false},   {" 1 ", true},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(StrToBool(text), expected);
  }
  EXPECT_EQ(convertErrorOf([] { StrToBool("yes"); }), "'yes' is not a valid boolean value");
  EXPECT_EQ(convertErrorOf([] { StrToBool(""); }), "'' is not a valid boolean value");
  EXPECT_TRUE(StrToBoolDef("maybe", true));
  bool b = true;
  EXPECT_FALSE(TryStrToBool("Truth", b));
}

// Bytes above 0x7F are Windows-1252 characters. Most accented pairs lie 0x20 apart, but that
// offset cannot be applied blindly: it would turn 0xF7 into 0xD7, two signs that are no letters,
// and 0xFF into 0xDF instead of 0x9F.
TEST(CaseMapping, AsciiAndWindows1252) {
  EXPECT_EQ(UpperCase("abc xyz \xE0"), "ABC XYZ \xE0");  // ASCII only
  EXPECT_EQ(LowerCase("ABC \xC0"), "abc \xC0");
  // Latin-1 letters, the caron/ligature letters and Y diaeresis; x and / signs unchanged.
  EXPECT_EQ(AnsiUpperCase("\xE0\xE9\xFE\xFF\x9A\x9C\x9E\xD7\xF7\xDF z"),
            "\xC0\xC9\xDE\x9F\x8A\x8C\x8E\xD7\xF7\xDF Z");
  EXPECT_EQ(AnsiLowerCase("\xC0\xC9\xDE\x9F\x8A\x8C\x8E\xD7\xF7 Z"),
            "\xE0\xE9\xFE\xFF\x9A\x9C\x9E\xD7\xF7 z");
  // Each character that upper-casing changes must come back when lowered, so no two lower-case
  // letters may share a capital. Characters that stay as they are, capitals among them, are
  // skipped.
  for (int c = 0; c < 256; ++c) {
    std::string s(1, char(c));
    std::string up = AnsiUpperCase(s);
    if (up != s) {
      EXPECT_EQ(AnsiLowerCase(up), s) << "character " << c;
    }
  }
}

// CompareStr and CompareText go by byte value, and CompareText folds ASCII letters only, so 0xE0
// and 0xC0 differ for it while AnsiCompareText finds them equal.
TEST(Comparisons, OrderAndCase) {
  EXPECT_EQ(CompareStr("abc", "abc"), 0);
  EXPECT_LT(CompareStr("abc", "abd"), 0);
  EXPECT_GT(CompareStr("a", "B"), 0);  // byte order
  EXPECT_LT(CompareStr("ab", "abc"), 0);
  EXPECT_GT(CompareStr("\xE0", "a"), 0);  // unsigned bytes
  EXPECT_EQ(CompareText("HeLLo", "hello"), 0);
  EXPECT_LT(CompareText("a", "B"), 0);
  EXPECT_LT(CompareText("a", "_"), 0);  // compared in upper case: 'A' < '_'
  EXPECT_NE(CompareText("\xE0", "\xC0"), 0);
  EXPECT_TRUE(SameText("Abc", "aBC"));
  EXPECT_FALSE(SameText("Abc", "Abcd"));
  EXPECT_EQ(AnsiCompareText("\xE0la", "\xC0LA"), 0);
  EXPECT_TRUE(AnsiSameText("\x9A\xE9", "\x8A\xC9"));
  // Here the letter decides before its case, and the small letter comes first: a, A, b. By bytes,
  // "a" (0x61) would follow both "A" and "B".
  EXPECT_LT(AnsiCompareStr("a", "B"), 0);
  EXPECT_LT(AnsiCompareStr("a", "A"), 0);
  EXPECT_LT(AnsiCompareStr("A", "b"), 0);
  EXPECT_EQ(AnsiCompareStr("Same", "Same"), 0);
  EXPECT_GT(AnsiCompareStr("abc", "ab"), 0);
}

TEST(Trimming, BlanksAndControlCharacters) {
  EXPECT_EQ(Trim("  \t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("\x01 x "), "x ");
  EXPECT_EQ(TrimRight(" x \x1F"), " x");
  EXPECT_EQ(Trim("   "), "");
  // 0xA0 must be compared as an unsigned byte; as a negative char it would count as below blank
  // and be trimmed.
  EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");  // only characters up to blank
}

// Dequoting returns the text unchanged when the opening or the closing quote is missing. Otherwise
// it stops at the first quote that is not doubled and drops the rest, so "'ab'cd" gives "ab".
TEST(Quoting, QuoteAndDequote) {
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(QuotedStr(""), "''");
  EXPECT_EQ(AnsiQuotedStr("say \"hi\"", '"'), "\"say \"\"hi\"\"\"");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"'it''s'", "it's"}, {"'abc'", "abc"}, {"abc", "abc"}, {"'abc", "'abc"},
      {"'ab'cd", "ab"},    {"''", ""},       {"", ""},       {"'''x'''", "'x'"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(AnsiDequotedStr(text, '\''), expected);
  }
  EXPECT_EQ(AnsiDequotedStr(QuotedStr("a'b''c"), '\''), "a'b''c");
}

// The flags are bits to be combined; with 0 only the first match is replaced, and case counts.
// Ignoring case covers the Windows-1252 letters too: 0xE9 matches 0xC9.
TEST(StringReplace, Flags) {
  EXPECT_EQ(StringReplace("aXbXc", "X", "--", 0), "a--bXc");
  EXPECT_EQ(StringReplace("aXbXc", "X", "--", rfReplaceAll), "a--b--c");
  EXPECT_EQ(StringReplace("axbXc", "X", "", rfReplaceAll), "axbc");
  EXPECT_EQ(StringReplace("axbXc", "X", "_", rfReplaceAll | rfIgnoreCase), "a_b_c");
  EXPECT_EQ(StringReplace("\xE9t\xC9", "\xC9", "E", rfReplaceAll | rfIgnoreCase), "EtE");
  EXPECT_EQ(StringReplace("aaa", "aa", "b", rfReplaceAll), "ba");      // no overlap
  EXPECT_EQ(StringReplace("aaa", "a", "aa", rfReplaceAll), "aaaaaa");  // no rescan
  // An empty pattern matches nothing, and the text comes back as it was.
  EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
}

// Positions count from 1, so 0 means not found; a start of 0 or past the end also gives 0. Copy is
// more lenient: an index of 0 is read as 1, and a count beyond the end is cut to what is left.
TEST(Substrings, PosCopyStringOfChar) {
  EXPECT_EQ(Pos("b", "abcb"), 2);
  EXPECT_EQ(Pos("b", "abcb", 3), 4);
  EXPECT_EQ(Pos("b", "abcb", 5), 0);
  EXPECT_EQ(Pos("b", "abcb", 0), 0);
  EXPECT_EQ(Pos("z", "abc"), 0);
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(Pos("bc", "abc"), 2);
  EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
  EXPECT_EQ(Copy("abcdef", 5, 10), "ef");
  EXPECT_EQ(Copy("abcdef", 0, 2), "ab");
  EXPECT_EQ(Copy("abcdef", 7, 1), "");
  EXPECT_EQ(Copy("abcdef", 2, -1), "");
  EXPECT_EQ(StringOfChar('x', 3), "xxx");
  EXPECT_EQ(StringOfChar('x', 0), "");
  EXPECT_EQ(StringOfChar('x', -2), "");
}

}  // namespace
