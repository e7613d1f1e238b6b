/*
 * Parses the comma-separated robot file into a vector and publishes one parsed list for the whole
 * program. loadRobotList builds its robots aside and hands them over at the end;
 * loadGlobalRobotList likewise puts only a finished, constant list behind the lock. Readers take a
 * shared pointer under that lock and then search without it, so getGlobalRobotList raises until a
 * first load has succeeded.
 */
#include "robot/robot_list.h"

#include <mutex>
#include <utility>

#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "foundation/text/text_filters.h"
#include "foundation/text/text_splitting.h"
#include "foundation/text/vocabulary.h"
#include "plat/files.h"
#include "robot/robot_codes_folder.h"
#include "rtl/exception.h"
#include "rtl/strings.h"
#include "rtl/sysutils.h"

namespace {

bool isTransmissionType(const std::string& text) {
  return text == ROBOT_TRANSMISSION_INFRARED || text == ROBOT_TRANSMISSION_TEXT ||
         text == ROBOT_TRANSMISSION_CCJ;
}

// Accepts 0 to 255 and the special "-1": "-1" gives 255, while "-2" and "256" raise instead of
// wrapping in the cast.
uint8_t robotByteValue(const std::string& text) {
  if (text == "-1") return 255;
  const int32_t value = StrToInt(text);
  if (value < 0 || value > 255) throw ERangeError("Range check error");
  return uint8_t(value);
}

std::mutex& globalLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<const TRobotList>& globalList() {
  static std::shared_ptr<const TRobotList> list;
  return list;
}

}  // namespace

TRobotList::TRobotList(const std::string& fileName) : fileName_(fileName) { loadRobotList(); }

void TRobotList::loadRobotList() {
  const std::string prefix = "(TRobotList.loadRobotList) ";
  if (!FileExists(fileName_))
    throw Exception(prefix + "Robot list file does not exist: " + fileName_);
  TStringList lines;
  lines.SetText(loadStringFromFile(fileName_));
  std::vector<TRobot> robots;
  for (int i = 0; i < lines.GetCount(); ++i) {
    const std::string line = AnsiUpperCase(Trim(lines.Get(i)));
    if (line.empty() || isCommentLine(line)) continue;
    const TDynamicStringArray items = splitStringToArray(line, ',', false);
    // i counts raw lines, so a header is recognised only as the very first line; further down it
    // is read as a robot.
    if (i == 0 && !items.empty() && !isAllDigits(items[0])) continue;
    if (items.empty()) throw Exception(prefix + "Robot list file is empty: " + fileName_);
    // Empty items are gone before this count: "7,ABC,1,0,,5" arrives as five items, and its "5"
    // then stands where the transmission type is expected.
    if (items.size() != 4 && items.size() != 5 && items.size() != 8)
      throw Exception(prefix + "Invalid number of fields: " + line);
    TRobot robot;
    robot.id = StrToInt(items[0]);
    robot.name = items[1];
    robot.flag1 = stringToBoolean(items[2]);
    robot.flag2 = stringToBoolean(items[3]);
    if (items.size() >= 5) {
      if (!isTransmissionType(items[4]))
        throw Exception(prefix + "Invalid transmission type: " + items[4]);
      robot.transmissionType = items[4];
    }
    if (items.size() == 8) {
      robot.byteValue = robotByteValue(items[5]);
      robot.integerValue = StrToInt(items[6]);
      robot.text = items[7];
    }
    robots.push_back(std::move(robot));
  }
  // Reached only when every line parsed, so a raise leaves the earlier robots in place.
  robots_ = std::move(robots);
}

int TRobotList::findRobotIndex(const std::string& name) const {
  for (size_t i = 0; i < robots_.size(); ++i)
    if (AnsiSameText(robots_[i].name, name)) return int(i);
  return -1;
}

TRobot TRobotList::getRobotByName(const std::string& name) const {
  const int at = findRobotIndex(name);
  if (at < 0)
    throw Exception("(TRobotList.getRobotByName) There is no robot with the name: " + name);
  return robots_[size_t(at)];
}

bool TRobotList::isValidRobotName(const std::string& name) const {
  return name == ROBOT_NAME_DEFAULT || findRobotIndex(name) >= 0;
}

void loadGlobalRobotList() {
  // Parsed before the lock is taken: a file that raises leaves the current list as it is, and
  // holders of an old list keep it alive.
  auto list = std::make_shared<const TRobotList>(getRobotCodesFolder() + ROBOT_LIST_FILE_NAME);
  std::lock_guard<std::mutex> guard(globalLock());
  globalList() = std::move(list);
}

std::shared_ptr<const TRobotList> getGlobalRobotList() {
  std::lock_guard<std::mutex> guard(globalLock());
  if (!globalList()) throw Exception("(getGlobalRobotList) The robot list has not been loaded.");
  return globalList();
}

std::string getCurrentRobotName() {
  return quickLoadIniVar(INI_SECTION_MAIN_CONFIGURATION, INI_KEY_CURRENT_ROBOT,
                         DEFAULT_CURRENT_ROBOT);
}

// Raises when no list is loaded or the name is unlisted; "default", valid elsewhere, needs an
// entry here.
std::string getCurrentRobotTransmissionType() {
  return getGlobalRobotList()->getRobotByName(getCurrentRobotName()).transmissionType;
}
