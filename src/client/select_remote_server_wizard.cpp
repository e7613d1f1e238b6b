/*
 * Runs a wizard that searches Skype for a typed user name, sends the chosen account a contact
 * request and, once Skype reports it as accepted, records the name as a remote server. The
 * constructor makes the pages, then the state machines, then attaches the handlers, because each
 * stage uses objects made by the one before. The search page starts one request step, whose
 * callbacks leave the outcome in searchDone_, searchResults_ and searchFailure_ for the page's own
 * handlers to read. The update page starts a state machine whose steps share the chosen name
 * through selectedServerName_.
 */
#include "client/select_remote_server_wizard.h"

#include "client/dataset_manager_remlink.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/records/identity_records.h"
#include "foundation/text/skype_data_fields.h"
#include "plat/messages.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "shellkit/wizard_assistant.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_contacts_list_wizard.h"
#include "skype/skype_detection_wizards.h"
#include "skype/skype_event_accessors.h"
#include "skype/skype_machine_building.h"
#include "vcl/dialogs.h"
#include "vcl/named_child.h"

namespace {

constexpr const char* kWhere = "(TfrmWizardSelectRemoteServer.";

// Turns an unset global into an exception that names this class, so callers can use the result
// without a null test of their own.
TfrmD_remlink* datasets() {
  if (!frmD_remlink)
    throw Exception(std::string(kWhere) + "datasets) The client dataset manager is unassigned.");
  return frmD_remlink;
}

// Only informs the user: a validation handler that calls it must still return false itself.
void refuse(const std::string& text) { MessageDlg(text, mtError, {mbOK}, 0); }

// Skype's refusal of the command with that ID, as an error object.
IPtr<IErrorObject> refusalOf(const IPtr<ISkypeEvent>& event, const std::string& commandID) {
  // A missing event gives empty data here, which the test below turns into a null result.
  IPtr<ISkypeData> data = event ? event->getSkypeData() : IPtr<ISkypeData>();
  IPtr<ISKD_SkypeError> error;
  // The empty ID is ruled out before the comparison, as it would otherwise equal the ID of an
  // event that carries none. A null result means "no refusal of this command", and callers then
  // examine the event as a possible answer.
  if (!data || commandID.empty() || data->getCommandID() != commandID ||
      !Supports<ISKD_SkypeError>(data.get(), error))
    return nullptr;
  return IPtr<IErrorObject>(new TErrorObject(error->getErrorText()));
}

// Owner and parent are separate: callers pass the form as owner and a page or tab sheet as the
// parent whose area the text fills.
TframeHelpInstructionsLite* addHelp(TComponent* owner, TWinControl* parent, const std::string& name,
                                    const std::string& text) {
  auto* help = newNamedChild<TframeHelpInstructionsLite>(owner, parent, name);
  help->SetAlign(alClient);
  help->setFixedText(text);
  return help;
}

}  // namespace

TfrmWizardSelectRemoteServer::TfrmWizardSelectRemoteServer(TComponent* AOwner)
    : TShellForm(AOwner), alive_(std::make_shared<bool>(true)) {
  SetName("frmWizardSelectRemoteServer");
  SetCaption("Select Remote Server");
  SetBounds(0, 0, 760, 520);
  SetPosition(poDesktopCenter);
  restorePositionAtStartUp_ = true;
  // The row is given the addresses of the button fields and sets them, so Button1 can be used
  // straight after this call.
  pnlButtons = addSkypeWizardButtonRow(this, this,
                                       {{&cmdGetSkype, "cmdGetSkype", "Get Skype Now"},
                                        {&cmdTechSupport, "cmdTechSupport", "Tech Support Forum"},
                                        {&Button1, "Button1", "Button1"}});
  Button1->SetVisible(false);
  Button1->OnClick = [this](TObject*) {
    MessageDlg("Number of search results = " + IntToStr(frameSkypeContactsList1->getCount()),
               mtInformation, {mbOK}, 0);
  };
  wizSelectRemoteUser = newWizard(this, this, "wizSelectRemoteUser", &routeMap);
  setUpContactWizard(wizSelectRemoteUser, true);
  using enum TJvWizardButtonKind;
  // The ampersand marks the access key: "&Next >" is reached with Alt+N.
  const std::pair<TJvWizardButtonKind, const char*> captions[] = {
      {bkStart, "To &Start Page"}, {bkLast, "To &Last Page"}, {bkBack, "< &Back"},
      {bkNext, "&Next >"},         {bkFinish, "&Finish"},     {bkCancel, "Cancel"},
      {bkRetry, "&Retry"}};
  for (const auto& [kind, caption] : captions)
    wizSelectRemoteUser->Buttons(kind)->SetCaption(caption);
  // The order matters: makeMachines reads the update page that makePages creates, and the wire
  // methods attach handlers to pages, steps and machines that must already exist.
  makePages();
  makeMachines();
  wireTermPage();
  wireSearch();
  wireResultsPage();
  wireUpdateMachine();
  wireObsoleteMachines();
  clearSearchResults();
}

