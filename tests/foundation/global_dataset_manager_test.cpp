// The global dataset manager on a complete fixture catalogue: opening every table, selecting
// commands, substitution variables and device configurations, e-mail server settings.
#include "foundation/csv/global_dataset_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/csv/csv_table_catalogue.h"
#include "foundation/messaging/object_registry.h"
#include "foundation/settings/app_settings.h"
#include "foundation/support/csv_header.h"
#include "plat/files.h"
#include "vcl/forms.h"

namespace {

// The tables as the server's files hold them: component, folder ("common" or the robot's),
// file, key list and the exact column definitions.
struct ExpectedTable {
  const char* component;
  // True places the file in the folder shared by the robots, false in the folder of the robot
  // model.
  bool common;
  const char* file;
  const char* keys;
  // Compared as exact text with the table's own definition, so blanks after commas count, as in
  // the dependent datasets entry.
  const char* defs;
};
// The order matters: entry i is compared with table i of getAllCsvDatasets, and the missing file
// test relies on tables being opened in this order. SetUp also writes the fixture files from these
// entries, so a new table needs its entry at the right place.
const ExpectedTable kExpected[] = {
    {"jvdsetTelepresenceUsers", true, "telepresence-users.csv", "USER_NAME",
     "USER_NAME,IS_ADMIN:!"},
    {"jvdsetPendingAuthorizationResponses", true, "pending-authorization-responses.csv",
     "REMOTE_USER_NAME", "REMOTE_USER_NAME,DATE_AUTHORIZED:@,RESPONSE_MESSAGE:$255"},
    {"jvdsetDependentDatasets", true, "dependent-datasets.csv",
     "PARENTDATASETNAME,CHILDDATASETNAME",
     "PARENTDATASETNAME, PARENTKEYFIELD, CHILDDATASETNAME, CHILDKEYFIELD"},
    {"jvdsetEmailServerSettings_", true, "email-server-settings.csv", "APPLICATION_NAME,HOST",
     "APPLICATION_NAME:$60,HOST:$128,PORT_NUMBER:%,USER_NAME:$80,PASSWORD:$80,MODIFIED_DATE_TIME:@,"
     "LOGIN_TYPE:$60,"
     "PRIORITY:%,TESTED:!,TEST_EMAIL_ADDRESS"},
    {"jvdsetRobotParameters", false, "robot-parameters.csv", "NAME", "NAME:$40,VALUE:$255"},
    {"jvdsetSpecialUsageLabels", false, "usage-labels.csv", "NAME",
     "NAME:$40,TITLE:$40,NOTES:$255"},
    {"jvdsetParameterUsages", false, "parameter-usages.csv", "USAGE", "USAGE:$40,DISPLAY_AS:$40"},
    {"jvdsetGenericCommandTypes", false, "generic-command-types.csv", "TYPE",
     "TYPE:$40,DISPLAY_AS:$40"},
    {"jvdsetVariableStorageTypes", false, "variable-storage-types.csv", "STORAGE_TYPE",
     "STORAGE_TYPE:$40,DISPLAY_AS:$40"},
    {"jvdsetGroups", false, "groups.csv", "NAME",
     "NAME:$40,TITLE:$40,NUMBER_OF_COLUMNS:%,COLUMN_ONE_HEADER:$40,COLUMN_TWO_HEADER:$40,COLUMN_"
     "THREE_HEADER:$40,"
     "COLOR:$40,VOICE_CONTROL_TAB_TITLE:$40,FILE_VSI_BITMAP_FILE_NAME:$120,VOICE_RECO_PHRASE:$40,"
     "NOTES:$255"},
    {"jvdsetCommands", false, "commands.csv", "NAME",
     "NAME:$40,GROUP_NAME:$40,COMMAND_TYPE:$40,DEFAULT_WAIT_TIME:%,TITLE:$40,VOICE_RECO_PHRASE:$40,"
     "GROUP_COLUMN_NUMBER:$10,INTERRUPTIBLE:!,SPECIAL_USAGE_LABEL:$40,REPEAT_COUNT:%,VOICE_ENABLE:!"
     ",NOTES:$255"},
    {"jvdsetCommandDefinitions_http", false, "command-definitions-http.csv", "COMMAND_NAME",
     "COMMAND_NAME:$40,HTTP_REQUEST_TYPE:$40,URL:$255,TIME_OUT_SECONDS:%,LOGIN_USER_NAME,LOGIN_"
     "PASSWORD,NOTES:$255"},
    {"jvdsetCommandDefinitions_runpgm", false, "command-definitions-runpgm.csv", "COMMAND_NAME",
     "COMMAND_NAME,APPLICATION_FILE_NAME:$255,TIME_OUT_SECONDS:%,LOGIN_USER_NAME,LOGIN_PASSWORD,"
     "NOTES:$255"},
    {"jvdsetCommandDefinitions_pyscript", false, "command-definitions-pyscript.csv", "COMMAND_NAME",
     "COMMAND_NAME:$40,SCRIPT_FILE_NAME:$255,TIME_OUT_SECONDS:%,LOGIN_USER_NAME:$40,LOGIN_PASSWORD:"
     "$40,NOTES:$255,"
     "CALLS_OTHER_KINETROVE_COMMANDS:$40"},
    {"jvdsetCommandDefinitions_generic", false, "command-definitions-generic.csv", "COMMAND_NAME",
     "COMMAND_NAME:$40,TYPE,TIME_OUT_SECONDS:%,NOTES:$255"},
    {"jvdsetCommandParameters", false, "command-parameters.csv", "COMMAND_NAME,PARAMETER_NAME",
     "PARAMETER_NAME:$40,PARAMETER_VALUE:$120,USAGE:$20,NOTES:$255,COMMAND_NAME:$40"},
    {"jvdsetCommandVariables", false, "command-variables.csv", "COMMAND_NAME,VARIABLE_NAME",
     "VARIABLE_NAME:$40,EXTRACTION_MASK:$250,STORAGE_TYPE:$40,COMMAND_NAME:$40,NOTES:$255"},
    {"jvdsetCommandTags", false, "command-tags.csv", "COMMAND_NAME,NAME",
     "NAME:$40,COMMAND_NAME:$40"},
    {"jvdsetInternalVariables", false, "internal-variables.csv", "ROBOT_ID,VARIABLE_NAME",
     "ROBOT_ID:$40,VARIABLE_NAME:$40,VALUE:$255,TYPE:$40,MIN:&,MAX:&,NOTES:$255"},
    {"jvdsetDeviceConfig", false, "device-config.csv", "DEVICE_ALIAS",
     "DEVICE_ALIAS,IP_ADDRESS,PORT_NUMBER:%,USER_NAME,PASSWORD:$255"},
    {"jvdsetPermissions", false, "permissions.csv", "AUTHORIZATION_KEY",
     "AUTHORIZATION_KEY,TYPE:$40,DATE_CREATED:/,DATE_ACTIVATED:/,DATE_EXPIRES:/,ACTIVATED_TF:!"},
};

using foundationtest::headerOf;

// Builds a complete set of table files on disk before each test. A test may change or delete files
// first, then calls opened() to get a manager that has loaded them. Closing that manager and
// opening another shows what was really saved.
class GlobalDatasetManager : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the settings folder is first asked for, and reset in TearDown.
    setProgramFilePathOverride("/opt/veltrane/bin/Hubrion.exe");
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    common = getSettingsFolder() + "data/csv/";
    robot = getSettingsFolder() + "data/ROVIO_V1/csv/";
    ASSERT_TRUE(ForceDirectories(common));
    ASSERT_TRUE(ForceDirectories(robot));
    // Rows of the fixture; every other file (but the e-mail settings) holds its header alone.
    std::map<std::string, std::string> rows = {
        {"dependent-datasets.csv",
         "jvdsetCommands,NAME,jvdsetCommandDefinitions_http,COMMAND_NAME\r\n"
         "jvdsetCommands,NAME,jvdsetCommandDefinitions_generic,COMMAND_NAME\r\n"
         "jvdsetCommandDefinitions_http,COMMAND_NAME,jvdsetCommandParameters,COMMAND_NAME\r\n"
         "jvdsetCommandDefinitions_http,COMMAND_NAME,jvdsetCommandVariables,COMMAND_NAME\r\n"
         "jvdsetCommandDefinitions_generic,COMMAND_NAME,jvdsetCommandParameters,COMMAND_NAME\r\n"
         "jvdsetCommandDefinitions_generic,COMMAND_NAME,jvdsetCommandVariables,COMMAND_NAME\r\n"
         "jvdsetCommands,NAME,jvdsetCommandTags,COMMAND_NAME\r\n"},
        {"groups.csv", "NEW_GROUP,New,2,,,,,,,,\r\n"},
        {"commands.csv",
         "FORWARD,NEW_GROUP,HTTP,0,Forward,,1,0,,1,1,\r\n"
         "BACKWARD,NEW_GROUP,HTTP,0,Backward,,1,0,,1,1,\r\n"
         "BEEP,NEW_GROUP,GENERIC,0,Beep,,2,0,,1,1,\r\n"
         "WAVE,NEW_GROUP,http,0,Wave,,2,0,,1,1,\r\n"},
        {"command-definitions-http.csv",
         "FORWARD,GET,http://%IP_ADDRESS%/fwd,5,,,\r\nBACKWARD,GET,http://%IP_ADDRESS%/"
         "back,5,,,\r\n"},
        {"command-parameters.csv",
         "speed,5,,,FORWARD\r\nangle,0,,,FORWARD\r\nspeed,3,,,BACKWARD\r\n"},
        {"command-variables.csv", "battery,(\\d+),,FORWARD,\r\n"},
        {"command-tags.csv", "move,FORWARD\r\nsound,BEEP\r\n"},
        {"robot-parameters.csv", "IP_ADDRESS,10.0.0.9\r\nSPEED,5\r\n"},
        {"device-config.csv", "rovio1,192.168.1.5,80," +
                                  TDatasetManagerForm::encipherStoredPassword("admin") + "," +
                                  TDatasetManagerForm::encipherStoredPassword("s3cret") + "\r\n"},
    };
    for (const ExpectedTable& e : kExpected) {
      // Left out on purpose: this is the one file that the manager creates itself when it is
      // missing.
      if (std::string(e.file) == "email-server-settings.csv") continue;
      // The header line is derived from the column definitions, so the two cannot drift apart. For
      // a file without fixture rows the map lookup yields an empty text, which leaves the header
      // alone.
      ASSERT_TRUE(plat::writeWholeFile((e.common ? common : robot) + e.file,
                                       headerOf(e.defs) + "\r\n" + rows[e.file]));
    }
  }
  void TearDown() override {
    // A global that one test sets; left in place, it would become the default device of the tests
    // that follow.
    currentDeviceAlias.clear();
    setProgramFilePathOverride("");
  }
  // Loads the files as they are at this moment, so a test has to write its own versions before
  // calling it.
  std::unique_ptr<TfrmD> opened() {
    auto d = std::make_unique<TfrmD>(nullptr);
    d->initializeDatasets();
    return d;
  }
  static std::string read(const std::string& file) {
    std::string text;
    plat::readWholeFile(file, text);
    return text;
  }
  // Gives the permission bits alone, without the file type. A file that cannot be examined gives
  // 0, which cannot be mistaken for the expected 0600.
  static mode_t modeOf(const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
  }
  // Both folder paths end with a slash, so file names are appended directly.
  std::string common, robot;
};

}  // namespace

