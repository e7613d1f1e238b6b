/*
 * Joins the settings folder, the robot's name and fixed endings into paths once the program-wide
 * list accepts the name; the name keeps the caller's spelling, although the list itself compares
 * without regard to case.
 */
#include "robot/robot_data_path.h"

#include "foundation/settings/app_settings.h"
#include "robot/robot_list.h"
#include "rtl/exception.h"

std::string robotDataPath(const std::string& robotName) {
  if (!getGlobalRobotList()->isValidRobotName(robotName))
    throw Exception("(robotDataPath) Invalid robot name: " + robotName + ".");
  return getSettingsFolder() + "data/" + robotName + "/";
}

std::string robotNameToCodesFilename(const std::string& robotName) {
  if (!getGlobalRobotList()->isValidRobotName(robotName))
    throw Exception("(robotNameToCodesFilename) Invalid robot name: " + robotName + ".");
  return robotName + "-codes.txt";
}

std::string robotCodesFilePath(const std::string& robotName) {
  return robotDataPath(robotName) + robotNameToCodesFilename(robotName);
}
