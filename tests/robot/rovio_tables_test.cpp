// The ROVIO_V1 tables the programs ship: installed only where absent, loaded through the data
// store, holding every command the server and the client send with its HTTP definition, and
// reading back equal from the codes file they write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/csv/global_dataset_manager.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "plat/files.h"
#include "robot/robosapien_commands.h"
#include "robot/robot_codes_folder.h"
#include "robot/robot_data_path.h"
#include "robot/robot_list.h"
#include "robot/shipped_robot_data.h"

namespace {

// Serves both as the robot's folder name and as the prefix of its file names, so it must match an
// entry of the installed robot list; robotDataPath raises on a name the list lacks.
const std::string kRovio = "ROVIO_V1";

// Masks off the file-type bits so that the result compares directly with an octal mode such as
// 0600. A file that can't be read by stat gives 0, which fails such a comparison.
mode_t modeOf(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// Gives each test its own data store, repository and command tables, built from the installed
// files. The tables are handed the same repository the tests query, so a command and its parameter
// and definition rows can be checked against each other by name.
class RovioTables : public ::testing::Test {
 protected:
  // The order matters: the robot list is loaded before any path is asked for, because paths are
  // checked against it, and the table files are on disk before the data store opens its datasets.
  void SetUp() override {
    installShippedRobotList();
    loadGlobalRobotList();
    installShippedRobotTables();
    manager = std::make_unique<TfrmD>(nullptr);
    manager->initializeDatasets();
    // The global only borrows the store; manager keeps ownership. It is set before the command
    // tables are built, since they load through the store.
    frmD = manager.get();
    repository = new TAuxCommandDetailsRepository();
    tables = new TRobosapienCommands(kRovio, robotCodesFilePath(kRovio), repository);
  }
  // Clears the borrowed global while manager is still alive, so no pointer to a destroyed store is
  // left for the next test.
  void TearDown() override { frmD = nullptr; }

  // The command's parameter rows as "name=value" (static), "name" (dynamic) or "[name]"
  // (internal), in table order.
  std::vector<std::string> parametersOf(const std::string& command) {
    // The command must exist in the repository, as the lookup's result is dereferenced directly.
    // For move_forward the result is "Cmd=nav", "action=18", "drive=1", "speed".
    std::vector<std::string> texts;
    const TJvCsvDatasetMirror& rows = *repository->findByName(command)->parameterRows;
    for (int i = 0; i < rows.getRowCount(); ++i) {
      const TJvCsvDatasetRowMirror& row = rows.getRowMirror(i);
      const std::string name = VarToStr(row.getFieldValue("PARAMETER_NAME"));
      const std::string usage = VarToStr(row.getFieldValue("USAGE"));
      // Only static rows carry their value into the text. Whatever is neither static nor dynamic
      // comes out in brackets, so a row with the wrong usage shows up as a mismatch.
      if (usage == "static")
        texts.push_back(name + "=" + VarToStr(row.getFieldValue("PARAMETER_VALUE")));
      else if (usage == "dynamic")
        texts.push_back(name);
      else
        texts.push_back("[" + name + "]");
    }
    return texts;
  }

  // Declared first and therefore destroyed last: the tables and the repository are released before
  // the data store.
  std::unique_ptr<TfrmD> manager;
  IPtr<IAuxCommandDetailsRepository> repository;
  IPtr<TRobosapienCommands> tables;
};

}  // namespace

// Does without the fixture because the fixture would install the tables beforehand. Every shipped
// table must be absent at the start, or the first install returns less than the full count.
TEST(ShippedRobotTables, InstalledWhereAbsentAndNeverOverAUsersCopy) {
  installShippedRobotList();
  loadGlobalRobotList();
  const std::string codes = getRobotCodesFolder(), robot = robotDataPath(kRovio);
  EXPECT_EQ(robot, getSettingsFolder() + "data/ROVIO_V1/");
  // Three kinds of shipped path are mapped: a bare file name goes to the codes folder, a robot's
  // subfolder goes under data/, and the "common/" prefix is dropped so the file lands in data/
  // itself.
  EXPECT_EQ(shippedRobotTableDestination("ROVIO_V1-sets.txt"), codes + "ROVIO_V1-sets.txt");
  EXPECT_EQ(shippedRobotTableDestination("ROVIO_V1/csv/groups.csv"), robot + "csv/groups.csv");
  EXPECT_EQ(shippedRobotTableDestination("common/csv/dependent-datasets.csv"),
            getSettingsFolder() + "data/csv/dependent-datasets.csv");
  // Unlike the sets file, the codes file lives in the robot's data folder, not in the codes
  // folder.
  EXPECT_EQ(robotCodesFilePath(kRovio), robot + "ROVIO_V1-codes.txt");
  EXPECT_EQ(raisedMessage([] { robotDataPath("R2D2"); }),
            "(robotDataPath) Invalid robot name: R2D2.");
  // The data store's robot folder checked against the list once robot control says so.
  EXPECT_EQ(robotDataPathOf("R2D2"), getSettingsFolder() + "data/R2D2/");
  // Until this call robotDataPathOf builds a path for whatever name it gets, as R2D2 just showed;
  // afterwards the error comes from robotDataPath.
  setRobotDataPathFunction(robotDataPath);
  EXPECT_EQ(raisedMessage([] { robotDataPathOf("R2D2"); }),
            "(robotDataPath) Invalid robot name: R2D2.");
  EXPECT_EQ(robotDataPathOf(kRovio), robot);
  // The function is shared beyond this test, so it is taken out again.
  setRobotDataPathFunction(nullptr);

  const int shipped = int(shippedRobotTables().size());
  EXPECT_EQ(installShippedRobotTables(), shipped);
  for (const auto& [path, bytes] : shippedRobotTables())
    EXPECT_EQ(loadStringFromFile(shippedRobotTableDestination(path)), bytes) << path;
  for (const char* file : {"ROVIO_V1-sets.txt", "ROVIO_V1-symmetric-commands.txt",
                           "ROVIO_V1-advanced-interruptible.txt"})
    EXPECT_TRUE(FileExists(codes + file)) << file;
  // The tables that will hold secrets are readable by their owner only.
  EXPECT_EQ(modeOf(robot + "csv/device-config.csv"), 0600u);
  EXPECT_EQ(modeOf(robot + "csv/command-definitions-http.csv"), 0600u);

  // One table is edited and another deleted, so the second install must return 1: it counts the
  // files it wrote, not the tables shipped.
  saveStringToFile("mine, [walk]", codes + "ROVIO_V1-sets.txt");
  ASSERT_TRUE(DeleteFile(robot + "csv/groups.csv"));
  EXPECT_EQ(installShippedRobotTables(), 1);
  EXPECT_EQ(loadStringFromFile(codes + "ROVIO_V1-sets.txt"), "mine, [walk]");
  EXPECT_TRUE(FileExists(robot + "csv/groups.csv"));
}

TEST_F(RovioTables, EveryCommandTheProgramsSendIsAnHttpPost) {
  struct Case {
    std::string name;
    std::string cgi;
    std::vector<std::string> parameters;
    int repeat;
  };
  // "Camera_Down" repeats "camera_down" in other letter case with the same expectations, which
  // proves that lookups ignore case.
  std::vector<Case> cases = {
      {"get_report", "rev.cgi", {"Cmd=nav", "action=1"}, 1},
      {"camera_up", "rev.cgi", {"Cmd=nav", "action=18", "drive=11"}, 1},
      {"camera_middle", "rev.cgi", {"Cmd=nav", "action=18", "drive=13"}, 1},
      {"camera_down", "rev.cgi", {"Cmd=nav", "action=18", "drive=12"}, 1},
      {"Camera_Down", "rev.cgi", {"Cmd=nav", "action=18", "drive=12"}, 1},
      {"stop", "rev.cgi", {"Cmd=nav", "action=33"}, 1},
      {"clear", "rev.cgi", {"Cmd=nav", "action=33"}, 1},
      {"headlight_on", "rev.cgi", {"Cmd=nav", "action=19", "LIGHT=1"}, 1},
      {"headlight_off", "rev.cgi", {"Cmd=nav", "action=19", "LIGHT=0"}, 1},
      {"infrared_on", "rev.cgi", {"Cmd=nav", "action=19", "IR=1"}, 1},
      {"infrared_off", "rev.cgi", {"Cmd=nav", "action=19", "IR=0"}, 1},
      {"Go_Home", "rev.cgi", {"Cmd=nav", "action=12"}, 1},
      {"Go_Home_And_Dock", "rev.cgi", {"Cmd=nav", "action=13"}, 1},
      {"Update_Home_Location", "rev.cgi", {"Cmd=nav", "action=14"}, 1},
      {"change_microphone_volume", "ChangeMicVolume.cgi", {"MicVolume"}, 1},
      {"change_speaker_volume", "ChangeSpeakerVolume.cgi", {"SpeakerVolume"}, 1},
      {"change_video_resolution", "ChangeResolution.cgi", {"ResType"}, 1},
      {"change_video_frame_rate", "ChangeFramerate.cgi", {"Framerate"}, 1},
      {"change_video_compression", "ChangeCompressRatio.cgi", {"Ratio"}, 1},
      {"change_video_brightness", "ChangeBrightness.cgi", {"Brightness"}, 1},
  };
  // The drives at the speed the requester gives, repeated until another command replaces them.
  const struct {
    const char* name;
    int drive;
  } drives[] = {
      {"move_forward", 1},           {"move_backward", 2},
      {"straight_left", 3},          {"straight_right", 4},
      {"rotate_left_by_speed", 5},   {"rotate_right_by_speed", 6},
      {"diagonal_forward_left", 7},  {"diagonal_forward_right", 8},
      {"diagonal_backward_left", 9}, {"diagonal_backward_right", 10},
  };
  for (const auto& d : drives)
    cases.push_back({d.name,
                     "rev.cgi",
                     {"Cmd=nav", "action=18", "drive=" + std::to_string(d.drive), "speed"},
                     -1});
  // The turns by an angle, sent once at the internal turn speed.
  const struct {
    const char* name;
    int drive;
    // The value sent is not in degrees: the 90 degree turns send 7 and the 180 degree turn sends
    // 15.
    int angle;
  } turns[] = {
      {"rotate_left_by_20_degrees", 17, 1}, {"rotate_right_by_20_degrees", 18, 1},
      {"rotate_left_45_degrees", 17, 3},    {"rotate_left_90_degrees", 17, 7},
      {"rotate_left_135_degrees", 17, 11},  {"rotate_right_45_degrees", 18, 3},
      {"rotate_right_90_degrees", 18, 7},   {"rotate_right_135_degrees", 18, 11},
      {"rotate_right_180_degrees", 18, 15},
  };
  // "[speed]" stands before the angle because parametersOf keeps table order, and the comparison
  // is order-sensitive.
  for (const auto& t : turns)
    cases.push_back({t.name,
                     "rev.cgi",
                     {"Cmd=nav", "action=18", "drive=" + std::to_string(t.drive), "[speed]",
                      "angle=" + std::to_string(t.angle)},
                     1});
  // 20 listed cases, 10 drives and 9 turns make 39, less the repeated name 38. With each name
  // found below, an equal count means the tables hold no command missing from this list.
  EXPECT_EQ(tables->getCommandCount(), int(cases.size()) - 1);  // Camera_Down is camera_down
  EXPECT_EQ(repository->getCount(), tables->getCommandCount());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stops the test at the first unknown name, before the lookups below use it.
    ASSERT_TRUE(tables->isValidCommand(c.name));
    const TCommandDetails& command = tables->getCommandByName(c.name);
    EXPECT_EQ(command.style, csCCJ);
    EXPECT_EQ(command.ccjType, "HTTP");
    EXPECT_EQ(command.repeatCount, c.repeat);
    EXPECT_FALSE(command.notes.empty());
    EXPECT_EQ(parametersOf(c.name), c.parameters);
    const TCommandDetailsAuxiliary* aux = repository->findByName(c.name);
    // Row 0 is read next, so a missing definition has to end the test here.
    ASSERT_EQ(aux->definitionRows->getRowCount(), 1);
    const TJvCsvDatasetRowMirror& definition = aux->definitionRows->getRowMirror(0);
    EXPECT_EQ(VarToStr(definition.getFieldValue("HTTP_REQUEST_TYPE")), "POST");
    // The address and port stay placeholders in the table; only the script name differs between
    // commands.
    EXPECT_EQ(VarToStr(definition.getFieldValue("URL")),
              std::string("[$IP_ADDRESS$]:[$PORT_NUMBER$]/") + c.cgi);
    // The credentials are those of the device configuration, never written here.
    EXPECT_EQ(VarToStr(definition.getFieldValue("LOGIN_USER_NAME")), "[$USER_NAME$]");
    EXPECT_EQ(VarToStr(definition.getFieldValue("LOGIN_PASSWORD")), "[$PASSWORD$]");
    EXPECT_EQ(definition.getFieldValue("TIME_OUT_SECONDS").AsInteger(), 15);
  }
  // "clear" sends the same action=33, yet only "stop" is the stop command.
  EXPECT_EQ(tables->getStopCommandName(), "stop");
  // The turn speed of the turns by angle is an internal variable.
  ASSERT_TRUE(frmD->jvdsetInternalVariables->FindByCsvKey("default,speed"));
  EXPECT_EQ(frmD->jvdsetInternalVariables->FieldByName("VALUE")->AsString(), "5");
  EXPECT_EQ(frmD->jvdsetInternalVariables->FieldByName("TYPE")->AsString(), "numeric");
}

