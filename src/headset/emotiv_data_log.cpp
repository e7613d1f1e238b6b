/*
 * Appends text to one log file per component name, sharing a live log between the callers that ask
 * for the same name. A request first passes the ini switch, then looks the name up in a map of
 * weak references; the file itself is touched only by the first line written.
 */
#include "headset/emotiv_data_log.h"

#include <algorithm>
#include <map>

#include "foundation/logs/data_logger.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"

struct TEmotivDataLog::Impl {
  TDataLogger logger;
  std::string path;
  int64_t size = 0;
  bool opened = false;
};

namespace {

// The open logs by component name; an entry lives as long as one of its instances.
std::map<std::string, std::weak_ptr<TEmotivDataLog>>& openLogs() {
  static std::map<std::string, std::weak_ptr<TEmotivDataLog>> logs;
  return logs;
}

}  // namespace

std::shared_ptr<TEmotivDataLog> TEmotivDataLog::openWhenSwitchedOn(
    const std::string& className, const std::string& componentName) {
  if (!quickLoadIniVar_boolean(EMOTIV_DATA_LOGS_SECTION, className, false)) return nullptr;
  auto& logs = openLogs();
  // An expired or absent entry locks to null, so a name whose last holder has gone gets a new
  // object here, and its map entry is overwritten below.
  if (auto existing = logs[componentName].lock()) return existing;
  auto log = std::make_shared<TEmotivDataLog>(componentName);
  logs[componentName] = log;
  return log;
}

TEmotivDataLog::TEmotivDataLog(const std::string& componentName)
    : impl_(std::make_unique<Impl>()) {
  impl_->path = getAppDataSubFolder("log") + componentName + ".log";
}

TEmotivDataLog::~TEmotivDataLog() = default;

std::string TEmotivDataLog::fileName() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return impl_->path;
}

void TEmotivDataLog::addLogData(const std::string& text) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  Impl& d = *impl_;
  if (!d.opened) {
    // Set before the open is tried, so a file that fails to open is not tried again with each
    // line.
    d.opened = true;
    // Earlier runs' bytes count towards the cap; a failed size query counts as 0.
    d.size = FileExists(d.path) ? std::max<int64_t>(plat::getFileSize64(d.path), 0) : 0;
    d.logger.dataLoggingOn(d.path);
  }
  if (d.size + int64_t(text.size()) > EMOTIV_DATA_LOG_MAX_BYTES && d.logger.isLoggingOn()) {
    // Start afresh: the file keeps the newest lines and never passes the cap.
    d.logger.dataLoggingOff();
    plat::writeWholeFile(d.path, "");
    d.logger.dataLoggingOn(d.path);
    d.size = 0;
  }
  if (!d.logger.isLoggingOn()) return;
  d.logger.addLogData(text);
  d.size += int64_t(text.size());
}
