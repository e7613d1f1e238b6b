/*
 * Checks the helpers for lists of named values: name/text pairs, name/Variant pairs that carry an
 * xmask, and template texts filled from the latter. Many cases are tables whose label or input
 * identifies the failing row. Pairs are also written as delimited text or URL arguments and read
 * back by the matching reader, so quoting, typing and percent encoding are checked in both
 * directions. The readers replace what the caller's array held, which is why some tests start with
 * a stale entry. One fixture sets a decimal comma in the global locale to show that numbers keep
 * their point.
 */
#include "foundation/records/name_value_pairs.h"

#include <gtest/gtest.h>

#include <functional>
#include <locale>
#include <string>
#include <vector>

#include "common/raised.h"
#include "rtl/exception.h"
#include "rtl/interfaces.h"
#include "rtl/strings.h"
#include "rtl/variant.h"

namespace {

// Has no content of its own: the tests need only an object whose identity can be compared.
class TThing : public TInterfacedObject {};

// Each call makes a new object, so two results are different interfaces. A test that needs the
// same one on both sides must keep one result and use it twice.
Variant newInterfaceValue() { return Variant(IPtr<IInterface>(new TThing)); }

// The brackets make blanks at either end of a pair visible. A "=" inside a value is not escaped: v
// with the value a=b shows as [v=a=b].
std::string describe(const TDynamicNameValuePairArray& pairs) {
  std::string out;
  for (const auto& p : pairs) out += "[" + p.name + "=" + p.value + "]";
  return out;
}

// The C++ type of the argument picks the Variant's type: -42 is stored as an integer, 0.125 as a
// double, false as a Boolean and "17" as a text.
TNameVariantPair nv(const std::string& name, Variant value, const std::string& xmask = {}) {
  return TNameVariantPair{name, std::move(value), xmask};
}

// ---- name/text pairs ----

TEST(NameValuePairs, FindIsExactOrIgnoresCaseAndGivesTheFirstMatch) {
  // Two names differ only in case, so the search mode decides: an exact "ALPHA" gives 2, while
  // "alpha" without regard to case gives 0, the earlier of two matches.
  const TDynamicNameValuePairArray pairs{{"Alpha", "1"}, {"beta", "2"}, {"ALPHA", "3"}};
  struct Case {
    std::string name;
    bool caseSensitive;
    int expected;
  };
  const std::vector<Case> cases{
      {"Alpha", true, 0}, {"ALPHA", true, 2},   {"alpha", true, -1}, {"alpha", false, 0},
      {"BETA", false, 1}, {"gamma", false, -1}, {"", false, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(findNameValuePair(c.name, pairs, c.caseSensitive), c.expected) << c.name;
    // Index 0 is a match too, hence >= 0 and not a test for a nonzero index.
    EXPECT_EQ(isNameValuePairPresent(c.name, pairs, c.caseSensitive), c.expected >= 0) << c.name;
  }
  EXPECT_EQ(findNameValuePair("a", TDynamicNameValuePairArray{}, false), -1);
}

TEST(NameValuePairs, SetReplacesTheExactNameInPlaceAndAppendsOtherwise) {
  TDynamicNameValuePairArray pairs = newNameValuePairArray("a", "1");
  pairs.push_back({"b", "2"});
  EXPECT_EQ(setNameValuePair("a", "changed", pairs), 0);
  EXPECT_EQ(describe(pairs), "[a=changed][b=2]");
  // Setting compares names exactly, so "A" is not "a": it is appended, and the answer is its new
  // index, 2.
  EXPECT_EQ(setNameValuePair("A", "other", pairs), 2);
  EXPECT_EQ(describe(pairs), "[a=changed][b=2][A=other]");
  clearNameValuePairArray(pairs);
  EXPECT_TRUE(pairs.empty());
  EXPECT_EQ(setNameValuePair("x", "", pairs), 0);
}

TEST(NameValuePairs, MergeKeepsTheFirstOccurrenceOfANameInAnyCase) {
  struct Case {
    TDynamicNameValuePairArray first, second;
    std::string expected;
  };
  // The earlier pair wins with its own spelling and value: B=2 stays and b=3 is dropped.
  // Duplicates inside the second array go as well, as x and X show.
  const std::vector<Case> cases{
      {{{"a", "1"}, {"B", "2"}}, {{"b", "3"}, {"c", "4"}}, "[a=1][B=2][c=4]"},
      {{}, {{"x", "1"}, {"X", "2"}}, "[x=1]"},
      {{{"x", "1"}}, {}, "[x=1]"},
      {{}, {}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(mergeNameValuePairArrays(c.first, c.second)), c.expected);
  // The new pair goes to the front and the old one of that name, in any case, is left out.
  EXPECT_EQ(describe(newNameValuePairArrayWith("B", "new", {{"a", "1"}, {"b", "old"}})),
            "[B=new][a=1]");
}

TEST(NameValuePairs, UrlQueryTable) {
  struct Case {
    std::string url, expected;
  };
  // Splitting and trimming come before decoding: "%26" and "%3D" do not split a pair, and a blank
  // written as "%20" stays where a plain one is trimmed. The first "?" opens the query and the
  // first "=" ends the name, so later ones belong to the value.
  const std::vector<Case> cases{
      {"page?x=1&&y=", "[x=1][y=]"},
      {"page", ""},
      {"page?", ""},
      {"page?   ", ""},
      {"http://h/p? a = 1 & b=2 ", "[a=1][b=2]"},
      {"p?flag&v=a=b", "[flag=][v=a=b]"},
      {"p?x=1?2", "[x=1?2]"},
      // Encoded names and values come back decoded; a blank at an end survives.
      {"p?na%20me=a%26b%3Dc%23d%20", "[na me=a&b=c#d ]"},
      {"p?q=%e4%C4", "[q=\xE4\xC4]"},
      // A "%" without two hex digits is kept; "+" is not a blank.
      {"p?a=100%&b=%4&c=%zz&d=1+2", "[a=100%][b=%4][c=%zz][d=1+2]"},
      // A fragment is not part of the query.
      {"p?a=1&b=2#top", "[a=1][b=2]"},
  };
  for (const Case& c : cases) {
    // The stale pair must be gone even when the address has no query at all.
    TDynamicNameValuePairArray pairs{{"stale", "1"}};
    urlQueryToNameValuePairs(c.url, pairs);
    EXPECT_EQ(describe(pairs), c.expected) << c.url;
  }
}

// ---- name/Variant pairs ----

TEST(NameVariantPairs, FindAndMergeAsForTextPairsCarryingTheXmask) {
  const TDynamicNameVariantPairArray first{nv("a", 1, "m1"), nv("B", "two")};
  const TDynamicNameVariantPairArray second{nv("b", 3), nv("c", 4.5, "m3")};
  EXPECT_EQ(findNameVariantPair("b", first, true), -1);
  EXPECT_EQ(findNameVariantPair("b", first, false), 1);
  EXPECT_TRUE(isNameVariantPairPresent("A", first, false));
  EXPECT_FALSE(isNameVariantPairPresent("A", first, true));
  // "b" from the second array is dropped because "B" is already there, and "c" brings its own mask
  // along.
  const TDynamicNameVariantPairArray merged = mergeNameVariantPairArrays(first, second);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].name, "a");
  EXPECT_EQ(merged[0].xmask, "m1");
  EXPECT_EQ(merged[1].name, "B");
  EXPECT_EQ(VarToStr(merged[1].value), "two");
  EXPECT_EQ(merged[2].name, "c");
  EXPECT_EQ(merged[2].xmask, "m3");
}

TEST(NameVariantPairs, SameArrayTable) {
  const Variant thing = newInterfaceValue();
  struct Case {
    const char* label;
    TDynamicNameVariantPairArray a, b;
    bool expected;
  };
  // Values of different kinds are unequal even where a conversion would make them match: 1 is not
  // "1", 1.0 or True, and Null is not Empty. The width of an integer does not count, so int and
  // int64_t with the value 1 are the same. Arrays are compared by their elements, interfaces by
  // identity.
  const std::vector<Case> cases{
      {"other name", {nv("x", 1)}, {nv("y", 1)}, false},
      {"order does not matter", {nv("x", 1), nv("y", 2)}, {nv("y", 2), nv("x", 1)}, true},
      {"both empty", {}, {}, true},
      {"count differs", {nv("x", 1)}, {nv("x", 1), nv("y", 2)}, false},
      {"name case", {nv("x", 1)}, {nv("X", 1)}, false},
      {"value differs", {nv("x", 1)}, {nv("x", 2)}, false},
      {"integer and its text", {nv("x", 1)}, {nv("x", "1")}, false},
      {"integer and float", {nv("x", 1)}, {nv("x", 1.0)}, false},
      {"integer tags", {nv("x", 1)}, {nv("x", int64_t(1))}, true},
      {"Boolean and integer", {nv("x", true)}, {nv("x", -1)}, false},
      {"text case", {nv("x", "a")}, {nv("x", "A")}, false},
      {"Null and Null", {nv("x", Null())}, {nv("x", Null())}, true},
      {"Null and Empty", {nv("x", Null())}, {nv("x", Variant())}, false},
      {"Empty and zero", {nv("x", Variant())}, {nv("x", 0)}, false},
      {"same interface", {nv("x", thing)}, {nv("x", thing)}, true},
      {"other interface", {nv("x", thing)}, {nv("x", newInterfaceValue())}, false},
      {"interface and text", {nv("x", thing)}, {nv("x", "x")}, false},
      {"equal arrays", {nv("x", VarArrayOf({1, "a"}))}, {nv("x", VarArrayOf({1, "a"}))}, true},
      {"other arrays", {nv("x", VarArrayOf({1, "a"}))}, {nv("x", VarArrayOf({1, "b"}))}, false},
      {"xmask is not compared", {nv("x", 1, "m")}, {nv("x", 1, "n")}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isSameNameVariantPairArray(c.a, c.b), c.expected) << c.label;
}

TEST(NameVariantPairs, DebugText) {
  EXPECT_EQ(nameVariantPairsToString({}), "");
  const TDynamicNameVariantPairArray pairs{
      nv("a", 1),   nv("q", "say \"hi\"", "m\"x"), nv("i", newInterfaceValue()), nv("n", Null()),
      nv("f", 2.5), nv("arr", VarArrayOf({1}))};
  // This form quotes values of every kind and doubles a quote inside them. Null shows as an empty
  // text, while interfaces and arrays, which have no plain text, show as (unknown).
  EXPECT_EQ(nameVariantPairsToString(pairs),
            "{(name: a, var: \"1\", xmask: \"\"),"
            "(name: q, var: \"say \"\"hi\"\"\", xmask: \"m\"\"x\"),"
            "(name: i, var: \"(unknown)\", xmask: \"\"),"
            "(name: n, var: \"\", xmask: \"\"),"
            "(name: f, var: \"2.5\", xmask: \"\"),"
            "(name: arr, var: \"(unknown)\", xmask: \"\")}");
}

TEST(NameVariantPairs, TextAndSpacedTextTable) {
  const Variant thing = newInterfaceValue();
  struct Case {
    const char* label;
    TDynamicNameVariantPairArray pairs;
    std::string text, spaced;
  };
  // The delimited form quotes texts and leaves other kinds bare, so a reader can tell "7" from 7.
  // A Null loses its name too and leaves an empty place (a=1,,c=3), whereas Empty keeps the name
  // (e=). The spaced form is for reading only: it does not quote, so "x, y" runs into its
  // neighbours, and it spells out a Null.
  const std::vector<Case> cases{
      {"empty", {}, "", ""},
      {"kinds",
       {nv("i", 7), nv("f", -0.25), nv("b", true), nv("s", "x, y"), nv("e", Variant())},
       "i=7,f=-0.25,b=True,s=\"x, y\",e=",
       "i=7 f=-0.25 b=True s=x, y e="},
      {"Null in the middle",
       {nv("a", 1), nv("n", Null()), nv("c", 3)},
       "a=1,,c=3",
       "a=1 n=(null_variant) c=3"},
      {"Null first", {nv("n", Null()), nv("c", 3)}, ",c=3", "n=(null_variant) c=3"},
      {"interface", {nv("o", thing)}, "o=(custom_variant)", "o=(custom_variant)"},
      {"quotes and empty text", {nv("q", "a\"b"), nv("z", "")}, "q=\"a\"\"b\",z=\"\"", "q=a\"b z="},
      {"whole numbers",
       {nv("w", int64_t(5000000000)), nv("d", 1e-5)},
       "w=5000000000,d=1E-5",
       "w=5000000000 d=1E-5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nameVariantPairsToText(c.pairs, ','), c.text) << c.label;
    EXPECT_EQ(nameVariantPairsToSpacedText(c.pairs), c.spaced) << c.label;
  }
  // The caller chooses the separator of the delimited form; the spaced form takes none.
  EXPECT_EQ(nameVariantPairsToText({nv("a", 1), nv("b", "t")}, ';'), "a=1;b=\"t\"");
}

TEST(NameVariantPairs, TextIsReadIntoTypedValues) {
  TDynamicNameVariantPairArray pairs{nv("stale", 1)};
  // The comma inside the quotes does not end the pair, so five pairs come out, not six.
  textToNameVariantPairs("a=1, b=2.5, c=true, d=\"x, y\", e=word", ',', "=", pairs);
  ASSERT_EQ(pairs.size(), 5u);
  const std::vector<std::string> names{"a", "b", "c", "d", "e"};
  const std::vector<TVarType> types{varInteger, varDouble, varBoolean, varString, varString};
  const std::vector<Variant> values{1, 2.5, true, "x, y", "word"};
  for (size_t i = 0; i < pairs.size(); ++i) {
    EXPECT_EQ(pairs[i].name, names[i]);
    // The type is checked apart from the value, so that a number kept as a text cannot pass for
    // the number.
    EXPECT_EQ(VarType(pairs[i].value), types[i]) << names[i];
    EXPECT_TRUE(VarSameValue(pairs[i].value, values[i])) << names[i];
  }
}

TEST(NameVariantPairs, ValueTypingTable) {
  struct Case {
    std::string valueText;
    TVarType type;
    Variant value;
  };
  // Quotes decide first: a quoted value stays a text whatever it holds, and a doubled quote inside
  // becomes one. Unquoted true and false count in any case. An exponent is read as a number in
  // 1e-5, but 1e5 stays a text. Single quotes have no meaning and remain part of the value.
  const std::vector<Case> cases{
      {"-12", varInteger, -12},
      {"+5", varInteger, 5},
      {"2147483647", varInteger, 2147483647},
      {"-3.5", varDouble, -3.5},
      {"1e-5", varDouble, 1e-5},
      {"FALSE", varBoolean, false},
      {"True", varBoolean, true},
      {"\"123\"", varString, "123"},  // quoted: stays a text
      {"\"true\"", varString, "true"},
      {"\"\"", varString, ""},
      {"", varString, ""},
      {"\"a\"\"b\"", varString, "a\"b"},
      {"1e5", varString, "1e5"},
      {"'x'", varString, "'x'"},
      {"a b", varString, "a b"},
  };
  for (const Case& c : cases) {
    TDynamicNameVariantPairArray pairs;
    textToNameVariantPairs("k=" + c.valueText, ',', "=", pairs);
    ASSERT_EQ(pairs.size(), 1u) << c.valueText;
    EXPECT_EQ(pairs[0].name, "k");
    EXPECT_EQ(VarType(pairs[0].value), c.type) << c.valueText;
    EXPECT_TRUE(VarSameValue(pairs[0].value, c.value)) << c.valueText;
  }
}

TEST(NameVariantPairs, TextThatLooksNumericButDoesNotConvertRaises) {
  // A lone sign or point is taken for a number and then fails to convert; it does not fall back to
  // a text. 99999999999 fails because it is beyond the 32-bit range, whose upper end, 2147483647,
  // still converts.
  for (const std::string text : {"k=-", "k=+", "k=99999999999", "k=."}) {
    TDynamicNameVariantPairArray pairs;
    EXPECT_THROW(textToNameVariantPairs(text, ',', "=", pairs), EConvertError) << text;
  }
}

TEST(NameVariantPairs, TextSplittingEdges) {
  TDynamicNameVariantPairArray pairs;
  // The four blank pieces between separators give no pairs. Blanks round the name and the value
  // are trimmed, the one inside "x y" stays.
  textToNameVariantPairs(" , a=1,, ,b = x y ,", ',', "=", pairs);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].name, "a");
  EXPECT_EQ(pairs[1].name, "b");
  EXPECT_EQ(VarToStr(pairs[1].value), "x y");

  // A piece without a name/value separator is a name with an empty value. The array still holds
  // the two pairs from before, and they must go.
  textToNameVariantPairs("lonely", ',', "=", pairs);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].name, "lonely");
  EXPECT_EQ(VarToStr(pairs[0].value), "");

  // A longer name/value separator, found without regard to case.
  textToNameVariantPairs("a IS 1; b is \"x; y\"", ';', " is ", pairs);
  // The separator inside the quotes does not split here either, or there would be three pieces.
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].name, "a");
  EXPECT_TRUE(VarSameValue(pairs[0].value, 1));
  EXPECT_EQ(VarToStr(pairs[1].value), "x; y");

  // An empty text is not an error: it leaves an empty array.
  textToNameVariantPairs("", ',', "=", pairs);
  EXPECT_TRUE(pairs.empty());
}

