/*
 * Shows one log file in a memo and keeps it current by polling. A load reads the whole file,
 * remembers its modification time and switches the timer on; each tick compares that time with the
 * file's present one and loads again when they differ. The timer starts out disabled, so nothing
 * is polled until a first load has run to its end.
 */
#include "client/log_frame.h"

#include "foundation/messaging/window_messages.h"
#include "foundation/settings/data_folders.h"
#include "plat/files.h"
#include "rtl/exception.h"
#include "vcl/named_child.h"

TframeLog::TframeLog(TComponent* AOwner) : TFrame(AOwner) {
  SetBounds(0, 0, 480, 360);
  frameHelpInstructionsLite1 =
      newNamedChild<TframeHelpInstructionsLite>(this, this, "frameHelpInstructionsLite1");
  frameHelpInstructionsLite1->SetAlign(alTop);
  frameHelpInstructionsLite1->SetHeight(80);
  pnlButtons = newNamedChild<TPanel>(this, this, "pnlButtons");
  pnlButtons->SetAlign(alBottom);
  pnlButtons->SetCaption("");
  pnlButtons->SetVisible(false);
  memoLog = newNamedChild<TMemo>(this, this, "memoLog");
  memoLog->SetAlign(alClient);
  memoLog->SetScrollBars(ssBoth);
  memoLog->SetReadOnly(true);
  timUpdateLogFile = new TTimer(this);
  timUpdateLogFile->SetName("timUpdateLogFile");
  timUpdateLogFile->SetEnabled(false);
  timUpdateLogFile->SetInterval(LOG_FRAME_CHECK_MS);
  timUpdateLogFile->OnTimer = [this](TObject* s) { timUpdateLogFileTimer(s); };
  SetMessageHandler(WM_FRAMESTARTUP, &TframeLog::WMFrameStartup);
}

void TframeLog::WMFrameStartup(TMessage&) { started_ = true; }

void TframeLog::setLogFileName(const std::string& name) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  if (name == logFileName_) return;
  // The load takes the name from this field, so it has to be stored first.
  logFileName_ = name;
  loadLogFile();
}

std::string TframeLog::getLogFilePath() const {
  if (logFileName_.empty()) return "";
  return getFullLogFilePath() + logFileName_;
}

void TframeLog::loadLogFile() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  if (logFileName_.empty())
    throw Exception("(TframeLog.loadLogFile) The log file name is unassigned.");
  const std::string path = getLogFilePath();
  if (!FileExists(path)) {
    if (!createIfNotFound)
      throw Exception("(TframeLog.loadLogFile) Log file does not exist: \r\n" + path);
    if (!plat::writeWholeFile(path, ""))
      throw Exception("(TframeLog.loadLogFile) Log file does not exist: \r\n" + path);
  }
  // The time is taken before the text is read. A write that falls between the two then shows up as
  // a different time at the next tick and is loaded; in the other order it would be missed.
  TDateTime modified = 0;
  if (!plat::fileModified(path, modified))
    throw Exception(
        "(TframeLog.loadLogFile) Operation to retrieve the last modified date/time failed for log "
        "file: " +
        path);
  lastModified_ = modified;
  std::string text;
  plat::readWholeFile(path, text);
  memoLog->Lines()->Clear();
  memoLog->Lines()->SetText(text);
  if (autoScrollToBottom) memoLog->SetCaretPos(TPoint{0, memoLog->Lines()->Count()});
  if (!timUpdateLogFile->Enabled()) timUpdateLogFile->SetEnabled(true);
}

void TframeLog::timUpdateLogFileTimer(TObject*) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  // A tick skipped here leaves lastModified_ as it was, so changes made while the memo was hidden
  // are picked up by the first tick after it shows again.
  if (!memoLog->Showing() || !monitoring || logFileName_.empty()) return;
  const std::string path = getLogFilePath();
  TDateTime modified = 0;
  if (!plat::fileModified(path, modified))
    throw Exception(
        "(TframeLog.timUpdateLogFileTimer) Operation to retrieve the last modified date/time "
        "failed for log file: " +
        path);
  if (modified != lastModified_) loadLogFile();
}
