/*
 * Builds three wizard forms that bring the Skype client into a usable state: one explains manual
 * authorization, one starts Skype, and one walks through closing, launching, attaching,
 * authorization, environment and version. The step pages work through handlers: a test starts
 * something, a completion check is asked whether it is done, and a completion handler sets the
 * page status. The checks read the global comm manager or look for Skype's window, so the forms
 * keep little state themselves. The detection wizard hands over to the other two by naming a
 * destination wizard and setting the call-wizard status. The path of the Skype program is shared
 * by the launch and detection forms.
 */
#include "skype/skype_detection_wizards.h"

#include <algorithm>

#include "foundation/settings/app_settings.h"
#include "foundation/settings/command_line_args.h"
#include "plat/debug_output.h"
#include "plat/known_folders.h"
#include "plat/paths.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "shellkit/wizard_assistant.h"
#include "skype/skype_client_finder.h"
#include "skype/skype_comm_manager_interface.h"
#include "vcl/dialogs.h"
#include "vcl/named_child.h"

namespace {

constexpr const char* kSkypeSection = "SKYPE_SECTION";
constexpr const char* kMinimumSkypeVersion = "4.1";
constexpr const char* kDetectionCaller = "(SKYPE DETECTION WIZARD)";

// What every wizard form of the three shares: the wizard's settings and the creating thread's
// identity in the debug output.
void setUpSkypeWizard(TJvWizardExtended* wizard) {
  wizard->vsi_AutoSwitchPageOnSuccess = true;
  wizard->vsi_AlwaysRequireSuccessBeforePageChange = false;
  wizard->vsi_AutomaticMode = false;
  OutputDebugString("Main thread ID is :" + IntToStr(int64_t(GetCurrentThreadId())) + ".");
}

// The "Skip This Step" boxes: their caption on one line.
constexpr int kSkipBoxWidth = 130;

// Without a comm manager the state reads as none, so the checks that use this need no null test of
// their own.
uint8_t attachState() {
  IPtr<ISkypeCommManager> manager = getGlobalSkypeCommManager();
  return manager ? manager->getAttachState() : SKYPE_ATTACH_STATE_NONE;
}

void finishPage(TJvWizardWelcomePage* page) {
  using enum TJvWizardButtonKind;
  page->SetVisibleButtons({bkBack, bkNext, bkFinish, bkCancel});
}

}  // namespace

// One path for the whole process, created on first use and returned by reference so that the
// finder can write straight into it. Whichever wizard looks for the program first spares the other
// the search.
std::string& skypeExecutablePath() {
  static std::string path;
  return path;
}

// ---- manual authorization ----

TfrmManualSkypeAuthorization::TfrmManualSkypeAuthorization(TComponent* AOwner)
    : TShellForm(AOwner) {
  SetName("frmManualSkypeAuthorization");
  SetCaption("Manual Skype Authorization");
  restorePositionAtStartUp_ = true;
  wizManualSkypeAuthorization = newWizard(this, this, "wizManualSkypeAuthorization");
  setUpSkypeWizard(wizManualSkypeAuthorization);
  addWelcomePage(wizManualSkypeAuthorization, "wizPageWelcome",
                 "Welcome to the Skype Authorization wizard",
                 "This wizard will help you solve any difficulties you may be having getting "
                 "Skype to Authorize us");
  addPlainPage(wizManualSkypeAuthorization, "wizPageSkypeOptionsScreen", "Skype Options Screen",
               "This step tells you how to get to the Skype Options screen");
  addPlainPage(wizManualSkypeAuthorization, "wizPageAdvancedOptions",
               "Skype Advanced Options Screen",
               "This step tells you how to get to the Skype Advanced Options screen");
  addPlainPage(wizManualSkypeAuthorization, "wizPageManageAPIAccessControl",
               "Manage API Access Control Screen",
               "This step will tell you how to open the Manage API Access Control screen");
  finishPage(addWelcomePage(wizManualSkypeAuthorization, "wizPageFinished", "Finished", ""));
}

