/*
 * Drives a wizard that takes a Rovio robot's settings, tries them with a test command, validates
 * them from a status report and saves the robot's home location when none is set. A page's test
 * starts a state machine, whose steps ask the robot through the road and go on when the answer
 * arrives as a result. The report machine runs as a child of the validating and home-saving
 * machines, and the command machine serves both the test page and the home-saving machine. They
 * share the merged report, the command name, the remembered parents and the tab to select.
 * Outcomes reach the wizard through pageSucceeded and pageFailed, which act just while the active
 * page is under test.
 */
#include "robot/rovio_configuration_wizard.h"

#include "foundation/csv/global_dataset_manager.h"
#include "foundation/records/error_objects.h"
#include "foundation/records/exception_classes.h"
#include "foundation/records/identity_records.h"
#include "foundation/settings/app_settings.h"
#include "foundation/text/pipe_cipher.h"
#include "foundation/text/vigenere_cipher.h"
#include "foundation/text/vocabulary.h"
#include "requests/machine_building.h"
#include "requests/request_table.h"
#include "robot/ccj_http.h"
#include "robot/device_config_editor_frame.h"
#include "robot/robosapien_commands.h"
#include "robot/rovio_reply_status.h"
#include "robot/rovio_report_fields.h"
#include "robot/wireless_access_point_frame.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "shellkit/help_frames.h"
#include "vcl/button_controls.h"
#include "vcl/dialogs.h"
#include "vcl/extctrls.h"
#include "vcl/group_box.h"
#include "vcl/label.h"
#include "vcl/named_child.h"
#include "vcl/tab_controls.h"

namespace {

constexpr const char* kClass = "TfrmWizardRovioConfiguration";
constexpr const char* HTTP_ERROR = "HTTP_ERROR";

// Builds the prefix of an error text: at("runChild") gives
// "(TfrmWizardRovioConfiguration.runChild) ", with the blank that separates it from the message.
std::string at(const std::string& method) { return std::string("(") + kClass + "." + method + ") "; }

// A machine of the form's design, parented to the page it serves (the wizard assistant finds
// it there), left loading until its steps are made.
TVSI_StateMachine* newWizardMachine(TComponent* owner, TWinControl* page, const char* name,
                                    const char* description, int32_t timeOutSeconds, bool trace) {
  TVSI_StateMachine* machine = newMachine(owner, page, name, description, timeOutSeconds, trace);
  machine->SetVisible(false);
  return machine;
}

using SimpleHandler = std::function<void(const IPtr<IAssociativeArray>& result)>;
// Adapts a handler that needs nothing but the result. The step status, data and error outputs are
// not passed on, so the body can report a failure only by raising or through the machine. The body
// is captured by value because the step calls it long after this function has returned.
void onSimpleResult(TVSI_StateMachineStep* step, SimpleHandler body) {
  step->OnProcessSimpleResults = [body](TObject*, const IPtr<IAssociativeArray>& result,
                                        TStateMachineStepStatus&, IPtr<IPostMessageUserData>&,
                                        IPtr<IErrorObject>&) { body(result); };
}

// The simple result of a start or stop step: an error result raises, any other moves on.
void checkedSimpleResult(TVSI_StateMachine* machine, const IPtr<IAssociativeArray>& result) {
  bool errorOccurred = false;
  std::string message;
  // The callback just keeps the text, and the exception is raised after checkSimpleResult has
  // returned, so that nothing is thrown through that call.
  machine->checkSimpleResult(result, errorOccurred,
                             [&message](const std::string& text, const std::string&) {
                               message = text;
                             });
  if (errorOccurred) throw Exception(message);
}

IPtr<IErrorObject> httpErrorObject(const std::string& message) {
  return IPtr<IErrorObject>(new TErrorObject(message, HTTP_ERROR, false, false, "", nullptr));
}

}  // namespace

TfrmWizardRovioConfiguration::TfrmWizardRovioConfiguration(TComponent* AOwner)
    : TShellForm(AOwner) {
  SetName("frmWizardRovioConfiguration");
  SetCaption("Rovio Configuration Wizard");
  SetBounds(0, 0, 760, 560);
  restorePositionAtStartUp_ = true;
  // The ID is filled in once and kept, because runMachine and runChild pass it along with each run
  // they start.
  getLocalExtendedResourceID(resourceID_);
  cipher_ = newPipeMessageCipher();

  pnlAuxButtons = addControl<TPanel>(this, "pnlAuxButtons");
  pnlAuxButtons->SetCaption("");
  pnlAuxButtons->SetBounds(0, 0, 760, 49);
  pnlAuxButtons->SetAlign(alBottom);
  frameGetWirelessAccessPoint1 =
      newNamedChild<TframeGetWirelessAccessPoint>(this, pnlAuxButtons, "frameGetWirelessAccessPoint1");
  frameGetWirelessAccessPoint1->SetBounds(4, 8, 170, 33);
  // In the wizard's copy the button opens the access-point page as the frame's own does.
  cmdTechSupport = addControl<TButton>(pnlAuxButtons, "cmdTechSupport");
  cmdTechSupport->SetCaption("Tech Support Forum");
  cmdTechSupport->SetBounds(182, 12, 140, 25);
  grpLinks = addControl<TGroupBox>(pnlAuxButtons, "grpLinks");
  grpLinks->SetCaption("LINKS");
  grpLinks->SetBounds(500, 2, 250, 45);
  lblDownloadSoftware = newNamedChild<TLabel>(this, grpLinks, "lblDownloadSoftware");
  lblDownloadSoftware->SetCaption("Download Software For Rovio");
  lblDownloadSoftware->SetBounds(10, 18, 230, 17);
  lblDownloadSoftware->OnClick = [](TObject*) {
    openConfiguredPage(INI_KEY_ROVIO_SOFTWARE_DOWNLOAD_PAGE);
  };

  wizRovioConfiguration = newWizard(this, this, "wizRovioConfiguration", &routeMap);
  wizRovioConfiguration->vsi_AutoSwitchPageOnSuccess = false;
  wizRovioConfiguration->vsi_AlwaysRequireSuccessBeforePageChange = false;
  wizRovioConfiguration->vsi_AutomaticMode = false;
  timUntest = new TTimer(this);
  timUntest->SetName("timUntest");
  timUntest->SetEnabled(false);
  timUntest->SetInterval(ROVIO_UNTEST_WAIT_MS);

  // The order counts. Machines are parented to pages, and the wiring attaches handlers to the
  // pages, machines and steps, so each stage uses pointers that the one before it has set.
  makePages();
  makeMachines();
  wirePages();
  wireCommandMachine();
  wireFullReportMachine();
  wireValidateMachine();
  wireSaveHomeMachine();
  // Tracking has to come after the wiring. trackRunOf wraps the initialise and finalise handlers
  // it finds, while the wire functions assign theirs outright; an assignment made later would
  // throw the tracking away.
  for (TVSI_StateMachine* m : {statemDoRobotCommand_, statemValidateSettings_,
                               statemGetFullRovioReport_, statemSaveHomeLocation_})
    trackRunOf(m);
}

