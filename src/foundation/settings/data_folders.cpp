/*
 * Names the data folders under the settings folder and makes some of them on request. Creation
 * differs: forcedFolder makes missing parents too, dataPath_common makes one level at a time, and
 * the log folder goes through plat::makeOwnerOnlyFolder. The jobs and pyscript functions only
 * build text, so their callers cannot count on the folder existing.
 */
#include "foundation/settings/data_folders.h"

#include "foundation/settings/app_settings.h"
#include "foundation/text/vocabulary.h"
#include "plat/files.h"
#include "plat/owner_only_files.h"
#include "rtl/exception.h"

namespace {

// Makes the folder with every missing level; raises "(<caller>) Unable to create the
// directory: <folder>" when that fails.
std::string forcedFolder(const char* caller, const std::string& folder) {
  // An existing folder is left as it is, so repeated calls just return the path.
  if (!DirectoryExists(folder) && !ForceDirectories(folder))
    throw Exception(std::string("(") + caller + ") Unable to create the directory: " + folder);
  return folder;
}

}  // namespace

std::string getFullLogFilePath() {
  std::string folder = getSettingsFolder() + "log/";
  if (!plat::makeOwnerOnlyFolder(folder))
    throw Exception("(getFullLogFilePath) Unable to create the log directory named: " + folder);
  return folder;
}

std::string dataPath_common() {
  std::string folder = getSettingsFolder() + "data/";
  // CreateDir makes just the last level, so this raises when the settings folder itself is
  // missing.
  if (!DirectoryExists(folder) && !CreateDir(folder))
    throw Exception(std::string("(dataPath_common) Unable to create the shared data path.") + CRLF +
                    " --> " + folder);
  std::string csv = folder + "csv/";
  // Comes second because "csv/" can only be made once "data/" exists.
  if (!DirectoryExists(csv) && !CreateDir(csv))
    throw Exception(
        std::string(
            "(dataPath_common) Unable to create the shared data path's dataset sub-directory.") +
        CRLF + " --> " + csv);
  return folder;
}

std::string getJobsFolder() { return getSettingsFolder() + "jobs" + "/"; }

std::string getPyscriptFolder(const std::string& name) {
  return getSettingsFolder() + "data/" + name + "/" + "pyscript/";
}

std::string getEmotivProfilesFolder(bool /*flag*/) {
  return forcedFolder("getEmotivProfilesFolder",
                      getSettingsFolder() + "data/" + "emotiv/" + "profiles/");
}

std::string getEmotivDllFolder() {
  return forcedFolder("getEmotivDllFolder", getSettingsFolder() + "data/" + "emotiv/" + "emodll/");
}

std::string getSoundFXFolder() {
  return forcedFolder("getSoundFXFolder", getSettingsFolder() + "SoundFX/");
}
