#pragma once
// Which of a robot's commands may interrupt which, from its companion file
// "<robot>-advanced-interruptible.txt": one rule per line, "[sources], [interrupters]" with
// members "COMMAND:<name>" or "SET:<set name>" separated by "|", or the line
// STOP_COMMAND_INTERRUPTS_ALL. Plain object: loaded once on the main thread, only read after.
#include <string>
#include <vector>

#include "foundation/text/text_splitting.h"
#include "robot/robot_command_sets.h"

struct TCommandAdvancedInterruptible {
  TDynamicStringArray sourceCommands;
  TDynamicStringArray interruptingCommands;
};

class TRobosapienAdvancedInterruptible {
 public:
  // A missing file raises "(TRobosapienAdvancedInterruptible.loadFromFile) Invalid file name:
  // <file>". commandSets may be nullptr (no sets file): a SET member then raises.
  void loadFromFile(const std::string& fileName, const TRobosapienCommandSets* commandSets);
  // "//" lines are skipped; every other line, an empty one included, must be a rule or the
  // STOP_COMMAND_INTERRUPTS_ALL line, else it raises. A member without a known prefix empties
  // its list, and an empty list raises.
  void loadFromLines(const TDynamicStringArray& lines, const TRobosapienCommandSets* commandSets);

  const std::vector<TCommandAdvancedInterruptible>& rules() const { return rules_; }
  bool stopCommandInterruptsAll() const { return stopCommandInterruptsAll_; }

 private:
  std::vector<TCommandAdvancedInterruptible> rules_;
  bool stopCommandInterruptsAll_ = false;
};
