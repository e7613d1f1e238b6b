// The command tables of a robot whose commands come from its codes file: loading and its
// checks, the lookups, the companion files' name check and its report, the special usage log,
// writing the file back.
#include "robot/robosapien_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/raised.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "robot/robot_codes_folder.h"
#include "robot/robot_list.h"
#include "rtl/datetime.h"
#include "rtl/strings.h"
#include "rtl/sysutils.h"

namespace {

// Toy table shared by the tests: two groups and four commands, written in the order walk, Stop,
// turn, wave so that sorting by name is visible. The phrase "go" belongs to both walk and turn.
// The label "none" is on three commands, "stop" on one. The walk, Stop and wave lines have ten
// fields and turn has thirteen; MOVES has the ninth group field and ARMS does not. Many expected
// values below are counted from this text, so a change here moves them.
const std::string kToyCodes =
    "// a toy robot\r\n"
    "GROUP: MOVES, \"Moves\", 2, \"Walk | Turn\", clAqua, \"Moving\", , \"moving\", \"Walking\"\r\n"
    "GROUP: ARMS, \"Arms\", 1, \"Arm\", clRed, , , \r\n"
    "ITEM: walk, 500, \"Walk\", \"walk | go\", MOVES, 0, true, none, -1, true\r\n"
    // the group name differs in letter case from the group's own
    "ITEM: Stop, 0, \"Stop\", \"halt\", moves, 1, false, stop, 1, true\r\n"
    "ITEM: turn, 300, \"Turn\", \"go\", MOVES, 1, false, none, 10, true, CCJ, \"turns\", HTTP\r\n"
    "ITEM: wave, 100, \"Wave\", \"\", ARMS, 0, false, none, 0, false\r\n";

// Gives each test a fresh robot list and a helper that builds the tables from a text. The tables'
// constructor takes a robot name and a codes file; the name is looked up in the global robot list
// to learn how the commands are sent, so the list has to be in place first.
class RobotCommandTables : public ::testing::Test {
 protected:
  // The folder is made before the list is saved into it, and the list is saved before it is loaded
  // into the global. A test that builds tables without these steps would fail on the robot lookup
  // instead of on what it checks.
  void SetUp() override {
    ASSERT_TRUE(ForceDirectories(getRobotCodesFolder()));
    // TOY is the robot most tests use. TEXTBOT has a transmission type the list accepts but the
    // command tables have no loader for.
    saveStringToFile(
        "1,TOY,FALSE,FALSE,INFRARED\r\n2,TEXTBOT,FALSE,FALSE,TEXT\r\n3,OTHER,FALSE,FALSE,INFRARED",
        getRobotCodesFolder() + "ROBOT-LIST.TXT");
    loadGlobalRobotList();
  }
  // Each call overwrites codesFile, so a test that wants to read back what saveToFile wrote must
  // construct the tables itself.
  IPtr<TRobosapienCommands> load(const std::string& text, const std::string& robot = "TOY") {
    saveStringToFile(text, codesFile);
    return new TRobosapienCommands(robot, codesFile);
  }
  // Returns the message of the exception the load raised. A load that succeeds gives "<no
  // exception>", which then fails the comparison with the expected message.
  std::string loadError(const std::string& text, const std::string& robot = "TOY") {
    return raisedMessage([&] { load(text, robot); });
  }
  // Turns the pointers into names, in the same order, so that a comparison checks both content and
  // order. The pointers must not be null.
  static std::vector<std::string> namesOf(const std::vector<const TCommandDetails*>& commands) {
    std::vector<std::string> names;
    for (const TCommandDetails* c : commands) names.push_back(c->name);
    return names;
  }
  // Writes a file into the codes folder, where the tables look for companion files and included
  // files. It has to be called before load, because the constructor reads them.
  void companion(const std::string& file, const std::string& text) {
    saveStringToFile(text, getRobotCodesFolder() + file);
  }

  // HUB_TEST_TMP must be set in the environment, since a std::string cannot be made from the null
  // pointer getenv gives for an unset variable.
  std::string codesFile = std::string(std::getenv("HUB_TEST_TMP")) + "/TOY-codes.txt";
};

}  // namespace

