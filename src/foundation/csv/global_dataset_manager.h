#pragma once
// TfrmD, the server's one dataset manager ("Global Dataset Manager"): owns every table of the
// catalogue (csv_table_catalogue.h) with a data source each, and answers which definitions,
// parameters, variables and tags belong to a robot command, which substitution variables a
// device contributes, how a device is reached and which e-mail server settings an application
// uses. Deciphered device passwords are marked secret (shown "********" in dumps). It keeps the
// remote telepresence users (names in the field cipher) and answers access requests made with
// access keys of the permissions table.
// GUI thread only (the scans move the cursors of displayed tables). Never logs a secret: no
// access key reaches a log, an alert or an answer.
#include <functional>
#include <string>
#include <vector>

#include "foundation/csv/dataset_manager_form.h"
#include "foundation/csv/shared_records.h"
#include "foundation/telepresence/telepresence_records.h"
#include "foundation/text/text_splitting.h"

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

// Whether a device configuration field (its name in any case) holds a secret: the secret
// columns of the device table in the catalogue. The pairs made from such a field carry the
// secret flag, wherever they are made or read back.
bool isSecretDeviceConfigField(std::string_view fieldName);

// "emlLogin"; any other type raises "(emailLoginTypeToString) Invalid login type.".
std::string emailLoginTypeToString(TEmailLoginType loginType);
// "emlLogin" in any letter case; any other text raises "(stringToEmailLoginType) Invalid login
// type.".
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
  void getSubstitutionVariables(const std::string& deviceAlias,
                                TDynamicNameVariantPairArray& varPairs);
  // An empty alias stands for currentDeviceAlias.
  void getDeviceConfig(const std::string& deviceAlias, TDeviceConfiguration_remote& config);

  // Stores (adds or changes) the settings of an application and host; user name in the field
  // cipher, password in the stored-password form.
  void addEmailServerSettingsRecord(const std::string& applicationName, const std::string& host,
                                    int port, const std::string& userName,
                                    const std::string& password, TEmailLoginType loginType,
                                    int priority, bool tested, const std::string& testEmailAddress);
  void addEmailServerSettingsRecord_rec(const TEmailServerSettingsRecord& record);
  bool getEmailServerSettingsRecord(const std::string& applicationName, const std::string& host,
                                    TEmailServerSettingsRecord& record);
  bool getEmailServerSettingsRecord_firstfound_(const std::string& applicationName,
                                                TEmailServerSettingsRecord& record);
  bool getEmailSvrSetRec_firsttested_or_any_(const std::string& applicationName,
                                             TEmailServerSettingsRecord& record);
  bool getMovieMakerEmailSettingsTested(TEmailServerSettingsRecord& record);
  bool isMovieMakerEmailSettingsTested();

  // --- telepresence users and access keys ---
  // Adds the trimmed name (blank raises), lower-cased, with its access level; with alert shows
  // the grant text. A name already present raises "(TfrmD.addRemoteTelepresenceUser) User
  // already exists: <name>".
  void addRemoteTelepresenceUser(const std::string& userName, bool isAdmin, bool alertUser);
  // Every name is checked first (empty list or a blank name raises); then the users are added
  // in order, an existing one stopping the list there (those before it stay added).
  void addRemoteTelepresenceUser(const TDynamicUserAccessPrivilegesArray_simple& users,
                                 bool alertUser);
  // Whether the lower-case name is in the table; when it is, its row becomes current.
  bool isTelepresenceUser(const std::string& userName);
  bool isTelepresenceUserAdmin(const std::string& userName);
  void setTelepresenceUserAdminStatus(const std::string& userName, bool isAdmin);
  // The deciphered (lower-case) names of the unfiltered rows.
  void getTelepresenceUserNames(TDynamicStringArray& names);
  // True for a key of TYPE "ADMINISTRATOR" (key found without regard to case, filtered rows
  // included) whose DATE_EXPIRES has not passed; expired tells an expired one. An empty
  // DATE_EXPIRES raises the conversion error.
  bool checkAuthorizationKey(const std::string& key, bool& expired);
  // Sets ACTIVATED_TF of the key's row, and DATE_ACTIVATED (today) when it has none: a key is
  // dated by its first use. Nothing for an unknown key.
  void activateAuthorizationKey(const std::string& key);
  // Answers one access request (user name and key trimmed): grants, upgrades or confirms
  // administrator access through the Skype link, or denies it. What can refuse a granted
  // request (no Skype link, a name that cannot be added) raises before the key is used or
  // anything is sent. An activated key serves only the administrators it made: from a
  // user who is not one it is denied. The outcome lines (no key in them) go to
  // "remote_authorizations.log" and, joined with CR LF, to text.
  void processAuthorizationRequest(const std::string& requesterName, const std::string& key,
                                   std::string& text);
  // Each request in order; text is each request's text followed by CR LF.
  void processAuthorizationRequests(const TDynamicUsersAwaitingAuthorizationArray& requests,
                                    std::string& text);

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
  bool scanEmailSettings(const std::string& applicationName, bool testedOnly,
                         TEmailServerSettingsRecord& record);
  // The name as adding stores it (trimmed, lower case); raises what adding it would raise (a
  // blank name, a user already there, a name whose cipher text the column cannot hold).
  std::string checkNewTelepresenceUser(const std::string& userName);
  // Appends the user (lower-cased name) and gives the grant text.
  std::string addOneTelepresenceUser(const std::string& userName, bool isAdmin);
  // Moves to the permissions row of the trimmed key; false for an unknown or empty key.
  bool findAuthorizationKey(const std::string& key);

  std::string robotDataFolder_;
};

// The global instance (created at start-up with the other forms).
extern TfrmD* frmD;
