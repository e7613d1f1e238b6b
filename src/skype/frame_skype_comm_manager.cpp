/*
 * Runs an application's Skype connection from one visual frame. The constructor builds the log
 * pages, the Skype component, the request result manager, the global comm manager and four state
 * machines, and binds handlers between them; WM_FRAMESTARTUP then subscribes the component and the
 * result manager to the comm manager. Component events start the machines or queue work for them,
 * and their steps send Skype commands through the comm manager and wait for the event that answers
 * them. The machines share the comm manager's current call and creation flag, so the environment
 * machine must have created the AP2AP application before a call can be prepared.
 */
#include "skype/frame_skype_comm_manager.h"

#include "foundation/logs/component_log.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/records/error_objects.h"
#include "foundation/records/identity_records.h"
#include "foundation/settings/command_line_args.h"
#include "plat/debug_output.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "plat/sync.h"
#include "requests/formatted_error_message.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"
#include "skype/datam_global.h"
#include "skype/skype_machine_building.h"
#include "skype/skype_event_accessors.h"
#include "skype/skype_vocabulary.h"
#include "transport/received_frame.h"
#include "vcl/dialogs.h"
#include "vcl/extctrls.h"
#include "vcl/named_child.h"

namespace {

const char* const kFrameWhere = "(TframeSkypeCommManager.";
const std::string kRule = "=============================";

// Closes the parenthesis that kFrameWhere opens: frameWhere("Create") gives
// "(TframeSkypeCommManager.Create) ", with a trailing space so that the message can follow
// directly.
std::string frameWhere(const std::string& method) { return kFrameWhere + method + ") "; }

}  // namespace

// Construction either completes or throws with the mutex handle closed. Subscribing is left to
// WMFrameStartUp, so after the constructor the comm manager exists but this frame's parties are
// not yet listening to it.
TframeSkypeCommManager::TframeSkypeCommManager(TComponent* AOwner) : TFrame(AOwner) {
  // The process ID in the name limits the rule to one process: two running copies of the program
  // use different names, while a second frame in the same process meets the name of the first.
  const std::string mutexName = IntToStr(int64_t(GetCurrentProcessId())) + "_" + ClassName();
  // FALSE leaves the mutex unowned. The existence of the name is what counts here, so the
  // constructor does not wait on it.
  mutex_ = CreateMutex(nullptr, FALSE, mutexName.c_str());
  // CreateMutex returns a valid handle even when the name is already taken, and only GetLastError
  // tells the two cases apart, so it has to be read before another API call can change it. The
  // extra handle is closed here because a constructor that throws does not get its destructor run.
  if (mutex_ && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex_);
    mutex_ = 0;
    throw Exception(
        frameWhere("Create") +
        "Only one instance of the Skype Comm Manager frame is allowed per application.");
  }
  try {
    // The embedded result manager asks for its Skype connections as it is made (from the
    // link's services the program's main handed down); the comm manager comes after it.
    makeComponents();
    // The order matters: the machines are placed on a tab and log to a memo that makeComponents
    // creates, and the component handlers start machines that have to exist before an event
    // arrives.
    makeMachines();
    bindComponentHandlers();
    pagMain->SetActivePage(tabSkypeLogs);
    IPtr<IManageRequestSteps> manager(
        static_cast<IManageRequestSteps*>(frameRequestResultManager1));
    // The global comm manager is created around the result manager first; the frame then keeps its
    // own reference to it, which DestroyContents must drop before finalizing the global one.
    initializeGlobalSkypeCommManager(manager);
    commManager_ = getGlobalSkypeCommManager();
  } catch (...) {
    // A frame that could not be made leaves the process free to make one.
    CloseHandle(mutex_);
    mutex_ = 0;
    throw;
  }
  SkypeComponent1->setNormDiagDebugFrame(frameMessageNormDiagError_skype);
  SetMessageHandler(WM_FRAMESTARTUP, &TframeSkypeCommManager::WMFrameStartUp);
}

// The mutex is held for the whole life of the frame and is not released in DestroyContents. Once
// this handle is closed the name is free, and the process can create another frame.
TframeSkypeCommManager::~TframeSkypeCommManager() {
  if (mutex_) CloseHandle(mutex_);
}

void TframeSkypeCommManager::DestroyContents() {
  // The machines and the controller hold the result manager: they go before it, and the comm
  // manager, which posts to it, goes first. The data module's memo sends through this frame's
  // result manager: it goes too.
  if (TdatamGlobal* module = getGlobalDataModule()) module->clearMainStreamMemo();
  if (commManager_) {
    // These two calls undo the two subscriptions made in WMFrameStartUp. The component is
    // registered by its window handle and the result manager by its object, so each needs its own
    // form of unsubscribeAll. The component is asked first because the start-up message may not
    // have come yet.
    if (SkypeComponent1 && SkypeComponent1->isSubscribed())
      commManager_->getSubscriberForms().unsubscribeAll(SkypeComponent1->getWindowHandle());
    commManager_->getSubscriberForms().unsubscribeAll(frameRequestResultManager1);
    // The frame's reference goes before the global one, so that this member does not keep the comm
    // manager alive past its finalization.
    commManager_.reset();
    finalizeGlobalSkypeCommManager();
  }
  // The controller points at the chat machine through vsi_StateMachine, so it is freed before that
  // machine is freed in the loop below.
  smcBuildChatMsgObj_->Free();
  smcBuildChatMsgObj_ = nullptr;
  // The list holds the addresses of the members, not their values, so the loop can both free a
  // machine and null the field that pointed to it. A machine added to makeMachines belongs in this
  // list too.
  for (TVSI_StateMachine** machine :
       {&statemPrepareSkypeEnvironment_, &statemCallIsRinging, &statemPrepareSkypeCallEnvironment,
        &statemBuildChatMsgObj_}) {
    (*machine)->Free();
    *machine = nullptr;
  }
  // The base class comes last because the machines freed above still refer to components of the
  // frame, the result manager among them.
  TFrame::DestroyContents();
}

