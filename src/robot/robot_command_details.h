#pragma once
// One robot command and one command group (the panel or tab that holds commands) of a robot's
// vocabulary, with the texts of a command's style. Plain data: built while the command tables
// load (main thread), only read afterwards, from any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/text/enumeration_texts.h"
#include "foundation/text/text_splitting.h"

enum TCommandStyle { csNone, csLegacy, csCCJ };

// "NONE", "LEGACY", "CCJ" exactly; others raise "(stringToCommandStyle) Invalid value: <text>".
TCommandStyle stringToCommandStyle(const std::string& text);
// The texts back; any other value raises "(ccjCommandTypeToString) Invalid command type.".
std::string ccjCommandTypeToString(int style);

inline constexpr TColor COMMAND_GROUP_DEFAULT_COLOR = 0xC0C0C0;  // silver

struct TCommandDetails {
  std::string name;
  int32_t defaultWaitTime = -1;
  std::string title;  // the button caption
  TDynamicStringArray voiceRecoPhrases;
  std::string groupName;
  int32_t groupColumnNumber = -1;  // 0-based
  bool interruptible = false;
  std::string specialUsageLabel;
  int32_t repeatCount = 1;  // -1: repeats until another command replaces it
  bool voiceEnable = true;
  TCommandStyle style = csLegacy;
  std::string notes;
  std::string ccjType;  // "HTTP", "RUN_PROGRAM", "PYTHON_SCRIPT", "GENERIC" or empty

  bool operator==(const TCommandDetails&) const = default;
};

struct TCommandGroupDetails {
  std::string name;
  std::string title;
  int32_t numberOfColumns = -1;
  TDynamicStringArray columnHeaderLabels;
  TColor color = COMMAND_GROUP_DEFAULT_COLOR;
  std::string voiceControlTabTitle;
  std::string bitmapFileName;
  std::string voiceRecoPhrase;             // upper case when read from a codes file
  std::vector<int32_t> commandsPerColumn;  // one count per column, counted as commands are added
  int32_t largestColumnCount = 0;
  std::string notes;

  bool operator==(const TCommandGroupDetails&) const = default;
};