// A direct delete skips BeforeDestruction; its components still exist in the destructor.
TfrmWizardRovioConfiguration::~TfrmWizardRovioConfiguration() {
  if (!runsEnded_) endMachineRuns();
}

// The runs are ended ahead of the base class's own work, while pages, machines and handlers still
// exist. The flag then keeps the destructor from doing it a second time.
void TfrmWizardRovioConfiguration::BeforeDestruction() {
  endMachineRuns();
  runsEnded_ = true;
  TShellForm::BeforeDestruction();
}

// Keeps runs_ in step with the machine: the request step is entered when a run initialises and
// removed when it finalises. A handler set earlier is moved into the new one and called from
// there, so the command machine's finalise and the report machine's initialise still do their
// work. A machine without such a handler passes an empty function, hence the tests before the
// calls.
void TfrmWizardRovioConfiguration::trackRunOf(TVSI_StateMachine* machine) {
  TNotifyEvent initialize = std::move(machine->vsi_OnInitialize);
  machine->vsi_OnInitialize = [this, machine, initialize](TObject* sender) {
    runs_[machine] = machine->getIntfRequestStep();
    if (initialize) initialize(sender);
  };
  TNotifyEvent finalization = std::move(machine->vsi_OnFinalization);
  machine->vsi_OnFinalization = [this, machine, finalization](TObject* sender) {
    runs_.erase(machine);
    if (finalization) finalization(sender);
  };
}

void TfrmWizardRovioConfiguration::endMachineRuns() noexcept {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The timer is stopped first, so that no untest command goes out while the runs are being taken
  // down.
  timUntest->SetEnabled(false);
  // The children's runs first, then the runs that called them. A run's step is deleted as its
  // manager would delete it (its machine finalises), whatever the machine itself still knows of
  // it: a shut-down notice has made the machines forget their runs by now.
  for (TVSI_StateMachine* m : {statemDoRobotCommand_, statemGetFullRovioReport_,
                               statemValidateSettings_, statemSaveHomeLocation_}) {
    const auto run = runs_.find(m);
    if (run == runs_.end()) continue;
    // The step is moved out and its entry erased before anything is deleted. Deleting the step
    // finalises the machine, and the handler from trackRunOf then erases the same key; an iterator
    // kept across that call could point to a removed entry. The local reference also keeps the
    // step alive until this pass of the loop ends.
    const IPtr<IRQS2_StateMachine> step = std::move(run->second);
    runs_.erase(run);
    if (!step || step->getIsDeleted()) continue;
    try {
      // The ID is read while the step is still intact, since the table entry is removed by it
      // after the deletion.
      const std::string requestID = step->getRequestID();
      IPtr<IRRMRequestStep> managed;
      if (Supports(step, managed)) managed->doDelete(true);
      getGlobalRequestTable()->delete_(requestID);
    } catch (...) {
      // The form goes on being freed; the step is out of the table or broken either way.
    }
  }
  runs_.clear();
}

// The pages are added in the order in which the user goes through them. That order has a meaning
// for the code too: pageSucceeded(nullptr) goes on to the following page, so the validate page has
// to stand directly before the home-location page.
void TfrmWizardRovioConfiguration::makePages() {
  TJvWizardExtended* w = wizRovioConfiguration;
  const auto help = [this](TWinControl* page, const char* name) {
    auto* frame = newNamedChild<TframeHelpInstructionsLite>(this, page, name);
    frame->SetAlign(alClient);
    return frame;
  };
  wizPageWelcome =
      addWelcomePage(w, "wizPageWelcome", "Rovio Configuration Wizard",
                     "This Wizard will help you configure your Rovio robot for use with Kinetrove");
  frameHelpWelcome = help(wizPageWelcome, "frameHelpWelcome");
  wizPageWirelessAccessPoint =
      addPlainPage(w, "wizPageWirelessAccessPoint", "Wireless Access Point Setup",
                   "Helpful information on getting Rovio to work with your Wireless Access Point");
  frameHelpWirelessAccessPoint = help(wizPageWirelessAccessPoint, "frameHelpWirelessAccessPoint");
  wizPageEditConfiguration = addPlainPage(
      w, "wizPageEditConfiguration", "Rovio Configuration",
      "Enter your Rovio configuration details.  Then press the NEXT button to test them");
  wizPageEditConfiguration->vsi_TimeoutSeconds = 5;
  frameDeviceConfigEditor1 =
      newNamedChild<TframeDeviceConfigEditor>(this, wizPageEditConfiguration,
                                              "frameDeviceConfigEditor1");
  frameDeviceConfigEditor1->SetAlign(alClient);
  wizPageTestYourSettings = addStepPage(
      w, "wizPageTestYourSettings", "Test Your Settings",
      "This step will send a command to Rovio using your current settings in order to validate "
      "them.",
      true, 10, false);
  wizpageValidateSettings_ =
      addStepPage(w, "wizpageValidateSettings_", "Validate Rovio Settings",
                  "This step will validate your administrator privileges, Rovio's home location, "
                  "and other important items",
                  false, 30, true);
  wizPageSaveHomeLocation_ =
      addStepPage(w, "wizPageSaveHomeLocation_", "Save Rovio's Home Location",
                  "This step will help you Save Rovio's home location", false, 15, false);
  wizpageSuccess =
      addWelcomePage(w, "wizpageSuccess", "Success!", "You have successfully configured your Rovio");
  frameHelpSuccess = help(wizpageSuccess, "frameHelpSuccess");
  using enum TJvWizardButtonKind;
  wizpageSuccess->SetVisibleButtons({bkBack, bkNext, bkFinish, bkCancel});
  // The validate and home-location pages show their start button, whose click wirePages hands to
  // the assistant's startTest. The test page keeps its button hidden.
  wizPageTestYourSettings.subPages->cmdStartTest->SetVisible(false);
  wizpageValidateSettings_.subPages->cmdStartTest->SetVisible(true);
  wizPageSaveHomeLocation_.subPages->cmdStartTest->SetCaption("Save Home Location");
  wizPageSaveHomeLocation_.subPages->cmdStartTest->SetVisible(true);
}

