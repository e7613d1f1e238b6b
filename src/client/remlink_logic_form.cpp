/*
 * Runs the client's logic form from start-up to shut-down. startUpForm opens the datasets and
 * starts a barrier; WM_GLOBAL_INITIALIZATION_COMPLETE, which a barrier time-out posts too, then
 * sets off a one-time chain that attaches to Skype, shows notices and wizards and starts two
 * monitors. A new chat message goes from the chat monitor into a queue, from there to a worker
 * thread that checks its author and body, and back through the request step subscribers to the
 * live-response monitor, which records the server. Controls are touched on the GUI thread, so the
 * worker reports its failures by posted message. shutDownForm takes things down in a fixed order
 * and does its work once per start-up.
 */
#include "client/remlink_logic_form.h"

#include <memory>

#include "client/curqs_form.h"
#include "client/dataset_manager_remlink.h"
#include "client/mini_nav_form.h"
#include "crossthread/pcs_errors.h"
#include "foundation/logs/component_log.h"
#include "foundation/logs/errors_log.h"
#include "foundation/messaging/application_closing.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/settings/app_settings.h"
#include "foundation/system/controls_windows.h"
#include "foundation/telepresence/authorization_answers.h"
#include "foundation/telepresence/telepresence_services.h"
#include "foundation/text/skype_data_fields.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "plat/thread.h"
#include "requests/formatted_error_message.h"
#include "requests/request_step_subscribers.h"
#include "requests/rqs_error_details.h"
#include "rtl/exception.h"
#include "rtl/strings.h"
#include "rtl/sysutils.h"
#include "shellkit/wizard_assistant.h"
#include "skype/frm_request_result_manager_for_skype.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_event_accessors.h"
#include "vcl/application.h"
#include "vcl/dialogs.h"

// Set at the end of the form's constructor and cleared in its destructor. The application's
// exception handler reads it to decide whether there is a form to report to.
TfrmMain* frmMain = nullptr;

namespace {

constexpr const char* kStartUp = "(TfrmMain.WMAppStartup) ";
constexpr const char* kChain = "(TfrmMain.WMGlobalInitComplete) ";
constexpr const char* kShutDown = "(TfrmMain.shutDownForm) ";
constexpr const char* kLive = "(TfrmMain.rqsProcessLiveAuthResponses) ";
constexpr const char* kChatWorker = "(TfrmMain.procsimProcessChatMsgNotificationsThreadExecute) ";

constexpr const char* kBarrierFailure =
    "(TfrmMain.WMGlobalInitComplete) Global initialization failed.  The following objects have "
    "not reported in yet: ";

// Two controls named A and B give "A, B", and an empty list gives an empty string.
std::string joinNames(const TDynamicWinControlsArray& controls) {
  std::string names;
  for (const TWinControl* control : controls)
    names += (names.empty() ? "" : ", ") + control->Name();
  return names;
}

}  // namespace

