#pragma once
// TfrmTemplateForDSAs: the base of the notice forms that explain something once and offer
// "Don't Show This To Me Again". The choice is kept per form in the ini section
// DSA_FORM_VARIABLES under the form's name, stored as what it means for showing: True (the
// default when absent) shows the form, so a ticked box is stored as False. The flag changes only
// when a started form closes; a form never shown keeps it. Notices are shown with the
// foundation's showDSAFormIfEnabled (included here for them).
//
// GUI thread only: it records that thread at creation and keeps a hidden window of it until its
// close routine. It never shows itself.
#include "foundation/settings/app_settings.h"
#include "plat/types.h"
#include "shellkit/shell_form.h"

class TButton;
class TCheckBox;
class TPageControl;
class TPanel;
class TTabSheet;
class TframeHelpInstructionsLite;

class TfrmTemplateForDSAs : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmTemplateForDSAs, TShellForm)
  explicit TfrmTemplateForDSAs(TComponent* AOwner);
  ~TfrmTemplateForDSAs() override;

  // The frame around the pages. It stands in for the see-through panel (tiled picture) until
  // that control is in the kit.
  TPanel* pnlHelp = nullptr;
  TPageControl* pagMain = nullptr;
  // Each tab's lite help frame fills the space above its buttons; the frame start-up messages
  // the form posts make them load their documents.
  TTabSheet* tabNormal = nullptr;
  TframeHelpInstructionsLite* frameHelpInstructions_normal = nullptr;
  TPanel* pnlButtons_normal = nullptr;
  TCheckBox* chkDSA = nullptr;
  TButton* btnOK_normal = nullptr;
  TTabSheet* tabFirstTimeRun = nullptr;
  TframeHelpInstructionsLite* frameHelpInstructions_firsttime = nullptr;
  TButton* btnOK_firsttime = nullptr;

  DWORD mainThreadID() const { return mainThreadID_; }
  bool firstRun() const { return firstRun_; }
  // The hidden window made at creation; 0 once the close routine released it.
  HWND hiddenWindow() const { return hiddenWindow_; }

 protected:
  void startUpForm() override;
  // Stores the flag (the negation of chkDSA) when the form had started; releases the hidden
  // window.
  void closeForm(bool wasStarted) override;

 private:
  void releaseHiddenWindow();

  DWORD mainThreadID_ = 0;
  bool firstRun_ = false;  // never set: the normal tab is shown
  HWND hiddenWindow_ = 0;
};