TEST_F(GlobalDatasetManager, InitializingOpensEveryTableOfTheCatalogue) {
  auto d = opened();
  EXPECT_EQ(d->Caption(), "Global Dataset Manager");
  EXPECT_EQ(d->robotDataFolder(), getSettingsFolder() + "data/ROVIO_V1/");
  std::vector<TJvCsvDataSetExtended*> tables;
  d->getAllCsvDatasets(tables);
  ASSERT_EQ(tables.size(), 22u);
  // Covers the 21 tables of kExpected; the manager has a 22nd, checked separately below because it
  // stays closed.
  for (size_t i = 0; i < std::size(kExpected); ++i) {
    const ExpectedTable& e = kExpected[i];
    TJvCsvDataSetExtended* t = tables[i];
    SCOPED_TRACE(e.component);
    EXPECT_EQ(t->Name(), e.component);
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(t->CsvFieldDef(), e.defs);
    EXPECT_EQ(t->CsvKeyDef, e.keys);
    EXPECT_TRUE(t->CsvUniqueKeys);
    EXPECT_TRUE(t->EnquoteBackslash);
    EXPECT_TRUE(t->CaseInsensitive);
    EXPECT_EQ(t->AutoBackupCount, 3);
    EXPECT_EQ(t->FileName(), (e.common ? common : robot) + e.file);
    // Each table has a data source of its own, which must point back to that same table.
    ASSERT_NE(d->dataSourceOf(t), nullptr);
    EXPECT_EQ(d->dataSourceOf(t)->DataSet(), t);
  }
  EXPECT_EQ(tables[21]->Name(), "jvdsetTestEmpty");
  EXPECT_FALSE(tables[21]->Active());
  EXPECT_EQ(tables[21]->CsvFieldDef(), "FIELDONE:$40");
  // Matches the seven parent and child rows that the fixture writes to dependent-datasets.csv.
  EXPECT_EQ(d->dependencyMirror()->getRowCount(), 7);
  // The public member and the component found by its name must be the same object.
  EXPECT_EQ(d->jvdsrcRobotParameters, d->FindComponent("jvdsrcRobotParameters"));

  // The missing e-mail settings file was made holding its header alone, readable by its owner.
  EXPECT_EQ(read(common + "email-server-settings.csv"),
            "APPLICATION_NAME,HOST,PORT_NUMBER,USER_NAME,PASSWORD,MODIFIED_DATE_TIME,LOGIN_TYPE,"
            "PRIORITY,TESTED,"
            "TEST_EMAIL_ADDRESS");
  // Read and write for the owner and nothing for others, since this file holds mail server
  // accounts.
  EXPECT_EQ(modeOf(common + "email-server-settings.csv"), 0600u);
  EXPECT_TRUE(d->jvdsetEmailServerSettings_->IsEmpty());
  d->Button1Click(nullptr);
  EXPECT_EQ(d->jvdsetGroups->FieldByName("TITLE")->AsString(), "New");
}