// Parents are created before their children: the page control, then its tabs, then what the tabs
// hold. The fields set here are used by makeMachines and bindComponentHandlers, which have to run
// afterwards.
void TframeSkypeCommManager::makeComponents() {
  pagMain = newNamedChild<TPageControl>(this, this, "pagMain");
  pagMain->SetAlign(alClient);
  pagMain->SetTabPosition(tpRight);
  tabSkypeLogs = newTabSheet(this, pagMain, "tabSkypeLogs", "Skype Logs");
  tabRequestResultManager =
      newTabSheet(this, pagMain, "tabRequestResultManager", "Request Result Manager");
  // The command line and its check box in a row above the logs, which fill the rest.
  TPanel* commandRow = newNamedChild<TPanel>(this, tabSkypeLogs, "pnlSkypeCommand");
  commandRow->SetCaption("");
  commandRow->SetHeight(31);
  commandRow->SetAlign(alTop);
  txtSkypeCommand = newNamedChild<TEdit>(this, commandRow, "txtSkypeCommand");
  txtSkypeCommand->SetBounds(4, 5, 300, 21);
  txtSkypeCommand->SetText("GET AUDIO_IN");
  // The key is passed on by reference, which lets the handler swallow the keystroke by setting it
  // to zero.
  txtSkypeCommand->OnKeyPress = [this](TObject* s, char& key) { txtSkypeCommandKeyPress(s, key); };
  chkCommandID = newNamedChild<TCheckBox>(this, commandRow, "chkCommandID");
  chkCommandID->SetBounds(312, 7, 110, 17);
  chkCommandID->SetCaption("Command ID?");
  chkCommandID->SetChecked(true);
  chkCommandID->SetHint(
      "If checked, a randomly generated command ID will be prefixed to the command.");
  frameMessageNormDiagError_skype = new TframeMessageNormDiagError(this);
  frameMessageNormDiagError_skype->SetName("frameMessageNormDiagError_skype");
  frameMessageNormDiagError_skype->SetParent(tabSkypeLogs);
  frameMessageNormDiagError_skype->SetAlign(alClient);
  frameRequestResultManager1 = new TframeRequestResultManager(this, "frameRequestResultManager1");
  frameRequestResultManager1->SetParent(tabRequestResultManager);
  SkypeComponent1 = new TSkypeComponent(this);
  SkypeComponent1->SetName("SkypeComponent1");
}

// Creates the machines and their steps, then binds the handlers. newSteps receives the addresses
// of the step fields and fills them, so a bind function called before its newSteps would work on
// unset pointers. The order of a list is the order in which nextStep walks through it.
void TframeSkypeCommManager::makeMachines() {
  TWinControl* parent = tabRequestResultManager;
  statemPrepareSkypeEnvironment_ =
      newMachine(this, parent, "statemPrepareSkypeEnvironment_",
                 "Performs the tasks needed after we are authorized by Skype to prepare the Skype "
                 "environment for use",
                 30);
  statemPrepareSkypeEnvironment_->vsi_TraceStackChangeActiveStep = true;
  // The delete step stands behind the success step on purpose: nextStep does not lead to it in a
  // normal run. It is entered through setActiveStep when Skype refuses to create the application,
  // and it returns to the create step the same way.
  newSteps(this, statemPrepareSkypeEnvironment_,
           {{&stepCreateSkypeApp_prepSkypeEnv_, "stepCreateSkypeApp_prepSkypeEnv_", 0, ""},
            {&stepGetSkypeVersion_prepSkypeEnv_, "stepGetSkypeVersion_prepSkypeEnv_", 0, ""},
            {&stepInvalidWhatBugTest_, "stepInvalidWhatBugTest_", 0, ""},
            {&stepSuccess_prepSkypeEnv_, "stepSuccess_prepSkypeEnv_", 0,
             "The last step.  If we reach it then the Skype environment was successfully "
             "prepared."},
            {&stepDeleteApplication_prepSkypeEnv_, "stepDeleteApplication_prepSkypeEnv_", 0,
             "Called when create application fails.  Deletes the AP2AP application and goes back "
             "to the create application step."}});

  statemCallIsRinging = newMachine(
      this, parent, "statemCallIsRinging",
      "This state machine activates when an incoming call is detected.  It then grabs the call "
      "type, video status, and partner handle.",
      10);
  // This machine logs to the result manager's memo, so frameRequestResultManager1 must have been
  // created already.
  statemCallIsRinging->setMemoLog(frameRequestResultManager1->memoLog);
  newSteps(this, statemCallIsRinging,
           {{&stepGetCallType, "stepGetCallType", 3, ""},
            {&stepGetCallVideoStatus, "stepGetCallVideoStatus", 3, ""},
            {&stepGetCallPartnerHandle, "stepGetCallPartnerHandle", 3, ""},
            {&stepSuccess_callIsRinging, "stepSuccess_callIsRinging", 0,
             "If this step is reached then the state machine has been completed successfully."}});

  statemPrepareSkypeCallEnvironment =
      newMachine(this, parent, "statemPrepareSkypeCallEnvironment",
                 "Performs the tasks needed after a Skype call is in progress", 30);
  statemPrepareSkypeCallEnvironment->vsi_TraceStackChangeActiveStep = true;
  newSteps(
      this, statemPrepareSkypeCallEnvironment,
      {{&stepCheckForExistingAppStream_prepSkypeCallEnv_,
        "stepCheckForExistingAppStream_prepSkypeCallEnv_", 0,
        "Checks for an existing AP2AP stream before creating a new one"},
       {&stepCreateMainAppStream_prepSkypeCallEnv_, "stepCreateMainAppStream_prepSkypeCallEnv_", 0,
        "If the primary AP2AP stream has not been created, this step will do so"},
       {&stepSuccess_prepSkypeCallEnv_, "stepSuccess_prepSkypeCallEnv_", 0,
        "If we are here then the state machine that prepares the Skype call environment "
        "has succeeded."}});

  statemBuildChatMsgObj_ =
      newMachine(this, parent, "statemBuildChatMsgObj_",
                 "Builds an aggregate chat message object using a specified chat ID.", 5);
  // The prepare step has to stay first because it clears the message body and sets the ID that the
  // property steps ask about. The property steps between it and the success step fill one field
  // apiece.
  newSteps(this, statemBuildChatMsgObj_,
           {{&stepPrepare_buildchatmsg_, "stepPrepare_buildchatmsg_", 0, ""},
            {&stepGetChatName_buildchatmsg_, "stepGetChatName_buildchatmsg_", 0, ""},
            {&stepGetFromHandle_buildchatmsg_, "stepGetFromHandle_buildchatmsg_", 0, ""},
            {&stepGetFromDispName_buildchatmsg_, "stepGetFromDispName_buildchatmsg_", 0, ""},
            {&stepGetMsgType_buildchatmsg_, "stepGetMsgType_buildchatmsg_", 0, ""},
            {&stepGetBody_buildchatmsg_, "stepGetBody_buildchatmsg_", 0, ""},
            {&stepGetStatus_buildchatmsg_, "stepGetStatus_buildchatmsg_", 0, ""},
            {&stepGetTimestamp_buildchatmsg_, "stepGetTimestamp_buildchatmsg_", 0, ""},
            {&stepSuccess_buildchatmsg_, "stepSuccess_buildchatmsg_", 0,
             "State machine succeeded.  Publish the new chat message body object."}});

  smcBuildChatMsgObj_ =
      newNamedChild<TVSI_StateMachineController>(this, parent, "smcBuildChatMsgObj_");
  smcBuildChatMsgObj_->vsi_ExpiredTodoSeconds = 5;
  smcBuildChatMsgObj_->vsi_TimeOutSecsForBatchJobs = 0;
  // The controller feeds queued chat message IDs to this machine as its input variable, which
  // getChatMessageID reads back in the prepare step.
  smcBuildChatMsgObj_->vsi_StateMachine = statemBuildChatMsgObj_;

  bindEnvironmentMachine();
  bindRingingMachine();
  bindCallEnvironmentMachine();
  bindChatMachine();
}

