/*
 * Builds the application's tables and data sources from a catalogue, opens them from the common
 * and robot folders, and serves commands, devices, e-mail settings, telepresence users and access
 * keys from them. The methods share the tables' cursors: a find leaves its row current and the
 * code after it reads or edits that row, so another lookup put in between would change which row
 * is meant. Edits go through postAndSaveOrCancel, which cancels the record on failure. An access
 * request joins these parts: the key is checked and marked as used, the user added or upgraded,
 * and the answer sent last.
 */
#include "foundation/csv/global_dataset_manager.h"

#include <algorithm>

#include "foundation/csv/csv_table_catalogue.h"
#include "foundation/logs/log_files.h"
#include "foundation/messaging/object_registry.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/data_folders.h"
#include "foundation/telepresence/authorization_answers.h"
#include "foundation/telepresence/telepresence_services.h"
#include "foundation/text/skype_data_fields.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/forms.h"

// Stands in for an empty alias in getDeviceConfig.
std::string currentDeviceAlias;
TfrmD* frmD = nullptr;

namespace {

TRobotDataPathFunction& robotDataPathFunction() {
  // A function-local static is built at its first use, so setRobotDataPathFunction also works
  // while other globals are still being initialized.
  static TRobotDataPathFunction function;
  return function;
}

// The catalogue's components and the members that hold them, in catalogue order.
using TTableMember = TJvCsvDataSetExtended* TfrmD::*;
// The constructor pairs element i with entry i of kCsvTableCatalogue. A table added to one needs
// its partner at the same place in the other, or a member would point to the wrong table.
const std::array<TTableMember, 22> kTableMembers = {&TfrmD::jvdsetTelepresenceUsers,
                                                    &TfrmD::jvdsetPendingAuthorizationResponses,
                                                    &TfrmD::jvdsetDependentDatasets,
                                                    &TfrmD::jvdsetEmailServerSettings_,
                                                    &TfrmD::jvdsetRobotParameters,
                                                    &TfrmD::jvdsetSpecialUsageLabels,
                                                    &TfrmD::jvdsetParameterUsages,
                                                    &TfrmD::jvdsetGenericCommandTypes,
                                                    &TfrmD::jvdsetVariableStorageTypes,
                                                    &TfrmD::jvdsetGroups,
                                                    &TfrmD::jvdsetCommands,
                                                    &TfrmD::jvdsetCommandDefinitions_http,
                                                    &TfrmD::jvdsetCommandDefinitions_runpgm,
                                                    &TfrmD::jvdsetCommandDefinitions_pyscript,
                                                    &TfrmD::jvdsetCommandDefinitions_generic,
                                                    &TfrmD::jvdsetCommandParameters,
                                                    &TfrmD::jvdsetCommandVariables,
                                                    &TfrmD::jvdsetCommandTags,
                                                    &TfrmD::jvdsetInternalVariables,
                                                    &TfrmD::jvdsetDeviceConfig,
                                                    &TfrmD::jvdsetPermissions,
                                                    &TfrmD::jvdsetTestEmpty};

// "jvdsetGroups" becomes "jvdsrcGroups". The first 6 characters are cut off without being
// compared, so every table name must begin with "jvdset". The constructor names the sources this
// way and dataSourceOf finds them by it.
std::string dataSourceName(std::string_view tableName) {
  return "jvdsrc" + std::string(tableName.substr(std::string_view("jvdset").size()));
}

// Runs the edits of the record being appended or edited, then posts and saves; a failure
// cancels the record.
template <typename Edits>
void postAndSaveOrCancel(TJvCsvDataSetExtended* t, Edits edits) {
  try {
    edits();
    t->postAndSave();
  } catch (...) {
    // The failure may come after the record has left its edit state, for instance while saving,
    // and then there is nothing to cancel. The first exception is passed on either way.
    if (t->State() == dsEdit || t->State() == dsInsert) t->Cancel();
    throw;
  }
}

[[noreturn]] void emptyApplicationName(const char* caller) {
  throw Exception(std::string("(") + caller + ") The application name is empty.");
}

// The first line of a table's file when the table has optional columns ("" otherwise, and when
// the file cannot be read: opening it reports that).
std::string headerLineOf(const TCsvTableCatalogueEntry& entry, const std::string& path) {
  // Tables without optional columns skip reading the file, as their definition does not depend on
  // its header.
  const bool hasOptional = std::any_of(
      kCsvOptionalColumns.begin(), kCsvOptionalColumns.end(),
      [&](const TCsvOptionalColumn& c) { return c.componentName == entry.componentName; });
  std::string text;
  if (!hasOptional || !plat::readWholeFile(path, text)) return "";
  // A file without a line break, such as one holding only a header, gives its whole text. A CR
  // before the LF stays in the result.
  return text.substr(0, text.find('\n'));
}

}  // namespace

