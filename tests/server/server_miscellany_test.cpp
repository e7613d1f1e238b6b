// The server's miscellany: the Skype names, the re-exported robot paths and time-out choice, the
// help substitutions and help text, the pseudo-commands and the package-to-job road with the
// device password kept out of every text sent back.
#include "server/server_miscellany.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "plat/files.h"
#include "requests/vsi_state_machine.h"
#include "requests/vsi_state_machine_step.h"
#include "robot/ccj_http.h"
#include "robot/ccj_package_builder.h"
#include "robot/custom_command_job_kinds.h"
#include "robot/robot_list.h"
#include "robot/support/job_tables_fixture.h"
#include "shellkit/help_documents.h"

namespace {

// Both names start empty and each save must leave the other alone: Remlink's is still empty after
// Hubrion's is saved, and Hubrion's is read again after Remlink's is saved.
TEST(SkypeNames, EachProgramKeepsItsOwnNameEmptyUntilSaved) {
  ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
  EXPECT_EQ(loadSkypeNameForHubrion(), "");
  EXPECT_EQ(loadSkypeNameForRemlink(), "");
  // The \xF6 is one byte above the ASCII range, so the load below shows that such a name comes
  // back byte for byte.
  saveSkypeNameForHubrion("robot.r\xF6vio");
  EXPECT_EQ(loadSkypeNameForHubrion(), "robot.r\xF6vio");
  EXPECT_EQ(loadSkypeNameForRemlink(), "");
  saveSkypeNameForRemlink("remote.user");
  // Read straight from the settings by section and key instead of through the loader, so a save
  // and a load that agreed on a wrong key would still fail here.
  EXPECT_EQ(quickLoadIniVar(SKYPE_SECTION, SKYPE_NAME_FOR_REMLINK), "remote.user");
  EXPECT_EQ(loadSkypeNameForHubrion(), "robot.r\xF6vio");
}

class RobotPaths : public ::testing::Test {
 protected:
  // The list has to be installed before it is loaded, because the name checks in these tests run
  // against the loaded list.
  void SetUp() override {
    installShippedRobotList();
    loadGlobalRobotList();
  }
};

TEST_F(RobotPaths, DefaultIsAcceptedAndAnUnknownNameIsRefused) {
  // The expected paths add no separator after getSettingsFolder(), so they count on it ending in
  // one; robotDataPath ends its own result in one too.
  EXPECT_EQ(robotDataPath("default"), getSettingsFolder() + "data/default/");
  EXPECT_EQ(robotDataPath("ROVIO_V1"), getSettingsFolder() + "data/ROVIO_V1/");
  EXPECT_EQ(robotNameToCodesFilename("ROVIO_V1"), "ROVIO_V1-codes.txt");
  EXPECT_EQ(getRobotCodesFolder(), getSettingsFolder() + "codes/");
  EXPECT_EQ(raisedMessage([] { robotDataPath("NO_SUCH_BOT"); }),
            "(robotDataPath) Invalid robot name: NO_SUCH_BOT.");
  // The trailing space is enough to keep this from being tidied into a known name. The message
  // quotes the name untrimmed, which is why a space stands before its full stop.
  EXPECT_EQ(raisedMessage([] { robotNameToCodesFilename("Default "); }),
            "(robotNameToCodesFilename) Invalid robot name: Default .");
}

TEST(TimeOutChoice, TheFirstPositiveOfJobStepAndMachine) {
  hubtest::VirtualTime time;
  TVSI_StateMachine machine(nullptr);
  TVSI_StateMachineStep step(nullptr);
  // interpolateTimeOutValues receives only the job and the step, so the machine's value can reach
  // it only through this link.
  step.setStateMachine(&machine);
  IPtr<ICustomCommandJob> job(new TCustomCommandJob_http(false, false, "", mhrtPost, "", ""));
  // A job or step value of 0 or below passes the choice on; a machine without a positive value
  // gives 0: no job is given a negative time-out.
  const struct {
    // Traced: 7, -1, 40 stops at the job's 7 although the machine has 40; -5, -3, 25 falls through
    // to the machine's 25; 0, 1, -7 stops at the step's 1; 0, 0, -7 finds nothing positive and
    // gives 0, not -7.
    int32_t job, step, machine, expected;
  } cases[] = {{7, -1, 40, 7}, {-5, -3, 25, 25}, {0, 0, 0, 0}, {0, 0, -7, 0}, {0, 1, -7, 1}};
  // One job, step and machine serve all the cases, so each pass sets all three values and nothing
  // carries over from the case before.
  for (const auto& c : cases) {
    job->setTimeOutSeconds(c.job);
    step.timeoutSeconds = c.step;
    machine.vsi_TimeOutSeconds = c.machine;
    EXPECT_EQ(interpolateTimeOutValues(job, &step), c.expected)
        << c.job << " " << c.step << " " << c.machine;
  }
}

// --- help substitutions and help text ---

class HelpTexts : public ::testing::Test {
 protected:
  // Makes TOY the only robot in the list, then builds its commands from a file holding one MOVES
  // group line followed by the caller's items, which must name that group. The codes file lies in
  // the HUB_TEST_TMP folder, which must be set, and is found by the path given to the constructor.
  // The check is EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
  // value.
  IPtr<TRobosapienCommands> commands(const std::string& items) {
    EXPECT_TRUE(ForceDirectories(getRobotCodesFolder()));
    saveStringToFile("1,TOY,FALSE,FALSE,INFRARED", getRobotCodesFolder() + "ROBOT-LIST.TXT");
    loadGlobalRobotList();
    const std::string file = std::string(std::getenv("HUB_TEST_TMP")) + "/TOY-codes.txt";
    saveStringToFile("GROUP: MOVES, \"Moves\", 1, \"Walk\", clAqua, , , \r\n" + items, file);
    return new TRobosapienCommands("TOY", file);
  }
  static void helpFile(const std::string& name, const std::string& text) {
    ASSERT_TRUE(ForceDirectories(getSettingsFolder() + DEFAULT_HELP_FOLDER));
    saveStringToFile(text, getSettingsFolder() + DEFAULT_HELP_FOLDER + name);
  }
};

TEST_F(HelpTexts, TheTwoCommandsPhrasesOrTitles) {
  // The first item has phrases, so the first one, cut at the bar, trimmed and upper-cased, becomes
  // SELF TEST. The second has none, so its title is used with its capitals kept. The items are
  // called check and beep; noisy_robot stands only in the eighth column, so the match cannot come
  // from the item's name.
  IPtr<TRobosapienCommands> t = commands(
      "ITEM: check, 0, \"Check Up\", \"  self test | test me\", MOVES, 0, false, test, 1, true\r\n"
      "ITEM: beep, 0, \"Make Noise\", \"\", MOVES, 0, false, noisy_robot, 1, true\r\n");
  const TDynamicNameValuePairArray pairs = buildHelpDocSubstitionsNVPArray(*t);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].name, "%ROBOT_COMMAND_TEST%");
  EXPECT_EQ(pairs[0].value, "SELF TEST");
  EXPECT_EQ(pairs[1].name, "%ROBOT_COMMAND_NOISY_ROBOT%");
  EXPECT_EQ(pairs[1].value, "Make Noise");
}