// Creates the four machines and stores each step in the member whose address stands in its list.
// The order within a list is the order in which nextStep walks the machine, so moving an entry
// changes the run. A step that has to be reached out of turn is named in setActiveStep, as the
// stop step of the command machine is.
void TfrmWizardRovioConfiguration::makeMachines() {
  statemDoRobotCommand_ =
      newWizardMachine(this, wizPageTestYourSettings.page, "statemDoRobotCommand_",
                       "Executes the test robot command", 10, false);
  newSteps(
      this, statemDoRobotCommand_,
      {{&stepStartSendCommands_dorobotcmd_, "stepStartSendCommands_dorobotcmd_", 0,
        "Tell the main form to open a connection with Rovio to send commands."},
       {&stepDoSendRobotCommand_dorobotcmd_, "stepDoSendRobotCommand_dorobotcmd_", 0,
        "Sends a command to the robot"},
       {&stepUntestCommand_dorobotcmd_, "stepUntestCommand_dorobotcmd_", 0,
        "Sends the robot command that undoes what the test command did"},
       {&stepStopSendCommands_dorobotcmd_, "stepStopSendCommands_dorobotcmd_", 0,
        "Closes the connection with Rovio for sending commands."},
       {&stepSuccess_dorobotcmd_, "stepSuccess_dorobotcmd_", 0,
        "Robot command sent successfully"}});
  statemValidateSettings_ =
      newWizardMachine(this, wizpageValidateSettings_.page, "statemValidateSettings_",
                       "Executes a robot command (initial test)", 0, false);
  newSteps(
      this, statemValidateSettings_,
      {{&stepRequestStatusUpdate_validsettings_, "stepRequestStatusUpdate_validsettings_", 10,
        "Requests a status report from Rovio"},
       {&stepCheckAdminStatus_validsettings_, "stepCheckAdminStatus_validsettings_", 0,
        "Make sure the Rovio login credentials provided by the user have administrator "
        "privileges"},
       {&stepCheckHomeLocation_validsettings_, "stepCheckHomeLocation_validsettings_", 0,
        "Checks to see if Rovio's home location has been set yet"},
       {&stepSuccess_validsettings_, "stepSuccess_validsettings_", 0,
        "Rovio setting successfully validated"}});
  statemGetFullRovioReport_ =
      newWizardMachine(this, wizpageValidateSettings_.page, "statemGetFullRovioReport_",
                       "Keeps requesting Rovio Reports until a full one is received", 30, false);
  newSteps(this, statemGetFullRovioReport_,
                 {{&stepStartSendCommands_fullrovreport_, "stepStartSendCommands_fullrovreport_", 0,
                   "Tell the main form to open a connection with Rovio to send commands."},
                  {&stepRequestStatusUpdate_fullrovreport_,
                   "stepRequestStatusUpdate_fullrovreport_", 0,
                   "Requests a status report from Rovio"},
                  {&stepStopSendCommands_fullrovreport_, "stepStopSendCommands_fullrovreport_", 0,
                   "Closes the connection with Rovio for sending commands."},
                  {&stepSuccess_fullrovreport_, "stepSuccess_fullrovreport_", 0,
                   "Full Rovio report successfully received"}});
  statemSaveHomeLocation_ = newWizardMachine(
      this, wizPageSaveHomeLocation_.page, "statemSaveHomeLocation_",
      "Sets Rovio's home location after making sure it is docked properly.", 0, true);
  newSteps(
      this, statemSaveHomeLocation_,
      {{&stepRequestStatusUpdate1_savehomeloc_, "stepRequestStatusUpdate1_savehomeloc_", 0,
        "Requests a status update to make sure Rovio is properly docked"},
       {&stepCheckDockedStatus_savehomeloc_, "stepCheckDockedStatus_savehomeloc_", 0,
        "Verifies that Rovio is properly docked"},
       {&stepSetHomeLocation_savehomeloc_, "stepSetHomeLocation_savehomeloc_", 0,
        "Sets Rovio's home location to current"},
       {&stepRequestStatusUpdate2_savehomeloc_, "stepRequestStatusUpdate2_savehomeloc_", 0,
        "Request another status request update to validate that the home location was set "
        "successfully"},
       {&stepCheckHomeLocationStatus_savehomeloc_, "stepCheckHomeLocationStatus_savehomeloc_", 0,
        "Verifies that Rovio's home location is now set properly"},
       {&stepSuccess_savehomeloc_, "stepSuccess_savehomeloc_", 0,
        "Rovio's home location has been properly updated"}});
  for (TVSI_StateMachine* m : {statemValidateSettings_, statemSaveHomeLocation_})
    m->vsi_WizardExtended = wizRovioConfiguration;
  // These shared handlers cover failures and exceptions. The wire functions that run later assign
  // other events (results, initialise, finalise), so neither side overwrites the other.
  for (TVSI_StateMachine* m : {statemDoRobotCommand_, statemValidateSettings_,
                               statemGetFullRovioReport_, statemSaveHomeLocation_})
    wireCommonHandlers(m);
}