void setRobotDataPathFunction(TRobotDataPathFunction function) {
  robotDataPathFunction() = std::move(function);
}

std::string robotDataPathOf(const std::string& robotName) {
  // An installed function replaces the default folder altogether. The default ends with "/", and
  // "robot1" gives the settings folder + "data/robot1/".
  if (robotDataPathFunction()) return robotDataPathFunction()(robotName);
  return getSettingsFolder() + "data/" + robotName + "/";
}

// The secret columns come from the catalogue entry, so a column listed there is recognised here
// without a change to this code. It relies on the catalogue having an entry of this name.
bool isSecretDeviceConfigField(std::string_view fieldName) {
  const TCsvTableCatalogueEntry* entry = findCsvTableCatalogueEntry("jvdsetDeviceConfig");
  for (const std::string& column : splitStringToArray(entry->secretColumns, ',', false))
    if (AnsiSameText(column, fieldName)) return true;
  return false;
}

std::string emailLoginTypeToString(TEmailLoginType loginType) {
  // emlLogin is the one type with a text form. Another type raises, so it cannot be stored and
  // later fail in stringToEmailLoginType.
  if (loginType != emlLogin) throw Exception("(emailLoginTypeToString) Invalid login type.");
  return "emlLogin";
}

TEmailLoginType stringToEmailLoginType(const std::string& text) {
  if (!AnsiSameText(text, "emlLogin"))
    throw Exception("(stringToEmailLoginType) Invalid login type.");
  return emlLogin;
}

TfrmD::TfrmD(TComponent* owner) : TDatasetManagerForm(owner) {
  SetName("frmD");
  SetCaption("Global Dataset Manager");
  // Tables and sources are owned by the form and named from the catalogue. Those names are how
  // table, dataSourceOf and the dependency rows refer to them later.
  for (size_t i = 0; i < kCsvTableCatalogue.size(); ++i) {
    const TCsvTableCatalogueEntry& entry = kCsvTableCatalogue[i];
    auto* t = new TJvCsvDataSetExtended(this);
    t->SetName(std::string(entry.componentName));
    t->SetCsvFieldDef(std::string(entry.fieldDef));
    t->CsvKeyDef = std::string(entry.keyList);
    // This value lasts for the tables opened through openOrCreateCSVDataset_common, which reads it
    // back. For the other opened tables loadTables passes true.
    t->CsvUniqueKeys = !entry.keyList.empty();
    t->AutoBackupCount = CATALOGUE_AUTO_BACKUP_COUNT;
    t->OwnerOnlyFile = entry.holdsSecrets;
    t->SecretColumns = splitStringToArray(entry.secretColumns, ',', false);
    // Two cipher texts that differ only in letter case stand for different plain texts, so an
    // enciphered key sets this although openCSVDataset switches CaseInsensitive on for the same
    // table.
    t->ExactKeyCase = entry.encipheredKey;
    this->*kTableMembers[i] = t;
    auto* source = new TDataSource(this);
    source->SetName(dataSourceName(entry.componentName));
    source->SetDataSet(t);
  }
  // Looked up by name, so this has to follow the loop that creates and names the components.
  jvdsrcRobotParameters = dataSourceOf(jvdsetRobotParameters);
  jvdsrcRobotParameters->OnDataChange = [this](TObject* sender, TField* field) {
    jvdsrcRobotParametersDataChange(sender, field);
  };
}

TJvCsvDataSetExtended* TfrmD::table(std::string_view componentName) const {
  // Gives nullptr for an unknown name and also for a component that is not a table.
  return dynamic_cast<TJvCsvDataSetExtended*>(FindComponent(componentName));
}

TDataSource* TfrmD::dataSourceOf(const TJvCsvDataSetExtended* t) const {
  return t ? dynamic_cast<TDataSource*>(FindComponent(dataSourceName(t->Name()))) : nullptr;
}