TEST_F(RobotCommandTables, GroupsInFileOrderCommandsInNameOrder) {
  IPtr<TRobosapienCommands> t = load(kToyCodes);
  // The file order is walk, Stop, turn, wave; the names come back sorted, and the titles follow
  // the same order as the names.
  EXPECT_EQ(t->getCommandNames(), (TDynamicStringArray{"Stop", "turn", "walk", "wave"}));
  EXPECT_EQ(t->getCommandTitles(), (TDynamicStringArray{"Stop", "Turn", "Walk", "Wave"}));
  ASSERT_EQ(t->getGroupCount(), 2);
  EXPECT_EQ(t->getCommandGroupDetailsByIndex(0).name, "MOVES");
  const TCommandGroupDetails& moves = t->getGroupByName("moves");
  // Commands counted per column: walk is in column 0, Stop and turn are in column 1. Stop counts
  // although its line spells the group "moves".
  EXPECT_EQ(moves.commandsPerColumn, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(moves.largestColumnCount, 2);
  // The phrase is written "moving" in the file and kept in upper case, while the notes keep their
  // letter case.
  EXPECT_EQ(moves.voiceRecoPhrase, "MOVING");
  EXPECT_EQ(moves.notes, "Walking");
  EXPECT_EQ(t->getCommandByName("TURN").style, csCCJ);
  // A line of ten fields names no style and gets the legacy one; turn, with thirteen fields, gives
  // CCJ.
  EXPECT_EQ(t->getCommandByName("walk").style, csLegacy);
  EXPECT_EQ(t->getCommandByName("walk").repeatCount, -1);
  EXPECT_EQ(t->getRSMediaModeOfCommand("walk"), RSMEDIA_MODE_NONE);
}

TEST_F(RobotCommandTables, Lookups) {
  IPtr<TRobosapienCommands> t = load(kToyCodes);
  EXPECT_TRUE(t->isValidCommand("STOP"));
  EXPECT_FALSE(t->isValidCommand("jump"));
  EXPECT_EQ(raisedMessage([&] { t->getCommandByName("jump"); }),
            "(TRobosapienCommands.getCommandByName) Invalid command name: jump");
  // two commands with the phrase: the one whose name sorts last
  EXPECT_EQ(t->findCommandByVoicePhrase("GO")->name, "walk");
  // Phrases are stored in upper case and compared exactly, so a caller must upper-case what was
  // heard before asking. Command names, by contrast, are found in any letter case.
  EXPECT_EQ(t->findCommandByVoicePhrase("go"), nullptr);
  EXPECT_EQ(t->getStopCommandName(), "Stop");
  EXPECT_TRUE(t->hasSpecialUsageLabel("none"));
  // turn, walk and wave all have the label "none", and the first in name order is returned. This
  // is the opposite end from the phrase lookup above, which gives the last one.
  EXPECT_EQ(t->findCommandBySpecialUsageLabel("none")->name, "turn");
  // The get form raises when no command has the label, while the find forms return null for a
  // miss.
  EXPECT_EQ(raisedMessage([&] { t->getCommandNameBySpecialUsageLabel("sleep"); }),
            "(TRobosapienCommands.getCommandNameBySpecialUsageLabel) There is no command that is "
            "marked with the special usage label of \"sleep\"");
  // The two group lookups by name refuse the same unknown group with different messages, the first
  // one through the index check.
  EXPECT_EQ(raisedMessage([&] { t->getGroupByName("LEGS"); }),
            "(TRobosapienCommands.validateCommandGroupIndex) Invalid command group index.");
  EXPECT_EQ(raisedMessage([&] { t->getCommandGroupDetailsByName("LEGS"); }),
            "(TRobosapienCommands.getCommandGroupDetailsByIndex) Invalid group name: LEGS.");
  // Four commands have the indexes 0 to 3, so 4 is the first one past the end.
  EXPECT_EQ(raisedMessage([&] { t->getCommandDetailsByIndex(4); }),
            "(TRobosapienCommands.getCommandDetailsByIndex) Invalid index: 4.");
  EXPECT_EQ(raisedMessage([&] { t->getCommandGroupDetailsByIndex(-1); }),
            "(TRobosapienCommands.getCommandGroupDetailsByIndex) Invalid index: -1.");
  EXPECT_EQ(t->findGroupByVoicePhrase("MOVING")->name, "MOVES");
  // An empty phrase matches nothing, even though the phrase stored for ARMS is empty.
  EXPECT_EQ(t->findGroupByVoicePhrase(""), nullptr);  // ARMS has no voice control tab
  EXPECT_EQ(t->getLongestGroupName(), "MOVES");
  // Command phrases come first, in name order: HALT of Stop, GO of turn, WALK and GO of walk.
  // Duplicates stay, and wave adds nothing. The last entry is the voice tab title of MOVES, in its
  // own letter case, and not the group's phrase MOVING.
  EXPECT_EQ(t->getListOfVoiceRecognitionPhrases(),
            (TDynamicStringArray{"HALT", "GO", "WALK", "GO", "Moving"}));
  // The list starts with an entry of its own to show that filling replaces the content instead of
  // adding to it.
  TStringList list;
  list.Add("old");
  t->fillStringListWithField(list, "voiceRecognitionPhrase");
  // One entry for each command in name order, so positions match the command indexes. Several
  // phrases are joined with " | ", and wave, which has none, still takes an empty entry.
  EXPECT_EQ(stringListToArray(list), (TDynamicStringArray{"HALT", "GO", "WALK | GO", ""}));
  EXPECT_EQ(raisedMessage([&] { t->fillStringListWithField(list, "CommandName"); }),
            "(TRobosapienCommands.fillStringListWithField) Invalid field name: CommandName .");
  // The refused field name left the four entries from the earlier fill in place, so the name is
  // checked before the list is cleared.
  EXPECT_EQ(list.Count(), 4);
}

TEST_F(RobotCommandTables, AGroupNameInAnotherCaseIsOnThatGroupsPanel) {
  IPtr<TRobosapienCommands> t = load(kToyCodes);
  // Stop is written with the group "moves" and must still be listed here, again in name order.
  // Asking with either spelling gives the same commands.
  EXPECT_EQ(namesOf(t->getCommandsOfGroup("MOVES")),
            (std::vector<std::string>{"Stop", "turn", "walk"}));
  EXPECT_EQ(namesOf(t->getCommandsOfGroup("moves")), namesOf(t->getCommandsOfGroup("MOVES")));
  EXPECT_EQ(namesOf(t->getCommandsOfGroup("ARMS")), (std::vector<std::string>{"wave"}));
  // The only command of ARMS is wave, whose last field turns voice off, so the group has a command
  // but no voice enabled one.
  EXPECT_TRUE(t->getVoiceEnabledCommandsOfGroup("ARMS").empty());
}

TEST_F(RobotCommandTables, CommandChecks) {
  // Group G has two columns, so the valid column numbers are 0 and 1. The cases below try 2 and
  // -1, the nearest values outside.
  const std::string groups = "GROUP: G, T, 2, \"a|b\", clRed, , , \r\n";
  const std::string prefix = "(TRobosapienCommands.validateCommandDetails) Invalid command line, ";
  // The edges of the accepted repeat counts: -1 is the one negative value allowed and 10 is the
  // largest. The table below refuses their neighbours -2 and 11.
  for (const char* repeat : {"-1", "0", "10"})
    EXPECT_EQ(load(groups + "ITEM: a, 1, t, , G, 1, false, none, " + repeat + ", true")
                  ->getCommandByName("a")
                  .repeatCount,
              StrToInt(repeat));
  // Each row breaks one rule, and the whole message is compared. The eleven field line fails in
  // the line parser, before the command checks. The bitmap is looked for in the graphics folder
  // beside the program. An empty file and a file whose only ITEM is commented out are refused with
  // different messages, and the second one names the file.
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {groups + "ITEM: a, 1, t, , G, 0, false, none, -2, true",
       prefix + "repeat count is negative, but not -1, command name: a"},
      {groups + "ITEM: a, 1, t, , G, 0, false, none, 11, true",
       prefix + "repeat count is greater than 10, command name: a"},
      {groups + "ITEM: a, 1, t, , G, 2, false, none, 1, true",
       prefix + "command group column number given in ITEM line is not valid, command name: a"},
      {groups + "ITEM: a, 1, t, , G, -1, false, none, 1, true",
       prefix + "command group column number given in ITEM line is not valid, command name: a"},
      // a group must come before the commands that use it
      {"ITEM: a, 1, t, , G, 0, false, none, 1, true\r\n" + groups,
       prefix + "command group given in ITEM line does not exist, command name: a"},
      {groups + "ITEM: a, 1, t, , G, 0, false, none, 1, true, CCJ",
       "(TCommandDetails.loadFromString) Invalid item line, incorrect number of fields: \r\na, 1, "
       "t, , G, 0, false, none, 1, true, CCJ"},
      {"GROUP: G, T, 0, \"\", clRed, , , ",
       "(TRobosapienCommands.parseGroupLine) Invalid group line, number of columns cannot be "
       "less than one, group name: G"},
      {"GROUP: G, T, 2, \"a\", clRed, , , ",
       "(TRobosapienCommands.parseGroupLine) Invalid group line, number of columns does not "
       "match the number of column header labels, group name: G"},
      {"GROUP: G, T, 1, \"a\", clRed, , none.bmp, ",
       "(TRobosapienCommands.parseGroupLine) Invalid command bitmap filename, group name: G\r\n"
       "Bitmap file name: " +
           getExeFolder() + "graphics/none.bmp"},
      {"", "(TRobosapienCommands.LoadInfraredCommands) Robosapien command file is empty."},
      {groups + "// ITEM: a, 1, t, , G, 0, false, none, 1, true",
       "(TRobosapienCommands.LoadFromFile) There are no robot commands in the command codes "
       "file: " +
           codesFile},
  };
  for (const Case& c : cases) EXPECT_EQ(loadError(c.text), c.message) << c.text;
}

