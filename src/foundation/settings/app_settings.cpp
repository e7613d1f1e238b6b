/*
 * Builds the paths under the user's application data folder where a program keeps its settings,
 * and reads and writes single values in its ini file. The folder functions build on each other:
 * shell folder, vendor folder, application folder, then sub-folder or ini name, with the
 * application name taken from the executable's file name. The quick functions work on the main ini
 * file, and the wizard and don't-show-again flags are stored through them. A process-wide program
 * path override, guarded by a mutex, is consulted before the real path.
 */
#include "foundation/settings/app_settings.h"

#include <cstring>
#include <mutex>
#include <random>

#include "foundation/text/text_splitting.h"
#include "plat/clock.h"
#include "plat/files.h"
#include "plat/ini_file.h"
#include "plat/known_folders.h"
#include "plat/paths.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"

std::string gUserSignature;

namespace {

constexpr const char* kVendorFolderName = "VeltraneSystemsInc";
constexpr const char* kEmotivSuffix = "_emotiv";

// Function-local statics are built on first use, so the lock and the path work even when called
// while other globals are being set up.
std::mutex& overrideLock() {
  static std::mutex m;
  return m;
}
std::string& programFilePathOverride() {
  static std::string path;
  return path;
}

// plat hands out "/" paths; folder texts end with that separator.
std::string withTrailingSeparator(const std::string& folder) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder;
  return folder + "/";
}

// The file name cut before its first ".".
std::string cutAtFirstDot(const std::string& fileName) {
  // Everything after the first dot goes, not just the extension: "tool.v2.exe" gives "tool".
  size_t dot = fileName.find('.');
  return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

// Returns the trimmed key, so " Size " and "Size" reach the same entry. Callers run it before they
// create the ini object, so an empty key raises without touching the file; operation only labels
// the error.
std::string checkedKey(const char* operation, const std::string& key) {
  std::string k = Trim(key);
  if (k.empty())
    throw Exception(std::string("(") + operation + ") The INI file variable name is empty.");
  return k;
}

}  // namespace

void setProgramFilePathOverride(const std::string& path) {
  std::lock_guard<std::mutex> g(overrideLock());
  programFilePathOverride() = path;
}

std::string GetSpecialFolder(const std::string& callerName, int folderId, bool create) {
  std::string path;
  HRESULT hr =
      SHGetFolderPath(0, folderId | (create ? CSIDL_FLAG_CREATE : 0), 0, SHGFP_TYPE_CURRENT, path);
  if (hr != S_OK) {
    if (create)
      throw Exception("(" + callerName +
                      ") The CSIDL flag contains an invalid argument: " + IntToStr(folderId));
    throw Exception("(" + callerName +
                    ") The directory for the special folder requested does not exist.");
  }
  return path;
}

std::string GetSpecialFolder_appdata(bool create, bool perUser) {
  return withTrailingSeparator(GetSpecialFolder(
      "GetSpecialFolder_appdata", perUser ? CSIDL_APPDATA : CSIDL_COMMON_APPDATA, create));
}

std::string getVendorAppDataFolder() {
  // The shell's own folder may be made; the vendor folder itself is not.
  return GetSpecialFolder_appdata(true) + kVendorFolderName + "/";
}

std::string getModuleFileName() {
  {
    // The block releases the lock before the platform call; the override is returned as a copy
    // made while the lock is held.
    std::lock_guard<std::mutex> g(overrideLock());
    if (!programFilePathOverride().empty()) return programFilePathOverride();
  }
  return plat::moduleFileName();
}

std::string getExeFileName() {
  {
    std::lock_guard<std::mutex> g(overrideLock());
    if (!programFilePathOverride().empty()) return ExtractFileName(programFilePathOverride());
  }
  return ExtractFileName(plat::exeName());
}

std::string getExeFolder() { return withTrailingSeparator(ExtractFileDir(getModuleFileName())); }

std::string getApplicationName() {
  std::string name = cutAtFirstDot(getExeFileName());
  // "Tool_emotiv.exe" gives "Tool", so this variant shares the settings folder of "Tool.exe".
  if (endsWith(name, kEmotivSuffix, false)) name.resize(name.size() - std::strlen(kEmotivSuffix));
  return name;
}

std::string getSettingsFolder(const std::string& applicationName) {
  return getVendorAppDataFolder() +
         (applicationName.empty() ? getApplicationName() : applicationName) + "/";
}