// ---- the form ----

void TfrmWizardRovioConfiguration::startUpForm() {
  if (IPtr<IWizardAssistant> a = assistant()) a->restartWizard();
}

// Stopping the timer is all that happens here. A machine that is still running goes on until it
// finishes or until the form's destruction ends its run.
void TfrmWizardRovioConfiguration::closeForm(bool) { timUntest->SetEnabled(false); }

// Calls to the robot's road go through this check, so a form that was given no road raises an
// error instead of using a null pointer. The caller's method name is put into the text to show
// which operation needed it.
IRovioCommandRoad& TfrmWizardRovioConfiguration::road(const char* method) const {
  if (!road_) throw Exception(at(method) + "The main form's road to the robot is unassigned.");
  return *road_;
}

IPtr<IWizardAssistant> TfrmWizardRovioConfiguration::assistant() const {
  return wizRovioConfiguration->wizardAssistant();
}

// Gives the socket to which the road sends its answers for this machine. It belongs to the request
// step of the current run, so it is fetched anew for each call and not kept; a machine without a
// run has no step, and asking for its requester raises.
IPtr<ITinySocketEasyInterface> TfrmWizardRovioConfiguration::requesterOf(
    TVSI_StateMachine* machine) const {
  const IPtr<IRQS2_StateMachine> step = machine->getIntfRequestStep();
  if (!step)
    throw Exception(at("requesterOf") + "The state machine has no request step: " + machine->Name());
  return IPtr<ITinySocketEasyInterface>(step->getEasyTinySocketInterface());
}

// Starts a run that has no calling machine. The command machine's success step tells this case
// from a child's run by its empty requester socket.
void TfrmWizardRovioConfiguration::runMachine(TVSI_StateMachine* machine) {
  machine->executeRegular(road("runMachine").requestResultManager(), resourceID_, true);
}

// The parent is remembered before the child starts, so that a failure arriving at once already
// finds the run it has to end. The command machine has its own slot and any other child uses the
// report slot; a third child machine would need a slot of its own.
void TfrmWizardRovioConfiguration::runChild(TVSI_StateMachine* parent, TVSI_StateMachine* child) {
  (child == statemDoRobotCommand_ ? parentOfCommand_ : parentOfReport_) = parent;
  parent->callChildStateMachine_regular(child, road("runChild").requestResultManager(), nullptr,
                                        true, resourceID_);
}

void TfrmWizardRovioConfiguration::runRobotCommand(const std::string& commandName) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  commandToSend_ = commandName;
  // An earlier home-location run leaves its machine in this field. Without the reset, a failure of
  // the page's own test would look to that machine as its caller.
  parentOfCommand_ = nullptr;
  runMachine(statemDoRobotCommand_);
}

// Shows a failure on the active page, provided that page is under test. An answer that comes after
// the page's time-out has set twiTimeout, or after the user has moved to a page without a test,
// therefore changes nothing. The error may be null, in which case no details are shown whatever
// the caller asked for.
void TfrmWizardRovioConfiguration::pageFailed(const IPtr<IErrorObject>& error, bool showDetails) {
  auto* page = dynamic_cast<TJvWizardInteriorPage*>(wizRovioConfiguration->ActivePage());
  IPtr<IWizardAssistant> a = assistant();
  if (!a || !page || page->vsi_IsNonStandardInteriorPage || page->CompletionStatus() != twiTesting)
    return;
  // The assistant is told first, because the tab chosen below has to replace the one it selects.
  a->stepCompletedWithError(error, showDetails && error);
  // The result tab of the robot's refusal, in place of the failure tab.
  if (page == wizPageTestYourSettings.page && !customTabToSelect_.empty())
    if (TTabSheet* tab = wizPageTestYourSettings.subPages->findCustomTab(customTabToSelect_))
      wizPageTestYourSettings.subPages->pagMain->SetActivePage(tab);
}

// Completes the active page under the same conditions as pageFailed. A null destination means the
// page that follows; any other is where the wizard goes, forwards or back.
void TfrmWizardRovioConfiguration::pageSucceeded(TJvWizardCustomPage* destination) {
  auto* page = dynamic_cast<TJvWizardInteriorPage*>(wizRovioConfiguration->ActivePage());
  IPtr<IWizardAssistant> a = assistant();
  if (!a || !page || page->vsi_IsNonStandardInteriorPage || page->CompletionStatus() != twiTesting)
    return;
  a->stepCompletedWithSuccess(destination);
}

// A 401 gives "tab401". A code outside the three, such as 500, leaves the earlier choice as it is;
// the test page empties it before each run.
void TfrmWizardRovioConfiguration::selectTabForStatus(int32_t statusCode) {
  if (statusCode == 401 || statusCode == 404 || statusCode == 407)
    customTabToSelect_ = "tab" + IntToStr(int64_t(statusCode));
}

// Returns false when the result is an HTTP job that reports an error, and by then the failure has
// been handed to the page, so the caller has just to steer the machine. A result that is no HTTP
// job counts as passed.
bool TfrmWizardRovioConfiguration::httpResultPassed(const IPtr<IPostMessageUserData>& result) {
  IPtr<ICustomCommandJob_http> job;
  if (!Supports<ICustomCommandJob_http>(result, job) || !job->getResponseErrorOccurred())
    return true;
  // The tab has to be chosen before pageFailed, which reads customTabToSelect_.
  selectTabForStatus(job->getResponseStatusCode());
  pageFailed(httpErrorObject(job->getResponseErrorMessage()), true);
  return false;
}

