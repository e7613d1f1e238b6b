/*
 * Builds the wizard's pages and two state machines in code, then gives them their behaviour
 * through lambdas. The account names travel by way of the ini section, not the edit boxes: the
 * account pages save them on validation, and the run pages and machines read them back when
 * needed. A test page starts its machine, and the machine reports its outcome to the page through
 * the wizard assistant. The contacts list fetched by the authorising run stays on the form, where
 * a later step and the page's completion handler both consult it.
 */
#include "skype/skype_account_config_wizard.h"

#include "foundation/csv/global_dataset_manager.h"
#include "foundation/records/error_objects.h"
#include "foundation/records/identity_records.h"
#include "foundation/settings/app_settings.h"
#include "plat/debug_output.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "skype/skype_client_finder.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_detection_wizards.h"
#include "skype/skype_event_accessors.h"
#include "skype/skype_machine_building.h"
#include "skype/skype_vocabulary.h"
#include "vcl/dialogs.h"

namespace {

// Holds an opening parenthesis that the text added to it closes: with "getRovioSkypeName) ..." it
// gives "(TfrmWizardSkypeAccountConfig_.getRovioSkypeName) ...".
constexpr const char* kWhere = "(TfrmWizardSkypeAccountConfig_.";
constexpr const char* kAuthorizationMessage =
    "Please approve the Skype account you set up for your Rovio's use.";
// Given to the test pages and to their machines alike. Change it for both together, or a page and
// its run would have different limits.
constexpr int32_t kTestSeconds = 30;

// Trimming on reading makes a stored value of blanks count as empty, the same as a missing key, so
// callers need only one test.
std::string storedName(const char* key) {
  return Trim(quickLoadIniVar(SKYPE_ACCOUNT_SECTION, key, ""));
}

TLabel* addLabel(TComponent* owner, TWinControl* parent, const std::string& name,
                 const std::string& caption) {
  auto* label = newNamedChild<TLabel>(owner, parent, name);
  label->SetCaption(caption);
  label->SetAlign(alTop);
  return label;
}

}  // namespace

// The order of the calls at the end matters. Machines are created on the test pages, so the pages
// come first; the wiring comes last because its lambdas copy the pointers that makePages and
// makeMachines have set.
TfrmWizardSkypeAccountConfig_::TfrmWizardSkypeAccountConfig_(TComponent* AOwner)
    : TShellForm(AOwner) {
  SetName("frmWizardSkypeAccountConfig_");
  SetCaption("Skype Account Configuration Wizard");
  SetBounds(0, 0, 760, 520);
  restorePositionAtStartUp_ = true;
  OutputDebugString("Main thread ID is :" + IntToStr(int64_t(GetCurrentThreadId())) + ".");

  pnlButtons = addSkypeWizardButtonRow(
      this, this,
      {{&cmdGetSkype, "cmdGetSkype", "Get Skype Now"},
       {&cmdTechSupport, "cmdTechSupport", "Tech Support Forum"},
       {&cmdDebugReportTool, "cmdDebugReportTool", "Debug Report Tool"}});
  // The button exists only once the row above has filled in its pointer.
  cmdDebugReportTool->SetHint("Start a remote session");

  wizSkypeAccountConfig_ = newWizard(this, this, "wizSkypeAccountConfig_", &routeMap);
  wizSkypeAccountConfig_->vsi_AutoSwitchPageOnSuccess = false;
  wizSkypeAccountConfig_->vsi_AlwaysRequireSuccessBeforePageChange = false;
  wizSkypeAccountConfig_->vsi_AutomaticMode = false;
  // Each account has its own starter. wireRunSkypePage launches only from a starter that is ready,
  // so the state of the remote account's process does not hold back the launch for the Rovio
  // account.
  JvCreateProcess_remoteacct_ = new TJvCreateProcess(this);
  JvCreateProcess_remoteacct_->SetName("JvCreateProcess_remoteacct_");
  JvCreateProcess_rovioacct_ = new TJvCreateProcess(this);
  JvCreateProcess_rovioacct_->SetName("JvCreateProcess_rovioacct_");

  makePages();
  makeMachines();
  wirePages();
  wireUpdateMachine();
  wireAuthorizeMachine();
}