TEST_F(GlobalDatasetManager, AnyOtherMissingFileStopsTheLoadingThere) {
  // This table stands between the command variables and the internal variables in the catalogue,
  // so the checks below can show where loading stopped.
  ASSERT_TRUE(DeleteFile(robot + "command-tags.csv"));
  // Built directly instead of through opened(), because the manager has to be examined after
  // initializeDatasets has raised.
  TfrmD d(nullptr);
  EXPECT_EQ(raisedMessage([&] { d.initializeDatasets(); }),
            "(TJvCustomCsvDataSet.InternalLoadFileStrings) Missing data file or invalid data file "
            "name: " +
                robot + "command-tags.csv\r\n");
  // Tables opened before the failure stay open, later ones are not tried, and the manager does not
  // count as initialized.
  EXPECT_TRUE(d.jvdsetCommandVariables->Active());
  EXPECT_FALSE(d.jvdsetInternalVariables->Active());
  EXPECT_FALSE(d.isInitialized());
}

// Selecting a command finds its row, picks the definitions table from its COMMAND_TYPE and narrows
// that table and the parameters, variables and tags to the command's name. Names match in any
// letter case.
TEST_F(GlobalDatasetManager, SelectingACommandFiltersItsFourChildTables) {
  auto d = opened();
  d->selectCommand("forward");
  EXPECT_EQ(d->jvdsetCommands->FieldByName("TITLE")->AsString(), "Forward");
  EXPECT_EQ(d->jvdsetCommandDefinitions_http->RecordCount(), 1);
  EXPECT_EQ(d->jvdsetCommandDefinitions_http->FieldByName("URL")->AsString(),
            "http://%IP_ADDRESS%/fwd");
  // The file has three parameter rows; two belong to FORWARD and the third to BACKWARD.
  EXPECT_EQ(d->jvdsetCommandParameters->RecordCount(), 2);
  EXPECT_EQ(d->jvdsetCommandVariables->RecordCount(), 1);
  EXPECT_EQ(d->jvdsetCommandVariables->FieldByName("EXTRACTION_MASK")->AsString(), "(\\d+)");
  EXPECT_EQ(d->jvdsetCommandTags->RecordCount(), 1);
  d->selectCommand("BACKWARD");
  // The new selection replaces the former filter instead of adding to it: one parameter is left,
  // and the tables without rows for BACKWARD show none.
  EXPECT_EQ(d->jvdsetCommandParameters->RecordCount(), 1);
  EXPECT_EQ(d->jvdsetCommandParameters->FieldByName("PARAMETER_VALUE")->AsString(), "3");
  EXPECT_EQ(d->jvdsetCommandVariables->RecordCount(), 0);
  EXPECT_EQ(d->jvdsetCommandTags->RecordCount(), 0);

  // A command without a definition gets one blank row holding its name, saved at once.
  const std::string generic = robot + "command-definitions-generic.csv";
  // BEEP is of type GENERIC, and the generic definitions file holds nothing but its header at this
  // point.
  d->selectCommand("BEEP");
  EXPECT_EQ(d->jvdsetCommandDefinitions_generic->RecordCount(), 1);
  EXPECT_EQ(d->jvdsetCommandDefinitions_generic->FieldByName("COMMAND_NAME")->AsString(), "BEEP");
  // Read from disk while the manager is still open, so the row was saved by the selection itself
  // and not on closing.
  EXPECT_EQ(read(generic), "COMMAND_NAME,TYPE,TIME_OUT_SECONDS,NOTES\r\nBEEP,,,\r\n");
  EXPECT_EQ(d->jvdsetCommandParameters->RecordCount(), 0);
  EXPECT_EQ(d->jvdsetCommandTags->RecordCount(), 1);
  // Another letter case still finds the row made a moment ago, so no second one is added.
  d->selectCommand("beep");
  EXPECT_EQ(d->jvdsetCommandDefinitions_generic->getRowCount(), 1);  // once only

  EXPECT_EQ(raisedMessage([&] { d->selectCommand("NOPE"); }),
            "(TfrmD.selectCommand) :Unable to find the *command* named: NOPE\r\nPerhaps it is "
            "marked as \"filtered\"?");
  // The type is matched exactly: "http" is not "HTTP".
  EXPECT_EQ(
      raisedMessage([&] { d->selectCommand("WAVE"); }),
      "(TfrmD.getCommandDefinitionsDataset) Don't know how to handle the given command type: http");
  // No fixture command has these two types, so their tables are asked for directly.
  EXPECT_EQ(d->getCommandDefinitionsDataset("RUN_PROGRAM"), d->jvdsetCommandDefinitions_runpgm);
  EXPECT_EQ(d->getCommandDefinitionsDataset("PYTHON_SCRIPT"), d->jvdsetCommandDefinitions_pyscript);
}