void TfrmManualSkypeAuthorization::startUpForm() {
  wizManualSkypeAuthorization->SetActivePageIndex(0);
}

// ---- launch ----

TfrmWizardLaunchSkype::TfrmWizardLaunchSkype(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmWizardLaunchSkype");
  SetCaption("Run Skype");
  restorePositionAtStartUp_ = true;
  wizLaunchSkype = newWizard(this, this, "wizLaunchSkype");
  setUpSkypeWizard(wizLaunchSkype);
  prcSkype = new TJvCreateProcess(this);
  prcSkype->SetName("prcSkype");
  wizPageWelcome = addWelcomePage(wizLaunchSkype, "wizPageWelcome", "Run Skype", "");
  wizPageLaunchSkype = addStepPage(wizLaunchSkype, "wizPageLaunchSkype", "Launching Skype Now",
                                   "", true, 30, false);
  wizPageSuccess =
      addWelcomePage(wizLaunchSkype, "wizPageSuccess", "Success!", "Skype is now running");
  finishPage(wizPageSuccess);

  // The page pointer is copied here because the completion handler captures it by value; a
  // reference to this local would dangle once the constructor returns.
  TJvWizardInteriorPage* page = wizPageLaunchSkype.page;
  page->vsi_OnValidate = [](TObject*, TJvWizardCustomPage*) { return findSkypeWindowByClass() == 0; };
  page->vsi_DoTest = [this](TObject*) {
    // The path is read when the test runs, not when the form is built, because startUpForm may
    // fill it in between.
    prcSkype->SetApplicationName(skypeExecutablePath());
    prcSkype->SetCommandLine("");
    prcSkype->startProcess();
  };
  // A started process is not enough: the step is done when the comm manager reports a state above
  // "API not available", which shows that the client answers.
  page->vsi_CompletionCheck = [](TObject*) { return attachState() > SKYPE_ATTACH_STATE_API_NOT_AVAILABLE; };
  page->vsi_OnCompleted = [page](TObject*, bool timedOut) {
    // The state is read again because this handler also runs after a time-out. A time-out counts
    // as a failure here even if the state has become good by then.
    page->SetCompletionStatus(!timedOut && attachState() > SKYPE_ATTACH_STATE_API_NOT_AVAILABLE
                                  ? twiSuccess
                                  : twiFailure);
  };
}

void TfrmWizardLaunchSkype::startUpForm() {
  // The search is made only when no path is known yet. If it finds nothing the start-up raises, so
  // the launch step is not left to start a process with an empty name.
  if (skypeExecutablePath().empty()) findSkypeExecutablePath(skypeExecutablePath());
  if (skypeExecutablePath().empty())
    throw Exception(
        "(TfrmWizardLaunchSkype.WMAppStartup)\r\n --> The global Skype EXE location variable is "
        "empty.");
}

// ---- detection ----