// Work queued on the main thread holds its own share of this flag, so it can still read it after
// the form is gone and then leaves the form's members alone.
TfrmWizardSelectRemoteServer::~TfrmWizardSelectRemoteServer() { *alive_ = false; }

// Needs the wizard to exist already. Step pages come back as a pair, the page itself and the frame
// with its sub-pages, hence the .page and .subPages used elsewhere.
void TfrmWizardSelectRemoteServer::makePages() {
  TJvWizardExtended* w = wizSelectRemoteUser;
  wizPageWelcome =
      addWelcomePage(w, "wizPageWelcome", "Search For Server",
                     "This Wizard will help you find a remote server you can connect to");
  frameHelpWelcome =
      addHelp(this, wizPageWelcome, "frameHelpWelcome",
              "Enter the Skype name of the robot's account: the wizard searches Skype for it, asks "
              "it to add you as a contact and, once it accepts, adds it to your servers.");

  wizpageEnterSearchTerm = addPlainPage(
      w, "wizpageEnterSearchTerm", "Enter Server Name",
      "Enter the name of the telepresence server you wish to add to your Contacts List");
  lblSearchTerm = addControl<TLabel>(wizpageEnterSearchTerm, "lblSearchTerm");
  lblSearchTerm->SetCaption("Enter the Skype user name to search for");
  lblSearchTerm->SetAlign(alTop);
  txtSearchTerm = addControl<TEdit>(wizpageEnterSearchTerm, "txtSearchTerm");
  txtSearchTerm->SetAlign(alTop);

  wizpageDoTheSearch =
      addStepPage(w, "wizpageDoTheSearch", "Executing The Search",
                  "Querying Skype to see if any servers exist with the Skype name you provided",
                  true, SELECT_SERVER_STEP_SECONDS, true);
  rqsExecuteSearch = new TRequestStepComponent(this);
  rqsExecuteSearch->SetName("rqsExecuteSearch");
  rqsExecuteSearch->vsi_Description = "Search for new Skype contacts";
  // The step gets 0 here, while SELECT_SERVER_STEP_SECONDS goes to the page in the addStepPage
  // call above.
  rqsExecuteSearch->vsi_TimeOutSecs = 0;
  rqsExecuteSearch->vsi_WizardExtended = w;

  wizPageSearchResults = addPlainPage(w, "wizPageSearchResults", "Search Results",
                                      "Here are the results of your search");
  // Holds three help tabs, one for each case of the result count: none, one, or several. The
  // page's OnEnterPage handler picks the tab.
  pagSearchResultsHelp = addControl<TPageControl>(wizPageSearchResults, "pagSearchResultsHelp");
  pagSearchResultsHelp->SetAlign(alBottom);
  pagSearchResultsHelp->SetHeight(150);
  tabSearchResultsHelp =
      newTabSheet(this, pagSearchResultsHelp, "tabSearchResultsHelp", "Search Results Help");
  addHelp(this, tabSearchResultsHelp, "frameHelpSearchResults",
          "Select the Skype name of the server you want to add, then press Next.");
  tabOneSearchResultHelp =
      newTabSheet(this, pagSearchResultsHelp, "tabOneSearchResultHelp", "One Search Result Help");
  addHelp(this, tabOneSearchResultHelp, "frameHelpOneSearchResult",
          "Skype found one name, and it is selected: press Next to add it.");
  tabEmptySearchResultsHelp = newTabSheet(this, pagSearchResultsHelp, "tabEmptySearchResultsHelp",
                                          "Empty Search Results Help");
  addHelp(this, tabEmptySearchResultsHelp, "frameHelpEmptySearchResults",
          "Skype found no account with that name.  Go back, check the spelling with the robot's "
          "owner and search again.");
  frameSkypeContactsList1 =
      addControl<TframeSkypeContactsList>(wizPageSearchResults, "frameSkypeContactsList1");
  // Takes the room left above the 150 pixels of the help tabs.
  frameSkypeContactsList1->SetAlign(alClient);

  wizPageAuthKeyEntry = addPlainPage(w, "wizPageAuthKeyEntry", "Authorization Key Entry",
                                     "Enter the authorization key you were given by the remote "
                                     "server owner");
  // The frame is needed even though its page is disabled: the add step of
  // atismUpdatingContactsList reads the key from it.
  frameAuthorizationKeyEntry1 =
      addControl<TframeAuthorizationKeyEntry>(wizPageAuthKeyEntry, "frameAuthorizationKeyEntry1");
  frameAuthorizationKeyEntry1->SetAlign(alClient);
  wizPageAuthKeyEntry->OnPage = [this](TObject*) {
    frameAuthorizationKeyEntry1->txtAuthorizationKey->SetFocus();
  };
  // Accepts whatever was entered, an empty key included.
  wizPageAuthKeyEntry->vsi_OnValidate = [](TObject*, TJvWizardCustomPage*) { return true; };
  // Navigation passes over it: no key is asked for.
  wizPageAuthKeyEntry->SetEnabled(false);

  wizPageUpdateContactsList =
      addStepPage(w, "wizPageUpdateContactsList", "Updating Available Servers List",
                  "Adding the new remote server to your remote server list", true,
                  SELECT_SERVER_STEP_SECONDS, false);
  // The tab name is followed by the status it belongs to, in brackets. selectWaitingTab looks the
  // tab up by the bare name, so both places must use the same constant.
  wizPageUpdateContactsList.page->vsi_CustomTabNames =
      std::string(SELECT_SERVER_WAITING_TAB) + "(twiTimeout)";

  wizpageSuccess =
      addPlainPage(w, "wizpageSuccess", "Success", "Server selection and authorization succeeded.");
  using enum TJvWizardButtonKind;
  // Of the seven buttons captioned in the constructor, this page leaves out Start, Last and Retry.
  wizpageSuccess->SetVisibleButtons({bkBack, bkNext, bkFinish, bkCancel});
  frameHelpSuccess = addHelp(
      this, wizpageSuccess, "frameHelpSuccess",
      "The server accepted you as a contact and is now in your list of remote servers: press "
      "Finish, then Connect! to call it.  No access key was asked for: the server lets in only "
      "the Skype names its owner entered as telepresence users, so ask the owner to add yours "
      "if the call is refused.");
}

