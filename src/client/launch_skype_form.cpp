/*
 * Builds the whole form in its constructor: a page control whose two pages carry the two buttons
 * and the error box.
 */
#include "client/launch_skype_form.h"

TfrmLaunchSkype::TfrmLaunchSkype(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmLaunchSkype");
  SetCaption(LAUNCH_SKYPE_CAPTION);
  restorePositionAtStartUp_ = true;
  pagMain = addControl<TPageControl>(this, "pagMain");
  tabConfirmLaunch = newTabSheet(this, pagMain, "tabConfirmLaunch", "Confirm Launch");
  tabConfirmLaunch->SetTabVisible(false);
  tabRunSkype = newTabSheet(this, pagMain, "tabRunSkype", "Run Skype");
  tabRunSkype->SetTabVisible(false);
  btnOK = addControl<TButton>(tabConfirmLaunch, "btnOK");
  btnOK->SetCaption("OK");
  // With a modal result set, a click ends a modal showing of the form, so neither button needs a
  // handler.
  btnOK->SetModalResult(mrOk);
  btnCancel = addControl<TButton>(tabConfirmLaunch, "btnCancel");
  btnCancel->SetCaption("Cancel");
  btnCancel->SetModalResult(mrCancel);
  memoErrors = addControl<TMemo>(tabRunSkype, "memoErrors");
}
