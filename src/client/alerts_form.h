#pragma once
// TfrmAlerts ("Alerts"): the remote client's window of short alert texts for the user (access
// granted by a server and the like), kept in the alerts file "remlinkalerts.txt" of the settings
// folder so that they survive a restart. Any thread posts an alert (showNewAlerts of the shell's
// kit, message 1223 with a named object); the window trims its text to the newest 50 lines, adds
// a separator, the "RECEIVED:" time and the alert, saves the file and comes to the front. A
// posted error object carrying a rich error document is shown in place of the text instead.
// Closing only hides the window (the program's own close frees it).
//
// GUI thread only: the memo, the file and the window are touched by the message handler alone.
#include <string>

#include "plat/thread_checker.h"
#include "shellkit/help_frames.h"
#include "shellkit/shell_form.h"
#include "vcl/button_controls.h"
#include "vcl/extctrls.h"
#include "vcl/memo.h"

inline constexpr const char* ALERTS_FILE_NAME = "remlinkalerts.txt";
inline constexpr int ALERTS_KEPT_LINES = 50;
inline constexpr const char* ALERTS_SEPARATOR = "--------------------------------------------------";
inline constexpr const char* ALERTS_CLEAR_QUESTION = "Clear all Alerts?";

class IErrorObject;

class TfrmAlerts : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmAlerts, TShellForm)
  explicit TfrmAlerts(TComponent* AOwner);

  TframeHelpInstructionsLite* frameHelpInstructionsLite1 = nullptr;
  TMemo* memoAlerts = nullptr;
  TPanel* pnlButtons = nullptr;
  TButton* cmdClearAlerts = nullptr;
  TButton* cmdExit = nullptr;

  // "<settings folder>remlinkalerts.txt".
  static std::string alertsFileName();

  void cmdClearAlertsClick(TObject* Sender);
  // The memo cleared and the document's text in its place; a nil object or another document
  // type raises.
  void doShowNewRichErrorDocument(const IPtr<IErrorObject>& errorObject);

 protected:
  void startUpForm() override;

 private:
  void WMNewAlerts(TMessage& Message);
  void saveAlerts();
  plat::ThreadChecker guiThread_;
};
