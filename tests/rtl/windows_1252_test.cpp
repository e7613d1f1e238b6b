// The Windows-1252 table: UTF-8 conversion of every byte, and the order of 8-bit letters.
#include "rtl/windows_1252.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rtl/sysutils.h"

namespace {

// The count starts at 1, so the zero byte is missing and the string holds 255 bytes in rising
// order. A caller that needs the zero byte has to add it.
std::string everyByte() {
  std::string s;
  for (int c = 1; c < 256; ++c) s += char(c);
  return s;
}

TEST(Windows1252Utf8, EveryByteRoundTrips) {
  // The zero byte is built with the count constructor, because a "\0" literal converted to a
  // string ends at that very zero and would add nothing.
  const std::string all = std::string(1, '\0') + everyByte();
  const std::string utf8 = rtl::windows1252ToUtf8(all);
  std::string back;
  uint32_t bad = 0;
  ASSERT_TRUE(rtl::utf8ToWindows1252(utf8, back, bad)) << std::hex << bad;
  EXPECT_EQ(back, all);
  // A round trip alone would also pass with two tables that are wrong in the same way, so fixed
  // results pin the encoding: E9 becomes the two bytes C3 A9, while 80, the euro sign U+20AC,
  // needs three.
  EXPECT_EQ(rtl::windows1252ToUtf8("Jos\xE9 \x80 \x9F"), "Jos\xC3\xA9 \xE2\x82\xAC \xC5\xB8");
  // The unassigned bytes stand for the control characters of their own value.
  EXPECT_EQ(rtl::windows1252ToUtf8("\x81\x8D\x8F\x90\x9D"),
            "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
}

TEST(Windows1252Utf8, CharactersOutsideTheCodePageAndBadUtf8AreRefused) {
  struct Case {
    std::string utf8;
    // Either the code point that has no byte in the table, or 0xFFFFFFFF when the bytes do not
    // decode to a character at all.
    uint32_t bad;
    // What was converted before the refusal: for "x" followed by U+20AD the output holds "x".
    std::string before;
  } cases[] = {
      {"ab\xC4\x80"
       "c",
       0x100, "ab"},                      // A with macron
      {"\xC2\x80", 0x80, ""},             // a control character that 0x80 does not stand for
      {"x\xE2\x82\xAD", 0x20AD, "x"},     // a currency sign beside the euro
      {"\xF0\x9F\x98\x80", 0x1F600, ""},  // beyond the basic plane
      {"\xC0\x80", 0xFFFFFFFFu, ""},      // overlong
      {"a\x80", 0xFFFFFFFFu, "a"},        // lone continuation byte
      {"\xE2\x82", 0xFFFFFFFFu, ""},      // cut short
      {"\xED\xA0\x80", 0xFFFFFFFFu, ""},  // surrogate
      {"\xE9", 0xFFFFFFFFu, ""},          // an 8-bit text is no UTF-8
  };
  for (const Case& c : cases) {
    // The output starts filled, so the cases that expect an empty result also prove that the old
    // content is dropped on failure.
    std::string out = "untouched";
    uint32_t bad = 0;
    EXPECT_FALSE(rtl::utf8ToWindows1252(c.utf8, out, bad)) << c.utf8;
    EXPECT_EQ(bad, c.bad) << c.utf8;
    EXPECT_EQ(out, c.before) << c.utf8;
  }
}

TEST(Windows1252Order, AccentedLettersSortWithTheirBaseLetter) {
  // The literal is split because a hex escape takes in every hex digit that follows: "\xC9a" would
  // be read as one number. "\xC4rger" needs no split, since r is no hex digit.
  EXPECT_LT(AnsiCompareText("\xC9"
                            "a",
                            "f"),
            0);
  EXPECT_LT(AnsiCompareText("e", "\xE9"), 0);
  // At the first place both have the base letter e, so the second letters decide, a before b,
  // although the accent stands earlier in the text.
  EXPECT_LT(AnsiCompareText("\xE9"
                            "a",
                            "eb"),
            0);  // accents count after the letters
  EXPECT_LT(AnsiCompareText("\xC4rger", "Zebra"), 0);
  EXPECT_LT(AnsiCompareText("z", "\xFE"), 0);  // thorn after z
  EXPECT_GT(AnsiCompareText("\xDF", "s"), 0);
  EXPECT_LT(AnsiCompareText("\xDF", "t"), 0);
  std::vector<std::string> names = {"zoo",
                                    "\xC9"
                                    "clair",
                                    "eclair",
                                    "apple",
                                    "\xC4rger",
                                    "\xFC"
                                    "ber",
                                    "uber",
                                    "Uber",
                                    "\x8A"
                                    "ek",
                                    "sz"};
  // The sort has to be stable: "uber" and "Uber" compare as equal without case, so their order in
  // the expected list is just their order in the input.
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return AnsiCompareText(a, b) < 0;
  });
  EXPECT_EQ(names, (std::vector<std::string>{"apple", "\xC4rger", "eclair",
                                             "\xC9"
                                             "clair",
                                             "\x8A"
                                             "ek",
                                             "sz", "uber", "Uber",
                                             "\xFC"
                                             "ber",
                                             "zoo"}));
  // Case-sensitive order keeps lower case first among equals.
  EXPECT_LT(AnsiCompareStr("\xE9", "\xC9"), 0);
  // The base letter outranks case as well as accent: a capital E with acute still comes before a
  // small f.
  EXPECT_LT(AnsiCompareStr("\xC9", "f"), 0);
}

TEST(Windows1252Order, EqualWithoutCaseExactlyWhenTheLowerCaseFormsAreEqual) {
  // The counters are int, since an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string x(1, char(a)), y(1, char(b));
      const int r = AnsiCompareText(x, y);
      ASSERT_EQ(r == 0, AnsiLowerCase(x) == AnsiLowerCase(y)) << a << " " << b;
      // Swapping the arguments must flip the sign and keep the size of the result, or a sort could
      // see both texts as the smaller one.
      ASSERT_EQ(r, -AnsiCompareText(y, x)) << a << " " << b;
      ASSERT_EQ(AnsiCompareStr(x, y) == 0, a == b) << a << " " << b;
    }
  }
}

TEST(Windows1252Order, AsciiKeepsItsOrder) {
  // Texts without 8-bit letters compare as their lower-case bytes, as before.
  const std::string all = everyByte();
  // The bytes are read as unsigned char: where plain char is signed, 0x80 and above would be
  // negative and fail the range test below.
  for (unsigned char a : all) {
    for (unsigned char b : all) {
      if (rtl::windows1252(a).letter && a >= 0x80) continue;
      if (rtl::windows1252(b).letter && b >= 0x80) continue;
      // Lower-casing matters for the signs between the two alphabets: "A" against "_" gives 97
      // against 95, so 1 is expected, while the raw bytes 65 and 95 would give -1.
      const int la = rtl::windows1252(a).lower, lb = rtl::windows1252(b).lower;
      const int expected = la < lb ? -1 : la > lb ? 1 : 0;
      ASSERT_EQ(AnsiCompareText(std::string(1, char(a)), std::string(1, char(b))), expected)
          << int(a) << " " << int(b);
    }
  }
}

}  // namespace
