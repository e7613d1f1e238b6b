/*
 * Keeps one modeless message window and hands it new texts. A show request stores the message in
 * the dialog, and startUpForm later copies it into the help frame. The program-wide pointer tells
 * whether a dialog exists, so each path that destroys one has to clear it.
 */
#include "shellkit/safe_message_dialog.h"

#include "shellkit/help_frames.h"
#include "vcl/button_controls.h"
#include "vcl/extctrls.h"

TfrmSafeMessageDialog* frmSafeMessageDialog = nullptr;

// Does not set frmSafeMessageDialog: the code that makes the dialog must store it there.
TfrmSafeMessageDialog::TfrmSafeMessageDialog(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmSafeMessageDialog");
  SetPosition(poOwnerFormCenter);

  pnlButtons = addControl<TPanel>(this, "pnlButtons");
  pnlButtons->SetAlign(alBottom);
  pnlButtons->SetCaption("");
  pnlButtons->SetColor(clCream);
  btnOK = addControl<TButton>(pnlButtons, "btnOK");
  btnOK->SetCaption("&OK");
  btnOK->OnClick = EventOf(this, &TfrmSafeMessageDialog::btnOKClick);

  frameHelpInstructionsLite1 =
      addControl<TframeHelpInstructionsLite>(this, "frameHelpInstructionsLite1");
  frameHelpInstructionsLite1->SetAlign(alClient);
  frameHelpInstructionsLite1->SetColor(clNavy);
  frameHelpInstructionsLite1->grpHelp->SetColor(clSilver);
  frameHelpInstructionsLite1->memoInstructions->SetColor(clCream);
}

TfrmSafeMessageDialog::~TfrmSafeMessageDialog() {
  if (frmSafeMessageDialog == this) frmSafeMessageDialog = nullptr;
}

void TfrmSafeMessageDialog::showMessage(const std::string& caption, const std::string& message) {
  SetCaption(caption);
  // Stored before Show, since the start-up reads message_.
  message_ = message;
  Show();
}

void TfrmSafeMessageDialog::startUpForm() {
  // Topmost without moving or activating it: only the window's style changes.
  SetFormStyle(fsStayOnTop);
  frameHelpInstructionsLite1->setFixedText(message_);
}

void TfrmSafeMessageDialog::btnOKClick(TObject*) { Close(); }

void showSafeMessageDialog(TCustomForm* ownerForm, const std::string& caption,
                           const std::string& message) {
  // ownerForm counts only when the dialog is made; later calls with another form keep the first
  // owner.
  if (!frmSafeMessageDialog) frmSafeMessageDialog = Construct<TfrmSafeMessageDialog>(ownerForm);
  frmSafeMessageDialog->showMessage(caption, message);
}

void closeSafeMessageDialog() {
  if (!frmSafeMessageDialog) return;
  TfrmSafeMessageDialog* dialog = frmSafeMessageDialog;
  // Cleared before Close and Free, so code that runs during them no longer finds this dialog
  // through the reference.
  frmSafeMessageDialog = nullptr;
  dialog->Close();
  dialog->Free();
}
