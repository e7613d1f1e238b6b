/*
 * Holds one robot's commands and command groups in memory and answers lookups by name, label,
 * voice phrase and index. The entries come from an infrared codes file or from the data store's
 * tables, and both ways end in addGroup and addCommand, which check them; a group has to be added
 * before its commands. Loading then sorts the commands, logs missing special usage labels, reads
 * the optional companion files and refuses command names in them that do not exist. Lookups return
 * pointers and references into the object's own entries, so they last no longer than it does. One
 * shared instance serves the whole program and must be initialized before it is fetched.
 */
#include "robot/robosapien_commands.h"

#include <algorithm>

#include "foundation/csv/global_dataset_manager.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "foundation/text/text_filters.h"
#include "foundation/text/vocabulary.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "robot/robot_codes_file.h"
#include "robot/robot_codes_folder.h"
#include "robot/robot_list.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/strings.h"
#include "rtl/sysutils.h"

namespace {

constexpr const char* kValidate =
    "(TRobosapienCommands.validateCommandDetails) Invalid command line, ";

// The holder is created on first use and stays empty until initializeGlobalRobosapienCommands
// fills it.
IPtr<IRobosapienCommands>& globalCommands() {
  static IPtr<IRobosapienCommands> commands;
  return commands;
}

// Ignores case, as the name lookups do, so names that differ only in case count as equal when
// sorting.
bool byName(const TCommandDetails* a, const TCommandDetails* b) {
  return AnsiCompareText(a->name, b->name) < 0;
}

// --- values of the data store's rows ---

std::string textOf(const TJvCsvDatasetRowMirror& row, const char* field) {
  // A null field becomes the empty text, so the callers need to test for blank only.
  return VarToStrDef(row.getFieldValue(field), "");
}

// The parameter empty is the result for a blank field, which lets each caller tell "not given"
// from a real 0. For example " 3 " gives 3, a blank field gives empty, and "3x" raises
// EConvertError.
int32_t integerOf(const TJvCsvDatasetRowMirror& row, const char* field, int32_t empty) {
  const std::string text = Trim(textOf(row, field));
  if (text.empty()) return empty;
  if (!isIntegerString(text)) throw EConvertError("'" + text + "' is not a valid integer value");
  return StrToInt(text);
}

bool booleanOf(const TJvCsvDatasetRowMirror& row, const char* field) {
  const Variant value = row.getFieldValue(field);
  // A blank field means false and is settled here, before variantToBoolean has to interpret it.
  if (Trim(VarToStrDef(value, "")).empty()) return false;
  return variantToBoolean(value);
}

TCommandGroupDetails groupFromRow(const TJvCsvDatasetRowMirror& row) {
  TCommandGroupDetails group;
  group.name = textOf(row, "NAME");
  group.title = textOf(row, "TITLE");
  // A blank count becomes -1, which addGroup refuses.
  group.numberOfColumns = integerOf(row, "NUMBER_OF_COLUMNS", -1);
  // Blank headers are skipped, and addGroup wants exactly as many labels as columns. A row with
  // NUMBER_OF_COLUMNS 2 and one header filled is therefore refused, and so is any row asking for
  // more than three columns.
  for (const char* field : {"COLUMN_ONE_HEADER", "COLUMN_TWO_HEADER", "COLUMN_THREE_HEADER"}) {
    const std::string label = Trim(textOf(row, field));
    if (!label.empty()) group.columnHeaderLabels.push_back(label);
  }
  const std::string color = Trim(textOf(row, "COLOR"));
  // A blank color leaves the group's default in place.
  if (!color.empty()) group.color = stringToColor(color);
  group.voiceControlTabTitle = textOf(row, "VOICE_CONTROL_TAB_TITLE");
  group.bitmapFileName = textOf(row, "FILE_VSI_BITMAP_FILE_NAME");
  group.voiceRecoPhrase = textOf(row, "VOICE_RECO_PHRASE");
  group.notes = textOf(row, "NOTES");
  return group;
}

TCommandDetails commandFromRow(const TJvCsvDatasetRowMirror& row) {
  TCommandDetails command;
  command.name = textOf(row, "NAME");
  // -1 marks a wait time that was not given; unlike the column number, addCommand does not check
  // it.
  command.defaultWaitTime = integerOf(row, "DEFAULT_WAIT_TIME", -1);
  command.title = textOf(row, "TITLE");
  // One field carries several phrases separated by "|".
  command.voiceRecoPhrases = splitStringToArray(Trim(textOf(row, "VOICE_RECO_PHRASE")), '|', false);
  command.groupName = textOf(row, "GROUP_NAME");
  // A blank column number becomes -1, which addCommand refuses.
  command.groupColumnNumber = integerOf(row, "GROUP_COLUMN_NUMBER", -1);
  command.interruptible = booleanOf(row, "INTERRUPTIBLE");
  command.specialUsageLabel = textOf(row, "SPECIAL_USAGE_LABEL");
  // A blank repeat count means 1, whereas -1 is a value of its own that addCommand accepts.
  command.repeatCount = integerOf(row, "REPEAT_COUNT", 1);
  command.voiceEnable = booleanOf(row, "VOICE_ENABLE");
  command.style = csCCJ;
  command.notes = textOf(row, "NOTES");
  command.ccjType = textOf(row, "COMMAND_TYPE");
  return command;
}

}  // namespace

