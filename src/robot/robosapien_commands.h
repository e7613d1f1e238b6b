#pragma once
// The current robot's command tables: its commands (sorted by name) and command groups (file
// order), both looked up without regard to case, loaded from its codes file or from the data
// store's CSV tables by the robot's transmission type, with the companion files of the codes
// folder (command sets, symmetric pairs, interruptible rules) checked against the commands.
// Made once at start-up on the main thread and only read afterwards: reading needs no lock.
// It never changes a table of the data store and writes only its codes file and its reports.
#include <memory>
#include <string>
#include <vector>

#include "foundation/text/text_splitting.h"
#include "robot/aux_command_details.h"
#include "robot/robot_advanced_interruptible.h"
#include "robot/robot_command_details.h"
#include "robot/robot_command_sets.h"
#include "robot/robot_symmetric_pairs.h"
#include "robot/rsmedia_command_to_mode.h"
#include "rtl/interfaces.h"

class TStrings;

inline constexpr const char* INVALID_COMMAND_NAMES_REPORT_FILE_NAME = "invalid-command-names.txt";
inline constexpr const char* MISSING_SPECIAL_USAGE_LOG_FILE_NAME =
    "missing-special-usage-commands.log";
inline constexpr int RSMEDIA_MODE_NONE = 4;

// The companion files of a robot in the codes folder.
std::string commandSetsFileName(const std::string& robotName);        // <robot>-sets.txt
std::string symmetricCommandsFileName(const std::string& robotName);  // ...-symmetric-commands
std::string advancedInterruptibleFileName(const std::string& robotName);

class IRobosapienCommands : public virtual IInterface {
 public:
  RTL_INTERFACE(IRobosapienCommands, "{B3E1A7C4-52D9-4F08-A6C2-91D4E87F3A15}")
  virtual int getRSMediaModeOfCommand(const std::string& name) = 0;  // 0..3, 4 when none
  virtual int getCommandCount() = 0;
  virtual const TCommandDetails& getCommandByName(const std::string& name) = 0;
  virtual const TCommandDetails* findCommandByVoicePhrase(const std::string& phrase) = 0;
  virtual const TCommandDetails* findCommandBySpecialUsageLabel(const std::string& label) = 0;
  virtual bool hasSpecialUsageLabel(const std::string& label) = 0;
  virtual const TCommandGroupDetails& getGroupByName(const std::string& name) = 0;
  virtual int getGroupCount() = 0;
  virtual const TCommandGroupDetails* findGroupByVoicePhrase(const std::string& phrase) = 0;
  virtual const TCommandGroupDetails& getCommandGroupDetailsByName(const std::string& name) = 0;
  // The commands of the group, its name compared without regard to case, in name order.
  virtual std::vector<const TCommandDetails*> getCommandsOfGroup(const std::string& group) = 0;
  virtual std::vector<const TCommandDetails*> getVoiceEnabledCommandsOfGroup(
      const std::string& group) = 0;
  virtual const TCommandDetails& getCommandDetailsByIndex(int index) = 0;
  virtual const TCommandGroupDetails& getCommandGroupDetailsByIndex(int index) = 0;
  virtual TDynamicStringArray getCommandNames() = 0;
  virtual std::string getStopCommandName() = 0;
  virtual const TRobosapienCommandSets* getCommandSets() = 0;  // nullptr without a sets file
  virtual std::string getLongestCommandName() = 0;
  virtual std::string getLongestGroupName() = 0;
  virtual std::string getCommandNameBySpecialUsageLabel(const std::string& label) = 0;
  virtual bool isValidCommand(const std::string& name) = 0;
  virtual TDynamicStringArray getListOfVoiceRecognitionPhrases() = 0;
  // "commandName", "commandTitle" or "voiceRecognitionPhrase" (joined by " | ").
  virtual void fillStringListWithField(TStrings& list, const std::string& fieldName) = 0;
  virtual TDynamicStringArray getCommandTitles() = 0;
  // Writes the tables to the codes file name.
  virtual void saveToFile() = 0;
};

class TRobosapienCommands : public TInterfacedObject, public virtual IRobosapienCommands {
 public:
  // Loads the commands (loadFromFile), then the companion files of the codes folder that exist,
  // and checks every command name they use. Unknown names are written to the codes folder's
  // invalid-command-names.txt and raise. CSV commands keep their rows in the repository given
  // (nullptr: the program-wide one).
  TRobosapienCommands(const std::string& robotName, const std::string& codesFileName,
                      IPtr<IAuxCommandDetailsRepository> repository = nullptr);
  // Tables with nothing loaded, for loading by hand.
  static IPtr<TRobosapienCommands> createEmpty(const std::string& robotName,
                                               const std::string& codesFileName);

