// hubrion-run-helper: what scripts/run needs from the system's own code, for a settings root
// named by the environment as the programs read it (PLAT_APPDATA, PLAT_COMMON_APPDATA,
// PLAT_DESKTOP). It acts as Hubrion for the settings folder, so what it writes is Hubrion's;
// the commands marked "(as Remlink)" act as Remlink, for Remlink's settings root. The tables are
// written by the programs' own dataset managers, so names go in the field cipher under the
// installation's own key (made and kept in the settings folder on first use, never printed).
//
//   hubrion-run-helper device-table get
//       "none", "rows <n>" (more than one), or "row alias=<a> host=<h> port=<p> rtsp-port=<r>"
//       for the one row of the robot's device table (rtsp-port empty when the table has none);
//       the user and password are never printed.
//   hubrion-run-helper device-table set --host=H --port=P --rtsp-port=R --user=U
//       makes the table hold that one row, with the password of the environment variable
//       HUBRION_RUN_ROBOT_PASSWORD (empty when unset: a secret never stands on the command
//       line, where any local user reads it); user and password in the stored-password form,
//       owner-only file. A table already holding it is kept as it is. Prints "kept <file>"
//       or "written <file>".
//   hubrion-run-helper device-table file
//       prints the table's file (the table made first when there is none).
//   hubrion-run-helper telepresence-user add NAME
//       makes NAME a user-level telepresence user of Hubrion (its calls are answered); a user
//       already there is kept as it is. Prints "kept <name>" or "added <name>".
//   hubrion-run-helper remote-server add NAME                (as Remlink)
//       lists the server's Skype account NAME among Remlink's remote servers; a server already
//       listed is kept as it is. Prints "kept <name>" or "added <name>".
//   hubrion-run-helper remote-server list                    (as Remlink)
//       prints Remlink's remote servers, one a line.
//   hubrion-run-helper headset-profile NAME FILE             (as Remlink)
//       puts the headset user profile FILE (the engine's bytes) in Remlink's profiles folder as
//       NAME, and makes it the profile the driving screen loads when its settings name none; a
//       profile already there is kept as it is. Prints "kept <file>" or "written <file>".
//   hubrion-run-helper movie-compressors
//       chooses the compressors of Hubrion's movies as the movie maker options wizard does
//       (the sound choice filed under "fake", Motion JPEG for the pictures) and writes their
//       options files; a choice already made is kept as it is. Prints "kept" or "written"
//       and the two options files.
//   hubrion-run-helper movie-email-settings set --host=H --port=P --user=U --test-address=A
//       stores the movie maker's SMTP settings (AUTH LOGIN) as a passed test of the settings
//       frame leaves them: tested, with that test address; the password from the environment
//       variable HUBRION_RUN_SMTP_PASSWORD, in the stored-password form. Prints "written
//       <host>".
//   hubrion-run-helper settings-folder [remlink]
//       prints Hubrion's (or Remlink's) settings folder.
//   hubrion-run-helper close [remlink]
//       posts WM_CLOSE to Hubrion's (or Remlink's) main form on the desktop; exit 1 when it has
//       none.
//   hubrion-run-helper first-run done|undone [remlink]
//       marks the program's first-run wizards that run unless completed as completed (done) or
//       not (undone), and for Remlink the two-accounts notice as not to be shown again (done)
//       or shown (undone); the Skype detection wizard has no mark and runs at every start.
//       Prints the marks written, one "<section>/<key>=<0|1>" a line.
//
// Exit codes: 0 done, 1 nothing to close or the table cannot be read or written, 2 usage.
// One thread; a command-line tool, never started by the programs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "client/dataset_manager_remlink.h"
#include "client/mini_nav_headset.h"
#include "client/remlink_true_main_form.h"
#include "foundation/csv/csv_table_catalogue.h"
#include "foundation/csv/csv_text.h"
#include "foundation/csv/dataset_manager_form.h"
#include "foundation/csv/global_dataset_manager.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "foundation/text/vocabulary.h"
#include "headset/emotiv_profile_files.h"
#include "media/compressor_options_file.h"
#include "media/compressor_settings.h"
#include "media/fourcc.h"
#include "plat/desktop.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "plat/paths.h"
#include "plat/whole_file_replace.h"
#include "robot/robot_codes_folder.h"
#include "robot/robot_data_path.h"
#include "robot/robot_list.h"
#include "robot/shipped_robot_data.h"
#include "rtl/exception.h"
#include "rtl/strings.h"
#include "rtl/sysutils.h"
#include "server/main_hubrion_form.h"
#include "skype/skype_link_ports.h"

