#pragma once
// TfrmLaunchSkype ("Run Skype"): a small form with two hidden-tab pages, "Confirm Launch" (OK,
// and Cancel with modal result 2) and "Run Skype" (the launch's progress and an error box). Its
// only behaviour is the form pattern: its start-up restores the window and posts the frame
// start-up messages, its close saves the window and clears the status text. Nothing in the
// client shows it.
//
// GUI thread only. It never starts a process by itself.
#include "shellkit/shell_form.h"
#include "vcl/button_controls.h"
#include "vcl/memo.h"
#include "vcl/tab_controls.h"

inline constexpr const char* LAUNCH_SKYPE_CAPTION = "Run Skype";

class TfrmLaunchSkype : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmLaunchSkype, TShellForm)
  explicit TfrmLaunchSkype(TComponent* AOwner);

  TPageControl* pagMain = nullptr;
  TTabSheet* tabConfirmLaunch = nullptr;
  TTabSheet* tabRunSkype = nullptr;
  TButton* btnOK = nullptr;
  TButton* btnCancel = nullptr;
  TMemo* memoErrors = nullptr;
};
