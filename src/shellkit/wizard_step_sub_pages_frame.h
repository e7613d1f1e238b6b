#pragma once
// TframeWizardStepSubPages: what a wizard step page shows of its step. A page control with the
// Test tab (instructions, the hidden "Start Test" button and the seconds countdown) and one tab
// per result (Success, Timeout, Failure, User Cancelled, Reminder To Retry), each with its lite
// help frame and help document; custom result tabs added by name; below them the "Error Details"
// box. The frame is passive: the wizard assistant selects its tabs, runs its countdown and gets
// the countdown's callbacks. Leaving the Test tab (by code or by the user) stops the LED's
// blinking.
//
// GUI thread only. It never selects a custom tab by code and never changes a step's status.
#include <string>

#include "foundation/records/error_objects.h"
#include "shellkit/help_frames.h"
#include "shellkit/timer_countdown_frame.h"
#include "vcl/button_controls.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/group_box.h"
#include "vcl/rich_edit.h"
#include "vcl/tab_controls.h"
#include "vcl/wizard.h"

class TframeWizardStepSubPages : public TFrame {
 public:
  RTL_CLASS_NAME(TframeWizardStepSubPages, TFrame)
  // Shows the Test tab.
  explicit TframeWizardStepSubPages(TComponent* AOwner);
  ~TframeWizardStepSubPages() override;

  TPageControl* pagMain;
  TTabSheet* tabTest;
  TTabSheet* tabSuccess;
  TTabSheet* tabTimeout;
  TTabSheet* tabFailure;
  TTabSheet* tabUserCancelled;
  TTabSheet* tabReminderToRetry;
  TframeHelpInstructionsLite* frameHelpTest;
  TframeHelpInstructionsLite* frameHelpSuccess;
  TframeHelpInstructionsLite* frameHelpTimeout;
  TframeHelpInstructionsLite* frameHelpFailure;
  TframeHelpInstructionsLite* frameHelpUserCancelled;
  TframeHelpInstructionsLite* frameHelpReminderToRetry;
  TPanel* pnlTestBottom;
  TButton* cmdStartTest;
  TframeTimerCountdown* frameTimerCountdown1;
  TGroupBox* grpErrorBox;
  TRichEdit* memoErrorDetails;

  void showTestTab() { showTab(tabTest); }
  void showSuccessTab() { showTab(tabSuccess); }
  void showFailureTab() { showTab(tabFailure); }
  void showTimeoutTab() { showTab(tabTimeout); }
  void showUserCancelledTab() { showTab(tabUserCancelled); }
  void showReminderToRetryTab() { showTab(tabReminderToRetry); }

  // setSecondsRemaining, then the timer with those seconds (0: its time-out seconds).
  void startCountdown(int32_t seconds) { frameTimerCountdown1->startCountdown(seconds); }
  void stopCountdown() { frameTimerCountdown1->stopCountdown(); }
  void setCountdownTimeoutSeconds(int32_t seconds) {
    frameTimerCountdown1->TimerExtended1->setTimeoutSeconds(seconds);
  }
  TTimerExtended* countdownTimer() const { return frameTimerCountdown1->TimerExtended1; }

  void showErrorText(const std::string& text);
  // A nil error raises "(TframeWizardStepSubPages.showErrorDetails) The error object is
  // unassigned."
  void showErrorDetails(const IPtr<IErrorObject>& error);
  void hideErrorBox() { grpErrorBox->SetVisible(false); }

  // A tab of that name at the end, holding a lite help frame named "TframeHelpInstructionsLite_"
  // + name coloured by the kind, its document loaded (made when missing); nothing when the tab
  // exists. The active tab stays active.
  void addCustomTab(const std::string& name, TWizIntPageCompletionStatus kind);
  // The custom tab of that name (nullptr: none).
  TTabSheet* findCustomTab(const std::string& name) const;

  // The group-box colour of a custom tab of the kind.
  static TColor customTabColor(TWizIntPageCompletionStatus kind);

 private:
  TTabSheet* addResultTab(const std::string& name, const std::string& caption,
                          TframeHelpInstructionsLite*& help, TColor color);
  void showTab(TTabSheet* tab);
  void tabChanged();
};
