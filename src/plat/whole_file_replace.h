#pragma once
// Replacing a file whole without ever leaving it half written: the new bytes go to a temporary
// file in the same folder, readable and writable by its owner only from its creation, flushed
// to the disk and renamed over the old file. Any thread; never leaves the temporary file behind.
#include <string>

namespace plat {

// Writes data as the whole file. ownerOnly: the file ends readable by its owner only; otherwise
// it keeps the rights of the file it replaces, and a new file gets the default ones. False, with
// the last error set, when any step fails: the old file is then as it was.
bool replaceWholeFile(const std::string& fileName, const std::string& data, bool ownerOnly);

}  // namespace plat