// The machines are created on the update page, so makePages must have run first.
void TfrmWizardSelectRemoteServer::makeMachines() {
  TJvWizardInteriorPage* update = wizPageUpdateContactsList.page;
  statemUpdateContactsAndTelebase_ = newMachine(
      this, update, "statemUpdateContactsAndTelebase_",
      "Updates the Skype contact list and the telepresence servers database with the newly added "
      "Skype name",
      SELECT_SERVER_STEP_SECONDS);
  // The steps are listed in running order: contact request, server record, success. The handlers
  // attached in wireUpdateMachine call nextStep to move from one to the next, so reordering this
  // list would change what follows an acceptance.
  newSteps(this, statemUpdateContactsAndTelebase_,
           {{&stepUpdateContactList_updcontbase_, "stepUpdateContactList_updcontbase_", 0,
             "Updates Skypes contact list with the new telepresence server"},
            {&stepUpdateTelepresenceUsersList_updcontbase_,
             "stepUpdateTelepresenceUsersList_updcontbase_", 0,
             "Updates the telepresence users list with the new Skype contact"},
            {&stepSuccess_updcontbase_, "stepSuccess_updcontbase_", 0,
             "Contact list and available servers database update succeeded"}});
  // The 30 given to each of its two steps adds up to the 60 given to the machine.
  atismUpdatingContactsList = newMachine(
      this, update, "atismUpdatingContactsList",
      "(OBSOLETED) Adding new Skype contact to Contacts List and authorizing him/her", 60);
  atismUpdatingContactsList->SetCaption("atismUpdatingContactsList_withauthreq");
  newSteps(this, atismUpdatingContactsList,
           {{&smstepAddNameToContactsList, "smstepAddNameToContactsList", 30,
             "Adds the selected name to the Skype contacts list"},
            {&smstepAuthorizeName, "smstepAuthorizeName", 30, "Authorizes the selected name"}});
  statemUpdateTeleUsersList_ =
      newMachine(this, update, "statemUpdateTeleUsersList_",
                 "(OBSOLETED)  Adds a new Skype contact to the remote telepresence users list", 30);
  newSteps(this, statemUpdateTeleUsersList_,
           {{&stepUpdateContactList_updteleusers_, "stepUpdateContactList_updteleusers_", 0,
             "Updates Skypes contact list with the new telepresence server"},
            {&stepUpdateTeleUsersList_updteleusers_, "stepUpdateTeleUsersList_updteleusers_", 0,
             "Updates the telepresence users list with the new Skype contact"}});
  // Applies to the three machines alike: each is tied to the wizard and hidden, since the user
  // follows progress on the page and not on the machine.
  for (TVSI_StateMachine* m :
       {statemUpdateContactsAndTelebase_, atismUpdatingContactsList, statemUpdateTeleUsersList_}) {
    m->vsi_WizardExtended = wizSelectRemoteUser;
    m->SetVisible(false);
  }
}