// The list is built from the device's row first, then from the robot parameters whose names are
// not yet taken. Values come out deciphered, so a pair that must not be shown carries a secret
// mark that the text dumps obey.
TEST_F(GlobalDatasetManager, SubstitutionVariablesTakeTheDeviceValueAndHideThePassword) {
  auto d = opened();
  TDynamicNameVariantPairArray pairs;
  // Blanks around the alias are ignored.
  d->getSubstitutionVariables("  rovio1 ", pairs);
  std::vector<std::string> names;
  for (const TNameVariantPair& p : pairs) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"DEVICE_ALIAS", "IP_ADDRESS", "PORT_NUMBER",
                                             "USER_NAME", "PASSWORD", "SPEED"}));
  auto value = [&](const char* name) {
    return VarToStr(pairs[size_t(findNameVariantPair(name, pairs, false))].value);
  };
  EXPECT_EQ(value("IP_ADDRESS"), "192.168.1.5");  // the device wins over the robot parameter
  EXPECT_EQ(value("PORT_NUMBER"), "80");
  EXPECT_EQ(value("USER_NAME"), "admin");
  EXPECT_EQ(value("PASSWORD"), "s3cret");
  EXPECT_EQ(value("SPEED"), "5");
  // The user name is stored enciphered as well, but the password is the one pair marked secret.
  for (const TNameVariantPair& p : pairs) EXPECT_EQ(p.secret, p.name == "PASSWORD") << p.name;

  // The dump that goes into logs shows the password masked.
  const std::string dump = nameVariantPairsToString(pairs);
  EXPECT_NE(dump.find("(name: PASSWORD, var: \"********\", xmask: \"\")"), std::string::npos)
      << dump;
  // Masking the value is not enough; the plain password must not turn up anywhere in the text, and
  // the same holds for the spaced form.
  EXPECT_EQ(dump.find("s3cret"), std::string::npos);
  EXPECT_EQ(nameVariantPairsToSpacedText(pairs).find("s3cret"), std::string::npos);

  // An alias of blanks counts as empty and gets its own message, different from that of an unknown
  // device.
  EXPECT_EQ(raisedMessage([&] { d->getSubstitutionVariables(" ", pairs); }),
            "(TfrmD.getSubstitutionVariables) The device alias is empty.");
  EXPECT_EQ(raisedMessage([&] { d->getSubstitutionVariables("rovio2", pairs); }),
            "(TfrmD.getSubstitutionVariables) Unable to find a device configuration record for the "
            "device with "
            "alias: rovio2");
}