TfrmWizardSkypeDetection::TfrmWizardSkypeDetection(TComponent* AOwner,
                                                   TSkypeDetectionAccount account)
    : TShellForm(AOwner), account_(std::move(account)) {
  SetName("frmWizardSkypeDetection");
  SetCaption("Skype Detection");
  SetBounds(0, 0, 760, 520);
  restorePositionAtStartUp_ = true;

  pnlButtons = addSkypeWizardButtonRow(this, this,
                                       {{&cmdGetSkype, "cmdGetSkype", "Get Skype Now"},
                                        {&cmdTechSupport, "cmdTechSupport", "Tech Support Forum"},
                                        {&cmdPrivacyOptions, "cmdPrivacyOptions",
                                         "Skype Privacy Options"},
                                        {&cmdAuthorize, "cmdAuthorize", "Authorize"}});

  wizSkypeDetection = newWizard(this, this, "wizSkypeDetection", &routeMap);
  setUpSkypeWizard(wizSkypeDetection);
  prcSkype = new TJvCreateProcess(this);
  prcSkype->SetName("prcSkype");

  wizPageWelcome = addWelcomePage(
      wizSkypeDetection, "wizPageWelcome", "Skype Detection Wizard",
      "This Wizard will guide you through the process of detecting Skype properly.");
  wizPageCloseSkypeFirst_ =
      addPlainPage(wizSkypeDetection, "wizPageCloseSkypeFirst_", "Close Skype Please",
                   "Shut down any currently running copies of Skype");
  chkSkipStep_closeskype = addControl<TCheckBoxExtended>(wizPageCloseSkypeFirst_,
                                                         "chkSkipStep_closeskype");
  chkSkipStep_closeskype->SetCaption("Skip This Step");
  // Below the page's header (70 px), which shows the page's title.
  chkSkipStep_closeskype->SetBounds(12, 78, kSkipBoxWidth, chkSkipStep_closeskype->Height());
  chkSkipStep_closeskype->vsi_DefaultValue = false;
  wizpageLaunchSkype4_ = addStepPage(wizSkypeDetection, "wizpageLaunchSkype4_", "Launch Skype",
                                     "This step will help you get Skype 4 started", true, 30, true);
  chkSkipThisStep_launchskype =
      addControl<TCheckBox>(wizpageLaunchSkype4_.page, "chkSkipThisStep_launchskype");
  chkSkipThisStep_launchskype->SetCaption("Skip This Step");
  chkSkipThisStep_launchskype->SetWidth(kSkipBoxWidth);
  // The box stays hidden here, and a hidden box does not count as checked, so the launch step runs
  // unless something makes the box visible.
  chkSkipThisStep_launchskype->SetVisible(false);
  wizPageDetectingSkype =
      addStepPage(wizSkypeDetection, "wizPageDetectingSkype", "Detecting Skype",
                  "Trying to find a running copy of Skype", true, 30, true);
  wizPageDetectingSkype.subPages->frameHelpTest->memoInstructions->SetHint(
      "remlink-skypewiz-detskype-test.rtf");
  wizPageDetectingSkype.subPages->frameHelpSuccess->memoInstructions->SetHint(
      "remlink-skypewiz-detskype-success.rtf");
  wizPageDetectingSkype.subPages->frameHelpTimeout->memoInstructions->SetHint(
      "remlink-skypewiz-detskype-timeout.rtf");
  wizPageDetectingSkype.subPages->frameHelpFailure->memoInstructions->SetHint(
      "remlink-skypewiz-detskype-failure.rtf");
  wizPageWaitingForAuthorization = addStepPage(
      wizSkypeDetection, "wizPageWaitingForAuthorization", "Waiting For Authorization",
      "Waiting for Skype to tell us we are authorized to interface with it", true, 30, true);
  wizpageValidateSkypeEnv = addStepPage(
      wizSkypeDetection, "wizpageValidateSkypeEnv", "Validate Skype Environment",
      "Make sure the Skype environment has been properly prepared", true, 30, true);
  wizPageSkypeVersionCheck = addStepPage(
      wizSkypeDetection, "wizPageSkypeVersionCheck", "Version Check",
      "Making sure you have the minimum required version of Skype", true, 30, true);
  wizPageSUCCESS = addWelcomePage(
      wizSkypeDetection, "wizPageSUCCESS", "SUCCESS!",
      "Skype has successfully been detected and is now available for use");
  finishPage(wizPageSUCCESS);
  // Wiring comes last because the handlers capture the pointers of pages created above.
  wireSteps();
}

TfrmWizardSkypeDetection::TfrmWizardSkypeDetection(TComponent* AOwner)
    : TfrmWizardSkypeDetection(AOwner, {"SKYPE_NAME_FOR_HUBRION", true}) {}