// The order of construction matters: a control needs its tab first, the monitors are bound once
// their step components exist, and the help panel needs the test tab. Nearly everything made here
// is owned by the form or held in one of its smart pointers.
TfrmMain::TfrmMain(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmMain");
  SetCaption(REMLINK_LOGIC_FORM_CAPTION);
  restorePositionAtStartUp_ = true;
  startUpOnActivate_ = true;
  OutputDebugString("Main thread ID is :" + std::to_string(GetCurrentThreadId()) + ".");
  PageControl1 = addControl<TPageControl>(this, "PageControl1");
  tabMain = newTabSheet(this, PageControl1, "tabMain", "Main");
  tabErrors = newTabSheet(this, PageControl1, "tabErrors", "Errors");
  tabRRM = newTabSheet(this, PageControl1, "tabRRM", "RRM");
  tabSkype = newTabSheet(this, PageControl1, "tabSkype", "Skype");
  tabRequestStepComponents =
      newTabSheet(this, PageControl1, "tabRequestStepComponents", "Request Step Components");
  memoLog = addControl<TMemo>(tabMain, "memoLog");
  memoErrors = addControl<TMemo>(tabErrors, "memoErrors");
  // The tabs fill the form, each log its tab.
  PageControl1->SetAlign(alClient);
  memoLog->SetAlign(alClient);
  memoErrors->SetAlign(alClient);
  // The result manager asks for its Skype connections as it is made: the program's main has
  // handed the link's services down before it made this form.
  frameRequestResultManager1 =
      addControl<TframeRequestResultManager>(tabRRM, "frameRequestResultManager1");

  rqsProcessChatMsgReceivedNotify = addControl<TRequestStepComponent>(
      tabRequestStepComponents, "rqsProcessChatMsgReceivedNotify");
  rqsProcessChatMsgReceivedNotify->vsi_Description =
      "Process incoming chat messages that contain responses to authorization requests";
  procsimProcessChatMsgNotifications = addControl<TProceduralCallSimulator>(
      tabRequestStepComponents, "procsimProcessChatMsgNotifications");
  rqsProcessLiveAuthResponses =
      addControl<TRequestStepComponent>(tabRequestStepComponents, "rqsProcessLiveAuthResponses");
  rqsProcessLiveAuthResponses->vsi_Description = "Process authorization responses";
  // Both request steps must exist by now, as their handlers are assigned at once. The chat
  // worker's handler is left to startUpForm, because it needs the notification queue.
  bindMonitors();
  errGlobal_ = addControl<TErrorReportRecoverComponent>(tabRequestStepComponents, "errGlobal_");
  errGlobal_->vsi_Report = [this](TObject* Sender, const IPtr<IUnhandledException>& report) {
    errGlobal_Report(Sender, report);
  };
  procsimProcessEmotivEvents =
      addControl<TProceduralCallSimulator>(tabRequestStepComponents, "procsimProcessEmotivEvents");
  procsimProcessEmotivEvents->OnThreadExecute = [](TProceduralCallSimulator*) {
    throw Exception(REMLINK_EMOTIV_EVENTS_NOT_IMPLEMENTED);
  };
  pendingRequests_ = std::make_unique<TPendingAuthReqsMachinery>(this, tabRequestStepComponents);
  // Shortcuts to components that pendingRequests_ has made with this form as owner; shutDownForm
  // cleans them up through these pointers.
  atismPendingReqAuths_OLDNEWS = pendingRequests_->atismPendingReqAuths_OLDNEWS;
  procsimProcessPendingAuthReqResponses = pendingRequests_->procsimProcessPendingAuthReqResponses;
  tabGlobalRequestResultManager = newTabSheet(this, PageControl1, "tabGlobalRequestResultManager",
                                              "Global Request Result Manager");
  testTab_ = std::make_unique<TRemlinkLogicTestTab>(this, PageControl1);
  tabOther = testTab_->tabOther;
  makeMenus();
  // Has to follow the making of testTab_, which is handed the help frame at the end of the method.
  makeWelcomeHelp();
  memoLog->Clear();
  SetMessageHandler(WM_GLOBAL_INITIALIZATION_COMPLETE, &TfrmMain::WMGlobalInitializationComplete);
  SetMessageHandler(WM_ERROR_TO_MAIN_FORM, &TfrmMain::WMErrorLog);
  // Set last, so that an exception during construction finds the pointer still null and is shown
  // directly, not passed to a half-built form.
  frmMain = this;
}

void TfrmMain::makeMenus() {
  MainMenu1 = new TMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  TMenuItem* root = MainMenu1->Items();
  mnuFile = addMenuItem(this, root, "mnuFile", "&File");
  mnuNew = addMenuItem(this, mnuFile, "mnuNew", "&New");
  mnuLoad = addMenuItem(this, mnuFile, "mnuLoad", "&Load");
  mnuSave = addMenuItem(this, mnuFile, "mnuSave", "&Save");
  mnuSaveAs = addMenuItem(this, mnuFile, "mnuSaveAs", "Save &As");
  mnuExit = addMenuItem(this, mnuFile, "mnuExit", "E&xit", [this] { Close(); });
  mnuWindow = addMenuItem(this, root, "mnuWindow", "&Window");
  mnuMiniNavigator = addMenuItem(this, mnuWindow, "mnuMiniNavigator", "Mini-Navigator", [this] {
    // Checked at the time of the click, because the navigator is handed in after the menu is made
    // and may be freed while the form lives on.
    if (miniNav_) miniNav_->Show();
  });
}

