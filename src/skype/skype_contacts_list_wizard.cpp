/*
 * Builds the wizard form that fetches the user's Skype contacts and offers them for picking. The
 * retrieval page starts a request step, the step sends the command through the global comm
 * manager, and the answer lands in contacts_ or failure_. The page's completion check watches
 * those fields, and its completion handler turns them into a page status and fills the contacts
 * frame. A run counter shared with the step's handlers keeps answers of earlier runs, or of a form
 * already gone, from touching the fields.
 */
#include "skype/skype_contacts_list_wizard.h"

#include "foundation/records/identity_records.h"
#include "plat/debug_output.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "shellkit/wizard_assistant.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_detection_wizards.h"
#include "transport/skype_interfaces.h"
#include "vcl/named_child.h"

namespace {

constexpr const char* kWizardWhere = "(TfrmWizardSkypeContactsList.";  // the messages' prefix

}  // namespace

void setUpContactWizard(TJvWizardExtended* wizard, bool autoSwitchPageOnSuccess) {
  wizard->vsi_AutoSwitchPageOnSuccess = autoSwitchPageOnSuccess;
  wizard->vsi_AlwaysRequireSuccessBeforePageChange = false;
  wizard->vsi_AutomaticMode = false;
  OutputDebugString("Main thread ID is :" + IntToStr(int64_t(GetCurrentThreadId())) + ".");
}

TfrmWizardSkypeContactsList::TfrmWizardSkypeContactsList(TComponent* AOwner)
    : TShellForm(AOwner), currentRun_(std::make_shared<int>(0)) {
  SetName("frmWizardSkypeContactsList");
  SetCaption("Select Telepresence Server");
  SetBounds(0, 0, 760, 520);
  restorePositionAtStartUp_ = true;

  pnlButtons = addSkypeWizardButtonRow(
      this, this,
      {{&cmdGetSkype, "cmdGetSkype", "Get Skype Now"},
       {&cmdTechSupport, "cmdTechSupport", "Tech Support Forum"},
       {&cmdSearchForServers, "cmdSearchForServers", "Search For Servers"}});
  // Hidden until a showing finds both a search wizard and a wizard set around this one.
  cmdSearchForServers->SetVisible(false);

  wizSkypeContactsList = newWizard(this, this, "wizSkypeContactsList", &routeMap);
  setUpContactWizard(wizSkypeContactsList, true);
  wizpageWelcome = addWelcomePage(wizSkypeContactsList, "wizpageWelcome",
                                  "Select Telepresence Server",
                                  "This Wizard will help you select one of your Skype contacts to "
                                  "use as a telepresence server for your remote connection");
  frameHelpWelcome =
      addControl<TframeHelpInstructionsLite>(wizpageWelcome, "frameHelpWelcome");
  frameHelpWelcome->SetAlign(alClient);
  wizpageGetSkypeContactsList =
      addStepPage(wizSkypeContactsList, "wizpageGetSkypeContactsList",
                  "Retrieving Skype Contacts", "Subtitle", true, 3, false);
  wizPageSelectContactFromList =
      addPlainPage(wizSkypeContactsList, "wizPageSelectContactFromList", "Select A Server",
                   "Select one of the Skype contacts to connect to.");
  frameSkypeContactsList1 =
      addControl<TframeSkypeContactsList>(wizPageSelectContactFromList, "frameSkypeContactsList1");
  frameSkypeContactsList1->SetAlign(alClient);
  // The last page: the person's pick made, Finish ends the wizard.
  using enum TJvWizardButtonKind;
  wizPageSelectContactFromList->SetVisibleButtons({bkBack, bkNext, bkFinish, bkCancel});

  rqsGetSkypeContactsList = new TRequestStepComponent(this);
  rqsGetSkypeContactsList->SetName("rqsGetSkypeContactsList");
  rqsGetSkypeContactsList->vsi_Description =
      "Get the currently logged in users authorized contacts list";
  // The request sets no limit itself; the page's 3 seconds decide when the wait is over.
  rqsGetSkypeContactsList->vsi_TimeOutSecs = 0;
  rqsGetSkypeContactsList->vsi_WizardExtended = wizSkypeContactsList;
  // This needs the page and the request step to exist already, since it stores handlers in both
  // and captures the page pointer.
  wireRetrieval();
  cmdSearchForServers->OnClick = [this](TObject*) { searchForServersClick(); };
  // The first showing comes before the assistant knows its form: it tells once it does.
  wizSkypeContactsList->vsi_OnShow = [this](TObject*) { showSearchButtonWhenEmbedded(); };
}

