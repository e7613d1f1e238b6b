#include "skype/edit_telepresence_users_frame.h"

#include <memory>
#include <utility>
#include <vector>

#include "foundation/messaging/window_messages.h"
#include "foundation/system/controls_windows.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "skype/new_telepresence_user_form.h"
#include "vcl/dialogs.h"
#include "vcl/named_child.h"

namespace {

constexpr const char* kUserNameField = "USER_NAME";
constexpr const char* kIsAdminField = "IS_ADMIN";

// One stored row: the user name's cipher text as stored, and the administrator flag.
struct TStoredUser {
  std::string cipherName;
  bool isAdmin = false;
};

// The stored administrator flag; an empty cell is no administrator.
bool adminFlag(const Variant& value) {
  return !VarIsNull(value) && !VarIsEmpty(value) && value.AsBoolean();
}

// Re-enables the dataset controls however the save ends.
class TControlsDisabled {
 public:
  explicit TControlsDisabled(TfrmD& d) : d_(d) { d_.disableAllDatasetControls(); }
  ~TControlsDisabled() { d_.enableAllDatasetControls(); }

 private:
  TfrmD& d_;
};

void replaceRows(TJvCsvDataSetExtended* table, const std::vector<TStoredUser>& rows) {
  table->First();
  while (table->RecordCount() > 0) table->Delete();
  for (const TStoredUser& row : rows) {
    table->Append();
    table->FieldByName(kUserNameField)->SetAsString(row.cipherName);
    table->FieldByName(kIsAdminField)->SetValue(Variant(row.isAdmin));
    table->Post();
  }
}

}  // namespace

TframeEditTelepresenceUsers::TframeEditTelepresenceUsers(TComponent* AOwner) : TFrame(AOwner) {
  SetName("frameEditTelepresenceUsers1");
  SetBounds(0, 0, 360, 300);
  pnlButtons = newNamedChild<TPanel>(this, this, "pnlButtons");
  pnlButtons->SetAlign(alRight);
  pnlButtons->SetWidth(96);
  pnlButtons->SetCaption("");
  cmdADD = newNamedChild<TButton>(this, pnlButtons, "cmdADD");
  cmdADD->SetCaption("ADD");
  cmdADD->SetBounds(8, 8, 80, 25);
  cmdADD->OnClick = [this](TObject* s) { cmdADDClick(s); };
  cmdDelete = newNamedChild<TButton>(this, pnlButtons, "cmdDelete");
  cmdDelete->SetCaption("DELETE");
  cmdDelete->SetBounds(8, 41, 80, 25);
  cmdDelete->SetEnabled(false);
  cmdDelete->OnClick = [this](TObject* s) { cmdDeleteClick(s); };
  lstTelepresenceUsers = newNamedChild<TCheckListBox>(this, this, "lstTelepresenceUsers");
  lstTelepresenceUsers->SetAlign(alClient);
  lstTelepresenceUsers->SetSorted(true);
  lstTelepresenceUsers_copy = new TCheckListBox(this);
  lstTelepresenceUsers_copy->SetName("lstTelepresenceUsers_copy");
  lstTelepresenceUsers_copy->SetSorted(true);
  lstTelepresenceUsers_copy->SetVisible(false);
  SetMessageHandler(WM_FRAMESTARTUP, &TframeEditTelepresenceUsers::WMFrameStartup);
}

TfrmD* TframeEditTelepresenceUsers::dataModule() const {
  TfrmD* d = dataModule_ ? dataModule_ : frmD;
  if (!d)
    throw Exception(
        "(TframeEditTelepresenceUsers.dataModule) The global dataset manager is unassigned.");
  return d;
}

void TframeEditTelepresenceUsers::WMFrameStartup(TMessage&) {
  if (loaded_) return;
  loaded_ = true;
  loadTelepresenceUsers();
}

void TframeEditTelepresenceUsers::loadTelepresenceUsers() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  TfrmD* d = dataModule();
  TStrings* items = lstTelepresenceUsers->Items();
  lstTelepresenceUsers->SetSorted(false);
  items->BeginUpdate();
  items->Clear();
  const std::unique_ptr<TJvCsvDatasetMirror> mirror =
      d->jvdsetTelepresenceUsers->createMirror(false);
  for (int i = 0; i < mirror->getRowCount(); ++i) {
    const TJvCsvDatasetRowMirror& row = mirror->getRowMirror(i);
    const int index = items->Add(d->decipherFieldValue(VarToStr(row.getFieldValue(kUserNameField))));
    lstTelepresenceUsers->SetChecked(index, adminFlag(row.getFieldValue(kIsAdminField)));
  }
  items->EndUpdate();
  lstTelepresenceUsers->SetSorted(true);
  copyCheckListBox(lstTelepresenceUsers, lstTelepresenceUsers_copy);
  updateDeleteButton();
}

