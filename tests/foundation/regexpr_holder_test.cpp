/*
 * Exercises the regular expression holder through its interface: a pattern is compiled on
 * construction, exec or matches searches a text, getMatch reads groups by index and execNext moves
 * on through the same text. The searches share one state, the current match: a successful search
 * sets it, a failed one clears it, and group reads depend on it. Refusals surface as exceptions,
 * which the helpers turn into message strings for comparison. The later tests pin case folding,
 * character classes and the table layout handed to PCRE2 to the Windows-1252 code page.
 */
#include "foundation/text/regexpr_holder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>

// Must precede pcre2.h: it makes the unsuffixed names, such as pcre2_config, resolve to the 8-bit
// library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

const char* const kNoMatch =
    "(TRegExprHolder.getMatch) There is no current match active in the regular expression object.";

// Turns a thrown Exception into its message, so one equality check covers both the throw and its
// wording. The marker returned otherwise makes a missing exception fail with a readable
// difference; other exception types pass through to the test framework.
std::string messageOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Exception& e) {
    return e.Message;
  }
  return "<no exception>";
}

IPtr<IRegExpr> make(const std::string& pattern) {
  return IPtr<IRegExpr>(new TRegExprHolder(pattern));
}

std::string match(IRegExpr& re, int index) {
  std::string s;
  re.getMatch(index, s);
  return s;
}

TEST(RegExprHolderTest, CaseInsensitiveDotAllLazyAndExecNext) {
  auto re = make("(?si)<b>(.*?)</b>");
  ASSERT_TRUE(re->exec("x<B>one\ntwo</B> and <b>three</b>!"));
  EXPECT_EQ(re->getSubExprCount(), 1);
  EXPECT_EQ(match(*re, 0), "<B>one\ntwo</B>");
  EXPECT_EQ(match(*re, 1), "one\ntwo");
  // No text is passed: the search resumes behind the first match, whose lazy group stopped at the
  // first closing tag.
  ASSERT_TRUE(re->execNext());
  EXPECT_EQ(match(*re, 1), "three");
  EXPECT_FALSE(re->execNext());
  EXPECT_EQ(messageOf([&] { match(*re, 0); }), kNoMatch);
  EXPECT_EQ(re->getSubExprCount(), 0);
}

TEST(RegExprHolderTest, WithoutModifiersCaseAndNewlineMatter) {
  auto re = make("<b>(.*?)</b>");
  EXPECT_FALSE(re->exec("<B>one</B>"));
  EXPECT_FALSE(re->exec("<b>one\ntwo</b>"));
  auto greedy = make("(?s)<b>(.*)</b>");
  ASSERT_TRUE(greedy->exec("<b>1</b><b>2</b>"));
  EXPECT_EQ(match(*greedy, 1), "1</b><b>2");
}

TEST(RegExprHolderTest, NumberedGroupsAndIndexBounds) {
  auto re = make("(\\d+)-(\\d+)(x)?");
  ASSERT_TRUE(re->matches("ab 12-345 cd"));
  EXPECT_EQ(re->getSubExprCount(), 3);
  EXPECT_EQ(match(*re, 0), "12-345");
  EXPECT_EQ(match(*re, 1), "12");
  EXPECT_EQ(match(*re, 2), "345");
  EXPECT_EQ(match(*re, 3), "");  // took no part
  // With three groups the valid indexes are 0 to 3, so 4 and -1 are the nearest values outside.
  EXPECT_EQ(messageOf([&] { match(*re, 4); }), "(TRegExprHolder.getMatch) Invalid index.");
  EXPECT_EQ(messageOf([&] { match(*re, -1); }), "(TRegExprHolder.getMatch) Invalid index.");
}

