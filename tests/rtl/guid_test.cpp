/*
 * Checks the conversion of a TGUID between text and fields, once at compile time through Literal
 * and again at run time through StringToGUID, TryStringToGUID and GUIDToString, and then its
 * equality and order. The constant kLiteral ties the two halves together: the compiler parses it,
 * and later tests use it as the expected result and as a base value to alter. A fault in
 * compile-time parsing therefore stops the build, while the other checks fail as ordinary tests.
 */
#include "rtl/guid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "rtl/exception.h"
#include "rtl/interfaces.h"

namespace {

// Compile-time parsing: the constant is usable in constant expressions, both cases accepted.
constexpr TGUID kLiteral = TGUID::Literal("{12345678-9abc-DEF0-1234-56789aBcDeF0}");
// The first three groups are read as numbers, while D4 holds the last two groups as bytes in the
// order they are written.
static_assert(kLiteral.D1 == 0x12345678u);
static_assert(kLiteral.D2 == 0x9ABC);
static_assert(kLiteral.D3 == 0xDEF0);
static_assert(kLiteral.D4[0] == 0x12 && kLiteral.D4[1] == 0x34 && kLiteral.D4[2] == 0x56 &&
              kLiteral.D4[7] == 0xF0);
static_assert(TGUID::Literal("{00000000-0000-0000-0000-000000000000}") == GUID_NULL);
static_assert(TGUID::Literal("{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}").D1 == 0xFFFFFFFFu);
// D1 outranks the rest: 1 beats 0 even though every later field on the right side is at its
// maximum.
static_assert(TGUID::Literal("{00000001-0000-0000-0000-000000000000}") >
              TGUID::Literal("{00000000-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"));

TEST(Guid, FieldsFromText) {
  TGUID g = StringToGUID("{12345678-9ABC-DEF0-1234-56789ABCDEF0}");
  EXPECT_EQ(g, kLiteral);
  EXPECT_EQ(g.D1, 0x12345678u);
  EXPECT_EQ(g.D2, 0x9ABC);
  EXPECT_EQ(g.D3, 0xDEF0);
  const std::array<uint8_t, 8> d4 = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  EXPECT_EQ(g.D4, d4);
  EXPECT_EQ(IInterface::IID, StringToGUID("{00000000-0000-0000-C000-000000000046}"));
}

TEST(Guid, TextIsUpperCaseWithLeadingZeros) {
  TGUID g;
  g.D1 = 1;
  g.D2 = 0x2;
  g.D3 = 0xa;
  g.D4 = {0x00, 0x0b, 0xc0, 0x01, 0x02, 0x03, 0x04, 0xff};
  // The fourth group is the first two D4 bytes (00 0B) and the last group the other six, each byte
  // padded to two digits.
  EXPECT_EQ(GUIDToString(g), "{00000001-0002-000A-000B-C001020304FF}");
  EXPECT_EQ(GUIDToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(GUIDToString(TGUID::Literal("{ffffffff-ffff-ffff-ffff-ffffffffffff}")),
            "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}");
}

TEST(Guid, RoundTripInEitherCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{bed4dcea-841d-4eed-97c1-697211166bab}", "{BED4DCEA-841D-4EED-97C1-697211166BAB}"},
      {"{BED4DCEA-841D-4EED-97C1-697211166BAB}", "{BED4DCEA-841D-4EED-97C1-697211166BAB}"},
      {"{0a1B2c3D-4e5F-6a7B-8c9D-0e1F2a3B4c5D}", "{0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D}"},
      {"{00000000-0000-0000-C000-000000000046}", "{00000000-0000-0000-C000-000000000046}"},
  };
  for (const auto& [in, out] : cases) {
    TGUID g = StringToGUID(in);
    EXPECT_EQ(GUIDToString(g), out);
    EXPECT_EQ(StringToGUID(out), g);
    TGUID t;
    EXPECT_TRUE(TryStringToGUID(in, t));
    EXPECT_EQ(t, g);
  }
}

TEST(Guid, MalformedTextsAreRejected) {
  // The \xC6 text is split in two because a hex escape would swallow the following BAB. The last
  // one passes its length, 38, since a plain C string would end at the embedded NUL; 38 is also
  // the length of a valid text, so only the character is wrong.
  const std::vector<std::string> bad = {
      "",
      "{}",
      "BED4DCEA-841D-4EED-97C1-697211166BAB",     // no braces
      "{BED4DCEA-841D-4EED-97C1-697211166BAB",    // no closing brace
      "BED4DCEA-841D-4EED-97C1-697211166BAB}",    // no opening brace
      "(BED4DCEA-841D-4EED-97C1-697211166BAB)",   // other brackets
      "{BED4DCEA-841D-4EED-97C1-697211166BA}",    // a digit short
      "{BED4DCEA-841D-4EED-97C1-697211166BABB}",  // a digit more
      "{BED4DCEA-841D-4EED-97C1-697211166BAB} ",  // trailing blank
      " {BED4DCEA-841D-4EED-97C1-697211166BAB}",  // leading blank
      "{BED4DCEA841D-4EED-97C1-697211166BAB0}",   // dash missing
      "{BED4DCE-A841D-4EED-97C1-697211166BAB}",   // dash moved
      "{BED4DCEA-841D-4EED-97C1_697211166BAB}",   // other separator
      "{BED4DCEA-841D-4EED-97C1-697211166BAG}",   // not hex at the end
      "{GED4DCEA-841D-4EED-97C1-697211166BAB}",   // not hex at the start
      "{BED4DCEA-841D-4EED-97 1-697211166BAB}",   // blank inside
      "{+ED4DCEA-841D-4EED-97C1-697211166BAB}",   // sign
      "{BED4DCEA-841D-4EED-97C1-69721116\xC6"
      "BAB}",  // 8-bit character
      std::string("{BED4DCEA-841D-4EED-97C1-69721116\0BAB}", 38),
  };
  for (const auto& text : bad) {
    SCOPED_TRACE(text);
    TGUID g;
    // Both entry points get every text: this one must report failure by its result, the other by
    // an exception.
    EXPECT_FALSE(TryStringToGUID(text, g));
    try {
      StringToGUID(text);
      ADD_FAILURE() << "accepted";
    } catch (const EConvertError& e) {
      // Compared as a std::string, so an embedded NUL must survive in the message; the check of
      // what() below stops at the first NUL.
      EXPECT_EQ(e.Message, "'" + text + "' is not a valid GUID value");
      EXPECT_STREQ(e.what(), e.Message.c_str());
    }
  }
}

TEST(Guid, EqualityLooksAtEveryByte) {
  const TGUID base = kLiteral;
  EXPECT_TRUE(IsEqualGUID(base, kLiteral));
  // Steps 0 to 2 change one bit of D1, D2 or D3, and 3 to 10 one bit of D4[0] to D4[7].
  for (int field = 0; field < 11; ++field) {
    TGUID other = base;
    if (field == 0)
      other.D1 ^= 0x80000000u;
    else if (field == 1)
      other.D2 ^= 1;
    else if (field == 2)
      other.D3 ^= 0x8000;
    else
      other.D4[size_t(field - 3)] ^= 1;
    EXPECT_NE(other, base) << field;
    EXPECT_FALSE(IsEqualGUID(other, base)) << field;
    // Unequal values must be ordered one way or the other, or a std::map would merge them into one
    // key.
    EXPECT_TRUE(other < base || base < other) << field;
  }
}

TEST(Guid, OrderFollowsTheText) {
  const std::vector<std::string> texts = {
      "{FFFFFFFF-0000-0000-0000-000000000000}", "{00000000-0000-0000-0000-000000000001}",
      "{00000000-0000-0000-0100-000000000000}", "{00000000-0000-0001-0000-000000000000}",
      "{00000000-0001-0000-0000-000000000000}", "{00000001-0000-0000-0000-000000000000}",
      "{0000000A-0000-0000-0000-000000000000}", "{00000000-0000-0000-0000-000000000000}",
      "{00000000-0000-0000-00FF-000000000000}", "{80000000-0000-0000-0000-000000000000}",
      "{00000000-0000-0000-0000-FF0000000000}", "{00000000-FFFF-0000-0000-000000000000}",
  };
  std::vector<TGUID> guids;
  for (const auto& t : texts) guids.push_back(StringToGUID(t));
  // Upper-case text of fixed width sorts like the fields, since ASCII digits come before A to F.
  // The values starting with 8 and F would land first if D1 were compared as signed.
  std::sort(guids.begin(), guids.end());
  std::vector<std::string> byGuid;
  for (const auto& g : guids) byGuid.push_back(GUIDToString(g));
  std::vector<std::string> byText = texts;
  std::sort(byText.begin(), byText.end());
  EXPECT_EQ(byGuid, byText);
}

TEST(Guid, UsableAsAMapKey) {
  std::map<TGUID, int> m;
  m[StringToGUID("{bed4dcea-841d-4eed-97c1-697211166bab}")] = 1;
  // The same GUID in the other case overwrites the 1 with 2, so only two keys remain.
  m[StringToGUID("{BED4DCEA-841D-4EED-97C1-697211166BAB}")] = 2;
  m[GUID_NULL] = 3;
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ(m.at(TGUID::Literal("{BED4DCEA-841D-4EED-97C1-697211166BAB}")), 2);
}

}  // namespace
