/*
 * Builds one table component and one data source per catalogue entry, opens them from the common
 * or the robot data folder, and answers queries by moving the cursors of those tables. Because
 * lookups and reads share each table's current row, a method first positions the row and then
 * reads its fields, and a query leaves the cursor where it ended. E-mail settings go in through
 * one add-or-change method and come out through one row reader, which undo each other's ciphers.
 * Changes of the robot parameters are passed on as a list of names to the registered frames.
 */
#include "foundation/global_dataset_manager.h"

#include "foundation/app_settings.h"
#include "foundation/csv_table_catalogue.h"
#include "foundation/data_folders.h"
#include "foundation/object_registry.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/forms.h"

std::string currentDeviceAlias;
TfrmD* frmD = nullptr;

namespace {

// The function lives in a local static, built at the first call, so it can be installed during the
// static initialization of another source without depending on the order.
TRobotDataPathFunction& robotDataPathFunction() {
  static TRobotDataPathFunction function;
  return function;
}

// The catalogue's components and the members that hold them, in catalogue order.
using TTableMember = TJvCsvDataSetExtended* TfrmD::*;
// Paired by index with kCsvTableCatalogue in the constructor: entry i creates the component that
// member i points to. Insert, remove or move an entry in both lists together; otherwise a member
// silently points to another table, while a lookup by component name still finds the right one.
const std::array<TTableMember, 22> kTableMembers = {
    &TfrmD::jvdsetTelepresenceUsers,         &TfrmD::jvdsetPendingAuthorizationResponses,
    &TfrmD::jvdsetDependentDatasets,         &TfrmD::jvdsetEmailServerSettings_,
    &TfrmD::jvdsetRobotParameters,           &TfrmD::jvdsetSpecialUsageLabels,
    &TfrmD::jvdsetParameterUsages,           &TfrmD::jvdsetGenericCommandTypes,
    &TfrmD::jvdsetVariableStorageTypes,      &TfrmD::jvdsetGroups,
    &TfrmD::jvdsetCommands,                  &TfrmD::jvdsetCommandDefinitions_http,
    &TfrmD::jvdsetCommandDefinitions_runpgm, &TfrmD::jvdsetCommandDefinitions_pyscript,
    &TfrmD::jvdsetCommandDefinitions_generic, &TfrmD::jvdsetCommandParameters,
    &TfrmD::jvdsetCommandVariables,          &TfrmD::jvdsetCommandTags,
    &TfrmD::jvdsetInternalVariables,         &TfrmD::jvdsetDeviceConfig,
    &TfrmD::jvdsetPermissions,               &TfrmD::jvdsetTestEmpty};

// Cuts the first six characters without checking them: "jvdsetCommands" gives "jvdsrcCommands". A
// name shorter than six characters makes substr throw std::out_of_range.
std::string dataSourceName(std::string_view tableName) {
  return "jvdsrc" + std::string(tableName.substr(std::string_view("jvdset").size()));
}

// Does not return, so the callers may go on with the trimmed name as not empty.
[[noreturn]] void emptyApplicationName(const char* caller) {
  throw Exception(std::string("(") + caller + ") The application name is empty.");
}

}  // namespace

// Installing an empty function brings the default folder rule back.
void setRobotDataPathFunction(TRobotDataPathFunction function) { robotDataPathFunction() = std::move(function); }

std::string robotDataPathOf(const std::string& robotName) {
  if (robotDataPathFunction()) return robotDataPathFunction()(robotName);
  // With the default rule, "ROVIO_V1" gives the settings folder followed by "data/ROVIO_V1/"; the
  // name goes in unchecked and untrimmed.
  return getSettingsFolder() + "data/" + robotName + "/";
}

// The text is what the LOGIN_TYPE column holds, and stringToEmailLoginType must accept it again; a
// new login type needs both functions changed together.
std::string emailLoginTypeToString(TEmailLoginType loginType) {
  if (loginType != emlLogin) throw Exception("(emailLoginTypeToString) Invalid login type.");
  return "emlLogin";
}

TEmailLoginType stringToEmailLoginType(const std::string& text) {
  if (!AnsiSameText(text, "emlLogin")) throw Exception("(stringToEmailLoginType) Invalid login type.");
  return emlLogin;
}

