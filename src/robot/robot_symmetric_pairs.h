#pragma once
// The pairs of a robot's commands that mirror each other, from its companion file
// "<robot>-symmetric-commands.txt": one pair per line, two names separated by "|". Plain
// object: loaded once on the main thread, only read afterwards.
#include <string>
#include <utility>
#include <vector>

#include "foundation/text/text_splitting.h"

class TRobosapienSymmetricCommandPairs {
 public:
  // A missing file raises "(TRobosapienSymmetricCommandPairs.loadFromFile) Invalid file name:
  // <file>".
  void loadFromFile(const std::string& fileName);
  // Lines shorter than 2 characters (trimmed) and "//" lines are skipped; a line that is not
  // two names raises "(TRobosapienSymmetricCommandPairs.loadFromFile) Invalid line: <line>".
  void loadFromLines(const TDynamicStringArray& lines);

  const std::vector<std::pair<std::string, std::string>>& pairs() const { return pairs_; }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};
