/*
 * Holds the fixed descriptions of the CSV tables and answers two questions about them: which entry
 * belongs to a component name, and which column definitions suit a given file. A caller looks up
 * the entry first and then passes it, with the header line of the file, to get the definitions
 * text. That text starts as the entry's own and grows only by optional columns the header names.
 * Nothing here changes after start, so the functions share no mutable state.
 */
#include "foundation/csv/csv_table_catalogue.h"

#include "foundation/text/text_splitting.h"
#include "rtl/sysutils.h"

// The definitions use the marks that parseCsvFieldDef reads: NAME:$40 is a text of 40,
// PORT_NUMBER:% an integer, and a bare USER_NAME a text of the default size 80. Blanks after a
// comma, as in the jvdsetDependentDatasets entry, are trimmed there. Key and secret columns are
// given by name alone and must also occur in the same entry's definitions. The array size is
// written out: an added entry needs a new size here and in the header, and a size too large would
// leave empty entries at the end.
const std::array<TCsvTableCatalogueEntry, 22> kCsvTableCatalogue = {{
    {"jvdsetTelepresenceUsers", "telepresence-users.csv", ctfCommon, "USER_NAME",
     "USER_NAME,IS_ADMIN:!", true, "", true},
    {"jvdsetPendingAuthorizationResponses", "pending-authorization-responses.csv", ctfCommon,
     "REMOTE_USER_NAME", "REMOTE_USER_NAME,DATE_AUTHORIZED:@,RESPONSE_MESSAGE:$255", false, "",
     false},
    {"jvdsetDependentDatasets", "dependent-datasets.csv", ctfCommon,
     "PARENTDATASETNAME,CHILDDATASETNAME",
     "PARENTDATASETNAME, PARENTKEYFIELD, CHILDDATASETNAME, CHILDKEYFIELD", false, "", false},
    {"jvdsetEmailServerSettings_", "email-server-settings.csv", ctfCommonCreated,
     "APPLICATION_NAME,HOST",
     "APPLICATION_NAME:$60,HOST:$128,PORT_NUMBER:%,USER_NAME:$80,PASSWORD:$80,MODIFIED_DATE_TIME:@,"
     "LOGIN_TYPE:$60,"
     "PRIORITY:%,TESTED:!,TEST_EMAIL_ADDRESS",
     true, "PASSWORD", false},
    {"jvdsetRobotParameters", "robot-parameters.csv", ctfRobot, "NAME", "NAME:$40,VALUE:$255",
     false, "", false},
    {"jvdsetSpecialUsageLabels", "usage-labels.csv", ctfRobot, "NAME",
     "NAME:$40,TITLE:$40,NOTES:$255", false, "", false},
    {"jvdsetParameterUsages", "parameter-usages.csv", ctfRobot, "USAGE", "USAGE:$40,DISPLAY_AS:$40",
     false, "", false},
    {"jvdsetGenericCommandTypes", "generic-command-types.csv", ctfRobot, "TYPE",
     "TYPE:$40,DISPLAY_AS:$40", false, "", false},
    {"jvdsetVariableStorageTypes", "variable-storage-types.csv", ctfRobot, "STORAGE_TYPE",
     "STORAGE_TYPE:$40,DISPLAY_AS:$40", false, "", false},
    {"jvdsetGroups", "groups.csv", ctfRobot, "NAME",
     "NAME:$40,TITLE:$40,NUMBER_OF_COLUMNS:%,COLUMN_ONE_HEADER:$40,COLUMN_TWO_HEADER:$40,COLUMN_"
     "THREE_HEADER:$40,"
     "COLOR:$40,VOICE_CONTROL_TAB_TITLE:$40,FILE_VSI_BITMAP_FILE_NAME:$120,VOICE_RECO_PHRASE:$40,"
     "NOTES:$255",
     false, "", false},
    {"jvdsetCommands", "commands.csv", ctfRobot, "NAME",
     "NAME:$40,GROUP_NAME:$40,COMMAND_TYPE:$40,DEFAULT_WAIT_TIME:%,TITLE:$40,VOICE_RECO_PHRASE:$40,"
     "GROUP_COLUMN_NUMBER:$10,INTERRUPTIBLE:!,SPECIAL_USAGE_LABEL:$40,REPEAT_COUNT:%,VOICE_ENABLE:!"
     ",NOTES:$255",
     false, "", false},
    {"jvdsetCommandDefinitions_http", "command-definitions-http.csv", ctfRobot, "COMMAND_NAME",
     "COMMAND_NAME:$40,HTTP_REQUEST_TYPE:$40,URL:$255,TIME_OUT_SECONDS:%,LOGIN_USER_NAME,LOGIN_"
     "PASSWORD,NOTES:$255",
     true, "LOGIN_PASSWORD", false},
    {"jvdsetCommandDefinitions_runpgm", "command-definitions-runpgm.csv", ctfRobot, "COMMAND_NAME",
     "COMMAND_NAME,APPLICATION_FILE_NAME:$255,TIME_OUT_SECONDS:%,LOGIN_USER_NAME,LOGIN_PASSWORD,"
     "NOTES:$255",
     true, "LOGIN_PASSWORD", false},
    {"jvdsetCommandDefinitions_pyscript", "command-definitions-pyscript.csv", ctfRobot,
     "COMMAND_NAME",
     "COMMAND_NAME:$40,SCRIPT_FILE_NAME:$255,TIME_OUT_SECONDS:%,LOGIN_USER_NAME:$40,LOGIN_PASSWORD:"
     "$40,NOTES:$255,"
     "CALLS_OTHER_KINETROVE_COMMANDS:$40",
     true, "LOGIN_PASSWORD", false},
    {"jvdsetCommandDefinitions_generic", "command-definitions-generic.csv", ctfRobot,
     "COMMAND_NAME", "COMMAND_NAME:$40,TYPE,TIME_OUT_SECONDS:%,NOTES:$255", false, "", false},
    {"jvdsetCommandParameters", "command-parameters.csv", ctfRobot, "COMMAND_NAME,PARAMETER_NAME",
     "PARAMETER_NAME:$40,PARAMETER_VALUE:$120,USAGE:$20,NOTES:$255,COMMAND_NAME:$40", false, "",
     false},
    {"jvdsetCommandVariables", "command-variables.csv", ctfRobot, "COMMAND_NAME,VARIABLE_NAME",
     "VARIABLE_NAME:$40,EXTRACTION_MASK:$250,STORAGE_TYPE:$40,COMMAND_NAME:$40,NOTES:$255", false,
     "", false},
    {"jvdsetCommandTags", "command-tags.csv", ctfRobot, "COMMAND_NAME,NAME",
     "NAME:$40,COMMAND_NAME:$40", false, "", false},
    {"jvdsetInternalVariables", "internal-variables.csv", ctfRobot, "ROBOT_ID,VARIABLE_NAME",
     "ROBOT_ID:$40,VARIABLE_NAME:$40,VALUE:$255,TYPE:$40,MIN:&,MAX:&,NOTES:$255", false, "", false},
    {"jvdsetDeviceConfig", "device-config.csv", ctfRobot, "DEVICE_ALIAS",
     "DEVICE_ALIAS,IP_ADDRESS,PORT_NUMBER:%,USER_NAME,PASSWORD:$255", true, "PASSWORD", false},
    {"jvdsetPermissions", "permissions.csv", ctfRobot, "AUTHORIZATION_KEY",
     "AUTHORIZATION_KEY,TYPE:$40,DATE_CREATED:/,DATE_ACTIVATED:/,DATE_EXPIRES:/,ACTIVATED_TF:!",
     true, "AUTHORIZATION_KEY", false},
    {"jvdsetTestEmpty", "test-empty.csv", ctfNeverOpened, "", "FIELDONE:$40", false, "", false},
}};