std::string getAppDataSubFolder(const std::string& subFolderName,
                                const std::string& applicationName) {
  std::string folder = getSettingsFolder(applicationName);
  // An empty name gives the settings folder itself; otherwise "/" is appended, so pass "data"
  // rather than "data/".
  if (!subFolderName.empty()) folder += subFolderName + "/";
  return folder;
}

std::string GetAppTempFolder() {
  // This folder lies directly under the user's application data, not in the vendor folder.
  std::string folder = GetSpecialFolder_appdata(true) + "temp/";
  if (!DirectoryExists(folder) && !ForceDirectories(folder))
    throw Exception("(GetAppTempFolder) Unable to create directory: " + folder + ".");
  return folder;
}

std::string getSettingsIniFileName(const std::string& name) {
  // The suffix stays in the file name though the folder drops it: "Tool_emotiv.exe" uses
  // "Tool_emotiv.ini" in the folder "Tool", so the two variants keep separate values.
  if (name.empty()) return getSettingsFolder() + cutAtFirstDot(getExeFileName()) + ".ini";
  // An extension in the name is replaced: "layout.txt" and "layout" both give "layout.ini".
  return getSettingsFolder() + ChangeFileExt(name, ".ini");
}

// --- quick ini values ---

void quickSaveIniVar(const std::string& section, const std::string& key, const std::string& value) {
  std::string k = checkedKey("quickSaveIniVar", key);
  TIniFile ini(getSettingsIniFileName());
  ini.WriteString(section, k, value);
}

std::string quickLoadIniVar(const std::string& section, const std::string& key,
                            const std::string& defaultValue) {
  std::string k = checkedKey("quickLoadIniVar", key);
  TIniFile ini(getSettingsIniFileName());
  return ini.ReadString(section, k, defaultValue);
}

void quickSaveIniVar_integer(const std::string& section, const std::string& key, int value) {
  std::string k = checkedKey("quickSaveIniVar_integer", key);
  TIniFile ini(getSettingsIniFileName());
  ini.WriteInteger(section, k, value);
}

int quickLoadIniVar_integer(const std::string& section, const std::string& key, int defaultValue) {
  std::string k = checkedKey("quickLoadIniVar_integer", key);
  TIniFile ini(getSettingsIniFileName());
  return ini.ReadInteger(section, k, defaultValue);
}

void quickSaveIniVar_boolean(const std::string& section, const std::string& key, bool value) {
  std::string k = checkedKey("quickSaveIniVar_boolean", key);
  TIniFile ini(getSettingsIniFileName());
  ini.WriteBool(section, k, value);
}

bool quickLoadIniVar_boolean(const std::string& section, const std::string& key,
                             bool defaultValue) {
  std::string k = checkedKey("quickLoadIniVar_boolean", key);
  TIniFile ini(getSettingsIniFileName());
  return ini.ReadBool(section, k, defaultValue);
}

void quickSaveIniVar_double(const std::string& section, const std::string& key, double value) {
  std::string k = checkedKey("quickSaveIniVar_double", key);
  TIniFile ini(getSettingsIniFileName());
  ini.WriteFloat(section, k, value);
}

double quickLoadIniVar_double(const std::string& section, const std::string& key,
                              double defaultValue) {
  std::string k = checkedKey("quickLoadIniVar_double", key);
  TIniFile ini(getSettingsIniFileName());
  return ini.ReadFloat(section, k, defaultValue);
}

// --- forms and flags ---

void saveFormPosition(TCustomForm* form, TIniFile* ini) {
  // The form's name is the section, so forms with the same name in one ini file overwrite each
  // other's position.
  const std::string& section = form->Name();
  ini->WriteInteger(section, "Top", form->Top());
  ini->WriteInteger(section, "Left", form->Left());
  ini->WriteInteger(section, "Height", form->Height());
  ini->WriteInteger(section, "Width", form->Width());
}

bool restoreFormPosition(TCustomForm* form, TIniFile* ini, bool positionOnly) {
  const std::string& section = form->Name();
  int top = ini->ReadInteger(section, "Top", 0);
  int left = ini->ReadInteger(section, "Left", 0);
  int height = ini->ReadInteger(section, "Height", 0);
  int width = ini->ReadInteger(section, "Width", 0);
  // Missing values read as 0, so four zeros count as never saved. A form saved at 0, 0 with a size
  // of 300 by 200 still passes, because its size is not zero.
  if (top != 0 || left != 0 || height != 0 || width != 0) {
    // Set before the bounds so that an automatic placement, such as centring, does not override
    // them when the form is shown.
    form->SetPosition(poDesigned);
    if (positionOnly)
      form->SetBounds(left, top, form->Width(), form->Height());
    else
      form->SetBounds(left, top, width, height);
    return true;
  }
  // Never saved: the form stays where its placement puts it (centred on the screen or its
  // owner, or at its designed place), not at the screen's corner.
  return false;
}