// The form owns the tables and sources it creates here, so they live as long as it does. No file
// is opened yet; that is left to loadTables.
TfrmD::TfrmD(TComponent* owner) : TDatasetManagerForm(owner) {
  SetName("frmD");
  SetCaption("Global Dataset Manager");
  for (size_t i = 0; i < kCsvTableCatalogue.size(); ++i) {
    const TCsvTableCatalogueEntry& entry = kCsvTableCatalogue[i];
    auto* t = new TJvCsvDataSetExtended(this);
    // The name is what table() and dataSourceOf() search for later, so it has to be the
    // catalogue's component name unchanged.
    t->SetName(std::string(entry.componentName));
    t->SetCsvFieldDef(std::string(entry.fieldDef));
    t->CsvKeyDef = std::string(entry.keyList);
    // Uniqueness is demanded only of tables that have a key; a table with an empty key list may
    // hold equal rows.
    t->CsvUniqueKeys = !entry.keyList.empty();
    t->AutoBackupCount = CATALOGUE_AUTO_BACKUP_COUNT;
    // Tables that hold secrets, as the catalogue marks them, get this flag before their file is
    // opened.
    t->OwnerOnlyFile = entry.holdsSecrets;
    this->*kTableMembers[i] = t;
    auto* source = new TDataSource(this);
    source->SetName(dataSourceName(entry.componentName));
    source->SetDataSet(t);
  }
  // The source can be looked up only after the loop has created and named it. The handler captures
  // this form, which also owns the source.
  jvdsrcRobotParameters = dataSourceOf(jvdsetRobotParameters);
  jvdsrcRobotParameters->OnDataChange = [this](TObject* sender, TField* field) {
    jvdsrcRobotParametersDataChange(sender, field);
  };
}

// Gives null both for an unknown name and for a component of another class.
TJvCsvDataSetExtended* TfrmD::table(std::string_view componentName) const {
  return dynamic_cast<TJvCsvDataSetExtended*>(FindComponent(componentName));
}

TDataSource* TfrmD::dataSourceOf(const TJvCsvDataSetExtended* t) const {
  return t ? dynamic_cast<TDataSource*>(FindComponent(dataSourceName(t->Name()))) : nullptr;
}

void TfrmD::loadTables(TDataSource*& dependencySource, TJvCsvDataSetExtended*& dependencyTable) {
  // Set before the first table is opened, because dataPath(false) answers with this member, which
  // is empty until now.
  robotDataFolder_ = robotDataPathOf(GLOBAL_DATASET_ROBOT_NAME);
  // Both results are handed to the caller through the reference parameters before any table is
  // opened.
  dependencySource = dataSourceOf(jvdsetDependentDatasets);
  dependencyTable = jvdsetDependentDatasets;
  for (const TCsvTableCatalogueEntry& entry : kCsvTableCatalogue) {
    TJvCsvDataSetExtended* t = table(entry.componentName);
    const std::string file(entry.fileName);
    const std::string keys(entry.keyList);
    switch (entry.folder) {
      case ctfCommon: openCSVDataset_common(t, file, true, keys); break;
      // Takes no key list, unlike the other two ways of opening; the keys set in the constructor
      // remain on the component.
      case ctfCommonCreated: openOrCreateCSVDataset_common(t, file); break;
      case ctfRobot: openCSVDataset_robot(t, file, true, keys); break;
      // The component and its data source exist all the same, so the member is not null although
      // its table is left unopened here.
      case ctfNeverOpened: break;
    }
  }
}

std::string TfrmD::dataPath(bool common) { return common ? dataPath_common() : robotDataFolder_; }

// --- commands ---

TJvCsvDataSetExtended* TfrmD::getCommandDefinitionsDataset(const std::string& commandType) {
  if (commandType == "HTTP") return jvdsetCommandDefinitions_http;
  if (commandType == "RUN_PROGRAM") return jvdsetCommandDefinitions_runpgm;
  if (commandType == "PYTHON_SCRIPT") return jvdsetCommandDefinitions_pyscript;
  if (commandType == "GENERIC") return jvdsetCommandDefinitions_generic;
  throw Exception("(TfrmD.getCommandDefinitionsDataset) Don't know how to handle the given command type: " +
                  commandType);
}

