/*
 * Gives file names, column names, header words and patterns a single definition, so that code on
 * either side of a file or connection can use the same spelling. Nearly all are pointers to
 * literals, for which == compares addresses; compare them through std::string or std::string_view.
 * Being inline, each constant is one object however many sources include the header. A few values
 * are built into others or exist both as text and as number, and those have to be changed
 * together.
 */
#pragma once
// The shared vocabulary of the system: folder and file names, the data store's table files and
// key columns, ini words, command-line names, protocol fragments and robot constants.
// Constants only; any thread may read them.
#include <cstdint>

// --- folders and files (under the settings folder unless said otherwise) ---
inline constexpr const char* RECORDINGS_FOLDER = "recordings";
inline constexpr const char* TEMPLATES_FOLDER = "templates";
inline constexpr const char* JOBS_FOLDER = "jobs";
inline constexpr const char* MOVIE_MAKER_PROGRAM_NAME = "ReelwrightMaker";
inline constexpr const char* REMOTE_AUTHORIZATIONS_LOG = "remote_authorizations.log";
inline constexpr const char* PENDING_AUTHORIZATION_REQUESTS_LOG =
    "pending_autorization_requests.log";
// The doubled backslash is one character in the text, so this is four characters long. In RTF it
// is also the beginning of \pard, which a plain substring search will find too.
inline constexpr const char* RTF_PARAGRAPH_MARKER = "\\par";
// Holds no dot, and neither does PYTHON_FILE_EXTENSION; whoever builds a file name has to supply
// it.
inline constexpr const char* EMOSTATE_FILE_EXTENSION = "emu";

// --- tables of the data store ---
inline constexpr const char* CSV_TELEPRESENCE_USERS = "telepresence-users.csv";
inline constexpr const char* CSV_PENDING_AUTHORIZATION_RESPONSES =
    "pending-authorization-responses.csv";
inline constexpr const char* CSV_DEPENDENT_DATASETS = "dependent-datasets.csv";
inline constexpr const char* CSV_ROBOT_PARAMETERS = "robot-parameters.csv";
inline constexpr const char* CSV_USAGE_LABELS = "usage-labels.csv";
inline constexpr const char* CSV_EMAIL_SERVER_SETTINGS = "email-server-settings.csv";
inline constexpr const char* CSV_PARAMETER_USAGES = "parameter-usages.csv";
inline constexpr const char* CSV_GENERIC_COMMAND_TYPES = "generic-command-types.csv";
inline constexpr const char* CSV_VARIABLE_STORAGE_TYPES = "variable-storage-types.csv";
inline constexpr const char* CSV_GROUPS = "groups.csv";
inline constexpr const char* CSV_COMMANDS = "commands.csv";
inline constexpr const char* CSV_COMMAND_DEFINITIONS_HTTP = "command-definitions-http.csv";
inline constexpr const char* CSV_COMMAND_DEFINITIONS_RUNPGM = "command-definitions-runpgm.csv";
inline constexpr const char* CSV_COMMAND_DEFINITIONS_PYSCRIPT = "command-definitions-pyscript.csv";
inline constexpr const char* CSV_COMMAND_DEFINITIONS_GENERIC = "command-definitions-generic.csv";
inline constexpr const char* CSV_COMMAND_PARAMETERS = "command-parameters.csv";
inline constexpr const char* CSV_COMMAND_VARIABLES = "command-variables.csv";
inline constexpr const char* CSV_COMMAND_TAGS = "command-tags.csv";
inline constexpr const char* CSV_INTERNAL_VARIABLES = "internal-variables.csv";
inline constexpr const char* CSV_DEVICE_CONFIG = "device-config.csv";
inline constexpr const char* CSV_PERMISSIONS = "permissions.csv";
inline constexpr const char* CSV_PENDING_AUTHORIZATION_REQUESTS =
    "pending-authorization-requests.csv";                                        // client
inline constexpr const char* CSV_REMOTE_SERVER_LIST = "remote-server-list.csv";  // client

