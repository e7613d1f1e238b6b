#pragma once
// TfrmWizardSkypeAccountConfig_ ("Skype Account Configuration Wizard"): sets up the two Skype
// accounts of a telepresence session. It stores the robot's (Rovio) account name and the remote
// user's account name (ini section SKYPE_SECTION), starts the Skype 4 client under each account
// in turn so the user can sign in, puts the Rovio account on the remote account's contact list,
// authorises the remote account in the Rovio account's client and enters the remote account in
// the telepresence users table as an administrator. It is a page of the wizard set; while it is
// shown there (from its entry into the set to its Finish or Cancel) the comm manager accepts any
// Skype client instance, since the client changes account under it.
//
// GUI thread only: its pages, machines and Skype results all run there. It never waits or pumps
// messages itself; it reaches the client only through the global comm manager, the window
// finder and its two process starters.
#include <string>

#include "foundation/system/create_process.h"
#include "plat/thread_checker.h"
#include "requests/vsi_state_machine.h"
#include "requests/vsi_state_machine_step.h"
#include "shellkit/check_box_extended.h"
#include "shellkit/shell_form.h"
#include "shellkit/wizard_interfaces.h"
#include "shellkit/wizard_pages.h"
#include "skype/skype_parser_interfaces.h"
#include "vcl/button_controls.h"
#include "vcl/edit.h"
#include "vcl/extctrls.h"
#include "vcl/label.h"

// Ini section and keys of the two account names.
inline constexpr const char* SKYPE_ACCOUNT_SECTION = "SKYPE_SECTION";
inline constexpr const char* SKYPE_ACCOUNT_KEY_ROVIO = "SKYPE_NAME_FOR_HUBRION";
inline constexpr const char* SKYPE_ACCOUNT_KEY_REMOTE = "SKYPE_NAME_FOR_REMLINK";

class TfrmWizardSkypeAccountConfig_ : public TShellForm, public virtual IWizardSetMember {
 public:
  RTL_CLASS_NAME(TfrmWizardSkypeAccountConfig_, TShellForm)
  explicit TfrmWizardSkypeAccountConfig_(TComponent* AOwner);

  TJvWizardExtended* wizSkypeAccountConfig_;
  TJvWizardRouteMapNodes* routeMap;
  TJvWizardWelcomePage* wizpageWelcome_;
  TJvWizardInteriorPage* wizPageCloseSkypeFirst_;
  TCheckBoxExtended* chkSkipStep_closeskype;
  TJvWizardInteriorPage* wizpageSkypeAccountForRovio_;
  TEdit* txtEnterSkypeName_rovio_;
  TJvWizardInteriorPage* wizpageSkypeAccountRemote_;
  TEdit* txtEnterSkypeName_remote_;
  TJvWizardInteriorPage* wizpageRunSkype_remote_;
  TWizardStepPage wizpageAddRovioToRemoteContactList_;
  TJvWizardInteriorPage* wizpageCloseSkype2_;
  TCheckBoxExtended* chkSkipStep2_closeskype;
  TJvWizardInteriorPage* wizpageRunSkype_rovio_;
  TWizardStepPage wizpageAddToSkypeContacts_;
  TJvWizardInteriorPage* wizpageNoSkypeUpdates_;
  TJvWizardWelcomePage* wizpageSuccess;
  TPanel* pnlButtons;
  TButton* cmdGetSkype;
  TButton* cmdTechSupport;
  TButton* cmdDebugReportTool;
  TJvCreateProcess* JvCreateProcess_remoteacct_;
  TJvCreateProcess* JvCreateProcess_rovioacct_;

  TVSI_StateMachine* statemUpdateRemoteContactList_;
  TVSI_StateMachineStep* stepWaitForSkypeAPI_updateremcontacts_;
  TVSI_StateMachineStep* stepUpdateContactsList_updateremcontacts_;
  TVSI_StateMachineStep* stepSuccess_updateremcontacts_;
  TVSI_StateMachine* statemAuthorizeRemoteUser_;
  TVSI_StateMachineStep* stepWaitForSkypeAPI_authremuser_;
  TVSI_StateMachineStep* stepGetSkypeContactList_authremuser_;
  TVSI_StateMachineStep* stepAuthorizeRemoteUser_authremuser_;
  TVSI_StateMachineStep* stepAddToTelepresenceUserLlist_authremuser_;
  TVSI_StateMachineStep* stepSuccess_authremuser_;

  // The stored names, trimmed. Empty raises "(TfrmWizardSkypeAccountConfig_.getRemlinkSkypeName)
  // The remote Skype name is empty." / "(TfrmWizardSkypeAccountConfig_.getRovioSkypeName) The
  // Skype name for Rovio's use is empty."
  std::string getRemlinkSkypeName();
  std::string getRovioSkypeName();
  // The text shown when the remote name is not among the Rovio account's contacts.
  static std::string notFoundMessage(const std::string& remoteName);
  // The contacts list kept from the last authorising run (nil before one).
  IPtr<ISKD_SkypeContactsList> contactsList() const { return contactsList_; }

  // IWizardSetMember: any Skype instance is accepted while the wizard is shown in the set.
  void enterWizardSet() override;
  void leaveWizardSet() override;

 protected:
  void startUpForm() override;
  void closeForm(bool wasStarted) override;

 private:
  void makePages();
  void makeMachines();
  void wirePages();
  void wireUpdateMachine();
  void wireAuthorizeMachine();
  // The shared behaviour of the two close-Skype pages, the two account pages, the two run-Skype
  // pages and the two test pages' "Update Contact List" buttons.
  void wireCloseSkypePage(TJvWizardInteriorPage* page, TCheckBoxExtended* skip);
  void wireAccountPage(TJvWizardInteriorPage* page, TEdit* edit, const char* key,
                       const char* emptyText);
  void wireRunSkypePage(TJvWizardInteriorPage* page, TJvCreateProcess* starter, bool rovio);
  void wireTestPage(TWizardStepPage& page, TVSI_StateMachine* machine);
  void setAnyInstanceAccepted(bool value);
  IPtr<IWizardAssistant> assistant() const;

  IPtr<ISKD_SkypeContactsList> contactsList_;
  plat::ThreadChecker ownerThread_;
};
