// The companion files of a robot: command sets, symmetric pairs, interruptible rules and the RS
// Media modes; every line counts, the last one too, and trailing empty lines are harmless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/raised.h"
#include "foundation/settings/files_folders.h"
#include "robot/companion_file_lines.h"
#include "robot/robot_advanced_interruptible.h"
#include "robot/robot_command_sets.h"
#include "robot/robot_symmetric_pairs.h"
#include "robot/rsmedia_command_to_mode.h"

namespace {

// HUB_TEST_TMP has to be set, as for the other tests that write files.
std::string tmpFile(const std::string& name) {
  return std::string(std::getenv("HUB_TEST_TMP")) + "/" + name;
}

// Goes through the same splitting into lines as a file would, so tests can give the content as a
// string.
TRobosapienCommandSets setsOf(const std::string& text) {
  TRobosapienCommandSets sets;
  sets.loadFromLines(companionFileLines(text));
  return sets;
}

// The sets may be null, which stands for a robot that has no sets file.
TRobosapienAdvancedInterruptible rulesOf(const std::string& text,
                                         const TRobosapienCommandSets* sets) {
  TRobosapienAdvancedInterruptible rules;
  rules.loadFromLines(companionFileLines(text), sets);
  return rules;
}

}  // namespace

// Blank lines are dropped only at the end, where a line of spaces or a tab counts as blank as
// well. One in the middle stays, and so does the blank in front of b. Both kinds of line break are
// accepted.
TEST(CompanionFileLines, EveryLineButTrailingBlankOnes) {
  EXPECT_EQ(companionFileLines("a\r\nb"), (TDynamicStringArray{"a", "b"}));
  EXPECT_EQ(companionFileLines("a\n\n b\r\n \r\n\t\n"), (TDynamicStringArray{"a", "", " b"}));
  EXPECT_EQ(companionFileLines("\r\n\r\n"), TDynamicStringArray{});
  // Parts are trimmed but empty ones are kept, so that a stray bar shows up as an invalid name
  // instead of vanishing. An empty text gives one empty part, not none.
  EXPECT_EQ(splitCompanionList(" a || b |"), (TDynamicStringArray{"a", "", "b", ""}));
  EXPECT_EQ(splitCompanionList(""), (TDynamicStringArray{""}));
}

TEST(CompanionFiles, MissingFilesAreRefusedByName) {
  const std::string missing = tmpFile("none.txt");
  EXPECT_EQ(raisedMessage([&] { TRobosapienCommandSets().loadFromFile(missing); }),
            "(TRobosapienCommandSets.loadFromFile) Invalid file name: " + missing);
  EXPECT_EQ(raisedMessage([&] { TRobosapienSymmetricCommandPairs().loadFromFile(missing); }),
            "(TRobosapienSymmetricCommandPairs.loadFromFile) Invalid file name: " + missing);
  EXPECT_EQ(
      raisedMessage([&] { TRobosapienAdvancedInterruptible().loadFromFile(missing, nullptr); }),
      "(TRobosapienAdvancedInterruptible.loadFromFile) Invalid file name: " + missing);
  // The mode file has no message of its own: its constructor lets the error of loadStringFromFile
  // through, so the two messages are compared with each other.
  EXPECT_EQ(raisedMessage([&] { TRSMediaCommandToMode mode(missing); }),
            raisedMessage([&] { loadStringFromFile(missing); }));
}