// The pages are made in the order of the walk: both names are asked for before a run page needs
// one, and the remote account's client is closed before the Rovio account's is started.
void TfrmWizardSkypeAccountConfig_::makePages() {
  TJvWizardExtended* w = wizSkypeAccountConfig_;
  wizpageWelcome_ = addWelcomePage(w, "wizpageWelcome_", "Skype Account Configuration Wizard",
                                   "This wizard will guide you through the process of setting up "
                                   "your Skype accounts to work with Kinetrove and your Rovio");
  // A close-Skype page with its "Skip this step" box (off by default).
  auto addClosePage = [this, w](const char* name, const char* title, const char* subtitle,
                                const char* boxName, TCheckBoxExtended*& box) {
    TJvWizardInteriorPage* page = addPlainPage(w, name, title, subtitle);
    // The box is handed back through the reference parameter, so the member is already set when
    // wirePages passes it to the validation lambda.
    box = addControl<TCheckBoxExtended>(page, boxName);
    box->SetCaption("Skip this step");
    // Below the page's header (70 px), which shows the page's title.
    box->SetBounds(12, 78, 130, box->Height());
    box->vsi_DefaultValue = false;
    return page;
  };
  wizPageCloseSkypeFirst_ =
      addClosePage("wizPageCloseSkypeFirst_", "Close Skype Please",
                   "Please shut down any currently running copies of Skype",
                   "chkSkipStep_closeskype", chkSkipStep_closeskype);

  wizpageSkypeAccountForRovio_ =
      addPlainPage(w, "wizpageSkypeAccountForRovio_", "Skype Account for Rovio",
                   "Configure the Skype Account you will use for Hubrion and Rovio");
  addLabel(this, wizpageSkypeAccountForRovio_, "lblEnterSkypeName_rovio_",
           "Enter the Skype account name for Rovio");
  txtEnterSkypeName_rovio_ =
      addControl<TEdit>(wizpageSkypeAccountForRovio_, "txtEnterSkypeName_rovio_");
  txtEnterSkypeName_rovio_->SetAlign(alTop);

  wizpageSkypeAccountRemote_ =
      addPlainPage(w, "wizpageSkypeAccountRemote_", "Skype Account for Remote Access", "");
  addLabel(this, wizpageSkypeAccountRemote_, "lblEnterSkypeName_remote_",
           "Enter the Skype account name for Remote access");
  txtEnterSkypeName_remote_ =
      addControl<TEdit>(wizpageSkypeAccountRemote_, "txtEnterSkypeName_remote_");
  txtEnterSkypeName_remote_->SetAlign(alTop);

  wizpageRunSkype_remote_ = addPlainPage(
      w, "wizpageRunSkype_remote_", "Log In to Skype (Remote Account)",
      "Running Skype now so you can login to your REMOTE account (add Rovio account to contact "
      "list)");
  // Unlike the plain pages, a test page comes as a pair: page carries the callbacks and the
  // completion status, subPages the start button and the error text.
  wizpageAddRovioToRemoteContactList_ = addStepPage(
      w, "wizpageAddRovioToRemoteContactList_", "Update Remote Contact List",
      "This step adds the Skype name you selected for Rovio to your REMOTE account Contact List",
      false, kTestSeconds, false);
  wizpageCloseSkype2_ = addClosePage("wizpageCloseSkype2_", "Close Skype (again)",
                                     "Please close the currently running copy of Skype",
                                     "chkSkipStep2_closeskype", chkSkipStep2_closeskype);
  wizpageRunSkype_rovio_ =
      addPlainPage(w, "wizpageRunSkype_rovio_", "Log In to Skype (Rovio Account)",
                   "Running Skype now so you can login to your Rovio account");
  wizpageAddToSkypeContacts_ = addStepPage(
      w, "wizpageAddToSkypeContacts_", "Authorize Remote User",
      "Adding the Skype account you created for REMOTE use to your list of authorized remote "
      "users",
      false, kTestSeconds, false);
  wizpageNoSkypeUpdates_ =
      addPlainPage(w, "wizpageNoSkypeUpdates_", "Disable Skype Updates",
                   "This step shows you how to turn off Skype automatic Skype updates.");
  wizpageSuccess = addWelcomePage(w, "wizpageSuccess", "Success",
                                  "Skype Account configuration successfully completed");
  using enum TJvWizardButtonKind;
  wizpageSuccess->SetVisibleButtons({bkBack, bkNext, bkFinish, bkCancel});
}