namespace {

constexpr const char* kUsage =
    "usage: hubrion-run-helper device-table get\n"
    "       hubrion-run-helper device-table set --host=H --port=P --rtsp-port=R --user=U\n"
    "           (the password from the environment: HUBRION_RUN_ROBOT_PASSWORD)\n"
    "       hubrion-run-helper device-table file\n"
    "       hubrion-run-helper telepresence-user add NAME\n"
    "       hubrion-run-helper remote-server add NAME | list\n"
    "       hubrion-run-helper headset-profile NAME FILE\n"
    "       hubrion-run-helper movie-compressors\n"
    "       hubrion-run-helper movie-email-settings set --host=H --port=P --user=U "
    "--test-address=A\n"
    "           (the password from the environment: HUBRION_RUN_SMTP_PASSWORD)\n"
    "       hubrion-run-helper settings-folder [remlink]\n"
    "       hubrion-run-helper close [remlink]\n"
    "       hubrion-run-helper first-run done|undone [remlink]\n";
constexpr const char* kRobot = "ROVIO_V1";
constexpr const char* kDefaultAlias = "rovio";
constexpr const char* kRtspField = "RTSP_PORT";
constexpr const char* kPasswordVariable = "HUBRION_RUN_ROBOT_PASSWORD";
constexpr const char* kSmtpPasswordVariable = "HUBRION_RUN_SMTP_PASSWORD";

struct DeviceRow {
  std::string alias, host, port, user, password, rtspPort;
};

// Whether this build's device table knows the RTSP port field: among its columns, or as the
// optional column that a file holds when its header names it.
bool tableHasRtspField() {
  const TCsvTableCatalogueEntry* entry = findCsvTableCatalogueEntry("jvdsetDeviceConfig");
  if (!entry) return false;
  if (entry->fieldDef.find(kRtspField) != std::string_view::npos) return true;
  for (const TCsvOptionalColumn& c : kCsvOptionalColumns)
    if (c.componentName == entry->componentName &&
        c.columnDef.find(kRtspField) != std::string_view::npos)
      return true;
  return false;
}

std::vector<std::string> columnsOf(const std::string& line) {
  TJvCsvRow row;
  row.text = line;
  csvSplitRow(row, ',', false);
  std::vector<std::string> out;
  for (size_t i = 0; i < row.starts.size(); ++i)
    out.push_back(csvDequote(csvColumnText(row, int(i)), false));
  return out;
}

// The table's rows (user and password deciphered).
std::vector<DeviceRow> readRows(const std::string& file) {
  std::vector<DeviceRow> rows;
  if (!FileExists(file)) return rows;
  TStringList lines;
  lines.SetText(loadStringFromFile(file));
  if (lines.Count() == 0) return rows;
  std::vector<std::string> header = columnsOf(lines.Strings(0));
  for (std::string& name : header) name = name.substr(0, name.find(':'));
  for (int i = 1; i < lines.Count(); ++i) {
    if (Trim(lines.Strings(i)).empty()) continue;
    const std::vector<std::string> values = columnsOf(lines.Strings(i));
    DeviceRow row;
    for (size_t c = 0; c < header.size() && c < values.size(); ++c) {
      const std::string& name = header[c];
      if (name == "DEVICE_ALIAS") row.alias = values[c];
      if (name == "IP_ADDRESS") row.host = values[c];
      if (name == "PORT_NUMBER") row.port = values[c];
      if (name == "USER_NAME") row.user = TDatasetManagerForm::decipherStoredPassword(values[c]);
      if (name == "PASSWORD") row.password = TDatasetManagerForm::decipherStoredPassword(values[c]);
      if (name == kRtspField) row.rtspPort = values[c];
    }
    rows.push_back(row);
  }
  return rows;
}

std::string deviceTableFile() { return robotDataPath(kRobot) + "csv/" + CSV_DEVICE_CONFIG; }

bool option(const std::string& arg, const char* name, std::string& out) {
  const std::string prefix = std::string("--") + name + "=";
  if (arg.rfind(prefix, 0) != 0) return false;
  out = arg.substr(prefix.size());
  return true;
}

// The robot list and tables as Hubrion makes them on its first start, with the data store finding
// each robot's folder as Hubrion's does.
void installRobotData() {
  installShippedRobotList();
  loadGlobalRobotList();
  setRobotDataPathFunction(robotDataPath);
  installShippedRobotTables();
}

bool plainValue(const std::string& v) { return v.find_first_of(",\"\r\n") == std::string::npos; }

int deviceTable(const std::vector<std::string>& args) {
  // The settings folder and the robot's tables as Hubrion makes them on its first start.
  installRobotData();
  const std::string file = deviceTableFile();
  const std::vector<DeviceRow> rows = readRows(file);
  if (args.size() == 1 && args[0] == "get") {
    if (rows.empty())
      std::puts("none");
    else if (rows.size() > 1)
      std::printf("rows %zu\n", rows.size());
    else
      std::printf("row alias=%s host=%s port=%s rtsp-port=%s\n", rows[0].alias.c_str(),
                  rows[0].host.c_str(), rows[0].port.c_str(), rows[0].rtspPort.c_str());
    return 0;
  }
  if (args.size() == 1 && args[0] == "file") {
    std::puts(file.c_str());
    return 0;
  }
  if (args.empty() || args[0] != "set") {
    std::fputs(kUsage, stderr);
    return 2;
  }
  DeviceRow wanted;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!option(a, "host", wanted.host) && !option(a, "port", wanted.port) &&
        !option(a, "rtsp-port", wanted.rtspPort) && !option(a, "user", wanted.user)) {
      std::fprintf(stderr, "hubrion-run-helper: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (wanted.host.empty() || StrToIntDef(wanted.port, 0) <= 0 || !plainValue(wanted.host)) {
    std::fprintf(stderr, "hubrion-run-helper: a host and a port are needed\n%s", kUsage);
    return 2;
  }
  if (const char* password = std::getenv(kPasswordVariable)) wanted.password = password;
  const bool rtsp = tableHasRtspField();
  if (!rtsp) wanted.rtspPort.clear();
  wanted.alias = rows.size() == 1 && !rows[0].alias.empty() ? rows[0].alias : kDefaultAlias;
  if (rows.size() == 1) {
    const DeviceRow& r = rows[0];
    if (r.host == wanted.host && r.port == wanted.port && r.user == wanted.user &&
        r.password == wanted.password && r.rtspPort == wanted.rtspPort) {
      std::printf("kept %s\n", file.c_str());
      return 0;
    }
  }
  std::string text = "DEVICE_ALIAS,IP_ADDRESS,PORT_NUMBER,USER_NAME,PASSWORD";
  if (rtsp) text += std::string(",") + kRtspField;
  text += "\r\n" + wanted.alias + "," + wanted.host + "," + wanted.port + "," +
          TDatasetManagerForm::encipherStoredPassword(wanted.user) + "," +
          TDatasetManagerForm::encipherStoredPassword(wanted.password);
  if (rtsp) text += "," + wanted.rtspPort;
  text += "\r\n";
  if (!plat::replaceWholeFile(file, text, true)) {
    std::fprintf(stderr, "hubrion-run-helper: cannot write %s\n", file.c_str());
    return 1;
  }
  std::printf("written %s\n", file.c_str());
  return 0;
}

int usageError() {
  std::fputs(kUsage, stderr);
  return 2;
}

int telepresenceUser(const std::vector<std::string>& args) {
  if (args.size() != 2 || args[0] != "add" || Trim(args[1]).empty()) return usageError();
  installRobotData();
  // The global dataset manager opens Hubrion's tables and stores the user as Hubrion does.
  TfrmD* datasets = Construct<TfrmD>(nullptr);
  const std::string name = AnsiLowerCase(Trim(args[1]));
  bool kept = false;
  try {
    datasets->initializeDatasets();
    kept = datasets->isTelepresenceUser(name);
    if (!kept) datasets->addRemoteTelepresenceUser(name, false, false);
  } catch (...) {
    datasets->Free();
    throw;
  }
  datasets->Free();
  std::printf("%s %s\n", kept ? "kept" : "added", name.c_str());
  return 0;
}

int movieEmailSettings(const std::vector<std::string>& args) {
  if (args.size() != 5 || args[0] != "set") return usageError();
  std::string host, port, user, address;
  for (size_t i = 1; i < args.size(); ++i)
    if (!option(args[i], "host", host) && !option(args[i], "port", port) &&
        !option(args[i], "user", user) && !option(args[i], "test-address", address))
      return usageError();
  const int portNumber = StrToIntDef(Trim(port), 0);
  if (Trim(host).empty() || portNumber <= 0 || portNumber > 65535 || Trim(user).empty() ||
      Trim(address).empty())
    return usageError();
  const char* password = std::getenv(kSmtpPasswordVariable);
  installRobotData();
  TfrmD* datasets = Construct<TfrmD>(nullptr);
  try {
    datasets->initializeDatasets();
    datasets->addEmailServerSettingsRecord(MOVIE_MAKER_APPLICATION_NAME, host, portNumber, user,
                                           password ? password : "", emlLogin, 0, true, address);
  } catch (...) {
    datasets->Free();
    throw;
  }
  datasets->Free();
  std::printf("written %s\n", Trim(host).c_str());
  return 0;
}

int remoteServer(const std::vector<std::string>& args) {
  const bool list = args.size() == 1 && args[0] == "list";
  if (!list && (args.size() != 2 || args[0] != "add" || Trim(args[1]).empty())) return usageError();
  // Remlink's dataset manager opens its tables and stores the server as Remlink does; its steps
  // are made with the Skype link's connection list, as in Remlink (they never run here).
  setSkypeLinkServices(newSkypeLinkServices());
  TfrmD_remlink* datasets = Construct<TfrmD_remlink>(nullptr);
  const std::string name = AnsiLowerCase(Trim(list ? "" : args[1]));
  bool kept = false;
  TDynamicStringArray servers;
  try {
    datasets->initializeDatasets();
    if (list) {
      servers = datasets->getRemoteServerNames();
    } else {
      kept = datasets->isRemoteServer(name);
      if (!kept) datasets->AddRemoteServer(name, false);
    }
  } catch (...) {
    datasets->Free();
    throw;
  }
  datasets->Free();
  if (list)
    for (const std::string& server : servers) std::printf("%s\n", server.c_str());
  else
    std::printf("%s %s\n", kept ? "kept" : "added", name.c_str());
  return 0;
}

int movieCompressors(const std::vector<std::string>& args) {
  if (!args.empty()) return usageError();
  if (!ForceDirectories(getSettingsFolder())) {
    std::fprintf(stderr, "hubrion-run-helper: cannot make %s\n", getSettingsFolder().c_str());
    return 1;
  }
  const bool kept = loadAudioCompressorFOURCC() != 0 && loadVideoCompressorFOURCC() != 0;
  if (!kept) {
    saveAudioCompressorFOURCC(FOURCC_FAKE_AUDIO);
    saveVideoCompressorFOURCC(mmioFOURCC('M', 'J', 'P', 'G'));
  }
  std::string files;
  for (const auto& [type, handler] : {std::pair{streamtypeAUDIO, loadAudioCompressorFOURCC()},
                                      std::pair{streamtypeVIDEO, loadVideoCompressorFOURCC()}}) {
    const std::string file = getCompressorOptionsFileName(handler);
    if (!kept || !FileExists(file)) {
      AVICOMPRESSOPTIONS options;
      options.fccType = type;
      options.fccHandler = handler;
      if (saveCompressorOptionsToFile(file, options) != 0) {
        std::fprintf(stderr, "hubrion-run-helper: cannot write %s\n", file.c_str());
        return 1;
      }
    }
    files += " " + file;
  }
  std::printf("%s%s\n", kept ? "kept" : "written", files.c_str());
  return 0;
}

int headsetProfile(const std::vector<std::string>& args) {
  if (args.size() != 2 || !userProfileNameProblem(args[0]).empty()) return usageError();
  const std::string file = userProfileFileName(args[0]);
  const bool kept = FileExists(file);
  if (!kept) {
    if (!FileExists(args[1])) {
      std::fprintf(stderr, "hubrion-run-helper: no profile file %s\n", args[1].c_str());
      return 1;
    }
    if (!plat::replaceWholeFile(file, loadStringFromFile(args[1]), false)) {
      std::fprintf(stderr, "hubrion-run-helper: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  // The driving screen loads the last profile its user had; a user who chose one keeps it.
  if (quickLoadIniVar(HEADSET_PROFILES_SECTION, HEADSET_PROFILE_LAST_KEY).empty())
    quickSaveIniVar(HEADSET_PROFILES_SECTION, HEADSET_PROFILE_LAST_KEY, args[0]);
  std::printf("%s %s\n", kept ? "kept" : "written", file.c_str());
  return 0;
}

// The forms of each program's first-run chain that carry a completion mark (the mains' chains:
// Hubrion's Skype account, Rovio and headset configuration wizards, Remlink's headset wizard),
// and Remlink's two-accounts notice.
int firstRun(const std::vector<std::string>& args, bool remlink) {
  if (args.empty() || (args[0] != "done" && args[0] != "undone")) return usageError();
  const bool done = args[0] == "done";
  const std::vector<std::string> wizards =
      remlink ? std::vector<std::string>{"frmWizardEmoBasicConfig"}
              : std::vector<std::string>{"frmWizardSkypeAccountConfig_",
                                         "frmWizardRovioConfiguration", "frmWizardEmoBasicConfig"};
  ForceDirectories(getSettingsFolder());
  for (const std::string& form : wizards) {
    quickSaveIniVar_boolean(INI_SECTION_WIZARD_COMPLETED_SUCCESSFULLY, form, done);
    std::printf("%s/%s=%d\n", INI_SECTION_WIZARD_COMPLETED_SUCCESSFULLY, form.c_str(), done);
  }
  if (remlink) {
    quickSaveIniVar_boolean(INI_SECTION_DSA_FORM_VARIABLES, "frmDSANeedTwoSkypeAccounts", !done);
    std::printf("%s/frmDSANeedTwoSkypeAccounts=%d\n", INI_SECTION_DSA_FORM_VARIABLES, !done);
  }
  return 0;
}

int closeMainForm(const char* captionPrefix, const char* program) {
  if (!plat::JoinDesktop()) {
    std::fputs("hubrion-run-helper: the desktop cannot be reached.\n", stderr);
    return 1;
  }
  const HWND main = plat::FindWindowByTitlePrefix("", captionPrefix);
  const bool posted = main != HWND(0) && PostMessage(main, WM_CLOSE, 0, 0);
  // A question to the desktop is answered after the post went out: the post is not lost with
  // the leave.
  if (posted) plat::FindWindowByTitlePrefix("", captionPrefix);
  plat::LeaveDesktop();
  if (!posted)
    std::fprintf(stderr, "hubrion-run-helper: no %s main form on the desktop.\n", program);
  return posted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  const bool remlink = args[0] == "remote-server" || args[0] == "headset-profile" ||
                       rest == std::vector<std::string>{"remlink"} ||
                       (args[0] == "first-run" && rest.size() == 2 && rest[1] == "remlink");
  // The settings folder of the program beside this tool that the command acts as.
  setProgramFilePathOverride(ExtractFilePath(getModuleFileName()) +
                             (remlink ? "remlink" : "hubrion"));
  try {
    if (args[0] == "device-table") return deviceTable(rest);
    if (args[0] == "telepresence-user") return telepresenceUser(rest);
    if (args[0] == "remote-server") return remoteServer(rest);
    if (args[0] == "headset-profile") return headsetProfile(rest);
    if (args[0] == "movie-compressors") return movieCompressors(rest);
    if (args[0] == "movie-email-settings") return movieEmailSettings(rest);
    if (args[0] == "first-run" && (rest.size() == 1 || remlink)) return firstRun(rest, remlink);
    if (args[0] == "close" && (rest.empty() || remlink))
      return remlink ? closeMainForm(REMLINK_CAPTION_PREFIX, "Remlink")
                     : closeMainForm(HUBRION_CAPTION_PREFIX, "Hubrion");
    if (args[0] == "settings-folder" && (rest.empty() || remlink)) {
      std::puts(getSettingsFolder().c_str());
      return 0;
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "hubrion-run-helper: %s\n", e.Message.c_str());
    return 1;
  }
  return usageError();
}