// Adds up the group sizes: a command left off the panels makes the sum fall short, and one listed
// twice makes it too large.
TEST_F(RovioTables, PanelsHoldEveryCommand) {
  int onPanels = 0;
  for (int i = 0; i < tables->getGroupCount(); ++i) {
    const TCommandGroupDetails& group = tables->getCommandGroupDetailsByIndex(i);
    EXPECT_FALSE(group.notes.empty()) << group.name;
    onPanels += int(tables->getCommandsOfGroup(group.name).size());
  }
  EXPECT_EQ(onPanels, tables->getCommandCount());
  EXPECT_EQ(tables->getGroupByName("DRIVE").commandsPerColumn, (std::vector<int32_t>{4, 4, 4}));
}

TEST_F(RovioTables, SavingAndReloadingGivesEqualTables) {
  // HUB_TEST_TMP must be set, since a string can't be built from a null pointer. Saving there
  // leaves the installed codes file untouched for the final comparison.
  const std::string file = std::string(std::getenv("HUB_TEST_TMP")) + "/ROVIO_V1-codes.txt";
  tables->saveToFile(file);
  IPtr<TRobosapienCommands> reloaded = TRobosapienCommands::createEmpty(kRovio, file);
  reloaded->LoadInfraredCommands(file);
  // The comparison goes by index, so both sides need the same order.
  reloaded->sortCommands();
  // Equal counts are asserted first because the loop uses one table's indexes on the other.
  ASSERT_EQ(reloaded->getCommandCount(), tables->getCommandCount());
  for (int i = 0; i < tables->getCommandCount(); ++i)
    EXPECT_EQ(reloaded->getCommandDetailsByIndex(i), tables->getCommandDetailsByIndex(i));
  ASSERT_EQ(reloaded->getGroupCount(), tables->getGroupCount());
  for (int i = 0; i < tables->getGroupCount(); ++i)
    EXPECT_EQ(reloaded->getCommandGroupDetailsByIndex(i), tables->getCommandGroupDetailsByIndex(i));
  // What it writes is the codes file the programs ship beside the tables.
  EXPECT_EQ(loadStringFromFile(file), loadStringFromFile(robotCodesFilePath(kRovio)));
}