void TfrmD::loadTables(TDataSource*& dependencySource, TJvCsvDataSetExtended*& dependencyTable) {
  // Has to come before the loop, since dataPath(false) returns this member for the robot tables.
  robotDataFolder_ = robotDataPathOf(GLOBAL_DATASET_ROBOT_NAME);
  dependencySource = dataSourceOf(jvdsetDependentDatasets);
  dependencyTable = jvdsetDependentDatasets;
  for (const TCsvTableCatalogueEntry& entry : kCsvTableCatalogue) {
    TJvCsvDataSetExtended* t = table(entry.componentName);
    const std::string file(entry.fileName);
    const std::string keys(entry.keyList);
    // The definition is fitted to the header the file really has, and that must happen before the
    // table is opened. A table that may have to be created keeps the constructor's definition,
    // from which its header would be written.
    if (entry.folder == ctfCommon || entry.folder == ctfRobot)
      t->SetCsvFieldDef(csvFieldDefForHeader(
          entry,
          headerLineOf(entry, IncludeTrailingPathDelimiter(dataPath(entry.folder == ctfCommon)) +
                                  "csv/" + file)));
    switch (entry.folder) {
      case ctfCommon: openCSVDataset_common(t, file, true, keys); break;
      // No keys are passed here: the table still holds the key list and uniqueness the constructor
      // gave it.
      case ctfCommonCreated: openOrCreateCSVDataset_common(t, file); break;
      case ctfRobot: openCSVDataset_robot(t, file, true, keys); break;
      case ctfNeverOpened: break;
    }
  }
}

std::string TfrmD::dataPath(bool common) { return common ? dataPath_common() : robotDataFolder_; }

// --- commands ---

TJvCsvDataSetExtended* TfrmD::getCommandDefinitionsDataset(const std::string& commandType) {
  // The comparison is exact, so "http" or an empty type ends in the exception below.
  if (commandType == "HTTP") return jvdsetCommandDefinitions_http;
  if (commandType == "RUN_PROGRAM") return jvdsetCommandDefinitions_runpgm;
  if (commandType == "PYTHON_SCRIPT") return jvdsetCommandDefinitions_pyscript;
  if (commandType == "GENERIC") return jvdsetCommandDefinitions_generic;
  throw Exception(
      "(TfrmD.getCommandDefinitionsDataset) Don't know how to handle the given command type: " +
      commandType);
}

void TfrmD::selectCommand(const std::string& commandName) {
  // The lookup below skips filtered rows, so a custom filter left from earlier use could hide the
  // command.
  jvdsetCommands->clearCustomFilter(false);
  findByCSVKeyOrDie(jvdsetCommands, "TfrmD.selectCommand", true, commandName, "command");
  TJvCsvDataSetExtended* definitions =
      getCommandDefinitionsDataset(jvdsetCommands->FieldByName("command_type")->AsString());
  int count = 0;
  // The order follows the dependencies, as each call reads the key from its parent's current row:
  // the command selects its definition, and the definition selects parameters and variables. Only
  // the definition row is appended when missing; having no parameters, variables or tags is
  // allowed.
  synchronizeDatasetsOrDie(jvdsetCommands, definitions, count, nullptr, true);
  synchronizeDatasetsOrDie(definitions, jvdsetCommandParameters, count, nullptr, false);
  synchronizeDatasetsOrDie(definitions, jvdsetCommandVariables, count, nullptr, false);
  synchronizeDatasetsOrDie(jvdsetCommands, jvdsetCommandTags, count, nullptr, false);
}

// --- devices ---

void TfrmD::getSubstitutionVariables(const std::string& deviceAlias,
                                     TDynamicNameVariantPairArray& varPairs) {
  const std::string alias = Trim(deviceAlias);
  if (alias.empty()) throw Exception("(TfrmD.getSubstitutionVariables) The device alias is empty.");
  TDynamicNameVariantPairArray robotPairs;
  jvdsetRobotParameters->nameVariantPairArrayBuilder_direct("name", "value", robotPairs, true);
  // The robot's pairs are handed over before the device is sought, so varPairs already holds them
  // when an unknown alias raises.
  varPairs = robotPairs;
  if (!jvdsetDeviceConfig->FindByCsvKeyValues({alias}, false))
    throw Exception(
        "(TfrmD.getSubstitutionVariables) Unable to find a device configuration record for the "
        "device with alias: " +
        alias);
  TDynamicNameVariantPairArray devicePairs;
  // Each column of the device's row becomes a pair named after the column. USER_NAME and PASSWORD
  // are deciphered, so the result holds them as plain text, and the secret mark tells the receiver
  // which pairs need care.
  for (int i = 0; i < jvdsetDeviceConfig->FieldCount(); ++i) {
    const TField* field = jvdsetDeviceConfig->Fields(i);
    TNameVariantPair pair{field->FieldName(), field->Value(), ""};
    pair.secret = isSecretDeviceConfigField(field->FieldName());
    if (AnsiSameText(field->FieldName(), "PASSWORD")) {
      pair.value = Variant(decipherStoredPassword(field->AsString()));
    } else if (AnsiSameText(field->FieldName(), "USER_NAME")) {
      pair.value = Variant(decipherStoredPassword(field->AsString()));
    }
    devicePairs.push_back(std::move(pair));
  }
  // Without device columns the robot's pairs assigned above remain the result.
  if (devicePairs.empty()) return;
  // The device wins over the robot: a robot parameter named IP_ADDRESS is dropped because the
  // device row has that column. The test runs against the growing list, so of two robot parameters
  // with one name the first is kept.
  for (TNameVariantPair& pair : robotPairs)
    if (!isNameVariantPairPresent(pair.name, devicePairs, false))
      devicePairs.push_back(std::move(pair));
  varPairs = std::move(devicePairs);
}

