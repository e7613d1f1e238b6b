/*
 * Builds the user list dialog and ties its buttons to modal results. A save click runs the
 * button's own handler and then the editor's confirmed save, while a cancel is held up in
 * CloseQuery if edits are pending.
 */
#include "skype/edit_telepresence_users_form.h"

#include "vcl/dialogs.h"

TfrmEditTelepresenceUsers::TfrmEditTelepresenceUsers(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmEditTelepresenceUsers");
  SetCaption("Manage Remote Session User List");
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 480, 440);
  restorePositionAtStartUp_ = true;
  frameHelpInstructionsLite1 =
      addControl<TframeHelpInstructionsLite>(this, "frameHelpInstructionsLite1");
  frameHelpInstructionsLite1->SetAlign(alTop);
  frameHelpInstructionsLite1->SetHeight(120);
  frameEditRecordButtons1 = addControl<TframeEditRecordButtons>(this, "frameEditRecordButtons1");
  frameEditRecordButtons1->SetAlign(alBottom);
  frameEditRecordButtons1->btnDelete->SetVisible(false);
  frameEditTelepresenceUsers1 =
      addControl<TframeEditTelepresenceUsers>(this, "frameEditTelepresenceUsers1");
  frameEditTelepresenceUsers1->SetAlign(alClient);

  TButton* save = frameEditRecordButtons1->btnSave;
  TButton* cancel = frameEditRecordButtons1->btnCancel;
  save->SetModalResult(mrOk);
  cancel->SetModalResult(mrCancel);
  // The record buttons' own handlers run first, then the form's.
  save->OnClick = [this, own = save->OnClick](TObject* s) {
    // The capture copied this handler before OnClick was overwritten; it may be empty.
    if (own) own(s);
    saveChangesClick();
  };
}

void TfrmEditTelepresenceUsers::startUpForm() {}

void TfrmEditTelepresenceUsers::saveChangesClick() {
  // A declined confirmation gives false and no message; an exception from the save skips the
  // message too and goes on to the caller.
  if (frameEditTelepresenceUsers1->saveWithConfirmation())
    MessageDlg(TELEPRESENCE_USERS_SAVED, mtInformation, mbOK, 0);
}

bool TfrmEditTelepresenceUsers::CloseQuery() {
  // The tests run left to right, so the question appears only on a started form that is cancelled
  // with changes pending.
  if (started() && ModalResult() == mrCancel && frameEditTelepresenceUsers1->hasUnsavedChanges() &&
      MessageDlg(TELEPRESENCE_USERS_CANCEL_QUESTION, mtWarning, mbYesNo, 0) != mrYes)
    return false;
  return TShellForm::CloseQuery();
}