// Each entry carries the address of the form's own button field, and the new button is stored
// through it. The form can therefore set captions, visibility and click handlers on its fields as
// soon as this returns.
TPanel* addSkypeWizardButtonRow(TComponent* owner, TWinControl* form,
                                std::initializer_list<TSkypeWizardButton> buttons) {
  auto* panel = newNamedChild<TPanel>(owner, form, "pnlButtons");
  panel->SetAlign(alBottom);
  panel->SetCaption("");
  // The width is 7 pixels a character plus 12, but at least 75: "Authorize" has 9 characters and
  // gets exactly 75, "Get Skype Now" has 13 and gets 103.
  for (const TSkypeWizardButton& b : buttons) {
    *b.button = newNamedChild<TButton>(owner, panel, b.name);
    (*b.button)->SetCaption(b.caption);
    // As wide as its caption on one line needs, in the fonts a page may draw it with.
    (*b.button)->SetWidth(std::max(75, int(std::string_view(b.caption).size()) * 7 + 12));
    (*b.button)->SetAlign(alLeft);
  }
  return panel;
}

std::string skype4ProgramPath() {
  // The client is expected in a folder beside the running program: from "C:\Hub" this gives
  // "C:\Hub\Skype-4\Skype-4.exe", with or without a final backslash on the folder.
  return IncludeTrailingPathDelimiter(plat::exeFolder()) + "Skype-4\\Skype-4.exe";
}

std::string TfrmWizardSkypeDetection::skype4ProgramFile() const { return skype4ProgramPath(); }

std::string TfrmWizardSkypeDetection::launchCommandLine() const {
  // The settings supply the name, and a non-empty instance given on the command line replaces it
  // if the account allows that. With "one" stored and "two" on the command line the result is
  // "/username:two"; with no name at all it is empty, and Skype is started without the switch.
  std::string name = quickLoadIniVar(kSkypeSection, account_.iniKey, "");
  std::string instance;
  if (account_.skypeInstanceSwitch &&
      getCommandLineValue(CMD_LINE_PARAM_SKYPE_INSTANCE, instance) && !instance.empty())
    name = instance;
  return name.empty() ? "" : "/username:" + name;
}

void TfrmWizardSkypeDetection::startUpForm() {
  wizSkypeDetection->SetActivePageIndex(0);
}

void TfrmWizardSkypeDetection::evaluateAttachState(TJvWizardInteriorPage* page, bool timedOut,
                                                   uint8_t minimum) {
  // Turns the attach state into a page status for the detecting and waiting steps, which differ in
  // the minimum they ask for. An unusable API is dealt with first, since no further waiting on the
  // page would reach the minimum.
  IPtr<ISkypeCommManager> manager = getGlobalSkypeCommManager();
  if (manager->isSkypeAPIUnusable()) {
    page->SetCompletionStatus(twiFailure);
    // Only a refusal can be helped by the manual authorization wizard; for other unusable states
    // the failure set above stands.
    if (manager->getAttachState() != SKYPE_ATTACH_STATE_REFUSED) return;
    const TModalResult answer = MessageDlg(
        "Skype refused to authorize us.  I will now launch the Skype Manual Authorization wizard "
        "to help you solve this problem.",
        mtWarning, mbOKCancel, 0);
    if (answer == mrCancel) {
      page->SetCompletionStatus(twiUserCancelled);
      return;
    }
    // The destination is named before the status is set, because the status is what asks for the
    // call.
    wizSkypeDetection->setDestinationWizard(manualWizard_);
    page->SetCompletionStatus(twiCallWizard);
    return;
  }
  // Below the minimum, the status tells a wait that ran out from one that ended early with too low
  // a state.
  if (manager->getAttachState() < minimum)
    page->SetCompletionStatus(timedOut ? twiTimeout : twiFailure);
  else
    page->SetCompletionStatus(twiSuccess);
}