// The type comes from the robot list written in SetUp, not from the codes text, so the same valid
// text loads for TOY and fails for the other two names. TEXTBOT is found but its type has no
// loader; NOBODY already fails in the list lookup.
TEST_F(RobotCommandTables, TheTransmissionTypeChoosesTheSource) {
  EXPECT_EQ(loadError(kToyCodes, "TEXTBOT"),
            "(TRobosapienCommands.LoadFromFile) Don't know how to load commands with the "
            "transmission type of: TEXT");
  EXPECT_EQ(loadError(kToyCodes, "NOBODY"),
            "(TRobotList.getRobotByName) There is no robot with the name: NOBODY");
}

// The included lines take the place of the include line. That matters for order: the group must be
// known when the following ITEM line is checked, or wave would be refused for an unknown group.
TEST_F(RobotCommandTables, IncludedLinesComeFromTheCodesFolder) {
  companion("arms.txt", "GROUP: ARMS, Arms, 1, Arm, clRed, , , \r\n");
  IPtr<TRobosapienCommands> t =
      load("include: arms.txt\r\nITEM: wave, 1, t, , ARMS, 0, false, stop, 1, true");
  EXPECT_EQ(t->getCommandByName("wave").groupName, "ARMS");
}

TEST_F(RobotCommandTables, MissingSpecialUsageLabelsAreLogged) {
  // The load succeeds even though labels are missing; they are only written to the log. The label
  // "stop" does not appear there because the command Stop has it.
  load(kToyCodes);
  EXPECT_EQ(loadStringFromFile(GetAppTempFolder() + "missing-special-usage-commands.log"),
            "The following special usage commands were missingfrom the robot command file "
            "named: \r\n--> " +
                codesFile +
                "\r\n\r\nignore_on\r\nignore_off\r\ntest\r\nnoisy_robot\r\nsleep\r\nwake_up\r\n"
                "wait\r\nwait_for_trigger\r\nguard\r\nreset");
}