// --- start-up, console, report ---

void TframeSkypeCommManager::WMFrameStartUp(TMessage&) {
  // A repeated start-up message is ignored; without this flag it would subscribe the component and
  // the result manager a second time.
  if (started_) return;
  started_ = true;
  // This comes before the subscriptions, so the comm manager already has its result manager when
  // the component begins to listen.
  commManager_->setRequestResultManager(
      IPtr<IManageRequestSteps>(static_cast<IManageRequestSteps*>(frameRequestResultManager1)));
  SkypeComponent1->subscribeToSkypeCommManager();
  // The result manager takes its messages on its stable window, and of the comm manager's
  // notifications it handles the Skype events only (a comm manager message or send result
  // posted to it would never release its object).
  commManager_->getSubscriberForms().subscribeStable(frameRequestResultManager1, WM_SKYPE_EVENT);
}

void TframeSkypeCommManager::setRRMEvents(TRRMEvents* events) {
  frameRequestResultManager1->setRRMEvents(events);
}

// Sends the typed command when Enter is pressed; other keys go through to the edit box unchanged.
// Spaces around the command are trimmed, so a line of blanks counts as empty and brings up the
// warning instead of a command.
void TframeSkypeCommManager::txtSkypeCommandKeyPress(TObject*, char& Key) {
  if (Key != '\r') return;
  // A zero key tells the VCL that the keystroke has been handled, so the single-line edit box does
  // not beep on Enter.
  Key = 0;
  const std::string command = Trim(txtSkypeCommand->GetText());
  if (command.empty()) {
    MessageDlg("Please enter a Skype command first.", mtWarning, {mbOK}, 0);
    return;
  }
  // With the box unchecked the command goes out with an empty ID, which leaves a reply nothing to
  // be matched by except its content.
  const std::string commandID = chkCommandID->Checked() ? createGUID() : std::string();
  std::string sent;
  commManager_->SendSkypeCommand(commandID, command, sent);
}

// Replaces whatever the caller's string held, because the first statement assigns and the later
// ones append. The logs of the message frame come first, then those of the result manager, between
// a BEGIN and an END line.
void TframeSkypeCommManager::getDiagnosticReport(std::string& text) {
  text = kRule + " ~~~BEGIN: " + ClassName() +
         " ========================\r\n\r\n    Date: " + DateTimeToStr(Now()) + "\r\n\r\n";
  text += std::string("~~~ ") + frameMessageNormDiagError_skype->ClassName() + "\r\n\r\n" +
          frameMessageNormDiagError_skype->getAllLogsText();
  text += std::string("~~~ ") + frameRequestResultManager1->ClassName() + "\r\n\r\n" +
          frameRequestResultManager1->getLogsAsText();
  text += kRule + " ~~~END: " + ClassName() + " ========================";
}

void TframeSkypeCommManager::addDiagnosticLine(const std::string& text) {
  frameMessageNormDiagError_skype->addDiagnosticMessage(text);
}

// Failure handler shared by the environment, ringing and call-environment machines. It writes the
// formatted error to the frame's error log and throws if either the machine or the error object is
// missing.
void TframeSkypeCommManager::doPostErrorMessage(TObject* machine,
                                                const IPtr<IErrorObject>& errorObject,
                                                bool& bPassErrorOnToActiveStep) {
  if (!machine)
    throw Exception(frameWhere("doPostErrorMessage") +
                    "The state machine (as object) is unassigned.");
  if (!errorObject)
    throw Exception(frameWhere("doPostErrorMessage") + "The error object is unassigned.");
  std::string text;
  buildFormattedErrorMessage(errorObject, text);
  frameMessageNormDiagError_skype->addErrorMessage(text);
  // Logging does not consume the error: the flag lets it go on to the step that is active.
  bPassErrorOnToActiveStep = true;
}