  // By the robot's transmission type: "INFRARED" the codes file, "CCJ" the data store's
  // tables (the global dataset manager); others raise. No command raises; missing special
  // usage labels are written to the temporary folder's log.
  void loadFromFile(const std::string& fileName);
  // The codes file through the include loader (includes from the codes folder).
  void LoadInfraredCommands(const std::string& fileName);
  // The codes file's lines, in file order.
  void loadCodesLines(const TDynamicStringArray& lines);
  // Writes the codes file (the previous one kept as ".~txt").
  void saveToFile(const std::string& fileName);
  // The text saveToFile writes.
  std::string getCodesFileText() const;
  // Adds a group or a command with the checks of loading (a command's group must be there).
  void addGroup(TCommandGroupDetails group);
  void addCommand(TCommandDetails command);
  // Sorts the commands by name (loading does it at its end).
  void sortCommands();

  const std::string& getRobotName() const { return robotName_; }
  const std::string& getCodesFileName() const { return codesFileName_; }
  const TRobosapienSymmetricCommandPairs* getSymmetricPairs() const { return pairs_.get(); }
  const TRobosapienAdvancedInterruptible* getAdvancedInterruptible() const {
    return interruptible_.get();
  }
  const std::vector<std::unique_ptr<TCommandDetails>>& commands() const { return commands_; }
  const std::vector<std::unique_ptr<TCommandGroupDetails>>& groups() const { return groups_; }

  // IRobosapienCommands
  int getRSMediaModeOfCommand(const std::string& name) override;
  int getCommandCount() override { return int(commands_.size()); }
  const TCommandDetails& getCommandByName(const std::string& name) override;
  const TCommandDetails* findCommandByVoicePhrase(const std::string& phrase) override;
  const TCommandDetails* findCommandBySpecialUsageLabel(const std::string& label) override;
  bool hasSpecialUsageLabel(const std::string& label) override;
  const TCommandGroupDetails& getGroupByName(const std::string& name) override;
  int getGroupCount() override { return int(groups_.size()); }
  const TCommandGroupDetails* findGroupByVoicePhrase(const std::string& phrase) override;
  const TCommandGroupDetails& getCommandGroupDetailsByName(const std::string& name) override;
  std::vector<const TCommandDetails*> getCommandsOfGroup(const std::string& group) override;
  std::vector<const TCommandDetails*> getVoiceEnabledCommandsOfGroup(
      const std::string& group) override;
  const TCommandDetails& getCommandDetailsByIndex(int index) override;
  const TCommandGroupDetails& getCommandGroupDetailsByIndex(int index) override;
  TDynamicStringArray getCommandNames() override;
  std::string getStopCommandName() override;
  const TRobosapienCommandSets* getCommandSets() override { return sets_.get(); }
  std::string getLongestCommandName() override;
  std::string getLongestGroupName() override;
  std::string getCommandNameBySpecialUsageLabel(const std::string& label) override;
  bool isValidCommand(const std::string& name) override;
  TDynamicStringArray getListOfVoiceRecognitionPhrases() override;
  void fillStringListWithField(TStrings& list, const std::string& fieldName) override;
  TDynamicStringArray getCommandTitles() override;
  void saveToFile() override { saveToFile(codesFileName_); }

 protected:
  ~TRobosapienCommands() override = default;

 private:
  TRobosapienCommands(const std::string& robotName, const std::string& codesFileName, bool load,
                      IPtr<IAuxCommandDetailsRepository> repository);
  void loadCsvTables();
  void loadCompanionFiles();
  void checkCompanionCommandNames();
  void logMissingSpecialUsageLabels(const std::string& fileName);
  TCommandGroupDetails* findGroup(const std::string& name);
  const TCommandDetails* findCommand(const std::string& name);

  std::string robotName_;
  std::string codesFileName_;
  IPtr<IAuxCommandDetailsRepository> repository_;
  std::vector<std::unique_ptr<TCommandDetails>> commands_;
  std::vector<std::unique_ptr<TCommandGroupDetails>> groups_;
  std::unique_ptr<TRobosapienCommandSets> sets_;
  std::unique_ptr<TRobosapienSymmetricCommandPairs> pairs_;
  std::unique_ptr<TRobosapienAdvancedInterruptible> interruptible_;
  std::unique_ptr<TRSMediaCommandToMode> modes_;
};

// The program-wide tables: made once at start-up (a second call raises "(initialize
// GlobalRobosapienCommands) The global Robosapien Commands object has already been
// initialized."); reading them before raises "(getGlobalRobosapienCommands) The global
// Robosapien Commands object was never initialized.". A load that fails leaves them unset.
IPtr<IRobosapienCommands> initializeGlobalRobosapienCommands(const std::string& robotName,
                                                             const std::string& codesFileName);
IPtr<IRobosapienCommands> getGlobalRobosapienCommands();
