#include "foundation/logs/data_logger.h"

#include "foundation/logs/errors_log.h"
#include "foundation/logs/log_file_rules.h"
#include "foundation/settings/app_settings.h"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "rtl/exception.h"

namespace {

// The full path a name given to dataLoggingOn stands for.
std::string logFilePathFor(const std::string& fileName) {
  if (!ExtractFilePath(fileName).empty()) return fileName;
  return getAppDataSubFolder("log") + fileName;
}

}  // namespace

TDataLogger::TDataLogger() = default;

TDataLogger::~TDataLogger() {
  TCriticalSectionGuard lock(lock_);
  closeFile();
}

void TDataLogger::closeFile() { stream_.reset(); }

void TDataLogger::dataLoggingOn(const std::string& fileName) {
  TCriticalSectionGuard lock(lock_);
  if (broken_) return;

  std::string path = logFilePathFor(fileName);
  if (loggingOn_ && path != fileName_) {
    closeFile();
    loggingOn_ = false;
  }
  if (!stream_) {
    fileName_ = path;
    std::string folder = ExtractFilePath(path);
    try {
      if (!makeLogFolder(folder))
        throw Exception(
            "(TDataLogger.dataLoggingOn) Unable to create the directories found in the path: " +
            folder);
      // An existing log is kept and written on at its end.
      auto file = std::make_unique<plat::File>();
      if (!openLogFile(*file, path)) {
        DWORD err = GetLastError();
        throw EInOutError("(TDataLogger.dataLoggingOn) Unable to open the data log file: " + path +
                              " (" + SysErrorMessage(err) + ")",
                          int(err));
      }
      stream_ = std::move(file);
    } catch (const std::exception& e) {
      broken_ = true;
      loggingOn_ = false;
      ShowErrorMessage(e.what(), false);
      return;
    }
  }
  loggingOn_ = true;
}

void TDataLogger::addLogData(std::string_view text) {
  TCriticalSectionGuard lock(lock_);
  if (broken_ || !loggingOn_) return;
  if (!stream_) throw Exception("(TDataLogger.addLogData) Data log file not open.");
  if (text.empty()) return;
  if (!makeRoomInLogFile(*stream_, fileName_, text.size())) {
    DWORD err = GetLastError();
    stream_.reset();
    loggingOn_ = false;
    throw EInOutError("(TDataLogger.addLogData) Unable to open the data log file again: " +
                          fileName_ + " (" + SysErrorMessage(err) + ")",
                      int(err));
  }
  if (!stream_->write(text.data(), text.size())) {
    DWORD err = GetLastError();
    throw EInOutError("(TDataLogger.addLogData) Unable to write to the data log file: " +
                          fileName_ + " (" + SysErrorMessage(err) + ")",
                      int(err));
  }
}

void TDataLogger::dataLoggingOff() {
  TCriticalSectionGuard lock(lock_);
  if (broken_) return;
  closeFile();
  loggingOn_ = false;
}

bool TDataLogger::isLoggingOn() {
  TCriticalSectionGuard lock(lock_);
  return loggingOn_;
}

bool TDataLogger::isBroken() {
  TCriticalSectionGuard lock(lock_);
  return broken_;
}

std::string TDataLogger::fileName() {
  TCriticalSectionGuard lock(lock_);
  return fileName_;
}
