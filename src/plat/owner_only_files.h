#pragma once
// Files and folders that only their owner may read: for those that hold secrets (tables,
// logs). Any thread.
#include <string>

namespace plat {

// Creates the file (empty) when it is missing, readable and writable by its owner only, and
// narrows an existing plain file's rights to the same (a device's rights are left as they are). Writing it afterwards keeps those rights.
// False, with the last error set, when neither works.
bool makeOwnerOnlyFile(const std::string& fileName);

// True when the name is an existing device, pipe or socket (/dev/null, /dev/full): a place of the
// system's, whose rights and folder are not the program's to narrow.
bool isSystemOwnedPlace(const std::string& fileName);

// Makes the folder (its parent must exist) readable, writable and searchable by its owner only
// from its creation, and narrows an existing folder of the user's own to the same (a sticky
// folder, shared by every user, is left as it is). False, with the last
// error set, when that fails (a missing parent, a name that is no folder).
bool makeOwnerOnlyFolder(const std::string& folder);

// A new, empty file of its own in the folder: named prefix + six random characters + suffix,
// created at once readable and writable by its owner only, never a file that existed before
// (nor one another process makes at the same moment). Its path, or "" with the last error set.
std::string createOwnerOnlyUniqueFile(const std::string& folder, const std::string& prefix,
                                      const std::string& suffix);

}  // namespace plat