TEST(NameVariantPairs, TextRoundTripKeepsNamesTypesAndValues) {
  // These values would change if the writer did not quote: "17" would return as an integer, "TRUE"
  // as a Boolean, and the comma in s would split it in two. Null is not among them, since the
  // writer drops its name and nothing could be read back.
  const TDynamicNameVariantPairArray original{
      nv("i", -42),  nv("f", 0.125),  nv("b", false), nv("s", "a, \"quoted\" = text"),
      nv("n", "17"), nv("t", "TRUE"), nv("e", "")};
  TDynamicNameVariantPairArray back;
  textToNameVariantPairs(nameVariantPairsToText(original, ','), ',', "=", back);
  ASSERT_EQ(back.size(), original.size());
  for (size_t i = 0; i < back.size(); ++i) {
    // Names are checked by position because the array comparison below does not look at the order.
    EXPECT_EQ(back[i].name, original[i].name);
    EXPECT_EQ(VarType(back[i].value), VarType(original[i].value)) << original[i].name;
  }
  EXPECT_TRUE(isSameNameVariantPairArray(back, original));
}

TEST(NameVariantPairs, UrlArguments) {
  struct Case {
    const char* label;
    TDynamicNameVariantPairArray pairs;
    bool withQuestionMark;
    std::string expected;
  };
  // The "?" is written only when a pair follows, so an empty list gives an empty text even when
  // the mark is asked for. Letters, digits and "-", "_", ".", "~" stay as they are; other bytes
  // become "%" and two upper-case hex digits, a blank "%20" and not "+". Encoding goes byte by
  // byte: \xE4 gives %E4, with no step through UTF-8.
  const std::vector<Case> cases{
      {"example", {nv("a", 1), nv("b", "two")}, true, "?a=1&b=two"},
      {"no question mark", {nv("a", 1), nv("b", "two")}, false, "a=1&b=two"},
      {"empty", {}, true, ""},
      {"one pair", {nv("x", "y")}, true, "?x=y"},
      {"kinds", {nv("f", 2.5), nv("b", true), nv("e", Variant())}, false, "f=2.5&b=True&e="},
      {"unreserved kept", {nv("k-1_.~", "A-z_0.9~")}, false, "k-1_.~=A-z_0.9~"},
      {"reserved encoded",
       {nv("a b", "x&y=z#w +/?%")},
       false,
       "a%20b=x%26y%3Dz%23w%20%2B%2F%3F%25"},
      {"high bytes", {nv("q", "\xE4")}, false, "q=%E4"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nameVariantPairArrayToCommandLineToUrlArguments(c.pairs, c.withQuestionMark),
              c.expected)
        << c.label;
}

TEST(NameVariantPairs, UrlArgumentsRaiseForANullValue) {
  // One Null makes the whole call raise, even after a good pair, and the message names its field.
  // Empty is no such case: it is written as a name with nothing after the "=".
  const TDynamicNameVariantPairArray pairs{nv("a", 1), nv("missing", Null())};
  EXPECT_EQ(
      raisedMessage([&] { nameVariantPairArrayToCommandLineToUrlArguments(pairs, true); }),
      "(nameVariantPairArrayToCommandLineToUrlArguments) The following field is a NULL variant: "
      "missing");
}

TEST(NameVariantPairs, UrlArgumentsSurviveTheQueryReader) {
  // The names and values hold characters that would break the query if written plainly: "&", "=",
  // "#", "?" and "%". The blanks round 50% survive the reader's trimming because they travel as
  // "%20".
  const TDynamicNameVariantPairArray pairs{nv("name", "Ann & Bob"), nv("expr", "a=b#c"),
                                           nv("odd key?", " 50% "), nv("n", 3)};
  TDynamicNameValuePairArray back;
  urlQueryToNameValuePairs(
      "http://host/cgi" + nameVariantPairArrayToCommandLineToUrlArguments(pairs, true), back);
  // The number 3 comes back as a text, since this reader fills name/text pairs.
  EXPECT_EQ(describe(back), "[name=Ann & Bob][expr=a=b#c][odd key?= 50% ][n=3]");
}

// A global locale whose decimal separator is ",".
class CommaLocale : public ::testing::Test {
 protected:
  // Changes the decimal point alone; the rest comes from the classic locale.
  struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  void SetUp() override {
    // The locale owns the facet and deletes it with its last user, so there is no delete here. The
    // call returns the locale that was in force.
    saved_ = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  }
  // The global locale belongs to the whole process; left in place, the comma would reach the tests
  // that run later.
  void TearDown() override { std::locale::global(saved_); }

 private:
  std::locale saved_;
};

TEST_F(CommaLocale, EveryTextFormWritesAndReadsAPoint) {
  const TDynamicNameVariantPairArray pairs{nv("f", 2.5)};
  EXPECT_EQ(nameVariantPairsToText(pairs, ';'), "f=2.5");
  EXPECT_EQ(nameVariantPairsToSpacedText(pairs), "f=2.5");
  EXPECT_EQ(nameVariantPairsToString(pairs), "{(name: f, var: \"2.5\", xmask: \"\")}");
  EXPECT_EQ(nameVariantPairArrayToCommandLineToUrlArguments(pairs, false), "f=2.5");
  EXPECT_EQ(substituteTemplateVariables("[$f$]", pairs), "2.5");
  TDynamicNameVariantPairArray back;
  // Reading must use the point as well: a conversion that followed the locale would stop at the
  // "." or refuse the text.
  textToNameVariantPairs("f=2.5; g=-0.125", ';', "=", back);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(VarType(back[0].value), varDouble);
  // 2.5 and -0.125 are exact in binary, so comparing without a tolerance holds.
  EXPECT_EQ(back[0].value.AsDouble(), 2.5);
  EXPECT_EQ(back[1].value.AsDouble(), -0.125);
}

// ---- template texts ----

TEST(TemplateTexts, Substitution) {
  EXPECT_EQ(makeTemplateVarRef("USER"), "[$USER$]");
  const TDynamicNameVariantPairArray vars{nv("USER", "Ann"), nv("n", 3)};
  struct Case {
    std::string text, expected;
  };
  // Names match in any case, but only a full reference counts: "[$USER]" lacks its closing "$" and
  // stays as it is.
  const std::vector<Case> cases{
      {"Hi [$USER$]!", "Hi Ann!"},
      {"Hi [$user$]!", "Hi Ann!"},
      {"[$USER$][$User$] has [$N$] and [$n$]", "AnnAnn has 3 and 3"},
      {"Hi USER, $USER$, [$USER]", "Hi USER, $USER$, [$USER]"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(substituteTemplateVariables(c.text, vars), c.expected) << c.text;
  // Pairs apply in order: a value that holds a later reference gets that one replaced as well.
  EXPECT_EQ(substituteTemplateVariables("[$a$]", {nv("a", "[$b$]"), nv("b", "B")}), "B");
  // A value equal to its own reference is put in once and not searched again; otherwise the call
  // would not end.
  EXPECT_EQ(substituteTemplateVariables("[$b$]", {nv("b", "[$b$]")}), "[$b$]");
  // Null and Empty give an empty text; floats use ".".
  EXPECT_EQ(substituteTemplateVariables("<[$x$]|[$y$]|[$z$]>",
                                        {nv("x", Null()), nv("y", Variant()), nv("z", 0.5)}),
            "<||0.5>");
}

TEST(TemplateTexts, ReplaceTokenCountingTable) {
  struct Case {
    const char* label;
    std::string text, name, replacement, prefix, suffix, expected;
    int count;
  };
  // The search goes on behind each replacement, so inserted text is not scanned. In "%%X%X%"
  // removing the middle token leaves "%X%", which stays, with a count of 1. The count is of
  // replacements made, not of visible changes: replacing a token by itself twice gives 2. A token
  // that is empty with its prefix and suffix matches nothing, as it would otherwise match
  // everywhere.
  const std::vector<Case> cases{
      {"two", "a %X% b %X%", "X", "1", "%", "%", "a 1 b 1", 2},
      {"none", "a %x% b", "X", "1", "%", "%", "a %x% b", 0},
      {"replacement holds the token", "%X%-%X%", "X", "<%X%>", "%", "%", "<%X%>-<%X%>", 2},
      {"replacement is the token", "%X%%X%", "X", "%X%", "%", "%", "%X%%X%", 2},
      {"replacement makes a new token", "%%X%X%", "X", "", "%", "%", "%X%", 1},
      {"adjacent", "%X%%X%%X%", "X", "", "%", "%", "", 3},
      {"no prefix or suffix", "abab", "ab", "b", "", "", "bb", 2},
      {"empty token", "text", "", "z", "", "", "text", 0},
      {"empty text", "", "X", "1", "%", "%", "", 0},
  };
  for (const Case& c : cases) {
    // The text is changed in place, so each row works on a copy.
    std::string text = c.text;
    EXPECT_EQ(replaceTokenCounting(text, c.name, c.replacement, c.prefix, c.suffix), c.count)
        << c.label;
    EXPECT_EQ(text, c.expected) << c.label;
  }
}

TEST(TemplateTexts, ReplaceInStringListCountsChangedLines) {
  TStringList list;
  for (const char* line :
       {"%NAME% and %name%", "nothing here", "only %name% in lower case", "%NAME%%NAME%", ""})
    list.Add(line);
  // Lines are picked by an exact search; within them every occurrence in any case is replaced.
  EXPECT_EQ(replaceTokenInStringList(list, "NAME", "Bo", "%", "%"), 2);
  EXPECT_EQ(list[0], "Bo and Bo");
  EXPECT_EQ(list[1], "nothing here");
  // Its token differs from the searched one in case, so the line is never picked, although
  // "%name%" in the first line was replaced.
  EXPECT_EQ(list[2], "only %name% in lower case");
  EXPECT_EQ(list[3], "BoBo");
  EXPECT_EQ(list[4], "");

  // The replacement holds the search text, and each "Bo" is still wrapped just once.
  EXPECT_EQ(replaceInStringList(list, "Bo", "[Bo]"), 2);
  EXPECT_EQ(list[0], "[Bo] and [Bo]");
  EXPECT_EQ(list[3], "[Bo][Bo]");
  // An empty search text changes no line instead of matching at every position.
  EXPECT_EQ(replaceInStringList(list, "", "x"), 0);
  TStringList empty;
  EXPECT_EQ(replaceInStringList(empty, "a", "b"), 0);
}

}  // namespace
