/*
 * Reads named command sets and looks them up. loadFromLines joins lines until an entry is closed
 * by "]", addEntry splits it into a name and members and appends it, and the getters return
 * references into that same list, so they are only good while no further set is added.
 */
#include "robot/robot_command_sets.h"

#include "foundation/text/regexpr_holder.h"
#include "foundation/text/text_filters.h"
#include "robot/companion_file_lines.h"
#include "rtl/exception.h"
#include "rtl/strings.h"
#include "rtl/sysutils.h"

namespace {
constexpr const char* kCommandSetsReader = "TRobosapienCommandSets.loadFromFile";
}

void raiseInvalidCommandSetName(const std::string& name) {
  throw Exception("(TRobosapienCommandSets.getCommandSetByName) Invalid command set name: " + name +
                  ".");
}

void TRobosapienCommandSets::loadFromFile(const std::string& fileName) {
  loadFromLines(readCompanionFile(fileName, kCommandSetsReader));
}

void TRobosapienCommandSets::loadFromLines(const TDynamicStringArray& lines) {
  std::string entry;
  for (const std::string& line : lines) {
    if (isCommentLine(Trim(line))) continue;
    if (!entry.empty()) entry += ' ';
    // An entry may span lines: "moves, [walk |" and "turn]" become "moves, [walk | turn]"; comment
    // lines in between are left out.
    entry += replaceLineBreaksWithSpaces(line, false);
    if (entry.find(']') == std::string::npos) continue;
    addEntry(entry);
    entry.clear();
  }
  // An entry still open at the end never got its "]"; blank lines alone are no entry.
  if (!Trim(entry).empty()) addEntry(entry);
}

void TRobosapienCommandSets::addEntry(const std::string& text) {
  // The first group is greedy, so the name runs to the last comma that stands before a bracketed
  // list.
  IPtr<TRegExprHolder> expression(new TRegExprHolder("(?si)(.*)\\,\\s*\\[(.*)\\]"));
  if (!expression->exec(text))
    throw Exception(std::string("(") + kCommandSetsReader +
                    ") Invalid string, will not parse: " + text);
  if (expression->getSubExprCount() != 2)
    throw Exception(std::string("(") + kCommandSetsReader +
                    ") Invalid number of fields found in string during parsing: " + text);
  std::string name, members;
  expression->getMatch(1, name);
  expression->getMatch(2, members);
  sets_.push_back({Trim(name), splitCompanionList(members)});
}

const TCommandSet& TRobosapienCommandSets::getCommandSetByIndex(int index) const {
  if (index < 0 || index >= getCommandSetCount())
    throw Exception(
        "(TRobosapienCommandSets.getCommandSetByIndex) Invalid index: " + IntToStr(index) + ".");
  return sets_[size_t(index)];
}

const TCommandSet& TRobosapienCommandSets::getCommandSetByName(const std::string& name) const {
  // Names are compared with their case, and of two sets with the same name the first one is found.
  for (const TCommandSet& set : sets_)
    if (set.name == name) return set;
  // This call always throws, so no return has to follow.
  raiseInvalidCommandSetName(name);
}