// The companion files are found by the robot's name alone: a robot named "abc" has its command
// sets in "abc-sets.txt".
std::string commandSetsFileName(const std::string& robotName) { return robotName + "-sets.txt"; }
std::string symmetricCommandsFileName(const std::string& robotName) {
  return robotName + "-symmetric-commands.txt";
}
std::string advancedInterruptibleFileName(const std::string& robotName) {
  return robotName + "-advanced-interruptible.txt";
}

// --- construction and loading ---

TRobosapienCommands::TRobosapienCommands(const std::string& robotName,
                                         const std::string& codesFileName,
                                         IPtr<IAuxCommandDetailsRepository> repository)
    : TRobosapienCommands(robotName, codesFileName, true, std::move(repository)) {}

// The order matters: the companion files' names can be checked only once the commands are loaded.
// An exception from any step leaves no object behind. With load false both tables start empty, to
// be filled later.
TRobosapienCommands::TRobosapienCommands(const std::string& robotName,
                                         const std::string& codesFileName, bool load,
                                         IPtr<IAuxCommandDetailsRepository> repository)
    : robotName_(robotName), codesFileName_(codesFileName), repository_(std::move(repository)) {
  if (!load) return;
  loadFromFile(codesFileName_);
  loadCompanionFiles();
  checkCompanionCommandNames();
}

IPtr<TRobosapienCommands> TRobosapienCommands::createEmpty(const std::string& robotName,
                                                           const std::string& codesFileName) {
  // The null repository is not touched here, since nothing is loaded; a later table load would use
  // the global repository instead.
  return new TRobosapienCommands(robotName, codesFileName, false, nullptr);
}

void TRobosapienCommands::loadFromFile(const std::string& fileName) {
  // The robot's transmission type chooses the source. For the CCJ type the commands come from the
  // data store's tables, and fileName serves only in the messages and the log.
  const std::string type = getGlobalRobotList()->getRobotByName(robotName_).transmissionType;
  if (type == ROBOT_TRANSMISSION_INFRARED)
    LoadInfraredCommands(fileName);
  else if (type == ROBOT_TRANSMISSION_CCJ)
    loadCsvTables();
  else
    throw Exception(
        "(TRobosapienCommands.LoadFromFile) Don't know how to load commands with the "
        "transmission type of: " +
        type);
  // Having no commands at all is an error, even when the groups loaded without trouble.
  if (commands_.empty())
    throw Exception(
        "(TRobosapienCommands.LoadFromFile) There are no robot commands in the command codes "
        "file: " +
        fileName);
  // From here on indexes follow the name order, and lookups that return the first match search in
  // that order.
  sortCommands();
  logMissingSpecialUsageLabels(fileName);
}