// --- the Skype component's events ---

void TframeSkypeCommManager::bindComponentHandlers() {
  // The handlers are assigned during construction, before WMFrameStartUp subscribes the component,
  // so they are in place for the first event the subscription brings.
  TSkypeComponent* c = SkypeComponent1;
  TExtendedResourceID local;
  // The resource ID is worked out once and captured by value, since the handlers run long after
  // this function has returned and its local variable is gone.
  getLocalExtendedResourceID(local);
  // A successful attachment starts the environment machine. A later attachment starts it again,
  // and the steps whose result the comm manager already holds then skip their command.
  c->vsi_OnSkypeAPIAttachSuccess = [this, local](TSkypeComponent*) {
    addDiagnosticLine("SKYPE COMPONENT: Skype API attachment succeeded.");
    statemPrepareSkypeEnvironment_->executeSkype(local, false, 0);
  };
  c->vsi_OnSkypeAPIPendingAuthorization = [this](TSkypeComponent*) {
    addDiagnosticLine("SKYPE COMPONENT: Waiting for authorization from the Skype API.");
  };
  c->vsi_OnSkypeAPIAttachmentRefused = [this](TSkypeComponent*) {
    addDiagnosticLine("SKYPE COMPONENT: Skype API attachment refused!");
  };
  c->vsi_OnSkypeAPINotAvailable = [this](TSkypeComponent*) {
    addDiagnosticLine("SKYPE COMPONENT: The Skype API is not available!");
  };
  c->vsi_OnSkypeAPIAvailable = [this](TSkypeComponent*) {
    addDiagnosticLine("SKYPE COMPONENT: Skype API has announced its availability.");
  };
  // Starts the ringing machine for the current call. If call 7 rings while the machine follows
  // call 5, call 7 is logged and dropped, not queued. The handler returns true on all its paths,
  // including those that ignore the call.
  c->vsi_OnCallIsRinging = [this, local](TSkypeComponent*, const IPtr<ISKD_CallStatus>& status) {
    addDiagnosticLine("SKYPE COMPONENT: Call is ringing.");
    const int32_t callID = status->getCallStatus().callID;
    // The ringing machine follows one call at a time, and only a call the comm manager took as
    // its current one can be answered.
    if (statemCallIsRinging->isBusy()) {
      addDiagnosticLine("SKYPE COMPONENT: Ringing call " + IntToStr(callID) +
                        " ignored: the ringing machine follows call " + IntToStr(ringingCallID_) +
                        ".");
      return true;
    }
    const TSkypeCall current = commManager_->getCurrentCall();
    if (current.callID != callID) {
      addDiagnosticLine("SKYPE COMPONENT: Ringing call " + IntToStr(callID) +
                        " ignored: it is not the current call (" + IntToStr(current.callID) + ").");
      return true;
    }
    // Both fields must be set before the machine starts: the first step sends its command with
    // ringingCallID_, and the replies are written into this snapshot of the current call.
    ringingCallID_ = callID;
    ringingCall_ = current;
    statemCallIsRinging->executeSkype(local, false, 0);
    return true;
  };
  c->vsi_OnCallInProgress = [this](TSkypeComponent* s, const IPtr<ISKD_CallStatus>& status) {
    return SkypeComponent1CallInProgress(s, status);
  };
  c->vsi_OnCallIsFinished = [this](TSkypeComponent*, const IPtr<ISKD_CallStatus>& status) {
    addDiagnosticLine("SKYPE COMPONENT: Call is finished.");
    // Only the end of the call whose stream the memo holds clears it.
    TdatamGlobal* module = getGlobalDataModule();
    // With a memo stored for call 12, the end of call 15 leaves it alone and the end of call 12
    // clears it. The module is tested first because there may be no global data module.
    if (module && status->getCallStatus().callID == module->getMainStreamCallID())
      module->clearMainStreamMemo();
    return true;
  };
  c->vsi_OnVideoHasStarted = [this](TSkypeComponent*, const IPtr<ISKD_CallVideoStatus>&) {
    addDiagnosticLine("SKYPE COMPONENT: Video has started.");
    return true;
  };
  c->vsi_OnChatMessageIDReceived = [this](TSkypeComponent*,
                                          const IPtr<ISKD_ChatMsgIDReceivedNotify>& notify) {
    // Message IDs are queued on the controller, unlike ringing calls, which are dropped while
    // their machine is busy. Several messages can therefore arrive while one is still being built.
    // The notification travels as plain user data and is turned back into its own type in
    // getChatMessageID.
    smcBuildChatMsgObj_->addTodoSkype(
        IPtr<IManageRequestSteps>(static_cast<IManageRequestSteps*>(frameRequestResultManager1)),
        IPtr<IPostMessageUserData>(notify.get()));
    return true;
  };
  c->vsi_OnAP2APStreamIsReady = [this](TSkypeComponent*,
                                       const IPtr<ISkypeCallEnvironmentIsReady>& ready) {
    frameRequestResultManager1->postFocusLogLine("AP2AP stream is ready, source string: " +
                                                 ready->getSkypeData()->getSourceString());
    return true;
  };
}

