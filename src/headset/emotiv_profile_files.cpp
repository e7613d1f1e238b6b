/*
 * Builds the paths of profile files, their backups and the library copies, checks user names and
 * keeps a two-step backup of a profile. Paths are made by plain concatenation, so each folder
 * string must end with a separator. The name helpers work on text alone, while the backup changes
 * files on disk.
 */
#include "headset/emotiv_profile_files.h"

#include "foundation/settings/data_folders.h"
#include "foundation/settings/files_folders.h"
#include "headset/emotiv_vocabulary.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// Returns its argument so that a caller can create the folder and use the path in one expression.
std::string checkedFolder(const std::string& folder) {
  if (!DirectoryExists(folder) && !ForceDirectories(folder))
    throw Exception("Unable to create directory: " + folder + ".");
  return folder;
}

}  // namespace

std::string userProfileFileName(const std::string& name) {
  return getEmotivProfilesFolder(true) + forceFileExtension(name, EMOTIV_PROFILE_FILE_EXTENSION);
}

std::string blankUserProfileFileName(const std::string& name) { return userProfileFileName(name); }

std::string emotivDllCloneFileName(const std::string& name) { return getEmotivDllFolder() + name; }

std::string userProfileBackupFolder() {
  return checkedFolder(getEmotivProfilesFolder(true) + "backup/");
}

bool backupUserProfileFile(const std::string& profileFileName) {
  if (profileFileName.empty())
    throw Exception("(backupUserProfile) The current user profile is empty.");
  if (!FileExists(profileFileName)) return false;
  const std::string backup = userProfileBackupFolder() + ExtractFileName(profileFileName);
  // Keeps two generations. The old ".bak" is deleted to free its name, the last backup is renamed
  // to it, and only then is the profile copied. After three backups of "a.emu", "a.emu" holds the
  // third, "a.emu.bak" the second, and the first is gone.
  if (FileExists(backup)) {
    const std::string older = backup + ".bak";
    if (FileExists(older)) DeleteFile(older);
    RenameFile(backup, older);
  }
  if (!CopyFile(profileFileName, backup, true))
    throw Exception("(backupUserProfile) File copy failed.\r\n  Source file: " + profileFileName +
                    "\r\n  Destination file: " + backup + ".");
  return true;
}

std::string userProfileNameProblem(const std::string& name) {
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
    return "A user name can not contain \"/\" or \"\\\".";
  if (name.find("..") != std::string::npos) return "A user name can not contain \"..\".";
  // unsigned char matters: with a signed char, bytes from 0x80 up would be negative and count as
  // control characters.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return "A user name can not contain control characters.";
  if (name.size() > EMOTIV_USER_NAME_MAX_LENGTH)
    return "A user name can not be longer than " + std::to_string(EMOTIV_USER_NAME_MAX_LENGTH) +
           " characters.";
  return "";
}

std::string userNameToProfileFileName(const std::string& name) {
  const std::string suffix = std::string(".") + EMOTIV_PROFILE_FILE_EXTENSION;
  // The size test guards the subtraction, which would wrap for a name shorter than the suffix.
  if (name.size() >= suffix.size() && SameText(name.substr(name.size() - suffix.size()), suffix))
    return name;
  return name + suffix;
}

std::string profileFileNameToUserName(const std::string& fileName) {
  // Only the last extension goes: "a.b.emu" gives "a.b".
  return ChangeFileExt(ExtractFileName(fileName), "");
}
