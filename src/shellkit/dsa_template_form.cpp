/*
 * Builds a notice form with two pages, a normal one with the "Don't Show" box and a first-run one,
 * and picks the page at start-up. When a started form closes, the box is turned into the stored
 * show flag. A hidden window lives from the constructor until the close routine or the destructor
 * releases it, whichever comes first.
 */
#include "shellkit/dsa_template_form.h"

#include "foundation/settings/app_settings.h"
#include "plat/debug_output.h"
#include "plat/windows.h"
#include "rtl/sysutils.h"
#include "shellkit/help_frames.h"
#include "vcl/button_controls.h"
#include "vcl/extctrls.h"
#include "vcl/tab_controls.h"

TfrmTemplateForDSAs::TfrmTemplateForDSAs(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmTemplateForDSAs");
  SetCaption("DSA Form Template");
  SetColor(clWhite);
  SetPosition(poDesktopCenter);
  restorePositionAtStartUp_ = true;
  startUpOnActivate_ = true;

  pnlHelp = addControl<TPanel>(this, "pnlHelp");
  pnlHelp->SetAlign(alClient);
  pnlHelp->SetCaption("");
  pnlHelp->SetBorderWidth(3);
  pnlHelp->SetBevelInner(bvRaised);
  pnlHelp->SetBorderStyle(bsSingle);

  pagMain = addControl<TPageControl>(pnlHelp, "pagMain");
  pagMain->SetAlign(alClient);

  tabNormal = newTabSheet(this, pagMain, "tabNormal", "tabNormal");
  frameHelpInstructions_normal =
      addControl<TframeHelpInstructionsLite>(tabNormal, "frameHelpInstructions_normal");
  frameHelpInstructions_normal->SetAlign(alClient);
  pnlButtons_normal = addControl<TPanel>(tabNormal, "pnlButtons_normal");
  pnlButtons_normal->SetAlign(alBottom);
  pnlButtons_normal->SetCaption("");
  chkDSA = addControl<TCheckBox>(pnlButtons_normal, "chkDSA");
  chkDSA->SetCaption("Don't Show This To Me Again");
  btnOK_normal = addControl<TButton>(pnlButtons_normal, "btnOK_normal");
  btnOK_normal->SetCaption("OK");
  // A modal result on the button closes a form shown modally, so no click handler is needed.
  btnOK_normal->SetModalResult(mrOk);

  tabFirstTimeRun = newTabSheet(this, pagMain, "tabFirstTimeRun", "tabFirstTimeRun");
  frameHelpInstructions_firsttime =
      addControl<TframeHelpInstructionsLite>(tabFirstTimeRun, "frameHelpInstructions_firsttime");
  frameHelpInstructions_firsttime->SetAlign(alClient);
  btnOK_firsttime = addControl<TButton>(tabFirstTimeRun, "btnOK_firsttime");
  btnOK_firsttime->SetAlign(alBottom);
  btnOK_firsttime->SetCaption("OK");
  btnOK_firsttime->SetModalResult(mrOk);

  mainThreadID_ = GetCurrentThreadId();
  OutputDebugString("Main thread ID is :" + IntToStr(int64_t(mainThreadID_)) + ".");
  // The window procedure does nothing but answer 0 to what it receives.
  hiddenWindow_ = AllocateHWnd([](TMessage& m) { m.Result = 0; });
}

TfrmTemplateForDSAs::~TfrmTemplateForDSAs() { releaseHiddenWindow(); }

void TfrmTemplateForDSAs::startUpForm() {
  pagMain->SetActivePage(firstRun_ ? tabFirstTimeRun : tabNormal);
}

void TfrmTemplateForDSAs::closeForm(bool wasStarted) {
  // A form that never started still has its box unticked; storing that would write True and bring
  // back a notice the person had silenced.
  if (wasStarted) setDSAFormFlag(this, !chkDSA->Checked());
  releaseHiddenWindow();
}

// Reached from both closeForm and the destructor. Setting the handle to 0 makes the second call do
// nothing, so the window is not deallocated twice.
void TfrmTemplateForDSAs::releaseHiddenWindow() {
  if (!hiddenWindow_) return;
  DeallocateHWnd(hiddenWindow_);
  hiddenWindow_ = 0;
}
