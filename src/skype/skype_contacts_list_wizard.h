#pragma once
// TfrmWizardSkypeContactsList ("Select Telepresence Server"): fetches the user's authorized Skype
// contacts ("GET AUTH_CONTACTS_PROFILES") in a step of 3 seconds and lets the user pick one of
// them as the telepresence server from its contacts list frame. Both programs make it and embed
// it in the wizard set's "Skype Contacts List" tab; in the client its "Search For Servers"
// button calls the search wizard the program's main hands it (shown only while the wizard sits
// in a set and has one to call), and the remote server access wizard asks it whether a name is
// already a contact (isContact).
//
// GUI thread only: the page, its request step and the Skype results that end it run there. It
// never waits or pumps messages; it reaches Skype only through the global comm manager.
#include <memory>
#include <string>

#include "foundation/messaging/window_messages.h"
#include "foundation/records/error_objects.h"
#include "requests/request_step_component.h"
#include "shellkit/help_frames.h"
#include "shellkit/shell_form.h"
#include "shellkit/wizard_pages.h"
#include "skype/skype_contacts_list_frame.h"
#include "skype/skype_parser_interfaces.h"
#include "vcl/button_controls.h"
#include "vcl/extctrls.h"

// The settings the contact wizards share: route map shown, manual mode, no success required
// before a page change, the automatic page switch on success as given; the creating thread in
// the debug output ("Main thread ID is :" + ID + ".").
void setUpContactWizard(TJvWizardExtended* wizard, bool autoSwitchPageOnSuccess);

class TfrmWizardSkypeContactsList : public TShellForm, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TfrmWizardSkypeContactsList, TShellForm)
  explicit TfrmWizardSkypeContactsList(TComponent* AOwner);
  ~TfrmWizardSkypeContactsList() override;

  TJvWizardExtended* wizSkypeContactsList;
  TJvWizardRouteMapNodes* routeMap;
  TJvWizardWelcomePage* wizpageWelcome;
  TframeHelpInstructionsLite* frameHelpWelcome;
  TWizardStepPage wizpageGetSkypeContactsList;
  TJvWizardInteriorPage* wizPageSelectContactFromList;
  TframeSkypeContactsList* frameSkypeContactsList1;
  TRequestStepComponent* rqsGetSkypeContactsList;
  TPanel* pnlButtons;
  TButton* cmdGetSkype;
  TButton* cmdTechSupport;
  TButton* cmdSearchForServers;

  // The "Search For New Servers" wizard the search button calls (the client's main hands it
  // over; the server has none, so its wizard shows no search button).
  void setSearchWizard(TCustomForm* form) { searchWizard_ = form; }
  // Whether the contacts frame holds the name, in any letter case.
  bool isContact(const std::string& name);
  // Drops the held contacts and failure objects.
  void releaseContactListResults();
  // The contacts of the last retrieval (nil before one or after a failure).
  IPtr<ISKD_SkypeContactsList> contactsList() const { return contacts_; }

  // IShutdownNotification: releaseContactListResults.
  void notifyShutdown() override { releaseContactListResults(); }

 protected:
  void startUpForm() override;
  // The search button is visible only while the wizard is embedded in a set and has a search
  // wizard to call.
  void DoShow() override;

 private:
  void wireRetrieval();
  void searchForServersClick();
  void showSearchButtonWhenEmbedded();

  TCustomForm* searchWizard_ = nullptr;
  // The number of the current retrieval run (-1 once the form goes), shared with the run's step.
  std::shared_ptr<int> currentRun_;
  IPtr<ISKD_SkypeContactsList> contacts_;
  IPtr<IErrorObject> failure_;
  bool failed_ = false;
};
