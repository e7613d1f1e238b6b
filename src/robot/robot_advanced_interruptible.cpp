/*
 * Turns the lines of a robot's interruption file into rules of plain command names. Each rule line
 * is split by a regular expression into two bracketed lists, and resolveMembers flattens them,
 * replacing a set by its members, so the command sets have to be loaded before this runs. The
 * names are copied and are not checked against the robot's commands here. Rules are appended in
 * file order, and the first bad line raises, with the rules before it already stored.
 */
#include "robot/robot_advanced_interruptible.h"

#include "foundation/text/regexpr_holder.h"
#include "foundation/text/text_filters.h"
#include "robot/companion_file_lines.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

constexpr const char* kReader = "(TRobosapienAdvancedInterruptible.loadFromFile) ";
constexpr std::string_view kCommandPrefix = "COMMAND:";
constexpr std::string_view kSetPrefix = "SET:";

// The command names of a list's members in order; a member of neither kind empties the list.
TDynamicStringArray resolveMembers(const std::string& list, const TRobosapienCommandSets* sets) {
  // With a set arms holding wave and grab, "COMMAND:walk | SET:arms" gives walk, wave, grab;
  // duplicates are kept.
  TDynamicStringArray names;
  for (const std::string& member : splitCompanionList(list)) {
    // Prefixes are matched with their case, so "command:walk" counts as neither kind.
    if (startsWith(member, kCommandPrefix, true)) {
      names.push_back(Trim(member.substr(kCommandPrefix.size())));
    } else if (startsWith(member, kSetPrefix, true)) {
      const std::string setName = Trim(member.substr(kSetPrefix.size()));
      if (sets == nullptr) raiseInvalidCommandSetName(setName);
      const TDynamicStringArray& members = sets->getCommandSetByName(setName).members;
      names.insert(names.end(), members.begin(), members.end());
    } else {
      // Names already gathered are dropped too, so the caller's empty check refuses the whole line
      // instead of keeping half a rule.
      names.clear();
      break;
    }
  }
  return names;
}

}  // namespace

void TRobosapienAdvancedInterruptible::loadFromFile(const std::string& fileName,
                                                    const TRobosapienCommandSets* commandSets) {
  loadFromLines(readCompanionFile(fileName, "TRobosapienAdvancedInterruptible.loadFromFile"),
                commandSets);
}

void TRobosapienAdvancedInterruptible::loadFromLines(const TDynamicStringArray& lines,
                                                     const TRobosapienCommandSets* commandSets) {
  IPtr<TRegExprHolder> expression(new TRegExprHolder("(?si)\\[(.*)\\]\\,\\s*\\[(.*)\\]"));
  for (const std::string& raw : lines) {
    const std::string line = Trim(raw);
    if (isCommentLine(line)) continue;
    // Has to be tested before the expression, which this line without brackets would not match.
    if (line == "STOP_COMMAND_INTERRUPTS_ALL") {
      stopCommandInterruptsAll_ = true;
      continue;
    }
    if (!expression->exec(line))
      throw Exception(std::string(kReader) + "Invalid string, will not parse: " + line);
    if (expression->getSubExprCount() != 2)
      throw Exception(std::string(kReader) +
                      "Invalid number of fields found in string during parsing: " + line);
    std::string sources, interrupters;
    expression->getMatch(1, sources);
    expression->getMatch(2, interrupters);
    TCommandAdvancedInterruptible rule;
    rule.sourceCommands = resolveMembers(sources, commandSets);
    if (rule.sourceCommands.empty())
      throw Exception(std::string(kReader) + "Invalid source members in line: " + line);
    rule.interruptingCommands = resolveMembers(interrupters, commandSets);
    if (rule.interruptingCommands.empty())
      throw Exception(std::string(kReader) + "Invalid interrupting members in line: " + line);
    rules_.push_back(std::move(rule));
  }
}