// Gives the merged report or raises, so the steps can read its fields without checks of their own.
// The reference holds until the next report run, whose start empties mergedReport_; a step should
// use it at once and not keep it.
IRovioReport& TfrmWizardRovioConfiguration::checkedReport(const std::string& callerName) {
  if (callerName.empty())
    throw Exception(at("stepCheckAdminStatus_validsettings_Execute") + "The caller's name is empty.");
  if (!mergedReport_)
    throw Exception("(" + callerName + ") The merged Rovio Report object is unassigned.");
  // Complete: every field the robot's firmware gives has a value.
  if (!rovioReportHasItsFirmwaresFields(*mergedReport_))
    throw Exception("(" + callerName + ") The merged Rovio Report is incomplete.");
  return *mergedReport_;
}

std::string TfrmWizardRovioConfiguration::homeSaveFailedText(int32_t responsesCode) {
  std::string details;
  // The lookup may raise for a code it does not know. Its message then takes the place of the
  // description, so the user still gets the full text with the code in it.
  try {
    details = rovioErrorCodeToDescription(responsesCode);
  } catch (const Exception& e) {
    details = e.Message;
  }
  return Format(
      "The home location save attempt failed.  Response code returned by Rovio(%d), details: %s.",
      {responsesCode, details});
}

// ---- pages ----

void TfrmWizardRovioConfiguration::wirePages() {
  wizPageWirelessAccessPoint->vsi_OnValidate = [](TObject*, TJvWizardCustomPage*) {
    return true;
  };
  // A false result keeps the user on this page. The save comes before true is returned, because
  // the pages that follow send their commands with the stored settings.
  wizPageEditConfiguration->vsi_OnValidate = [this](TObject*, TJvWizardCustomPage*) {
    // A form that is incomplete or holds an address part outside 0..255 is refused with the
    // one warning; the page stays and nothing is saved.
    if (!frameDeviceConfigEditor1->checkFieldValues()) return false;
    frameDeviceConfigEditor1->save();
    if (IPtr<IWizardAssistant> a = assistant()) a->clearStatusFromActivePage();
    currentDeviceAlias = Trim(frameDeviceConfigEditor1->txtDeviceAlias->GetText());
    return true;
  };

  TJvWizardInteriorPage* test = wizPageTestYourSettings.page;
  // The command is looked up when the page is shown, so that testCommandName_ is filled before a
  // test uses it. Command tables without an entry labelled "test" raise here, before anything is
  // sent.
  test->OnPage = [this, test](TObject*) {
    const TCommandDetails* command =
        getGlobalRobosapienCommands()->findCommandBySpecialUsageLabel("test");
    if (!command)
      throw Exception(at("wizPageTestYourSettingsvsi_DoTest") +
                      "Unable to find the \"Test Robot\" command.");
    testCommandName_ = command->name;
    if (IPtr<IWizardAssistant> a = assistant())
      for (const char* tab : ROVIO_TEST_CUSTOM_TABS) a->addCustomTab(test, tab, twiFailure);
  };
  test->vsi_DoTest = [this](TObject*) {
    // This is the one place that asks for the untest command. The flag, like the emptied tab
    // choice, has to be set before the run starts, as the run's steps read it.
    untest_ = true;
    customTabToSelect_.clear();
    runRobotCommand(testCommandName_);
  };

  TJvWizardInteriorPage* validate = wizpageValidateSettings_.page;
  validate->vsi_DoTest = [this](TObject*) { runMachine(statemValidateSettings_); };
  // This page has a time-out handler of its own, which also stops the time-out of a run that is
  // still busy, since the page has already been marked as timed out. It is set before the loop
  // below, which fills in the plain handler where none exists.
  validate->vsi_OnCompleted = [this, validate](TObject*, bool timedOut) {
    if (!timedOut) return;
    validate->SetCompletionStatus(twiTimeout);
    if (statemValidateSettings_->isBusy())
      if (IPtr<IRQS2_StateMachine> step = statemValidateSettings_->getIntfRequestStep())
        step->stopTimeOut();
  };
  TJvWizardInteriorPage* home = wizPageSaveHomeLocation_.page;
  home->vsi_DoTest = [this](TObject*) { runMachine(statemSaveHomeLocation_); };
  home->vsi_OnValidate = [](TObject*, TJvWizardCustomPage*) { return true; };
  for (TWizardStepPage* step : {&wizPageTestYourSettings, &wizpageValidateSettings_,
                                &wizPageSaveHomeLocation_}) {
    TJvWizardInteriorPage* page = step->page;
    // The check answers false each time, so these pages are not completed by being asked. They
    // finish through pageSucceeded, pageFailed or their time-out.
    step->page->vsi_CompletionCheck = [](TObject*) { return false; };
    if (!page->vsi_OnCompleted)
      page->vsi_OnCompleted = [page](TObject*, bool timedOut) {
        if (timedOut) page->SetCompletionStatus(twiTimeout);
      };
    step->subPages->cmdStartTest->OnClick = [this](TObject*) {
      if (IPtr<IWizardAssistant> a = assistant()) a->startTest();
    };
  }
  wizpageSuccess->OnPage = [this](TObject*) { setWizardSuccessfullyCompletedFlag(this, true); };
}

// ---- machines ----

