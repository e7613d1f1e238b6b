#pragma once
// TframeLog: the view of one log file of the settings folder's "log" folder on a tab of the log
// monitor. Setting a new file name loads the file (creating it empty first when the frame may,
// else refusing a missing file); once loaded, a 1 s timer on the program's clock reloads the
// file whenever its last-modified time differs from the one loaded, while the memo shows and
// monitoring is on. With auto-scroll the memo shows its last line after each load.
//
// GUI thread only. It never writes to the file except to create it empty.
#include <string>

#include "plat/thread_checker.h"
#include "rtl/datetime.h"
#include "shellkit/help_frames.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/memo.h"
#include "vcl/timer.h"

inline constexpr unsigned LOG_FRAME_CHECK_MS = 1000;

class TframeLog : public TFrame {
 public:
  RTL_CLASS_NAME(TframeLog, TFrame)
  explicit TframeLog(TComponent* AOwner);

  TframeHelpInstructionsLite* frameHelpInstructionsLite1 = nullptr;
  TMemo* memoLog = nullptr;
  TPanel* pnlButtons = nullptr;
  TTimer* timUpdateLogFile = nullptr;

  bool createIfNotFound = false;
  bool autoScrollToBottom = false;
  bool monitoring = true;

  // A different name is stored and loaded at once; the same name does nothing.
  void setLogFileName(const std::string& name);
  const std::string& logFileName() const { return logFileName_; }
  // "<settings folder>log/" (made when missing) and the name; empty without a name.
  std::string getLogFilePath() const;
  void loadLogFile();
  TDateTime lastModified() const { return lastModified_; }
  bool isStarted() const { return started_; }

  void timUpdateLogFileTimer(TObject* Sender);

 private:
  void WMFrameStartup(TMessage& Message);

  std::string logFileName_;
  TDateTime lastModified_ = 0;
  bool started_ = false;
  plat::ThreadChecker guiThread_;
};