// What each file holds when its last line carries an entry, with and without a line break after
// it and with empty lines after it.
TEST(CompanionFiles, TheLastLineCounts) {
  const std::string sets = tmpFile("r-sets.txt"), pairs = tmpFile("r-pairs.txt"),
                    rules = tmpFile("r-rules.txt");
  // Three ways for a file to end: no line break, one, and several blank lines with spaces among
  // them.
  for (const char* ending : {"", "\r\n", "\n\r\n  \r\n"}) {
    SCOPED_TRACE(std::string("ending: ") + ending);
    saveStringToFile(std::string("// sets\r\nwalk, [a|b]\r\nturn, [c]") + ending, sets);
    saveStringToFile(std::string("a|b\r\nc | d") + ending, pairs);
    saveStringToFile(std::string("[COMMAND:a], [SET:walk]\r\n[SET:turn], [COMMAND:b]") + ending,
                     rules);
    TRobosapienCommandSets s;
    s.loadFromFile(sets);
    // The comment line is skipped and both sets count. This is an assertion that stops the test
    // because the rules below need these sets.
    ASSERT_EQ(s.getCommandSetCount(), 2);
    EXPECT_EQ(s.getCommandSetByName("turn").members, (TDynamicStringArray{"c"}));
    TRobosapienSymmetricCommandPairs p;
    p.loadFromFile(pairs);
    ASSERT_EQ(p.pairs().size(), 2u);
    EXPECT_EQ(p.pairs()[1], std::make_pair(std::string("c"), std::string("d")));
    TRobosapienAdvancedInterruptible r;
    // The sets must be loaded by now, since the rules replace [SET:walk] and [SET:turn] by their
    // members while loading.
    r.loadFromFile(rules, &s);
    ASSERT_EQ(r.rules().size(), 2u);
    EXPECT_EQ(r.rules()[1].sourceCommands, (TDynamicStringArray{"c"}));
    EXPECT_EQ(r.rules()[1].interruptingCommands, (TDynamicStringArray{"b"}));
  }
  // The keyword on the last line is a switch and not a rule, and it must be seen even without a
  // line break after it.
  saveStringToFile("[COMMAND:a], [COMMAND:b]\r\nSTOP_COMMAND_INTERRUPTS_ALL", rules);
  TRobosapienAdvancedInterruptible r;
  // No sets are needed here because every member of the rule is a single command.
  r.loadFromFile(rules, nullptr);
  EXPECT_TRUE(r.stopCommandInterruptsAll());
}

TEST(CommandSets, EntriesAndTheirMembers) {
  // Lines are collected until a closing bracket ends the entry, so the first set takes four lines
  // of this text, the blank one included. Blanks and tabs around its members are trimmed.
  const TRobosapienCommandSets sets = setsOf(
      "\r\n"
      "walk, [forward|\r\n"
      "  backward\t|\r\n"
      "  left]\r\n"
      "gaps,[a||b]\r\n"
      "a, b, [x]\r\n"
      "walk, [again]");
  // The fourth set is the second walk: a repeated name is kept in the list and can be reached by
  // index, although the lookup by name stops at the first one.
  ASSERT_EQ(sets.getCommandSetCount(), 4);
  // an empty line before a set joins it; a set may span three lines
  EXPECT_EQ(sets.getCommandSetByIndex(0).name, "walk");
  EXPECT_EQ(sets.getCommandSetByIndex(0).members,
            (TDynamicStringArray{"forward", "backward", "left"}));
  // The empty member is kept for the command tables to report.
  EXPECT_EQ(sets.getCommandSetByName("gaps").members, (TDynamicStringArray{"a", "", "b"}));
  // the name runs to the last comma before the bracket
  EXPECT_EQ(sets.getCommandSetByIndex(2).name, "a, b");
  // the first set of a name wins; names are exact
  EXPECT_EQ(sets.getCommandSetByName("walk").members.size(), 3u);
  EXPECT_EQ(raisedMessage([&] { sets.getCommandSetByName("WALK"); }),
            "(TRobosapienCommandSets.getCommandSetByName) Invalid command set name: WALK.");
  EXPECT_EQ(raisedMessage([&] { sets.getCommandSetByIndex(4); }),
            "(TRobosapienCommandSets.getCommandSetByIndex) Invalid index: 4.");
  EXPECT_EQ(raisedMessage([&] { sets.getCommandSetByIndex(-1); }),
            "(TRobosapienCommandSets.getCommandSetByIndex) Invalid index: -1.");
}

TEST(CommandSets, EntriesThatDoNotParse) {
  // The closing bracket ends the entry, and then the missing comma before the bracket makes it
  // fail.
  EXPECT_EQ(raisedMessage([] { setsOf("walk [a|b]"); }),
            "(TRobosapienCommandSets.loadFromFile) Invalid string, will not parse: walk [a|b]");
  // an entry never closed is refused at the end of the file, its lines joined
  EXPECT_EQ(raisedMessage([] { setsOf("walk, [a|\r\nb\r\n"); }),
            "(TRobosapienCommandSets.loadFromFile) Invalid string, will not parse: walk, [a| b");
}

