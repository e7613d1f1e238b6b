#pragma once
// Where the headset's files live under the settings folder and the backup of the current user
// profile: user profiles in data/emotiv/profiles/ (always with the extension "emu"), their
// backups in its backup/ folder, the engine library copies in data/emotiv/emodll/. The folders
// are made when missing. GUI-thread helpers; they never call the engine.
#include <string>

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
