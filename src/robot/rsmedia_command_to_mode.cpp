/*
 * Loads command=mode lines into a sorted array and answers lookups by scanning it.
 */
#include "robot/rsmedia_command_to_mode.h"

#include <algorithm>

#include "foundation/settings/files_folders.h"
#include "robot/robot_codes_folder.h"
#include "rtl/strings.h"
#include "rtl/sysutils.h"

TRSMediaCommandToMode::TRSMediaCommandToMode(const std::string& fileName) {
  TStringList list;
  list.SetText(loadStringFromFile(
      fileName.empty() ? getRobotCodesFolder() + RSMEDIA_COMMAND_TO_MODE_FILE_NAME : fileName));
  lines_ = sortStringArray(stringListToArray(list));
}

std::string TRSMediaCommandToMode::getModeOfCommand(const std::string& commandName) const {
  for (const std::string& line : lines_) {
    // Only the first "=" splits, so "a=b=c" gives "b=c" for "a". Lines without one are skipped,
    // and of duplicate names the first in sorted order wins.
    const size_t equals = line.find('=');
    if (equals != std::string::npos && AnsiSameText(line.substr(0, equals), commandName))
      return line.substr(equals + 1);
  }
  return "";
}
