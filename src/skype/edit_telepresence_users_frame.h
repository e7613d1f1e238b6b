#pragma once
// TframeEditTelepresenceUsers: the editor of the robot server's remote telepresence users (the
// data module's telepresence users table, names lower-cased and in the field cipher). A sorted
// check list shows one user per item, checked for an administrator; a hidden copy holds what
// was last loaded or saved, so unsaved changes are the difference between the two. "ADD" asks
// the new-user dialog, "DELETE" removes the selected user after a confirmation. Saving asks
// first when the list is empty or names no administrator; the table is then written whole and
// replaces the file in one step: a save that fails leaves the file as it was and the table
// holding its rows from before, and the failure goes on to the caller.
//
// GUI thread only. It loads the list once, at its first frame start-up message.
#include <string>

#include "foundation/csv/global_dataset_manager.h"
#include "plat/thread_checker.h"
#include "vcl/button_controls.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/list_box.h"

class TfrmNewTelepresenceUser;

inline constexpr const char* TELEPRESENCE_USERS_NONE_QUESTION =
    "You have no users in your remote user list.  Are you sure you want to save your changes?";
inline constexpr const char* TELEPRESENCE_USERS_NO_ADMIN_QUESTION =
    "You have not marked any of the users in your remote user list as administrators.  Are you "
    "sure you want to save your changes?";
inline constexpr const char* TELEPRESENCE_USERS_SELECT_FIRST =
    "You must first select a user to delete";

class TframeEditTelepresenceUsers : public TFrame {
 public:
  RTL_CLASS_NAME(TframeEditTelepresenceUsers, TFrame)
  explicit TframeEditTelepresenceUsers(TComponent* AOwner);

  TCheckListBox* lstTelepresenceUsers = nullptr;
  // The state last loaded or saved (never shown).
  TCheckListBox* lstTelepresenceUsers_copy = nullptr;
  TPanel* pnlButtons = nullptr;
  TButton* cmdADD = nullptr;
  TButton* cmdDelete = nullptr;

  // The data module (nil: the global one) and the new-user dialog (nil: none can be asked).
  void setDataModule(TfrmD* dataModule) { dataModule_ = dataModule; }
  void setNewUserForm(TfrmNewTelepresenceUser* form) { newUserForm_ = form; }

  void loadTelepresenceUsers();
  // Writes the list to the table (see above); the copy takes the list afterwards.
  void saveTelepresenceUsers();
  // The questions for an empty list and a list without administrators; true otherwise.
  bool confirmSave();
  // Saves when confirmSave agrees; whether it saved.
  bool saveWithConfirmation();
  bool hasUnsavedChanges() const;
  int getUserCount() const;
  int getAdministratorCount() const;
  bool isLoaded() const { return loaded_; }

  void cmdADDClick(TObject* Sender);
  void cmdDeleteClick(TObject* Sender);

 private:
  TfrmD* dataModule() const;
  void updateDeleteButton();
  void WMFrameStartup(TMessage& Message);

  TfrmD* dataModule_ = nullptr;
  TfrmNewTelepresenceUser* newUserForm_ = nullptr;
  bool loaded_ = false;
  plat::ThreadChecker guiThread_;
};
