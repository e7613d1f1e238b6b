/*
 * Fixes the exact results of helpers that check, convert, quote, escape, replace and filter short
 * texts. The larger tests walk a local table and print the input on failure, and since the checks
 * are EXPECT ones, a failing row does not hide the rows after it. Raised errors are compared by
 * their whole message, including the function name in brackets, so rewording a message breaks a
 * test. Characters outside ASCII are written as single byte escapes such as \xE9, so the
 * expectations hold for one-byte text and not for UTF-8. The character array tests share a fixture
 * whose buffer is refilled before each test.
 */
#include "foundation/text/text_filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/raised.h"
#include "rtl/exception.h"
#include "rtl/variant.h"

namespace {

// One row for the yes/no checks. The text is built from a literal, so it ends at the first zero
// byte.
struct BoolCase {
  std::string text;
  bool expected;
};

// ---- booleans ----

TEST(TextFiltersBooleans, BooleanToString) {
  EXPECT_EQ(booleanToString(true), "true");
  EXPECT_EQ(booleanToString(false), "false");
}

// Letter case is ignored, but nothing is trimmed and the whole text must match: "tru" and "truee"
// both fail, as do "true" with a blank on either side.
TEST(TextFiltersBooleans, IsBooleanString) {
  const std::vector<BoolCase> cases = {
      {"TRUE", true},  {"true", true},   {"True", true},   {"fAlSe", true},
      {"FALSE", true}, {" true", false}, {"true ", false}, {"yes", false},
      {"1", false},    {"", false},      {"tru", false},   {"truee", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isBooleanString(c.text), c.expected) << "'" << c.text << "'";
}

// Accepts the spellings isBooleanString accepts, but a bad text raises instead of counting as
// false.
TEST(TextFiltersBooleans, StringToBoolean) {
  EXPECT_TRUE(stringToBoolean("True"));
  EXPECT_TRUE(stringToBoolean("TRUE"));
  EXPECT_FALSE(stringToBoolean("false"));
  EXPECT_FALSE(stringToBoolean("FaLsE"));
  // The list holds plain C strings. Declaring the loop variable as std::string converts each one,
  // which the concatenation in the expected message needs. For the empty text that message ends
  // right after the colon and its blank.
  for (const std::string bad : {"yes", "", " true", "0", "-1"}) {
    EXPECT_EQ(raisedMessage([&] { stringToBoolean(bad); }),
              "(stringToBoolean) The provided string does not contain a boolean value: " + bad);
  }
}

TEST(TextFiltersBooleans, VariantToBoolean) {
  // Null counts as false and does not raise.
  EXPECT_FALSE(variantToBoolean(Null()));
  EXPECT_TRUE(variantToBoolean(Variant(true)));
  EXPECT_FALSE(variantToBoolean(Variant(false)));
  // An integer is true when it is not zero, whereas the text "0" is refused by stringToBoolean
  // above.
  EXPECT_TRUE(variantToBoolean(Variant(int32_t(7))));
  EXPECT_FALSE(variantToBoolean(Variant(int32_t(0))));
  EXPECT_TRUE(variantToBoolean(Variant(std::string("True"))));
}

// ---- numbers as text ----

TEST(TextFiltersNumbers, IsAllDigits) {
  // An empty text has no digits and fails. \xB2 is the superscript two in Windows-1252: a digit
  // test that follows the locale or sees a negative char could go wrong on it, so it must be
  // rejected.
  const std::vector<BoolCase> cases = {
      {"0", true},    {"0123456789", true}, {"", false},   {"-1", false},   {"+1", false},
      {"1.0", false}, {" 1", false},        {"1a", false}, {"\xB2", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isAllDigits(c.text), c.expected) << "'" << c.text << "'";
}

// A sign is accepted at the first position only, so "1-2" and "+-1" fail. A lone "-" or "+"
// passes, which means that a true result does not guarantee that the text converts to a number.
TEST(TextFiltersNumbers, IsIntegerString) {
  const std::vector<BoolCase> cases = {
      {"0", true},   {"123", true}, {"-123", true}, {"+123", true}, {"-", true},
      {"+", true},   {"", false},   {"1-2", false}, {"--1", false}, {"+-1", false},
      {" 1", false}, {"1 ", false}, {"1.5", false}, {"1e5", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isIntegerString(c.text), c.expected) << "'" << c.text << "'";
}

// Blanks, tabs and line breaks at the ends are ignored, then a narrow form applies: a minus may
// stand first or right after a lower-case "e", an "e" needs that minus, and one dot is allowed. So
// "1.5e-3" passes while "1e5" and "1E-5" fail. "+5" fails although isIntegerString accepts a plus,
// and "." passes without any digit.
TEST(TextFiltersNumbers, IsNumericString) {
  const std::vector<BoolCase> cases = {
      // the designed examples
      {"12", true},
      {"-3.5", true},
      {"1e-5", true},
      {".", true},
      {"+5", false},
      {"1e5", false},
      {"1E-5", false},
      {"1.2.3", false},
      // trimming and the lone signs
      {"  12  ", true},
      {"\t-4\r\n", true},
      {"", false},
      {"   ", false},
      {"-", false},
      {"+", false},
      {" - ", false},
      // positions of '-' and 'e'
      {"-.5", true},
      {"5.", true},
      {"1-2", false},
      {"--1", false},
      {"1e", false},
      {"1e+5", false},
      {"1..2", false},
      {"1.5e-3", true},
      {"12a", false},
      {"1 2", false},
      {"1,5", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isNumericString(c.text), c.expected) << "'" << c.text << "'";
}

TEST(TextFiltersNumbers, DecimalTexts) {
  // The lowest values matter most: they have no positive counterpart in their type, so code that
  // negates first and then prints the digits would overflow.
  EXPECT_EQ(int64ToStr(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(int64ToStr(INT64_MAX), "9223372036854775807");
  EXPECT_EQ(int64ToStr(0), "0");
  EXPECT_EQ(integerToStr(INT32_MIN), "-2147483648");
  EXPECT_EQ(integerToStr(INT32_MAX), "2147483647");
  EXPECT_EQ(integerToStr(-1), "-1");
  EXPECT_EQ(wordToStr(0), "0");
  // The largest 16-bit unsigned value; read as a signed 16-bit number it would come out as -1.
  EXPECT_EQ(wordToStr(65535), "65535");
}

// ---- character arrays ----

// Indexes 0..3 are the array under test; index 4 is a guard that must never be written.
class CharArrayTest : public ::testing::Test {
 protected:
  // The highest index, not the length. The array under test has kHigh + 1 = 4 places, and one more
  // is added for the guard.
  static constexpr int kHigh = 3;
  char buf[kHigh + 2];
  // The filler is neither zero nor a letter used in the tests, so a place that was never written
  // can be told from one that was cleared.
  void SetUp() override { std::fill(std::begin(buf), std::end(buf), '#'); }
  // The length is passed explicitly so that zero bytes stay part of the result. The guard is left
  // out and checked separately.
  std::string contents() const { return std::string(buf, kHigh + 1); }
};

TEST_F(CharArrayTest, ShortTextIsZeroFilled) {
  stringToCharArray_openarray_("ab", buf, kHigh);
  // The length 4 is needed here: built from the pointer alone, the expected text would stop after
  // "ab" and the two zeros would go unchecked.
  EXPECT_EQ(contents(), std::string("ab\0\0", 4));
  EXPECT_EQ(buf[kHigh + 1], '#');
  EXPECT_EQ(charArrayToString(buf, kHigh), "ab");
}

TEST_F(CharArrayTest, EmptyTextClearsTheArray) {
  stringToCharArray_openarray_("", buf, kHigh);
  // All four places must become zero, not just the first, so nothing of an earlier text stays
  // behind the terminator.
  EXPECT_EQ(contents(), std::string(4, '\0'));
  EXPECT_EQ(charArrayToString(buf, kHigh), "");
}

TEST_F(CharArrayTest, ExactFitHasNoTerminator) {
  // Four characters for indexes 0..3 is the longest text accepted, and it leaves no place for a
  // closing zero.
  stringToCharArray_openarray_("abcd", buf, kHigh);
  EXPECT_EQ(contents(), "abcd");
  EXPECT_EQ(buf[kHigh + 1], '#');
  // Without a zero within the array the text is empty, the guard is never read as part of it.
  EXPECT_EQ(charArrayToString(buf, kHigh), "");
}

// Five characters do not fit four places. The length has to be checked before the first write,
// because the array must still hold its old content after the error.
TEST_F(CharArrayTest, TooLongRaisesAndLeavesArray) {
  EXPECT_EQ(
      raisedMessage([&] { stringToCharArray_openarray_("abcde", buf, kHigh); }),
      "(stringToCharArray_openarray_) The string is too long to fit in the given char array.");
  EXPECT_EQ(contents(), "####");
  EXPECT_EQ(buf[kHigh + 1], '#');
}

TEST_F(CharArrayTest, ReadStopsAtFirstZero) {
  const char data[] = {'x', 'y', '\0', 'z'};
  // The zero at index 2 ends the text, so 'z' behind it is not returned.
  EXPECT_EQ(charArrayToString(data, 3), "xy");
  EXPECT_EQ(charArrayToString(data, 1), "");  // no zero within indexes 0..1
  const char first[] = {'\0', 'a', 'b', 'c'};
  EXPECT_EQ(charArrayToString(first, 3), "");
}

// ---- quoting and escaping ----

struct TextCase {
  std::string in;
  std::string out;
};

TEST(TextFiltersQuoting, WrapAndEscapeDoubleQuotes) {
  EXPECT_EQ(wrapInDoubleQuotes(""), "\"\"");
  EXPECT_EQ(wrapInDoubleQuotes("a b"), "\"a b\"");
  const std::vector<TextCase> cases = {
      {"", ""}, {"abc", "abc"}, {"a\"b", "a\\\"b"}, {"\"\"", "\\\"\\\""}, {"\\", "\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escapeDoubleQuotes(c.in, false), c.out) << c.in;
    // The surrounding quotes are added after escaping and are not escaped themselves: a"b becomes
    // "a\"b" and not \"a\"b\".
    EXPECT_EQ(escapeDoubleQuotes(c.in, true), "\"" + c.out + "\"") << c.in;
  }
}

// A quote is needed at both ends, and a single quote character cannot serve as both. Only one pair
// is removed, so three quotes leave one. Apostrophes do not count as quotes.
TEST(TextFiltersQuoting, StripSurroundingQuotes) {
  const std::vector<TextCase> cases = {
      {"\"abc\"", "abc"}, {"\"\"", ""},       {"\"", "\""},       {"", ""},         {"abc", "abc"},
      {"\"abc", "\"abc"}, {"abc\"", "abc\""}, {"'abc'", "'abc'"}, {"\"\"\"", "\""},
  };
  for (const auto& c : cases) EXPECT_EQ(stripSurroundingQuotes(c.in), c.out) << c.in;
}

TEST(TextFiltersQuoting, UnescapeDoubleQuotes) {
  const std::vector<TextCase> cases = {
      {"a\\\"b", "a\"b"},   {"a\\b", "a\\b"},   {"ab\\", "ab\\"},
      {"\\", "\\"},         {"\\\\\"", "\\\""},  // only the backslash right before the quote goes
      {"\\\"\\\"", "\"\""}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(unescapeDoubleQuotes(c.in, false), c.out) << c.in;

  // The flag also removes one surrounding pair; the next line shows the same text without it.
  EXPECT_EQ(unescapeDoubleQuotes("\"a\\\"b\"", true), "a\"b");
  EXPECT_EQ(unescapeDoubleQuotes("\"a\\\"b\"", false), "\"a\"b\"");
  // Fixes the order of the two steps. Unescaping first gives two bare quotes, which are then
  // stripped as a pair, leaving nothing. Stripping first would see a backslash at the start, find
  // no pair, and return the two quotes.
  EXPECT_EQ(unescapeDoubleQuotes("\\\"\\\"", true), "");
  // round trip
  for (const std::string s : {"plain", "say \"hi\"", "\"", "back\\slash"})
    EXPECT_EQ(unescapeDoubleQuotes(escapeDoubleQuotes(s, true), true), s) << s;
}

// Here at least one character must stand between the quotes. So "" does not count as quoted and
// dequoteString returns it unchanged, while stripSurroundingQuotes reduces the same text to
// nothing.
TEST(TextFiltersQuoting, IsQuotedAndDequote) {
  const std::vector<BoolCase> quoted = {
      {"\"x\"", true}, {"\"abc\"", true}, {"\"\"\"", true}, {"\"\"", false}, {"\"", false},
      {"", false},     {"ab", false},     {"abc", false},   {"\"ab", false}, {"ab\"", false},
  };
  for (const auto& c : quoted) EXPECT_EQ(isQuotedString(c.text), c.expected) << c.text;

  const std::vector<TextCase> cases = {
      {"ab", "ab"}, {"abc", "abc"}, {"\"x\"", "x"}, {"\"\"", "\"\""}, {"\"a b\"", "a b"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(dequoteString(c.in), c.out) << c.in;
}

// Slash, colon, brackets and braces get a backslash as well as the quote and the backslash itself,
// while a comma stays bare. A backslash that was just added must not be escaped again: "[" gives
// one backslash and the bracket, so handling backslashes in a separate pass works only if it comes
// first.
TEST(TextFiltersQuoting, EscapeJsonSpecialChars) {
  const std::vector<TextCase> cases = {
      {"", ""},
      {"abc 123", "abc 123"},
      {"\"", "\\\""},
      {"/", "\\/"},
      {":", "\\:"},
      {"[", "\\["},
      {"\\", "\\\\"},
      {"]", "\\]"},
      {"{", "\\{"},
      {"}", "\\}"},
      {"{\"a\":[1,2]}", "\\{\\\"a\\\"\\:\\[1,2\\]\\}"},
      {"http://x", "http\\:\\/\\/x"},
      {"a,b;c'd<e>", "a,b;c'd<e>"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeJsonSpecialChars(c.in), c.out) << c.in;
}

TEST(TextFiltersQuoting, Backslashes) {
  EXPECT_EQ(escapeBackslashes(""), "");
  EXPECT_EQ(escapeBackslashes("a\\b"), "a\\\\b");
  // Each backslash is doubled on its own, so two become four.
  EXPECT_EQ(escapeBackslashes("\\\\"), "\\\\\\\\");
  EXPECT_EQ(escapeBackslashes("plain"), "plain");
}

TEST(TextFiltersQuoting, AngleBrackets) {
  const std::vector<TextCase> cases = {
      {"", ""}, {"<a>", "\\<a\\>"}, {"a<b>>c", "a\\<b\\>\\>c"}, {"plain", "plain"}, {"\\", "\\"},
  };
  // Every row runs in both directions, so a new row must also turn back from its output into its
  // input.
  for (const auto& c : cases) {
    EXPECT_EQ(escapeAngleBrackets(c.in), c.out) << c.in;
    EXPECT_EQ(unescapeAngleBrackets(c.out), c.in) << c.out;
  }
  EXPECT_EQ(unescapeAngleBrackets("\\a\\"), "\\a\\");  // other backslashes stay
}

// ---- replacing ----

TEST(TextFiltersReplace, Characters) {
  EXPECT_EQ(replaceChar("a.b.c", '.', '/'), "a/b/c");
  EXPECT_EQ(replaceChar("", '.', '/'), "");
  EXPECT_EQ(replaceChar("abc", 'x', 'y'), "abc");
  // The replacement contains the searched comma itself, so text already inserted must not be
  // searched again.
  EXPECT_EQ(replaceCharWithString("a,b,", ',', ", "), "a, b, ");
  EXPECT_EQ(replaceCharWithString("a,b", ',', ""), "ab");
  EXPECT_EQ(replaceCharWithString("aaa", 'a', "aa"), "aaaaaa");
  EXPECT_EQ(removeChar("a-b--c-", '-'), "abc");
  EXPECT_EQ(removeChar("---", '-'), "");
  // The length 3 keeps the embedded zero in the input; without it the text would be just "a" and
  // the case would test nothing.
  EXPECT_EQ(removeChar(std::string("a\0b", 3), '\0'), "ab");
}

TEST(TextFiltersReplace, RemoveFirstOccurrence) {
  struct Case {
    std::string sub, text;
    bool caseSensitive;
    std::string out;
  };
  // At most one match goes. With case respected, "AB" passes over the "ab" at the start of
  // "xabyAB" and removes the later one. An empty search text, or one longer than the text, leaves
  // it unchanged.
  const std::vector<Case> cases = {
      {"ab", "xabyab", true, "xyab"}, {"AB", "xabyab", true, "xabyab"},
      {"AB", "xabyAB", true, "xaby"}, {"AB", "xabyab", false, "xyab"},
      {"ab", "xABy", false, "xy"},    {"zz", "abc", false, "abc"},
      {"", "abc", true, "abc"},       {"abcd", "abc", false, "abc"},
      {"abc", "abc", true, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(removeFirstOccurrence(c.sub, c.text, c.caseSensitive), c.out)
        << c.sub << " in " << c.text;
}

TEST(TextFiltersReplace, StringReplaceAllIgnoreCase) {
  EXPECT_EQ(stringReplaceAllIgnoreCase("Foo foo FOO", "foo", "bar"), "bar bar bar");
  EXPECT_EQ(stringReplaceAllIgnoreCase("aaa", "a", "aa"), "aaaaaa");  // no re-scan of output
  // Matches do not overlap: the pairs at indexes 0 and 2 are replaced, and the one at index 1 is
  // not seen.
  EXPECT_EQ(stringReplaceAllIgnoreCase("aAaA", "aa", "b"), "bb");
  EXPECT_EQ(stringReplaceAllIgnoreCase("abc", "x", "y"), "abc");
  // An empty search text changes nothing; without a special case it would match everywhere.
  EXPECT_EQ(stringReplaceAllIgnoreCase("abc", "", "y"), "abc");
  EXPECT_EQ(stringReplaceAllIgnoreCase("Name: %NAME%", "%name%", "Ann"), "Name: Ann");
}

TEST(TextFiltersReplace, CollapseDoubleSpaces) {
  // Runs of any length shrink to one blank, so one pass over pairs is not enough: it would turn
  // the five blanks of the second row into three. Blanks at the ends are reduced but not removed.
  const std::vector<TextCase> cases = {
      {"a  b", "a b"}, {"a     b", "a b"}, {"  a  ", " a "},     {"a b", "a b"},
      {"", ""},        {" ", " "},         {"a \t b", "a \t b"},  // only blanks count
  };
  for (const auto& c : cases) EXPECT_EQ(collapseDoubleSpaces(c.in), c.out) << "'" << c.in << "'";
}

TEST(TextFiltersReplace, ReplaceLineBreaksWithSpaces) {
  struct Case {
    std::string in;
    bool trim;
    std::string out;
  };
  // The rows fit one rule: a tab, CR or LF adds a blank unless the output is longer than one
  // character and already ends in one. "a\r\nb" gives "a" and then "a ", the LF adds nothing, and
  // "a b" results. In "\r\nab" the output is only one blank long when the LF arrives, so a second
  // is added. Trimming then clears the ends.
  const std::vector<Case> cases = {
      {"a\r\nb", false, "a b"},  {"a\tb", false, "a b"},   {"a\n\n\nb", false, "a b"},
      {"a \nb", false, "a b"},   {"ab\r\n", false, "ab "}, {"ab\r\n", true, "ab"},
      {"\r\nab", false, "  ab"},  // a one-character output does not count
      {"\r\nab", true, "ab"},    {"x\r\n", false, "x "},   {"", true, ""},
      {"plain", false, "plain"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(replaceLineBreaksWithSpaces(c.in, c.trim), c.out)
        << "'" << c.in << "' trim " << c.trim;
}

TEST(TextFiltersReplace, CamelCaseToWords) {
  // A blank goes before an upper-case letter unless it starts the text or already follows a blank.
  // Runs of capitals are not kept together, so "ABC" falls apart into single letters.
  const std::vector<TextCase> cases = {
      {"camelCaseText", "camel Case Text"},
      {"CamelCase", "Camel Case"},
      {"ABC", "A B C"},
      {"Already Split", "Already Split"},
      {"lower", "lower"},
      {"", ""},
      {"a1B", "a1 B"},
  };
  for (const auto& c : cases) EXPECT_EQ(camelCaseToWords(c.in), c.out) << c.in;
}

// ---- filters and identifiers ----

TEST(TextFiltersFilter, IsAsciiLetterOrDigit) {
  for (char c : std::string("09azAZmM5")) EXPECT_TRUE(isAsciiLetterOrDigit(c)) << c;
  // Holds the direct neighbours of the three ranges: / and : around the digits, @ and [ around the
  // upper-case letters, ` and { around the lower-case ones. A bound that is off by one shows up
  // here.
  for (char c : std::string(" _-.@[`{/:\xE9\xC9")) EXPECT_FALSE(isAsciiLetterOrDigit(c)) << int(c);
  // Checked on its own because a zero inside the literals above would end them early.
  EXPECT_FALSE(isAsciiLetterOrDigit('\0'));
}

// Letters outside ASCII count here, so "caf\xE9" passes with nothing extra allowed, although
// isAsciiLetterOrDigit rejects \xE9. An empty text passes because no character in it can fail.
TEST(TextFiltersFilter, IsAlphaNumericOrAllowed) {
  struct Case {
    std::string text, allowed;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"", "", true},        {"abc123", "", true},  {"ab c", "", false},
      {"ab c", " ", true},   {"a-b_c", "-_", true}, {"a-b_c", "-", false},
      {"caf\xE9", "", true}, {"a.b", ".", true},    {"a.b", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isAlphaNumericOrAllowed(c.text, c.allowed), c.expected)
        << c.text << " / " << c.allowed;
}

TEST(TextFiltersFilter, FilterCharacters) {
  struct Case {
    std::string text;
    int mode;
    std::string allowed, out;
  };
  // Mode 0 keeps the letter case, 1 makes the result upper case and 2 lower case. A blank is kept
  // without being listed as allowed, but other characters need listing: with "-." allowed,
  // "a-b_c.d" loses just its underscore.
  const std::vector<Case> cases = {
      {"Hello, World! 42", 0, "", "Hello World 42"},
      {"Hello, World! 42", 1, "", "HELLO WORLD 42"},
      {"Hello, World! 42", 2, "", "hello world 42"},
      {"a-b_c.d", 0, "-.", "a-bc.d"},
      {"caf\xE9", 0, "", "caf"},          // only ASCII letters are kept
      {"caf\xE9", 1, "\xE9", "CAF\xC9"},  // allowed by its upper-case form
      {"\tx\ny", 0, "", "xy"},            // only the blank counts as space
      {"", 1, "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(filterCharacters(c.text, c.mode, c.allowed), c.out) << c.text << " mode " << c.mode;
}

TEST(TextFiltersFilter, MakeIdentifierFromText) {
  // The outer blanks are trimmed, "#" is dropped and the remaining blanks become underscores.
  EXPECT_EQ(makeIdentifierFromText("  Robot Name #1  ", 0), "Robot_Name_1");
  EXPECT_EQ(makeIdentifierFromText("Robot Name", 1), "ROBOT_NAME");
  EXPECT_EQ(makeIdentifierFromText("Robot Name", 2), "robot_name");
  EXPECT_EQ(makeIdentifierFromText("a  b", 0), "a__b");
  // The dash goes but the blanks on both sides stay, hence two underscores.
  EXPECT_EQ(makeIdentifierFromText("a - b", 0), "a__b");
  // Nothing usable is left, so a caller has to expect an empty result.
  EXPECT_EQ(makeIdentifierFromText("!!!", 0), "");
}

TEST(TextFiltersFilter, IsIdentifierText) {
  // Weaker than the identifier rule of most programming languages: an empty text and a leading
  // digit both pass.
  const std::vector<BoolCase> cases = {
      {"", true},     {"abc_123", true}, {"_", true},    {"9lives", true},
      {"a b", false}, {"a-b", false},    {"a.b", false}, {"caf\xE9", true},
  };
  for (const auto& c : cases) EXPECT_EQ(isIdentifierText(c.text), c.expected) << c.text;
  EXPECT_TRUE(isIdentifierText(makeIdentifierFromText(" any text, really! ", 0)));
}

TEST(TextFiltersFilter, EncodeNonAlphaNumericChars) {
  // Each other character becomes its decimal code between two marks. The closing mark is an
  // underscore; the opening one is an underscore at the start of the text and a dash further on.
  // So "{x}" gives _123_ for the first brace, x, then -125_ for the second. Dash and underscore
  // are themselves encoded, as 45 and 95, which keeps them apart from the marks. The code is taken
  // from the unsigned byte: \xE9 must give 233, not -23.
  const std::vector<TextCase> cases = {
      {"a.b", "a-46_b"},
      {"{x}", "_123_x-125_"},
      {"", ""},
      {"Plain Text 42", "Plain Text 42"},
      {"-", "_45_"},
      {"x-", "x-45_"},
      {"a_b", "a-95_b"},
      {"\xE9", "_233_"},  // byte value of the Windows-1252 character
      {"{12345678-ABCD-EF01-2345-6789ABCDEF01}",
       "_123_12345678-45_ABCD-45_EF01-45_2345-45_6789ABCDEF01-125_"},
  };
  for (const auto& c : cases) EXPECT_EQ(encodeNonAlphaNumericChars(c.in), c.out) << c.in;
  // The result is safe as a file name: no path separators, dots or braces survive.
  const std::string encoded = encodeNonAlphaNumericChars("..\\/x:*?\"<>|");
  EXPECT_EQ(encoded.find_first_of("./\\:*?\"<>|{}"), std::string::npos) << encoded;
}

// ---- checks ----

TEST(TextFiltersChecks, IsCommentLine) {
  // The two slashes must be the first characters; a leading blank is not skipped.
  const std::vector<BoolCase> cases = {
      {"// note", true}, {"//", true}, {"/", false}, {" // x", false}, {"", false}, {"#x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isCommentLine(c.text), c.expected) << c.text;
}

TEST(TextFiltersChecks, IsValidEmailAddress) {
  // The name, the domain up to a dot, and the ending must each hold something other than blanks,
  // and the dot must come after the @. Nothing more is checked, so blanks inside the address pass.
  const std::vector<BoolCase> cases = {
      {"user@example.com", true},
      {"a@b.c", true},
      {"first.last@sub.example.org", true},
      {"", false},
      {"userexample.com", false},  // no @
      {"user@examplecom", false},  // no dot after the @
      {"@example.com", false},     // empty name
      {"user@.com", false},        // empty domain
      {"user@example.", false},    // empty ending
      {" @ . ", false},            // blanks only
      {"x.y@b", false},            // the dot before the @ does not count
      {"user @ example . com", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isValidEmailAddress(c.text), c.expected) << "'" << c.text << "'";
}

TEST(TextFiltersChecks, IsSameString) {
  EXPECT_TRUE(isSameString("abc", "abc"));
  EXPECT_TRUE(isSameString("", ""));
  EXPECT_FALSE(isSameString("abc", "ABC"));
  EXPECT_FALSE(isSameString("abc", "abcd"));
  // The comparison is exact for accented letters too, unlike isStringMatchExt, which ignores case.
  EXPECT_FALSE(isSameString("caf\xE9", "caf\xC9"));
}

TEST(TextFiltersChecks, IsStringMatchExt) {
  struct Case {
    std::string a, b;
    int type;
    bool expected;
  };
  // Type 0 asks whether both are equal, 1 whether a starts with b, 3 whether a ends with b. Type 2
  // turns the direction round and asks whether a occurs inside b, so "abc" with "xabcx" matches
  // but the swapped pair does not. Letter case is ignored throughout.
  const std::vector<Case> cases = {
      {"abc", "ABC", 0, true},     {"abc", "abcd", 0, false},  {"abcdef", "ABC", 1, true},
      {"abc", "abcdef", 1, false}, {"abc", "xabcx", 2, true},  {"xabcx", "abc", 2, false},
      {"ABC", "xabcx", 2, true},   {"abcdef", "DEF", 3, true}, {"def", "abcdef", 3, false},
      {"", "", 0, true},           {"abc", "", 1, true},       {"", "abc", 2, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isStringMatchExt(c.a, c.b, c.type), c.expected)
        << c.a << " / " << c.b << " type " << c.type;
  // -1 and 4 lie just outside the valid range 0..3.
  for (int bad : {-1, 4, 99})
    EXPECT_EQ(raisedMessage([&] { isStringMatchExt("a", "a", bad); }),
              "(isStringMatchExt) Invalid match type.");
}

TEST(TextFiltersChecks, BuildFileDialogFilter) {
  // The extension's own case does not matter: it is lower case in the visible part and upper case
  // in the mask after the bar. The description is copied as given.
  EXPECT_EQ(buildFileDialogFilter("Wave", "Wav"), "Wave files (*.wav)|*.WAV");
  EXPECT_EQ(buildFileDialogFilter("CSV", "csv"), "CSV files (*.csv)|*.CSV");
}

}  // namespace
