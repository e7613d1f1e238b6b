#pragma once
// Files that only their owner may read: for files that hold secrets. Any thread.
#include <string>

namespace plat {

// Creates the file (empty) when it is missing, readable and writable by its owner only, and
// narrows an existing file's rights to the same. Writing it afterwards keeps those rights.
// False, with the last error set, when neither works.
bool makeOwnerOnlyFile(const std::string& fileName);

}  // namespace plat