// Three of the files are named after the robot, TOY plus a fixed ending, while the mode file has
// one name whichever robot is loaded.
TEST_F(RobotCommandTables, CompanionFilesAreLoadedFromTheCodesFolder) {
  companion("TOY-sets.txt", "legs, [walk|turn]\r\n");
  companion("TOY-symmetric-commands.txt", "walk|turn");
  // The rule names the set legs, so the sets file must be read before the rules for the name to
  // resolve.
  companion("TOY-advanced-interruptible.txt", "[SET:legs], [COMMAND:Stop]");
  companion("rsmedia_v1-command-to-mode.txt", "walk=control\r\n");
  IPtr<TRobosapienCommands> t = load(kToyCodes);
  ASSERT_NE(t->getCommandSets(), nullptr);
  EXPECT_EQ(t->getCommandSets()->getCommandSetByName("legs").members.size(), 2u);
  ASSERT_NE(t->getSymmetricPairs(), nullptr);
  EXPECT_EQ(t->getSymmetricPairs()->pairs().size(), 1u);
  ASSERT_NE(t->getAdvancedInterruptible(), nullptr);
  EXPECT_EQ(t->getAdvancedInterruptible()->rules()[0].interruptingCommands,
            (TDynamicStringArray{"Stop"}));
  // The file says control, which maps to mode 1, and the command is found in any letter case. A
  // command without an entry gets RSMEDIA_MODE_NONE.
  EXPECT_EQ(t->getRSMediaModeOfCommand("WALK"), 1);
  EXPECT_EQ(t->getRSMediaModeOfCommand("wave"), RSMEDIA_MODE_NONE);
  // Every name in the files above is a known command, so no report is written.
  EXPECT_FALSE(FileExists(getRobotCodesFolder() + "invalid-command-names.txt"));
}

