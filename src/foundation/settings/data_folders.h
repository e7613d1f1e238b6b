#pragma once
// Where the programs keep their data under the settings folder (see app_settings.h). Folder
// texts are OS paths ("/" separators) and end with a separator.
#include <array>
#include <string>
#include <string_view>

// The shared sub-folder names from which components build their paths, in their fixed order.
// Each ends with "/" except "default", "product images" and "product manuals".
inline constexpr std::array<std::string_view, 34> kFolderWords = {"PythonSupportModules/",
                                                                  "Skype/Emoticons/static/",
                                                                  "Skype/Emoticons/animated/",
                                                                  "data/",
                                                                  "backup/",
                                                                  "csv/",
                                                                  "temp/",
                                                                  "job/",
                                                                  "menu/",
                                                                  "video/",
                                                                  "Narrate/",
                                                                  "script_files/",
                                                                  "codes/",
                                                                  "pyscript/",
                                                                  "default",
                                                                  "product images",
                                                                  "product manuals",
                                                                  "graphics/",
                                                                  "docs/",
                                                                  "help/",
                                                                  "audio/",
                                                                  "log/",
                                                                  "VeltraneSystemsInc/",
                                                                  "emotiv/",
                                                                  "profiles/",
                                                                  "emotag/",
                                                                  "emorecord/",
                                                                  "emotopic/",
                                                                  "video/",
                                                                  "local-video/",
                                                                  "emodll/",
                                                                  "emoclassify/",
                                                                  "Emotiv/",
                                                                  "SoundFX/"};

// settings folder + "log/"; the last level is made when missing (the settings folder must
// exist), else raises.
std::string getFullLogFilePath();
// settings folder + "data/", made when missing together with its sub-folder "csv/"; each
// failure raises.
std::string dataPath_common();
// settings folder + "jobs/" (not made).
std::string getJobsFolder();
// settings folder + "data/" + name + "/pyscript/" (not made).
std::string getPyscriptFolder(const std::string& name);
// settings folder + "data/emotiv/profiles/" whatever the flag; made with all missing levels.
std::string getEmotivProfilesFolder(bool flag);
// settings folder + "data/emotiv/emodll/"; made with all missing levels.
std::string getEmotivDllFolder();
// settings folder + "SoundFX/"; made with all missing levels.
std::string getSoundFXFolder();
