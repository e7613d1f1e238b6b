#pragma once
// The robots the server knows and how each one's commands are transmitted, read from the robot
// list file of the codes folder. A TRobotList is a plain object; the program-wide list is loaded
// once at start-up on the main thread and only read afterwards, from any thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr const char* ROBOT_LIST_FILE_NAME = "ROBOT-LIST.TXT";
inline constexpr const char* ROBOT_TRANSMISSION_INFRARED = "INFRARED";
inline constexpr const char* ROBOT_TRANSMISSION_TEXT = "TEXT";
inline constexpr const char* ROBOT_TRANSMISSION_CCJ = "CCJ";
inline constexpr const char* ROBOT_NAME_DEFAULT = "default";
inline constexpr const char* DEFAULT_CURRENT_ROBOT = "ROVIO_V1";

struct TRobot {
  int32_t id = 0;
  std::string name;  // upper case
  bool flag1 = false;
  bool flag2 = false;
  std::string transmissionType = ROBOT_TRANSMISSION_INFRARED;
  uint8_t byteValue = 0;
  int32_t integerValue = 0;
  std::string text;
};

class TRobotList {
 public:
  // Loads the file at once.
  explicit TRobotList(const std::string& fileName);

  // A line holds 4, 5 or 8 comma-separated items (empty items dropped): id, name, two flags,
  // then the transmission type, then a byte ("-1" for 255), an integer and a text. Lines are
  // trimmed and upper-cased; empty lines, "//" lines and a first line whose first item is not
  // all digits (a header) are skipped. Raises on the first bad line.
  void loadRobotList();

  // The first robot named so without regard to case, or -1.
  int findRobotIndex(const std::string& name) const;
  // A copy; an unknown name raises.
  TRobot getRobotByName(const std::string& name) const;
  // Listed, or exactly "default".
  bool isValidRobotName(const std::string& name) const;

  const std::string& getFileName() const { return fileName_; }
  const std::vector<TRobot>& getRobots() const { return robots_; }

 private:
  std::string fileName_;
  std::vector<TRobot> robots_;
};

// Reads the robot list file of the codes folder into the program-wide list (replacing it).
void loadGlobalRobotList();
// The program-wide list; raises when none was loaded.
std::shared_ptr<const TRobotList> getGlobalRobotList();

// The current robot's name: ini section MAIN_CONFIGURATION, key CURRENT_ROBOT, "ROVIO_V1"
// when absent.
std::string getCurrentRobotName();
// The transmission type of the current robot in the program-wide list.
std::string getCurrentRobotTransmissionType();