TEST(RegExprHolderTest, GetMatchBeforeAnyExecAndAfterAFailedExec) {
  auto re = make("(a)(b)");
  EXPECT_EQ(re->getSubExprCount(), 0);
  EXPECT_EQ(messageOf([&] { match(*re, 0); }), kNoMatch);
  // Without an earlier exec this reports false instead of raising, unlike getMatch above.
  EXPECT_FALSE(re->execNext());
  ASSERT_TRUE(re->exec("ab"));
  EXPECT_EQ(match(*re, 2), "b");
  EXPECT_FALSE(re->exec("ba"));  // the earlier match is gone
  EXPECT_EQ(re->getSubExprCount(), 0);
  EXPECT_EQ(messageOf([&] { match(*re, 0); }), kNoMatch);
}

TEST(RegExprHolderTest, ExecNextStepsOverEmptyMatches) {
  auto re = make("x*");
  int found = 0;
  // An empty match does not move the position by itself, so execNext has to step on or it would
  // find the same spot again. The limit of 10 ends the loop if it ever does.
  for (bool ok = re->exec("axxb"); ok && found < 10; ok = re->execNext()) ++found;
  EXPECT_EQ(found, 4);  // "" at 0, "xx", "" before b, "" at the end
}

TEST(RegExprHolderTest, MatchKeepsItsOwnCopyOfTheText) {
  auto re = make("(\\w+)");
  {
    // The string dies with this inner scope, before the group is read and the search resumed, so
    // neither may depend on the caller's buffer.
    std::string text = "hello world";
    ASSERT_TRUE(re->exec(text));
  }
  EXPECT_EQ(match(*re, 1), "hello");
  ASSERT_TRUE(re->execNext());
  EXPECT_EQ(match(*re, 1), "world");
}

TEST(RegExprHolderTest, CreateRefusesEmptyAndMalformedPatterns) {
  EXPECT_EQ(messageOf([] { make(""); }),
            "(TRegExprHolder.Create) The regular expression can not be empty.");
  const std::string bad = messageOf([] { make("(ab"); });
  EXPECT_EQ(bad.rfind("(TRegExprHolder.Create) ", 0), 0u) << bad;
  // The pattern is three characters long and the missing parenthesis is noticed at its end, hence
  // offset 3.
  EXPECT_NE(bad.find("offset 3"), std::string::npos) << bad;
}

TEST(RegExprHolderTest, IsAPostedObjectNamedAfterItsClass) {
  auto re = make("a");
  EXPECT_EQ(re->getName(), "TRegExprHolder");
  EXPECT_EQ(re->getObjectInstance()->ClassName(), "TRegExprHolder");
  IPtr<IPostMessageUserData> base(re);
  IPtr<IRegExpr> back;
  EXPECT_TRUE(Supports(base, back));
  EXPECT_EQ(back.get(), re.get());
}

}  // namespace