void TRobosapienCommands::LoadInfraredCommands(const std::string& fileName) {
  const std::unique_ptr<TStringList> lines =
      loadStringListWithIncludes(getRobotCodesFolder(), fileName);
  // Catches only a file without lines. One whose lines are all skipped passes here and is refused
  // by loadFromFile for having no commands.
  if (lines->Count() == 0)
    throw Exception("(TRobosapienCommands.LoadInfraredCommands) Robosapien command file is empty.");
  loadCodesLines(stringListToArray(*lines));
}

void TRobosapienCommands::loadCodesLines(const TDynamicStringArray& lines) {
  // codesLineKind leaves the part of the line that the parser needs in rest, so it must run before
  // either parser.
  std::string rest;
  for (const std::string& line : lines) {
    switch (codesLineKind(line, rest)) {
      case clkSkip: break;
      // A group takes effect at once, so its line has to stand above the item lines that name it.
      case clkGroup: addGroup(parseGroupLine(rest)); break;
      case clkItem: addCommand(parseItemLine(rest)); break;
    }
  }
}

void TRobosapienCommands::loadCsvTables() {
  if (frmD == nullptr)
    throw Exception(
        "(TRobosapienCommands.LoadFromFile) The global dataset manager does not exist.");
  // A repository handed to the constructor takes precedence over the global one.
  IPtr<IAuxCommandDetailsRepository> repository =
      repository_ ? repository_ : getAuxCommandDetailsRepository();
  // The loop below moves the shared datasets from command to command, so attached controls are
  // switched off meanwhile. Both ways out of the try block must switch them on again.
  frmD->disableAllDatasetControls();
  try {
    // Groups are loaded first because addCommand looks up each command's group.
    const std::unique_ptr<TJvCsvDatasetMirror> groups = frmD->jvdsetGroups->createMirror(true);
    for (int i = 0; i < groups->getRowCount(); ++i) addGroup(groupFromRow(groups->getRowMirror(i)));
    TDynamicStringArray names;
    // A custom filter left on the dataset could hide commands from the list of names.
    frmD->jvdsetCommands->clearCustomFilter(false);
    frmD->jvdsetCommands->getAllValuesForField_strings("NAME", true, names);
    for (const std::string& name : names) {
      if (Trim(name).empty()) continue;
      // Selecting comes before everything else in the pass, because COMMAND_TYPE is read from the
      // dataset's current record.
      frmD->selectCommand(name);
      const std::string type = frmD->jvdsetCommands->FieldByName("COMMAND_TYPE")->AsString();
      // The repository keeps the entry and aux only borrows it; it is fetched anew for each
      // command.
      TCommandDetailsAuxiliary* aux = repository->getItemByIndex(repository->add(name, type));
      aux->commandRow = frmD->jvdsetCommands->getRecord_direct("NAME", name, true);
      aux->parameterRows = frmD->jvdsetCommandParameters->createMirror(true);
      aux->variableRows = frmD->jvdsetCommandVariables->createMirror(true);
      aux->tagRows = frmD->jvdsetCommandTags->createMirror(true);
      // The definitions are kept in a dataset chosen by the command's type, unlike the parameters,
      // variables and tags.
      aux->definitionRows = frmD->getCommandDefinitionsDataset(type)->createMirror(true);
      // The command is built from the row just stored in the repository, so both describe the same
      // record.
      addCommand(commandFromRow(*aux->commandRow));
    }
  } catch (...) {
    frmD->enableAllDatasetControls();
    throw;
  }
  frmD->enableAllDatasetControls();
}

void TRobosapienCommands::addGroup(TCommandGroupDetails group) {
  // Table rows pass through here too, so a message naming parseGroupLine does not prove that a
  // codes file was read.
  static const std::string prefix = "(TRobosapienCommands.parseGroupLine) Invalid group line, ";
  if (group.numberOfColumns < 1)
    throw Exception(prefix +
                    "number of columns cannot be less than one, group name: " + group.name);
  if (int(group.columnHeaderLabels.size()) != group.numberOfColumns)
    throw Exception(prefix +
                    "number of columns does not match the number of column header labels, group "
                    "name: " +
                    group.name);
  // A group without a picture names none; a named one must be installed.
  if (!group.bitmapFileName.empty()) {
    const std::string path = getExeFolder() + "graphics/" + group.bitmapFileName;
    if (!FileExists(path))
      throw Exception(
          "(TRobosapienCommands.parseGroupLine) Invalid command bitmap filename, group name: " +
          group.name + CRLF + "Bitmap file name: " + path);
  }
  // One counter for each column, starting at zero. addCommand indexes this vector by column
  // number, so its size must stay equal to numberOfColumns.
  group.commandsPerColumn.assign(size_t(group.numberOfColumns), 0);
  group.largestColumnCount = 0;
  // Each group is allocated on its own, so pointers from findGroup stay valid while groups_ grows.
  groups_.push_back(std::make_unique<TCommandGroupDetails>(std::move(group)));
}

