#pragma once
// TfrmWizardSelectRemoteServer ("Select Remote Server"): the wizard with which a remote user
// finds a robot server by its Skype name ("SEARCH USERS <term>"), picks it from the results,
// sends it the contact request "Remlink has added you as a Rovio server.", waits (30 s) until
// the server's account accepts (buddy status 3) and records the server in the client's remote
// server list, so that Connect! can call it. It sits in the wizard set's remote server tab; the
// driving screen shows it from its CONNECT! tab. A search term holding a line break or a control
// character would change the Skype command it goes into: it is refused as an empty one, before
// anything is sent. No access key is asked for (the key page is disabled), as the last page's
// help says. Two older machines (the access-key exchange and the plain request) are built with
// their handlers and never started.
//
// GUI thread only: the pages, the search step, the machines and the Skype results that move them
// run there. It never waits or pumps messages; it reaches Skype only through the global comm
// manager and the remote server list only through the client's dataset manager.
#include <memory>
#include <string>

#include "client/authorization_key_entry_frame.h"
#include "foundation/records/error_objects.h"
#include "requests/request_step_component.h"
#include "requests/vsi_state_machine.h"
#include "requests/vsi_state_machine_step.h"
#include "shellkit/help_frames.h"
#include "shellkit/shell_form.h"
#include "shellkit/wizard_pages.h"
#include "skype/skype_contacts_list_frame.h"
#include "skype/skype_parser_interfaces.h"
#include "vcl/button_controls.h"
#include "vcl/edit.h"
#include "vcl/extctrls.h"
#include "vcl/label.h"
#include "vcl/tab_controls.h"

class TfrmWizardSkypeContactsList;

// The contact request's text, and the waiting page's custom tab.
inline constexpr const char* SELECT_SERVER_CONTACT_REQUEST_TEXT =
    "Remlink has added you as a Rovio server.";
inline constexpr const char* SELECT_SERVER_WAITING_TAB = "tabWaitingForAuthorization";
inline constexpr int32_t SELECT_SERVER_STEP_SECONDS = 30;
// The validation refusals.
inline constexpr const char* SELECT_SERVER_ENTER_A_NAME =
    "Please enter a Skype name to search for.";
inline constexpr const char* SELECT_SERVER_EMPTY_RESULTS =
    "The Search Results list is empty.  Please read the text in the Help box for further details.";
inline constexpr const char* SELECT_SERVER_SELECT_A_RESULT =
    "Please select one of the Skype names in the search results before continuing.";

class TfrmWizardSelectRemoteServer : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmWizardSelectRemoteServer, TShellForm)
  explicit TfrmWizardSelectRemoteServer(TComponent* AOwner);
  ~TfrmWizardSelectRemoteServer() override;

  TJvWizardExtended* wizSelectRemoteUser;
  TJvWizardRouteMapNodes* routeMap;
  TPanel* pnlButtons;
  TButton* cmdGetSkype;
  TButton* cmdTechSupport;
  TJvWizardWelcomePage* wizPageWelcome;
  TframeHelpInstructionsLite* frameHelpWelcome;
  TJvWizardInteriorPage* wizpageEnterSearchTerm;
  TLabel* lblSearchTerm;
  TEdit* txtSearchTerm;
  TWizardStepPage wizpageDoTheSearch;
  TRequestStepComponent* rqsExecuteSearch;
  TJvWizardInteriorPage* wizPageSearchResults;
  TframeSkypeContactsList* frameSkypeContactsList1;
  TPageControl* pagSearchResultsHelp;
  TTabSheet* tabSearchResultsHelp;
  TTabSheet* tabOneSearchResultHelp;
  TTabSheet* tabEmptySearchResultsHelp;
  TJvWizardInteriorPage* wizPageAuthKeyEntry;
  TframeAuthorizationKeyEntry* frameAuthorizationKeyEntry1;
  TWizardStepPage wizPageUpdateContactsList;
  TJvWizardInteriorPage* wizpageSuccess;
  TframeHelpInstructionsLite* frameHelpSuccess;
  TButton* Button1;

  TVSI_StateMachine* statemUpdateContactsAndTelebase_;
  TVSI_StateMachineStep* stepUpdateContactList_updcontbase_;
  TVSI_StateMachineStep* stepUpdateTelepresenceUsersList_updcontbase_;
  TVSI_StateMachineStep* stepSuccess_updcontbase_;
  // Built, never started.
  TVSI_StateMachine* atismUpdatingContactsList;
  TVSI_StateMachineStep* smstepAddNameToContactsList;
  TVSI_StateMachineStep* smstepAuthorizeName;
  TVSI_StateMachine* statemUpdateTeleUsersList_;
  TVSI_StateMachineStep* stepUpdateContactList_updteleusers_;
  TVSI_StateMachineStep* stepUpdateTeleUsersList_updteleusers_;

  // The contacts wizard that answers whether a name is already a contact (the program's main
  // hands it over; without one no name is).
  void setContactsWizard(TfrmWizardSkypeContactsList* wizard) { contactsWizard_ = wizard; }
  // The Skype name the contact-list update took from the results.
  const std::string& selectedServerName() const { return selectedServerName_; }
  // The update page is active and testing.
  bool isWaitingForServerApproval() const;
  // The search-done flag false, the results released.
  void clearSearchResults();
  // The term as the search sends it: trimmed; empty when it is blank or holds a line break or
  // another control character.
  static std::string usableSearchTerm(const std::string& text);
  IPtr<ISKD_SkypeUserSearchResults> searchResults() const { return searchResults_; }

 protected:
  void startUpForm() override;
  // Each showing starts afresh: the term emptied, the results cleared.
  void DoShow() override;

 private:
  void makePages();
  void makeMachines();
  void wireTermPage();
  void wireSearch();
  void wireResultsPage();
  void wireUpdateMachine();
  void wireObsoleteMachines();
  IPtr<IWizardAssistant> assistant() const;
  // The results list's selected name, trimmed; blank raises "(TfrmWizardSelectRemoteServer.<at>)
  // The selected server name is empty."
  std::string takeSelectedName(const char* at);
  // A buddy status 3 of the selected server: the comm manager's new-contact name set and its
  // template variables published.
  bool acceptedBySelectedServer(const IPtr<ISkypeEvent>& event);
  void selectWaitingTab();

  TfrmWizardSkypeContactsList* contactsWizard_ = nullptr;
  std::string selectedServerName_;
  bool searchDone_ = false;
  IPtr<ISKD_SkypeUserSearchResults> searchResults_;
  IPtr<IErrorObject> searchFailure_;
  std::string searchCommandID_;
  // Cleared when the form goes: queued work finds it gone.
  std::shared_ptr<bool> alive_;
};
