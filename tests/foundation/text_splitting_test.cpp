/*
 * Fixes the results of helpers that split and join text, handle arrays of strings, search them,
 * and take elements out of HTML. Table rows are named through SCOPED_TRACE, so a failure shows
 * which input caused it. Two ways of counting meet here: text positions in ScanF and
 * extractHtmlTagContent start at 1, while array searches start at 0 and give -1 when nothing is
 * found. Output variables are often filled with a marker first, to show whether a call replaces
 * them or leaves them alone. The last test ties the helpers to the regular expressions by
 * comparing their idea of letter case byte by byte.
 */
#include "foundation/text/text_splitting.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/raised.h"
#include "foundation/text/regexpr_holder.h"
#include "foundation/text/text_filters.h"
#include "rtl/exception.h"
#include "rtl/strings.h"
#include "rtl/sysutils.h"

using Items = TDynamicStringArray;

namespace {

// Copies the characters without a closing zero, so "hello" has five elements and its last index is
// 4. The limits in the search tests below depend on that.
TDynamicCharArray chars(std::string_view s) { return TDynamicCharArray(s.begin(), s.end()); }

// --- splitAtSeparator / splitNameValuePair ---

struct SplitAtCase {
  const char* text;
  const char* separator;
  bool trim;
  const char* name;
  const char* value;
};

TEST(SplitAtSeparator, Table) {
  // The split is made at the first separator, whose letter case is ignored: "AND" divides "xandy".
  // When the separator is missing or empty, the whole text becomes the name and the value is
  // empty. Trimming applies to both halves.
  const SplitAtCase cases[] = {
      {"Name = Value = 2", "=", true, "Name", "Value = 2"},
      {"Name = Value = 2", "=", false, "Name ", " Value = 2"},
      {"restarted", "=", true, "restarted", ""},
      {"  restarted  ", "=", true, "restarted", ""},
      {"  restarted  ", "=", false, "  restarted  ", ""},
      {"xandy", "AND", true, "x", "y"},
      {"xANDy", "and", false, "x", "y"},
      {"key=", "=", true, "key", ""},
      {"=value", "=", true, "", "value"},
      {"", "=", true, "", ""},
      {"a=b", "", true, "a=b", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The marker shows that both outputs are overwritten, even when the new content is empty.
    std::string name = "old", value = "old";
    // The value comes before the name here, the reverse of splitNameValuePair. Both are strings,
    // so swapped arguments would still compile.
    splitAtSeparator(c.text, c.separator, value, name, c.trim);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(value, c.value);
  }
}

TEST(SplitNameValuePair, TrimsAndSplitsAtFirstEquals) {
  std::string name, value;
  splitNameValuePair("  port = 80=81 ", name, value);
  EXPECT_EQ(name, "port");
  EXPECT_EQ(value, "80=81");
  // Uses the variables of the first call again, so the old "80=81" has to be cleared when there is
  // no equals sign.
  splitNameValuePair("flag", name, value);
  EXPECT_EQ(name, "flag");
  EXPECT_EQ(value, "");
}

// --- splitStringToArray ---

struct SplitArrayCase {
  const char* text;
  bool keepEmpty;
  Items expected;
};

TEST(SplitStringToArray, Table) {
  // Items are trimmed first and only then tested for being empty, so "a, ,b" loses its middle item
  // when empty ones are not kept. An empty rest after the last separator adds no item even when
  // they are kept: "," gives one empty item, not two. A rest made of a blank does count, so "a,b,
  // " has three items.
  const SplitArrayCase cases[] = {
      {",a,,b,", true, {"", "a", "", "b"}},
      {",a,,b,", false, {"a", "b"}},
      {" a , b ", true, {"a", "b"}},
      {"a, ,b", true, {"a", "", "b"}},
      {"a, ,b", false, {"a", "b"}},
      {"a,b, ", true, {"a", "b", ""}},
      {"", true, {}},
      {",", true, {""}},
      {"single", false, {"single"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "' keepEmpty=" + (c.keepEmpty ? "1" : "0"));
    EXPECT_EQ(splitStringToArray(c.text, ',', c.keepEmpty), c.expected);
  }
}

// --- splitQuotedString ---

struct QuotedCase {
  const char* text;
  char separator;
  char quote;
  bool keepQuotes;
  bool backslashEscapes;
  bool trimItems;
  // Decided on the item before trimming, so trimItems can still produce empty items while this is
  // false.
  bool keepEmpty;
  Items expected;
};

TEST(SplitQuotedString, Table) {
  // In the first row the # opens quoting, so the comma between b and c is content. The item,
  // blanks included, loses its quotes and is trimmed to "b,c"; the empty item after it is dropped.
  // Unlike splitStringToArray, a closing separator or an empty text does yield an empty item when
  // empty ones are kept.
  const QuotedCase cases[] = {
      // The designed example, keep-empty off and on.
      {"a, #b,c# ,,d", ',', '#', false, false, true, false, {"a", "b,c", "d"}},
      {"a, #b,c# ,,d", ',', '#', false, false, true, true, {"a", "b,c", "", "d"}},
      // Quotes kept; untrimmed items keep their blanks.
      {"a, #b,c# ,,d", ',', '#', true, false, false, true, {"a", " #b,c# ", "", "d"}},
      // An item of blanks is not empty before trimming, so it is emitted trimmed.
      {"a, ,b", ',', '"', false, false, true, false, {"a", "", "b"}},
      // Escaped quote is ordinary: it does not open quoting, the backslash stays.
      {R"(x\"y,z)", ',', '"', false, true, false, true, {R"(x\"y)", "z"}},
      // Without escapes the same quote opens quoting to the end.
      {R"(x\"y,z)", ',', '"', false, false, false, true, {R"(x\y,z)"}},
      // Trailing separator ends with an empty item only when kept.
      {"a,b,", ',', '"', false, false, false, true, {"a", "b", ""}},
      {"a,b,", ',', '"', false, false, false, false, {"a", "b"}},
      {"", ',', '"', false, false, false, true, {""}},
      {"", ',', '"', false, false, false, false, {}},
      // Quotes in the middle of an item.
      {R"(k="a b" c)", ' ', '"', true, false, false, false, {R"(k="a b")", "c"}},
      {R"(k="a b" c)", ' ', '"', false, false, false, false, {"k=a b", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The old item must be gone afterwards: the call replaces the array and does not append to it.
    Items items = {"stale"};
    // The arguments follow a different order from the fields of QuotedCase, with the quote
    // character last. Several are plain bools, so a mix-up would compile unnoticed.
    splitQuotedString(c.text, c.separator, c.keepQuotes, items, c.backslashEscapes, c.trimItems,
                      c.keepEmpty, c.quote);
    EXPECT_EQ(items, c.expected);
  }
}

TEST(SplitCommaSeparatedLine, KeepsQuotesBlanksAndEmptyFields) {
  Items items;
  splitCommaSeparatedLine(R"(1, "a,b" ,,"say \"hi\"",)", items);
  // Quotes, backslashes and the blanks around an item are all kept, and the comma inside the
  // quotes does not split. The line ends in a comma, which gives the fifth, empty field.
  EXPECT_EQ(items, (Items{"1", R"( "a,b" )", "", R"("say \"hi\"")", ""}));
}

// --- joining and array handling ---

TEST(JoinStrings, ArraysAndOpenArrays) {
  EXPECT_EQ(joinStringArray({}, ","), "");
  EXPECT_EQ(joinStringArray({"a"}, ", "), "a");
  // An empty item still gets its separators, so three items are joined by two.
  EXPECT_EQ(joinStringArray({"a", "", "c"}, ", "), "a, , c");
  std::string s = "x";
  EXPECT_EQ(joinStrings({"a", s, "b"}, "-"), "a-x-b");
  EXPECT_EQ(joinStrings({}, "-"), "");
}

TEST(StringArrays, AppendConcatAndConvert) {
  const Items a = {"1", "2"};
  EXPECT_EQ(appendToStringArray(a, "3"), (Items{"1", "2", "3"}));
  EXPECT_EQ(a, (Items{"1", "2"}));  // source untouched
  // Joining arrays does not remove duplicates: "1" appears twice.
  EXPECT_EQ(concatStringArrays(a, {"3", "1"}), (Items{"1", "2", "3", "1"}));
  EXPECT_EQ(concatStringArrays({}, {}), Items{});
  EXPECT_EQ(openArrayToStringArray({"z", "a"}), (Items{"z", "a"}));

  TStringList list;
  EXPECT_EQ(stringListToArray(list), Items{});
  list.Add("one");
  // An empty line in the middle must survive as an item, so later lines keep their index.
  list.Add("");
  list.Add("three");
  EXPECT_EQ(stringListToArray(list), (Items{"one", "", "three"}));
}

TEST(SortStringArray, CaseInsensitiveKeepsDuplicates) {
  const Items in = {"b", "C", "a", "B", "c"};
  Items out = sortStringArray(in);
  // ASSERT and not EXPECT, because the lines below read up to index 4 and must not run on a
  // shorter array.
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0], "a");
  // Which of "b" and "B" comes first is left open, so the pair is compared without regard to case.
  EXPECT_TRUE(AnsiSameText(out[1], "b") && AnsiSameText(out[2], "b"));
  EXPECT_TRUE(AnsiSameText(out[3], "c") && AnsiSameText(out[4], "c"));
  EXPECT_EQ(in[0], "b");  // a copy
}

TEST(RemoveDuplicateStrings, KeepsFirstOccurrenceInOrder) {
  // The repeats are not neighbours, so each item has to be compared with everything kept so far.
  // When case is ignored, "a" falls to the earlier "A" and "B" to the earlier "b", and the
  // spelling seen first stays.
  const Items in = {"b", "A", "a", "b", "B", "c"};
  EXPECT_EQ(removeDuplicateStrings(in, true), (Items{"b", "A", "a", "B", "c"}));
  EXPECT_EQ(removeDuplicateStrings(in, false), (Items{"b", "A", "c"}));
  EXPECT_EQ(removeDuplicateStrings({}, false), Items{});
}

struct FindCase {
  const char* text;
  bool caseSensitive;
  // Zero-based, with -1 for not found; the expected yes/no answers are derived from it.
  int index;
};

TEST(FindStringInArray, Table) {
  const Items items = {"alpha", "Beta", "beta", ""};
  // "BETA" without case gives 1 and not 2, because the first match wins. Whole items are compared,
  // so "alph" does not find "alpha", and an empty text finds the empty item at index 3.
  const FindCase cases[] = {
      {"Beta", true, 1},   {"beta", true, 2}, {"BETA", true, -1},   {"BETA", false, 1},
      {"ALPHA", false, 0}, {"", true, 3},     {"gamma", false, -1}, {"alph", false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(findStringInArray(c.text, items, c.caseSensitive), c.index);
    EXPECT_EQ(isStringInArray(c.text, items, c.caseSensitive), c.index >= 0);
    // The open array repeats the content of items in the same order; if one changes, the other
    // must follow or the indexes no longer agree.
    EXPECT_EQ(findStringInOpenArray(c.text, {"alpha", "Beta", "beta", ""}, c.caseSensitive),
              c.index);
    EXPECT_EQ(isStringInOpenArray(c.text, {"alpha", "Beta", "beta", ""}, c.caseSensitive),
              c.index >= 0);
  }
  EXPECT_EQ(findStringInArray("x", {}, false), -1);
}

TEST(GetFirstAndLongest, Basics) {
  // An empty array gives an empty text and no error.
  EXPECT_EQ(getFirstString({}, true), "");
  EXPECT_EQ(getFirstString({"  a  ", "b"}, true), "a");
  EXPECT_EQ(getFirstString({"  a  ", "b"}, false), "  a  ");

  TStringList list;
  EXPECT_EQ(getLongestString(list), "");
  list.Add("ab");
  list.Add("xyz");
  list.Add("uvw");
  list.Add("");
  EXPECT_EQ(getLongestString(list), "xyz");  // the first of equal length
  // The array form settles ties like the list form: "bb" comes before "cc".
  EXPECT_EQ(getLongestString(Items{"a", "bb", "cc"}), "bb");
}

// --- searching ---

struct AffixCase {
  const char* text;
  const char* affix;
  bool caseSensitive;
  bool starts;
  bool ends;
};

TEST(StartsEndsWith, Table) {
  // An empty affix matches any text at both ends, even an empty one. An affix longer than the text
  // must simply fail, so the length has to be compared before any characters are.
  const AffixCase cases[] = {
      {"HelloWorld", "Hello", true, true, false},
      {"HelloWorld", "hello", true, false, false},
      {"HelloWorld", "hello", false, true, false},
      {"HelloWorld", "WORLD", false, false, true},
      {"HelloWorld", "World", true, false, true},
      {"ab", "abc", false, false, false},  // longer than the text
      {"abc", "", true, true, true},
      {"", "", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + "/" + c.affix);
    EXPECT_EQ(startsWith(c.text, c.affix, c.caseSensitive), c.starts);
    EXPECT_EQ(endsWith(c.text, c.affix, c.caseSensitive), c.ends);
  }
}

struct ScanCase {
  const char* sub;
  const char* text;
  // Carries two things: the sign chooses the comparison, positive for exact and negative for
  // ignoring case, and the absolute value is the position, counted from 1, where the search
  // begins.
  int start;
  int pos;
};

TEST(ScanF, Starts) {
  // The result counts from the start of the text, not from the start of the search: "abc" in
  // "abcabc" from 2 gives 4. The start position itself is included, so "c" in "abc" from 3 gives
  // 3. A start beyond the end gives 0, and so does an empty search text, unlike startsWith, where
  // it matches.
  const ScanCase cases[] = {
      {"abc", "xABCx", -1, 2}, {"abc", "xABCx", 1, 0},   {"abc", "abcabc", 3, 4},
      {"abc", "abcabc", 1, 1}, {"abc", "abcabc", 2, 4},  {"ABC", "abcabc", -2, 4},
      {"abc", "abcabc", 5, 0}, {"abc", "abcabc", 99, 0}, {"abc", "abcabc", -99, 0},
      {"c", "abc", 3, 3},      {"", "abc", 1, 0},        {"abc", "", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sub) + " in " + c.text + " from " + std::to_string(c.start));
    EXPECT_EQ(ScanF(c.sub, c.text, c.start), c.pos);
  }
}

TEST(ScanF, StartZeroRaises) {
  // Zero has no sign to choose the comparison and is no valid position, so it raises instead of
  // reporting "not found".
  EXPECT_EQ(raisedMessage([] { ScanF("a", "abc", 0); }), "(ScanF) startPos can not be zero.");
}

TEST(ExtractBetween, Table) {
  EXPECT_EQ(extractBetween("x[a]y[b]", "[", "]"), "a");
  EXPECT_EQ(extractBetween("<t>v</t>", "<t>", "</t>"), "v");
  // Empty content and a missing tag, as in the lines below, give the same empty result, so a
  // caller cannot tell them apart by it.
  EXPECT_EQ(extractBetween("<t></t>", "<t>", "</t>"), "");
  EXPECT_EQ(extractBetween("no start]", "[", "]"), "");
  EXPECT_EQ(extractBetween("[no end", "[", "]"), "");
  EXPECT_EQ(extractBetween("]x[y]", "[", "]"), "y");         // end tag searched after the start tag
  EXPECT_EQ(extractBetween("<T>v</T>", "<t>", "</t>"), "");  // case-sensitive
}

struct CharSearchCase {
  const char* chars;
  const char* search;
  int start;
  int max;
  int index;
};

TEST(SearchCharArray, Table) {
  // The maximum limits the last character of the match, not its first. "lo" occupies indexes 3 and
  // 4 of "hello", so a limit of 3 rejects it and 4 accepts it. A limit of 0 or -1 stands for the
  // last index.
  const CharSearchCase cases[] = {
      {"hello", "lo", 0, 3, -1},                                // the match would end at index 4
      {"hello", "lo", 0, 4, 3},      {"hello", "lo", 0, 0, 3},  // max 0 means the last index
      {"hello", "l", 3, -1, 3},      {"hello", "l", 4, 0, -1},
      {"hello", "he", 1, 0, -1},     {"hello", "hello", 0, 4, 0},
      {"hello", "hellox", 0, 4, -1}, {"aXa", "x", 0, 0, -1},  // exact comparison
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.search) + " from " + std::to_string(c.start) + " max " +
                 std::to_string(c.max));
    EXPECT_EQ(searchCharArray(chars(c.chars), c.search, c.start, c.max), c.index);
  }
}

TEST(SearchCharArray, Errors) {
  const auto hello = chars("hello");
  EXPECT_EQ(raisedMessage([&] { searchCharArray(hello, "l", -1, 0); }),
            "(searchCharArray) The start index can not be less than 0.");
  // Index 5 is the first one past the end of "hello".
  EXPECT_EQ(raisedMessage([&] { searchCharArray(hello, "l", 5, 0); }),
            "(searchCharArray) The start index exceeds the char array boundaries.");
  // An empty array has no valid start at all, so even 0 raises.
  EXPECT_EQ(raisedMessage([&] { searchCharArray({}, "l", 0, 0); }),
            "(searchCharArray) The start index exceeds the char array boundaries.");
  EXPECT_EQ(raisedMessage([&] { searchCharArray(hello, "", 0, 0); }),
            "(searchCharArray) The search string is empty.");
  EXPECT_EQ(raisedMessage([&] { searchCharArray(hello, "l", 0, 5); }),
            "(searchCharArray) The maximum index specified exceeds the array bounds..");
}

// --- extractHtmlTagContent ---

struct HtmlCase {
  const char* html;
  const char* tag;
  int start;
  bool found;
  const char* content;
  // Position just behind the element, counted from 1, from which the next search can go on. It is
  // not compared in rows where nothing is found.
  int next;
  Items attributes;
};

TEST(ExtractHtmlTagContent, Table) {
  // Tag names match in any letter case and the content is trimmed. In the first row the text
  // before the element takes 2 places, the opening tag 11, "bold" 4 and the closing tag 4, 21 in
  // all, so the next position is 22. img and meta count as complete at the end of their opening
  // tag, with no slash or closing tag, while an unclosed p is not found.
  const HtmlCase cases[] = {
      {"x <B class=y>bold</b> z", "b", 1, true, "bold", 22, {"class=y"}},
      {"<img src=a>", "img", 1, true, "", 12, {"src=a"}},
      {"<META name=\"a b\"  content=x>", "meta", 1, true, "", 29, {"name=\"a b\"", "content=x"}},
      {"<br/>", "br", 1, true, "", 6, {}},
      {"<x a=1 />", "x", 1, true, "", 10, {"a=1"}},
      {"<p>  text  </P>", "P", 1, true, "text", 16, {}},
      {"<p>never closed", "p", 1, false, "", 0, {}},
      {"<p never", "p", 1, false, "", 0, {}},
      {"no tags", "p", 1, false, "", 0, {}},
      // The start position skips the first element.
      {"<i>1</i><i>2</i>", "i", 2, true, "2", 17, {}},
      // A longer tag name is not the tag.
      {"<br><b>x</b>", "b", 1, true, "x", 13, {}},
      // Tabs and line breaks separate attributes, quoted blanks do not.
      {"<a\thref=\"u v\"\nid=z>L</a>", "a", 1, true, "L", 25, {"href=\"u v\"", "id=z"}},
      // A self-closed element has no content even when a later one is closed.
      {"<d/><d>in</d>", "d", 1, true, "", 5, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    // These markers show that a failed call leaves all three outputs alone.
    std::string content = "unchanged";
    int next = -7;
    Items attributes = {"unchanged"};
    bool found = extractHtmlTagContent(c.html, c.tag, c.start, content, next, attributes);
    // Stops on a mismatch, because the branch below is chosen by the expected value and would then
    // check the wrong things.
    ASSERT_EQ(found, c.found);
    if (c.found) {
      EXPECT_EQ(content, c.content);
      EXPECT_EQ(next, c.next);
      EXPECT_EQ(attributes, c.attributes);
    } else {
      EXPECT_EQ(content, "unchanged");
      EXPECT_EQ(next, -7);
      EXPECT_EQ(attributes, Items{"unchanged"});
    }
  }
}

TEST(ExtractHtmlTagContent, ContentFormAndWalkingWithNextPosition) {
  std::string content = "keep";
  EXPECT_FALSE(extractHtmlTagContent("<p>open", "p", 1, content));
  EXPECT_EQ(content, "keep");
  EXPECT_TRUE(extractHtmlTagContent("<td>1</td>", "TD", 1, content));
  EXPECT_EQ(content, "1");

  const std::string html = "<tr><td>a</td><td class=\"k\">b</td></tr>";
  Items values;
  int pos = 1;
  std::string cell;
  int next = 0;
  Items attributes;
  // The first cell ends at position 14, so the second search starts at 15; that cell ends at 34,
  // and the search from 35 finds only the closing row tag and ends the loop.
  while (extractHtmlTagContent(html, "td", pos, cell, next, attributes)) {
    values.push_back(cell);
    pos = next;
  }
  EXPECT_EQ(values, (Items{"a", "b"}));
  // The last, failed call did not touch the attributes, so they still belong to the second cell.
  EXPECT_EQ(attributes, Items{"class=\"k\""});
}

// The text helpers, the regular expressions and the comparisons share one idea of letter case.
TEST(OneCaseTable, TextHelpersAndRegularExpressionsAgreeOnEveryByte) {
  // Both counters are int because a char could never reach 256 and the loop would not end.
  // Together they cover 255 * 255 = 65025 pairs.
  for (int a = 1; a < 256; ++a) {
    const std::string x(1, char(a));
    // \Q and \E make the byte literal, since characters such as "." or "*" would otherwise act as
    // pattern signs. The expression is built once for each outer byte and used for all inner ones.
    IPtr<IRegExpr> re(new TRegExprHolder("(?i)^\\Q" + x + "\\E"));
    for (int b = 1; b < 256; ++b) {
      const std::string y(1, char(b));
      // The yardstick for the pair: each helper below must reach the same verdict as AnsiSameText.
      const bool same = AnsiSameText(x, y);
      // ASSERT ends the test at the first disagreement; with EXPECT one wrong table entry could
      // report a flood of pairs.
      ASSERT_EQ(AnsiCompareText(x, y) == 0, same) << a << " " << b;
      ASSERT_EQ(startsWith(y + "tail", x, false), same) << a << " " << b;
      ASSERT_EQ(endsWith("head" + y, x, false), same) << a << " " << b;
      // -1 means ignoring case from the first position, so a match must be found at 1.
      ASSERT_EQ(ScanF(x, y, -1) == 1, same) << a << " " << b;
      ASSERT_EQ(isStringMatchExt(y, x, 0), same) << a << " " << b;
      ASSERT_EQ(findStringInArray(x, {y}, false) == 0, same) << a << " " << b;
      // With a backslash the quoted byte would run into the \E that follows it, so this byte is
      // left out of the pattern comparison.
      if (a != '\\') {
        ASSERT_EQ(re->exec(y + "z"), same) << a << " " << b;
      }
    }
  }
  EXPECT_TRUE(startsWith("\xC9T\xC9 \xE0 Paris", "\xE9t\xE9", false));
  // "Das ist " takes eight places, so the word starts at 9.
  EXPECT_EQ(ScanF("gr\xC4N", "Das ist gr\xE4n", -1), 9);
  EXPECT_TRUE(isStringMatchExt("GR\xC4N", "ein gr\xE4ner Baum", 2));
  // The literal is split after \xC9 because a hex escape takes in every hex digit that follows,
  // and "a" is one. The accented word must sort next to the plain "e", before "f"; by byte value
  // it would come after "zoo".
  EXPECT_EQ(sortStringArray({"zoo",
                             "\xC9"
                             "a",
                             "f", "e"}),
            (TDynamicStringArray{"e",
                                 "\xC9"
                                 "a",
                                 "f", "zoo"}));
}

}  // namespace
