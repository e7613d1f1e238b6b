/*
 * Builds a notice in code: a bottom panel with the opt-out box and two buttons, and above it a
 * page control with one help frame on each of three tabs. Start-up picks the tab to show, and
 * closing stores the opt-out choice. A hidden window made in the constructor is released by the
 * close or, failing that, by the destructor.
 */
#include "client/need_two_skype_accounts_form.h"

#include "foundation/settings/app_settings.h"
#include "plat/debug_output.h"
#include "plat/windows.h"
#include "rtl/sysutils.h"

TfrmDSANeedTwoSkypeAccounts::TfrmDSANeedTwoSkypeAccounts(TComponent* AOwner)
    : TShellForm(AOwner) {
  SetName("frmDSANeedTwoSkypeAccounts");
  SetCaption("Skype Account Usage");
  SetPosition(poDesktopCenter);
  restorePositionAtStartUp_ = true;
  pnlBottom = addControl<TPanel>(this, "pnlBottom");
  pnlBottom->SetAlign(alBottom);
  pnlBottom->SetCaption("");
  chkDSA = addControl<TCheckBox>(pnlBottom, "chkDSA");
  chkDSA->SetCaption("Don't Show This To Me Again");
  chkDSA->SetAlign(alLeft);
  btnCancel = addControl<TButton>(pnlBottom, "btnCancel");
  btnCancel->SetCaption("&Cancel");
  btnCancel->SetModalResult(mrCancel);
  btnCancel->SetCancel(true);
  // Cancel is both the default and the cancel button, so Enter pressed away from a button gives
  // mrCancel, as Esc does.
  btnCancel->SetDefault(true);
  btnCancel->SetAlign(alRight);
  btnOK = addControl<TButton>(pnlBottom, "btnOK");
  btnOK->SetCaption("&OK");
  btnOK->SetModalResult(mrOk);
  btnOK->SetAlign(alRight);

  pnlSeeThrough = addControl<TSeeThroughPanel>(this, "pnlSeeThrough");
  pnlSeeThrough->SetAlign(alClient);
  pnlSeeThrough->SetCaption("");
  pnlSeeThrough->SetGlyphStyle(fpTile);
  pagMain = addControl<TPageControl>(pnlSeeThrough, "pagMain");
  pagMain->SetAlign(alClient);
  // The references let the loop below fill the form's own tab and help frame members.
  struct Tab {
    TTabSheet*& tab;
    TframeHelpInstructions*& help;
    const char* name;
    const char* helpName;
  };
  const Tab tabs[] = {
      {tabKinetrove, frameHelpInstructions_kinetrove, "tabKinetrove", "frameHelpInstructions_kinetrove"},
      {tabRemlink, frameHelpInstructions_remlink, "tabRemlink", "frameHelpInstructions_remlink"},
      {tabUnknownClient, frameHelpInstructions_unknown, "tabUnknownClient",
       "frameHelpInstructions_unknown"}};
  for (const Tab& t : tabs) {
    t.tab = newTabSheet(this, pagMain, t.name, t.name);
    t.help = addControl<TframeHelpInstructions>(t.tab, t.helpName);
    t.help->SetAlign(alClient);
  }
  OutputDebugString("Main thread ID is :" + IntToStr(int64_t(GetCurrentThreadId())) + ".");
  hiddenWindow_ = AllocateHWnd([](TMessage& m) { m.Result = 0; });
}

TfrmDSANeedTwoSkypeAccounts::~TfrmDSANeedTwoSkypeAccounts() {
  if (hiddenWindow_) DeallocateHWnd(hiddenWindow_);
}

void TfrmDSANeedTwoSkypeAccounts::startUpForm() { pagMain->SetActivePage(tabRemlink); }

void TfrmDSANeedTwoSkypeAccounts::closeForm(bool wasStarted) {
  // The button pressed plays no part: a ticked box stores false even after Cancel. A form that
  // never started leaves the stored flag alone.
  if (wasStarted) setDSAFormFlag(this, !chkDSA->Checked());
  if (hiddenWindow_) DeallocateHWnd(hiddenWindow_);
  // Zero keeps the destructor from releasing the window a second time.
  hiddenWindow_ = 0;
}