// ---- the form ----

void TfrmWizardSelectRemoteServer::startUpForm() { wizSelectRemoteUser->SetActivePageIndex(0); }

// A form that is kept and shown again starts with an empty name and no outcome from the earlier
// search.
void TfrmWizardSelectRemoteServer::DoShow() {
  TShellForm::DoShow();
  txtSearchTerm->SetText("");
  clearSearchResults();
}

// May be null; callers test the result before using it.
IPtr<IWizardAssistant> TfrmWizardSelectRemoteServer::assistant() const {
  return wizSelectRemoteUser->wizardAssistant();
}

// True only while the update page is in front and its test is running. After a time-out the status
// is twiTimeout, so this gives false even though the waiting tab is on view.
bool TfrmWizardSelectRemoteServer::isWaitingForServerApproval() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  return wizSelectRemoteUser->ActivePage() == wizPageUpdateContactsList.page &&
         wizPageUpdateContactsList.page->CompletionStatus() == twiTesting;
}

// Resets the outcome only. The list of names is emptied when a search page completes, and the
// command ID is replaced when the next search is sent.
void TfrmWizardSelectRemoteServer::clearSearchResults() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  searchDone_ = false;
  searchResults_ = nullptr;
  searchFailure_ = nullptr;
}

// Gives the trimmed term, or "" when it can't be sent, so callers have a single case to test. "
// robo one " becomes "robo one", while a tab between the two words gives "". Reading the bytes as
// unsigned keeps those above 0x7F, as in UTF-8 names, from counting as control characters.
std::string TfrmWizardSelectRemoteServer::usableSearchTerm(const std::string& text) {
  const std::string term = Trim(text);
  // A line break ends the Skype command and other control characters change it; a blank
  // inside the term cannot ("SEARCH USERS <term>" takes the rest of the line).
  for (unsigned char c : term)
    if (c < ' ' || c == 0x7F) return "";
  return term;
}

// ---- the search term ----

