/*
 * Builds a modal dialog that asks for one user name and an administrator tick, and keeps it open
 * until the name is acceptable. addNewUser loads the taken names into a process-wide list and runs
 * the modal loop. Pressing OK sets the modal result, and CloseQuery then checks the typed name
 * against that list. After mrOk the caller reads the entry through getNewUserName and
 * isNewUserAdministrator, before startUpForm blanks it again.
 */
#include "skype/new_telepresence_user_form.h"

#include "rtl/exception.h"
#include "rtl/strings.h"
#include "rtl/sysutils.h"
#include "vcl/dialogs.h"

namespace {

// The names already present: one sorted list for the process, letter case ignored, refilled
// by each addNewUser.
TStringList& presentNames() {
  // Allocated on first use and never freed, so the returned reference stays valid until the
  // process ends.
  static TStringList* names = [] {
    auto* list = new TStringList();
    list->SetCaseSensitive(false);
    return list;
  }();
  return *names;
}

}  // namespace

std::string telepresenceUserExistsText(const std::string& name) {
  return "A user named \"" + name + "\" already exists.  Please choose another name.";
}

TfrmNewTelepresenceUser::TfrmNewTelepresenceUser(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmNewTelepresenceUser");
  SetCaption("New Remote User");
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 420, 300);
  restorePositionAtStartUp_ = true;
  pnlButtons = addControl<TPanel>(this, "pnlButtons");
  pnlButtons->SetAlign(alBottom);
  pnlButtons->SetHeight(41);
  pnlButtons->SetCaption("");
  btnOK = addControl<TButton>(pnlButtons, "btnOK");
  btnOK->SetCaption("OK");
  btnOK->SetHint("Click OK to accept the new user");
  btnOK->SetModalResult(mrOk);
  btnOK->SetDefault(true);
  btnOK->SetBounds(316, 8, 90, 25);
  btnCancel = addControl<TButton>(pnlButtons, "btnCancel");
  btnCancel->SetCaption("Cancel");
  btnCancel->SetHint("Click Cancel to cancel this new user addition");
  btnCancel->SetModalResult(mrCancel);
  btnCancel->SetCancel(true);
  btnCancel->SetBounds(218, 8, 90, 25);
  // The OK button's own handler is empty: the buttons close with their modal results.
  btnOK->OnClick = [](TObject*) {};

  pnlEntry = addControl<TPanel>(this, "pnlEntry");
  pnlEntry->SetAlign(alBottom);
  pnlEntry->SetHeight(96);
  pnlEntry->SetCaption("");
  lblUserName = addControl<TLabel>(pnlEntry, "lblUserName");
  lblUserName->SetCaption("Enter the user name to add");
  lblUserName->SetBounds(12, 8, 390, 16);
  txtUserName = addControl<TEdit>(pnlEntry, "txtUserName");
  txtUserName->SetHint("Enter the remote user's unique user name here");
  txtUserName->SetBounds(12, 28, 390, 24);
  chkIsAdministrator = addControl<TCheckBox>(pnlEntry, "chkIsAdministrator");
  chkIsAdministrator->SetCaption("Administrator?");
  chkIsAdministrator->SetHint("Check this box to grant the user administrator priveleges");
  chkIsAdministrator->SetBounds(12, 62, 200, 20);

  frameHelpInstructionsLite1 =
      addControl<TframeHelpInstructionsLite>(this, "frameHelpInstructionsLite1");
  frameHelpInstructionsLite1->SetAlign(alClient);
}

int TfrmNewTelepresenceUser::addNewUser(const TCheckListBox* userList) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  TStringList& names = presentNames();
  // Sorting stays off during the refill, so names are simply appended and sorted once at the end;
  // Find in CloseQuery is a binary search and needs that sorted state.
  names.SetSorted(false);
  names.Clear();
  // A null userList leaves the list empty, so CloseQuery then refuses only a blank name.
  if (userList)
    for (int i = 0; i < userList->Items()->Count(); ++i)
      names.Add(userList->Items()->Strings(i));
  names.SetSorted(true);
  // The call is qualified because a plain ShowModal() would reach this class's override, which
  // raises.
  return TShellForm::ShowModal();
}

std::string TfrmNewTelepresenceUser::getNewUserName() const { return Trim(txtUserName->Text()); }

bool TfrmNewTelepresenceUser::isNewUserAdministrator() const {
  return chkIsAdministrator->Checked();
}

int TfrmNewTelepresenceUser::ShowModal() {
  throw Exception(NEW_TELEPRESENCE_USER_SHOW_MODAL_REFUSED);
}

bool TfrmNewTelepresenceUser::CloseQuery() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  if (ModalResult() == mrOk) {
    const std::string name = getNewUserName();
    if (name.empty()) {
      MessageDlg(NEW_TELEPRESENCE_USER_BLANK, mtWarning, mbOK, 0);
      return false;
    }
    int index = 0;
    // With "Anna" present, typing " anna " is trimmed to "anna" and still matches, so OK is
    // refused.
    if (presentNames().Find(name, index)) {
      MessageDlg(telepresenceUserExistsText(name), mtWarning, mbOK, 0);
      return false;
    }
  }
  return TShellForm::CloseQuery();
}

void TfrmNewTelepresenceUser::startUpForm() {
  // Both inputs are reset so that a reused dialog does not offer the previous user's name or
  // administrator tick.
  txtUserName->SetText("");
  chkIsAdministrator->SetChecked(false);
  // SetFocus raises on a control that cannot take the focus, hence the test.
  if (txtUserName->CanFocus()) txtUserName->SetFocus();
}