// Steps are listed in running order, from the wait for the API to the success step that reports to
// the page. The machines need the test pages as parents, so makePages must have run.
void TfrmWizardSkypeAccountConfig_::makeMachines() {
  statemUpdateRemoteContactList_ = newMachine(
      this, wizpageAddRovioToRemoteContactList_.page, "statemUpdateRemoteContactList_",
      "Tells Skype to add the Skype name chosen for Rovio's use to the REMOTE user's contact list",
      kTestSeconds);
  newSteps(this, statemUpdateRemoteContactList_,
           {{&stepWaitForSkypeAPI_updateremcontacts_, "stepWaitForSkypeAPI_updateremcontacts_", 0,
             "Waits for the Skype API to be ready."},
            {&stepUpdateContactsList_updateremcontacts_,
             "stepUpdateContactsList_updateremcontacts_", 0,
             "Sends the command to update the contact llist to Skype"},
            {&stepSuccess_updateremcontacts_, "stepSuccess_updateremcontacts_", 0,
             "Contact list successfully updated"}});
  statemAuthorizeRemoteUser_ =
      newMachine(this, wizpageAddToSkypeContacts_.page, "statemAuthorizeRemoteUser_",
                 "Authorizes the Skype name that was selected for remote use", kTestSeconds);
  // The order carries dependencies: the authorise step looks the remote name up in the list
  // fetched just before it, and the user is entered among the approved callers only after Skype
  // has reported the authorisation.
  newSteps(this, statemAuthorizeRemoteUser_,
           {{&stepWaitForSkypeAPI_authremuser_, "stepWaitForSkypeAPI_authremuser_", 0,
             "Waits for the Skype API to be ready."},
            {&stepGetSkypeContactList_authremuser_, "stepGetSkypeContactList_authremuser_", 0,
             "Gets the current entries in the Skype contact list for the Hubrion Skype account"},
            {&stepAuthorizeRemoteUser_authremuser_, "stepAuthorizeRemoteUser_authremuser_", 0,
             "Tell Skype to authorize this user as an accepted caller"},
            {&stepAddToTelepresenceUserLlist_authremuser_,
             "stepAddToTelepresenceUserLlist_authremuser_", 0,
             "Add the selected remote user to Hubrion's internal list of approved callers"},
            {&stepSuccess_authremuser_, "stepSuccess_authremuser_", 0,
             "Remote user successfully authorized"}});
  // Both machines are tied to the wizard and hidden, so the user follows a run on the test page
  // and not on the machine's own control.
  for (TVSI_StateMachine* m : {statemUpdateRemoteContactList_, statemAuthorizeRemoteUser_}) {
    m->vsi_WizardExtended = wizSkypeAccountConfig_;
    m->SetVisible(false);
  }
}

// ---- names ----

std::string TfrmWizardSkypeAccountConfig_::getRemlinkSkypeName() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  std::string name = storedName(SKYPE_ACCOUNT_KEY_REMOTE);
  // Raising here stops the caller before it builds a command line or Skype command without a name.
  // The name is read afresh on each call, so one just saved by the account page takes effect at
  // once.
  if (name.empty())
    throw Exception(std::string(kWhere) + "getRemlinkSkypeName) The remote Skype name is empty.");
  return name;
}

std::string TfrmWizardSkypeAccountConfig_::getRovioSkypeName() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Needed by the Rovio run page and by both handlers of the contact list update, which compare
  // incoming events with it.
  std::string name = storedName(SKYPE_ACCOUNT_KEY_ROVIO);
  if (name.empty())
    throw Exception(std::string(kWhere) +
                    "getRovioSkypeName) The Skype name for Rovio's use is empty.");
  return name;
}

// Shared by the authorise step and the authorise page's completion handler, so both report a
// missing contact in the same words.
std::string TfrmWizardSkypeAccountConfig_::notFoundMessage(const std::string& remoteName) {
  return "Unable to find the the Skype name you selected for remote use(" + remoteName +
         ") in the list of contacts that belong to the Skype account you chose for Rovio's "
         "use.\r\n\r\nDid you successfully create that Skype account?  If not, go back to step 1 "
         "and do so now.";
}