void TfrmWizardSkypeDetection::wireSteps() {
  wizPageWelcome->vsi_OnValidate = [](TObject*, TJvWizardCustomPage*) { return true; };

  // 1. Close Skype first.
  wizPageCloseSkypeFirst_->OnPage = [this](TObject*) {
    // The page counts as successful as soon as it is shown; what holds the user back is the
    // validation handler below.
    wizPageCloseSkypeFirst_->SetCompletionStatus(twiSuccess);
  };
  wizPageCloseSkypeFirst_->vsi_OnValidate = [this](TObject*, TJvWizardCustomPage*) {
    // Either no Skype window is found or the user has ticked the box; otherwise the message is
    // shown and False keeps the wizard on this page.
    if (findSkypeWindowByUnicodeClass() == 0 || chkSkipStep_closeskype->Checked()) return true;
    MessageBox(Handle(),
               "Skype is still running, please close it down first before proceeding.  If "
               "necessary use the Task Manager to stop it.",
               "Skype Is Still Running", MB_OK | MB_ICONWARNING);
    return false;
  };

  // 2. Launch Skype 4 under the account.
  TJvWizardInteriorPage* launch = wizpageLaunchSkype4_.page;
  // Captured by value in the handlers below, so each holds its own copy and the box is read at the
  // moment of asking.
  auto skipLaunch = [this] {
    return chkSkipThisStep_launchskype->Visible() && chkSkipThisStep_launchskype->Checked();
  };
  launch->vsi_DoTest = [this, skipLaunch](TObject*) {
    if (skipLaunch()) return;
    prcSkype->SetApplicationName(skype4ProgramFile());
    prcSkype->SetCommandLine(launchCommandLine());
    // A retry while the process started earlier is still running must not start it a second time,
    // so only a component in its ready state starts one.
    if (prcSkype->State() == psReady) prcSkype->startProcess();
  };
  launch->vsi_CompletionCheck = [skipLaunch](TObject*) {
    // A skipped launch is complete at once; otherwise the step waits for Skype's window, not
    // merely for the process to start.
    return skipLaunch() || findSkypeWindowByUnicodeClass() != 0;
  };
  launch->vsi_OnCompleted = [launch](TObject*, bool timedOut) {
    // The check is asked again through the page's own handler, so the result follows the same rule
    // as the wait, skipping included.
    launch->SetCompletionStatus(!timedOut && launch->vsi_CompletionCheck(launch) ? twiSuccess
                                                                                  : twiFailure);
  };

  // 3. Detecting Skype: the comm manager attaches to the client's API.
  TJvWizardInteriorPage* detect = wizPageDetectingSkype.page;
  detect->vsi_CompletionCheck = [](TObject*) {
    return attachState() > SKYPE_ATTACH_STATE_API_NOT_AVAILABLE;
  };
  detect->vsi_DoTest = [detect](TObject*) {
    // If the client already answers, attaching again is left out and the completion check ends the
    // step by itself.
    if (!detect->vsi_CompletionCheck(detect)) getGlobalSkypeCommManager()->initiateSkype(kDetectionCaller);
  };
  detect->vsi_OnCompleted = [this, detect](TObject*, bool timedOut) {
    // This gives the ordinary result first. After a time-out the lines below may replace it with a
    // call to the launch wizard, which needs a state still below "API available", a known program
    // path and a launch wizard; if one is missing, the result set here stays.
    evaluateAttachState(detect, timedOut, SKYPE_ATTACH_STATE_API_AVAILABLE);
    if (!timedOut) return;
    if (skypeExecutablePath().empty()) findSkypeExecutablePath(skypeExecutablePath());
    if (attachState() < SKYPE_ATTACH_STATE_API_AVAILABLE && !skypeExecutablePath().empty() &&
        launchWizard_) {
      wizSkypeDetection->setDestinationWizard(launchWizard_);
      detect->SetCompletionStatus(twiCallWizard);
    }
  };

  // 4. Waiting for the user to allow the program in the client.
  TJvWizardInteriorPage* waiting = wizPageWaitingForAuthorization.page;
  // Nothing is started here: the step just waits for the attach state to move past pending
  // authorization once the user has answered in Skype.
  waiting->vsi_DoTest = [](TObject*) {};
  waiting->vsi_CompletionCheck = [](TObject*) {
    return attachState() > SKYPE_ATTACH_STATE_PENDING_AUTHORIZATION;
  };
  waiting->vsi_OnCompleted = [this, waiting](TObject*, bool timedOut) {
    // Stricter than the detecting step: an available API is not enough here, the program must be
    // attached.
    evaluateAttachState(waiting, timedOut, SKYPE_ATTACH_STATE_ATTACHED);
  };

  // 5. The prepared environment.
  TJvWizardInteriorPage* env = wizpageValidateSkypeEnv.page;
  env->vsi_DoTest = [](TObject*) {};
  env->vsi_CompletionCheck = [](TObject*) {
    IPtr<IOperationState> state;
    IPtr<ISkypeCommManager> manager = getGlobalSkypeCommManager();
    // The operation must have set its state and finished, but need not have succeeded: a failed
    // preparation also ends the wait, and the completion handler tells the two apart.
    return manager && manager->getSkypeEnvironmentState(state) && state && !state->isPending();
  };
  env->vsi_OnCompleted = [this, env](TObject*, bool timedOut) {
    const char* prefix = "(TfrmWizardSkypeDetection.wizpageValidateSkypeEnvvsi_OnCompleted) ";
    IPtr<IOperationState> state;
    if (!getGlobalSkypeCommManager()->getSkypeEnvironmentState(state) || !state)
      throw Exception(std::string(prefix) +
                      "The operation that prepares the Skype environment did not set the "
                      "operation state yet.");
    if (state->isPending())
      throw Exception(std::string(prefix) +
                      "The operation that prepares the Skype environment is still in progress.");
    // Success is tested before the time-out flag, so a preparation that finished well counts even
    // if the page's time had run out.
    if (state->isSucceeded()) {
      env->SetCompletionStatus(twiSuccess);
      return;
    }
    env->SetCompletionStatus(timedOut ? twiTimeout : twiFailure);
    IPtr<IErrorObject> error;
    // Not every failed state need carry an error object, so the details are shown only when one
    // comes back.
    state->getErrorObject(error);
    if (error) wizpageValidateSkypeEnv.subPages->showErrorDetails(error);
  };

  // 6. The client's version.
  TJvWizardInteriorPage* version = wizPageSkypeVersionCheck.page;
  version->vsi_DoTest = [](TObject*) {};
  version->vsi_CompletionCheck = [](TObject*) {
    IPtr<ISkypeCommManager> manager = getGlobalSkypeCommManager();
    // The version arrives through the comm manager, so this step too has an empty test and just
    // waits for it.
    return manager && manager->hasSkypeVersion();
  };
  version->vsi_OnCompleted = [version](TObject*, bool timedOut) {
    IPtr<ISkypeCommManager> manager = getGlobalSkypeCommManager();
    if (!manager->hasSkypeVersion()) return;
    // The template variables are updated before the comparison, so they are refreshed whichever
    // status the check ends in.
    manager->updateSkypeTemplateVariables();
    IPtr<ISKD_SkypeVersion> stored = manager->getSkypeVersionData();
    if (stored && stored->greaterThanStored(kMinimumSkypeVersion))
      version->SetCompletionStatus(timedOut ? twiTimeout : twiFailure);
    else
      version->SetCompletionStatus(twiSuccess);
  };

  cmdAuthorize->OnClick = [this](TObject*) { authorizeClick(); };
}

void TfrmWizardSkypeDetection::authorizeClick() {
  // The waiting page is made current and its status cleared before the manual wizard is called, so
  // the user returns to a step without an old result. Without an assistant there is no call, and
  // the click just goes back to that page.
  wizSkypeDetection->SetActivePage(wizPageWaitingForAuthorization.page);
  wizPageWaitingForAuthorization.page->SetCompletionStatus(twiNone);
  IPtr<IWizardAssistant> assistant = wizSkypeDetection->wizardAssistant();
  if (assistant) assistant->callWizard(this, manualWizard_, true);
}