TEST_F(GlobalDatasetManager, DeviceConfigurationsReadTheStoredForms) {
  auto d = opened();
  TDeviceConfiguration_remote c;
  d->getDeviceConfig("ROVIO1", c);
  // The lookup ignores letter case, and the result carries the alias as the table spells it, not
  // as the caller did.
  EXPECT_EQ(c.deviceAlias, "rovio1");
  EXPECT_EQ(c.ipAddress, "192.168.1.5");
  EXPECT_EQ(c.port, 80);
  EXPECT_EQ(c.userName, "admin");
  EXPECT_EQ(c.password, "s3cret");
  // An empty alias stands for the current device, so this global must be set before such a call.
  currentDeviceAlias = "rovio1";
  TDeviceConfiguration_remote current;
  d->getDeviceConfig("", current);
  EXPECT_EQ(current.password, "s3cret");
  // The record still holds rovio1's values from the first call; a failed lookup must not leave
  // them to be taken for the new device's.
  EXPECT_EQ(raisedMessage([&] { d->getDeviceConfig("nobody", c); }),
            "(TfrmD.getDeviceConfig) Invalid device alias: nobody");
  EXPECT_EQ(c.deviceAlias, "");  // cleared first
}

// The RTSP port is an optional column: a table written before it existed still loads, and an
// empty value is the fixed port.
TEST_F(GlobalDatasetManager, TheRtspPortComesFromItsOptionalColumn) {
  // The table holds both values enciphered, so the file texts below need them in that form.
  const std::string user = TDatasetManagerForm::encipherStoredPassword("admin");
  const std::string password = TDatasetManagerForm::encipherStoredPassword("s3cret");
  struct Case {
    const char* what;
    std::string text;
    int32_t rtspPort;
  };
  // The last case puts the new column in front, which shows that columns are found by their header
  // name and not by position.
  const Case cases[] = {
      {"no column",
       "DEVICE_ALIAS,IP_ADDRESS,PORT_NUMBER,USER_NAME,PASSWORD\r\n"
       "rovio1,192.168.1.5,80," +
           user + "," + password + "\r\n",
       554},
      {"empty",
       "DEVICE_ALIAS,IP_ADDRESS,PORT_NUMBER,USER_NAME,PASSWORD,RTSP_PORT\r\n"
       "rovio1,192.168.1.5,80," +
           user + "," + password + ",\r\n",
       554},
      {"set",
       "DEVICE_ALIAS,IP_ADDRESS,PORT_NUMBER,USER_NAME,PASSWORD,RTSP_PORT\r\n"
       "rovio1,192.168.1.5,80," +
           user + "," + password + ",8554\r\n",
       8554},
      {"column first",
       "RTSP_PORT,DEVICE_ALIAS,IP_ADDRESS,PORT_NUMBER,USER_NAME,PASSWORD\r\n"
       "10554,rovio1,192.168.1.5,80," +
           user + "," + password + "\r\n",
       10554},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written before the manager is opened, because the tables are loaded then.
    ASSERT_TRUE(plat::writeWholeFile(robot + "device-config.csv", c.text));
    auto d = opened();
    TDeviceConfiguration_remote config;
    // A value that no case expects, so a result of 554 must have been set by getDeviceConfig and
    // cannot be left over.
    config.rtspPort = 1;
    d->getDeviceConfig("rovio1", config);
    EXPECT_EQ(config.rtspPort, c.rtspPort);
    // An absent, added or moved column must not shift the values of its neighbours.
    EXPECT_EQ(config.port, 80);
    EXPECT_EQ(config.password, "s3cret");
  }
}

