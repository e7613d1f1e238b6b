/*
 * Exercises TStringList and its base TStrings: joining and splitting text, sorted lists and
 * duplicates, name and value lines, objects attached to lines, and change events. Most tests load
 * lines with fill, act on the list and compare the result of linesOf with a literal vector, while
 * expectListError checks both the type and the exact message of an error. TCounted objects count
 * their own deletions, which shows who frees what, and an event fixture logs each notification
 * with the line count at that moment. The last part runs the base class over a bare vector, to
 * show that it depends only on a few overridden methods.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rtl/exception.h"
#include "rtl/strings.h"
#include "rtl/sysutils.h"

namespace {

using Lines = std::vector<std::string>;

// Reads only through Count and the index operator, so it works for every TStrings, including the
// plain storage at the end.
Lines linesOf(const TStrings& list) {
  Lines r;
  for (int i = 0; i < list.Count(); ++i) r.push_back(list[i]);
  return r;
}

// Replaces the lines but leaves the settings alone. Lines go in through Add, so on a sorted list
// they end up in sorted order and the duplicate mode applies to them.
void fill(TStrings& list, const Lines& lines) {
  list.Clear();
  for (const auto& s : lines) list.Add(s);
}

// Expects `f` to raise EStringListError with exactly `message`.
template <class F>
void expectListError(F&& f, const std::string& message) {
  // An exception of another type is not caught here and reaches the test framework, which reports
  // it as a failure.
  try {
    f();
    ADD_FAILURE() << "no exception, expected: " << message;
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message, message);
    EXPECT_TRUE(e.InheritsFromName("EListError"));
  }
}

// Counts its own deletions, so a double free or a leak shows per object.
class TCounted : public TObject {
 public:
  explicit TCounted(int& deletes) : deletes_(deletes) {}
  ~TCounted() override { ++deletes_; }
  RTL_CLASS_NAME(TCounted, TObject)

 private:
  // Refers to the test's own counter, which must therefore outlive the object.
  int& deletes_;
};

// --- CommaText / DelimitedText -------------------------------------------------------------

struct JoinCase {
  Lines lines;
  std::string text;
};

// Each pair must hold in both directions, joining and parsing. A single empty line is written as
// two quotes because an empty text means no lines at all, while two empty lines need only the
// comma. Quotes inside a quoted item are doubled. The explicit lengths 6 and 8 keep the embedded
// NUL, the 2 extra being the quotes.
const std::vector<JoinCase> kCommaJoin = {
    {{}, ""},
    {{""}, "\"\""},
    {{"a"}, "a"},
    {{"a", "b", "c"}, "a,b,c"},
    {{"a b"}, "\"a b\""},
    {{" lead"}, "\" lead\""},
    {{"a,b"}, "\"a,b\""},
    {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
    {{"x\"y"}, "\"x\"\"y\""},
    {{"a", "", "b"}, "a,,b"},
    {{"", ""}, ","},
    {{"a", "b c", ""}, "a,\"b c\","},
    {{"tab\there"}, "\"tab\there\""},
    {{"line\r\nbreak"}, "\"line\r\nbreak\""},
    {{std::string("nul\0in", 6)}, std::string("\"nul\0in\"", 8)},
    {{"caf\xE9",
      "\xFC"
      "ber"},
     "caf\xE9,\xFC"
     "ber"},  // 8-bit letters are not blanks
    {{"it's"}, "it's"},
};

TEST(StringListCommaText, JoinsAndQuotes) {
  for (const auto& c : kCommaJoin) {
    TStringList list;
    fill(list, c.lines);
    EXPECT_EQ(list.CommaText(), c.text) << "lines: " << c.lines.size();
  }
}

TEST(StringListCommaText, JoinedTextParsesBackToTheSameLines) {
  for (const auto& c : kCommaJoin) {
    TStringList list;
    // Parses the expected text and not the list's own output, so a fault in joining cannot hide
    // one in parsing.
    list.SetCommaText(c.text);
    EXPECT_EQ(linesOf(list), c.lines) << "text: " << c.text;
  }
}

// For texts that joining need not produce, so only the parsing direction is checked.
struct SplitCase {
  std::string text;
  Lines lines;
};

TEST(StringListCommaText, ParsesTheClassicWay) {
  // A final comma adds an empty line, so "a," gives two lines, but with a blank after it "a, "
  // gives one. A closing quote ends the item even without a separator, which splits "ab"cd in two,
  // and a missing closing quote is accepted.
  const std::vector<SplitCase> cases = {
      {"", {}},
      {"   ", {}},
      {"a,b,c", {"a", "b", "c"}},
      {"a b c", {"a", "b", "c"}},  // unquoted blanks separate
      {"  a , b  ", {"a", "b"}},
      {"\"a b\",c", {"a b", "c"}},
      {"\"a, b\"", {"a, b"}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"x\"y", {"x\"y"}},  // a quote inside an unquoted item is kept
      {"a,,b", {"a", "", "b"}},
      {"a,  ,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"a, ", {"a"}},
      {",", {"", ""}},
      {"\"\"", {""}},
      {"\"\",\"\"", {"", ""}},
      {"\"ab\"cd", {"ab", "cd"}},
      {"\"unterminated", {"unterminated"}},
      {"a\r\nb\tc", {"a", "b", "c"}},  // control characters are blanks too
  };
  for (const auto& c : cases) {
    TStringList list;
    // A line that must be gone afterwards, since parsing replaces the content.
    list.Add("old");
    list.SetCommaText(c.text);
    EXPECT_EQ(linesOf(list), c.lines) << "text: [" << c.text << "]";
  }
}

TEST(StringListCommaText, IgnoresTheListsDelimiterSettings) {
  TStringList list;
  list.SetDelimiter(';');
  list.SetQuoteChar('\'');
  list.SetStrictDelimiter(true);
  list.SetCommaText("a b,'c d'");
  // Comma text works with comma, double quote and blanks as separators whatever the list is set
  // to. The single quotes are therefore ordinary characters, and 'c d' breaks at its blank.
  EXPECT_EQ(linesOf(list), (Lines{"a", "b", "'c", "d'"}));
  EXPECT_EQ(list.CommaText(), "a,b,'c,d'");
  // Neither reading nor writing comma text may leave its own settings behind in the list.
  EXPECT_EQ(list.Delimiter(), ';');
  EXPECT_EQ(list.QuoteChar(), '\'');
  EXPECT_TRUE(list.StrictDelimiter());
}

TEST(StringListDelimitedText, UsesDelimiterAndQuoteChar) {
  TStringList list;
  list.SetDelimiter('|');
  list.SetQuoteChar('\'');
  fill(list, {"a b", "c|d", "e'f", "g,h", "say \"x\""});
  // Quoting follows the current settings: g,h stays bare because the comma is no delimiter here,
  // the quote in e'f is doubled, and the last item is quoted for its blank, not for its double
  // quotes.
  EXPECT_EQ(list.DelimitedText(), "'a b'|'c|d'|'e''f'|g,h|'say \"x\"'");

  // After the closing quote of 'two|2' a blank is enough to start the next item.
  list.SetDelimitedText("one|'two|2' 'it''s'|x,y");
  EXPECT_EQ(linesOf(list), (Lines{"one", "two|2", "it's", "x,y"}));
}

TEST(StringListDelimitedText, StrictDelimiterKeepsBlanks) {
  TStringList list;
  list.SetDelimiter(';');
  list.SetStrictDelimiter(true);
  fill(list, {"a b", " c ", "d;e", "f\"g", "\t"});
  // In strict mode blanks and tabs need no quotes. Only the delimiter in d;e and the quote
  // character in f"g still force them.
  EXPECT_EQ(list.DelimitedText(), "a b; c ;\"d;e\";\"f\"\"g\";\t");

  // Strict mode keeps blanks as part of the lines but still honours quotes, and a delimiter at the
  // end still adds an empty line.
  const std::vector<SplitCase> cases = {
      {"a b; c ;d", {"a b", " c ", "d"}}, {"  lead", {"  lead"}},
      {"a;;b;", {"a", "", "b", ""}},      {"\"x;y\";z", {"x;y", "z"}},
      {"\"q\"\"q\";", {"q\"q", ""}},      {"a,b c", {"a,b c"}},
  };
  for (const auto& c : cases) {
    list.SetDelimitedText(c.text);
    EXPECT_EQ(linesOf(list), c.lines) << "text: [" << c.text << "]";
  }
}

TEST(StringListDelimitedText, NonStrictBlanksSeparateWithAnyDelimiter) {
  TStringList list;
  list.SetDelimiter(';');
  // The blanks separate a from b, and the one after the last semicolon prevents a final empty
  // line, as with "a, " in comma text.
  list.SetDelimitedText(" a b ;c; ");
  EXPECT_EQ(linesOf(list), (Lines{"a", "b", "c"}));
  fill(list, {"a b", "c"});
  EXPECT_EQ(list.DelimitedText(), "\"a b\";c");
}

// --- Text ------------------------------------------------------------------------------------

TEST(StringListText, JoinsWithCrLfAndATrailingBreak) {
  TStringList list;
  EXPECT_EQ(list.Text(), "");
  list.Add("");
  // One empty line gives a lone break, which sets it apart from the empty list above.
  EXPECT_EQ(list.Text(), "\r\n");
  fill(list, {"a", "b"});
  EXPECT_EQ(list.Text(), "a\r\nb\r\n");
}

TEST(StringListText, SplitsOnCrLfOrCrlf) {
  // A break ends a line and does not open a new one, so a trailing break adds nothing. CR LF
  // counts as one break, but LF CR as two, which puts an empty line between a and b.
  const std::vector<SplitCase> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {" x \r\n", {" x "}},
      {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.Add("old");
    list.SetText(c.text);
    EXPECT_EQ(linesOf(list), c.lines) << "text: [" << c.text << "]";
  }
}

TEST(StringListText, CustomLineBreak) {
  TStringList list;
  list.SetLineBreak("|");
  fill(list, {"a", "b"});
  EXPECT_EQ(list.Text(), "a|b|");
  // With a line break of its own the list treats CR LF as ordinary text. The last bar ends an
  // empty line, so three lines result.
  list.SetText("x|y\r\nz||");
  EXPECT_EQ(linesOf(list), (Lines{"x", "y\r\nz", ""}));
}

// --- Sorted lists and duplicates --------------------------------------------------------------

TEST(StringListSorted, AddInsertsInOrderAndReturnsThePosition) {
  TStringList list;
  list.SetSorted(true);
  EXPECT_EQ(list.Add("m"), 0);
  // The returned position is the one at the time of the call: c goes before m at 0, x after both
  // at 2, and f between c and m at 1.
  EXPECT_EQ(list.Add("c"), 0);
  EXPECT_EQ(list.Add("x"), 2);
  EXPECT_EQ(list.Add("f"), 1);
  EXPECT_EQ(linesOf(list), (Lines{"c", "f", "m", "x"}));
  EXPECT_EQ(list.IndexOf("m"), 2);
  EXPECT_EQ(list.IndexOf("n"), -1);
}

TEST(StringListSorted, SettingSortedSortsTheLines) {
  TStringList list;
  fill(list, {"pear", "Apple", "fig", "banana"});
  list.SetSorted(true);
  EXPECT_EQ(linesOf(list), (Lines{"Apple", "banana", "fig", "pear"}));
  list.SetSorted(false);
  // Switching sorting off keeps the current order, and from then on Add appends.
  list.Add("cherry");
  EXPECT_EQ(list[4], "cherry");
}

TEST(StringListSorted, DuplicateModes) {
  struct Case {
    TDuplicates mode;
    int index;
    Lines after;
  };
  const std::vector<Case> cases = {
      {dupIgnore, 1, {"a", "b", "c"}},
      {dupAccept, 1, {"a", "B", "b", "c"}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(c.mode);
    fill(list, {"c", "b", "a"});
    // Case is ignored, so B equals the existing b at position 1. Ignoring returns that position
    // unchanged; accepting puts the new line there, ahead of its equal.
    EXPECT_EQ(list.Add("B"), c.index) << c.mode;
    EXPECT_EQ(linesOf(list), c.after) << c.mode;
  }
}

TEST(StringListSorted, DupErrorRaisesAndKeepsTheList) {
  TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(dupError);
  fill(list, {"b", "a"});
  expectListError([&] { list.Add("A"); }, "String list does not allow duplicates");
  // Parsing clears the list first and does not roll back: x and y are already in when the second x
  // fails, and the old a and b are gone.
  expectListError([&] { list.SetCommaText("x,y,x"); }, "String list does not allow duplicates");
  EXPECT_EQ(linesOf(list), (Lines{"x", "y"}));
  // The update opened for parsing must be closed even when an exception leaves it, or later
  // changes would stay silent.
  EXPECT_EQ(list.UpdateCount(), 0);
}

TEST(StringListSorted, DupIgnoreKeepsTheExistingObject) {
  int deletes = 0;
  TCounted first(deletes), second(deletes);
  TStringList list;
  list.SetSorted(true);
  list.AddObject("k", &first);
  // Returns the position of the line already there and drops the new object along with the new
  // text.
  EXPECT_EQ(list.AddObject("K", &second), 0);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Objects(0), &first);
}

TEST(StringListSorted, DuplicatesOnlyApplyToSortedLists) {
  TStringList list;
  list.SetDuplicates(dupError);
  list.Add("a");
  // Without sorting the mode has no effect, so the equal line is appended at 1 and no error is
  // raised.
  EXPECT_EQ(list.Add("a"), 1);
  EXPECT_EQ(list.Count(), 2);
}

TEST(StringListSorted, PositionalChangesAreRefused) {
  TStringList list;
  fill(list, {"a", "b", "c"});
  list.SetSorted(true);
  const std::string msg = "Operation not allowed on sorted list";
  expectListError([&] { list.Insert(0, "x"); }, msg);
  // Refused even at the end position, where "x" would have kept the order.
  expectListError([&] { list.InsertObject(3, "x", nullptr); }, msg);
  expectListError([&] { list.Put(1, "x"); }, msg);
  expectListError([&] { list.Move(0, 2); }, msg);
  expectListError([&] { list.SetValueFromIndex(0, "v"); }, msg);
  EXPECT_EQ(linesOf(list), (Lines{"a", "b", "c"}));
}

TEST(StringListSorted, FindGivesPositionOrInsertionPoint) {
  TStringList list;
  list.SetSorted(true);
  // A value Find cannot produce, so the check shows that the index is set on a miss too.
  int index = -7;
  EXPECT_FALSE(list.Find("x", index));
  EXPECT_EQ(index, 0);

  fill(list, {"apple", "banana", "cherry"});
  struct Case {
    std::string s;
    bool found;
    int index;
  };
  // On a miss the index is where the line would go: blueberry falls between banana at 1 and cherry
  // at 2, hence 2, and zebra gets 3, the line count.
  const std::vector<Case> cases = {
      {"apple", true, 0},     {"banana", true, 1},     {"cherry", true, 2}, {"BANANA", true, 1},
      {"aardvark", false, 0}, {"blueberry", false, 2}, {"zebra", false, 3}, {"", false, 0},
  };
  for (const auto& c : cases) {
    index = -7;
    EXPECT_EQ(list.Find(c.s, index), c.found) << c.s;
    EXPECT_EQ(index, c.index) << c.s;
  }
}

TEST(StringListSorted, FindUnderDupAcceptGivesTheFirstOfEqualLines) {
  TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(dupAccept);
  fill(list, {"a", "b", "b", "b", "b", "c"});
  int index = -1;
  // The four equal lines sit at 1 to 4. A binary search may hit any of them, so Find has to go
  // back to the first.
  ASSERT_TRUE(list.Find("b", index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(list.IndexOf("B"), 1);
}

// --- Case sensitivity -----------------------------------------------------------------------

TEST(StringListCase, DefaultIsCaseInsensitive) {
  TStringList list;
  EXPECT_FALSE(list.CaseSensitive());
  fill(list, {"Alpha", "key=1"});
  EXPECT_EQ(list.IndexOf("ALPHA"), 0);
  EXPECT_EQ(list.IndexOfName("KEY"), 1);
  EXPECT_EQ(list.Values("Key"), "1");
}

TEST(StringListCase, CaseSensitiveAffectsLookups) {
  TStringList list;
  list.SetCaseSensitive(true);
  fill(list, {"Alpha", "key=1"});
  EXPECT_EQ(list.IndexOf("ALPHA"), -1);
  EXPECT_EQ(list.IndexOf("Alpha"), 0);
  EXPECT_EQ(list.IndexOfName("KEY"), -1);
  EXPECT_EQ(list.Values("KEY"), "");
  EXPECT_EQ(list.Values("key"), "1");
  // KEY does not match key here, so the line is appended and the old one is left unchanged.
  list.SetValue("KEY", "2");  // another name now
  EXPECT_EQ(linesOf(list), (Lines{"Alpha", "key=1", "KEY=2"}));
}

TEST(StringListCase, WindowsLettersFoldWithoutCaseSensitivity) {
  TStringList list;
  list.Add("\xC4rger");  // Ärger
  // 0xE4 is the small form of 0xC4 in the Windows Latin code page, so a match needs case folding
  // beyond ASCII.
  EXPECT_EQ(list.IndexOf("\xE4RGER"), 0);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("\xE4RGER"), -1);
}

TEST(StringListCase, CaseDecidesWhatADuplicateIs) {
  for (bool sensitive : {false, true}) {
    TStringList list;
    list.SetCaseSensitive(sensitive);
    list.SetSorted(true);
    list.SetDuplicates(dupIgnore);
    fill(list, {"a", "A", "b", "B"});
    EXPECT_EQ(list.Count(), sensitive ? 4 : 2) << sensitive;
    int index;
    // The && reads index only after Find has set it. Without case sensitivity Find does succeed,
    // but on the stored "a", so the comparison with "A" gives false.
    EXPECT_EQ(list.Find("A", index) && list[index] == "A", sensitive) << sensitive;
  }
}

TEST(StringListCase, SortGroupsLettersWithoutCaseSensitivity) {
  TStringList list;
  fill(list, {"b", "A", "c", "B", "a", "C"});
  list.Sort();
  Lines upper;
  // The test leaves open whether A or a comes first, so both are folded to upper case before
  // comparing.
  for (const auto& s : linesOf(list)) upper.push_back(UpperCase(s));
  EXPECT_EQ(upper, (Lines{"A", "A", "B", "B", "C", "C"}));
}

TEST(StringListCase, ChangingCaseSensitivityResortsASortedList) {
  TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(dupAccept);
  fill(list, {"b", "A", "c", "B", "a", "C", "_", "1"});
  // Find searches by the order of the current comparison, so a sorted list has to be sorted again
  // when that comparison changes, or existing lines might not be found.
  list.SetCaseSensitive(true);
  for (int i = 0; i + 1 < list.Count(); ++i)
    EXPECT_LE(AnsiCompareStr(list[i], list[i + 1]), 0) << list[i] << " / " << list[i + 1];
  for (const std::string s : {"a", "A", "b", "B", "c", "C", "_", "1"}) {
    int index = -1;
    EXPECT_TRUE(list.Find(s, index)) << s;
    EXPECT_EQ(list[index], s);
  }
}

// --- Names and values -----------------------------------------------------------------------

TEST(StringListValues, NamesAndValues) {
  TStringList list;
  fill(list, {"a=1", "b=2", "plain", "url=x=y", "=anon", "empty="});
  // A line splits at its first separator, so url=x=y has the value x=y. A line without one has
  // neither name nor value, while =anon has an empty name and a value.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"a", "1"}, {"b", "2"}, {"", ""}, {"url", "x=y"}, {"", "anon"}, {"empty", ""}};
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.Names(i), expected[size_t(i)].first) << i;
    EXPECT_EQ(list.ValueFromIndex(i), expected[size_t(i)].second) << i;
  }
  // An index of -1 gives an empty text and no error, so the result of a failed IndexOfName can be
  // passed straight in. An index equal to Count does raise, as IndexErrors shows.
  EXPECT_EQ(list.ValueFromIndex(-1), "");
  EXPECT_EQ(list.Values("url"), "x=y");
  EXPECT_EQ(list.Values("missing"), "");
  // The line exists but has no separator, so it does not count as a name.
  EXPECT_EQ(list.Values("plain"), "");
  EXPECT_EQ(list.IndexOfName("plain"), -1);
  EXPECT_EQ(list.IndexOfName("empty"), 5);
}

TEST(StringListValues, SettingValues) {
  TStringList list;
  fill(list, {"a=1", "b=2", "c=3"});
  list.SetValue("b", "20");
  EXPECT_EQ(linesOf(list), (Lines{"a=1", "b=20", "c=3"}));
  list.SetValue("d", "4");
  EXPECT_EQ(linesOf(list), (Lines{"a=1", "b=20", "c=3", "d=4"}));
  // An empty value deletes the line; A finds a=1 because case is ignored.
  list.SetValue("A", "");
  EXPECT_EQ(linesOf(list), (Lines{"b=20", "c=3", "d=4"}));
  // Deleting a name that is not there changes nothing and adds no line.
  list.SetValue("none", "");
  EXPECT_EQ(list.Count(), 3);
  list.SetValueFromIndex(1, "30");
  EXPECT_EQ(list[1], "c=30");
  // Index -1 appends a line with an empty name.
  list.SetValueFromIndex(-1, "v");
  EXPECT_EQ(list[3], "=v");
  // An empty value deletes by index too: b=20 goes and the others move up.
  list.SetValueFromIndex(0, "");
  EXPECT_EQ(linesOf(list), (Lines{"c=30", "d=4", "=v"}));
}

TEST(StringListValues, FirstMatchingNameWins) {
  TStringList list;
  fill(list, {"k=1", "K=2"});
  EXPECT_EQ(list.Values("k"), "1");
  // Only the first match, k=1, is removed; K=2 stays although its name matches as well.
  list.SetValue("K", "");
  EXPECT_EQ(linesOf(list), (Lines{"K=2"}));
}

TEST(StringListValues, OtherSeparator) {
  TStringList list;
  list.SetNameValueSeparator(':');
  fill(list, {"host:example", "a=b"});
  EXPECT_EQ(list.Values("host"), "example");
  // The equals sign is ordinary text once the separator is a colon, so this line has no name.
  EXPECT_EQ(list.Names(1), "");
  EXPECT_EQ(list.Values("a"), "");
  list.SetValue("port", "80");
  EXPECT_EQ(list[2], "port:80");
}

TEST(StringListValues, NewNameOnASortedListGoesInOrder) {
  TStringList list;
  list.SetSorted(true);
  fill(list, {"a=1", "c=3"});
  list.SetValue("b", "2");
  EXPECT_EQ(linesOf(list), (Lines{"a=1", "b=2", "c=3"}));
  list.SetValue("a", "");
  EXPECT_EQ(linesOf(list), (Lines{"b=2", "c=3"}));
  // A new name is inserted in order and a deletion is allowed, but changing a line in place could
  // break the order and is refused.
  expectListError([&] { list.SetValue("b", "22"); }, "Operation not allowed on sorted list");
}

// --- Positional operations, errors -------------------------------------------------------------

TEST(StringList, PositionalOperations) {
  TStringList list;
  EXPECT_EQ(list.Add("a"), 0);
  EXPECT_EQ(list.Add("c"), 1);
  list.Insert(1, "b");
  list.Insert(3, "d");
  list.Insert(0, "_");
  EXPECT_EQ(linesOf(list), (Lines{"_", "a", "b", "c", "d"}));
  list.Delete(0);
  list.Exchange(0, 3);
  EXPECT_EQ(linesOf(list), (Lines{"d", "b", "c", "a"}));
  // Move takes the line out first and then inserts it at the target index of the shortened list:
  // d,b,c,a becomes b,c,a and then b,c,a,d.
  list.Move(0, 3);
  EXPECT_EQ(linesOf(list), (Lines{"b", "c", "a", "d"}));
  list.Move(2, 0);
  EXPECT_EQ(linesOf(list), (Lines{"a", "b", "c", "d"}));
  list.Put(1, "B");
  EXPECT_EQ(list.Strings(1), "B");
  list.Move(7, 7);  // same position: nothing, not even a check
}

TEST(StringList, ObjectsFollowTheirLines) {
  int deletes = 0;
  TCounted o1(deletes), o2(deletes), o3(deletes);
  TStringList list;
  list.AddObject("one", &o1);
  list.AddObject("two", &o2);
  list.InsertObject(0, "three", &o3);
  // Starts from three, one, two. The move gives one, two, three, and the exchange then gives two,
  // one, three.
  list.Move(0, 2);
  list.Exchange(0, 1);
  EXPECT_EQ(linesOf(list), (Lines{"two", "one", "three"}));
  EXPECT_EQ(list.Objects(0), &o2);
  EXPECT_EQ(list.Objects(1), &o1);
  EXPECT_EQ(list.Objects(2), &o3);
  EXPECT_EQ(list.IndexOfObject(&o3), 2);
  // Each line has an object here, so a search for null finds nothing.
  EXPECT_EQ(list.IndexOfObject(nullptr), -1);
  list.SetSorted(true);
  EXPECT_EQ(linesOf(list), (Lines{"one", "three", "two"}));
  // Sorting has to carry each object along with its line.
  EXPECT_EQ(list.Objects(0), &o1);
  EXPECT_EQ(list.Objects(2), &o2);
}

TEST(StringList, IndexErrors) {
  TStringList list;
  fill(list, {"a", "b", "c"});
  struct Case {
    const char* what;
    std::function<void()> call;
    int index;
  };
  // The message must name the offending index, whichever argument it came from: Exchange(0, 9)
  // reports 9 and Exchange(5, 0) reports 5. With three lines Insert accepts 3, so 4 is the first
  // value too high.
  const std::vector<Case> cases = {
      {"Get", [&] { list.Get(3); }, 3},
      {"Get -1", [&] { list.Get(-1); }, -1},
      {"Objects", [&] { list.Objects(3); }, 3},
      {"Put", [&] { list.Put(3, "x"); }, 3},
      {"PutObject", [&] { list.PutObject(-2, nullptr); }, -2},
      {"Insert", [&] { list.Insert(4, "x"); }, 4},
      {"Insert -1", [&] { list.Insert(-1, "x"); }, -1},
      {"Delete", [&] { list.Delete(3); }, 3},
      {"Exchange", [&] { list.Exchange(0, 9); }, 9},
      {"Exchange first", [&] { list.Exchange(5, 0); }, 5},
      {"Move", [&] { list.Move(0, 3); }, 3},
      {"Move from", [&] { list.Move(4, 0); }, 4},
      {"Names", [&] { list.Names(3); }, 3},
      {"ValueFromIndex", [&] { list.ValueFromIndex(3); }, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectListError(c.call, "List index out of bounds (" + std::to_string(c.index) + ")");
  }
  // A call that fails must leave the list as it was.
  EXPECT_EQ(linesOf(list), (Lines{"a", "b", "c"}));
  list.Insert(3, "end");  // one past the end is a valid insert position
  EXPECT_EQ(list[3], "end");
}

TEST(StringList, ClassNames) {
  TStringList list;
  EXPECT_EQ(list.ClassName(), "TStringList");
  EXPECT_TRUE(list.InheritsFromName("TStrings"));
  EXPECT_TRUE(list.InheritsFromName("TObject"));
}

// --- Copying, comparing, sorting ---------------------------------------------------------------

TEST(StringList, AddStringsAndAssign) {
  int deletes = 0;
  TCounted obj(deletes);
  TStringList source;
  source.SetDelimiter(';');
  source.SetNameValueSeparator(':');
  source.SetQuoteChar('\'');
  source.SetStrictDelimiter(true);
  source.SetLineBreak("\n");
  source.Add("x");
  source.AddObject("y", &obj);

  TStringList dest;
  fill(dest, {"old"});
  dest.AddStrings(source);
  EXPECT_EQ(linesOf(dest), (Lines{"old", "x", "y"}));
  EXPECT_EQ(dest.Objects(2), &obj);
  // AddStrings copies lines and objects but no settings, so the delimiter is still the comma;
  // Assign below takes the settings over as well.
  EXPECT_EQ(dest.Delimiter(), ',');

  dest.Assign(source);
  EXPECT_EQ(linesOf(dest), (Lines{"x", "y"}));
  EXPECT_EQ(dest.Objects(1), &obj);
  EXPECT_EQ(dest.Delimiter(), ';');
  EXPECT_EQ(dest.NameValueSeparator(), ':');
  EXPECT_EQ(dest.QuoteChar(), '\'');
  EXPECT_TRUE(dest.StrictDelimiter());
  EXPECT_EQ(dest.LineBreak(), "\n");
  EXPECT_TRUE(dest.Equals(source));

  // Assigning a list to itself must not clear the lines before they are copied.
  dest.Assign(dest);
  EXPECT_EQ(linesOf(dest), (Lines{"x", "y"}));
  // The list grows while it is being read, so the number of lines to copy must be fixed at the
  // start; here 2 become 4 and it stops.
  dest.AddStrings(dest);
  EXPECT_EQ(linesOf(dest), (Lines{"x", "y", "x", "y"}));
}

TEST(StringList, AddStringsIntoASortedList) {
  TStringList source, dest;
  fill(source, {"c", "a", "b", "a"});
  dest.SetSorted(true);
  // The sorted list keeps its default mode, which ignores duplicates, so the second a is dropped.
  dest.AddStrings(source);
  EXPECT_EQ(linesOf(dest), (Lines{"a", "b", "c"}));
}

TEST(StringList, EqualsComparesLinesExactly) {
  TStringList a, b;
  EXPECT_TRUE(a.Equals(b));
  fill(a, {"x", "y"});
  fill(b, {"x", "Y"});
  // Equals takes case into account although lookups in these lists do not.
  EXPECT_FALSE(a.Equals(b));
  b.Put(1, "y");
  EXPECT_TRUE(a.Equals(b));
  b.Add("z");
  EXPECT_FALSE(a.Equals(b));
  EXPECT_FALSE(b.Equals(a));
}

TEST(StringList, CustomSortComparesByPosition) {
  TStringList list;
  fill(list, {"ccc", "a", "bb", "dddd", "e"});
  // The comparison gets two positions, not two texts, and answers with a negative, zero or
  // positive number. The sizes become int before the subtraction, because unsigned values would
  // wrap around instead of going negative.
  list.CustomSort([](TStringList& l, int i, int j) { return int(l[i].size()) - int(l[j].size()); });
  EXPECT_EQ(linesOf(list), (Lines{"a", "e", "bb", "ccc", "dddd"}));  // equal ones keep their order

  list.SetSorted(true);
  list.CustomSort(
      [](TStringList&, int i, int j) { return j - i; });  // a sorted list stays as it is
  // This is the order from SetSorted, which replaced the order by length; the reversing comparison
  // was never applied.
  EXPECT_EQ(linesOf(list), (Lines{"a", "bb", "ccc", "dddd", "e"}));
}

// --- Owned objects ---------------------------------------------------------------------------

class StringListOwns : public ::testing::Test {
 protected:
  // Adds lines "0".."n-1", each with a counted object.
  void addCounted(TStringList& list, int n) {
    // Must happen before the objects are created: each keeps a reference to its element, and a
    // later growth of the vector could move them. Call it only once per test.
    deletes.resize(size_t(n), 0);
    for (int i = 0; i < n; ++i) list.AddObject(std::to_string(i), new TCounted(deletes[size_t(i)]));
  }
  // Belongs to the fixture, so it outlives the lists declared in a test and can count what their
  // destruction frees.
  std::vector<int> deletes;
};

TEST_F(StringListOwns, DeleteFreesThatObjectOnce) {
  {
    // The argument true makes the list own its objects.
    TStringList list(true);
    addCounted(list, 3);
    list.Delete(1);
    EXPECT_EQ(deletes, (std::vector<int>{0, 1, 0}));
  }
  EXPECT_EQ(deletes, (std::vector<int>{1, 1, 1}));
}

TEST_F(StringListOwns, ClearFreesOnceAndDestructionDoesNotAgain) {
  {
    TStringList list(true);
    addCounted(list, 3);
    list.Clear();
    EXPECT_EQ(deletes, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(list.Count(), 0);
  }
  EXPECT_EQ(deletes, (std::vector<int>{1, 1, 1}));
}

TEST_F(StringListOwns, SettingTextClearsAndFrees) {
  TStringList list(true);
  addCounted(list, 2);
  // Replacing the text clears the list and so frees both objects. The new lines have none, which
  // is why the next replacement adds no deletions.
  list.SetText("a\nb");
  EXPECT_EQ(deletes, (std::vector<int>{1, 1}));
  list.SetCommaText("c");
  EXPECT_EQ(deletes, (std::vector<int>{1, 1}));
}

TEST_F(StringListOwns, RearrangingFreesNothing) {
  {
    TStringList list(true);
    addCounted(list, 4);
    // These operations must pass the pointers along. Building a move from Delete and Insert would
    // free the object on the way.
    list.Move(0, 3);
    list.Move(3, 1);
    list.Exchange(0, 2);
    list.Sort();
    list.SetSorted(true);
    list.SetCaseSensitive(true);
    EXPECT_EQ(deletes, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(list.Count(), 4);
  }
  EXPECT_EQ(deletes, (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(StringListOwns, PutObjectReplacesWithoutFreeing) {
  int replacedDeletes = 0;
  auto* replaced = new TCounted(replacedDeletes);
  {
    TStringList list(true);
    addCounted(list, 1);
    // Fetched before the replacement, since PutObject does not free the old object and the caller
    // has to delete it.
    TObject* old = list.Objects(0);
    list.PutObject(0, replaced);
    EXPECT_EQ(deletes[0], 0);
    delete old;
  }
  EXPECT_EQ(deletes[0], 1);
  // The replacement now belongs to the list and went with it.
  EXPECT_EQ(replacedDeletes, 1);
}

TEST_F(StringListOwns, WithoutOwnershipNothingIsFreed) {
  int d = 0;  // outlives the objects, which count into it when they go
  std::vector<std::unique_ptr<TCounted>> keep;
  {
    TStringList list;
    for (int i = 0; i < 3; ++i) {
      keep.push_back(std::make_unique<TCounted>(d));
      list.AddObject("x", keep.back().get());
    }
    list.Delete(0);
    list.Clear();
    list.AddObject("y", keep[0].get());
  }
  // Checked while keep still holds the three objects, so any deletion up to here would be the
  // list's doing.
  EXPECT_EQ(d, 0);
}

// --- Change events ---------------------------------------------------------------------------

class StringListEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each entry records the line count at the moment of the call, which shows that changing comes
    // before the modification and change after it.
    list.OnChanging = [this](TStrings& s) {
      log.push_back("changing:" + std::to_string(s.Count()));
    };
    list.OnChange = [this](TStrings& s) { log.push_back("change:" + std::to_string(s.Count())); };
  }
  TStringList list;
  std::vector<std::string> log;
};

TEST_F(StringListEvents, EachChangeOutsideAnUpdateFiresBoth) {
  list.Add("a");
  list.Put(0, "b");
  list.Delete(0);
  EXPECT_EQ(log, (std::vector<std::string>{"changing:0", "change:1", "changing:1", "change:1",
                                           "changing:1", "change:0"}));
}

TEST_F(StringListEvents, NestedUpdatesFireOnlyAtTheOutermost) {
  list.BeginUpdate();
  list.Add("a");
  list.BeginUpdate();
  list.Add("b");
  list.EndUpdate();
  // Only the first BeginUpdate has fired, when the list was still empty; the inner EndUpdate and
  // both additions stay silent.
  EXPECT_EQ(log, (std::vector<std::string>{"changing:0"}));
  list.Add("c");
  EXPECT_EQ(list.UpdateCount(), 1);
  list.EndUpdate();
  // The outermost EndUpdate reports all three additions at once.
  EXPECT_EQ(log, (std::vector<std::string>{"changing:0", "change:3"}));
  EXPECT_EQ(list.UpdateCount(), 0);
}

TEST_F(StringListEvents, BulkOperationsFireOnePair) {
  // The order matters because each operation works on what the previous one left: Move and
  // Exchange need the two lines x and y, and Clear comes last because an empty list would fire
  // nothing.
  const std::vector<std::pair<const char*, std::function<void()>>> ops = {
      {"SetCommaText", [&] { list.SetCommaText("a,b,c"); }},
      {"SetText", [&] { list.SetText("a\nb\nc\nd"); }},
      {"SetDelimitedText", [&] { list.SetDelimitedText("x,y"); }},
      {"Move", [&] { list.Move(0, 1); }},
      {"Exchange", [&] { list.Exchange(0, 1); }},
      {"Sort", [&] { list.Sort(); }},
      {"Clear", [&] { list.Clear(); }},
  };
  for (const auto& [name, op] : ops) {
    SCOPED_TRACE(name);
    log.clear();
    op();
    ASSERT_EQ(log.size(), 2u);
    // rfind with position 0 tests whether the text starts with the prefix, whatever count follows.
    EXPECT_EQ(log[0].rfind("changing:", 0), 0u);
    EXPECT_EQ(log[1].rfind("change:", 0), 0u);
  }
  TStringList source;
  fill(source, {"p", "q"});
  log.clear();
  list.Assign(source);
  EXPECT_EQ(log, (std::vector<std::string>{"changing:0", "change:2"}));
}

TEST_F(StringListEvents, FailedOperationsFireNothing) {
  list.Add("a");
  log.clear();
  // The index has to be checked before OnChanging fires, or a refused call would leave an
  // announcement without its change.
  EXPECT_THROW(list.Delete(1), EStringListError);
  EXPECT_THROW(list.Put(-1, "x"), EStringListError);
  EXPECT_THROW(list.Insert(5, "x"), EStringListError);
  list.Clear();
  log.clear();
  list.Clear();  // already empty
  EXPECT_TRUE(log.empty());
}

TEST_F(StringListEvents, AFailedBulkOperationStillEndsItsUpdate) {
  list.SetSorted(true);
  list.SetDuplicates(dupError);
  EXPECT_THROW(list.SetText("a\nb\na"), EStringListError);
  EXPECT_EQ(list.UpdateCount(), 0);
  // a and b were already added when the second a failed, so the closing event reports 2 lines.
  EXPECT_EQ(log, (std::vector<std::string>{"changing:0", "change:2"}));
  log.clear();
  list.Add("c");
  // An update left open would have swallowed this pair.
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(StringListEvents, DestructionFiresNothing) {
  int fired = 0;
  int d = 0;  // outlives the list, whose owned object counts into it
  {
    TStringList other(true);
    other.AddObject("a", new TCounted(d));
    // Attached after the line was added, so anything counted can only come from the destruction.
    other.OnChange = [&](TStrings&) { ++fired; };
    other.OnChanging = [&](TStrings&) { ++fired; };
  }
  EXPECT_EQ(fired, 0);
}

// --- The base class over another storage -------------------------------------------------------

// Lines only, no objects: the base's own Put, Exchange, Move and text machinery do the work.
class TPlainLines : public TStrings {
 public:
  int GetCount() const override { return int(lines.size()); }
  std::string Get(int i) const override {
    // ListIndexError must not return, because the access below relies on a valid index.
    if (i < 0 || i >= GetCount()) ListIndexError(i);
    return lines[size_t(i)];
  }
  void Insert(int i, std::string_view s) override {
    // Unlike the other checks this one admits i equal to the count, which appends.
    if (i < 0 || i > GetCount()) ListIndexError(i);
    lines.insert(lines.begin() + i, std::string(s));
  }
  void Delete(int i) override {
    if (i < 0 || i >= GetCount()) ListIndexError(i);
    lines.erase(lines.begin() + i);
  }
  void Clear() override { lines.clear(); }
  Lines lines;
};

TEST(StringsBase, MachineryWorksOverAnyStorage) {
  TPlainLines plain;
  // The base parses the text and stores each line through the overrides above.
  plain.SetCommaText("b=2,\"a b\",c");
  EXPECT_EQ(plain.lines, (Lines{"b=2", "a b", "c"}));
  plain.Put(2, "C");
  plain.Exchange(0, 2);
  // The exchange gives C, a b, b=2, and moving the first line to 1 then gives a b, C, b=2.
  plain.Move(0, 1);
  EXPECT_EQ(plain.lines, (Lines{"a b", "C", "b=2"}));
  EXPECT_EQ(plain.IndexOf("c"), 1);
  EXPECT_EQ(plain.Values("B"), "2");
  plain.SetValue("b", "3");
  plain.SetValue("d", "4");
  EXPECT_EQ(plain.Text(), "a b\r\nC\r\nb=3\r\nd=4\r\n");
  // This storage keeps no objects, so asking for one gives null, and adding a line with a null
  // object still works.
  EXPECT_EQ(plain.Objects(0), nullptr);
  EXPECT_EQ(plain.AddObject("e", nullptr), 4);
  expectListError([&] { plain.Put(9, "x"); }, "List index out of bounds (9)");
  EXPECT_EQ(plain.Count(), 5);
}

}  // namespace