void TfrmWizardSkypeContactsList::wireRetrieval() {
  TJvWizardInteriorPage* page = wizpageGetSkypeContactsList.page;
  // A test started again (Retry, a return from the search wizard) makes way for a new request:
  // the step of a timed-out run still lives, as it has no time-out of its own. Each run's step
  // answers only while it is the current run and the form lives; the failure that makes way for
  // the new run arrives after it started.
  page->vsi_DoTest = [this](TObject*) {
    // The counter starts at 0, so the first test is run 1 and a retry is run 2. An answer to run 1
    // that comes after the retry compares 2 with 1 and is dropped. The handlers hold the counter
    // by shared pointer, so the comparison works even after the form is destroyed.
    const int run = ++*currentRun_;
    auto current = [state = currentRun_, run] { return *state == run; };
    rqsGetSkypeContactsList->vsi_OnProcessSkypeResults =
        [this, current](const IPtr<ISkypeEvent>& event, bool& finished) {
          IPtr<ISKD_SkypeContactsList> list;
          // The run is compared before any member is touched. An event that carries something
          // other than a contacts list leaves finished alone, so the step goes on waiting for the
          // right one.
          if (!current() || !event ||
              !Supports<ISKD_SkypeContactsList>(event->getSkypeData().get(), list))
            return;
          contacts_ = list;
          finished = true;
        };
    rqsGetSkypeContactsList->vsi_OnProcessFailure = [this,
                                                     current](const IPtr<IErrorObject>& error) {
      if (!current()) return;
      failed_ = true;
      failure_ = error;
    };
    TExtendedResourceID local;
    getLocalExtendedResourceID(local);
    rqsGetSkypeContactsList->executeSkype(local, true);
  };
  rqsGetSkypeContactsList->vsi_OnExecuteStep = [this](const IPtr<IPostMessageUserData>&) {
    // The results of the run before are cleared before the command goes out; otherwise the
    // completion check would pass at once on old contacts or an old failure.
    contacts_ = nullptr;
    failure_ = nullptr;
    failed_ = false;
    std::string sent;
    getGlobalSkypeCommManager()->getAuthorizedContactsProfiles("", sent);
  };
  // A failure ends the wait as well as an answer does, so the page need not run into its time
  // limit to report it.
  page->vsi_CompletionCheck = [this](TObject*) { return failed_ || bool(contacts_); };
  page->vsi_OnCompleted = [this, page](TObject*, bool timedOut) {
    // A reported failure is looked at before the time-out, so its details are shown even when the
    // page also timed out.
    if (failed_ && failure_) {
      page->SetCompletionStatus(twiFailure);
      wizpageGetSkypeContactsList.subPages->showErrorDetails(failure_);
      return;
    }
    if (timedOut) {
      page->SetCompletionStatus(twiTimeout);
      return;
    }
    if (!contacts_)
      throw Exception(std::string(kWizardWhere) +
                      "wizpageGetSkypeContactsListvsi_OnCompleted) The Skype contacts list is "
                      "unassigned.");
    page->SetCompletionStatus(twiSuccess);
    frameSkypeContactsList1->setContactList(contacts_);
  };
}

// Runs are numbered from 1 upwards, so -1 equals none of them, and a late answer returns before it
// uses the destroyed form.
TfrmWizardSkypeContactsList::~TfrmWizardSkypeContactsList() {
  // A step still in the request table finds no run of this form.
  *currentRun_ = -1;
}

void TfrmWizardSkypeContactsList::startUpForm() { wizSkypeContactsList->SetActivePageIndex(0); }

void TfrmWizardSkypeContactsList::DoShow() {
  TShellForm::DoShow();
  showSearchButtonWhenEmbedded();
}

void TfrmWizardSkypeContactsList::showSearchButtonWhenEmbedded() {
  // Worked out afresh at each showing, because setSearchWizard just stores the pointer and does
  // not update the button itself.
  IPtr<IWizardAssistant> assistant = wizSkypeContactsList->wizardAssistant();
  cmdSearchForServers->SetVisible(searchWizard_ && assistant && assistant->isEmbedded());
}

bool TfrmWizardSkypeContactsList::isContact(const std::string& name) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  // The answer comes from the names in the frame, not from contacts_, so it stays the same after
  // releaseContactListResults.
  return frameSkypeContactsList1->containsName(name);
}

void TfrmWizardSkypeContactsList::releaseContactListResults() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  contacts_ = nullptr;
  failure_ = nullptr;
}

void TfrmWizardSkypeContactsList::searchForServersClick() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  // The page to come back to is chosen and its status cleared before the search wizard is called,
  // so the result of the last retrieval does not still stand there on return.
  wizSkypeContactsList->SetActivePage(wizpageGetSkypeContactsList.page);
  wizpageGetSkypeContactsList.page->SetCompletionStatus(twiNone);
  // Back from a finished search, the contacts are fetched again.
  if (IPtr<IWizardAssistant> assistant = wizSkypeContactsList->wizardAssistant())
    assistant->callWizard(this, searchWizard_, true);
}