// Key column lists.
inline constexpr const char* CSV_KEY_USER_NAME = "USER_NAME";
inline constexpr const char* CSV_KEY_REMOTE_USER_NAME = "REMOTE_USER_NAME";
// Two columns make up this key, parted by a comma without a space. A space added here would become
// part of the second name for a reader that splits without trimming.
inline constexpr const char* CSV_KEY_PARENT_CHILD_DATASET = "PARENTDATASETNAME,CHILDDATASETNAME";
inline constexpr const char* CSV_KEY_NAME = "NAME";
inline constexpr const char* CSV_KEY_USAGE = "USAGE";
inline constexpr const char* CSV_KEY_TYPE = "TYPE";
inline constexpr const char* CSV_KEY_STORAGE_TYPE = "STORAGE_TYPE";
inline constexpr const char* CSV_KEY_COMMAND_NAME = "COMMAND_NAME";
inline constexpr const char* CSV_KEY_COMMAND_PARAMETER = "COMMAND_NAME,PARAMETER_NAME";
inline constexpr const char* CSV_KEY_COMMAND_VARIABLE = "COMMAND_NAME,VARIABLE_NAME";
// The second column is plain NAME here, unlike the PARAMETER_NAME and VARIABLE_NAME of the two
// keys above.
inline constexpr const char* CSV_KEY_COMMAND_TAG = "COMMAND_NAME,NAME";
inline constexpr const char* CSV_KEY_ROBOT_VARIABLE = "ROBOT_ID,VARIABLE_NAME";
inline constexpr const char* CSV_KEY_DEVICE_ALIAS = "DEVICE_ALIAS";
inline constexpr const char* CSV_KEY_AUTHORIZATION_KEY = "AUTHORIZATION_KEY";
inline constexpr const char* CSV_KEY_REMOTE_SERVER_NAME = "REMOTE_SERVER_NAME";  // client

inline constexpr const char* FIELD_PASSWORD = "PASSWORD";
inline constexpr const char* ACCESS_LEVEL_ADMINISTRATOR = "ADMINISTRATOR";

// --- ini words and command-line names ---
inline constexpr const char* INI_KEY_CURRENT_ROBOT = "CURRENT_ROBOT";  // in MAIN_CONFIGURATION
inline constexpr const char* INI_SECTION_TRACKBARS = "TRACKBARS";
inline constexpr const char* INI_KEY_SKYPE_REMOTE_SERVER_NAME = "SKYPE_REMOTE_SERVER_NAME";
inline constexpr const char* CMDLINE_AZURE = "azure";
inline constexpr const char* CMDLINE_SKYPE_INSTANCE = "skypeInstance";

// --- protocol fragments ---
inline constexpr const char* LOOPBACK_ADDRESS = "127.0.0.1";
inline constexpr const char* TRANSPORT_TCP = "TCP";
inline constexpr const char* CRLF = "\r\n";
inline constexpr const char* LF = "\n";
inline constexpr const char* CR = "\r";
// The first CRLF ends the last header line and the second is the empty line. A body therefore
// starts four bytes after the position where this text is found.
inline constexpr const char* HTTP_HEADER_END = "\r\n\r\n";
// Holds the bare field name without its colon. HTTP field names are matched without regard to
// case, so a received header may be spelled differently.
inline constexpr const char* HTTP_CONTENT_LENGTH = "Content-Length";
inline constexpr const char* HTTP_AUTHORIZATION = "Authorization";
// The flags let the dot match line breaks and ignore case. Group 1 takes the digits of the status
// and group 2 the reason up to the line end: "HTTP/1.1 404 Not Found" followed by CRLF gives "404"
// and "Not Found".
inline constexpr const char* HTTP_STATUS_LINE_PATTERN = "(?si)HTTP.*?\\s+(\\d+)\\s+(.*?)\\r?\\n";
// Group 1 is the media type and group 2 the boundary, both matched lazily so that they stop at the
// first ";boundary=" and the first line end. "Content-Type: multipart/mixed;boundary=abc" with its
// line end gives "multipart/mixed" and "abc".
inline constexpr const char* MULTIPART_PATTERN =
    "(?si)Content-Type:\\s*(.*?);boundary=(.*?)\\r?\\n";
