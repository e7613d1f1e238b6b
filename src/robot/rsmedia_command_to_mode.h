#pragma once
// The mode each command of the RS Media robot needs, from "rsmedia_v1-command-to-mode.txt":
// lines command=mode, kept as they are, sorted. Plain object: loaded once on the main thread,
// only read afterwards.
#include <string>

#include "foundation/text/text_splitting.h"

inline constexpr const char* RSMEDIA_COMMAND_TO_MODE_FILE_NAME = "rsmedia_v1-command-to-mode.txt";

class TRSMediaCommandToMode {
 public:
  // Loads the file at once (empty: the file of that name in the codes folder); a missing file
  // raises.
  explicit TRSMediaCommandToMode(const std::string& fileName = "");

  // The text after the "=" of the line whose name matches without regard to case; "" when none.
  std::string getModeOfCommand(const std::string& commandName) const;

 private:
  TDynamicStringArray lines_;
};