// Application name and host form the key, compared without regard to letter case or blanks around
// the application name. Adding settings whose key exists overwrites that row, and a lookup needs
// both parts to match.
TEST_F(GlobalDatasetManager, EmailSettingsInAnotherLetterCaseLandInOneRow) {
  auto d = opened();
  d->addEmailServerSettingsRecord(" ReelwrightMaker ", "smtp.example.com", 25, "Mailer", "first",
                                  emlLogin, 1, false, "me@example.com");
  // The odd values are deliberate: control and high bytes have to survive the cipher, and the
  // comma and quotes would upset the CSV line if they were written plainly.
  d->addEmailServerSettingsRecord("reelwrightmaker", "SMTP.EXAMPLE.COM", 587, "Mailer\x01\xff",
                                  "p\xe4ss, \"word\"", emlLogin, 2, true, "you@example.com");
  EXPECT_EQ(d->jvdsetEmailServerSettings_->getRowCount(), 1);
  // Stored enciphered: neither the user name nor the password stands in the file.
  const std::string file = read(common + "email-server-settings.csv");
  EXPECT_EQ(file.find("Mailer"), std::string::npos);
  EXPECT_EQ(file.find("word"), std::string::npos);
  EXPECT_EQ(modeOf(common + "email-server-settings.csv"), 0600u);

  // Read back by a manager that opens the saved file, through both ciphers.
  d.reset();
  auto again = opened();
  TEmailServerSettingsRecord r;
  ASSERT_TRUE(again->getEmailServerSettingsRecord("REELWRIGHTMAKER", "smtp.example.com", r));
  // The row took over the second call's spelling of the application and host along with its other
  // values.
  EXPECT_EQ(fixedText(r.applicationName), "reelwrightmaker");
  EXPECT_EQ(fixedText(r.host), "SMTP.EXAMPLE.COM");
  EXPECT_EQ(int32_t(r.port), 587);
  EXPECT_EQ(fixedText(r.userName), "Mailer\x01\xff");
  EXPECT_EQ(fixedText(r.password), "p\xe4ss, \"word\"");
  EXPECT_EQ(r.loginType, emlLogin);
  EXPECT_EQ(int32_t(r.priority), 2);
  EXPECT_TRUE(r.tested);
  EXPECT_EQ(fixedText(r.testEmailAddress), "you@example.com");
  // The caller passes no time; the manager stamps the row when it stores it.
  EXPECT_GT(double(r.storedAt), 0.0);
  // The application exists but not with this host, so the answer is false, without an exception.
  EXPECT_FALSE(again->getEmailServerSettingsRecord("ReelwrightMaker", "other.example.com", r));

  // The record form stores the same way.
  TEmailServerSettingsRecord rec;
  setFixedText(rec.applicationName, "Other");
  setFixedText(rec.host, "mail.example.com");
  // The longest password that fits: the column takes 80 characters and the stored form is longer
  // than the plain text, so 60 pass and 61 are refused.
  setFixedText(rec.password, std::string(60, 'p'));
  rec.port = 465;
  again->addEmailServerSettingsRecord_rec(rec);
  ASSERT_TRUE(again->getEmailServerSettingsRecord("other", "mail.example.com", r));
  EXPECT_EQ(fixedText(r.password), std::string(60, 'p'));
  EXPECT_TRUE(isSameEmailServerSettings(r, rec, true, false));
  // A password whose stored form would not fit the column is refused, and nothing changes.
  setFixedText(rec.password, std::string(61, 'p'));
  EXPECT_EQ(raisedMessage([&] { again->addEmailServerSettingsRecord_rec(rec); }),
            "(TfrmD.addEmailServerSettingsRecord) The value of PASSWORD is too long to be stored.");
  // The refusal must not leave the table in the middle of an edit, or the half-made change could
  // still be posted later.
  EXPECT_EQ(again->jvdsetEmailServerSettings_->State(), dsBrowse);
  ASSERT_TRUE(again->getEmailServerSettingsRecord("other", "mail.example.com", r));
  EXPECT_EQ(fixedText(r.password), std::string(60, 'p'));

  // A name made of blanks counts as empty, so no row can be stored under a blank key.
  EXPECT_EQ(raisedMessage([&] {
              again->addEmailServerSettingsRecord(" ", "h", 1, "", "", emlLogin, 0, false, "");
            }),
            "(TfrmD.addEmailServerSettingsRecord) The application name is empty.");
  EXPECT_EQ(raisedMessage([&] {
              again->addEmailServerSettingsRecord("a", "", 1, "", "", emlLogin, 0, false, "");
            }),
            "(TfrmD.addEmailServerSettingsRecord) The host name is empty.");
  // The lookups raise for an empty application name, whereas a name that is merely unknown gives
  // false.
  EXPECT_EQ(raisedMessage([&] { again->getEmailServerSettingsRecord(" ", "h", r); }),
            "(getEmailServerSettingsRecord) The application name is empty.");
  EXPECT_EQ(raisedMessage([&] { again->getEmailServerSettingsRecord_firstfound_("", r); }),
            "(getEmailServerSettingsRecord_firstfound_) The application name is empty.");
  EXPECT_EQ(raisedMessage([&] { again->getEmailSvrSetRec_firsttested_or_any_("", r); }),
            "(getEmailSvrSetRec_firsttested_or_any_) The application name is empty.");
}