// ---- the form and the set ----

void TfrmWizardSkypeAccountConfig_::startUpForm() {
  // A new start begins at the first page, wherever the previous one ended.
  wizSkypeAccountConfig_->SetActivePageIndex(0);
}

// Withdraws the acceptance on closing too, so it does not depend on leaveWizardSet having been
// called. The argument is ignored because clearing the flag does no harm when it was never set.
void TfrmWizardSkypeAccountConfig_::closeForm(bool) { setAnyInstanceAccepted(false); }

void TfrmWizardSkypeAccountConfig_::enterWizardSet() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  setAnyInstanceAccepted(true);
}

void TfrmWizardSkypeAccountConfig_::leaveWizardSet() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  setAnyInstanceAccepted(false);
}

// The null test lets the form enter or leave the set, and close, when there is no comm manager;
// the request is then dropped.
void TfrmWizardSkypeAccountConfig_::setAnyInstanceAccepted(bool value) {
  if (IPtr<ISkypeCommManager> manager = getGlobalSkypeCommManager())
    manager->setAnySkypeInstanceAccepted(value);
}

// Asked of the wizard on each use and not stored. Callers test the result before they use it.
IPtr<IWizardAssistant> TfrmWizardSkypeAccountConfig_::assistant() const {
  return wizSkypeAccountConfig_->wizardAssistant();
}

// ---- pages ----

void TfrmWizardSkypeAccountConfig_::wireCloseSkypePage(TJvWizardInteriorPage* page,
                                                       TCheckBoxExtended* skip) {
  // Returning false keeps the user on the page. That happens only when a Skype window is found and
  // the box is clear; a ticked box lets the user go on with Skype still running.
  page->vsi_OnValidate = [this, page, skip](TObject*, TJvWizardCustomPage*) {
    if (findSkypeMainWindow() != 0 && !skip->Checked()) {
      MessageBox(Handle(),
                 "Skype is still running, please close it down first before proceeding.  If "
                 "necessary use the Task Manager to stop it.",
                 "Skype Is Still Running", MB_OK | MB_ICONWARNING);
      return false;
    }
    // Also reached when the step is skipped. The known API window is dropped in that case too,
    // because a machine's first step moves on as soon as the manager has one, and a leftover from
    // the earlier client would satisfy it at once.
    page->SetCompletionStatus(twiSuccess);
    // The next attach looks for the client started next.
    getGlobalSkypeCommManager()->forgetSkypeAPIWindow();
    return true;
  };
}

// The lambdas keep key and emptyText as plain pointers, so the caller must pass strings that
// outlive the form, such as the literals and constants used in wirePages.
void TfrmWizardSkypeAccountConfig_::wireAccountPage(TJvWizardInteriorPage* page, TEdit* edit,
                                                    const char* key, const char* emptyText) {
  // Runs each time the page is shown, so text typed earlier but not validated is replaced by the
  // stored name.
  page->OnPage = [edit, key](TObject*) {
    edit->SetText(quickLoadIniVar(SKYPE_ACCOUNT_SECTION, key, ""));
    edit->SetFocus();
  };
  page->vsi_OnValidate = [edit, key, emptyText](TObject*, TJvWizardCustomPage*) {
    // Blanks at the ends are dropped before the test and the save: " myrobot " is stored as
    // "myrobot", while an entry of blanks alone is refused with emptyText.
    const std::string name = Trim(edit->GetText());
    if (name.empty()) {
      MessageDlg(emptyText, mtError, {mbOK}, 0);
      return false;
    }
    // Nothing is stored before validation, so leaving the wizard from this page keeps the earlier
    // name.
    quickSaveIniVar(SKYPE_ACCOUNT_SECTION, key, name);
    return true;
  };
}

