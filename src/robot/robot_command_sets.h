#pragma once
// The named command sets of a robot, from its companion file "<robot>-sets.txt": each entry is
// a name, a comma and the members in square brackets separated by "|"; an entry may span
// several lines. Plain object: loaded once on the main thread, only read afterwards.
#include <string>

#include "foundation/text/text_splitting.h"

struct TCommandSet {
  std::string name;
  TDynamicStringArray members;  // command names; empty members are kept
};

class TRobosapienCommandSets {
 public:
  // A missing file raises "(TRobosapienCommandSets.loadFromFile) Invalid file name: <file>".
  void loadFromFile(const std::string& fileName);
  // The lines of a file, as loadFromFile reads them (companion_file_lines.h); the sets are added
  // in file order. An entry that does not parse raises.
  void loadFromLines(const TDynamicStringArray& lines);

  int getCommandSetCount() const { return int(sets_.size()); }
  // Raises "(TRobosapienCommandSets.getCommandSetByIndex) Invalid index: <i>." outside the range.
  const TCommandSet& getCommandSetByIndex(int index) const;
  // The first set of that name (exact); raises "(TRobosapienCommandSets.getCommandSetByName)
  // Invalid command set name: <name>." when none.
  const TCommandSet& getCommandSetByName(const std::string& name) const;

 private:
  void addEntry(const std::string& text);

  std::vector<TCommandSet> sets_;
};

// The invalid-set-name refusal, also raised when a set is named and there is no sets file.
[[noreturn]] void raiseInvalidCommandSetName(const std::string& name);
