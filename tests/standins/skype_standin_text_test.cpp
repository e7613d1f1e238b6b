// The client stand-in's reader of outside input: a program's text with its command ID (its control
// and relay lines are the stand-ins' shared reader's, standin_control_line_test.cpp).
#include <gtest/gtest.h>

#include "command_text.h"

namespace {

using skstandin::CommandText;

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

}  // namespace
