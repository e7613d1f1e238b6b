#pragma once
// Where the headset's files live under the settings folder and the backup of the current user
// profile: user profiles in data/emotiv/profiles/ (always with the extension "emu"), their
// backups in its backup/ folder, the engine library copies in data/emotiv/emodll/. The folders
// are made when missing. GUI-thread helpers; they never call the engine.
#include <string>

inline constexpr size_t EMOTIV_USER_NAME_MAX_LENGTH = 64;

// The profiles folder + name, its extension forced to "emu" (another extension raises).
std::string userProfileFileName(const std::string& name);
// The same path: the worker uses it for the blank profile.
std::string blankUserProfileFileName(const std::string& name);
// The library-copy folder + name.
std::string emotivDllCloneFileName(const std::string& name);
// The profiles folder + "backup/".
std::string userProfileBackupFolder();
// Backs up the current user profile file (a full path; empty raises): false when the file does
// not exist; an older backup of that name is kept as backup + ".bak". The publisher's form of
// the backup asks the publisher for the current profile and hands it here.
bool backupUserProfileFile(const std::string& profileFileName);

// Why a new user name can not name a profile file in the profiles folder ("" when it can): a
// path separator ("/" or "\\"), "..", a control character or more than 64 characters.
std::string userProfileNameProblem(const std::string& name);
// The profile file name of a user name: the name with ".emu" appended unless it already ends
// with it (any case).
std::string userNameToProfileFileName(const std::string& name);
// The user name of a profile file name: the file name part without its last extension.
std::string profileFileNameToUserName(const std::string& fileName);
