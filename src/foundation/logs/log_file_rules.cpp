/*
 * Caps, rotates and opens log files on behalf of the code that writes them. openLogFile prepares
 * the folder and the file, then opens at the end; makeRoomInLogFile takes that open file before a
 * write and, if the cap would be passed, closes it, shifts the old files and opens the same path
 * again. The caps are one process-wide setting behind a mutex, read as a copy, so the lock is not
 * held during file work.
 */
#include "foundation/logs/log_file_rules.h"

#include <algorithm>
#include <mutex>

#include "plat/files.h"
#include "plat/owner_only_files.h"
#include "plat/paths.h"
#include "rtl/sysutils.h"

namespace {

std::mutex& capsMutex() {
  static std::mutex m;
  return m;
}

TLogFileCaps& caps() {
  static TLogFileCaps c;
  return c;
}

std::string oldFileName(const std::string& path, int32_t n) { return path + "." + IntToStr(n); }

// NAME.(kept-1) -> NAME.kept ... NAME -> NAME.1; with none kept NAME goes.
void moveAside(const std::string& path, int32_t kept) {
  if (kept <= 0) {
    DeleteFile(path);
    return;
  }
  if (FileExists(oldFileName(path, kept))) DeleteFile(oldFileName(path, kept));
  // Goes from the highest number down so that each target name is already vacated: with kept 3, .2
  // becomes .3, then .1 becomes .2, and last NAME becomes .1.
  for (int32_t n = kept - 1; n >= 1; --n)
    if (FileExists(oldFileName(path, n)))
      RenameFile(oldFileName(path, n), oldFileName(path, n + 1));
  RenameFile(path, oldFileName(path, 1));
}

}  // namespace

TLogFileCaps logFileCaps() {
  std::lock_guard lk(capsMutex());
  return caps();
}

void setLogFileCaps(const TLogFileCaps& c) {
  std::lock_guard lk(capsMutex());
  // A cap of 0 or less becomes 1, so a non-empty log is then moved aside before each non-empty
  // write.
  caps().maxBytes = std::max<int64_t>(c.maxBytes, 1);
  caps().keptOldFiles = std::max<int32_t>(c.keptOldFiles, 0);
}

bool makeLogFolder(const std::string& folder) {
  // The trailing delimiter goes first, since ExtractFilePath of "a/b/" would give "a/b/" again and
  // not the parent.
  std::string parent = ExcludeTrailingPathDelimiter(folder);
  parent = ExtractFilePath(parent);
  if (!parent.empty() && !DirectoryExists(parent) && !ForceDirectories(parent)) return false;
  return plat::makeOwnerOnlyFolder(folder);
}

bool openLogFile(plat::File& file, const std::string& path) {
  const std::string folder = ExtractFilePath(path);
  // A log written to a device (/dev/full, /dev/null) leaves the system's folder as it is.
  if (!folder.empty() && !plat::isSystemOwnedPlace(path) && !makeLogFolder(folder)) return false;
  if (!plat::makeOwnerOnlyFile(path)) return false;
  return file.open(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS) &&
         file.seek(0, FILE_END) >= 0;
}

bool makeRoomInLogFile(plat::File& file, const std::string& path, size_t bytes) {
  const TLogFileCaps c = logFileCaps();
  const int64_t size = file.size();
  // An empty file is not rotated, however long the write. With a cap of 100 and 90 bytes in the
  // file, 10 more still fit and 11 do not.
  if (size <= 0 || size + int64_t(bytes) <= c.maxBytes) return true;
  file.close();
  moveAside(path, c.keptOldFiles);
  return openLogFile(file, path);
}