void TfrmWizardSelectRemoteServer::wireTermPage() {
  // Coming back to this page drops the earlier outcome, so a new name never meets the result of
  // the old one.
  wizpageEnterSearchTerm->OnEnterPage = [this](TObject*, TJvWizardCustomPage*) {
    clearSearchResults();
  };
  wizpageEnterSearchTerm->OnPage = [this](TObject*) { txtSearchTerm->SetFocus(); };
  // A status shown for the previous text no longer applies once the text is edited.
  txtSearchTerm->OnChange = [this](TObject*) {
    if (IPtr<IWizardAssistant> a = assistant()) a->clearStatusFromActivePage();
  };
  // Checks run from cheap to specific: an unusable term, a name that is already a contact, then
  // the user's own name. Each refusal shows its own message and returns false.
  wizpageEnterSearchTerm->vsi_OnValidate = [this](TObject*, TJvWizardCustomPage*) {
    const std::string term = usableSearchTerm(txtSearchTerm->GetText());
    if (term.empty()) {
      refuse(SELECT_SERVER_ENTER_A_NAME);
      return false;
    }
    // Without a contacts wizard this check is skipped and the term goes on to the next one.
    if (contactsWizard_ && contactsWizard_->isContact(term)) {
      refuse("You already have a contact named\"" + term +
             "\". Enter a new name to search for or exit this wizard to go back" +
             " to your Skype contact list.");
      return false;
    }
    // An empty handle means the user's own name isn't known, and the comparison is then skipped.
    // AnsiSameText ignores case, so "Robo" is refused for the user "robo".
    const std::string own = getGlobalSkypeCommManager()->getCurrentUserHandle();
    if (!own.empty() && AnsiSameText(term, own)) {
      refuse("You can not add yourself(\"" + own +
             "\") to the contact list. Enter a new name to search for or exit this wizard to go "
             "back" +
             " to your Skype contact list.");
      return false;
    }
    return true;
  };
}

// ---- the search ----

void TfrmWizardSelectRemoteServer::wireSearch() {
  TJvWizardInteriorPage* page = wizpageDoTheSearch.page;
  // The outcome is cleared before the step starts: a searchDone_ left true by an earlier run would
  // make the completion check report the new search as finished at once.
  page->vsi_DoTest = [this](TObject*) {
    clearSearchResults();
    TExtendedResourceID local;
    newLocalExtendedResourceID(local);
    rqsExecuteSearch->executeSkype(local, true);
  };
  rqsExecuteSearch->vsi_OnExecuteStep = [this](const IPtr<IPostMessageUserData>&) {
    // The term is read again from the edit box when the step runs, with the same rules as on the
    // term page. Here a bad term raises an exception in place of a message box.
    const std::string term = usableSearchTerm(txtSearchTerm->GetText());
    if (term.empty()) throw Exception(SELECT_SERVER_ENTER_A_NAME);
    // A fresh ID for each run lets the result handler tell this search's answer from a late answer
    // to an earlier one. It is stored before the command goes out, so an early reply already finds
    // it.
    searchCommandID_ = createGUID();
    std::string sent;
    getGlobalSkypeCommManager()->cmdSearchForUsers(term, searchCommandID_, sent);
  };
  rqsExecuteSearch->vsi_OnProcessSkypeResults = [this](const IPtr<ISkypeEvent>& event,
                                                       bool& finished) {
    // Events are ignored until a command ID exists and after an outcome is recorded, so the first
    // outcome stands.
    if (!event || searchCommandID_.empty() || searchDone_) return;
    // The refusal is tested before the results. It ends the step just as an answer does, but
    // leaves its error in searchFailure_ for the completed handler.
    if (IPtr<IErrorObject> refused = refusalOf(event, searchCommandID_)) {
      searchFailure_ = refused;
      searchDone_ = true;
      finished = true;
      return;
    }
    IPtr<ISKD_SkypeUserSearchResults> results;
    // Events that are not this command's results leave finished untouched, and the step goes on
    // waiting.
    if (!isSkypeUserSearchResultsMine(event, searchCommandID_, results)) return;
    searchResults_ = results;
    searchDone_ = true;
    finished = true;
  };
  rqsExecuteSearch->vsi_OnProcessFailure = [this](const IPtr<IErrorObject>& error) {
    // A failure reported after an outcome was recorded must not replace it.
    if (searchDone_) return;
    searchFailure_ = error;
    searchDone_ = true;
  };
  // The flag is the page's only sign of the outcome, so failures must set it as well as results;
  // otherwise the page would sit there until its countdown ran out.
  page->vsi_CompletionCheck = [this](TObject*) { return searchDone_; };
  page->vsi_OnCompleted = [this, page](TObject*, bool timedOut) {
    // Emptied for every ending, so that a time-out or a failure can't leave the names of an
    // earlier search on the results page.
    frameSkypeContactsList1->lstSkypeContactsList->Items()->Clear();
    if (timedOut) {
      page->SetCompletionStatus(twiTimeout);
      return;
    }
    // Tested before the results. The status is set first and the details are then shown in the
    // page's sub-pages.
    if (searchFailure_) {
      page->SetCompletionStatus(twiFailure);
      wizpageDoTheSearch.subPages->showErrorDetails(searchFailure_);
      return;
    }
    // No names found still counts as success: the list stays empty, and the results page then
    // explains the empty result with its own help tab.
    if (searchResults_ && searchResults_->getUserCount() > 0)
      frameSkypeContactsList1->setContactList(searchResults_);
    page->SetCompletionStatus(twiSuccess);
  };
}

