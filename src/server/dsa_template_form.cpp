/*
 * Builds a message form with two pages, one for the first run and one with a checkbox for not
 * showing the form again. startUpForm picks the page, and closeForm stores the checkbox's choice.
 * The form also holds a hidden window from its constructor until it is closed or destroyed.
 */
#include "server/dsa_template_form.h"

#include "foundation/settings/app_settings.h"
#include "plat/debug_output.h"
#include "plat/windows.h"
#include "rtl/sysutils.h"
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

  pnlHelp = new TPanel(this);
  pnlHelp->SetName("pnlHelp");
  pnlHelp->SetParent(this);
  pnlHelp->SetAlign(alClient);
  pnlHelp->SetCaption("");
  pnlHelp->SetBorderWidth(3);
  pnlHelp->SetBevelInner(bvRaised);
  pnlHelp->SetBorderStyle(bsSingle);

  pagMain = new TPageControl(this);
  pagMain->SetName("pagMain");
  pagMain->SetParent(pnlHelp);
  pagMain->SetAlign(alClient);

  tabNormal = newTabSheet(this, pagMain, "tabNormal", "tabNormal");
  pnlButtons_normal = new TPanel(this);
  pnlButtons_normal->SetName("pnlButtons_normal");
  pnlButtons_normal->SetParent(tabNormal);
  pnlButtons_normal->SetAlign(alBottom);
  pnlButtons_normal->SetCaption("");
  chkDSA = new TCheckBox(this);
  chkDSA->SetName("chkDSA");
  chkDSA->SetParent(pnlButtons_normal);
  chkDSA->SetCaption("Don't Show This To Me Again");
  btnOK_normal = new TButton(this);
  btnOK_normal->SetName("btnOK_normal");
  btnOK_normal->SetParent(pnlButtons_normal);
  btnOK_normal->SetCaption("OK");
  btnOK_normal->SetModalResult(mrOk);

  tabFirstTimeRun = newTabSheet(this, pagMain, "tabFirstTimeRun", "tabFirstTimeRun");
  btnOK_firsttime = new TButton(this);
  btnOK_firsttime->SetName("btnOK_firsttime");
  btnOK_firsttime->SetParent(tabFirstTimeRun);
  btnOK_firsttime->SetAlign(alBottom);
  btnOK_firsttime->SetCaption("OK");
  btnOK_firsttime->SetModalResult(mrOk);

  mainThreadID_ = GetCurrentThreadId();
  OutputDebugString("Main thread ID is :" + IntToStr(int64_t(mainThreadID_)) + ".");
  // The window answers every message with 0. It is a system handle, not an owned component, so the
  // form must release it itself.
  hiddenWindow_ = AllocateHWnd([](TMessage& m) { m.Result = 0; });
}

TfrmTemplateForDSAs::~TfrmTemplateForDSAs() { releaseHiddenWindow(); }

void TfrmTemplateForDSAs::startUpForm() {
  pagMain->SetActivePage(firstRun_ ? tabFirstTimeRun : tabNormal);
}

void TfrmTemplateForDSAs::closeForm(bool wasStarted) {
  // The flag is the opposite of the checkbox: ticked stores false, unticked true. A form that
  // never started leaves the stored flag alone.
  if (wasStarted) setDSAFormFlag(this, !chkDSA->Checked());
  releaseHiddenWindow();
}

// Both closeForm and the destructor come here; clearing the handle makes the second call do
// nothing.
void TfrmTemplateForDSAs::releaseHiddenWindow() {
  if (!hiddenWindow_) return;
  DeallocateHWnd(hiddenWindow_);
  hiddenWindow_ = 0;
}