void TfrmWizardSkypeAccountConfig_::wireRunSkypePage(TJvWizardInteriorPage* page,
                                                     TJvCreateProcess* starter, bool rovio) {
  page->OnPage = [this, starter, rovio](TObject*) {
    // Coming back to this page from a later one must not launch a client again.
    if (wizSkypeAccountConfig_->pageChangeDir() != pcdForward) return;
    starter->SetApplicationName(skype4ProgramPath());
    // The name is read when the page is shown and not at wiring time, since the account page may
    // have changed it in between. With "myrobot" stored, the switch becomes "/username:myrobot".
    // An empty name raises here, before a process is started.
    starter->SetCommandLine(rovio ? " /username:" + getRovioSkypeName()
                                  : "/username:" + getRemlinkSkypeName());
    // A starter whose process is still in use is left alone, so a second forward visit does not
    // launch a second client from it.
    if (starter->State() == psReady) starter->startProcess();
  };
  // The page holds the user, without a message, until a client window is found. Only the window is
  // checked; waiting for the API is left to the first step of the run on the following page.
  page->vsi_OnValidate = [](TObject*, TJvWizardCustomPage*) {
    return findSkypeWindowByUnicodeClass() != 0;
  };
}

void TfrmWizardSkypeAccountConfig_::wireTestPage(TWizardStepPage& step,
                                                 TVSI_StateMachine* machine) {
  // The local resource ID is taken once, at wiring time, and copied into the lambda, so repeated
  // runs of a machine are started under the same one.
  TExtendedResourceID local;
  getLocalExtendedResourceID(local);
  step.page->vsi_DoTest = [machine, local](TObject*) { machine->executeSkype(local, false, 0); };
  // The check itself does not complete the test. The outcome comes from the machine, through its
  // success step or the failure handler below, or from the timeout.
  step.page->vsi_CompletionCheck = [](TObject*) { return false; };
  step.subPages->cmdStartTest->SetCaption("Update Contact List");
  step.subPages->cmdStartTest->SetVisible(true);
  // Starting goes through the assistant and not straight to the machine, so the page follows its
  // own test sequence and has the testing status that the failure handler looks for.
  step.subPages->cmdStartTest->OnClick = [this](TObject*) {
    if (IPtr<IWizardAssistant> a = assistant()) a->startTest();
  };
  // A failure of the run is the page's step error, while the page is still the one shown.
  TJvWizardInteriorPage* page = step.page;
  machine->vsi_OnPreProcessFailure = [this, page](TObject*, const IPtr<IErrorObject>& error,
                                                  bool&) {
    // A failure that arrives late is dropped: if the user has moved to another page, or a timeout
    // has already set twiTimeout, the status is no longer this run's to change.
    IPtr<IWizardAssistant> a = assistant();
    if (a && wizSkypeAccountConfig_->ActivePage() == page &&
        page->CompletionStatus() == twiTesting)
      a->stepCompletedWithError(error, true);
  };
}

