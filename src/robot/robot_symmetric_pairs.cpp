/*
 * Turns companion-file lines into name pairs and appends them to those already held, so a second
 * load adds to the first, and a line that raises leaves the pairs read before it in place.
 */
#include "robot/robot_symmetric_pairs.h"

#include "foundation/text/text_filters.h"
#include "robot/companion_file_lines.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

void TRobosapienSymmetricCommandPairs::loadFromFile(const std::string& fileName) {
  loadFromLines(readCompanionFile(fileName, "TRobosapienSymmetricCommandPairs.loadFromFile"));
}

void TRobosapienSymmetricCommandPairs::loadFromLines(const TDynamicStringArray& lines) {
  for (const std::string& raw : lines) {
    const std::string line = Trim(raw);
    if (line.size() < 2 || isCommentLine(line)) continue;
    const TDynamicStringArray names = splitCompanionList(line);
    if (names.size() != 2)
      throw Exception("(TRobosapienSymmetricCommandPairs.loadFromFile) Invalid line: " + line);
    pairs_.emplace_back(names[0], names[1]);
  }
}