// Makes all its checks before changing anything, so a refused command leaves the group's counters
// as they were. Names are not compared with those already present.
void TRobosapienCommands::addCommand(TCommandDetails command) {
  TCommandGroupDetails* group = findGroup(command.groupName);
  if (group == nullptr)
    throw Exception(
        std::string(kValidate) +
        "command group given in ITEM line does not exist, command name: " + command.name);
  // Columns count from zero: a group with two columns accepts 0 and 1.
  if (command.groupColumnNumber < 0 || command.groupColumnNumber >= group->numberOfColumns)
    throw Exception(std::string(kValidate) +
                    "command group column number given in ITEM line is not valid, command name: " +
                    command.name);
  // Together with the next check this allows -1 to 10, and 0 is among the accepted values.
  if (command.repeatCount < -1)
    throw Exception(std::string(kValidate) +
                    "repeat count is negative, but not -1, command name: " + command.name);
  if (command.repeatCount > 10)
    throw Exception(std::string(kValidate) +
                    "repeat count is greater than 10, command name: " + command.name);
  // Keeps the column heights current as commands arrive. Commands put into columns 0, 0 and 1 of a
  // two-column group leave the counts 2 and 1 and a largest count of 2.
  int32_t& count = group->commandsPerColumn[size_t(command.groupColumnNumber)];
  ++count;
  group->largestColumnCount = std::max(group->largestColumnCount, count);
  commands_.push_back(std::make_unique<TCommandDetails>(std::move(command)));
}

void TRobosapienCommands::sortCommands() {
  // A stable sort keeps commands whose names differ only in case in their loading order, so
  // findCommand goes on returning the one loaded first.
  std::stable_sort(commands_.begin(), commands_.end(),
                   [](const auto& a, const auto& b) { return byName(a.get(), b.get()); });
}

// A missing label does not stop the loading. It is only logged, and the lookup that needs the
// label raises later.
void TRobosapienCommands::logMissingSpecialUsageLabels(const std::string& fileName) {
  static const char* const kLabels[] = {
      "ignore_on", "ignore_off",       "test",  "noisy_robot", "stop", "sleep", "wake_up",
      "wait",      "wait_for_trigger", "guard", "reset"};
  std::string missing;
  for (const char* label : kLabels)
    if (!hasSpecialUsageLabel(label)) missing += std::string(CRLF) + label;
  // With nothing missing no log is written, and one from an earlier run is left as it is.
  if (missing.empty()) return;
  saveStringToFile(
      "The following special usage commands were missingfrom the robot command file named: " +
          std::string(CRLF) + "--> " + fileName + CRLF + missing,
      GetAppTempFolder() + MISSING_SPECIAL_USAGE_LOG_FILE_NAME);
}

// Each companion file is optional. When one is absent its pointer stays null, and code that uses
// it has to test for that.
void TRobosapienCommands::loadCompanionFiles() {
  const std::string folder = getRobotCodesFolder();
  const std::string setsFile = folder + commandSetsFileName(robotName_);
  const std::string pairsFile = folder + symmetricCommandsFileName(robotName_);
  const std::string interruptibleFile = folder + advancedInterruptibleFileName(robotName_);
  if (FileExists(setsFile)) {
    sets_ = std::make_unique<TRobosapienCommandSets>();
    sets_->loadFromFile(setsFile);
  }
  if (FileExists(pairsFile)) {
    pairs_ = std::make_unique<TRobosapienSymmetricCommandPairs>();
    pairs_->loadFromFile(pairsFile);
  }
  if (FileExists(interruptibleFile)) {
    interruptible_ = std::make_unique<TRobosapienAdvancedInterruptible>();
    // The rules are given the command sets, so the sets file must be loaded first; the pointer is
    // null when there is no such file.
    interruptible_->loadFromFile(interruptibleFile, sets_.get());
  }
  // Only the RS Media robot has a mode table: without the file no command has a mode.
  const std::string modesFile = folder + RSMEDIA_COMMAND_TO_MODE_FILE_NAME;
  if (FileExists(modesFile)) modes_ = std::make_unique<TRSMediaCommandToMode>(modesFile);
}

