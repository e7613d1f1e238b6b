/*
 * Copies built-in files to disk, skipping names already present.
 */
#include "headset/shipped_files_install.h"

#include "plat/files.h"
#include "plat/whole_file_replace.h"
#include "rtl/exception.h"

int installShippedFiles(const TShippedFiles& files, const std::string& folder, const char* where) {
  int written = 0;
  for (const auto& [name, bytes] : files) {
    const std::string path = folder + std::string(name);
    if (FileExists(path)) continue;
    // A failure leaves the files written so far in place; a later run skips those and tries the
    // rest again.
    if (!plat::replaceWholeFile(path, std::string(bytes), false))
      throw Exception(std::string("(") + where + ") Unable to create the file: " + path);
    ++written;
  }
  return written;
}