// Starts the call-environment machine unless default call setup is off, a run is already under
// way, or the call is not the comm manager's current one. It returns true in all of these cases,
// so the result does not tell whether a run was started.
bool TframeSkypeCommManager::SkypeComponent1CallInProgress(TSkypeComponent*,
                                                           const IPtr<ISKD_CallStatus>& status) {
  if (!commManager_->isDefaultCallSetupEnabled()) {
    postComponentDiagnosticMessage("New call in progress with default call setup disabled.",
                                   Name());
    return true;
  }
  const int32_t callID = status->getCallStatus().callID;
  if (statemPrepareSkypeCallEnvironment->isBusy()) {
    addDiagnosticLine("SKYPE COMPONENT: Call " + IntToStr(callID) +
                      " in progress ignored: the call environment is being prepared for call " +
                      IntToStr(callEnvironmentCallID_) + ".");
    return true;
  }
  if (commManager_->getCurrentCall().callID != callID) {
    addDiagnosticLine("SKYPE COMPONENT: Call " + IntToStr(callID) +
                      " in progress ignored: it is not the current call.");
    return true;
  }
  // Set before the run starts, because the machine compares finished calls with this ID and the
  // success step stores the memo under it. The busy check above keeps a second call from
  // overwriting it in the middle of a run.
  callEnvironmentCallID_ = callID;
  TExtendedResourceID local;
  getLocalExtendedResourceID(local);
  statemPrepareSkypeCallEnvironment->executeSkype(local, false, 0);
  return true;
}

// --- the environment machine ---

bool TframeSkypeCommManager::isSkypeAppCreatedOrDeletedEvent(const IPtr<ISkypeEvent>& event,
                                                             bool wantCreated,
                                                             const std::string& applicationName) {
  // Tells whether the event reports the wanted change, creation or deletion, of the named
  // application. Events of another kind give false, so a step can pass in whatever arrives. A
  // created or deleted event for a different application throws instead of being skipped, as does
  // a missing event, a missing comm manager or a blank name.
  const std::string at = frameWhere("isSkypeAppCreatedOrDeletedEvent");
  if (!event) throw Exception(at + "The Skype Event object is unassigned.");
  if (!commManager_) throw Exception(at + "The Skype Comm Manager object is unassigned.");
  if (Trim(applicationName).empty())
    throw Exception(at + "The desired Skype application name is empty.");
  std::string name;
  bool isCreated = false;
  IPtr<ISKD_SkypeApplicationCreated> created;
  IPtr<ISKD_SkypeApplicationDeleted> deleted;
  if (querySkypeEventData(event, created)) {
    name = created->getApplicationName();
    isCreated = true;
  } else if (querySkypeEventData(event, deleted)) {
    name = deleted->getApplicationName();
  } else {
    return false;
  }
  // SameText ignores case, so a name that comes back in different capitals still matches.
  if (!SameText(name, applicationName))
    throw Exception(at + "Unknown Skype application name: " + name);
  // A deleted event leaves isCreated false: with wantCreated true the result is false, and with
  // wantCreated false it is true.
  return isCreated == wantCreated;
}