// The lookup prefers the application's first tested row and falls back to its first row, so a true
// result does not mean that the settings were tested. Callers who need that must use the functions
// that report it.
TEST_F(GlobalDatasetManager, TheFirstTestedSettingsElseTheFirstOnes) {
  auto d = opened();
  TEmailServerSettingsRecord r;
  EXPECT_FALSE(d->getEmailSvrSetRec_firsttested_or_any_("ReelwrightMaker", r));
  EXPECT_FALSE(d->isMovieMakerEmailSettingsTested());
  d->addEmailServerSettingsRecord("ReelwrightMaker", "one.example.com", 25, "u1", "p1", emlLogin, 1,
                                  false, "");
  // Tested, but it belongs to another application, so it must not be picked for this one.
  d->addEmailServerSettingsRecord("Other", "x.example.com", 25, "u0", "p0", emlLogin, 1, true, "");
  d->addEmailServerSettingsRecord("ReelwrightMaker", "two.example.com", 25, "u2", "p2", emlLogin, 1,
                                  false, "");
  ASSERT_TRUE(d->getEmailSvrSetRec_firsttested_or_any_("reelwrightmaker", r));
  EXPECT_EQ(fixedText(r.host), "one.example.com");  // none tested: the first
  // False reports that the settings are untested; the record holds them nevertheless.
  EXPECT_FALSE(d->getMovieMakerEmailSettingsTested(r));
  EXPECT_EQ(fixedText(r.host), "one.example.com");
  // The same key as before, so this marks the existing second row as tested instead of adding a
  // third.
  d->addEmailServerSettingsRecord("ReelwrightMaker", "two.example.com", 25, "u2", "p2", emlLogin, 1,
                                  true, "");
  ASSERT_TRUE(d->getEmailSvrSetRec_firsttested_or_any_("ReelwrightMaker", r));
  EXPECT_EQ(fixedText(r.host), "two.example.com");
  EXPECT_EQ(fixedText(r.password), "p2");
  EXPECT_TRUE(d->isMovieMakerEmailSettingsTested());
  // This variant ignores the tested mark and still returns the first row.
  ASSERT_TRUE(d->getEmailServerSettingsRecord_firstfound_("REELWRIGHTMAKER", r));
  EXPECT_EQ(fixedText(r.host), "one.example.com");
  // The searches must leave the table's bound controls enabled, or those controls would stop
  // following it.
  EXPECT_FALSE(d->jvdsetEmailServerSettings_->ControlsDisabled());
}