void TfrmWizardRovioConfiguration::wireCommonHandlers(TVSI_StateMachine* machine) {
  machine->vsi_OnPreProcessFailure = [this, machine](TObject*, const IPtr<IErrorObject>& error,
                                                     bool& bPassErrorOnToActiveStep) {
    // The failure is dealt with completely in this handler, so it is not passed on to the active
    // step as well.
    bPassErrorOnToActiveStep = false;
    std::string message;
    if (error) error->getErrorMessage(message);
    int32_t status = 0;
    // The command machine's error text may carry the robot's HTTP status. The tab is chosen from
    // it before pageFailed runs; for the other machines the status is not looked for.
    if (machine == statemDoRobotCommand_ && rovioReplyStatusCodeOfErrorMessage(message, status))
      selectTabForStatus(status);
    pageFailed(error, true);
    // A child's failure ends the run that called it.
    TVSI_StateMachine* parent = machine == statemDoRobotCommand_ ? parentOfCommand_
                                : machine == statemGetFullRovioReport_ ? parentOfReport_
                                                                       : nullptr;
    // The parent is ended as a success because the page already shows the failure, and a failed
    // run would take this same path again. The isBusy test matters because the field keeps its
    // last value after that parent's run is over.
    if (parent && parent->isBusy()) parent->triggerSuccess(nullptr);
  };
  machine->vsi_OnBgException = [machine](TObject*, const Exception& E, bool& bRaiseException) {
    // The exception stops here and becomes a failure notification of the same machine, so a step
    // can simply raise when something is wrong.
    bRaiseException = false;
    // The error the exception carries (a time-out's keeps its flag), else one made of it.
    IPtr<IErrorObject> error;
    if (const auto* withError = dynamic_cast<const EHasErrorObject*>(&E))
      error = withError->getErrorObject();
    if (!error) exceptionToErrorObject(E, GENERAL_ERROR, error);
    machine->triggerFailureNotification(error);
  };
}

// Wires the run that opens the link, sends commandToSend_, undoes the test if asked, closes the
// link and reports. The same machine serves the test page and, as a child, the saving of the home
// location; untest_ and the requester socket make the difference between the two.
void TfrmWizardRovioConfiguration::wireCommandMachine() {
  TVSI_StateMachine* m = statemDoRobotCommand_;
  // An error the road answers (the robot refused the command) fails the page; the run ends.
  m->vsi_OnPreProcessResults = [this, m](TObject*, const IPtr<IPostMessageUserData>& intf)
      -> IPtr<IStateMachineStepResult> {
    IPtr<IErrorObject> error;
    // Anything but an error object is left to the active step by returning null. An HTTP job that
    // failed is not caught here; httpResultPassed deals with it in the step's own handler.
    if (!supportsErrorObject(intf, error)) return nullptr;
    std::string message;
    error->getErrorMessage(message);
    int32_t status = 0;
    // A text that holds a status code is made into the same HTTP_ERROR object that
    // httpResultPassed uses, so both kinds of refusal look alike on the page.
    if (rovioReplyStatusCodeOfErrorMessage(message, status)) {
      selectTabForStatus(status);
      error = httpErrorObject(message);
    }
    pageFailed(error, true);
    if (parentOfCommand_ && parentOfCommand_->isBusy()) parentOfCommand_->triggerSuccess(nullptr);
    // The status closes the run and says nothing about the command. The page has been failed
    // above, so the run itself needs no failure path.
    return m->buildPreProcessResults_stepresult(STEP_STATUS_SUCCEEDED);
  };
  // Runs however the run ended, a time-out included. Were untest_ left set, the next command, such
  // as saving the home location, would be followed by a camera movement.
  m->vsi_OnFinalization = [this](TObject*) {
    untest_ = false;
    timUntest->SetEnabled(false);
  };

  onExecute(stepStartSendCommands_dorobotcmd_, [this, m] {
    // The name is checked before the link is opened, so an empty command costs no connection.
    if (commandToSend_.empty())
      throw Exception(at("stepSendRobotCmd_dorobotcmd_Execute") + "The robot command name is empty.");
    road("stepStartSendCommands_dorobotcmd_Execute").startSendCommands(requesterOf(m));
  });
  onSimpleResult(stepStartSendCommands_dorobotcmd_,
                 [m](const IPtr<IAssociativeArray>& r) { checkedSimpleResult(m, r); });

  // The command's and the untest command's result: passed moves on, refused goes to the stop.
  const auto commandResult = [this, m](TObject*, const IPtr<IPostMessageUserData>& intf,
                                       TStateMachineStepStatus&, IPtr<IPostMessageUserData>&,
                                       IPtr<IErrorObject>&) {
    // A refused command goes to the stop step rather than ending the run, so that the link is
    // still closed. The untest step is skipped, as there is nothing to undo.
    if (httpResultPassed(intf))
      m->nextStep();
    else
      m->setActiveStep(stepStopSendCommands_dorobotcmd_);
  };
  onExecute(stepDoSendRobotCommand_dorobotcmd_, [this, m] {
    road("stepDoSendRobotCommand_dorobotcmd_Execute")
        .sendRobotCommandToRovio_direct(commandToSend_, requesterOf(m));
  });
  stepDoSendRobotCommand_dorobotcmd_->OnProcessResults = commandResult;

  // With untest_ set, the step just starts the timer and then waits; the timer sends the command,
  // whose answer comes back to commandResult. Otherwise the machine goes straight on to the stop
  // step.
  onExecute(stepUntestCommand_dorobotcmd_, [this, m] {
    if (untest_)
      timUntest->SetEnabled(true);
    else
      m->nextStep();
  });
  stepUntestCommand_dorobotcmd_->OnProcessResults = commandResult;
  timUntest->OnTimer = [this, m](TObject*) {
    // A TTimer keeps firing until it is disabled, so this makes it fire once for each untest.
    timUntest->SetEnabled(false);
    // The run may have ended or left this step during the wait. Sending then would move the camera
    // outside a test, and requesterOf raises when there is no run to answer to.
    if (!m->isBusy() || m->activeStep() != stepUntestCommand_dorobotcmd_) return;
    road("stepUntestCommand_dorobotcmd_Execute")
        .sendRobotCommandToRovio_direct("Camera_Down", requesterOf(m));
  };

  onExecute(stepStopSendCommands_dorobotcmd_, [this, m] {
    road("stepStopSendCommands_dorobotcmd_Execute").stopSendCommands(requesterOf(m));
  });
  // Unlike the start step, an error here is handed to the machine as a failure notification from
  // within the callback and is not raised.
  onSimpleResult(stepStopSendCommands_dorobotcmd_, [m](const IPtr<IAssociativeArray>& r) {
    bool errorOccurred = false;
    m->checkSimpleResult(r, errorOccurred, [m](const std::string& message, const std::string&) {
      m->triggerFailureNotification(IPtr<IErrorObject>(new TErrorObject(message)));
    });
  });

  onExecute(stepSuccess_dorobotcmd_, [this, m] {
    untest_ = false;
    // As a child, the machine answers its caller, and that simple result is what moves the calling
    // step on. Without a caller the run belongs to the test page, which is completed here;
    // pageSucceeded leaves alone a page that is no longer under test.
    const IPtr<ITinySocketEasyInterface_direct> parent = m->getRequesterSocket();
    if (parent) {
      // The calling machine goes on; its own page is not done yet.
      parent->sendSimpleResult(
          newSimpleResult_basic("Robot command successfully executed: " + commandToSend_));
    } else {
      pageSucceeded(nullptr);
    }
    m->triggerSuccess(nullptr);
  });
}