void TfrmD::getDeviceConfig(const std::string& deviceAlias, TDeviceConfiguration_remote& config) {
  // Only a truly empty alias falls back to the current device. A blank one is sought as it is, as
  // nothing is trimmed here.
  const std::string alias = deviceAlias.empty() ? currentDeviceAlias : deviceAlias;
  // The defaults go in first. They remain when the alias is not found, and an empty or absent
  // RTSP_PORT column keeps the default port.
  initDeviceConfiguration_remote(config);
  if (!jvdsetDeviceConfig->FindByCsvKeyValues({alias}, false))
    throw Exception("(TfrmD.getDeviceConfig) Invalid device alias: " + alias);
  config.deviceAlias = jvdsetDeviceConfig->FieldByName("DEVICE_ALIAS")->AsString();
  config.port = jvdsetDeviceConfig->FieldByName("PORT_NUMBER")->AsInteger();
  config.ipAddress = jvdsetDeviceConfig->FieldByName("IP_ADDRESS")->AsString();
  // In this table both the user name and the password are in the stored-password form, whereas the
  // e-mail settings keep the user name under the field cipher.
  config.userName =
      decipherStoredPassword(jvdsetDeviceConfig->FieldByName("USER_NAME")->AsString());
  config.password = decipherStoredPassword(jvdsetDeviceConfig->FieldByName("PASSWORD")->AsString());
  // A table from before the RTSP port was a setting has the column empty: the fixed port.
  const TField* rtspPort = jvdsetDeviceConfig->FindField("RTSP_PORT");
  if (rtspPort && !Trim(rtspPort->AsString()).empty()) config.rtspPort = rtspPort->AsInteger();
}

// --- e-mail server settings ---

void TfrmD::addEmailServerSettingsRecord(const std::string& applicationName,
                                         const std::string& host, int port,
                                         const std::string& userName, const std::string& password,
                                         TEmailLoginType loginType, int priority, bool tested,
                                         const std::string& testEmailAddress) {
  const char* const caller = "TfrmD.addEmailServerSettingsRecord";
  const std::string name = Trim(applicationName);
  const std::string hostName = Trim(host);
  if (name.empty())
    throw Exception("(TfrmD.addEmailServerSettingsRecord) The application name is empty.");
  if (hostName.empty())
    throw Exception("(TfrmD.addEmailServerSettingsRecord) The host name is empty.");
  // Converted before the table is touched, so an invalid login type raises with no record open.
  const std::string loginText = emailLoginTypeToString(loginType);
  TJvCsvDataSetExtended* t = jvdsetEmailServerSettings_;
  // Application name and host together form the key. Saving the same pair again edits its row, and
  // a new host for the application adds one.
  if (t->FindByCsvKeyValues({name, hostName}, false))
    t->beginEdit();
  else
    t->Append();
  postAndSaveOrCancel(t, [&] {
    t->FieldByName("APPLICATION_NAME")->SetAsString(name);
    t->FieldByName("HOST")->SetAsString(hostName);
    t->FieldByName("PORT_NUMBER")->SetValue(Variant(int32_t(port)));
    t->FieldByName("USER_NAME")->SetAsString(encipherFieldValue(userName));
    // A password whose stored form exceeds the field raises here, and postAndSaveOrCancel then
    // drops the whole record, the fields already set included.
    setStoredPasswordField(t, "PASSWORD", password, caller);
    // Stamped at each save, for an edited row as well as for a new one.
    t->FieldByName("MODIFIED_DATE_TIME")->SetValue(VarFromDateTime(Now()));
    t->FieldByName("LOGIN_TYPE")->SetAsString(loginText);
    t->FieldByName("PRIORITY")->SetValue(Variant(int32_t(priority)));
    t->FieldByName("TESTED")->SetValue(Variant(tested));
    t->FieldByName("TEST_EMAIL_ADDRESS")->SetAsString(testEmailAddress);
  });
}