// The component name must equal a catalogue entry's exactly, or the column is never added. The
// definition has no leading comma, since csvFieldDefForHeader puts one in.
const std::array<TCsvOptionalColumn, 1> kCsvOptionalColumns = {{
    {"jvdsetDeviceConfig", "RTSP_PORT:%"},  // the robot's RTSP port; absent or empty: 554
}};

// For jvdsetDeviceConfig and the header "DEVICE_ALIAS,IP_ADDRESS,rtsp_port:%" the result is the
// entry's five columns followed by ",RTSP_PORT:%". With a header that lacks the name, or is empty,
// the entry's text comes back unchanged.
std::string csvFieldDefForHeader(const TCsvTableCatalogueEntry& entry, std::string_view header) {
  // Cuts a definition at its colon, so "RTSP_PORT:%" and "RTSP_PORT" compare alike; without a
  // colon find gives npos and the whole text is kept.
  const auto nameOf = [](std::string_view def) { return Trim(def.substr(0, def.find(':'))); };
  std::string defs(entry.fieldDef);
  for (const TCsvOptionalColumn& optional : kCsvOptionalColumns) {
    if (optional.componentName != entry.componentName) continue;
    const std::string wanted = nameOf(optional.columnDef);
    for (const std::string& column : splitStringToArray(header, ',', false))
      if (AnsiSameText(nameOf(column), wanted)) {
        // The catalogue's definition is added and not the header's text, so the type is the
        // catalogue's whatever the header says.
        defs += ",";
        defs += optional.columnDef;
        // Stops at the first match, because a header naming the column twice must not define it
        // twice.
        break;
      }
  }
  return defs;
}

// The pointer leads into the constant array, so it stays valid and the caller must not delete it.
const TCsvTableCatalogueEntry* findCsvTableCatalogueEntry(std::string_view componentName) {
  for (const TCsvTableCatalogueEntry& e : kCsvTableCatalogue)
    if (e.componentName == componentName) return &e;
  return nullptr;
}
