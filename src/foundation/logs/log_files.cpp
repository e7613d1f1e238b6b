/*
 * Appends dated entries to a log file, opening it anew for each entry, and sends trace lines to
 * the debug output. writeLogFile checks its arguments and builds the whole entry first; then,
 * under one process-wide mutex, it opens the file, makes room and writes, so entries from
 * different threads do not mix. Failures reach the caller as exceptions.
 */
#include "foundation/logs/log_files.h"

#include <mutex>

#include "foundation/logs/log_file_rules.h"
#include "foundation/text/numbers_dates.h"
#include "plat/debug_output.h"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// One writer at a time: the open for appending does not share writing.
std::mutex& logFileMutex() {
  static std::mutex m;
  return m;
}

void writeIt(plat::File& file, const std::string& fullName, const std::string& text) {
  if (!file.write(text))
    throw Exception(
        "(writeLogFile::writeIt) An error occurred when writing the log file named: \r\n" +
        fullName + "\r\n");
}

}  // namespace

void writeLogFile(std::string_view folder, std::string_view fileName, std::string_view text) {
  const std::string dir = Trim(folder);
  if (dir.empty()) throw Exception("(writeLogFile) The log file path can not be empty.");
  // openLogFile would make a missing folder, so this check is what turns a mistyped path into an
  // error.
  if (!DirectoryExists(dir)) throw Exception("(writeLogFile) Invalid log file path: " + dir);
  const std::string name = Trim(fileName);
  if (name.empty()) throw Exception("(writeLogFile) The log file name can not be empty.");

  const std::string fullName = IncludeTrailingPathDelimiter(dir) + name;
  // Built whole before the file is touched: its size is what the cap is checked against, and one
  // write keeps the entry in one file.
  const std::string entry = std::string(47, '-') + "\r\n" + ">>>>>> " + formatDateAndTime(Now()) +
                            "\r\n" + std::string(text) + "\r\n";
  // Declared before the file, so the file object is destroyed while the mutex is still held.
  std::lock_guard lock(logFileMutex());
  plat::File file;
  if (!openLogFile(file, fullName) || !makeRoomInLogFile(file, fullName, entry.size()))
    RaiseLastOSError();
  writeIt(file, fullName, entry);
}

void outputDebugMessage(std::string_view text) {
  OutputDebugString("*** " + std::string(text) + "\r\n");
}

void outputDebugMessageIf(bool flag, std::string_view text) {
  if (flag) outputDebugMessage(text);
}