void setWizardCompletedSuccessfully(const std::string& wizardName) {
  quickSaveIniVar_boolean(INI_SECTION_WIZARD_COMPLETED_SUCCESSFULLY, wizardName, true);
}

bool isWizardCompleted(const std::string& wizardName) {
  return quickLoadIniVar_boolean(INI_SECTION_WIZARD_COMPLETED_SUCCESSFULLY, wizardName, false);
}

bool isWizardFormCompleted(TCustomForm* form) { return isWizardCompleted(form->Name()); }

void setWizardSuccessfullyCompletedFlag(TCustomForm* form, bool flag) {
  if (!form) throw Exception("(getWizardSuccessfullyCompletedFlag) The wizard form is unassigned.");
  // Written to a section and key other than those isWizardCompleted reads, so this flag does not
  // change its answer.
  quickSaveIniVar_boolean(INI_SECTION_WIZARD_TRAITS, form->Name() + "_successfullycompleted", flag);
}

void setDSAFormFlag(TCustomForm* form, bool flag) {
  quickSaveIniVar_boolean(INI_SECTION_DSA_FORM_VARIABLES, form->Name(), flag);
}

bool isDSAFormEnabled(TCustomForm* form) {
  // Defaults to true, so a form shows until setDSAFormFlag stores false for its name.
  return quickLoadIniVar_boolean(INI_SECTION_DSA_FORM_VARIABLES, form->Name(), true);
}

int showDSAFormIfEnabled(TCustomForm* form, bool force) {
  if (force || isDSAFormEnabled(form)) return form->ShowModal();
  // A suppressed form answers like one closed with OK, so callers go on in the same way.
  return mrOk;
}

int showWizardModal(TCustomForm* form, const std::string& caption) {
  form->SetWindowState(wsNormal);
  int result = form->ShowModal();
  // Only mrCancel brings up the hint; other results are returned without a message. An empty
  // caption argument falls back to the form's own caption.
  if (result == mrCancel) {
    std::string name = caption.empty() ? form->Caption() : caption;
    MessageDlg("You have chosen to cancel the " + name +
                   " wizard.  You can rerun the wizard at any time.  Look for \"" + name +
                   "\" in the main menu bar under \"Help\".",
               mtInformation, mbOK, 0);
  }
  return result;
}

void setFirstRunFlag(TIniFile* ini, bool flag) {
  if (ini) {
    ini->WriteBool(INI_SECTION_MISCELLANEOUS_VARIABLES, INI_KEY_FIRST_RUN, flag);
    return;
  }
  quickSaveIniVar_boolean(INI_SECTION_MISCELLANEOUS_VARIABLES, INI_KEY_FIRST_RUN, flag);
}

void ensureUserSignature() {
  gUserSignature = quickLoadIniVar(INI_SECTION_MAIN_CONFIGURATION, INI_KEY_USER_SIGNATURE, "");
  // A stored signature is reused, so the rest runs only when the entry is missing or empty.
  if (!gUserSignature.empty()) return;
  TDateTime now = Now();
  uint64_t seed = GetTickCount64();
  double days = double(now);
  uint64_t bits = 0;
  // Copies the raw bits of the double; converting it to an integer would lose the time of day held
  // in the fraction.
  std::memcpy(&bits, &days, sizeof bits);
  std::random_device entropy;  // mixed in so installations started at the same moment differ
  // seed_seq works with 32-bit values, so each 64-bit number goes in as a low and a high half.
  std::seed_seq seq{uint32_t(seed), uint32_t(seed >> 32), uint32_t(bits), uint32_t(bits >> 32),
                    uint32_t(entropy())};
  std::mt19937 random(seq);
  std::uniform_int_distribution<int> below(0, 999999);
  // The result is the day number, a dot and an unpadded number from 0 to 999999; 45000.5 and 123
  // give "45000.5.123".
  gUserSignature = FloatToStr(days) + "." + IntToStr(below(random));
  quickSaveIniVar(INI_SECTION_MAIN_CONFIGURATION, INI_KEY_USER_SIGNATURE, gUserSignature);
}
