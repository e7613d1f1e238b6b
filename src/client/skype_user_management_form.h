#pragma once
// TfrmSkypeUserManagement1 ("Skype User Management"): the remote client's view of the user's
// authorized Skype contacts and of the servers asked for access that have not answered, with
// the withdrawal of a contact: "Unauthorize and remove user" runs statemUnauthorizeAndRemoveUser
// (60 s), which sends "SET USER <name> ISAUTHORIZED false" and, once Skype answered it, "SET
// USER <name> BUDDYSTATUS 1". Both commands are sent whatever Skype answers the first; each step
// takes the answer to its own command, and when either answer is Skype's refusal the run fails
// after the second one with Skype's text on the form's log. The user list is asked for again
// when the run ends, either way. A name typed by hand joins the list in its sorted place; one
// that holds a blank, a line break or a control character is refused, since it would change
// the Skype command it goes into.
//
// GUI thread only: the machine, the contacts request and every Skype answer run there. It
// never sends a command for a name it refused.
#include <string>

#include "plat/thread_checker.h"
#include "requests/request_result_manager.h"
#include "requests/request_step_component.h"
#include "requests/vsi_state_machine.h"
#include "requests/vsi_state_machine_step.h"
#include "shellkit/help_frames.h"
#include "shellkit/shell_form.h"
#include "vcl/button_controls.h"
#include "vcl/extctrls.h"
#include "vcl/group_box.h"
#include "vcl/list_box.h"
#include "vcl/tab_controls.h"

inline constexpr int32_t USER_MANAGEMENT_MACHINE_SECONDS = 60;
inline constexpr int32_t USER_MANAGEMENT_UNAUTHORIZE_SECONDS = 30;
inline constexpr const char* USER_MANAGEMENT_SELECT_FIRST = "Please select a user first.";
inline constexpr const char* USER_MANAGEMENT_NAME_REFUSED =
    "A Skype name cannot contain blanks, line breaks or control characters.";
inline constexpr const char* USER_MANAGEMENT_NO_CONTACTS = "(none)";
inline constexpr const char* USER_MANAGEMENT_INPUT_CAPTION =
    "Enter the name of the user to Unauthorize";

class TfrmSkypeUserManagement1 : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmSkypeUserManagement1, TShellForm)
  explicit TfrmSkypeUserManagement1(TComponent* AOwner);

  TframeHelpInstructionsLite* frameHelpInstructionsLite1 = nullptr;
  TPageControl* pagUsers = nullptr;
  TTabSheet* tabUserList = nullptr;
  TTabSheet* tabPendingAuthReqs = nullptr;
  TListBox* lstUsers = nullptr;
  TButton* cmdRefreshUsers = nullptr;
  TListBox* lstPendingAuthReqs = nullptr;
  TButton* cmdRefreshPendingAuthReqs = nullptr;
  TGroupBox* grpLog = nullptr;
  TframeRequestResultManager* frameRequestResultManager1 = nullptr;
  TPanel* pnlBottom = nullptr;
  TButton* cmdUnauthorizeAndRemoveUser = nullptr;
  TButton* cmdAddUserNameManually = nullptr;
  TButton* cmdExit = nullptr;
  TVSI_StateMachine* statemUnauthorizeAndRemoveUser = nullptr;
  TVSI_StateMachineStep* stepUnauthorizeUser = nullptr;
  TVSI_StateMachineStep* stepRemoveUser = nullptr;
  TRequestStepComponent* rqsGetSkypeContactsList = nullptr;

  // Asks Skype for the authorized contacts (a request still waiting is given up for it).
  void refreshUserList();
  // The servers with a pending request, from the client's dataset manager.
  void refreshPendingAuthReqs();
  // Whether a hand-typed Skype name may go into a Skype command.
  static bool isAcceptableSkypeName(const std::string& name);

  void cmdUnauthorizeAndRemoveUserClick(TObject* Sender);
  void cmdAddUserNameManuallyClick(TObject* Sender);

 protected:
  void startUpForm() override;

 private:
  void makeMachine();
  void bindHandlers();
  void updateUnauthorizeButton();
  void logLine(const std::string& text);

  // The command IDs of the run's two commands and the contacts request, and Skype's refusals
  // of the run's commands so far.
  std::string unauthorizeCommandID_;
  std::string removeCommandID_;
  std::string contactsCommandID_;
  std::string skypeErrors_;
  plat::ThreadChecker guiThread_;
};