void TframeEditTelepresenceUsers::saveTelepresenceUsers() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  TfrmD* d = dataModule();
  TJvCsvDataSetExtended* table = d->jvdsetTelepresenceUsers;
  std::vector<TStoredUser> before;
  {
    const std::unique_ptr<TJvCsvDatasetMirror> mirror = table->createMirror(false);
    for (int i = 0; i < mirror->getRowCount(); ++i) {
      const TJvCsvDatasetRowMirror& row = mirror->getRowMirror(i);
      before.push_back({VarToStr(row.getFieldValue(kUserNameField)),
                        adminFlag(row.getFieldValue(kIsAdminField))});
    }
  }
  std::vector<TStoredUser> after;
  for (int i = 0; i < lstTelepresenceUsers->Items()->Count(); ++i)
    after.push_back(
        {d->encipherFieldValue(AnsiLowerCase(lstTelepresenceUsers->Items()->Strings(i))),
         lstTelepresenceUsers->Checked(i)});
  {
    TControlsDisabled disabled(*d);
    try {
      // The rows change in memory only; the one save below replaces the file whole.
      replaceRows(table, after);
      table->Flush();
    } catch (...) {
      if (table->State() != dsBrowse) table->Cancel();
      replaceRows(table, before);
      throw;
    }
  }
  copyCheckListBox(lstTelepresenceUsers, lstTelepresenceUsers_copy);
}

bool TframeEditTelepresenceUsers::confirmSave() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  if (getUserCount() == 0)
    return MessageDlg(TELEPRESENCE_USERS_NONE_QUESTION, mtConfirmation, mbYesNo, 0) == mrYes;
  if (getAdministratorCount() == 0)
    return MessageDlg(TELEPRESENCE_USERS_NO_ADMIN_QUESTION, mtConfirmation, mbYesNo, 0) == mrYes;
  return true;
}

bool TframeEditTelepresenceUsers::saveWithConfirmation() {
  if (!confirmSave()) return false;
  saveTelepresenceUsers();
  return true;
}

bool TframeEditTelepresenceUsers::hasUnsavedChanges() const {
  return !equalJvCheckListBoxes(lstTelepresenceUsers, lstTelepresenceUsers_copy);
}

int TframeEditTelepresenceUsers::getUserCount() const { return lstTelepresenceUsers->Count(); }

int TframeEditTelepresenceUsers::getAdministratorCount() const {
  int count = 0;
  for (int i = 0; i < lstTelepresenceUsers->Count(); ++i)
    count += lstTelepresenceUsers->Checked(i) ? 1 : 0;
  return count;
}

void TframeEditTelepresenceUsers::updateDeleteButton() {
  cmdDelete->SetEnabled(lstTelepresenceUsers->Count() > 0);
}

void TframeEditTelepresenceUsers::cmdADDClick(TObject*) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  if (!newUserForm_)
    throw Exception("(TframeEditTelepresenceUsers.cmdADDClick) The new user form is unassigned.");
  if (newUserForm_->addNewUser(lstTelepresenceUsers) != mrOk) return;
  const int index = lstTelepresenceUsers->Items()->Add(newUserForm_->getNewUserName());
  lstTelepresenceUsers->SetChecked(index, newUserForm_->isNewUserAdministrator());
  updateDeleteButton();
}

void TframeEditTelepresenceUsers::cmdDeleteClick(TObject*) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  if (!isListBoxSelectionValid(lstTelepresenceUsers)) {
    MessageDlg(TELEPRESENCE_USERS_SELECT_FIRST, mtWarning, mbOK, 0);
    return;
  }
  const std::string name = Trim(getListBoxSelectedText(lstTelepresenceUsers));
  if (MessageDlg("Are you sure you want to delete the user named \"" + name + "\"?",
                 mtConfirmation, mbYesNo, 0) != mrYes)
    return;
  const int index = lstTelepresenceUsers->Items()->IndexOf(name);
  if (index < 0)
    throw Exception(
        "(TframeEditTelepresenceUsers.cmdDeleteClick) Unable to find the user named \"" + name +
        "\" in the user list box.");
  lstTelepresenceUsers->Items()->Delete(index);
  updateDeleteButton();
}