// ---- the results ----

void TfrmWizardSelectRemoteServer::wireResultsPage() {
  // Matches help and selection to the count: 0 shows the empty-result help, 1 shows the
  // single-result help and selects that name, and 2 or more leave the choice to the user.
  wizPageSearchResults->OnEnterPage = [this](TObject*, TJvWizardCustomPage*) {
    const int32_t count = frameSkypeContactsList1->getCount();
    if (count == 0) {
      pagSearchResultsHelp->SetActivePage(tabEmptySearchResultsHelp);
    } else if (count == 1) {
      pagSearchResultsHelp->SetActivePage(tabOneSearchResultHelp);
      frameSkypeContactsList1->selectContactByIndex(0);
    } else {
      pagSearchResultsHelp->SetActivePage(tabSearchResultsHelp);
    }
  };
  wizPageSearchResults->vsi_OnValidate = [this](TObject*, TJvWizardCustomPage*) {
    // Emptiness is tested before the selection, because an empty list has no selection either and
    // would otherwise get the message asking the user to select a name.
    if (frameSkypeContactsList1->isEmpty()) {
      refuse(SELECT_SERVER_EMPTY_RESULTS);
      return false;
    }
    if (!frameSkypeContactsList1->hasSelection()) {
      refuse(SELECT_SERVER_SELECT_A_RESULT);
      return false;
    }
    return true;
  };
}

// ---- the contact-list update ----

std::string TfrmWizardSelectRemoteServer::takeSelectedName(const char* at) {
  // Kept in a field because later steps and the Skype event handlers compare against it. An empty
  // name is stored too before the exception, and acceptedBySelectedServer then rejects every
  // event.
  selectedServerName_ = Trim(frameSkypeContactsList1->getSelectedName());
  // The text passed in names the calling step: "smstepAddNameToContactsListExecute" gives
  // "(TfrmWizardSelectRemoteServer.smstepAddNameToContactsListExecute) The selected server name is
  // empty."
  if (selectedServerName_.empty())
    throw Exception(std::string(kWhere) + at + ") The selected server name is empty.");
  return selectedServerName_;
}

// More than a test: on acceptance it also hands the name to the Skype manager. An event that
// carries no buddy status for the selected name, or a status other than 3, such as 2, gives false
// and changes nothing.
bool TfrmWizardSelectRemoteServer::acceptedBySelectedServer(const IPtr<ISkypeEvent>& event) {
  int32_t buddy = 0;
  if (selectedServerName_.empty() ||
      !doGetSkypeUserBuddyStatus(event, selectedServerName_, buddy) || buddy != 3)
    return false;
  IPtr<ISkypeCommManager> manager = getGlobalSkypeCommManager();
  // The name is set before the template variables are updated, so that the update runs with the
  // new contact in place.
  manager->setNewContactName(selectedServerName_);
  manager->updateSkypeTemplateVariables();
  return true;
}