void TframeSkypeCommManager::bindEnvironmentMachine() {
  TVSI_StateMachine* m = statemPrepareSkypeEnvironment_;
  // The state is cleared at the start of a run, so the outcome of an earlier run cannot be taken
  // for that of this one.
  m->vsi_OnInitialize = [this](TObject*) { commManager_->setSkypeEnvironmentState(nullptr); };
  m->vsi_OnPreProcessFailure = [this](TObject* s, const IPtr<IErrorObject>& e, bool& pass) {
    doPostErrorMessage(s, e, pass);
  };
  // Either step can be null, when no step is active or there was none before, so both names fall
  // back to "NIL".
  m->vsi_OnActiveStepChanged = [m](TObject*, TVSI_StateMachineStep* from) {
    OutputDebugString("%%%%% Testing step changed event.  Step about to be executed is: " +
                      (m->activeStep() ? m->activeStep()->Name() : std::string("NIL")) +
                      " from step: " + (from ? from->Name() : std::string("NIL")));
  };
  m->vsi_OnCompleted = [this](TObject*, bool bErrorOccurred, TStateMachineStepStatus,
                              const IPtr<IPostMessageUserData>&,
                              const IPtr<IErrorObject>& errorObject) {
    IPtr<IOperationState> state;
    newOperationState(state);
    // An error object counts as failure even when the flag is not set. The object is stored with
    // the state, and it may be null if the flag alone reported the error.
    if (bErrorOccurred || errorObject) {
      state->setState(OPERATION_STATE_FAILED);
      state->setErrorObject(errorObject);
    } else {
      state->setState(OPERATION_STATE_SUCCEEDED);
    }
    commManager_->setSkypeEnvironmentState(state);
  };

  // The create and delete steps form a recovery loop: a refused creation leads to the delete step,
  // and a successful deletion leads back here. The execution count is what ends the loop.
  onExecute(stepCreateSkypeApp_prepSkypeEnv_, [this, m] {
    TVSI_StateMachineStep* step = stepCreateSkypeApp_prepSkypeEnv_;
    // The runs of this step before this one (the step counts this entry before its handler).
    const int32_t count = step->executionCount() - 1;
    if (count > 1) {
      step->triggerFailureNotification(IPtr<IErrorObject>(new TErrorObject(
          "Skype AP2AP application creation failed and recovery efforts were ineffective.")));
      return;
    }
    if (commManager_->isSkypeApplicationCreated()) {
      m->nextStep();
      return;
    }
    commManager_->postLogDiagnostic(
        "INTERNAL: Creating the VOXHUB application.  Execution count: " + IntToStr(count));
    // Without a command ID: a refusal (541) must reach this step as a reply, and the comm
    // manager ends the request of a command ID that is answered with an error.
    std::string sent;
    commManager_->createSkypeApplication(SKYPE_APPLICATION_NAME, "", sent);
  });
  onSkypeResults(
      stepCreateSkypeApp_prepSkypeEnv_,
      [this, m](const IPtr<ISkypeEvent>& event, TStateMachineStepStatus&, IPtr<IErrorObject>&) {
        IPtr<ISKD_SkypeError> error;
        // Error 541 is the refusal and leads to the delete step. A created event sets the flag and
        // moves on; other events change nothing, and the step keeps waiting.
        if (isSkypeErrorNumber(event, 541, error)) {
          m->setActiveStep(stepDeleteApplication_prepSkypeEnv_);
        } else if (isSkypeAppCreatedOrDeletedEvent(event, true, SKYPE_APPLICATION_NAME)) {
          commManager_->setSkypeApplicationCreated(true);
          m->nextStep();
        }
      });

  onExecute(stepDeleteApplication_prepSkypeEnv_, [this] {
    commManager_->postLogDiagnostic("INTERNAL: DELETING the VOXHUB application.");
    std::string sent;
    commManager_->deleteSkypeApplication(SKYPE_APPLICATION_NAME, "", sent);
  });
  onSkypeResults(stepDeleteApplication_prepSkypeEnv_, [this, m](const IPtr<ISkypeEvent>& event,
                                                                TStateMachineStepStatus& status,
                                                                IPtr<IErrorObject>& errorObject) {
    IPtr<ISKD_SkypeError> error;
    // The same error number in answer to the deletion ends the run, as there is no further
    // recovery to try. Its error object is handed on as the reason for the failure.
    if (isSkypeErrorNumber(event, 541, error)) {
      status = STEP_STATUS_FAILED;
      errorObject = error->getErrorObject();
    } else if (isSkypeAppCreatedOrDeletedEvent(event, false, SKYPE_APPLICATION_NAME)) {
      // The flag has to be cleared before going back, because the create step skips its command
      // while the flag is set.
      commManager_->setSkypeApplicationCreated(false);
      m->setActiveStep(stepCreateSkypeApp_prepSkypeEnv_);
    }
  });

  onExecute(stepGetSkypeVersion_prepSkypeEnv_, [this, m] {
    // A version known from before makes the request needless, for instance when Skype attaches
    // again.
    if (commManager_->hasSkypeVersion()) {
      m->nextStep();
      return;
    }
    commManager_->postLogDiagnostic("INTERNAL: Request Skype version");
    std::string sent;
    commManager_->cmdGetSkypeVersion(m->getCurrentRequestID(), sent);
  });
  onSkypeResults(stepGetSkypeVersion_prepSkypeEnv_, [m](const IPtr<ISkypeEvent>& event,
                                                        TStateMachineStepStatus&,
                                                        IPtr<IErrorObject>&) {
    IPtr<ISKD_SkypeVersion> version;
    // The request went out with the machine's current request ID, so a version event that answers
    // someone else's command does not move this run on.
    if (querySkypeEventData(event, version) && version->getCommandID() == m->getCurrentRequestID())
      m->nextStep();
  });

  onExecute(stepInvalidWhatBugTest_, [this] {
    // The flag is reset first so that it reflects the answer to this test and not that of an
    // earlier run.
    commManager_->setInvalidWhatBugDetected(false);
    std::string sent;
    // Sent without a command ID, as in the create step, so that an error can reach the handler
    // below as a reply.
    commManager_->getAudioIn("", sent);
  });
  onSkypeResults(stepInvalidWhatBugTest_, [this, m](const IPtr<ISkypeEvent>& event,
                                                    TStateMachineStepStatus& status,
                                                    IPtr<IErrorObject>& errorObject) {
    IPtr<ISKD_AudioIn> audioIn;
    // A proper answer to the audio query shows that the error did not occur, so the run goes on
    // with the flag still false.
    if (isSkypeAudioIn(event, audioIn)) {
      m->nextStep();
      return;
    }
    IPtr<ISKD_SkypeError> error;
    // Events that are neither the audio answer nor an error are ignored. Of the errors, number 7
    // gets special handling below, and the others fail the run at once.
    if (!isSkypeErrorEvent(event, error)) return;
    if (error->getErrorNumber() != 7) {
      status = STEP_STATUS_FAILED;
      errorObject = error->getErrorObject();
      return;
    }
    // On a normal start error 7 sets the flag and the run still continues to success. When the
    // program was itself started as a restart, the same error fails the run, since the restart has
    // not helped.
    if (wasStartedAsRestart()) {
      status = STEP_STATUS_FAILED;
      errorObject = new TErrorObject(
          "Restarted the application to recover from a Skype Error 7 (Invalid What).  Recovery "
          "attempt failed.");
      return;
    }
    commManager_->setInvalidWhatBugDetected(true);
    m->nextStep();
  });

  // Nothing extra happens on success: the completion handler above records the outcome with the
  // comm manager.
  onSuccess(stepSuccess_prepSkypeEnv_, nullptr);
}

// --- the ringing machine ---

void TframeSkypeCommManager::bindRingingPropertyStep(
    TVSI_StateMachineStep* step, const char* propertyName,
    void (ISkypeCommManager::*command)(int32_t, const std::string&, std::string&)) {
  // Holding the name as std::string makes the comparisons below compare text; two const char
  // pointers would compare addresses.
  const std::string property = propertyName;
  // The command is a pointer to a member function, which lets one handler serve the three property
  // steps. The call ID is read when the step runs, not when it is bound, so it belongs to the call
  // being followed at that time.
  onExecute(step, [this, command] {
    std::string sent;
    (commManager_.get()->*command)(ringingCallID_, "", sent);
  });
  onSkypeResults(step, [this, property](const IPtr<ISkypeEvent>& event, TStateMachineStepStatus&,
                                        IPtr<IErrorObject>&) {
    // Only this run's own call moves it on.
    std::string value;
    if (!doGetSkypeCallPropertyValue(event.get(), property, ringingCallID_, value, true)) return;
    // Whatever is neither the type nor the video status is stored as the partner handle. A step
    // for a fourth property needs its own branch here, or it would overwrite that field.
    if (property == SKYPE_CALL_PROPERTY_TYPE)
      ringingCall_.callType = skypeCallTypeToEnum(value);
    else if (property == SKYPE_CALL_PROPERTY_VIDEO_STATUS)
      ringingCall_.videoStatus = skypeVideoStatusToObject(value);
    else
      ringingCall_.partnerHandle = value;
    statemCallIsRinging->nextStep();
  });
}