// Collects every unknown name before raising, so one report covers all three companion files and
// they can be corrected in one go.
void TRobosapienCommands::checkCompanionCommandNames() {
  const std::string folder = getRobotCodesFolder();
  bool unknown = false;
  // Appends to the report and sets the shared flag. A name that is wrong in several places is
  // listed once for each.
  auto check = [&](std::string& report, const TDynamicStringArray& names) {
    for (const std::string& name : names)
      if (!isValidCommand(name)) {
        report += std::string(CRLF) + "     " + name;
        unknown = true;
      }
  };
  std::string report = "INVALID COMMAND NAMES FOUND IN DANCE DATA FILES REPORT. " +
                       DateToStr(Date()) + CRLF + CRLF + "Command sets file: " + folder +
                       commandSetsFileName(robotName_);
  if (sets_)
    for (int i = 0; i < sets_->getCommandSetCount(); ++i)
      check(report, sets_->getCommandSetByIndex(i).members);
  if (pairs_) {
    report += std::string(CRLF) + CRLF + "Symmetric Pairs file: " + folder +
              symmetricCommandsFileName(robotName_);
    for (const auto& [first, second] : pairs_->pairs()) check(report, {first, second});
  }
  if (interruptible_) {
    report += std::string(CRLF) + CRLF + "Advanced Interruptibles file: " + folder +
              advancedInterruptibleFileName(robotName_);
    for (const TCommandAdvancedInterruptible& rule : interruptible_->rules()) {
      check(report, rule.sourceCommands);
      check(report, rule.interruptingCommands);
    }
  }
  // The report text is built in any case but thrown away when all names are known.
  if (!unknown) return;
  const std::string reportFile = folder + INVALID_COMMAND_NAMES_REPORT_FILE_NAME;
  // Written before the exception is raised, because the message sends the reader to this file.
  saveStringToFile(report + CRLF, reportFile);
  throw Exception(
      "(TRobosapienCommands.Create) Invalid command file names found in some of the data "
      "files.  See the error log: " +
      reportFile + ".");
}

// --- writing ---

std::string TRobosapienCommands::getCodesFileText() const {
  std::vector<const TCommandGroupDetails*> groups;
  for (const auto& group : groups_) groups.push_back(group.get());
  std::vector<const TCommandDetails*> commands;
  for (const auto& command : commands_) commands.push_back(command.get());
  // Sorts a list of pointers, so the object itself is unchanged. The sort is needed because
  // commands added through loadCodesLines alone are still in loading order; groups are written in
  // the order they were added.
  std::stable_sort(commands.begin(), commands.end(), byName);
  return codesFileText(groups, commands);
}

void TRobosapienCommands::saveToFile(const std::string& fileName) {
  // The previous file is kept beside the new one, "codes.txt" as "codes.~txt", and false lets the
  // copy replace an older backup. If the copy fails the exception comes before the original is
  // overwritten.
  if (FileExists(fileName) && !CopyFile(fileName, ChangeFileExt(fileName, ".~txt"), false))
    throw Exception("(TRobosapienCommands.saveToFile) Unable to copy the previous command file: " +
                    fileName);
  saveStringToFile(getCodesFileText(), fileName);
}

// --- reading ---

TCommandGroupDetails* TRobosapienCommands::findGroup(const std::string& name) {
  // Ignores case and returns the first match, or null if there is none; groups_ still owns the
  // result.
  for (const auto& group : groups_)
    if (AnsiSameText(group->name, name)) return group.get();
  return nullptr;
}