void TfrmWizardRovioConfiguration::requestStatusUpdate(TVSI_StateMachineStep* step) {
  if (!step)
    throw Exception(at("requestStatusUpdate") + "The state machine step is unassigned.");
  // The count includes the repeated requests of one run, so the status line shows that the wizard
  // is still working while reports come in incomplete.
  ++statusRequestCount_;
  setStatusText(Format("Requesting status update.  Update count: %d", {statusRequestCount_}),
                clBlack);
  road("requestStatusUpdate")
      .sendRobotCommandToRovio_direct("get_report", requesterOf(step->stateMachine()));
}

void TfrmWizardRovioConfiguration::wireFullReportMachine() {
  TVSI_StateMachine* m = statemGetFullRovioReport_;
  // Each run sees only the reports it fetched itself.
  m->vsi_OnInitialize = [this](TObject*) { mergedReport_ = nullptr; };
  onExecute(stepStartSendCommands_fullrovreport_, [this, m] {
    road("stepStartSendCommands_fullrovreport_Execute").startSendCommands(requesterOf(m));
  });
  onSimpleResult(stepStartSendCommands_fullrovreport_,
                 [m](const IPtr<IAssociativeArray>& r) { checkedSimpleResult(m, r); });

  TVSI_StateMachineStep* request = stepRequestStatusUpdate_fullrovreport_;
  onExecute(request, [this, request] { requestStatusUpdate(request); });
  request->OnProcessResults = [this, m, request](TObject*, const IPtr<IPostMessageUserData>& intf,
                                                 TStateMachineStepStatus&,
                                                 IPtr<IPostMessageUserData>&,
                                                 IPtr<IErrorObject>& errorObject) {
    const std::string failed =
        at("stepRequestStatusUpdate_fullrovreport_ProcessResults") +
        "The following error occurred while requesting a status report from Rovio: ";
    IPtr<IErrorObject> error;
    // An error the road answers and an error inside the HTTP job both end in an exception with the
    // same introduction. For the first kind the error object is filled in as well.
    if (supportsErrorObject(intf, error)) {
      std::string message;
      error->getErrorMessage(message);
      errorObject = IPtr<IErrorObject>(new TErrorObject(failed + message));
      throw Exception(failed + message);
    }
    IPtr<ICustomCommandJob_http> job;
    // A result that is no HTTP job is ignored, and the step goes on waiting for the report.
    if (!Supports<ICustomCommandJob_http>(intf, job)) return;
    if (job->getResponseErrorOccurred()) throw Exception(failed + job->getResponseErrorMessage());
    IPtr<IRovioReport> report(new TRovioReport(job->getResponseDocument()));
    // The first report becomes the base and later ones are merged into it. If the first answer
    // lacks some of the fields and the second brings them, the merged report is complete after two
    // requests.
    if (!mergedReport_)
      mergedReport_ = report;
    else
      mergedReport_->merge(report);
    if (rovioReportHasItsFirmwaresFields(*mergedReport_))
      m->nextStep();
    else
      // Asked again within the same step: the machine's 30 s run on from its first asking.
      requestStatusUpdate(request);
  };

  onExecute(stepStopSendCommands_fullrovreport_, [this, m] {
    road("stepStopSendCommands_fullrovreport_Execute").stopSendCommands(requesterOf(m));
  });
  onSimpleResult(stepStopSendCommands_fullrovreport_,
                 [m](const IPtr<IAssociativeArray>& r) { checkedSimpleResult(m, r); });

  stepSuccess_fullrovreport_->OnExecute = [this, m](TObject*) -> IPtr<IStateMachineStepResult> {
    // The report goes to the caller as the signal to continue. The calling steps do not read it
    // from there: onChildReport ignores the result and uses mergedReport_.
    if (const IPtr<ITinySocketEasyInterface_direct> parent = m->getRequesterSocket())
      parent->sendSimpleResult(mergedReport_);
    return stepSuccess_fullrovreport_->buildStepResult(IPtr<IPostMessageUserData>());
  };
}

// Wires a step that waits for the report machine. checkedReport is called for its checks alone: a
// missing or incomplete report raises, and the step does not move on. The lambda keeps the bare
// pointer callerName, so the text has to outlive the step, as a string literal does.
void TfrmWizardRovioConfiguration::onChildReport(TVSI_StateMachineStep* step,
                                                 const char* callerName) {
  onSimpleResult(step, [this, step, callerName](const IPtr<IAssociativeArray>&) {
    checkedReport(callerName);
    step->stateMachine()->nextStep();
  });
}