// Each half leaves out one of the two required commands. The result is an exception naming the
// absent one, never an array with a single pair.
TEST_F(HelpTexts, AMissingCommandIsNamed) {
  IPtr<TRobosapienCommands> noNoisy =
      commands("ITEM: check, 0, \"Check\", \"\", MOVES, 0, false, test, 1, true\r\n");
  EXPECT_EQ(raisedMessage([&] { buildHelpDocSubstitionsNVPArray(*noNoisy); }),
            "(buildHelpDocSubstitionsNVPArray) the \"noisy robot\" command details could not be "
            "found.");
  IPtr<TRobosapienCommands> noTest =
      commands("ITEM: beep, 0, \"Beep\", \"\", MOVES, 0, false, noisy_robot, 1, true\r\n");
  EXPECT_EQ(raisedMessage([&] { buildHelpDocSubstitionsNVPArray(*noTest); }),
            "(buildHelpDocSubstitionsNVPArray) the \"test\" command details could not be found.");
}

TEST_F(HelpTexts, ADocumentAsRichOrPlainText) {
  // The included part is a complete document with its own header and closing \par. In the plain
  // text below, its \par and the one after the placeholder together give a single line break.
  helpFile("part.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}\\viewkind4\\fs16 Included\\par}");
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Tahoma;}}{\\colortbl ;\\red128\\green0\\blue0;}"
      "\\viewkind4\\uc1\\pard\\f0\\fs16 Caf\\'e9 {\\b bold}\\tab x\\par "
      "%INCLUDE_FILE(part.rtf)%\\par Braces \\{ \\} and \\\\{\\*\\generator hidden;}\\par}";
  helpFile("doc.rtf", rtf);
  // As rich text the placeholder is replaced by the part's content while the markup, such as the
  // font table, stays.
  const std::string rich = loadHelpDocumentText("doc.rtf", false, false);
  EXPECT_EQ(rich.find("%INCLUDE_FILE"), std::string::npos);
  EXPECT_NE(rich.find("Included"), std::string::npos);
  EXPECT_NE(rich.find("\\fonttbl"), std::string::npos);
  // As plain text \'e9 becomes the byte E9, \tab a tab and \par a CR LF; escaped braces and the
  // backslash lose their escape, and the \*\generator group vanishes with its content.
  EXPECT_EQ(loadHelpDocumentText("doc.rtf", true, true),
            "Caf\xE9 bold\tx\r\nIncluded\r\nBraces { } and \\\r\n");
}