TEST(SymmetricPairs, LinesOfTwoNames) {
  TRobosapienSymmetricCommandPairs pairs;
  // The comment line has two bars and would be refused if it were read as a pair. Blanks around
  // the names are trimmed.
  pairs.loadFromLines(companionFileLines("x\r\n// a|b|c\r\n left | right \r\n|\r\nup|"));
  // lines of one character are skipped, "|" too; an empty name is kept (the tables report it)
  ASSERT_EQ(pairs.pairs().size(), 2u);
  EXPECT_EQ(pairs.pairs()[0], std::make_pair(std::string("left"), std::string("right")));
  EXPECT_EQ(pairs.pairs()[1], std::make_pair(std::string("up"), std::string("")));
  // Three names, and a line without a bar. A line that is long enough must hold exactly one bar.
  for (const char* line : {"a|b|c", "ab"}) {
    TRobosapienSymmetricCommandPairs refused;
    EXPECT_EQ(raisedMessage([&] { refused.loadFromLines({line}); }),
              std::string("(TRobosapienSymmetricCommandPairs.loadFromFile) Invalid line: ") + line);
  }
}

TEST(AdvancedInterruptible, MembersResolveInOrder) {
  // Each set has two members, so the expected lists show both the expansion and the order.
  const TRobosapienCommandSets sets = setsOf("walk, [forward|backward]\r\nturn, [left|right]");
  const TRobosapienAdvancedInterruptible rules = rulesOf(
      "[COMMAND:stop], [SET:walk]\r\n[SET:turn | COMMAND: wave ], [COMMAND:stop|SET:walk]", &sets);
  ASSERT_EQ(rules.rules().size(), 2u);
  EXPECT_FALSE(rules.stopCommandInterruptsAll());
  EXPECT_EQ(rules.rules()[0].sourceCommands, (TDynamicStringArray{"stop"}));
  EXPECT_EQ(rules.rules()[0].interruptingCommands, (TDynamicStringArray{"forward", "backward"}));
  // A set is expanded where it stands: turn gives left and right, then wave follows. The blanks
  // after the colon and before the bracket are trimmed.
  EXPECT_EQ(rules.rules()[1].sourceCommands, (TDynamicStringArray{"left", "right", "wave"}));
  EXPECT_EQ(rules.rules()[1].interruptingCommands,
            (TDynamicStringArray{"stop", "forward", "backward"}));
}

TEST(AdvancedInterruptible, LinesThatAreRefused) {
  const TRobosapienCommandSets sets = setsOf("walk, [forward]");
  const std::string prefix = "(TRobosapienAdvancedInterruptible.loadFromFile) ";
  // The first row lacks the comma between the two lists. In the second, a blank line between rules
  // is refused, unlike in the sets file, and the message ends after the colon because the line is
  // empty. In the fourth, the prefix must be in upper case. An unknown set is refused by the sets
  // object, so that message has its prefix.
  struct Case {
    const char* text;
    std::string message;
  } cases[] = {
      {"[COMMAND:a] [COMMAND:b]",
       prefix + "Invalid string, will not parse: [COMMAND:a] [COMMAND:b]"},
      {"[COMMAND:a], [SET:walk]\r\n\r\n[COMMAND:b], [COMMAND:c]",
       prefix + "Invalid string, will not parse: "},
      // a member without a prefix empties its list
      {"[COMMAND:a|b], [COMMAND:c]",
       prefix + "Invalid source members in line: [COMMAND:a|b], [COMMAND:c]"},
      {"[COMMAND:a], [command:c]",
       prefix + "Invalid interrupting members in line: [COMMAND:a], [command:c]"},
      {"[COMMAND:a], [SET:run]",
       "(TRobosapienCommandSets.getCommandSetByName) Invalid command set name: run."},
  };
  for (const Case& c : cases) EXPECT_EQ(raisedMessage([&] { rulesOf(c.text, &sets); }), c.message);
  // a set named without a sets file
  EXPECT_EQ(raisedMessage([] { rulesOf("[SET:walk], [COMMAND:a]", nullptr); }),
            "(TRobosapienCommandSets.getCommandSetByName) Invalid command set name: walk.");
}

TEST(RSMediaModes, ModeOfACommandWithoutRegardToCase) {
  const std::string file = tmpFile("modes.txt");
  saveStringToFile("walk=CONTROL\r\nArm_Up=arm\r\n", file);
  const TRSMediaCommandToMode modes(file);
  // Only the command name is compared without regard to letter case; the mode text comes back as
  // the file has it. An unknown command gives an empty text and raises nothing.
  EXPECT_EQ(modes.getModeOfCommand("WALK"), "CONTROL");
  EXPECT_EQ(modes.getModeOfCommand("arm_up"), "arm");
  EXPECT_EQ(modes.getModeOfCommand("wave"), "");
}