void TfrmMain::makeWelcomeHelp() {
  pnlPicture = addControl<TSeeThroughPanel>(tabMain, "pnlPicture");
  pnlPicture->SetAlign(alBottom);
  pnlPicture->SetCaption("");
  pnlPicture->SetGlyphStyle(fpTile);
  pnlPicture->SetBorderWidth(3);
  frameHelpInstructionsLite1 =
      addControl<TframeHelpInstructionsLite>(pnlPicture, "frameHelpInstructionsLite1");
  frameHelpInstructionsLite1->SetAlign(alClient);
  frameHelpInstructionsLite1->memoInstructions->SetHint(REMLINK_WELCOME_HELP_DOCUMENT);
  testTab_->setHelpFrame(frameHelpInstructionsLite1);
}

TfrmMain::~TfrmMain() {
  // Does nothing when closeForm has already run it, as shutDown_ is set by then.
  shutDownForm();
  // Compared first, so that destroying one form does not clear the pointer of another that has
  // been made since.
  if (frmMain == this) frmMain = nullptr;
}

void TfrmMain::traceStep(const std::string& line) {
  trace_.push_back(line);
  OutputDebugString(line);
}

// The first half of the start. The missing Skype manager form or dataset manager is traced and
// skipped, so those steps do not stop the rest. Attaching to Skype and starting the monitors wait
// for the barrier's message.
void TfrmMain::startUpForm() {
  const std::string s = kStartUp;
  shutDown_ = false;
  pendingRequests_->dropSnapshot();
  traceStep(s + "1. Started; window position restored.");

  if (skypeRequestResultManagerForm_) {
    makeFormAChildOf(skypeRequestResultManagerForm_, tabSkype, true);
    traceStep(s + "2. Skype request result manager docked.");
  } else {
    traceStep(s + "2. No Skype request result manager form: nothing docked.");
  }

  if (frmD_remlink) {
    frmD_remlink->initializeDatasets();
    traceStep(s + "3. Client datasets opened.");
  } else {
    traceStep(s + "3. No client dataset manager: no datasets opened.");
  }
  initializeAllWizards();
  traceStep(s + "4. Every wizard given its assistant.");

  // The barrier works with this form's window handle and result manager and calls back into the
  // form through the lambdas, so it must be released before the form goes; shutDownForm does that.
  createGlobalInitializationObjectObject(
      IPtr<IManageRequestSteps>(static_cast<IManageRequestSteps*>(frameRequestResultManager1)),
      Handle(), REMLINK_BARRIER_TIME_OUT_SECONDS, barrier_,
      [this](const std::string& msg) { frameRequestResultManager1->postFocusLogLine(msg); },
      nullptr,
      [this](TObject*, const TDynamicWinControlsArray& pending, bool& bDefaultErrorHandling) {
        onBarrierTimeOut(pending, bDefaultErrorHandling);
      });
  barrier_->waitForGlobalInitialization();
  traceStep(s + "5. Start-up barrier started (" + std::to_string(REMLINK_BARRIER_TIME_OUT_SECONDS) +
            " s).");
  // Needed before the chat monitor can do anything: its handler drops reports while this pointer
  // is null.
  chatNotifications_ = getGlobalChatMsgReceivedNotifyCollection();
  // The worker holds the queue itself and this form's window only as where its failures go.
  const IPtr<ISkypeChatMsgReceivedNotifyCollection> queue = chatNotifications_;
  // Read here on the form's own thread, so that the worker carries a plain value and does not call
  // Handle() on the form.
  const HWND window = Handle();
  procsimProcessChatMsgNotifications->OnThreadExecute = [queue,
                                                         window](TProceduralCallSimulator* self) {
    procsimProcessChatMsgNotificationsThreadExecute(self, *queue, window);
  };
  traceStep(s + "6. Chat notification queue fetched.");
  emotivEventProcessor_ = std::make_unique<TEmotivEventProcessor>();
}