void TfrmD::addEmailServerSettingsRecord_rec(const TEmailServerSettingsRecord& r) {
  // The record's storedAt is not passed on, since the row gets the time of this save.
  addEmailServerSettingsRecord(fixedText(r.applicationName), fixedText(r.host), r.port,
                               fixedText(r.userName), fixedText(r.password), r.loginType,
                               r.priority, r.tested, fixedText(r.testEmailAddress));
}

void TfrmD::readEmailSettingsRow(TEmailServerSettingsRecord& record) {
  TJvCsvDataSetExtended* t = jvdsetEmailServerSettings_;
  // Emptied first, so nothing from an earlier use of the record shows through.
  record = TEmailServerSettingsRecord();
  setFixedText(record.applicationName, t->FieldByName("APPLICATION_NAME")->AsString());
  setFixedText(record.host, t->FieldByName("HOST")->AsString());
  record.port = t->FieldByName("PORT_NUMBER")->AsInteger();
  // The ciphers must match addEmailServerSettingsRecord: the field cipher for the user name, the
  // stored-password form for the password.
  setFixedText(record.userName, decipherFieldValue(t->FieldByName("USER_NAME")->AsString()));
  setFixedText(record.password, decipherStoredPassword(t->FieldByName("PASSWORD")->AsString()));
  // A LOGIN_TYPE other than "emlLogin" raises here, with the fields above already filled in.
  record.loginType = stringToEmailLoginType(t->FieldByName("LOGIN_TYPE")->AsString());
  record.storedAt = double(t->FieldByName("MODIFIED_DATE_TIME")->AsDateTime());
  record.priority = t->FieldByName("PRIORITY")->AsInteger();
  record.tested = t->FieldByName("TESTED")->AsBoolean();
  setFixedText(record.testEmailAddress, t->FieldByName("TEST_EMAIL_ADDRESS")->AsString());
}

bool TfrmD::getEmailServerSettingsRecord(const std::string& applicationName,
                                         const std::string& host,
                                         TEmailServerSettingsRecord& record) {
  // A false result therefore comes with an empty record, not with the caller's old values.
  record = TEmailServerSettingsRecord();
  const std::string name = Trim(applicationName);
  if (name.empty()) emptyApplicationName("getEmailServerSettingsRecord");
  // An empty host is not refused as it is when saving; it is simply looked up.
  if (!jvdsetEmailServerSettings_->FindByCsvKeyValues({name, Trim(host)}, false)) return false;
  readEmailSettingsRow(record);
  return true;
}

// The first row of the application (letter case ignored), tested ones only when asked; the
// attached controls are held back while the cursor moves.
bool TfrmD::scanEmailSettings(const std::string& applicationName, bool testedOnly,
                              TEmailServerSettingsRecord& record) {
  TJvCsvDataSetExtended* t = jvdsetEmailServerSettings_;
  t->DisableControls();
  try {
    bool found = false;
    // Rows are taken in table order and PRIORITY plays no part. The break leaves the loop before
    // Next runs, so the cursor stays on the row that was read.
    for (t->First(); !t->Eof() && !found; t->Next()) {
      if (!AnsiSameText(t->FieldByName("APPLICATION_NAME")->AsString(), applicationName)) continue;
      if (testedOnly && !t->FieldByName("TESTED")->AsBoolean()) continue;
      readEmailSettingsRow(record);
      found = true;
      break;
    }
    t->EnableControls();
    return found;
  } catch (...) {
    // Both ways out undo DisableControls once. Without this one, a row that cannot be read would
    // leave the attached controls frozen.
    t->EnableControls();
    throw;
  }
}

bool TfrmD::getEmailServerSettingsRecord_firstfound_(const std::string& applicationName,
                                                     TEmailServerSettingsRecord& record) {
  record = TEmailServerSettingsRecord();
  const std::string name = Trim(applicationName);
  if (name.empty()) emptyApplicationName("getEmailServerSettingsRecord_firstfound_");
  return scanEmailSettings(name, false, record);
}