void TfrmWizardSelectRemoteServer::selectWaitingTab() {
  TframeWizardStepSubPages* frame = wizPageUpdateContactsList.subPages;
  // A null result means the frame has no such tab, and the current one stays in front.
  if (TTabSheet* tab = frame->findCustomTab(SELECT_SERVER_WAITING_TAB))
    frame->pagMain->SetActivePage(tab);
}

// The page starts the machine, the machine's steps talk to Skype and the data sets, and the result
// returns to the page through the wizard assistant.
void TfrmWizardSelectRemoteServer::wireUpdateMachine() {
  TVSI_StateMachine* m = statemUpdateContactsAndTelebase_;
  TJvWizardInteriorPage* page = wizPageUpdateContactsList.page;
  page->vsi_DoTest = [m](TObject*) {
    TExtendedResourceID local;
    newLocalExtendedResourceID(local);
    m->executeSkype(local, false, 0);
  };
  // The page never finds itself complete by polling. It ends when the success step or the failure
  // handler tells the assistant, or by a time-out.
  page->vsi_CompletionCheck = [](TObject*) { return false; };
  page->vsi_OnCompleted = [this, page](TObject*, bool timedOut) {
    // The page's countdown or the machine's own time-out, whichever came first.
    if (timedOut) page->SetCompletionStatus(twiTimeout);
    // Success and failure need nothing more here; only a time-out goes on to choose a tab.
    if (page->CompletionStatus() != twiTimeout) return;
    // The assistant shows the Timeout tab once this returns: the custom tab goes in front of it.
    plat::QueueOnMainThread([this, alive = alive_] {
      // The flag is read first, since the form may have been destroyed before this runs. The
      // status is checked again because the page may have left the time-out state in the meantime,
      // for instance through a retry.
      if (*alive && wizPageUpdateContactsList.page->CompletionStatus() == twiTimeout)
        selectWaitingTab();
    });
  };
  // Passes the machine's error on only while the user is still on this page and its test is
  // running, so a late failure can't overwrite a time-out or disturb another page.
  m->vsi_OnPreProcessFailure = [this, page](TObject*, const IPtr<IErrorObject>& error, bool&) {
    IPtr<IWizardAssistant> a = assistant();
    if (a && wizSelectRemoteUser->ActivePage() == page && page->CompletionStatus() == twiTesting)
      a->stepCompletedWithError(error, true);
  };

  onExecute(stepUpdateContactList_updcontbase_, [this, m] {
    // The selection is read when the step runs, so a retry after going back uses the name selected
    // then.
    const std::string name = takeSelectedName("stepUpdateContactList_updcontbase_Execute");
    std::string sent;
    getGlobalSkypeCommManager()->addSkypeUserToContactList(name, SELECT_SERVER_CONTACT_REQUEST_TEXT,
                                             m->getCurrentRequestID(), sent);
  });
  onSkypeResults(stepUpdateContactList_updcontbase_,
                 [this, m](const IPtr<ISkypeEvent>& event, TStateMachineStepStatus& status,
                           IPtr<IErrorObject>& errorObject) {
                   // The contact request was sent under the machine's current request ID, so only
                   // a refusal with that ID fails the step. The error text from Skype travels on
                   // in errorObject.
                   if (IPtr<IErrorObject> refused = refusalOf(event, m->getCurrentRequestID())) {
                     status = STEP_STATUS_FAILED;
                     errorObject = refused;
                     return;
                   }
                   // Anything short of acceptance leaves the step waiting, as the owner of the
                   // server may take a while to answer.
                   if (acceptedBySelectedServer(event)) m->nextStep();
                 });
  onExecute(stepUpdateTelepresenceUsersList_updcontbase_, [this, m] {
    // The lookup keeps a repeated run for the same name from adding it twice. No Skype reply is
    // awaited, so the step moves on by itself.
    if (!datasets()->isRemoteServer(selectedServerName_))
      datasets()->AddRemoteServer(selectedServerName_, false);
    m->nextStep();
  });
  // Reports the success that the page's completion check never does.
  onSuccess(stepSuccess_updcontbase_, [this] {
    if (IPtr<IWizardAssistant> a = assistant()) a->stepCompletedWithSuccess(nullptr);
  });
}