// --- remote packages ---

class NothingSent : public TPostMessageUserData, public virtual ITinySocketEasyInterface {
 public:
  // A sender that is a real object but drops whatever it is given, so a job can be built with a
  // valid return address and recognised later by its pointer.
  NothingSent() : TPostMessageUserData("NothingSent") {}
  std::string getRequestStepID() override { return "{STEP}"; }
  void sendErrorToRemoteClient(const IPtr<IErrorObject>&, bool) override {}
  void sendMessageToRemoteClient(const std::string&) override {}
  void sendSimpleResult(const IPtr<IAssociativeArray>&) override {}
  void sendBroadcastResult(const IPtr<IAssociativeArray>&) override {}
  void sendCCJResult(const IPtr<IInterface>&) override {}
};

class PackageToJob : public jobtables::JobTables {
 protected:
  void SetUp() override {
    JobTables::SetUp();
    registerCustomCommandJobKinds(customCommandJobKinds());
    currentDeviceAlias = jobtables::kDeviceAlias;
  }
  // Undoes SetUp in reverse: the chosen device is cleared before the base fixture is taken down.
  void TearDown() override {
    currentDeviceAlias.clear();
    JobTables::TearDown();
  }
  // The builder does not check the command name: no_such_command gets through here and is refused
  // only when toJob builds the job.
  static IPtr<ICustomCommandPackage> package(const std::string& command,
                                             const std::vector<std::string>& parameters = {}) {
    IPtr<ICCJPackageBuilder> builder(new TCCJPackageBuilder());
    return builder->buildCCJPackage(command, parameters);
  }
  IPtr<ICustomCommandJob> toJob(const IPtr<ICustomCommandPackage>& p) {
    return ccjPackageToCCJ(*tables, *repository, p, sender, header);
  }

  IPtr<ITinySocketEasyInterface> sender{new NothingSent};
  IPtr<IPipeMessageHeaderHelper> header{
      new TPipeMessageHeaderHelper("PIPE_MESSAGE_ID", Variant("{REQUEST}"))};
};

