// The stand-ins' shared control-line reader: a control line of any stand-in, and the relay text
// between client stand-ins, read into verb, items and words; formatted lines read back the same.
#include <gtest/gtest.h>

#include "standins/common/control_line.h"

namespace {

using standin::ControlLine;

// One table row: the raw line, whether parsing must succeed, and the parts expected from it. Rows
// with ok false leave the parts empty, as they are not compared.
struct LineCase {
  std::string line;
  bool ok;
  std::string verb;
  std::vector<std::pair<std::string, std::string>> args;
  std::vector<std::string> words;
};

TEST(StandinControlLine, ReadsVerbItemsAndWords) {
  // A token with '=' becomes an item, split at its first '=', so source=file=/x.wav keeps
  // file=/x.wav as the value; one without it becomes a word. %XX is decoded, while a raw byte such
  // as \xE9 passes unchanged. A blank line, an empty key and a cut or non-hex escape are refused.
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
    ASSERT_EQ(standin::parseControlLine(c.line, l), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(l.verb, c.verb) << c.line;
    EXPECT_EQ(l.args, c.args) << c.line;
    EXPECT_EQ(l.words, c.words) << c.line;
    // The formatted text may differ from the original in its blanks, so the parsed parts are
    // compared instead.
    ControlLine again;
    ASSERT_TRUE(standin::parseControlLine(standin::formatControlLine(l), again)) << c.line;
    EXPECT_EQ(again.args, l.args) << c.line;
    EXPECT_EQ(again.words, l.words) << c.line;
  }
}

TEST(StandinControlLine, NumbersAndDefaults) {
  ControlLine l;
  // A value that is not wholly a number, or is too large, gives the default just as an absent key
  // does.
  ASSERT_TRUE(standin::parseControlLine("X ms=12 bad=1x big=99999999999999999 empty=", l));
  EXPECT_EQ(l.number("ms", -1), 12);
  EXPECT_EQ(l.number("bad", -1), -1);
  EXPECT_EQ(l.number("big", -1), -1);
  EXPECT_EQ(l.number("empty", -1), -1);
  EXPECT_EQ(l.number("absent", 7), 7);
  EXPECT_EQ(l.get("absent", "d"), "d");
  EXPECT_TRUE(l.has("empty"));
}

}  // namespace