void TframeSkypeCommManager::bindRingingMachine() {
  statemCallIsRinging->vsi_OnPreProcessFailure = [this](TObject* s, const IPtr<IErrorObject>& e,
                                                        bool& pass) {
    doPostErrorMessage(s, e, pass);
  };
  bindRingingPropertyStep(stepGetCallType, SKYPE_CALL_PROPERTY_TYPE,
                          &ISkypeCommManager::cmdGetCallType);
  bindRingingPropertyStep(stepGetCallVideoStatus, SKYPE_CALL_PROPERTY_VIDEO_STATUS,
                          &ISkypeCommManager::cmdGetCallVideoStatus);
  bindRingingPropertyStep(stepGetCallPartnerHandle, SKYPE_CALL_PROPERTY_PARTNER_HANDLE,
                          &ISkypeCommManager::cmdGetCallPartnerHandle);
  // By now ringingCall_ holds the snapshot taken when the call rang plus the three values fetched
  // by the steps, and subscribers receive it as one event.
  onSuccess(stepSuccess_callIsRinging, [this] {
    commManager_->notifySubscribers("TframeSkypeCommManager.stepSuccess_callIsRingingExecute",
                                    IPtr<ISkypeEvent>(new TSkypeIncomingCallIsReady(ringingCall_)));
  });
}

// --- the call-environment machine ---

void TframeSkypeCommManager::bindCallEnvironmentMachine() {
  TVSI_StateMachine* m = statemPrepareSkypeCallEnvironment;
  m->vsi_OnPreProcessFailure = [this](TObject* s, const IPtr<IErrorObject>& e, bool& pass) {
    doPostErrorMessage(s, e, pass);
  };
  m->vsi_OnPreProcessResults = [this, m](TObject*, const IPtr<IPostMessageUserData>& result) {
    // The end of this run's own call ends the run (the call is gone); other calls do not.
    IPtr<ISkypeEvent> event;
    int32_t callID = -1;
    std::string status;
    // The order of the conditions matters: Supports fills the event, and the status check then
    // fills the call ID and status that the last two comparisons read. If call 9 finishes while
    // the run is for call 8, the run goes on.
    if (Supports(result, event) && isSkypeCallStatusChange(event, callID, status) &&
        status == SKYPE_CALL_STATUS_FINISHED && callID == callEnvironmentCallID_)
      m->triggerSuccess(nullptr);
    // An empty result is returned whether or not the run was ended, so this handler supplies no
    // step result of its own.
    return IPtr<IStateMachineStepResult>();
  };

  onExecute(stepCheckForExistingAppStream_prepSkypeCallEnv_, [this, m] {
    // Call preparation relies on the environment machine having created the application. If that
    // has not happened, the step throws before it sends a command.
    if (!commManager_->isSkypeApplicationCreated())
      throw Exception(frameWhere("stepCheckForExistingAppStream_prepSkypeCallEnv_Execute") +
                      "The Skype application has not been created yet.");
    // The stream list is requested only while the current call has no valid main stream ID;
    // otherwise the step has nothing to find out.
    if (isSkypeStreamIDInvalid(commManager_->getCurrentCall().mainAppStreamID)) {
      std::string sent;
      commManager_->getStreamsList(SKYPE_APPLICATION_NAME, m->getCurrentRequestID(), sent);
    } else {
      m->nextStep();
    }
  });
  onSkypeResults(
      stepCheckForExistingAppStream_prepSkypeCallEnv_,
      [m](const IPtr<ISkypeEvent>& event, TStateMachineStepStatus&, IPtr<IErrorObject>&) {
        IPtr<ISKD_StreamsListUpdate> list;
        // A list update moves the run on whatever it contains. The next step looks at the call's
        // stream ID again and connects if there is still none.
        if (isSkypeStreamsListUpdate(event, list)) m->nextStep();
      });

  onExecute(stepCreateMainAppStream_prepSkypeCallEnv_, [this, m] {
    // The call is fetched again instead of being kept from the previous step, since its stream ID
    // may have been set in the meantime.
    const TSkypeCall call = commManager_->getCurrentCall();
    if (isSkypeStreamIDInvalid(call.mainAppStreamID)) {
      std::string sent;
      commManager_->connectToRemoteApplication(SKYPE_APPLICATION_NAME, call.partnerHandle,
                                               m->getCurrentRequestID(), sent);
    } else {
      // The stream is there already: the success step stores it.
      m->nextStep();
    }
  });
  onSkypeResults(
      stepCreateMainAppStream_prepSkypeCallEnv_,
      [this, m](const IPtr<ISkypeEvent>& event, TStateMachineStepStatus&, IPtr<IErrorObject>&) {
        IPtr<ISKD_StreamsListUpdate> list;
        if (!isSkypeStreamsListUpdate(event, list)) return;
        std::string reason;
        // An update can arrive before the main stream is ready. The reason is then logged and the
        // step stays active, so a later update can still complete it.
        if (!commManager_->isMainAP2APStreamReady(reason)) {
          commManager_->postLogError(
              "Possibly benign error during main AP2AP stream check "
              "(isMainAP2APStreamReady): " +
              reason);
          return;
        }
        m->nextStep();
      });

  // Turns the call's stream ID into a resource ID, stores a memo that sends through the result
  // manager, and then tells subscribers that the call is ready. An invalid stream ID, or one that
  // converts to an empty resource ID, throws before anything is stored or announced.
  onSuccess(stepSuccess_prepSkypeCallEnv_, [this] {
    const TSkypeCall call = commManager_->getCurrentCall();
    const std::string at =
        frameWhere("stepCreateMainAppStream_prepSkypeCallEnv_vsi_OnProcessSkypeResults");
    if (isSkypeStreamIDInvalid(call.mainAppStreamID))
      throw Exception(at + "The Skype AP2AP main stream ID is empty.");
    TExtendedResourceID resourceID;
    skypeStreamIDToExtendedResourceID(call.mainAppStreamID, resourceID);
    if (isExtendedResourceIDEmpty(resourceID))
      throw Exception(at +
                      "The Skype AP2AP main stream ID converted to an empty extended "
                      "resource ID.");
    IPtr<ITinySocketInterface> carrier;
    // The result manager is asked for its socket interface, which becomes the carrier that the
    // memo sends through. Casting by way of IManageRequestSteps gives a definite path to
    // IInterface.
    Supports(
        static_cast<IInterface*>(static_cast<IManageRequestSteps*>(frameRequestResultManager1)),
        carrier);
    // The memo is stored under the call ID so that the finished handler can tell whose stream it
    // is. It goes in before the notification, so a subscriber that reacts at once already finds
    // it.
    if (TdatamGlobal* module = getGlobalDataModule())
      module->setMainStreamMemo(newTinySocketMemo(carrier, resourceID), callEnvironmentCallID_);
    commManager_->notifySubscribers("TframeSkypeCommManager.stepSuccess_prepSkypeCallEnv_Execute",
                                    IPtr<ISkypeEvent>(new TSkypeCallEnvironmentIsReady(call)));
  });
}