TEST_F(RobotCommandTables, UnknownNamesAreReportedInTheSettingsFolder) {
  const std::string folder = getRobotCodesFolder();
  // The double bar makes an empty member, which is reported as an invalid name just like jump. The
  // second set is valid and adds nothing to the report.
  companion("TOY-sets.txt", "legs, [walk||jump]\r\nok, [wave]");
  companion("TOY-symmetric-commands.txt", "walk|fly");
  companion("TOY-advanced-interruptible.txt", "[SET:legs], [COMMAND:swim]");
  const std::string report = folder + "invalid-command-names.txt";
  // The report is written before the constructor raises, so the user can open the file the message
  // names.
  EXPECT_EQ(loadError(kToyCodes),
            "(TRobosapienCommands.Create) Invalid command file names found in some of the data "
            "files.  See the error log: " +
                report + ".");
  EXPECT_EQ(report, getSettingsFolder() + "codes/invalid-command-names.txt");
  // The expected text is built with the current date, as the report's first line carries it. The
  // members of legs appear twice, under the sets file and again under the interruptible rules,
  // because the rules hold the set already expanded; swim follows as the rule's own name.
  EXPECT_EQ(loadStringFromFile(report),
            "INVALID COMMAND NAMES FOUND IN DANCE DATA FILES REPORT. " + DateToStr(Date()) +
                "\r\n\r\nCommand sets file: " + folder + "TOY-sets.txt\r\n     \r\n     jump" +
                "\r\n\r\nSymmetric Pairs file: " + folder + "TOY-symmetric-commands.txt" +
                "\r\n     fly\r\n\r\nAdvanced Interruptibles file: " + folder +
                "TOY-advanced-interruptible.txt\r\n     \r\n     jump\r\n     swim\r\n");
  // Without companion files nothing is checked and no report is written.
  ASSERT_TRUE(DeleteFile(report));
  // The sets, pairs and rules files have to go before the next load, or it would raise again. The
  // report was deleted first so that finding it absent proves that this load wrote none.
  for (const char* file :
       {"TOY-sets.txt", "TOY-symmetric-commands.txt", "TOY-advanced-interruptible.txt"})
    ASSERT_TRUE(DeleteFile(folder + file));
  load(kToyCodes);
  EXPECT_FALSE(FileExists(report));
}

TEST_F(RobotCommandTables, SavingKeepsThePreviousFileAndReadsBackEqual) {
  IPtr<TRobosapienCommands> t = load(kToyCodes);
  t->saveToFile();
  // ChangeFileExt swaps .txt for .~txt, so the previous content is kept beside the new file as
  // TOY-codes.~txt, byte for byte.
  EXPECT_EQ(loadStringFromFile(ChangeFileExt(codesFile, ".~txt")), kToyCodes);
  EXPECT_EQ(loadStringFromFile(codesFile), t->getCodesFileText());
  // Built directly and not with load, which would write its text over the file that was just
  // saved.
  IPtr<TRobosapienCommands> again = new TRobosapienCommands("TOY", codesFile);
  // Checked first because the loop below uses the indexes of t on both tables.
  ASSERT_EQ(again->getCommandCount(), t->getCommandCount());
  for (int i = 0; i < t->getCommandCount(); ++i)
    EXPECT_EQ(again->getCommandDetailsByIndex(i), t->getCommandDetailsByIndex(i));
  for (int i = 0; i < t->getGroupCount(); ++i)
    EXPECT_EQ(again->getCommandGroupDetailsByIndex(i), t->getCommandGroupDetailsByIndex(i));
  EXPECT_EQ(again->getGroupByName("MOVES").notes, "Walking");
}