bool TfrmD::getEmailSvrSetRec_firsttested_or_any_(const std::string& applicationName,
                                                  TEmailServerSettingsRecord& record) {
  record = TEmailServerSettingsRecord();
  const std::string name = Trim(applicationName);
  if (name.empty()) emptyApplicationName("getEmailSvrSetRec_firsttested_or_any_");
  // Two passes: the first accepts tested rows only, and the second, run only when that finds none,
  // takes the first row of any kind. With an untested row before a tested one the tested one is
  // returned; with only the untested one, that is.
  return scanEmailSettings(name, true, record) ||
         getEmailServerSettingsRecord_firstfound_(name, record);
}

bool TfrmD::getMovieMakerEmailSettingsTested(TEmailServerSettingsRecord& record) {
  // The search may fall back to an untested row, hence the second test. In that case the result is
  // false but the record is filled in.
  return getEmailSvrSetRec_firsttested_or_any_(MOVIE_MAKER_APPLICATION_NAME, record) &&
         record.tested;
}

bool TfrmD::isMovieMakerEmailSettingsTested() {
  TEmailServerSettingsRecord record;
  return getMovieMakerEmailSettingsTested(record);
}

// --- telepresence users ---

std::string TfrmD::checkNewTelepresenceUser(const std::string& userName) {
  // Names are stored in lower case because they are compared as cipher text: "Anna" and "anna"
  // would encipher differently and pass for two users. isTelepresenceUser lowers its argument for
  // the same reason.
  const std::string name = AnsiLowerCase(Trim(userName));
  if (name.empty())
    throw Exception(
        "(TfrmD.addRemoteTelepresenceUser) The remote telepresence user name is blank.");
  if (isTelepresenceUser(name))
    throw Exception("(TfrmD.addRemoteTelepresenceUser) User already exists: " + name);
  // The cipher text is what the field has to hold, so its length is compared. A cut cipher text
  // would no longer match the user's name.
  if (int(encipherFieldValue(name).size()) >
      jvdsetTelepresenceUsers->FieldByName("USER_NAME")->Size())
    throw Exception(
        "(TfrmD.addRemoteTelepresenceUser) The remote telepresence user name is too long to be "
        "stored: " +
        name);
  return name;
}

std::string TfrmD::addOneTelepresenceUser(const std::string& userName, bool isAdmin) {
  // All refusals come before Append, so a rejected name opens no record.
  const std::string name = checkNewTelepresenceUser(userName);
  TJvCsvDataSetExtended* t = jvdsetTelepresenceUsers;
  t->Append();
  postAndSaveOrCancel(t, [&] {
    t->FieldByName("USER_NAME")->SetAsString(encipherFieldValue(name));
    t->FieldByName("IS_ADMIN")->SetValue(Variant(isAdmin));
  });
  // The message shows the name as it was given, not the lower-case form that is stored.
  return std::string(isAdmin ? "Administrator-level" : "User-level") +
         " access has been granted to the following following telepresence user: " + userName;
}

void TfrmD::addRemoteTelepresenceUser(const std::string& userName, bool isAdmin, bool alertUser) {
  const std::string name = Trim(userName);
  if (name.empty())
    throw Exception(
        "(TfrmD.addRemoteTelepresenceUser) The remote telepresence user name is blank.");
  // The user is saved before the alert is shown, and a refused name raises without one.
  const std::string grant = addOneTelepresenceUser(name, isAdmin);
  if (alertUser) showTelepresenceAlerts(grant);
}

void TfrmD::addRemoteTelepresenceUser(const TDynamicUserAccessPrivilegesArray_simple& users,
                                      bool alertUser) {
  if (users.empty())
    throw Exception(
        "(TfrmD.addRemoteTelepresenceUser) The remote telepresence user name array is empty.");
  // Blank names are ruled out for the whole array before the first user is added. A name that
  // already exists or is too long raises only at its turn in the loop below, when the users before
  // it are already saved.
  for (const TUserAccessPrivileges_simple& user : users)
    if (Trim(user.userName).empty())
      throw Exception(
          "(TfrmD.addRemoteTelepresenceUser) A remote telepresence user name in the name array is "
          "blank.");
  TDynamicStringArray grants;
  for (const TUserAccessPrivileges_simple& user : users)
    grants.push_back(addOneTelepresenceUser(Trim(user.userName), user.isAdmin));
  if (alertUser) showTelepresenceAlerts(grants);
}

