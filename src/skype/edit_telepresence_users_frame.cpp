#include "skype/edit_telepresence_users_frame.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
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

// One stored row: the user name's cipher text as stored, and the administrator flag (whose cell,
// as read, may have been empty).
struct TStoredUser {
  std::string cipherName;
  bool isAdmin = false;
  bool flagStored = true;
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

TStoredUser storedUserOf(const Variant& name, const Variant& flag) {
  return {VarToStr(name), adminFlag(flag), !VarIsNull(flag) && !VarIsEmpty(flag)};
}

// The row as a save writes it: an empty flag cell is written anew as a flag.
bool rowHolds(const TStoredUser& held, const TStoredUser& user) {
  return held.flagStored && held.isAdmin == user.isAdmin && held.cipherName == user.cipherName;
}

void setRow(TField* nameField, TField* adminField, const TStoredUser& user) {
  nameField->SetAsString(user.cipherName);
  adminField->SetValue(Variant(user.isAdmin));
}

// The table's rows become the given ones, in their order, as if every row had been deleted and
// the given ones appended: a row that already holds its user stays, one that differs is edited
// in place, rows past the new count go from the back, the rest are appended. (Deleting and
// appending all of them cost more than the save's own writing.) A table that ends as it was is
// not marked changed, and the file, which already holds it, is not written again. held: the
// table's rows as they are, when the caller has just read them; otherwise each row is read.
void replaceRows(TJvCsvDataSetExtended* table, const std::vector<TStoredUser>& rows,
                 const std::vector<TStoredUser>* held = nullptr) {
  // The names are checked unique once, here, instead of against every row at each post (which
  // made a save of many users quadratic).
  std::unordered_set<std::string_view> names(rows.size() * 2);
  for (const TStoredUser& row : rows)
    if (!names.insert(row.cipherName).second)
      throw EJvCsvKeyError(Format("%s - Key is not unique ", {table->FileName()}));
  const bool uniqueKeys = table->CsvUniqueKeys;
  table->CsvUniqueKeys = false;
  try {
    TField* nameField = table->FieldByName(kUserNameField);
    TField* adminField = table->FieldByName(kIsAdminField);
    const size_t kept = std::min(size_t(table->RecordCount()), rows.size());
    // Rows read with any hidden ones do not line up with the visible ones: read those.
    if (held && held->size() != size_t(table->RecordCount())) held = nullptr;
    auto writeRow = [&](size_t i) {
      table->Edit();
      setRow(nameField, adminField, rows[i]);
      table->Post();
    };
    if (held) {
      // Every row shows (none is hidden): the cursor goes only to the rows that change.
      for (size_t i = 0; i < kept; ++i)
        if (!rowHolds((*held)[i], rows[i])) {
          table->SetRecNo(int(i) + 1);
          writeRow(i);
        }
    } else {
      table->First();
      for (size_t i = 0; i < kept; ++i) {
        if (!rowHolds(storedUserOf(nameField->Value(), adminField->Value()), rows[i])) writeRow(i);
        table->Next();
      }
    }
    while (size_t(table->RecordCount()) > rows.size()) {
      table->Last();
      table->Delete();
    }
    for (size_t i = kept; i < rows.size(); ++i) {
      table->Append();
      setRow(nameField, adminField, rows[i]);
      table->Post();
    }
  } catch (...) {
    table->CsvUniqueKeys = uniqueKeys;
    throw;
  }
  table->CsvUniqueKeys = uniqueKeys;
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
    const int index =
        items->Add(d->decipherFieldValue(VarToStr(row.getFieldValue(kUserNameField))));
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
  // The rows held now, for a failed save: the two columns read straight from the rows (a mirror
  // of every row and field would cost more than the save's own work).
  std::vector<TStoredUser> before;
  {
    std::vector<Variant> names, flags;
    table->getAllValuesForField_direct(kUserNameField, false, names);
    table->getAllValuesForField_direct(kIsAdminField, false, flags);
    before.reserve(names.size());
    for (size_t i = 0; i < names.size() && i < flags.size(); ++i)
      before.push_back(storedUserOf(names[i], flags[i]));
  }
  std::vector<TStoredUser> after;
  after.reserve(size_t(lstTelepresenceUsers->Items()->Count()));
  for (int i = 0; i < lstTelepresenceUsers->Items()->Count(); ++i)
    after.push_back(
        {d->encipherFieldValue(AnsiLowerCase(lstTelepresenceUsers->Items()->Strings(i))),
         lstTelepresenceUsers->Checked(i)});
  {
    TControlsDisabled disabled(*d);
    try {
      // The rows change in memory only; the one save below replaces the file whole.
      replaceRows(table, after, &before);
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
  if (MessageDlg("Are you sure you want to delete the user named \"" + name + "\"?", mtConfirmation,
                 mbYesNo, 0) != mrYes)
    return;
  const int index = lstTelepresenceUsers->Items()->IndexOf(name);
  if (index < 0)
    throw Exception(
        "(TframeEditTelepresenceUsers.cmdDeleteClick) Unable to find the user named \"" + name +
        "\" in the user list box.");
  lstTelepresenceUsers->Items()->Delete(index);
  updateDeleteButton();
}