// --- the chat message machine ---

std::string TframeSkypeCommManager::getChatMessageID(TVSI_StateMachine* machine) {
  // Reads the message ID from the input variable that the controller gives the machine. It throws
  // if the machine was started without that variable or if the variable holds another kind of
  // object.
  const std::string at = frameWhere("getChatMessageID");
  if (!machine) throw Exception(at + "The state machine is unassigned.");
  if (!machine->variableExists(STATEMACHCONT_INPUT_VARNAME))
    throw Exception(at + "Unable to find the input variable in the state machine with the name: " +
                    STATEMACHCONT_INPUT_VARNAME);
  IPtr<ISKD_ChatMsgIDReceivedNotify> notify;
  if (!Supports(machine->getInputVarFromStateMachController(), notify))
    throw Exception(at + "The input variable is not an ISKD_ChatMsgIDReceivedNotify. object.");
  return notify->getChatMessageID();
}

// Binds one step that asks for a single property of the message and passes the answer to store.
// Adding a property takes a new step in makeMachines and one more call of this function with its
// own store.
void TframeSkypeCommManager::bindChatPropertyStep(
    TVSI_StateMachineStep* step, const char* propertyName,
    std::function<void(TSKDRec_ChatMessageBody& body, const std::string& value)> store) {
  const std::string property = propertyName;
  TVSI_StateMachine* m = statemBuildChatMsgObj_;
  onExecute(step, [this, m, property] {
    std::string sent;
    commManager_->cmdGetChatMessageProperty(chatMessageBody_.chatMessageID, property,
                                            m->getCurrentRequestID(), sent);
  });
  onSkypeResults(step, [this, m, property, store](const IPtr<ISkypeEvent>& event,
                                                  TStateMachineStepStatus&, IPtr<IErrorObject>&) {
    std::string value;
    // Request ID, message ID and property name are all passed to the check, so a reply to another
    // request or about another message leaves the step waiting.
    if (!isChatMessagePropertyReply(m->getCurrentRequestID(), chatMessageBody_.chatMessageID, event,
                                    value, property))
      return;
    // The value is stored before the step changes, so the next step and the final notification
    // find the body filled up to this point.
    store(chatMessageBody_, value);
    m->nextStep();
  });
}

void TframeSkypeCommManager::bindChatMachine() {
  TVSI_StateMachine* m = statemBuildChatMsgObj_;
  onExecute(stepPrepare_buildchatmsg_, [this, m] {
    // The member is reused for each message, so it is cleared first; otherwise values of the
    // previous message would remain until overwritten. The ID is set after the reset, which would
    // wipe it, and before nextStep, because the following steps send it.
    chatMessageBody_ = TSKDRec_ChatMessageBody();
    chatMessageBody_.chatMessageID = getChatMessageID(m);
    m->nextStep();
  });
  using Body = TSKDRec_ChatMessageBody;
  bindChatPropertyStep(stepGetChatName_buildchatmsg_, "CHATNAME",
                       [](Body& b, const std::string& v) { b.chatName = v; });
  bindChatPropertyStep(stepGetFromHandle_buildchatmsg_, "FROM_HANDLE",
                       [](Body& b, const std::string& v) { b.fromHandle = v; });
  bindChatPropertyStep(stepGetFromDispName_buildchatmsg_, "FROM_DISPNAME",
                       [](Body& b, const std::string& v) { b.fromDisplayName = v; });
  bindChatPropertyStep(stepGetMsgType_buildchatmsg_, "TYPE",
                       [](Body& b, const std::string& v) { b.messageType = v; });
  bindChatPropertyStep(stepGetBody_buildchatmsg_, "BODY",
                       [](Body& b, const std::string& v) { b.body = v; });
  // Status and timestamp are converted from Skype's text on arrival, while the other properties
  // are kept as the strings received.
  bindChatPropertyStep(stepGetStatus_buildchatmsg_, "STATUS", [](Body& b, const std::string& v) {
    b.status = stringToChatMessageStatus(v);
  });
  bindChatPropertyStep(stepGetTimestamp_buildchatmsg_, "TIMESTAMP",
                       [](Body& b, const std::string& v) { b.timestamp = skypeTimestampToSeconds(v); });
  onSuccess(stepSuccess_buildchatmsg_, [this] {
    // The event type carries a call along with its data. A chat message has none, so an
    // initialized empty call is passed in its place.
    TSkypeCall none;
    initSkypeCall(none);
    IPtr<ISkypeData> body(new TSKD_ChatMessageBody(chatMessageBody_));
    commManager_->notifySubscribers("TframeSkypeCommManager.stepSuccess_buildchatmsg_Execute",
                                    IPtr<ISkypeEvent>(new TSkypeEvent(body, none)));
  });
}
