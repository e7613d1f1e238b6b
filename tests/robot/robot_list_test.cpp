/*
 * Checks how the list of robots is read from its file, searched, installed in the codes folder and
 * used to find the current robot. The fixture tests write a small text to a temporary file and
 * build a list from it, looking either at the robots or at the message of the error raised. The
 * later tests work on the real codes folder: the shipped list is installed only where no list
 * exists, then loaded into the global, and the current robot's name from the ini file is looked up
 * in it. That order matters, because the lookups use the global list and not the file.
 */
#include "robot/robot_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "plat/files.h"
#include "robot/robot_codes_folder.h"

namespace {

class RobotListTest : public ::testing::Test {
 protected:
  // Shared by both helpers, so each call replaces the text of the one before. HUB_TEST_TMP must be
  // set in the environment.
  std::string fileName = std::string(std::getenv("HUB_TEST_TMP")) + "/robots.txt";

  TRobotList listOf(const std::string& text) {
    saveStringToFile(text, fileName);
    return TRobotList(fileName);
  }
  // Returns the error's message, or "<no exception>" when the list loads, so a text wrongly
  // accepted shows up as a mismatch.
  std::string loadError(const std::string& text) {
    saveStringToFile(text, fileName);
    return raisedMessage([&] { TRobotList list(fileName); });
  }
};

}  // namespace

TEST_F(RobotListTest, LinesOfFourFiveOrEightItems) {
  // An empty list of names marks a text that must be refused. In the last row the header stands on
  // the second line, so its ID is read as a number and fails.
  struct Case {
    const char* text;
    std::vector<std::string> names;
  } cases[] = {
      {"ID,NAME,F1,F2\n1,ROVIO_V1,TRUE,FALSE\n", {"ROVIO_V1"}},
      {"1,first,false,false\n2,second,true,true\n", {"FIRST", "SECOND"}},
      {"\n  \n1,a,FALSE,FALSE\n// 2,b,FALSE,FALSE\n\n", {"A"}},
      // only the file's first line may be a header
      {"1,a,FALSE,FALSE\r\nID,NAME,F1,F2\r\n", {}},
  };
  for (const Case& c : cases) {
    if (c.names.empty()) {
      EXPECT_EQ(loadError(c.text), "'ID' is not a valid integer value");
      continue;
    }
    TRobotList list = listOf(c.text);
    std::vector<std::string> names;
    for (const TRobot& r : list.getRobots()) names.push_back(r.name);
    EXPECT_EQ(names, c.names) << c.text;
  }

  // One list with lines of four, five and eight items. Names, types and texts are trimmed and
  // upper-cased, and flags are read in any letter case.
  TRobotList list = listOf(
      "ID,NAME\n"
      "7, rovio_v1 ,true,FALSE\n"
      "8,TEXTBOT,false,true,text\n"
      "9,ir,FALSE,FALSE,INFRARED,-1,-40,remote control\n"
      "10,byte,FALSE,FALSE,CCJ,200,5,caf\xE9\n"
      // an empty item shifts the ones after it
      "11,,SHIFTED,FALSE,FALSE\n");
  const std::vector<TRobot>& robots = list.getRobots();
  ASSERT_EQ(robots.size(), 5u);
  EXPECT_EQ(robots[0].id, 7);
  EXPECT_EQ(robots[0].name, "ROVIO_V1");
  EXPECT_TRUE(robots[0].flag1);
  EXPECT_FALSE(robots[0].flag2);
  // A line of four items gives no type, and INFRARED is the default.
  EXPECT_EQ(robots[0].transmissionType, "INFRARED");
  EXPECT_EQ(robots[1].transmissionType, "TEXT");
  EXPECT_TRUE(robots[1].flag2);
  // The file says -1, which is kept in a byte as 255. The item after it keeps its sign.
  EXPECT_EQ(robots[2].byteValue, 255);
  EXPECT_EQ(robots[2].integerValue, -40);
  EXPECT_EQ(robots[2].text, "REMOTE CONTROL");
  EXPECT_EQ(robots[3].byteValue, 200);
  EXPECT_EQ(robots[3].transmissionType, "CCJ");
  // Upper-casing covers 8-bit letters too: \xE9 becomes \xC9, as in Windows-1252.
  EXPECT_EQ(robots[3].text, "CAF\xC9");
  EXPECT_EQ(robots[4].name, "SHIFTED");
}

