#pragma once
// TfrmNewTelepresenceUser ("New Remote User"): the dialog that asks the robot's owner for one
// new telepresence user, its name and whether it is an administrator. It is shown only through
// addNewUser, which first takes the names the editor's list holds; OK is refused for a blank
// name and for a name already present (letter case ignored), each with its message, and the
// dialog stays open; Cancel always closes.
//
// GUI thread only. It never touches the dataset: the editor adds what the dialog gave.
#include <string>

#include "plat/thread_checker.h"
#include "shellkit/help_frames.h"
#include "shellkit/shell_form.h"
#include "vcl/button_controls.h"
#include "vcl/edit.h"
#include "vcl/extctrls.h"
#include "vcl/label.h"
#include "vcl/list_box.h"

inline constexpr const char* NEW_TELEPRESENCE_USER_SHOW_MODAL_REFUSED =
    "(TfrmNewTelepresenceUser.ShowModal) Do not call ShowModal().  Call addNewUser() instead.";
inline constexpr const char* NEW_TELEPRESENCE_USER_BLANK =
    "The user name can not be blank.  Press Cancel if you just want to exit, otherwise please "
    "enter a valid user name.";

class TfrmNewTelepresenceUser : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmNewTelepresenceUser, TShellForm)
  explicit TfrmNewTelepresenceUser(TComponent* AOwner);

  TframeHelpInstructionsLite* frameHelpInstructionsLite1 = nullptr;
  TPanel* pnlEntry = nullptr;
  TLabel* lblUserName = nullptr;
  TEdit* txtUserName = nullptr;
  TCheckBox* chkIsAdministrator = nullptr;
  TPanel* pnlButtons = nullptr;
  TButton* btnCancel = nullptr;
  TButton* btnOK = nullptr;

  // Takes the list's item texts as the names present, then shows the dialog modally; its modal
  // result (mrOk with an accepted name, else mrCancel).
  int addNewUser(const TCheckListBox* userList);
  // The name edit's text, trimmed.
  std::string getNewUserName() const;
  bool isNewUserAdministrator() const;

  // Raises NEW_TELEPRESENCE_USER_SHOW_MODAL_REFUSED.
  int ShowModal() override;
  // With modal result OK: a blank or present name is refused with its message.
  bool CloseQuery() override;

 protected:
  void startUpForm() override;

 private:
  plat::ThreadChecker guiThread_;
};

// "A user named "<name>" already exists.  Please choose another name."
std::string telepresenceUserExistsText(const std::string& name);