void TfrmWizardRovioConfiguration::wireValidateMachine() {
  TVSI_StateMachine* m = statemValidateSettings_;
  onExecute(stepRequestStatusUpdate_validsettings_,
            [this, m] { runChild(m, statemGetFullRovioReport_); });
  onChildReport(stepRequestStatusUpdate_validsettings_, "stepRequestStatusUpdate_validsettings_");

  TVSI_StateMachineStep* admin = stepCheckAdminStatus_validsettings_;
  onExecute(admin, [this, m] {
    if (rovioReportIsAdministrator(checkedReport("stepCheckAdminStatus_validsettings_"))) {
      m->nextStep();
      return;
    }
    MessageBox(0,
               std::string("The Rovio account you are currently logged in as does not have "
                           "administrator privileges.") +
                   CRLF +
                   "Please use the login details for the administrator account to complete this "
                   "wizard." +
                   CRLF + "Sending you back the login details entry step now.",
               "Administrator Privileges Required", MB_OK | MB_ICONWARNING);
    // The success path is used to go back, since it is the one that takes a destination page. The
    // run ends afterwards: the remaining checks have to wait for a new test with other login
    // details.
    pageSucceeded(wizPageEditConfiguration);
    m->triggerSuccess(nullptr);
  });
  // The administrator check asks nobody and thus expects no result. One that arrives all the same
  // points to a reply for the wrong step, and the exception makes that visible.
  onSimpleResult(admin, [](const IPtr<IAssociativeArray>&) {
    throw Exception(at("stepCheckAdminStatus_validsettings_ProcessSimpleResults") + "Not used");
  });

  onExecute(stepCheckHomeLocation_validsettings_, [this, m] {
    // A home location that is not set is no error here; both answers complete the page, and the
    // report decides which page comes next.
    if (rovioReportIsHomePositionSet(checkedReport("stepCheckHomeLocation_validsettings_")))
      pageSucceeded(wizpageSuccess);  // the home-location page is skipped
    else
      pageSucceeded(nullptr);  // on to the home-location page
    m->triggerSuccess(nullptr);
  });
  onExecute(stepSuccess_validsettings_, [this, m] {
    pageSucceeded(nullptr);
    m->triggerSuccess(nullptr);
  });
}

void TfrmWizardRovioConfiguration::wireSaveHomeMachine() {
  TVSI_StateMachine* m = statemSaveHomeLocation_;
  // The steps of this machine handle simple results only. A command job that arrives is therefore
  // sent back to the machine's own request step as a simple result holding the command's name, and
  // the job itself is discarded. Other results pass through unchanged, including the simple result
  // just sent.
  m->vsi_OnPreProcessResults = [m](TObject*, const IPtr<IPostMessageUserData>& intf)
      -> IPtr<IStateMachineStepResult> {
    IPtr<ICustomCommandJob> job;
    if (!Supports<ICustomCommandJob>(intf, job)) return nullptr;
    m->getIntfRequestStep()->sendResult(
        newSimpleResult_basic(job->getCustomCommandJobKeyFields().commandName));
    return m->buildPreProcessResults_stepresult(STEP_STATUS_DISCARD_RESULT);
  };
  onExecute(stepRequestStatusUpdate1_savehomeloc_,
            [this, m] { runChild(m, statemGetFullRovioReport_); });
  onChildReport(stepRequestStatusUpdate1_savehomeloc_, "stepRequestStatusUpdate1_savehomeloc_");

  onExecute(stepCheckDockedStatus_savehomeloc_, [this, m] {
    // The robot saves the place where it stands, so the run goes no further unless it is docked.
    if (rovioReportIsDocked(checkedReport("stepCheckDockedStatus_savehomeloc_"))) {
      m->nextStep();
      return;
    }
    // There is no error object, as nothing went wrong technically; the page fails without details.
    // The run is then closed as a success because the page already carries the outcome.
    pageFailed(nullptr, false);
    m->triggerSuccess(nullptr);
  });

  onExecute(stepSetHomeLocation_savehomeloc_, [this, m] {
    // The name is set directly because runRobotCommand would start a run without a caller. untest_
    // is false at this point, so no camera command follows this one.
    commandToSend_ = "Update_Home_Location";
    runChild(m, statemDoRobotCommand_);
  });
  // The child's answer just moves the machine on. Whether the location was really saved is decided
  // by the report requested next.
  onSimpleResult(stepSetHomeLocation_savehomeloc_,
                 [m](const IPtr<IAssociativeArray>&) { m->nextStep(); });

  // A second report is needed because the first was taken before the save. The report machine
  // empties mergedReport_ when it starts, so the check that follows cannot read the old values.
  onExecute(stepRequestStatusUpdate2_savehomeloc_,
            [this, m] { runChild(m, statemGetFullRovioReport_); });
  onChildReport(stepRequestStatusUpdate2_savehomeloc_, "stepRequestStatusUpdate2_savehomeloc_");

  onExecute(stepCheckHomeLocationStatus_savehomeloc_, [this, m] {
    IRovioReport& report = checkedReport("stepCheckHomeLocationStatus_savehomeloc_");
    if (rovioReportIsHomePositionSet(report)) {
      m->nextStep();
      return;
    }
    // The robot's own code from the report goes into the message: a value of 3 gives "Response
    // code returned by Rovio(3)" followed by its description.
    Variant responses;
    report.getVariable("responses", responses);
    pageFailed(IPtr<IErrorObject>(new TErrorObject(homeSaveFailedText(responses.AsInteger()))), true);
    m->triggerSuccess(nullptr);
  });
  // The home location is confirmed at this point, so the page completes and the wizard goes on to
  // the success page, which was added directly after this one.
  onExecute(stepSuccess_savehomeloc_, [this, m] {
    pageSucceeded(nullptr);
    m->triggerSuccess(nullptr);
  });
}
