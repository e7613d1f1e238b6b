/*
 * Maps a command's style to its text and back; both directions raise on an unknown value instead
 * of falling back to a default, and the text must match in upper case.
 */
#include "robot/robot_command_details.h"

#include "rtl/exception.h"

TCommandStyle stringToCommandStyle(const std::string& text) {
  if (text == "NONE") return csNone;
  if (text == "LEGACY") return csLegacy;
  if (text == "CCJ") return csCCJ;
  throw Exception("(stringToCommandStyle) Invalid value: " + text);
}

std::string ccjCommandTypeToString(int style) {
  switch (style) {
    case csNone: return "NONE";
    case csLegacy: return "LEGACY";
    case csCCJ: return "CCJ";
  }
  throw Exception("(ccjCommandTypeToString) Invalid command type.");
}