const TCommandDetails* TRobosapienCommands::findCommand(const std::string& name) {
  // Null means that there is no such command; getCommandByName is the variant that raises.
  for (const auto& command : commands_)
    if (AnsiSameText(command->name, name)) return command.get();
  return nullptr;
}

int TRobosapienCommands::getRSMediaModeOfCommand(const std::string& name) {
  // A missing mode table and a command that the table does not list give the same answer.
  if (!modes_) return RSMEDIA_MODE_NONE;
  const std::string mode = modes_->getModeOfCommand(name);
  return mode.empty() ? RSMEDIA_MODE_NONE : int(stringToRSMediaMode(mode));
}

const TCommandDetails& TRobosapienCommands::getCommandByName(const std::string& name) {
  if (const TCommandDetails* command = findCommand(name)) return *command;
  throw Exception("(TRobosapienCommands.getCommandByName) Invalid command name: " + name);
}

const TCommandDetails* TRobosapienCommands::findCommandByVoicePhrase(const std::string& phrase) {
  // The search runs on after a match, so when several commands share a phrase the last one in the
  // list is returned. The name and label lookups return the first.
  const TCommandDetails* found = nullptr;
  for (const auto& command : commands_)
    if (isStringInArray(phrase, command->voiceRecoPhrases, true)) found = command.get();
  return found;
}

const TCommandDetails* TRobosapienCommands::findCommandBySpecialUsageLabel(
    const std::string& label) {
  // Labels are compared exactly, including case, unlike names. An empty label would match the
  // first command that has none.
  for (const auto& command : commands_)
    if (command->specialUsageLabel == label) return command.get();
  return nullptr;
}

bool TRobosapienCommands::hasSpecialUsageLabel(const std::string& label) {
  return findCommandBySpecialUsageLabel(label) != nullptr;
}

const TCommandGroupDetails& TRobosapienCommands::getGroupByName(const std::string& name) {
  if (const TCommandGroupDetails* group = findGroup(name)) return *group;
  throw Exception("(TRobosapienCommands.validateCommandGroupIndex) Invalid command group index.");
}

const TCommandGroupDetails* TRobosapienCommands::findGroupByVoicePhrase(const std::string& phrase) {
  // A group without a voice control tab title is passed over even if its phrase matches. The
  // phrase must match exactly.
  for (const auto& group : groups_)
    if (!group->voiceControlTabTitle.empty() && group->voiceRecoPhrase == phrase)
      return group.get();
  return nullptr;
}

const TCommandGroupDetails& TRobosapienCommands::getCommandGroupDetailsByName(
    const std::string& name) {
  if (const TCommandGroupDetails* group = findGroup(name)) return *group;
  throw Exception(
      "(TRobosapienCommands.getCommandGroupDetailsByIndex) Invalid group name: " + name + ".");
}

std::vector<const TCommandDetails*> TRobosapienCommands::getCommandsOfGroup(
    const std::string& group) {
  std::vector<const TCommandDetails*> found;
  // The result keeps the order of commands_ and is empty for an unknown group, which is not
  // treated as an error.
  for (const auto& command : commands_)
    if (AnsiSameText(command->groupName, group)) found.push_back(command.get());
  return found;
}

std::vector<const TCommandDetails*> TRobosapienCommands::getVoiceEnabledCommandsOfGroup(
    const std::string& group) {
  std::vector<const TCommandDetails*> found = getCommandsOfGroup(group);
  std::erase_if(found, [](const TCommandDetails* command) { return !command->voiceEnable; });
  return found;
}

const TCommandDetails& TRobosapienCommands::getCommandDetailsByIndex(int index) {
  // Valid indexes run from 0 to the count less one. They are positions in the sorted list, so
  // another load may give a command a different index.
  if (index < 0 || index >= getCommandCount())
    throw Exception(
        "(TRobosapienCommands.getCommandDetailsByIndex) Invalid index: " + IntToStr(index) + ".");
  return *commands_[size_t(index)];
}

const TCommandGroupDetails& TRobosapienCommands::getCommandGroupDetailsByIndex(int index) {
  // Group indexes follow the loading order, because groups are never sorted.
  if (index < 0 || index >= getGroupCount())
    throw Exception("(TRobosapienCommands.getCommandGroupDetailsByIndex) Invalid index: " +
                    IntToStr(index) + ".");
  return *groups_[size_t(index)];
}