// Passing null detaches the navigator. The notification request to the old form is withdrawn
// before the pointer changes, and the new form is asked for one, so that Notification can clear
// miniNav_ when that form is destroyed.
void TfrmMain::setMiniNavForm(TfrmMiniNav* form) {
  if (miniNav_) miniNav_->RemoveFreeNotification(this);
  miniNav_ = form;
  if (!miniNav_) return;
  miniNav_->FreeNotification(this);
  miniNav_->setCommandRequestResultManager(
      IPtr<IManageRequestSteps>(static_cast<IManageRequestSteps*>(frameRequestResultManager1)));
}

void TfrmMain::Notification(TComponent* AComponent, TOperation Operation) {
  TShellForm::Notification(AComponent, Operation);
  // Without this, the menu item, showError and shutDownForm would call into a freed form, since
  // their null checks would still pass.
  if (Operation == opRemove && AComponent == miniNav_) miniNav_ = nullptr;
}

void TfrmMain::onBarrierTimeOut(const TDynamicWinControlsArray& pending,
                                bool& bDefaultErrorHandling) {
  // The failure is the form's to show, and the chain runs all the same: without it the client
  // would never attach to Skype.
  bDefaultErrorHandling = false;
  // The names are kept for WMGlobalInitializationComplete, which takes a non-empty string as the
  // sign that the barrier failed.
  barrierFailure_ = joinNames(pending);
  // Posted, not called: the barrier's callback returns first, and the chain with its modal windows
  // then runs from the message loop, by the same handler as after a normal completion.
  PostMessage(Handle(), WM_GLOBAL_INITIALIZATION_COMPLETE, 0, 0);
}

void TfrmMain::WMGlobalInitializationComplete(TMessage&) {
  // The message may come twice, for instance from a time-out and a late completion, or when the
  // form is already going down; only the first one that arrives in a running form goes through.
  if (chainRun_ || shutDown_ || isApplicationClosing()) return;
  // Set before anything is shown. ShowMessage and the wizards run their own message loops, in
  // which a second message could otherwise start the chain again.
  chainRun_ = true;
  if (!barrierFailure_.empty()) {
    const std::string text = kBarrierFailure + barrierFailure_;
    traceStep(text);
    showError(text, "(GlobalInitialization)");
    ShowMessage(text);
  }
  runStartChain();
}

// The second half of the start, in numbered trace steps. A failed attach to Skype is logged and
// the chain goes on, so the wizards and monitors still get their turn.
void TfrmMain::runStartChain() {
  const std::string s = kChain;
  try {
    const bool broadcast = getGlobalSkypeCommManager()->initiateSkype(REMLINK_STARTUP_CALLER_LABEL);
    traceStep(s + "1. Attaching to Skype" + (broadcast ? " (discovery broadcast)." : "."));
  } catch (const std::exception& e) {
    traceStep(s + "1. Attaching to Skype failed: " + e.what());
    showError(e.what(), "(initiateSkype)");
  }
  showTwoAccountsNotice();
  if (startWizards_.empty()) {
    traceStep(s + "3. No Skype detection wizard was handed in: not shown.");
    traceStep(s + "4. No headset configuration wizard was handed in: not shown.");
  } else {
    // 3. the Skype detection wizard, 4. the headset configuration wizard unless the detection
    // was cancelled or it was completed before; a failure reaches the application's handler.
    runFirstRunWizardChain(startWizards_, [this, &s](size_t index, const std::string& line) {
      // The chain counts its wizards from 0 and the trace from 3, so index 0 is traced as step 3
      // and index 1 as step 4.
      traceStep(s + std::to_string(3 + index) + ". " + line);
    });
  }
  // A program closed while a wizard showed starts no monitor.
  if (shutDown_ || isApplicationClosing() || Application->Terminated()) {
    traceStep(s + "The program is closing: the monitors and the welcome page do not start.");
    return;
  }
  TExtendedResourceID chatResource;
  newLocalExtendedResourceID(chatResource);
  rqsProcessChatMsgReceivedNotify->executeSkype(chatResource, false);
  traceStep(s + "5. Chat-message monitor started.");
  TExtendedResourceID liveResource;
  newLocalExtendedResourceID(liveResource);
  // The step's execute handler subscribes its request ID, and that subscription is what lets the
  // worker's answers reach acceptAuthorizationResponse.
  rqsProcessLiveAuthResponses->executeRegular(
      IPtr<IManageRequestSteps>(static_cast<IManageRequestSteps*>(frameRequestResultManager1)),
      liveResource, true, false);
  traceStep(s + "6. Live-response monitor started.");
  if (showWelcomePage_) {
    showWelcomePage_();
    traceStep(s + "7. Welcome page shown.");
  } else {
    traceStep(s + "7. No main window: no welcome page.");
  }
}