// In MIME a part starts with a line made of this prefix and the boundary value: boundary "abc"
// gives "--abc". The closing line carries two more hyphens at its end.
inline constexpr const char* MULTIPART_DELIMITER_PREFIX = "--";
inline constexpr const char* MULTIPART_JPEG_TYPE_LINE = "Content-Type: image/jpeg";
inline constexpr const char* SHARED_FRAME_BUFFER_NAME = "kinetrove_ipcam";
inline constexpr int32_t SHARED_FRAME_BUFFER_DATA_SIZE = 1000000;
// Starts with a backslash, so it is a tail to append to a folder path that does not end in one.
inline constexpr const char* SKYPE_CLIENT_PATH = "\\Skype-4\\Skype-4.exe";
inline constexpr const char* SKYPE_CALL_MARKER = "SKYPE_CALL";
inline constexpr const char* STATE_MACHINE_PREPARE_SKYPE_PREFIX = "statemPrepareSkypeEnvironment_";
inline constexpr const char* FILE_URL_PREFIX = "file:///";
inline constexpr const char* NOTE_PAGE_SELECT_DETAILS = "select-evernote-note-details.php";
inline constexpr const char* NOTE_PAGE_CREATE = "create-evernote-note.php";
inline constexpr const char* NOTE_PARAM_USER_ID = "user_id";
inline constexpr const char* NOTE_PARAM_OAUTH_TOKEN = "oauth_token";
inline constexpr const char* NOTE_PARAM_OAUTH_VERIFIER = "oauth_verifier";

// --- robot constants ---
inline constexpr const char* ROBOT_DEFAULT_WEB_PORT = "80";
inline constexpr const char* ROBOT_DEFAULT_STREAMING_PORT = "554";
// The same port as ROBOT_DEFAULT_STREAMING_PORT, here as a number instead of text; a change to one
// needs the other.
inline constexpr int32_t ROBOT_RTSP_PORT = 554;
// A number, whereas HTTP_STATUS_LINE_PATTERN captures the status as text, so the captured digits
// need converting before they are compared.
inline constexpr int32_t HTTP_STATUS_OK = 200;
inline constexpr int32_t CALL_AUDIO_SAMPLE_RATE = 8000;
inline constexpr const char* ROBOT_COMMAND_KIND_INFRARED = "INFRARED";
inline constexpr const char* ROBOT_COMMAND_KIND_TEXT = "TEXT";
// Lower case, unlike the other kinds, which matters to an exact comparison.
inline constexpr const char* ROBOT_COMMAND_KIND_DEFAULT = "default";
inline constexpr const char* ROBOT_COMMAND_KIND_CCJ = "CCJ";

// --- script job template (client) ---
inline constexpr const char* PYTHON_MODULE_TEMPLATE_FILE = "python-module-template.txt";
inline constexpr const char* PYTHON_COMMAND_FUNCTION_NAME = "kinetroveCommand";
inline constexpr const char* PYTHON_FILE_EXTENSION = "py";
// Contains a space, so a path through this folder must be quoted on a command line.
inline constexpr const char* PYTHON_SCRIPTS_FOLDER = "Python Scripts";
// Both marker lines begin with "#", which makes them comments to Python: a script that contains
// them still runs.
inline constexpr const char* PYTHON_GLOBAL_DECLARATION_BEGIN =
    "# KINETROVE GLOBAL DECLARATION: BEGIN";
inline constexpr const char* PYTHON_GLOBAL_DECLARATION_END = "# KINETROVE GLOBAL DECLARATION: END";
inline constexpr const char* PYTHON_GLOBAL_COMMENT = "# global";
// This word also occurs inside PYTHON_GLOBAL_COMMENT, so a plain search for it hits such comment
// lines as well.
inline constexpr const char* PYTHON_GLOBAL_KEYWORD = "global";
// Repeats PYTHON_COMMAND_FUNCTION_NAME, so renaming the function means changing both. The open
// parenthesis keeps a longer name with the same beginning from matching.
inline constexpr const char* PYTHON_COMMAND_FUNCTION_HEAD = "def kinetroveCommand(";

// --- separators of the name/value encodings and the command tables ---
inline constexpr char COLON_SEPARATOR = ':';
inline constexpr char COMMA_SEPARATOR = ',';