bool TfrmD::isTelepresenceUser(const std::string& userName) {
  // On success the cursor stands on the user's row, which isTelepresenceUserAdmin and
  // setTelepresenceUserAdminStatus then use. The name is not trimmed, so callers must do that.
  return findByEncipheredCSVKey(jvdsetTelepresenceUsers, AnsiLowerCase(userName));
}

bool TfrmD::isTelepresenceUserAdmin(const std::string& userName) {
  return isTelepresenceUser(userName) &&
         jvdsetTelepresenceUsers->FieldByName("IS_ADMIN")->AsBoolean();
}

void TfrmD::setTelepresenceUserAdminStatus(const std::string& userName, bool isAdmin) {
  // Besides refusing unknown users, this call places the cursor on the row that beginEdit opens.
  if (!isTelepresenceUser(userName))
    throw Exception(
        "(TfrmD.setTelepresenceUserAdminStatus) There is no user in the table with the name: " +
        userName);
  TJvCsvDataSetExtended* t = jvdsetTelepresenceUsers;
  t->beginEdit();
  postAndSaveOrCancel(t, [&] { t->FieldByName("IS_ADMIN")->SetValue(Variant(isAdmin)); });
}

void TfrmD::getTelepresenceUserNames(TDynamicStringArray& names) {
  jvdsetTelepresenceUsers->getAllValuesForField_strings("USER_NAME", true, names);
  // The names come back in lower case, as they were stored.
  for (std::string& name : names) name = decipherFieldValue(name);
}

// --- access keys and access requests ---

namespace {

const char* const kAuthorizationLogFile = "remote_authorizations.log";

// Appends the outcome, naming the user (never the key), to the log and to the lines.
void logAuthorizationOutcome(const std::string& outcome, const std::string& userName,
                             TDynamicStringArray& lines) {
  const std::string line = outcome + " -> " + " from remote user(" + userName + ")";
  writeLogFile(getFullLogFilePath(), kAuthorizationLogFile, line);
  lines.push_back(line);
}

}  // namespace

bool TfrmD::findAuthorizationKey(const std::string& key) {
  // An empty key is always denied, whatever path it came by and however many blanks it holds.
  const std::string trimmed = Trim(key);
  // A hit leaves the cursor on the key's row; checkAuthorizationKey, activateAuthorizationKey and
  // processAuthorizationRequest read their columns from it.
  return !trimmed.empty() && jvdsetPermissions->FindByCsvKeyValues({trimmed}, false);
}

bool TfrmD::checkAuthorizationKey(const std::string& key, bool& expired) {
  expired = false;
  // An unknown key and a key of another type both return false with expired still false, so the
  // caller can tell them from a key that is merely too old.
  if (!findAuthorizationKey(key) ||
      jvdsetPermissions->FieldByName("TYPE")->AsString() != "ADMINISTRATOR")
    return false;
  // The key still holds at the exact moment of DATE_EXPIRES. A value without a time of day means
  // midnight, so such a key ends as that day begins.
  expired = Now() > jvdsetPermissions->FieldByName("DATE_EXPIRES")->Value().AsDateTime();
  return !expired;
}

void TfrmD::activateAuthorizationKey(const std::string& key) {
  if (!findAuthorizationKey(key)) return;
  TJvCsvDataSetExtended* t = jvdsetPermissions;
  // The first use dates the activation; later uses keep that date.
  const bool dated = !t->FieldByName("DATE_ACTIVATED")->IsNull();
  // Nothing is written when the key is already dated and active. A key with a date but without the
  // flag gets only the flag and keeps its date.
  if (dated && t->FieldByName("ACTIVATED_TF")->AsBoolean()) return;
  t->beginEdit();
  postAndSaveOrCancel(t, [&] {
    t->FieldByName("ACTIVATED_TF")->SetValue(Variant(true));
    if (!dated) t->FieldByName("DATE_ACTIVATED")->SetValue(VarFromDateTime(Date()));
  });
}