// The modal result is only traced: however the user closes the notice, the chain continues. A
// notice that is missing or switched off is traced as well, so that the log accounts for step 2 in
// each case.
void TfrmMain::showTwoAccountsNotice() {
  const std::string s = kChain;
  if (!twoAccountsNotice_) {
    traceStep(s + "2. No two-accounts notice was handed in: not shown.");
    return;
  }
  if (!isDSAFormEnabled(twoAccountsNotice_)) {
    traceStep(s + "2. The two-accounts notice is not shown again (its box was ticked).");
    return;
  }
  traceStep(s + "2. Showing the two-accounts notice.");
  const int result = showDSAFormIfEnabled(twoAccountsNotice_, false);
  traceStep(s + "2. The two-accounts notice closed with modal result " + std::to_string(result) +
            ".");
}

// Wires the two ends of the answer path. The chat monitor turns Skype events into queued reports
// and starts the worker; the live-response step receives what the worker publishes. Both result
// handlers set the finished flag to false, which keeps the steps alive after each result.
void TfrmMain::bindMonitors() {
  rqsProcessChatMsgReceivedNotify->vsi_OnExecuteStep = [](const IPtr<IPostMessageUserData>&) {
    OutputDebugString("Authorization request response message monitor is starting.");
  };
  rqsProcessChatMsgReceivedNotify->vsi_OnProcessSkypeResults = [this](
                                                                   const IPtr<ISkypeEvent>& event,
                                                                   bool& bRequestStepFinished) {
    // The monitor lives until the program ends.
    bRequestStepFinished = false;
    // Skype announces a new chat message as its STATUS, unasked.
    IPtr<ISKD_ChatMsgIDReceivedNotify> report;
    if (!getChatMsgIDReceivedNotify(
            event, "(TfrmMain.rqsProcessChatMsgReceivedNotifyvsi_OnProcessSkypeResults)", report))
      return;
    // A report already queued is the same message told twice: one is enough.
    if (!chatNotifications_ || chatNotifications_->contains(report->getChatMessageID())) return;
    // Queued before the worker is started or woken. The other way round, the worker could find the
    // queue empty and go back to its idle wait with the report left lying.
    chatNotifications_->add(report->getChatMessageID(), report);
    // The worker starts with the first report and is woken for each one after it.
    try {
      procsimProcessChatMsgNotifications->start();
    } catch (const Exception& E) {
      // The report stays queued; the monitor lives on for the next one.
      showError(E.Message, "(" + E.ClassName() + ")");
    }
  };

  rqsProcessLiveAuthResponses->vsi_OnExecuteStep = [this](const IPtr<IPostMessageUserData>&) {
    getGlobalRequestStepSubscribers()->subscribe(
        rqsProcessLiveAuthResponses->getRequestID(),
        IPtr<IManageRequestSteps>(static_cast<IManageRequestSteps*>(frameRequestResultManager1)));
  };
  rqsProcessLiveAuthResponses->vsi_OnProcessResults = [this](const IPtr<IPostMessageUserData>& intf,
                                                             bool& bRequestStepIsFinished) {
    bRequestStepIsFinished = false;
    IPtr<ISkypeAuthorizationResponse> response;
    // Objects of other types that arrive at this step are ignored, and the step stays open.
    if (Supports<ISkypeAuthorizationResponse>(intf.get(), response))
      acceptAuthorizationResponse(response);
  };
  // Ends the subscription when the step finalizes by itself; shutDownForm also unsubscribes,
  // before it cleans the step up.
  rqsProcessLiveAuthResponses->vsi_OnFinalize = [this](bool) {
    getGlobalRequestStepSubscribers()->unsubscribe(rqsProcessLiveAuthResponses->getRequestID());
  };
}

