#pragma once
// TfrmD, the server's one dataset manager ("Global Dataset Manager"): owns every table of the
// catalogue (csv_table_catalogue.h) with a data source each, and answers which definitions,
// parameters, variables and tags belong to a robot command, which substitution variables a
// device contributes, how a device is reached and which e-mail server settings an application
// uses. Deciphered device passwords are marked secret (shown "********" in dumps).
// GUI thread only (the scans move the cursors of displayed tables). Never logs a secret.
#include <functional>
#include <string>
#include <vector>

#include "foundation/dataset_manager_form.h"
#include "foundation/shared_records.h"
#include "foundation/text_splitting.h"

// The device alias that the Rovio configuration wizard validated last; empty at start.
extern std::string currentDeviceAlias;

// The robot data folder of a robot name, ending with "/". Until robot control installs its own
// (which checks the name against the robot list) it is the settings folder + "data/" + name + "/".
using TRobotDataPathFunction = std::function<std::string(const std::string& robotName)>;
void setRobotDataPathFunction(TRobotDataPathFunction function);
std::string robotDataPathOf(const std::string& robotName);

// What the robot parameters' change handler hands the names to: the substitution-variables
// frames of robot control derive from it (and TCustomFrame) and register in the frame registry.
class TSubstitutionVariablesReceiver {
 public:
  virtual ~TSubstitutionVariablesReceiver() = default;
  virtual void setSubstitutionVariables(const TDynamicStringArray& names) = 0;
};

// "emlLogin"; any other type raises "(emailLoginTypeToString) Invalid login type.".
std::string emailLoginTypeToString(TEmailLoginType loginType);
// "emlLogin" in any letter case; any other text raises "(stringToEmailLoginType) Invalid login type.".
TEmailLoginType stringToEmailLoginType(const std::string& text);

inline constexpr const char* MOVIE_MAKER_APPLICATION_NAME = "ReelwrightMaker";
inline constexpr const char* GLOBAL_DATASET_ROBOT_NAME = "ROVIO_V1";

class TfrmD : public TDatasetManagerForm {
 public:
  RTL_CLASS_NAME(TfrmD, TDatasetManagerForm)
  explicit TfrmD(TComponent* owner);

  // The tables (components named as the members) and the data source of the robot parameters.
  TJvCsvDataSetExtended* jvdsetTelepresenceUsers = nullptr;
  TJvCsvDataSetExtended* jvdsetPendingAuthorizationResponses = nullptr;
  TJvCsvDataSetExtended* jvdsetDependentDatasets = nullptr;
  TJvCsvDataSetExtended* jvdsetEmailServerSettings_ = nullptr;
  TJvCsvDataSetExtended* jvdsetRobotParameters = nullptr;
  TJvCsvDataSetExtended* jvdsetSpecialUsageLabels = nullptr;
  TJvCsvDataSetExtended* jvdsetParameterUsages = nullptr;
  TJvCsvDataSetExtended* jvdsetGenericCommandTypes = nullptr;
  TJvCsvDataSetExtended* jvdsetVariableStorageTypes = nullptr;
  TJvCsvDataSetExtended* jvdsetGroups = nullptr;
  TJvCsvDataSetExtended* jvdsetCommands = nullptr;
  TJvCsvDataSetExtended* jvdsetCommandDefinitions_http = nullptr;
  TJvCsvDataSetExtended* jvdsetCommandDefinitions_runpgm = nullptr;
  TJvCsvDataSetExtended* jvdsetCommandDefinitions_pyscript = nullptr;
  TJvCsvDataSetExtended* jvdsetCommandDefinitions_generic = nullptr;
  TJvCsvDataSetExtended* jvdsetCommandParameters = nullptr;
  TJvCsvDataSetExtended* jvdsetCommandVariables = nullptr;
  TJvCsvDataSetExtended* jvdsetCommandTags = nullptr;
  TJvCsvDataSetExtended* jvdsetInternalVariables = nullptr;
  TJvCsvDataSetExtended* jvdsetDeviceConfig = nullptr;
  TJvCsvDataSetExtended* jvdsetPermissions = nullptr;
  TJvCsvDataSetExtended* jvdsetTestEmpty = nullptr;
  TDataSource* jvdsrcRobotParameters = nullptr;
  // The data source of a table ("jvdsrc" + the table's name after "jvdset").
  TDataSource* dataSourceOf(const TJvCsvDataSetExtended* table) const;

  const std::string& robotDataFolder() const { return robotDataFolder_; }

  // Makes the command the current row of the commands table and filters its definitions
  // (appending a blank one when it has none), parameters, variables and tags to it.
  void selectCommand(const std::string& commandName);
  // "HTTP", "RUN_PROGRAM", "PYTHON_SCRIPT", "GENERIC" (exact case); others raise
  // "(TfrmD.getCommandDefinitionsDataset) Don't know how to handle the given command type: <type>".
  TJvCsvDataSetExtended* getCommandDefinitionsDataset(const std::string& commandType);
  // The device's fields (PASSWORD and USER_NAME deciphered, PASSWORD marked secret) followed by
  // the robot parameters whose names the device does not hold.
  void getSubstitutionVariables(const std::string& deviceAlias, TDynamicNameVariantPairArray& varPairs);
  // An empty alias stands for currentDeviceAlias.
  void getDeviceConfig(const std::string& deviceAlias, TDeviceConfiguration_remote& config);

  // Stores (adds or changes) the settings of an application and host; user name in the field
  // cipher, password in the stored-password form.
  void addEmailServerSettingsRecord(const std::string& applicationName, const std::string& host, int port,
                                    const std::string& userName, const std::string& password,
                                    TEmailLoginType loginType, int priority, bool tested,
                                    const std::string& testEmailAddress);
  void addEmailServerSettingsRecord_rec(const TEmailServerSettingsRecord& record);
  bool getEmailServerSettingsRecord(const std::string& applicationName, const std::string& host,
                                    TEmailServerSettingsRecord& record);
  bool getEmailServerSettingsRecord_firstfound_(const std::string& applicationName,
                                                TEmailServerSettingsRecord& record);
  bool getEmailSvrSetRec_firsttested_or_any_(const std::string& applicationName,
                                             TEmailServerSettingsRecord& record);
  bool getMovieMakerEmailSettingsTested(TEmailServerSettingsRecord& record);
  bool isMovieMakerEmailSettingsTested();

  // The data-change handler of the robot parameters: their names to every registered
  // substitution-variables frame.
  void jvdsrcRobotParametersDataChange(TObject* sender, TField* field);
  void Button1Click(TObject* sender);

 protected:
  void loadTables(TDataSource*& dependencySource, TJvCsvDataSetExtended*& dependencyTable) override;
  std::string dataPath(bool common) override;
  TJvCsvDataSetExtended* defaultTable() override { return jvdsetGroups; }

 private:
  TJvCsvDataSetExtended* table(std::string_view componentName) const;
  void readEmailSettingsRow(TEmailServerSettingsRecord& record);
  bool scanEmailSettings(const std::string& applicationName, bool testedOnly, TEmailServerSettingsRecord& record);

  std::string robotDataFolder_;
};

// The global instance (created at start-up with the other forms).
extern TfrmD* frmD;