namespace {

// Writes a byte as a pattern escape, for example 0xE9 as \x{e9}, so that bytes such as '*' or zero
// stand for themselves in the pattern.
std::string hexEscape(unsigned char c) {
  static const char digits[] = "0123456789abcdef";
  return std::string("\\x{") + digits[c >> 4] + digits[c & 15] + "}";
}

// (?i) folds exactly the letters that the runtime's case table pairs, 8-bit ones included.
TEST(RegExprHolder, CaselessMatchingFollowsTheWindows1252CaseTable) {
  EXPECT_TRUE(make("(?i)^caf\xC9 gr\xC4N$")->exec("Caf\xE9 Gr\xE4n"));
  EXPECT_TRUE(make("(?i)\x8A\x8C\x8E\x9F")->exec("\x9A\x9C\x9E\xFF"));
  EXPECT_FALSE(make("(?i)\xD7")->exec("\xF7"));  // multiplication and division signs
  for (int a = 0; a < 256; ++a) {
    IPtr<IRegExpr> re = make("(?i)^" + hexEscape(static_cast<unsigned char>(a)) + "$");
    // Compares all 65536 byte pairs with AnsiSameText, so the pattern engine and the runtime
    // cannot disagree on a single pair.
    for (int b = 0; b < 256; ++b) {
      const std::string x(1, char(a)), y(1, char(b));
      ASSERT_EQ(re->exec(y), AnsiSameText(x, y)) << a << " " << b;
    }
  }
  EXPECT_TRUE(make("(?i)a\\x{ff}")->exec("xa\x9f"));
  EXPECT_TRUE(make("(?i)[\\x{ff}]")->exec("\x9f"));
  // The range is folded byte by byte: C0, C9 and DE pair with E0, E9 and FE. F7 lies inside the
  // range but has no partner, so D7 stays out.
  IPtr<IRegExpr> range = make("(?i)^[\\x{e0}-\\x{fe}]+$");
  EXPECT_TRUE(range->exec("\xC0\xC9\xDE"));
  EXPECT_FALSE(range->exec("\xD7"));
}

TEST(RegExprHolder, LetterClassesKnowTheEightBitLetters) {
  // The literal is split because a hex escape swallows every hex digit that follows; unsplit, the
  // 9 would join \x8A.
  EXPECT_TRUE(
      make("^\\w+$")->exec("Jos\xE9_\xDF\x8A"
                           "9"));
  EXPECT_FALSE(
      make("^\\w+$")->exec("a\xD7"
                           "b"));
  EXPECT_TRUE(make("^[[:upper:]]+$")
                  ->exec("\xC9\x8A\x9F"
                         "A"));
  EXPECT_FALSE(make("^[[:upper:]]+$")->exec("\xE9"));
  EXPECT_TRUE(make("^[[:lower:]]+$")
                  ->exec("\xE9\xDF\xFF"
                         "a"));
  EXPECT_TRUE(make("^\\d+$")->exec("0123456789"));
  EXPECT_FALSE(make("\\d")->exec("\xB2"));  // superscript two is no digit
  EXPECT_TRUE(make("\\bgr\xE4n\\b")->exec("ist gr\xE4n."));
  // E4 counts as a word character, so there is no boundary after "gr".
  EXPECT_FALSE(make("\\bgr\\b")->exec("gr\xE4n"));
}

// The tables keep the layout of the library's own: for ASCII they equal the tables that the
// library makes in the "C" locale.
TEST(RegExprHolder, CharacterTablesMatchTheLibrarysLayoutForAscii) {
  const char* saved = std::setlocale(LC_CTYPE, nullptr);
  // Copied at once, because a later setlocale call may overwrite the string it returned.
  const std::string restore = saved ? saved : "C";
  std::setlocale(LC_CTYPE, "C");
  // The library builds its tables from the current locale, so this call must sit between the two
  // setlocale calls. The locale is put back before the first assertion that could leave the test.
  const uint8_t* reference = pcre2_maketables(nullptr);
  std::setlocale(LC_CTYPE, restore.c_str());
  ASSERT_NE(reference, nullptr);
  const uint8_t* ours = foundation_detail::windows1252CharacterTables();
  uint32_t length = 0;
  pcre2_config(PCRE2_CONFIG_TABLES_LENGTH, &length);
  // The layout is 256 bytes of lower case, 256 of flipped case, ten class bitmaps of 32 bytes and
  // 256 type bytes: 256 + 256 + 320 + 256 = 1088. The type bytes therefore start at 832.
  ASSERT_EQ(length, 1088u);
  for (size_t c = 0; c < 128; ++c) {
    EXPECT_EQ(ours[c], reference[c]) << "lower case " << c;
    EXPECT_EQ(ours[256 + c], reference[256 + c]) << "flipped case " << c;
    EXPECT_EQ(ours[832 + c], reference[832 + c]) << "type " << c;
  }
  // One bitmap has a bit per byte value, so its first 16 bytes cover the 128 ASCII codes; the
  // upper half is left out because it differs from the "C" locale.
  for (size_t map = 0; map < 10; ++map)
    for (size_t byte = 0; byte < 16; ++byte)
      EXPECT_EQ(ours[512 + map * 32 + byte], reference[512 + map * 32 + byte])
          << map << " " << byte;
  pcre2_maketables_free(nullptr, reference);
}

}  // namespace