// Checks each file's entry count and then its last entry, such as pair 7 of 8, so a loader that
// stops early is noticed.
TEST_F(RovioTables, CompanionFilesLoadToTheirLastLine) {
  const TRobosapienCommandSets* sets = tables->getCommandSets();
  ASSERT_NE(sets, nullptr);
  ASSERT_EQ(sets->getCommandSetCount(), 5);
  // The nine members match the nine turns by an angle in the command test.
  EXPECT_EQ(sets->getCommandSetByName("turn_by_angle").members.size(), 9u);
  EXPECT_EQ(sets->getCommandSetByIndex(4).name, "home");
  ASSERT_NE(tables->getSymmetricPairs(), nullptr);
  ASSERT_EQ(tables->getSymmetricPairs()->pairs().size(), 8u);
  EXPECT_EQ(tables->getSymmetricPairs()->pairs()[7].second, "rotate_right_135_degrees");
  const TRobosapienAdvancedInterruptible* rules = tables->getAdvancedInterruptible();
  ASSERT_NE(rules, nullptr);
  EXPECT_TRUE(rules->stopCommandInterruptsAll());
  ASSERT_EQ(rules->rules().size(), 3u);
  EXPECT_EQ(rules->rules()[2].sourceCommands.size(), 3u);
  EXPECT_FALSE(FileExists(getRobotCodesFolder() + INVALID_COMMAND_NAMES_REPORT_FILE_NAME));
}