// Sorts an answer into one of three outcomes. A refusal goes to the log, the error list and an
// alert; a grant from a server already listed is only logged; a grant from a new server adds it.
// It writes to the memos, so it must run on the GUI thread.
void TfrmMain::acceptAuthorizationResponse(const IPtr<ISkypeAuthorizationResponse>& response) {
  const std::string server = response->getServerName();
  const std::string value = response->getResponseValue();
  try {
    if (!authorizationAnswerGrantsAccess(value)) {
      const std::string text =
          "The remote server named " + server + " refused the access request: " + value;
      memoLog->Lines()->Add(kLive + text);
      showError(text, "(AuthorizationResponse)");
      showTelepresenceAlerts(text);
      return;
    }
    // Keeps a repeated grant from adding the same server a second time.
    if (frmD_remlink->isRemoteServer(server)) {
      memoLog->Lines()->Add(kLive + std::string("Already listed: ") + server);
      return;
    }
    frmD_remlink->AddRemoteServer(server, true);
    memoLog->Lines()->Add(kLive + std::string("Access granted: ") + server);
  } catch (const Exception& E) {
    // One answer that cannot be recorded must not end the monitor.
    showError(E.Message, "(AuthorizationResponse)");
  }
}

// The common end of the form's error paths: the text goes to the Errors tab and, when a navigator
// is attached, to its command display too. It touches controls, so code on the worker thread must
// post WM_ERROR_TO_MAIN_FORM instead. A posted failure reads "(WMErrorLog) " followed by its text.
void TfrmMain::showError(const std::string& text, const std::string& className) {
  memoErrors->Lines()->Add(className + " " + text);
  if (miniNav_) miniNav_->commands().showError(text, className);
}

// One turn of the chat worker, handling at most one report. It is static and gets the queue and
// the window handle as arguments, so it does not depend on the form object. A report that fails is
// announced and not put back in the queue.
void TfrmMain::procsimProcessChatMsgNotificationsThreadExecute(
    TProceduralCallSimulator* simulator, ISkypeChatMsgReceivedNotifyCollection& queue,
    HWND errorWindow) {
  const IPtr<ISKD_ChatMsgIDReceivedNotify> report = queue.takeFirst();
  if (!report) {
    // The GUI thread's start() for a new report, and the shut-down, end the wait at once.
    if (!simulator->isShuttingDown())
      MsgWaitForMultipleObjects(0, nullptr, FALSE, REMLINK_CHAT_WORKER_IDLE_MS, QS_ALLINPUT);
    return;
  }
  try {
    processChatMsgNotification(simulator, report);
  } catch (const EPCSWorkerThreadAbort&) {
    // The simulator is shutting down: the worker's own end.
    throw;
  } catch (const Exception& E) {
    // While closing, a failure is most likely a result of the closing itself, and the window that
    // would receive the text is about to go.
    if (simulator->isShuttingDown() || isApplicationClosing()) return;
    const std::string text = kChatWorker + std::string("Chat message ") +
                             report->getChatMessageID() + ": " + E.ClassName() + ": " + E.Message;
    OutputDebugString(text);
    // The memo belongs to the GUI thread, so the text travels as a posted object; WMErrorLog takes
    // it over there and shows it.
    PostMessageWithUserDataIntf(errorWindow, WM_ERROR_TO_MAIN_FORM, POSTED_WPARAM_INTERFACE,
                                IPtr<IPostMessageUserData>(new TPostMessageUserData(text)));
  }
}