// ---- the machines nothing starts ----

void TfrmWizardSelectRemoteServer::wireObsoleteMachines() {
  // Begins with the quote that closes the user name: for the user "robo" the whole text starts:
  // The Remlink user named "robo" would like to connect.
  const std::string firstSentences =
      "\" would like to connect to your Kinetrove server for a remote session. If you know this "
      "person and want to allow them access, then please authorize this request.";
  // Copies the sentence into the lambda, because the step handlers that hold it run long after
  // this method has returned.
  auto requestText = [firstSentences] {
    // A missing manager and an empty handle both end as "(unknown)", so the text always has a name
    // between its quotes.
    std::string own = getGlobalSkypeCommManager() ? getGlobalSkypeCommManager()->getCurrentUserHandle() : "";
    if (own.empty()) own = "(unknown)";
    return "The Remlink user named \"" + own + firstSentences;
  };

  TVSI_StateMachine* a = atismUpdatingContactsList;
  // Forgets the name of an earlier run, so that events arriving before the add step has chosen a
  // new one match nothing.
  a->vsi_OnInitialize = [this](TObject*) { selectedServerName_.clear(); };
  onExecute(smstepAddNameToContactsList, [this, a, requestText] {
    const std::string name = takeSelectedName("smstepAddNameToContactsListExecute");
    try {
      datasets()->addPendingAuthReq(name);
    } catch (const EDuplicateRecord&) {
      // Asked before: the request stays as it was.
    }
    // The message is the request text, then " --> ", then the authorization key wrapped as a data
    // field named "authkey".
    std::string sent;
    getGlobalSkypeCommManager()->addSkypeUserToContactList(
        name,
        requestText() + " --> " +
            makeSkypeDataFieldForSharing("authkey",
                                         frameAuthorizationKeyEntry1->getAuthorizationKey()),
        a->getCurrentRequestID(), sent);
  });
  onSkypeResults(
      smstepAddNameToContactsList,
      [this, a](const IPtr<ISkypeEvent>& event, TStateMachineStepStatus&, IPtr<IErrorObject>&) {
        if (acceptedBySelectedServer(event)) a->nextStep();
      });
  onExecute(smstepAuthorizeName, [this, a] {
    std::string sent;
    // Relies on the name stored by the add step, which has to run first.
    getGlobalSkypeCommManager()->authorizeSkypeUser(selectedServerName_, a->getCurrentRequestID(), sent);
  });
  onSkypeResults(smstepAuthorizeName, [this, a](const IPtr<ISkypeEvent>& event,
                                                TStateMachineStepStatus& status,
                                                IPtr<IErrorObject>& errorObject) {
    bool authorized = false;
    // An event that doesn't answer for this name is passed over and is not taken as a failure;
    // only an explicit "not authorized" fails the step.
    if (!doGetSkypeUserIsAuthorized(event, selectedServerName_, authorized)) return;
    if (authorized) {
      // Ends the machine directly, as authorizing is the last of its steps and no success step
      // follows.
      a->triggerSuccess(nullptr);
      return;
    }
    status = STEP_STATUS_FAILED;
    errorObject = IPtr<IErrorObject>(new TErrorObject(
        "The authorization request for Skype user \"" + selectedServerName_ + "\" failed."));
  });

  TVSI_StateMachine* t = statemUpdateTeleUsersList_;
  // Sends the same request text as the machine above, but without the key field and without
  // recording a pending request.
  onExecute(stepUpdateContactList_updteleusers_, [this, t, requestText] {
    const std::string name = takeSelectedName("stepUpdateContactList_updteleusers_Execute");
    std::string sent;
    getGlobalSkypeCommManager()->addSkypeUserToContactList(name, requestText(), t->getCurrentRequestID(), sent);
  });
  onSkypeResults(
      stepUpdateContactList_updteleusers_,
      [this, t](const IPtr<ISkypeEvent>& event, TStateMachineStepStatus&, IPtr<IErrorObject>&) {
        // Acceptance is judged by the same test as in the other two machines, against the name the
        // execute handler has just stored.
        if (acceptedBySelectedServer(event)) t->nextStep();
      });
}