TDynamicStringArray TRobosapienCommands::getCommandNames() {
  TDynamicStringArray names;
  // Position i here is the same command as position i in getCommandTitles and index i in
  // getCommandDetailsByIndex.
  for (const auto& command : commands_) names.push_back(command->name);
  return names;
}

TDynamicStringArray TRobosapienCommands::getCommandTitles() {
  TDynamicStringArray titles;
  for (const auto& command : commands_) titles.push_back(command->title);
  return titles;
}

std::string TRobosapienCommands::getStopCommandName() {
  // Raises when no command carries the "stop" label, since loading only logs that case.
  return getCommandNameBySpecialUsageLabel("stop");
}

std::string TRobosapienCommands::getLongestCommandName() {
  return getLongestString(getCommandNames());
}

std::string TRobosapienCommands::getLongestGroupName() {
  TDynamicStringArray names;
  for (const auto& group : groups_) names.push_back(group->name);
  return getLongestString(names);
}

// The raising counterpart of hasSpecialUsageLabel, for callers that cannot go on without the
// command.
std::string TRobosapienCommands::getCommandNameBySpecialUsageLabel(const std::string& label) {
  if (const TCommandDetails* command = findCommandBySpecialUsageLabel(label)) return command->name;
  throw Exception(
      "(TRobosapienCommands.getCommandNameBySpecialUsageLabel) There is no command that is "
      "marked with the special usage label of \"" +
      label + "\"");
}

bool TRobosapienCommands::isValidCommand(const std::string& name) {
  return findCommand(name) != nullptr;
}

TDynamicStringArray TRobosapienCommands::getListOfVoiceRecognitionPhrases() {
  TDynamicStringArray phrases;
  // Each phrase of a voice-enabled command becomes an entry of its own, and phrases shared by
  // several commands are repeated.
  for (const auto& command : commands_)
    if (command->voiceEnable)
      phrases.insert(phrases.end(), command->voiceRecoPhrases.begin(),
                     command->voiceRecoPhrases.end());
  for (const auto& group : groups_)
    if (!group->voiceControlTabTitle.empty()) phrases.push_back(group->voiceControlTabTitle);
  return phrases;
}

void TRobosapienCommands::fillStringListWithField(TStrings& list, const std::string& fieldName) {
  // The field name is checked before the list is cleared, so a wrong name leaves the caller's list
  // untouched.
  if (fieldName != "commandName" && fieldName != "commandTitle" &&
      fieldName != "voiceRecognitionPhrase")
    throw Exception(
        "(TRobosapienCommands.fillStringListWithField) Invalid field name: " + fieldName + " .");
  list.Clear();
  for (const auto& command : commands_) {
    // Every command adds exactly one line, which keeps line numbers equal to command indexes. The
    // phrases "go" and "walk" are joined as "go | walk", and a command without phrases still takes
    // up its line.
    if (fieldName == "commandName")
      list.Add(command->name);
    else if (fieldName == "commandTitle")
      list.Add(command->title);
    else
      list.Add(joinStringArray(command->voiceRecoPhrases, " | "));
  }
}

// --- the program-wide tables ---

IPtr<IRobosapienCommands> initializeGlobalRobosapienCommands(const std::string& robotName,
                                                             const std::string& codesFileName) {
  // A second call raises instead of replacing the object, since earlier callers may still hold it.
  if (globalCommands())
    throw Exception(
        "(initializeGlobalRobosapienCommands) The global Robosapien Commands object has already "
        "been initialized.");
  // If loading raises, the assignment does not happen and the holder stays empty, so initializing
  // can be tried again.
  globalCommands() = new TRobosapienCommands(robotName, codesFileName);
  return globalCommands();
}

IPtr<IRobosapienCommands> getGlobalRobosapienCommands() {
  // An early call raises here, so callers never receive an empty reference.
  if (!globalCommands())
    throw Exception(
        "(getGlobalRobosapienCommands) The global Robosapien Commands object was never "
        "initialized.");
  return globalCommands();
}