TEST_F(RobotListTest, BadListsAreRefused) {
  const std::string prefix = "(TRobotList.loadRobotList) ";
  // Six and seven items are refused, as only four, five or eight are allowed, and the message
  // quotes the line already upper-cased. The byte takes -1 to 255, so 256 and -2 are the nearest
  // values that fail. The last text has only a header and a line of empty items, which leaves no
  // robots.
  struct Case {
    const char* text;
    std::string message;
  } cases[] = {
      {"1,A,FALSE,FALSE,CCJ,-1\n", prefix + "Invalid number of fields: 1,A,FALSE,FALSE,CCJ,-1"},
      {"1,a,false,false,ccj,-1,0\n", prefix + "Invalid number of fields: 1,A,FALSE,FALSE,CCJ,-1,0"},
      {"1,a,false\n", prefix + "Invalid number of fields: 1,A,FALSE"},
      {"1,A,FALSE,FALSE,BLUETOOTH\n", prefix + "Invalid transmission type: BLUETOOTH"},
      {"1,A,YES,FALSE\n",
       "(stringToBoolean) The provided string does not contain a boolean value: YES"},
      {"1,A,FALSE,FALSE,CCJ,256,0,X\n", "Range check error"},
      {"1,A,FALSE,FALSE,CCJ,-2,0,X\n", "Range check error"},
      {"ID\n , ,\n", prefix + "Robot list file is empty: "},
  };
  for (const Case& c : cases) {
    const std::string message = loadError(c.text);
    // Only the start of the message is compared, since some messages go on after the expected
    // part.
    EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.text;
  }
  const std::string missing = fileName + ".absent";
  EXPECT_EQ(raisedMessage([&] { TRobotList list(missing); }),
            prefix + "Robot list file does not exist: " + missing);
}

TEST_F(RobotListTest, LookupsIgnoreCaseAndKnowDefault) {
  // Two robots have the same name; the lookups stop at the first, so index 0 and id 1 are
  // expected.
  TRobotList list = listOf("1,ROVIO_V1,FALSE,FALSE,CCJ\n2,ROVIO_V1,TRUE,TRUE\n");
  EXPECT_EQ(list.findRobotIndex("rovio_v1"), 0);
  EXPECT_EQ(list.findRobotIndex("RSMEDIA_V1"), -1);
  EXPECT_EQ(list.getRobotByName("Rovio_V1").id, 1);
  EXPECT_EQ(raisedMessage([&] { list.getRobotByName("WALKER"); }),
            "(TRobotList.getRobotByName) There is no robot with the name: WALKER");
  EXPECT_TRUE(list.isValidRobotName("rovio_v1"));
  // The lower case word is accepted without being in the list, and only in exactly that spelling.
  // DEFAULT becomes valid when a robot of that name is listed, as the last check shows.
  EXPECT_TRUE(list.isValidRobotName("default"));
  EXPECT_FALSE(list.isValidRobotName("DEFAULT"));
  EXPECT_FALSE(list.isValidRobotName("Default"));
  EXPECT_TRUE(listOf("1,DEFAULT,FALSE,FALSE\n").isValidRobotName("DEFAULT"));
}

// ---------------- the shipped list ----------------

TEST(ShippedRobotList, IsInstalledOnceAndNeverOverAUsersCopy) {
  const std::string fileName = getRobotCodesFolder() + "ROBOT-LIST.TXT";
  EXPECT_EQ(getRobotCodesFolder(), getSettingsFolder() + "codes/");
  // Needs a codes folder without a list, or the first install below would have nothing to do.
  ASSERT_FALSE(FileExists(fileName));
  EXPECT_TRUE(installShippedRobotList());
  EXPECT_EQ(loadStringFromFile(fileName), shippedRobotListText());
  // Replaces the installed list with a user's own. The second install must report false and leave
  // that text alone.
  saveStringToFile("1,MINE,FALSE,FALSE\n", fileName);
  EXPECT_FALSE(installShippedRobotList());
  EXPECT_EQ(loadStringFromFile(fileName), "1,MINE,FALSE,FALSE\n");
}

TEST(ShippedRobotList, AUsersListInAnotherCaseIsKept) {
  ASSERT_TRUE(ForceDirectories(getRobotCodesFolder()));
  // The name differs from the installed one only in letter case. It must count as the same file,
  // or on a file system that tells case apart the user would end up with two lists.
  saveStringToFile("1,MINE,FALSE,FALSE\n", getRobotCodesFolder() + "robot-list.txt");
  EXPECT_FALSE(installShippedRobotList());
}

TEST(ShippedRobotList, LoadsWithTheDesignedRobots) {
  // The result is not checked: the test needs a list in place, whether or not this call wrote it.
  installShippedRobotList();
  loadGlobalRobotList();
  std::shared_ptr<const TRobotList> list = getGlobalRobotList();
  ASSERT_EQ(list->getRobots().size(), 2u);
  EXPECT_EQ(list->getRobotByName("ROVIO_V1").transmissionType, "CCJ");
  EXPECT_EQ(list->getRobotByName("RSMEDIA_V1").transmissionType, "INFRARED");
  // The current robot defaults to the Rovio; the ini file may name another.
  EXPECT_EQ(getCurrentRobotName(), "ROVIO_V1");
  EXPECT_EQ(getCurrentRobotTransmissionType(), "CCJ");
  // The ini value is in lower case and still finds the robot. The changed name takes effect at the
  // next call, without loading the list again.
  quickSaveIniVar("MAIN_CONFIGURATION", "CURRENT_ROBOT", "rsmedia_v1");
  EXPECT_EQ(getCurrentRobotTransmissionType(), "INFRARED");
  // Saving an unknown name is accepted; the error comes only when its transmission type is asked
  // for.
  quickSaveIniVar("MAIN_CONFIGURATION", "CURRENT_ROBOT", "WALKER");
  EXPECT_EQ(raisedMessage([] { getCurrentRobotTransmissionType(); }),
            "(TRobotList.getRobotByName) There is no robot with the name: WALKER");
}