// Narrows down in steps: first the author, then whether that author has a pending request, and
// only then the body. Chat from other people therefore costs no body query. The queries block,
// each with its own time-out, so this must stay off the GUI thread.
void TfrmMain::processChatMsgNotification(TProceduralCallSimulator* simulator,
                                          const IPtr<ISKD_ChatMsgIDReceivedNotify>& report) {
  auto* curqs = dynamic_cast<TfrmCURQS*>(getGlobalCURQSForm());
  if (!curqs)
    throw Exception(kChatWorker +
                    std::string("The commonly used request steps form is unassigned."));
  if (!frmD_remlink)
    throw Exception(kChatWorker + std::string("The client dataset manager is unassigned."));
  const std::string chatMessageID = report->getChatMessageID();
  const std::string author = Trim(curqs->wrapsim_getChatMessageAuthor(
      simulator, chatMessageID, REMLINK_CHAT_QUERY_TIME_OUT_SECONDS));
  // The author is trimmed first, so one made up of blanks raises as well; an empty name could not
  // be matched with a request.
  if (author.empty()) throw Exception(kChatWorker + std::string("The chat author field is empty."));
  // The pending requests are the GUI thread's table: the worker asks for the names through the
  // thread-safe step, which also lets an expired request go.
  const TDynamicStringArray pending =
      frmD_remlink->wrapsim_CheckForPendingAuthReqs(simulator, REMLINK_CHAT_QUERY_TIME_OUT_SECONDS);
  bool isPending = false;
  // AnsiSameText ignores case, so a request to "Server1" is matched by a message from "SERVER1".
  for (const std::string& server : pending) isPending = isPending || AnsiSameText(server, author);
  if (!isPending) return;
  const std::string body = curqs->wrapsim_getChatMessageBody(simulator, chatMessageID,
                                                             REMLINK_CHAT_QUERY_TIME_OUT_SECONDS);
  TDynamicNameValuePairArray fields;
  parseSkypeDataFields(body, fields);
  for (const TNameValuePair& field : fields) {
    // The first field of this name decides: it is published and the method returns, so later ones
    // in the same body are not looked at. A body without the field publishes nothing.
    if (field.name != AUTH_RESPONSE_FIELD_NAME) continue;
    TExtendedResourceID resource;
    getLocalExtendedResourceID(resource);
    // Hands the answer to the subscribed steps; the form's live-response monitor takes it up in
    // its results handler, where the controls and tables may be used.
    getGlobalRequestStepSubscribers()->notifySubscribers(
        resource, IPtr<IPostMessageUserData>(new TSkypeAuthorizationResponse(
                      chatMessageID, author, report, body, field.value)));
    return;
  }
}

void TfrmMain::WMErrorLog(TMessage& Message) {
  if (isApplicationClosing()) {
    // Dropped, its object released with it.
    IPtr<IPostMessageUserData> dropped;
    postedMessageToUserDataIntf(Message, dropped);
    return;
  }
  // Takes over the object that came with the message, so it is released when obj goes out of
  // scope. The last argument is the error text for a message that carries none.
  const IPtr<IPostMessageUserData> obj =
      takePostedObject(Message, WM_ERROR_TO_MAIN_FORM,
                       "(TfrmMain.errorLog) Received interface pointer was unassigned.");
  std::string text;
  TbuildFormattedErrorMessage(obj, text);
  showError(text, "(WMErrorLog)");
}