TEST_F(GlobalDatasetManager, AnUnknownLoginTypeCannotBeRead) {
  {
    // The inner block destroys this manager before the next one opens the file it saved.
    auto d = opened();
    d->addEmailServerSettingsRecord("App", "h.example.com", 25, "u", "p", emlLogin, 1, true, "");
    TJvCsvDataSetExtended* t = d->jvdsetEmailServerSettings_;
    // The key is the values of the key columns joined by a comma, in any letter case.
    ASSERT_TRUE(t->FindByCsvKey("app,h.example.com"));
    t->beginEdit();
    // Written straight into the table, because the add method takes the login type as an
    // enumeration value and could not store this name.
    t->FieldByName("LOGIN_TYPE")->SetAsString("emlOAuth");
    t->postAndSave();
  }
  auto d = opened();
  TEmailServerSettingsRecord r;
  // The file opens without complaint; the bad name is noticed when the row is turned into a
  // record.
  EXPECT_EQ(raisedMessage([&] { d->getEmailServerSettingsRecord("App", "h.example.com", r); }),
            "(stringToEmailLoginType) Invalid login type.");
  // This search switches the controls off while it walks the rows, so it is the path where an
  // exception could leave them off.
  EXPECT_EQ(raisedMessage([&] { d->getEmailSvrSetRec_firsttested_or_any_("App", r); }),
            "(stringToEmailLoginType) Invalid login type.");
  EXPECT_FALSE(d->jvdsetEmailServerSettings_->ControlsDisabled());  // enabled again on the way out
  EXPECT_EQ(emailLoginTypeToString(emlLogin), "emlLogin");
  EXPECT_EQ(stringToEmailLoginType("EMLLOGIN"), emlLogin);
  // The other direction is strict too: a value without a name raises instead of being written as
  // some text.
  EXPECT_EQ(raisedMessage([] { emailLoginTypeToString(TEmailLoginType(1)); }),
            "(emailLoginTypeToString) Invalid login type.");
}

namespace {

// A minimal receiver that enters itself in the global frame registry for as long as it lives and
// keeps the last list it was given.
class TframeNames : public TFrame, public TSubstitutionVariablesReceiver {
 public:
  TframeNames() : TFrame(nullptr) { globalRegisterFrame(this); }
  // The test unregisters one of its frames by hand, so for that frame this is a second call and
  // has to be harmless.
  ~TframeNames() override { globalUnregisterFrame(this); }
  void setSubstitutionVariables(const TDynamicStringArray& list) override { names = list; }
  TDynamicStringArray names;
};

}  // namespace

TEST_F(GlobalDatasetManager, RobotParameterNamesGoToTheSubstitutionVariableFrames) {
  TframeNames frame;
  TframeNames gone;
  // Still alive but no longer registered, so an empty list at the end shows that the names are
  // sent through the registry.
  globalUnregisterFrame(&gone);
  auto d = opened();
  // Called directly, as the data source would do it; a null field means that the change is not
  // limited to one field.
  d->jvdsrcRobotParametersDataChange(d->jvdsrcRobotParameters, nullptr);
  // The NAME column of the robot parameters in file order, without the values.
  EXPECT_EQ(frame.names, (TDynamicStringArray{"IP_ADDRESS", "SPEED"}));
  EXPECT_TRUE(gone.names.empty());
}