void TfrmD::processAuthorizationRequest(const std::string& requesterName, const std::string& key,
                                        std::string& text) {
  const std::string userName = Trim(requesterName);
  TDynamicStringArray lines;
  bool expired = false;
  // This leaves the cursor on the key's row, so ACTIVATED_TF in the next test belongs to this key.
  // An existing administrator may present a used key again and gets the "already administrator"
  // answer; anyone else is denied.
  bool granted = checkAuthorizationKey(key, expired);
  // A used key makes no further administrators.
  if (granted && jvdsetPermissions->FieldByName("ACTIVATED_TF")->AsBoolean() &&
      !isTelepresenceUserAdmin(userName))
    granted = false;
  if (granted) {
    // Whatever can refuse the request does so before the key is used or anything is sent, so
    // that a refused request leaves the key as it was and no half-answered user.
    const std::shared_ptr<ITelepresenceSkypeLink> link = getTelepresenceSkypeLink();
    // Both states are taken before anything changes, because they choose the answer further down,
    // after the key has been activated.
    const bool known = isTelepresenceUser(userName);
    const bool admin = known && isTelepresenceUserAdmin(userName);
    // Called only for the exceptions it may raise; the name it returns is not needed. Known users
    // are left out, since for them it would raise that the user already exists.
    if (!known) checkNewTelepresenceUser(userName);
    // Marked before the first message goes out: if the key's row cannot be saved, the exception
    // ends the request with nothing sent.
    activateAuthorizationKey(key);
    logAuthorizationOutcome("New telepresence user added to the telepresence users list", userName,
                            lines);
    link->sendAuthorizationRequestToUser(userName,
                                         link->getCurrentUserHandle() +
                                             " is requesting mutual authorization for Kinetrove.  "
                                             "However, Remlink may have already authorized us",
                                         createGUID());
    std::string answer;
    // Three cases: an administrator stays as he is, a known user is upgraded, and an unknown one
    // is added as administrator with an alert. Each sets the answer that is sent below.
    if (admin) {
      logAuthorizationOutcome(
          "Request for administrator access from a user who is already has administrator rights "
          "received",
          userName, lines);
      answer = AUTH_ANSWER_ALREADY_ADMINISTRATOR;
    } else if (known) {
      setTelepresenceUserAdminStatus(userName, true);
      logAuthorizationOutcome(
          "Request for UPGRADE to administrator access was received and accepted", userName, lines);
      answer = AUTH_ANSWER_UPGRADED_TO_ADMINISTRATOR;
    } else {
      addRemoteTelepresenceUser(userName, true, true);
      logAuthorizationOutcome("Request for administrator access was received and accepted",
                              userName, lines);
      answer = AUTH_ANSWER_NEW_ADMINISTRATOR;
    }
    // Sent after the table has been changed, so a failed save cannot be answered as a success.
    link->sendChatMessage(userName, makeSkypeDataFieldForSharing(AUTH_RESPONSE_FIELD_NAME, answer),
                          "");
  } else {
    // A used key presented by someone who is not an administrator is reported as INVALID, because
    // expired is false for it.
    logAuthorizationOutcome(std::string("Access request received and denied due to an ") +
                                (expired ? "EXPIRED" : "INVALID") + " key",
                            userName, lines);
  }
  text = joinStringArray(lines, "\r\n");
}

void TfrmD::processAuthorizationRequests(const TDynamicUsersAwaitingAuthorizationArray& requests,
                                         std::string& text) {
  text.clear();
  // Requests are handled in turn. One that raises ends the loop, and text then holds the outcomes
  // of those before it.
  for (const TUsersAwaitingAuthorization& request : requests) {
    std::string one;
    processAuthorizationRequest(request.userName, request.accessKey, one);
    text += one + "\r\n";
  }
}

// --- handlers ---

void TfrmD::jvdsrcRobotParametersDataChange(TObject*, TField*) {
  // Data changes also arrive while the table is closed or a record is being edited; the names are
  // collected only when it is open and browsing.
  if (!jvdsetRobotParameters->Active() || jvdsetRobotParameters->State() != dsBrowse) return;
  std::vector<Variant> values;
  jvdsetRobotParameters->getAllValuesForField_direct("name", true, values);
  // With no parameters the frames are not called and keep the names they last received.
  if (values.empty()) return;
  TDynamicStringArray names;
  for (const Variant& v : values) names.push_back(VarToStr(v));
  for (const TRegFrameHolder& holder : globalRegisteredFrames()) {
    // Tested before the cast, so the frame pointer of an unregistered holder is not touched.
    // Frames that do not receive substitution variables fail the cast and are passed over.
    if (holder.unregistered) continue;
    if (auto* receiver = dynamic_cast<TSubstitutionVariablesReceiver*>(holder.frame))
      receiver->setSubstitutionVariables(names);
  }
}

void TfrmD::Button1Click(TObject*) {
  // Moves the groups table to the row NEW_GROUP, filtered rows included, or raises when there is
  // none.
  findByCSVKeyOrDie(jvdsetGroups, "TfrmD.Button1Click", false, "NEW_GROUP", "group");
}
