// Feeds arbitrary texts to the readers of a robot's companion files (command sets, symmetric
// pairs, interruptible rules, with and without sets): any input must end in a refusal (an
// Exception) or the loaded entries, never in a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "robot/companion_file_lines.h"
#include "robot/robot_advanced_interruptible.h"
#include "robot/robot_command_sets.h"
#include "robot/robot_symmetric_pairs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TDynamicStringArray lines =
      companionFileLines(std::string(reinterpret_cast<const char*>(data), size));
  TRobosapienCommandSets sets;
  const bool setsRead = !fuzz::raises([&] { sets.loadFromLines(lines); });
  for (int i = 0; i < sets.getCommandSetCount(); ++i)
    sets.getCommandSetByName(sets.getCommandSetByIndex(i).name);
  fuzz::raises([&] { TRobosapienSymmetricCommandPairs().loadFromLines(lines); });
  fuzz::raises([&] { TRobosapienAdvancedInterruptible().loadFromLines(lines, nullptr); });
  if (setsRead)
    fuzz::raises([&] { TRobosapienAdvancedInterruptible().loadFromLines(lines, &sets); });
  return 0;
}
