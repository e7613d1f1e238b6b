#include "foundation/logs/errors_log.h"

#include <mutex>

#include "foundation/logs/log_file_rules.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/settings/app_settings.h"
#include "foundation/text/vocabulary.h"
#include "plat/debug_output.h"
#include "plat/errors.h"
#include "plat/files.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/application.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"

namespace {

const char* const kReportSentence = "Please report this error to Veltrane Systems, Inc.";

// Entries from several threads go in whole, one after the other.
std::mutex& logMutex() {
  static std::mutex m;
  return m;
}

std::string logFolder() { return getSettingsFolder() + "log/"; }

// A dialog that fails must not make the error reporter raise.
void showSafely(const std::string& text) noexcept {
  try {
    ShowMessage(text);
  } catch (...) {
    OutputDebugString(text);
  }
}

std::string entryText(const std::string& message) {
  const TFormatSettings& fs = FormatSettings();
  std::string when = FormatDateTime(fs.ShortDateFormat + " " + fs.LongTimeFormat, Now());
  return std::string(56, '=') + CRLF + "Error occurred at [" + when + "] Message:" + CRLF +
         message + CRLF;
}

void appendEntry(const std::string& message, const std::string& logSuffix) {
  std::string folder = logFolder();
  // The whole path is made: the settings folder may not exist yet early in a run.
  if (!makeLogFolder(folder))
    showSafely(std::string("(ShowErrorMessage) Unable to create error log path:") + CRLF + folder +
               CRLF + kReportSentence);

  std::string path = errorsLogFileName(logSuffix);
  try {
    std::string entry = entryText(message);
    std::lock_guard<std::mutex> lock(logMutex());
    plat::File file;
    if (!openLogFile(file, path) || !makeRoomInLogFile(file, path, entry.size()))
      throw EInOutError(SysErrorMessage(GetLastError()), int(GetLastError()));
    if (!file.write(entry)) {
      showSafely(std::string("(ShowErrorMessage) Unable to write to error log file:") + CRLF +
                 path + CRLF + kReportSentence);
      return;
    }
  } catch (const std::exception& e) {
    showSafely(std::string("(ShowErrorMessage) Unable to create or write to error log file:") +
               CRLF + path + CRLF + kReportSentence + CRLF +
               "Additional error information: " + e.what());
  }
}

}  // namespace

std::string errorsLogFileName(const std::string& logSuffix) {
  return logFolder() + (logSuffix.empty() ? std::string("errors") : "errors-" + logSuffix) + ".log";
}

void ShowErrorMessage(const std::string& message, bool showDialog, const std::string& logSuffix) {
  try {
    if (showDialog) showSafely(message);
    appendEntry(message, logSuffix);
  } catch (...) {
    // Last resort: the report itself failed (out of memory and the like).
    OutputDebugString("(ShowErrorMessage) " + message);
  }
}

void postErrorToMainForm(const std::string& text) {
  try {
    TApplication* app = vcl::applicationInstance();
    TCustomForm* mainForm = app ? app->MainForm() : nullptr;
    // Only a window that exists: making one here could put it on a worker thread.
    if (mainForm && mainForm->HandleAllocated()) {
      IPtr<IPostMessageUserData> obj(new TPostMessageUserData(text));
      PostMessageWithUserDataIntf(mainForm->Handle(), WM_ERROR_TO_MAIN_FORM,
                                  POSTED_WPARAM_INTERFACE, obj);
      return;
    }
    OutputDebugString("(postErrorToMainForm) No main form window: " + text);
  } catch (const std::exception& e) {
    OutputDebugString("(postErrorToMainForm) " + std::string(e.what()) + ": " + text);
  }
}
