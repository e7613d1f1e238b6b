// The stand-in's readers of outside input: a program's text with its command ID, and the control
// line (also the relay text between accounts).
#include <gtest/gtest.h>

#include "command_text.h"
#include "standins/skype/control_line.h"

namespace {

using skstandin::CommandText;
using skstandin::ControlLine;

struct SplitCase {
  std::string text;
  bool hasId;
  std::string id;
  std::string command;
  std::string reply;  // of "R"
};

TEST(StandinCommandText, SplitsTheIdAndPrefixesTheReply) {
  const SplitCase cases[] = {
      {"#7 GET AUDIO_IN", true, "7", "GET AUDIO_IN", "#7 R"},
      {"  #  12   CALL  bob  ", true, "12", "CALL  bob", "#12 R"},
      {"GET AUDIO_IN", false, "", "GET AUDIO_IN", "R"},
      {"GET #1 x", false, "", "GET #1 x", "R"},
      {"#", true, "", "", "# R"},
      {"#abc", true, "abc", "", "#abc R"},
      {"", false, "", "", "R"},
      {"#9 MESSAGE bob caf\xE9 \xA0\xFF", true, "9", "MESSAGE bob caf\xE9 \xA0\xFF", "#9 R"},
      {"\x85#3 X", false, "", "\x85#3 X", "R"},  // 0x85 is no blank
  };
  for (const SplitCase& c : cases) {
    const CommandText t = skstandin::splitCommandText(c.text);
    EXPECT_EQ(t.hasId, c.hasId) << c.text;
    EXPECT_EQ(t.id, c.id) << c.text;
    EXPECT_EQ(t.command, c.command) << c.text;
    EXPECT_EQ(skstandin::prefixedReply(t, "R"), c.reply) << c.text;
  }
}

TEST(StandinCommandText, CopyDataTextEndsAtTheNul) {
  const char bytes[] = {'#', '1', ' ', 'X', '\0', 'Y', '\0'};
  EXPECT_EQ(skstandin::copyDataText(bytes, sizeof bytes), "#1 X");
  EXPECT_EQ(skstandin::copyDataText(bytes, 4), "#1 X");  // no NUL at all
  EXPECT_EQ(skstandin::copyDataText(nullptr, 3), "");
}

struct LineCase {
  std::string line;
  bool ok;
  std::string verb;
  std::vector<std::pair<std::string, std::string>> args;
  std::vector<std::string> words;
};

TEST(StandinControlLine, ReadsVerbItemsAndWords) {
  const LineCase cases[] = {
      {"PING", true, "PING", {}, {}},
      {"FAULT delay-reply match=GET%20AUDIO_IN ms=4000\r",
       true,
       "FAULT",
       {{"match", "GET AUDIO_IN"}, {"ms", "4000"}},
       {"delay-reply"}},
      {"  NOTIFY   text=a%3Db%25c%0A\xE9  ", true, "NOTIFY", {{"text", "a=b%c\n\xE9"}}, {}},
      {"PEER-SOUND call=1 source=file=/x.wav",
       true,
       "PEER-SOUND",
       {{"call", "1"}, {"source", "file=/x.wav"}},
       {}},
      {"SET x=", true, "SET", {{"x", ""}}, {}},
      {"", false, "", {}, {}},
      {"   ", false, "", {}, {}},
      {"SET =x", false, "", {}, {}},
      {"SET a=%4", false, "", {}, {}},
      {"SET a=%G1", false, "", {}, {}},
      {"SET a=%", false, "", {}, {}},
  };
  for (const LineCase& c : cases) {
    ControlLine l;
    ASSERT_EQ(skstandin::parseControlLine(c.line, l), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(l.verb, c.verb) << c.line;
    EXPECT_EQ(l.args, c.args) << c.line;
    EXPECT_EQ(l.words, c.words) << c.line;
    ControlLine again;
    ASSERT_TRUE(skstandin::parseControlLine(skstandin::formatControlLine(l), again)) << c.line;
    EXPECT_EQ(again.args, l.args) << c.line;
    EXPECT_EQ(again.words, l.words) << c.line;
  }
}

TEST(StandinControlLine, NumbersAndDefaults) {
  ControlLine l;
  ASSERT_TRUE(skstandin::parseControlLine("X ms=12 bad=1x big=99999999999999999 empty=", l));
  EXPECT_EQ(l.number("ms", -1), 12);
  EXPECT_EQ(l.number("bad", -1), -1);
  EXPECT_EQ(l.number("big", -1), -1);
  EXPECT_EQ(l.number("empty", -1), -1);
  EXPECT_EQ(l.number("absent", 7), 7);
  EXPECT_EQ(l.get("absent", "d"), "d");
  EXPECT_TRUE(l.has("empty"));
}

}  // namespace