void TfrmWizardSkypeAccountConfig_::wirePages() {
  wizpageWelcome_->vsi_OnValidate = [](TObject*, TJvWizardCustomPage*) { return true; };
  wireCloseSkypePage(wizPageCloseSkypeFirst_, chkSkipStep_closeskype);
  wireCloseSkypePage(wizpageCloseSkype2_, chkSkipStep2_closeskype);
  wireAccountPage(wizpageSkypeAccountForRovio_, txtEnterSkypeName_rovio_,
                  SKYPE_ACCOUNT_KEY_ROVIO, "Please enter a Skype account name for use with Rovio.");
  wireAccountPage(wizpageSkypeAccountRemote_, txtEnterSkypeName_remote_,
                  SKYPE_ACCOUNT_KEY_REMOTE, "Please enter a Skype account name to use remotely.");
  wireRunSkypePage(wizpageRunSkype_remote_, JvCreateProcess_remoteacct_, false);
  wireRunSkypePage(wizpageRunSkype_rovio_, JvCreateProcess_rovioacct_, true);
  wireTestPage(wizpageAddRovioToRemoteContactList_, statemUpdateRemoteContactList_);
  wireTestPage(wizpageAddToSkypeContacts_, statemAuthorizeRemoteUser_);

  TJvWizardInteriorPage* update = wizpageAddRovioToRemoteContactList_.page;
  // Only a timeout needs a status here. A run that ended by itself keeps the one it was given.
  update->vsi_OnCompleted = [update](TObject*, bool timedOut) {
    if (timedOut) update->SetCompletionStatus(twiTimeout);
  };

  TJvWizardInteriorPage* authorize = wizpageAddToSkypeContacts_.page;
  authorize->vsi_OnCompleted = [this, authorize](TObject*, bool timedOut) {
    if (timedOut) {
      authorize->SetCompletionStatus(twiTimeout);
      return;
    }
    // A run that failed keeps its failure: the checks below judge a run that succeeded.
    if (authorize->CompletionStatus() != twiSuccess) return;
    // By now the run has passed the list step, which sets contactsList_, and the authorise step,
    // which needs a name. The two exceptions below therefore mark a broken assumption, not an
    // ordinary mistake by the user.
    const std::string at = std::string(kWhere) + "wizpageAddToSkypeContacts_vsi_OnCompleted) ";
    if (!contactsList_) throw Exception(at + "The Skype contacts list is unassigned.");
    const std::string remote = storedName(SKYPE_ACCOUNT_KEY_REMOTE);
    if (remote.empty()) throw Exception(at + "The remote Skype name is empty.");
    // Turns a reported success into a failure if the stored name is not in the fetched list, so
    // the user sees the reason on this page.
    if (!contactsList_->getIsMember(remote)) {
      authorize->SetCompletionStatus(twiFailure);
      wizpageAddToSkypeContacts_.subPages->showErrorText(notFoundMessage(remote));
      return;
    }
    authorize->SetCompletionStatus(twiSuccess);
  };

  wizpageNoSkypeUpdates_->OnPage = [](TObject*) {
    IPtr<ISkypeCommManager> manager = getGlobalSkypeCommManager();
    // With no client attached there is nothing to send the command to. The page is still shown,
    // only without the options window being opened for the user.
    if (!manager || !manager->hasSkypeAPIWindow()) return;
    std::string sent;
    manager->cmdOpenOptionsPage_advanced(
        "TfrmWizardSkypeAccountConfig_.wizpageNoSkypeUpdates_EnterPage", sent);
  };
  // The flag is set as soon as the success page is shown, without waiting for Finish.
  wizpageSuccess->OnPage = [this](TObject*) { setWizardSuccessfullyCompletedFlag(this, true); };
}

// ---- machines ----

namespace {

// Step 0 of both machines: on each step tick, on once the comm manager knows an API window.
void waitForSkypeAPI(TVSI_StateMachineStep* step, TVSI_StateMachine* machine) {
  // The null return means that a tick yields no result of its own; the step advances only through
  // nextStep. It sets no limit itself, so the wait is bounded by the time given to the machine and
  // its page.
  step->OnTimer = [machine](TObject*) -> IPtr<IStateMachineStepResult> {
    if (getGlobalSkypeCommManager()->hasSkypeAPIWindow()) machine->nextStep();
    return nullptr;
  };
}

}  // namespace

// The update step works in two halves: the execute handler sends the command and returns, and the
// results handler decides from later events whether the step is done. Nothing blocks in between.
void TfrmWizardSkypeAccountConfig_::wireUpdateMachine() {
  TVSI_StateMachine* m = statemUpdateRemoteContactList_;
  waitForSkypeAPI(stepWaitForSkypeAPI_updateremcontacts_, m);
  onExecute(stepUpdateContactsList_updateremcontacts_, [this, m] {
    std::string sent;
    // The request ID of the current run goes along with the command.
    getGlobalSkypeCommManager()->addSkypeUserToContactList(getRovioSkypeName(), kAuthorizationMessage,
                                             m->getCurrentRequestID(), sent);
  });
  onSkypeResults(stepUpdateContactsList_updateremcontacts_,
                 [this, m](const IPtr<ISkypeEvent>& event, TStateMachineStepStatus& status,
                           IPtr<IErrorObject>& errorObject) {
                   const std::string rovio = getRovioSkypeName();
                   int32_t buddy = 0;
                   // An event that gives no buddy status for the Rovio name is passed over with
                   // status untouched, so the step goes on waiting for one that does.
                   if (!doGetSkypeUserBuddyStatus(event, rovio, buddy)) return;
                   // Values 2 and 3 complete the step. Any other, 1 for example, fails it through
                   // the two output parameters, with the value's text in the message.
                   if (buddy == 2 || buddy == 3) {
                     m->nextStep();
                     return;
                   }
                   status = STEP_STATUS_FAILED;
                   errorObject = IPtr<IErrorObject>(new TErrorObject(
                       "Invalid Buddy Status received when trying to add \"" + rovio +
                       "\" to your contact list.  Buddy status = " + buddyStatusToString(buddy)));
                 });
  // Reached only after an accepted buddy status, so the page's success rests on Skype's answer and
  // not on the command having been sent.
  onSuccess(stepSuccess_updateremcontacts_, [this] {
    if (IPtr<IWizardAssistant> a = assistant()) a->stepCompletedWithSuccess(nullptr);
  });
}