// The globals live as long as the process and can be set only once, so the order of the steps is
// the test. The first two checks need a process in which nothing has initialized them yet.
TEST(GlobalRobotCommandTables, MadeOnceReadAfter) {
  EXPECT_EQ(raisedMessage([] { getGlobalRobosapienCommands(); }),
            "(getGlobalRobosapienCommands) The global Robosapien Commands object was never "
            "initialized.");
  EXPECT_EQ(raisedMessage([] { getAuxCommandDetailsRepository(); }),
            "(getAuxCommandDetailsRepository) The global auxiliary command details object was "
            "never initialized.");
  IPtr<IAuxCommandDetailsRepository> repository = initializeAuxCommandDetailsRepository();
  // The getter hands out the very object the initializer returned, not a second one.
  EXPECT_EQ(getAuxCommandDetailsRepository(), repository);
  EXPECT_EQ(raisedMessage([] { initializeAuxCommandDetailsRepository(); }),
            "(initializeAuxCommandDetailsRepository) The global auxiliary command details object "
            "has already been initialized.");
  // This test has no fixture, so it prepares the codes folder and the robot list itself.
  ASSERT_TRUE(ForceDirectories(getRobotCodesFolder()));
  saveStringToFile("1,TOY,FALSE,FALSE,INFRARED", getRobotCodesFolder() + "ROBOT-LIST.TXT");
  loadGlobalRobotList();
  // Only the name is formed here. The codes file is written after the first attempt, which is what
  // makes that attempt fail.
  const std::string codes = getRobotCodesFolder() + "TOY-codes.txt";
  // a failed load leaves the global unset
  EXPECT_NE(raisedMessage([&] { initializeGlobalRobosapienCommands("TOY", codes); }),
            "<no exception>");
  // After the failure the getter still raises, and the later call with a valid file is accepted.
  // An initializer that marked itself done before loading would block that retry.
  EXPECT_NE(raisedMessage([] { getGlobalRobosapienCommands(); }), "<no exception>");
  saveStringToFile(kToyCodes, codes);
  IPtr<IRobosapienCommands> t = initializeGlobalRobosapienCommands("TOY", codes);
  EXPECT_EQ(getGlobalRobosapienCommands(), t);
  EXPECT_EQ(t->getCommandCount(), 4);
  EXPECT_EQ(raisedMessage([&] { initializeGlobalRobosapienCommands("TOY", codes); }),
            "(initializeGlobalRobosapienCommands) The global Robosapien Commands object has "
            "already been initialized.");
}

TEST(AuxCommandDetails, ASortedRepositoryOfUniqueNames) {
  IPtr<IAuxCommandDetailsRepository> r = new TAuxCommandDetailsRepository();
  // add returns the position the entry was inserted at. Back goes in front of walk at 0, then stop
  // goes between them at 1, which pushes walk to 2. An index is therefore good only until the next
  // add.
  EXPECT_EQ(r->add("walk", "HTTP"), 0);
  EXPECT_EQ(r->add("Back", "HTTP"), 0);
  EXPECT_EQ(r->add("stop", "GENERIC"), 1);
  EXPECT_EQ(r->getItemByIndex(2)->commandName, "walk");
  EXPECT_EQ(r->findByName("BACK")->ccjType, "HTTP");
  EXPECT_EQ(r->findByName("run"), nullptr);
  // Names are unique without regard to letter case, so WALK collides with walk.
  EXPECT_EQ(raisedMessage([&] { r->add("WALK", "HTTP"); }),
            "(TAuxCommandDetailsRepository.add) The following command name already exists in "
            "the repository:WALK");
  EXPECT_EQ(raisedMessage([&] { r->getItemByIndex(3); }),
            "(TAuxCommandDetailsRepository.getItemByIndex) Invalid index.");
  // An empty type is refused with the same message as an empty name.
  for (auto entry : {std::pair{"", "HTTP"}, std::pair{"run", ""}}) {
    const char* name = entry.first;
    const char* type = entry.second;
    EXPECT_EQ(raisedMessage([&] { r->add(name, type); }),
              "(TCommandDetailsAuxiliary.Create) The command name can not be empty.");
  }
  // The refused adds left the three entries alone.
  EXPECT_EQ(r->getCount(), 3);
}
