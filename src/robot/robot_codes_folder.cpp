/*
 * Locates the robot codes folder and puts the shipped robot list there when none exists. The
 * existence check comes before anything is created, so an existing list leaves the folder
 * untouched.
 */
#include "robot/robot_codes_folder.h"

#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "plat/files.h"
#include "robot/robot_list.h"
#include "rtl/exception.h"
#include "shipped_robot_list.h"

std::string getRobotCodesFolder() { return getSettingsFolder() + "codes/"; }

const std::string& shippedRobotListText() {
  // Built once, on the first call; the reference stays valid until the program ends.
  static const std::string text(HUB_SHIPPED_ROBOT_LIST);
  return text;
}

bool installShippedRobotList() {
  const std::string folder = getRobotCodesFolder();
  const std::string fileName = folder + ROBOT_LIST_FILE_NAME;
  if (FileExists(fileName)) return false;
  if (!ForceDirectories(folder))
    throw Exception("(installShippedRobotList) Unable to create the robot codes folder: " + folder);
  saveStringToFile(shippedRobotListText(), fileName);
  return true;
}