void TfrmWizardSkypeAccountConfig_::wireAuthorizeMachine() {
  TVSI_StateMachine* m = statemAuthorizeRemoteUser_;
  waitForSkypeAPI(stepWaitForSkypeAPI_authremuser_, m);

  TVSI_StateMachineStep* getList = stepGetSkypeContactList_authremuser_;
  onExecute(getList, [this] {
    // The old list is cleared before the request, so a run cannot judge the remote name by
    // contacts fetched in an earlier one, perhaps before the user added the missing contact.
    contactsList_ = nullptr;
    std::string sent;
    getGlobalSkypeCommManager()->getAuthorizedContactsProfiles("", sent);
  });
  onSkypeResults(getList, [this, m](const IPtr<ISkypeEvent>& event, TStateMachineStepStatus&,
                                    IPtr<IErrorObject>&) {
    IPtr<ISKD_SkypeContactsList> list;
    // Supports both tests the event's data and fills list. Events that carry something else are
    // ignored, and the step waits on.
    if (!event || !Supports<ISKD_SkypeContactsList>(event->getSkypeData().get(), list)) return;
    contactsList_ = list;
    m->nextStep();
  });
  getList->OnProcessFailure = [](TObject*, const IPtr<IErrorObject>&) {};

  TVSI_StateMachineStep* authorizeStep = stepAuthorizeRemoteUser_authremuser_;
  // Skype is asked to authorise only a name found among the Rovio account's contacts. Otherwise
  // the run fails here, before a command is sent.
  onExecute(authorizeStep, [this, m, authorizeStep] {
    const std::string remote = getRemlinkSkypeName();
    if (!contactsList_ || !contactsList_->getIsMember(remote)) {
      // Told to the wizard through the run's failure, which also ends the run.
      authorizeStep->triggerFailureNotification(
          IPtr<IErrorObject>(new TErrorObject(notFoundMessage(remote))));
      return;
    }
    std::string sent;
    getGlobalSkypeCommManager()->authorizeSkypeUser(remote, m->getCurrentRequestID(), sent);
  });
  onSkypeResults(authorizeStep, [this, m](const IPtr<ISkypeEvent>& event,
                                          TStateMachineStepStatus&, IPtr<IErrorObject>&) {
    bool authorized = false;
    // Both parts must hold: the event concerns the remote name, and it reports the name as
    // authorised. A negative report does not fail the step; it keeps waiting until an authorised
    // one comes or the time runs out.
    if (doGetSkypeUserIsAuthorized(event, getRemlinkSkypeName(), authorized) && authorized)
      m->nextStep();
  });

  // This step works on the local user table and has no Skype reply to wait for, so it calls
  // nextStep itself.
  onExecute(stepAddToTelepresenceUserLlist_authremuser_, [this, m] {
    if (!frmD)
      throw Exception(std::string(kWhere) +
                      "stepAddToTelepresenceUserLlist_authremuser_) The data module is "
                      "unassigned.");
    const std::string remote = getRemlinkSkypeName();
    // The membership test makes the step repeatable: a second run with the same name adds no
    // second entry and leaves the existing one as it is.
    if (!frmD->isTelepresenceUser(remote)) frmD->addRemoteTelepresenceUser(remote, true, false);
    m->nextStep();
  });
  // Comes after the table entry, so an exception in the step above keeps success from being
  // reported.
  onSuccess(stepSuccess_authremuser_, [this] {
    if (IPtr<IWizardAssistant> a = assistant()) a->stepCompletedWithSuccess(nullptr);
  });
}