// Works on a clone because E is const, while the error-details call takes an object it can change;
// the message is therefore read from the clone after that call. The report then comes back through
// errGlobal_, whose handler calls errGlobal_Report.
void TfrmMain::handleApplicationException(const Exception& E) {
  std::unique_ptr<Exception> error = E.Clone();
  processRequestStepErrorDetails(Handle(), *error);
  postUnhandledException(error->Message, errGlobal_, nullptr);
}

void TfrmMain::errGlobal_Report(TObject*, const IPtr<IUnhandledException>& report) {
  std::string text;
  report->getErrorMessage(text);
  ShowErrorMessage(text, false);
  frameRequestResultManager1->postFocusLogLine(text);
  // The error list shows the class of the original exception in front of the text, as in "(EAbort)
  // UNHANDLED EXCEPTION: ...".
  showError("UNHANDLED EXCEPTION: " + text, "(" + report->getObjectInstance()->ClassName() + ")");
}

// The argument plays no part: closing shuts the form down either way.
void TfrmMain::closeForm(bool) { shutDownForm(); }

// Undoes the start-up in dependency order: monitors first, so that no new reports arrive, then the
// worker, then the queue it reads, and last the barrier. startUpForm clears the flag again.
void TfrmMain::shutDownForm() {
  if (shutDown_) return;
  // Set before the work begins, so that a nested call returns at once and a late initialization
  // message no longer starts the chain.
  shutDown_ = true;
  traceStep(std::string(kShutDown) + "Shutting down.");
  // The monitors let go of their step managers (this form's result manager goes with the form)
  // and the live-response step of its subscription.
  const std::string liveRequestID = rqsProcessLiveAuthResponses->getRequestID();
  if (!liveRequestID.empty()) getGlobalRequestStepSubscribers()->unsubscribe(liveRequestID);
  rqsProcessLiveAuthResponses->cleanUp();
  rqsProcessChatMsgReceivedNotify->cleanUp();
  // The dormant machine too, should anything have run it.
  atismPendingReqAuths_OLDNEWS->cleanUp();
  // The worker ends before the queue is let go (it holds its own reference meanwhile); the
  // dormant simulators end too, should anything have started them.
  for (TProceduralCallSimulator* simulator :
       {procsimProcessChatMsgNotifications, procsimProcessPendingAuthReqResponses,
        procsimProcessEmotivEvents}) {
    // Each simulator has its own try block, so that one that fails to stop does not keep the
    // others from being stopped or the rest of the shut-down from running.
    try {
      simulator->cleanUp();
    } catch (const Exception& E) {
      OutputDebugString(std::string(kShutDown) + E.Message);
    }
  }
  chatNotifications_ = nullptr;
  // The driving screen's commands no longer run on this form's result manager.
  if (miniNav_) miniNav_->setCommandRequestResultManager(nullptr);
  emotivEventProcessor_.reset();
  pendingRequests_->dropSnapshot();
  // The barrier lets go of this form's result manager, which goes with the form.
  IPtr<IShutdownNotification> barrier;
  // The barrier is told to shut down before the reference is dropped; dropping it alone would not
  // stop the barrier if something else still held it.
  if (Supports<IShutdownNotification>(barrier_.get(), barrier)) barrier->notifyShutdown();
  barrier_ = nullptr;
}

// The handler captures nothing and looks frmMain up when an exception arrives, so it can be
// installed before the form exists and keeps working after the form is gone; in both cases the
// message is simply shown.
void installRemlinkExceptionHandler() {
  Application->OnException = [](TObject*, const Exception& E) {
    // Nothing is reported once the program is on its way out.
    if (isApplicationClosing() || Application->Terminated()) return;
    try {
      if (frmMain) {
        frmMain->handleApplicationException(E);
      } else {
        ShowErrorMessage(E.Message, false);
      }
    } catch (const std::exception& failure) {
      // The handler's own failure must not end in the loop's dialog.
      OutputDebugString(std::string("(installRemlinkExceptionHandler) Reporting an exception "
                                    "failed: ") +
                        failure.what() + " (reporting: " + E.Message + ")");
    }
  };
}