// Works down a chain: the command selects its definition, the definition selects parameters and
// variables, and the tags hang on the command itself. The order matters, since each step follows
// the current row of the table before it.
void TfrmD::selectCommand(const std::string& commandName) {
  // A filter left on the commands table could hide the command from the lookup below.
  jvdsetCommands->clearCustomFilter(false);
  findByCSVKeyOrDie(jvdsetCommands, "TfrmD.selectCommand", true, commandName, "command");
  // The command type of the row just found decides which of the four definition tables takes part;
  // an unknown type raises before any dependent table is touched.
  TJvCsvDataSetExtended* definitions =
      getCommandDefinitionsDataset(jvdsetCommands->FieldByName("command_type")->AsString());
  // Only fills the parameter of the calls; nothing here reads the number.
  int count = 0;
  synchronizeDatasetsOrDie(jvdsetCommands, definitions, count, nullptr, true);
  synchronizeDatasetsOrDie(definitions, jvdsetCommandParameters, count, nullptr, false);
  synchronizeDatasetsOrDie(definitions, jvdsetCommandVariables, count, nullptr, false);
  synchronizeDatasetsOrDie(jvdsetCommands, jvdsetCommandTags, count, nullptr, false);
}

// --- devices ---

void TfrmD::getSubstitutionVariables(const std::string& deviceAlias, TDynamicNameVariantPairArray& varPairs) {
  const std::string alias = Trim(deviceAlias);
  if (alias.empty()) throw Exception("(TfrmD.getSubstitutionVariables) The device alias is empty.");
  TDynamicNameVariantPairArray robotPairs;
  jvdsetRobotParameters->nameVariantPairArrayBuilder_direct("name", "value", robotPairs, true);
  // A copy, so robotPairs can still be moved from below. It is also what the caller is left with
  // when the alias is unknown and the method raises.
  varPairs = robotPairs;
  // Moves the cursor to the device's row, from which the loop below reads every field.
  if (!jvdsetDeviceConfig->FindByCsvKeyValues({alias}, false))
    throw Exception(
        "(TfrmD.getSubstitutionVariables) Unable to find a device configuration record for the device with alias: " +
        alias);
  TDynamicNameVariantPairArray devicePairs;
  for (int i = 0; i < jvdsetDeviceConfig->FieldCount(); ++i) {
    const TField* field = jvdsetDeviceConfig->Fields(i);
    TNameVariantPair pair{field->FieldName(), field->Value(), ""};
    if (AnsiSameText(field->FieldName(), "PASSWORD")) {
      // The plain password enters the list here, so the secret mark has to go with it; without it
      // a dump would show the password.
      pair.value = Variant(decipherStoredPassword(field->AsString()));
      pair.secret = true;
    } else if (AnsiSameText(field->FieldName(), "USER_NAME")) {
      pair.value = Variant(decipherStoredPassword(field->AsString()));
    }
    devicePairs.push_back(std::move(pair));
  }
  if (devicePairs.empty()) return;
  // The check runs against the growing list, so a robot parameter that occurs twice is taken over
  // only the first time.
  for (TNameVariantPair& pair : robotPairs)
    if (!isNameVariantPairPresent(pair.name, devicePairs, false)) devicePairs.push_back(std::move(pair));
  varPairs = std::move(devicePairs);
}

void TfrmD::getDeviceConfig(const std::string& deviceAlias, TDeviceConfiguration_remote& config) {
  // Copied before the reset below, so a caller may pass config.deviceAlias itself as the alias. It
  // is not trimmed, unlike in getSubstitutionVariables.
  const std::string alias = deviceAlias.empty() ? currentDeviceAlias : deviceAlias;
  // Reset before the lookup, so an unknown alias leaves defaults behind and not the data of an
  // earlier device. The RTSP port keeps its default of 554, since no column is read for it.
  initDeviceConfiguration_remote(config);
  if (!jvdsetDeviceConfig->FindByCsvKeyValues({alias}, false))
    throw Exception("(TfrmD.getDeviceConfig) Invalid device alias: " + alias);
  config.deviceAlias = jvdsetDeviceConfig->FieldByName("DEVICE_ALIAS")->AsString();
  config.port = jvdsetDeviceConfig->FieldByName("PORT_NUMBER")->AsInteger();
  config.ipAddress = jvdsetDeviceConfig->FieldByName("IP_ADDRESS")->AsString();
  config.userName = decipherStoredPassword(jvdsetDeviceConfig->FieldByName("USER_NAME")->AsString());
  config.password = decipherStoredPassword(jvdsetDeviceConfig->FieldByName("PASSWORD")->AsString());
}

