#pragma once
// TfrmDSANeedTwoSkypeAccounts ("Skype Account Usage"): the notice that the robot and the remote
// user need a Skype account each, with "Don't Show This To Me Again". Its start-up shows the
// Remlink tab; its close stores the choice (the "show" flag is the box's negation) in
// DSA_FORM_VARIABLES under the form's name once it had started. Shown with the foundation's
// showDSAFormIfEnabled.
//
// GUI thread only: it records that thread at creation and keeps a hidden window of it until its
// close. It never shows itself.
#include "plat/types.h"
#include "shellkit/help_frames.h"
#include "shellkit/see_through_panel.h"
#include "shellkit/shell_form.h"
#include "vcl/button_controls.h"
#include "vcl/tab_controls.h"

class TfrmDSANeedTwoSkypeAccounts : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmDSANeedTwoSkypeAccounts, TShellForm)
  explicit TfrmDSANeedTwoSkypeAccounts(TComponent* AOwner);
  ~TfrmDSANeedTwoSkypeAccounts() override;

  TSeeThroughPanel* pnlSeeThrough;
  TPageControl* pagMain;
  TTabSheet* tabKinetrove;
  TTabSheet* tabRemlink;
  TTabSheet* tabUnknownClient;
  TframeHelpInstructions* frameHelpInstructions_kinetrove;
  TframeHelpInstructions* frameHelpInstructions_remlink;
  TframeHelpInstructions* frameHelpInstructions_unknown;
  TPanel* pnlBottom;
  TCheckBox* chkDSA;
  TButton* btnOK;
  TButton* btnCancel;

  HWND hiddenWindow() const { return hiddenWindow_; }

 protected:
  void startUpForm() override;
  void closeForm(bool wasStarted) override;

 private:
  HWND hiddenWindow_ = 0;
};
