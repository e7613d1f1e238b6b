/*
 * Checks the parsing base that the Skype text parsers share, and the regular expression and number
 * helpers beneath it. A text passes through fixed stages: a leading "#id" is split off and kept as
 * the command ID, the pattern must match from the start of the rest, an optional filter is held
 * against the matched groups, and then doParseNewData extracts the fields and has the last word on
 * the result. A probe subclass records what reaches that last stage, so a test can tell a text
 * rejected earlier from one the extraction refused. The later tests drive the expression holder
 * directly for group counting and repeated searches, and the number converters for accepted and
 * rejected forms.
 */
#include "skype/skype_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "common/raised.h"
#include "foundation/text/regexpr_holder.h"
#include "plat/debug_output.h"
#include "skype/skype_call_parsers.h"
#include "skype/skype_classlet_gauntlet.h"
#include "skype/skype_simple_parsers.h"
#include "skype/skype_stream_parsers.h"
#include "skype/support/parsed_text.h"

namespace {

using hubtest::DebugCapture;

// A parser whose field extraction records what it was handed.
class TSKD_Probe : public TSkypeData {
 public:
  RTL_CLASS_NAME(TSKD_Probe, TSkypeData)
  explicit TSKD_Probe(const std::string& pattern, const std::string& className = "TSKD_Probe")
      : TSkypeData(className, pattern) {}
  // Records its input before it throws or returns, so the handed text can be checked even when the
  // extraction fails. The highest group is read here because the match is still current during
  // this call.
  bool doParseNewData(const std::string& text) override {
    handed = text;
    highest = highestMatchedSubExpr();
    if (throwOnParse) throw Exception("(TSKD_Probe.doParseNewData) bad content");
    return acceptMatch;
  }
  // A marker rather than an empty string, because an empty text can really be handed over: "#42"
  // alone leaves nothing after the ID.
  std::string handed = "<not called>";
  // Differs from every value the holder reports in these tests: -1 stands for no match and 0 for a
  // match without groups.
  int32_t highest = -2;
  bool acceptMatch = true;
  bool throwOnParse = false;
};

// ---------------- command ID and filters ----------------

struct ParseCase {
  const char* what;
  std::string pattern;
  std::string text;
  // Entry 0 is compared with group 1, entry 1 with group 2 and so on, letter case included. "*"
  // accepts any value, and also a group that took no part in the match.
  TDynamicStringArray filter;
  bool result;
  std::string commandID;
  std::string handed;  // the text given to the field extraction ("<not called>" when none)
};

TEST(SkypeDataParse, CommandIDPrefixesAndFilters) {
  const std::string status = R"(CALL (\d+) STATUS (.+?)$)";
  // The pattern has four groups, but in "A 1 x" the highest one matched is 2. The filter limit
  // follows that number, not the pattern's: up to three entries are applied, while four are
  // ignored and the text is accepted even though "9" differs from "1".
  const std::string twoGroups = R"(A (\d+) (\w+)( (\w+))?$)";  // "A 1 x" matches groups 1 and 2
  // Blanks around the ID are dropped, so "# 42 CALL" and "#42  CALL" both give ID "42" and a text
  // starting at "CALL". Blanks at the end of a command stay. A "#" that is not the very first
  // character is ordinary text, which the pattern then fails to match.
  const ParseCase cases[] = {
      {"prefix", status, "#42 CALL 7 STATUS RINGING", {}, true, "42", "CALL 7 STATUS RINGING"},
      {"no prefix", status, "CALL 7 STATUS RINGING", {}, true, "", "CALL 7 STATUS RINGING"},
      {"id alone", "(.*?)$", "#42", {}, true, "42", ""},
      {"two spaces after the id",
       status,
       "#42  CALL 7 STATUS INPROGRESS",
       {},
       true,
       "42",
       "CALL 7 STATUS INPROGRESS"},
      {"the end stays as received",
       status,
       "#42 CALL 7 STATUS RINGING \r\n",
       {},
       true,
       "42",
       "CALL 7 STATUS RINGING \r\n"},
      {"id and blanks only", "(.*?)$", "#42 \t", {}, true, "42", ""},
      {"blank after #",
       status,
       "# 42 CALL 7 STATUS RINGING",
       {},
       true,
       "42",
       "CALL 7 STATUS RINGING"},
      {"# not first", status, " #42 CALL 7 STATUS RINGING", {}, false, "", "<not called>"},
      {"no match", status, "CALL x STATUS RINGING", {}, false, "", "<not called>"},
      {"no match keeps the id", status, "#9 HELLO", {}, false, "9", "<not called>"},
      {"filter shorter than groups", twoGroups, "A 1 x", {"1"}, true, "", "A 1 x"},
      {"filter as long as groups + 1", twoGroups, "A 1 x", {"1", "x", ""}, true, "", "A 1 x"},
      {"missing group 3 meets a non-empty entry",
       twoGroups,
       "A 1 x",
       {"1", "x", "y"},
       false,
       "",
       "<not called>"},
      {"missing group 3 meets *", twoGroups, "A 1 x", {"1", "x", "*"}, true, "", "A 1 x"},
      {"filter longer than groups is not applied",
       twoGroups,
       "A 1 x",
       {"9", "9", "9", "9"},
       true,
       "",
       "A 1 x"},
      {"* accepts anything", twoGroups, "A 1 x", {"*", "*"}, true, "", "A 1 x"},
      {"entry differs", twoGroups, "A 1 x", {"2"}, false, "", "<not called>"},
      {"letter case rejects", twoGroups, "A 1 x", {"*", "X"}, false, "", "<not called>"},
      {"filter after the prefix",
       status,
       "#5 CALL 7 STATUS RINGING",
       {"7", "RINGING"},
       true,
       "5",
       "CALL 7 STATUS RINGING"},
  };
  for (const ParseCase& c : cases) {
    // A fresh probe for each case, so that neither the command ID nor the marker of an earlier
    // case can carry over.
    IPtr<TSKD_Probe> probe(new TSKD_Probe(c.pattern));
    EXPECT_EQ(probe->parseNewData(c.text, c.filter), c.result) << c.what;
    EXPECT_EQ(probe->getCommandID(), c.commandID) << c.what;
    EXPECT_EQ(probe->handed, c.handed) << c.what;
  }
}

TEST(SkypeDataParse, TheCommandIDIsClearedByTheNextText) {
  IPtr<TSKD_Probe> probe(new TSKD_Probe("(.*?)$"));
  ASSERT_TRUE(probe->parseNewData("#42 FOCUS"));
  ASSERT_TRUE(probe->parseNewData("FOCUS"));
  EXPECT_EQ(probe->getCommandID(), "");
}

TEST(SkypeDataParse, FieldExtractionDecidesTheResult) {
  IPtr<TSKD_Probe> probe(new TSKD_Probe("(.*?)$"));
  probe->acceptMatch = false;
  EXPECT_FALSE(probe->parseNewData("anything"));
  EXPECT_EQ(probe->handed, "anything");
}

TEST(SkypeDataParse, AnExceptionIsWrittenToTheDebugOutputAndRaisedUnchanged) {
  DebugCapture debug;
  IPtr<TSKD_Probe> probe(new TSKD_Probe("(.*?)$"));
  probe->throwOnParse = true;
  EXPECT_EQ(raisedMessage([&] { probe->parseNewData("#3 x"); }),
            "(TSKD_Probe.doParseNewData) bad content");
  // The ID is stored before the extraction runs, so it survives the exception.
  EXPECT_EQ(probe->getCommandID(), "3");
  EXPECT_EQ(debug.lines(),
            (std::vector<std::string>{
                "In a Skype Data Object of class(TSKD_Probe) the following Exception "
                "occurred: (TSKD_Probe.doParseNewData) bad content"}));
}

TEST(SkypeDataParse, TheTraceIsOffByDefault) {
  // Stops here if the trace is compiled on, since the empty output expected below would then prove
  // nothing.
  ASSERT_FALSE(SKYPE_DATA_TRACE);
  DebugCapture debug;
  TSkypeClassletGauntlet gauntlet;
  gauntlet.parse("CALL 7 STATUS RINGING");
  IPtr<TSKD_SkypeVersion> version(new TSKD_SkypeVersion());
  version->setVersionText("3.8");
  version->greaterThanStored("3.9");
  EXPECT_TRUE(debug.lines().empty());
}

TEST(SkypeDataParse, AnEmptyPatternTakesEveryTextWithoutGroups) {
  IPtr<TSKD_Probe> probe(new TSKD_Probe(""));
  EXPECT_TRUE(probe->parseNewData("#1 whatever it is"));
  EXPECT_EQ(probe->handed, "whatever it is");
  // Group 0, the whole match, is the only one there is, so the result is 0 and not -1.
  EXPECT_EQ(probe->highest, 0);
}

// ---------------- construction and description ----------------

TEST(SkypeDataCreate, TheAbstractClassNamesAreRefusedWithoutRegardToCase) {
  for (const char* name :
       {"TSkypeData", "tskypedata", "TSKD_SkypePropertyValue", "tskd_skypepropertyvalue"})
    EXPECT_EQ(
        raisedMessage([&] { IPtr<TSKD_Probe> p(new TSKD_Probe("x", name)); }),
        std::string("(TSkypeData.Create) Creating the following class type is not allowed since "
                    "it does not implement the abstract method doParseNewDaata(): ") +
            name)
        << name;
}

TEST(SkypeDataCreate, AnObjectIsNamedAfterItsClassAndKeepsItsPattern) {
  IPtr<TSKD_CallStatus> status(new TSKD_CallStatus());
  EXPECT_EQ(status->getName(), "TSKD_CallStatus");
  EXPECT_EQ(status->getRegularExpression(), TSKD_CallStatus::PATTERN);
  // The ID must be the same whether it is read through the class or through the message interface.
  EXPECT_EQ(status->getID(), static_cast<IPostMessageUserData&>(*status).getID());
  EXPECT_FALSE(status->getID().empty());
  EXPECT_EQ(status->getSourceString(), "");
  // rfind with position 0 returns 0 only if the message starts with this prefix; the text after it
  // is left unchecked.
  EXPECT_EQ(raisedMessage([] {
              IPtr<TSKD_Probe> p(new TSKD_Probe("(unclosed"));
            }).rfind("(TRegExprHolder.Create) ", 0),
            0u);
}

TEST(SkypeDataCreate, TheDescriptionShowsTheTrimmedSourceTheClassAndTheName) {
  IPtr<TSKD_CallStatus> status(new TSKD_CallStatus());
  ASSERT_TRUE(status->parseNewData("CALL 7 STATUS RINGING"));
  // Blanks and the line break at both ends go in the description only because it trims them; the
  // source is set by hand here to have some.
  status->setSourceString("  CALL 7 STATUS RINGING\r\n");
  EXPECT_EQ(status->getDescription(),
            " sourceString(CALL 7 STATUS RINGING), objectClass(TSKD_CallStatus), "
            "userMessage(TSKD_CallStatus)");
}

// ---------------- matching semantics ----------------

TEST(SkypeDataMatching, PatternsMatchFromTheStartOfTheTextAfterTheCommandID) {
  IPtr<TSKD_CallStatus> status(new TSKD_CallStatus());
  // The body holds a complete, valid status command. Matching from the start keeps chat text from
  // being taken for a call event.
  EXPECT_FALSE(status->parseNewData("CHATMESSAGE 9 BODY CALL 12 STATUS RINGING"));
  EXPECT_FALSE(status->parseNewData("#4 ALTER CALL 12 STATUS RINGING"));
  EXPECT_TRUE(status->parseNewData("#4 CALL 12 STATUS RINGING"));
}

TEST(SkypeDataMatching, DotCrossesLineBreaksAndDollarIsTheVeryEnd) {
  // The datagram's lazy data group runs to the very end, a final line break included.
  IPtr<TSKD_NewDatagramReceived> datagram(new TSKD_NewDatagramReceived());
  ASSERT_TRUE(datagram->parseNewData("APPLICATION voxhub DATAGRAM bob:1 one\ntwo\n"));
  EXPECT_EQ(datagram->getDatagramText(), "one\ntwo\n");
}

// In "AC" the skipped group 1 does not lower the result to 1. In "ERROR 7" group 3 matches through
// its "$" branch with zero length and counts, while group 4 inside the other branch is unused,
// giving 3.
TEST(SkypeDataMatching, HighestMatchedGroupCountsZeroLengthPartsAndSkipsUnusedOnes) {
  struct Case {
    const char* pattern;
    const char* text;
    int32_t highest;
  } cases[] = {
      {"A(B)?(C)?", "A", 0},
      {"A(B)?(C)?", "AB", 1},
      {"A(B)?(C)?", "AC", 2},
      {"A(B*)(C)?", "A", 1},  // group 1 took part with zero length
      {"(ERROR)\\s+(\\d+)(\\s+(.+?)$|$)", "ERROR 7", 3},
      {"(ERROR)\\s+(\\d+)(\\s+(.+?)$|$)", "ERROR 7 x", 4},
  };
  for (const Case& c : cases) {
    IPtr<TSKD_Probe> probe(new TSKD_Probe(c.pattern));
    ASSERT_TRUE(probe->parseNewData(c.text)) << c.pattern << " on " << c.text;
    EXPECT_EQ(probe->highest, c.highest) << c.pattern << " on " << c.text;
  }
}

TEST(SkypeDataMatching, TheHolderReportsNoHighestGroupWithoutAMatch) {
  IPtr<TRegExprHolder> re(new TRegExprHolder("a(b)?(c)?"));
  EXPECT_EQ(re->getHighestMatchedSubExpr(), -1);
  ASSERT_TRUE(re->exec("abc"));
  EXPECT_EQ(re->getHighestMatchedSubExpr(), 2);
  // A later match that uses fewer groups does not keep the earlier ones.
  ASSERT_TRUE(re->exec("a"));
  // Groups 1 and 2 were set by "abc"; the shorter match must reset them, or a parser would read
  // values from the previous text.
  EXPECT_EQ(re->getHighestMatchedSubExpr(), 0);
  EXPECT_FALSE(re->exec("x"));
  EXPECT_EQ(re->getHighestMatchedSubExpr(), -1);
}

TEST(SkypeDataMatching, AnAnchoredSearchContinuesExactlyWhereTheLastMatchEnded) {
  IPtr<TRegExprHolder> anchored(new TRegExprHolder("(\\d+),", REGEXPR_ANCHORED));
  std::vector<std::string> found;
  // After "1," and "22," the search stands at "x3,". The anchored expression may not step over the
  // "x", so the loop ends with two items.
  for (bool ok = anchored->exec("1,22,x3,"); ok; ok = anchored->execNext()) {
    std::string m;
    anchored->getMatch(1, m);
    found.push_back(m);
  }
  EXPECT_EQ(found, (std::vector<std::string>{"1", "22"}));

  // The item pattern is not tied to the end of the last match: it skips the "x" and also finds
  // "3".
  IPtr<TRegExprHolder> items = newSkypeItemPattern("(\\d+),");
  found.clear();
  for (bool ok = items->exec("1,22,x3,"); ok; ok = items->execNext())
    found.push_back(regExprSubMatch(*items, 1));
  EXPECT_EQ(found, (std::vector<std::string>{"1", "22", "3"}));
  EXPECT_EQ(regExprSubMatch(*items, 7), "");  // a group the pattern does not have
}

// A greedy first group would take "a b" and leave only "c" for the second.
TEST(SkypeDataMatching, LazyQuantifiersTakeTheShortestRun) {
  IPtr<TRegExprHolder> re(new TRegExprHolder("(.+?) (.+)$"));
  ASSERT_TRUE(re->exec("a b c"));
  EXPECT_EQ(regExprSubMatch(*re, 1), "a");
  EXPECT_EQ(regExprSubMatch(*re, 2), "b c");
}

TEST(SkypeDataNumbers, OnlyWholeDecimalNumbersConvert) {
  EXPECT_EQ(skypeTextToInteger("12"), 12);
  EXPECT_EQ(skypeTextToInteger("-3"), -3);
  EXPECT_EQ(skypeTextToInteger("+4"), 4);
  // Blanks, hexadecimal forms, fractions and a lone sign are refused rather than read in part, and
  // the last entry is too large for a 32-bit integer.
  for (const char* bad : {"", " 1", "x1", "$10", "0x10", "1.5", "-", "99999999999"})
    EXPECT_THROW(skypeTextToInteger(bad), EConvertError) << bad;
  EXPECT_EQ(raisedMessage([] { skypeTextToInteger("x1"); }), "'x1' is not a valid integer value");
}

TEST(SkypeDataNumbers, ATimeStampGivesItsWholeSecondsWithOrWithoutAFraction) {
  EXPECT_EQ(skypeTimestampToSeconds("1234567890"), 1234567890);
  EXPECT_EQ(skypeTimestampToSeconds("1234567890.123456"), 1234567890);
  // The fraction is cut off, not rounded up to the next second.
  EXPECT_EQ(skypeTimestampToSeconds("1234567890.999999"), 1234567890);
  EXPECT_EQ(skypeTimestampToSeconds("0.5"), 0);
  // A point needs digits on both sides, and the whole seconds must still fit the integer range
  // even when a fraction follows.
  for (const char* bad : {"", ".5", "1.", "1.2.3", "1.5x", "1,5", "x.5", "99999999999.1"})
    EXPECT_THROW(skypeTimestampToSeconds(bad), EConvertError) << bad;
}

}  // namespace