// --- e-mail server settings ---

void TfrmD::addEmailServerSettingsRecord(const std::string& applicationName, const std::string& host, int port,
                                         const std::string& userName, const std::string& password,
                                         TEmailLoginType loginType, int priority, bool tested,
                                         const std::string& testEmailAddress) {
  const char* const caller = "TfrmD.addEmailServerSettingsRecord";
  const std::string name = Trim(applicationName);
  const std::string hostName = Trim(host);
  if (name.empty()) throw Exception("(TfrmD.addEmailServerSettingsRecord) The application name is empty.");
  if (hostName.empty()) throw Exception("(TfrmD.addEmailServerSettingsRecord) The host name is empty.");
  // Converted before the row is opened for editing, so an invalid login type raises while the
  // table is still unchanged.
  const std::string loginText = emailLoginTypeToString(loginType);
  TJvCsvDataSetExtended* t = jvdsetEmailServerSettings_;
  // Application name and host together form the key: a known pair is overwritten, a new host for
  // the same application adds a second row.
  if (t->FindByCsvKeyValues({name, hostName}, false)) t->beginEdit();
  else t->Append();
  try {
    t->FieldByName("APPLICATION_NAME")->SetAsString(name);
    t->FieldByName("HOST")->SetAsString(hostName);
    t->FieldByName("PORT_NUMBER")->SetValue(Variant(int32_t(port)));
    // Must match decipherFieldValue in readEmailSettingsRow; the password below uses the other
    // form, read back with decipherStoredPassword.
    t->FieldByName("USER_NAME")->SetAsString(encipherFieldValue(userName));
    setStoredPasswordField(t, "PASSWORD", password, caller);
    // Each store sets the time anew, even when no other value changed, so a comparison that
    // includes the store time tells the two apart.
    t->FieldByName("MODIFIED_DATE_TIME")->SetValue(VarFromDateTime(Now()));
    t->FieldByName("LOGIN_TYPE")->SetAsString(loginText);
    t->FieldByName("PRIORITY")->SetValue(Variant(int32_t(priority)));
    t->FieldByName("TESTED")->SetValue(Variant(tested));
    t->FieldByName("TEST_EMAIL_ADDRESS")->SetAsString(testEmailAddress);
    t->postAndSave();
  } catch (...) {
    // Drops the half-filled row so that the table does not stay in edit or insert state. If the
    // row has already left that state when the error comes, there is nothing to cancel. The error
    // goes on to the caller.
    if (t->State() == dsEdit || t->State() == dsInsert) t->Cancel();
    throw;
  }
}

// The record's storedAt is not handed over; the row gets the current time instead.
void TfrmD::addEmailServerSettingsRecord_rec(const TEmailServerSettingsRecord& r) {
  addEmailServerSettingsRecord(fixedText(r.applicationName), fixedText(r.host), r.port, fixedText(r.userName),
                               fixedText(r.password), r.loginType, r.priority, r.tested,
                               fixedText(r.testEmailAddress));
}

// Reads the row the cursor stands on, so callers must have found one first. Texts longer than
// their array are cut: of a host of 140 characters 129 remain, without a closing zero, which is
// why fixedText also stops at the array's end.
void TfrmD::readEmailSettingsRow(TEmailServerSettingsRecord& record) {
  TJvCsvDataSetExtended* t = jvdsetEmailServerSettings_;
  record = TEmailServerSettingsRecord();
  setFixedText(record.applicationName, t->FieldByName("APPLICATION_NAME")->AsString());
  setFixedText(record.host, t->FieldByName("HOST")->AsString());
  record.port = t->FieldByName("PORT_NUMBER")->AsInteger();
  setFixedText(record.userName, decipherFieldValue(t->FieldByName("USER_NAME")->AsString()));
  setFixedText(record.password, decipherStoredPassword(t->FieldByName("PASSWORD")->AsString()));
  // Any text but "emlLogin", an empty one included, raises here and leaves the record filled only
  // up to the password.
  record.loginType = stringToEmailLoginType(t->FieldByName("LOGIN_TYPE")->AsString());
  record.storedAt = double(t->FieldByName("MODIFIED_DATE_TIME")->AsDateTime());
  record.priority = t->FieldByName("PRIORITY")->AsInteger();
  record.tested = t->FieldByName("TESTED")->AsBoolean();
  setFixedText(record.testEmailAddress, t->FieldByName("TEST_EMAIL_ADDRESS")->AsString());
}

