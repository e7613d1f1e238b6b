#pragma once
// Where each program keeps its settings, quick single-value access to its ini file, and the
// form, wizard and don't-show-again flags kept there.
//
// Folder texts are OS paths as plat gives them ("/" separators) and always end with a
// separator. Only GetAppTempFolder creates its folder; the vendor and settings folders are
// never made here.
#include <string>

class TCustomForm;
class TIniFile;

std::string getVendorAppDataFolder();
std::string getApplicationName();
std::string getSettingsFolder(const std::string& applicationName = "");
std::string getAppDataSubFolder(const std::string& subFolderName = "",
                                const std::string& applicationName = "");
std::string GetAppTempFolder();
std::string getExeFolder();
std::string getModuleFileName();
std::string getExeFileName();
std::string getSettingsIniFileName(const std::string& name = "");
std::string GetSpecialFolder(const std::string& callerName, int folderId, bool create);
std::string GetSpecialFolder_appdata(bool create, bool perUser = true);

// For tests: the program file path that getModuleFileName and the folder and name functions
// use in place of the real one ("" restores the real one).
void setProgramFilePathOverride(const std::string& path);

// --- quick ini values on the main settings file (each call opens and closes the file) ---
void quickSaveIniVar(const std::string& section, const std::string& key, const std::string& value);
std::string quickLoadIniVar(const std::string& section, const std::string& key,
                            const std::string& defaultValue = "");
void quickSaveIniVar_integer(const std::string& section, const std::string& key, int value);
int quickLoadIniVar_integer(const std::string& section, const std::string& key,
                            int defaultValue = 0);
void quickSaveIniVar_boolean(const std::string& section, const std::string& key, bool value);
bool quickLoadIniVar_boolean(const std::string& section, const std::string& key,
                             bool defaultValue = false);
void quickSaveIniVar_double(const std::string& section, const std::string& key, double value);
double quickLoadIniVar_double(const std::string& section, const std::string& key,
                              double defaultValue = 0.0);

// --- forms and flags ---
inline constexpr const char* INI_SECTION_MAIN_CONFIGURATION = "MAIN_CONFIGURATION";
inline constexpr const char* INI_KEY_USER_SIGNATURE = "USER_SIGNATURE";
inline constexpr const char* INI_SECTION_WIZARD_COMPLETED_SUCCESSFULLY =
    "WIZARD_COMPLETED_SUCCESSFULLY";
inline constexpr const char* INI_SECTION_DSA_FORM_VARIABLES = "DSA_FORM_VARIABLES";
inline constexpr const char* INI_SECTION_WIZARD_TRAITS = "WIZARD_TRAITS";
inline constexpr const char* INI_SECTION_MISCELLANEOUS_VARIABLES = "MISCELLANEOUS_VARIABLES";
inline constexpr const char* INI_KEY_FIRST_RUN = "FIRST_RUN";

void saveFormPosition(TCustomForm* form, TIniFile* ini);
// True when a saved position was applied.
bool restoreFormPosition(TCustomForm* form, TIniFile* ini, bool positionOnly);
void setWizardCompletedSuccessfully(const std::string& wizardName);
bool isWizardCompleted(const std::string& wizardName);
bool isWizardFormCompleted(TCustomForm* form);
void setWizardSuccessfullyCompletedFlag(TCustomForm* form, bool flag);
void setDSAFormFlag(TCustomForm* form, bool flag);
bool isDSAFormEnabled(TCustomForm* form);
int showDSAFormIfEnabled(TCustomForm* form, bool force);
int showWizardModal(TCustomForm* form, const std::string& caption = "");
// ini nullptr: the main settings file.
void setFirstRunFlag(TIniFile* ini, bool flag);

// The installation's user signature (read or made by ensureUserSignature).
extern std::string gUserSignature;
void ensureUserSignature();
