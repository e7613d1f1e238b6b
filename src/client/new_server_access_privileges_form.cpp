/*
 * Builds a window with help text on top, an OK button at the bottom and a server list filling the
 * space between, and refills that list on request. The button closes the window without setting a
 * modal result.
 */
#include "client/new_server_access_privileges_form.h"

TfrmNewServerAccessPrivileges::TfrmNewServerAccessPrivileges(TComponent* AOwner)
    : TShellForm(AOwner) {
  SetName("frmNewServerAccessPrivileges");
  SetCaption("New Server Access Privileges");
  SetPosition(poMainFormCenter);
  SetBounds(0, 0, 420, 360);
  restorePositionAtStartUp_ = true;
  frameHelpInstructionsLite1 =
      addControl<TframeHelpInstructionsLite>(this, "frameHelpInstructionsLite1");
  frameHelpInstructionsLite1->SetAlign(alTop);
  frameHelpInstructionsLite1->SetHeight(96);
  pnlButtons = addControl<TPanel>(this, "pnlButtons");
  pnlButtons->SetAlign(alBottom);
  pnlButtons->SetHeight(41);
  pnlButtons->SetCaption("");
  btnOK = addControl<TButton>(pnlButtons, "btnOK");
  btnOK->SetCaption("&OK");
  btnOK->SetDefault(true);
  btnOK->SetBounds(316, 8, 90, 25);
  btnOK->OnClick = [this](TObject*) { Close(); };
  lstNewServers = addControl<TListBox>(this, "lstNewServers");
  lstNewServers->SetAlign(alClient);
}

// Replaces the whole list: names from an earlier call go, and an empty array leaves it empty.
void TfrmNewServerAccessPrivileges::setNewServers(const TDynamicStringArray& names) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  TStrings* items = lstNewServers->Items();
  // Repainting is held back until EndUpdate, so the cleared list does not flicker.
  items->BeginUpdate();
  items->Clear();
  for (const std::string& name : names) items->Add(name);
  items->EndUpdate();
}