bool TfrmD::getEmailServerSettingsRecord(const std::string& applicationName, const std::string& host,
                                         TEmailServerSettingsRecord& record) {
  record = TEmailServerSettingsRecord();
  const std::string name = Trim(applicationName);
  if (name.empty()) emptyApplicationName("getEmailServerSettingsRecord");
  // The record was cleared above, so false comes with a blank record and not with the caller's old
  // values.
  if (!jvdsetEmailServerSettings_->FindByCsvKeyValues({name, Trim(host)}, false)) return false;
  readEmailSettingsRow(record);
  return true;
}

// The first row of the application (letter case ignored), tested ones only when asked; the
// attached controls are held back while the cursor moves.
bool TfrmD::scanEmailSettings(const std::string& applicationName, bool testedOnly,
                              TEmailServerSettingsRecord& record) {
  TJvCsvDataSetExtended* t = jvdsetEmailServerSettings_;
  // Must be matched by one EnableControls on each way out, the failing one included, or the
  // attached controls would stay frozen.
  t->DisableControls();
  try {
    bool found = false;
    for (t->First(); !t->Eof() && !found; t->Next()) {
      if (!AnsiSameText(t->FieldByName("APPLICATION_NAME")->AsString(), applicationName)) continue;
      if (testedOnly && !t->FieldByName("TESTED")->AsBoolean()) continue;
      readEmailSettingsRow(record);
      found = true;
      // Leaves before Next runs, so the cursor stays on the row that was read. Without a match it
      // ends behind the last row; the earlier position is not restored.
      break;
    }
    t->EnableControls();
    return found;
  } catch (...) {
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
  // Two passes at most. With an untested first row and a tested second one, the first pass returns
  // the second row; when no row is tested, the second pass returns the first row.
  return scanEmailSettings(name, true, record) || getEmailServerSettingsRecord_firstfound_(name, record);
}

bool TfrmD::getMovieMakerEmailSettingsTested(TEmailServerSettingsRecord& record) {
  // The search may fall back to an untested row, hence the extra check. On false the record can
  // therefore still hold untested settings.
  return getEmailSvrSetRec_firsttested_or_any_(MOVIE_MAKER_APPLICATION_NAME, record) && record.tested;
}

bool TfrmD::isMovieMakerEmailSettingsTested() {
  TEmailServerSettingsRecord record;
  return getMovieMakerEmailSettingsTested(record);
}

// --- handlers ---

void TfrmD::jvdsrcRobotParametersDataChange(TObject*, TField*) {
  // Reacts only in browse state, so half-typed rows during an edit or insert are not sent to the
  // frames.
  if (!jvdsetRobotParameters->Active() || jvdsetRobotParameters->State() != dsBrowse) return;
  std::vector<Variant> values;
  jvdsetRobotParameters->getAllValuesForField_direct("name", true, values);
  // With no names the frames are not called and keep the list they had.
  if (values.empty()) return;
  TDynamicStringArray names;
  for (const Variant& v : values) names.push_back(VarToStr(v));
  for (const TRegFrameHolder& holder : globalRegisteredFrames()) {
    if (holder.unregistered) continue;
    // Cross-cast from the frame to the receiver interface; registered frames that do not implement
    // it are passed over.
    if (auto* receiver = dynamic_cast<TSubstitutionVariablesReceiver*>(holder.frame))
      receiver->setSubstitutionVariables(names);
  }
}

void TfrmD::Button1Click(TObject*) {
  findByCSVKeyOrDie(jvdsetGroups, "TfrmD.Button1Click", false, "NEW_GROUP", "group");
}