TEST_F(PackageToJob, ArgumentsAreCheckedInOrder) {
  const IPtr<ICustomCommandPackage> drive = package("move_forward", {"speed=3"});
  const std::string at = "(ccjPackageToCCJ) ";
  // Each call supplies one more argument than the last. The first has all three missing and must
  // complain about the package, which fixes the order of the checks.
  EXPECT_EQ(raisedMessage([&] { ccjPackageToCCJ(nullptr, nullptr, nullptr); }),
            at + "The custom command job package is unassigned.");
  EXPECT_EQ(raisedMessage([&] { ccjPackageToCCJ(drive, nullptr, nullptr); }),
            at + "The return to sender tiny socket interface is unassigned.");
  EXPECT_EQ(raisedMessage([&] { ccjPackageToCCJ(drive, sender, nullptr); }),
            at + "The header fields array for the return to sender target is unassigned.");
}

TEST_F(PackageToJob, RelativeCameraCommandsAreRefusedBeforeAnyJobIsBuilt) {
  const std::string at =
      "(TfrmManageSkypeCallToRobot.processRemoteRequest::translatePseudoCommands) ";
  EXPECT_EQ(raisedMessage([] { translatePseudoCommands(nullptr); }),
            at + "The custom command job package is not assigned.");
  // The tables hold neither command: the job builder would name it an invalid command.
  for (const char* name : {"camera_up_relative", "camera_down_relative"})
    EXPECT_EQ(raisedMessage([&] { toJob(package(name)); }),
              at + "The relative camera positioning commands are not implemented yet.");
  // A command that needs no translation comes back as the same object, not a copy.
  const IPtr<ICustomCommandPackage> other = package("camera_up");
  EXPECT_EQ(translatePseudoCommands(other).get(), other.get());
  EXPECT_EQ(raisedMessage([&] { toJob(package("no_such_command")); }),
            "(buildCCJFromPackage) Invalid command name: no_such_command");
}

TEST_F(PackageToJob, TheJobAnswersTheSenderAndCarriesNoPasswordBack) {
  IPtr<ICustomCommandJob> job = toJob(package("move_forward", {"speed=3"}));
  const TCustomCommandJobKeyFields keys = job->getCustomCommandJobKeyFields();
  EXPECT_EQ(keys.commandName, "move_forward");
  // The package named only a command and its parameters, so the script, block and author fields
  // hold these placeholder names instead of being empty.
  EXPECT_EQ(keys.scriptName, "SCRIPT_NAME_NULL");
  EXPECT_EQ(keys.commandBlockName, "COMMAND_BLOCK_NAME_NULL");
  EXPECT_EQ(keys.authorDisplayAsName, "AUTHOR_NAME_NULL");
  EXPECT_EQ(job->getReturnToSender().get(), sender.get());
  EXPECT_EQ(job->getReturnHeaderFields().get(), header.get());
  EXPECT_TRUE(job->getResultPending());
  // The device's configuration, its password flagged and held only for the robot.
  const TDynamicNameVariantPairArray& held = *job->getSubstitutionVariables();
  // The result is an index, so 0 is a valid find and a negative value means absent. The ASSERT has
  // to stop the test before a negative index is cast to size_t.
  const int password = findNameVariantPair("PASSWORD", held, true);
  ASSERT_GE(password, 0);
  EXPECT_EQ(VarToStr(held[size_t(password)].value), jobtables::kDevicePassword);
  EXPECT_TRUE(job->isSecretSubstitutionVariable("PASSWORD"));
  EXPECT_GE(findNameVariantPair("IP_ADDRESS", held, true), 0);
  // Two checks are needed: the missing password alone would also pass if the variable had been
  // left out of the text, while the mask shows that a secret was there and was covered.
  const std::string masked = job->getObjectAsString();
  EXPECT_EQ(masked.find(jobtables::kDevicePassword), std::string::npos);
  EXPECT_NE(masked.find(CCJ_SECRET_MASK), std::string::npos);
  EXPECT_EQ(job->getReport().find(jobtables::kDevicePassword), std::string::npos);
}

}  // namespace
