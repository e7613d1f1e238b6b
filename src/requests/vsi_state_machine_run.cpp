// One run of the machine: execute, step changes, the routing of what the run's request step
// delivers, completion, child runs and runs for worker threads.
#include "foundation/logs/component_log.h"
#include "foundation/records/exception_classes.h"
#include "foundation/text/vigenere_cipher.h"
#include "foundation/text/vocabulary.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "requests/finished_procedural_call.h"
#include "requests/global_skype_rrm.h"
#include "requests/procedural_call_parms_threadsafe.h"
#include "requests/request_step.h"
#include "requests/request_table.h"
#include "requests/rqs2_thread_safe_request_step.h"
#include "requests/state_machine_completed.h"
#include "requests/vsi_state_machine.h"
#include "rtl/auto_reset.h"
#include "rtl/sysutils.h"
#include "transport/ccj_messages.h"
#include "transport/pipe_message_kinds.h"
#include "transport/received_frame.h"
#include "vcl/wizard.h"

namespace {

// Used when doExecute() builds its own parameters object because no worker thread supplied one;
// 3000 is three seconds.
constexpr int32_t kParmsLockTimeOutMs = 3000;

// Takes null because the trace lines below can run with no active step: finalize() sets
// activeStep_ to null.
std::string stepNameOf(TVSI_StateMachineStep* step) {
  return step ? step->Name() : std::string("(unassigned)");
}

// Looks the global manager up afresh for each Skype run and raises instead of returning null, so
// executeSkype() can use the result unchecked. The two errors separate a manager that was not set
// from one that is set but lacks the request step interface.
IPtr<IManageRequestSteps> validateSkypeManagerForExecute() {
  IPtr<IInterface> reference = getGlobalSkypeRequestStepManager();
  if (!reference)
    throw Exception(std::string("(TVSI_StateMachine.validateSkypeRequestStepManager:: ") +
                    "executeSkype" + ") " +
                    "The global Skype Request Step Manager has not been set.");
  IPtr<IManageRequestSteps> manager;
  if (!Supports(reference, manager))
    throw Exception(std::string("(TVSI_StateMachine.validateSkypeRequestStepManager::") +
                    "executeSkype" + ") " +
                    "The global Skype Request Step Manager does not support the request step "
                    "manager interface.");
  return manager;
}

}  // namespace

// --- entry points of a run ---

void TVSI_StateMachine::executeRegular(const IPtr<IManageRequestSteps>& requestResultManager,
                                       HWND notifyHandle, bool bFailCurrentRequest,
                                       const TExtendedResourceID& extendedResourceID) {
  execute(requestResultManager, notifyHandle, bFailCurrentRequest, extendedResourceID,
          STATE_MACHINE_EXECUTION_STYLE_REGULAR);
}

// Runs without a window to notify: handle 0 makes WMStateMachineCompleted() skip the posted
// notice, leaving vsi_OnCompleted to report the end. A machine with a controller accepts this only
// if controllerWindow_ is 0 too, since doExecute() compares the two handles.
void TVSI_StateMachine::executeRegular(const IPtr<IManageRequestSteps>& requestResultManager,
                                       const TExtendedResourceID& extendedResourceID,
                                       bool bFailCurrentRequest) {
  executeRegular(requestResultManager, 0, bFailCurrentRequest, extendedResourceID);
}

// The Skype style differs from a regular run in two ways: the manager comes from the global
// lookup, and doExecute() subscribes the new request ID to Skype events, which finalize() later
// undoes.
void TVSI_StateMachine::executeSkype(const TExtendedResourceID& extendedResourceID,
                                     bool bFailCurrentRequest, HWND notifyHandle) {
  IPtr<IManageRequestSteps> manager = validateSkypeManagerForExecute();
  skypeRequestStepManager_ = manager;
  execute(manager, notifyHandle, bFailCurrentRequest, extendedResourceID,
          STATE_MACHINE_EXECUTION_STYLE_SKYPE);
}

// Starts another machine with an input payload. The three checks come before the child is touched,
// so a call they refuse leaves its variables and its current run as they were. The child runs with
// notify handle 0, so no completion message is posted to the parent.
void TVSI_StateMachine::callChildStateMachine_regular(
    TVSI_StateMachine* childStateMachine, const IPtr<IManageRequestSteps>& requestResultManager,
    const IPtr<IPostMessageUserData>& payload, bool bFailCurrentRequest,
    const TExtendedResourceID& extendedResourceID) {
  if (!childStateMachine)
    throw Exception(
        "(TVSI_StateMachine.callChildStateMachine_regular) The child state machine is "
        "unassigned.");
  if (!requestResultManager)
    throw Exception(
        "(TVSI_StateMachine.callChildStateMachine_regular) The request result manager is "
        "unassigned.");
  if (childStateMachine->isBusy() && !bFailCurrentRequest)
    throw Exception(
        "(TVSI_StateMachine.callChildStateMachine_regular) The child state machine is busy and we "
        "are not failing the existing request step for it." +
        std::string(CRLF) + "Parent state machine: " + Name() + CRLF +
        "Child state machine: " + childStateMachine->Name());
  // The input has to be in place before the run starts, so that the child's first step can already
  // read it.
  childStateMachine->setInitializeVariable(STATEMACHCONT_INPUT_VARNAME, Variant(payload));
  // The child answers over the socket of the parent's current request step, or has none if the
  // parent is not running. The child's finalize() drops this reference again.
  childStateMachine->requesterSocket_ =
      currentRequestStep_ ? currentRequestStep_->getEasyTinySocketInterface() : nullptr;
  childStateMachine->executeRegular(requestResultManager, 0, bFailCurrentRequest,
                                    extendedResourceID);
}

// Entry point for worker threads. The call goes to the thread-safe component, and the run itself
// starts in OnExecuteStep_threadsafe(). The main thread is refused because the caller waits for an
// outcome that the machine reaches through posted window messages.
void TVSI_StateMachine::callFromForeignThread(TObject* callerSimulator,
                                              const IPtr<ISimulateAProceduralCallParms>& parms,
                                              int32_t overrideTimeOutSeconds) {
  if (IsMainThread())
    throw Exception(
        "(TVSI_StateMachine.callFromForeignThread) This method must only be called from threads "
        "that are not the main thread.");
  if (!threadSafeComponent_)
    throw Exception(
        "(TVSI_StateMachine.callFromForeignThread) The thread-safe request step component is "
        "unassigned.");
  threadSafeComponent_->callFromForeignThread(callerSimulator, parms, overrideTimeOutSeconds);
}

void TVSI_StateMachine::OnExecuteStep_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& intfThreadSafeRequestStep,
    const IPtr<IPostMessageUserData>&) {
  // A null request step leaves parms null, and the cast of a null pointer gives null as well, so a
  // missing step, missing parameters and parameters of the wrong class all end in the same
  // exception.
  IPtr<ISimulateAProceduralCallParms> parms;
  if (intfThreadSafeRequestStep) intfThreadSafeRequestStep->getProceduralCallParms(parms);
  if (!dynamic_cast<TSimulateAProceduralCallParms_threadsafe*>(parms.get()))
    throw Exception(
        "(TVSI_StateMachine.OnExecuteStep_threadsafe) The procedural call parameters object is "
        "not thread-safe.");
  // Must come before executeRegular(): doExecute() reads this member to pick the worker's own
  // parameters, and a disabled machine uses it to report the refusal back to the worker.
  setIntfThreadSafeRequestStep(intfThreadSafeRequestStep);
  IPtr<IManageRequestSteps> manager;
  TExtendedResourceID extendedResourceID;
  parms->getIntfManageRequestSteps(manager);
  parms->getExtendedResourceID(extendedResourceID);
  try {
    // Passing false means a worker's call cannot push out a run that is still live; doExecute()
    // raises in that case.
    executeRegular(manager, 0, false, extendedResourceID);
  } catch (...) {
    // A refused run never completes: the caller learns of it through the raised error.
    threadSafeRequestStep_.reset();
    throw;
  }
}

// The only result accepted here is the finished-call object that notifyThreadSafeRequestStep()
// sends after a successful run, and it ends the worker's request step at once. Failed runs go
// through failThreadSafeCall() instead.
void TVSI_StateMachine::OnProcessResults_threadsafe(const IPtr<IRQS2_ThreadSafeRequestStep>&,
                                                    const IPtr<IPostMessageUserData>& intf,
                                                    bool& bRequestStepIsFinished) {
  if (!intf)
    throw Exception(
        "(TVSI_StateMachine.OnProcessResults_threadsafe) The received interface object was "
        "unassigned.");
  if (!Supports<IFinishedMySimulatedProceduralCall>(intf.get()))
    throw Exception(
        "(TVSI_StateMachine.OnProcessResults_threadsafe) The received interface object did not "
        "support IFinishedMySimulatedProceduralCall.");
  bRequestStepIsFinished = true;
}

namespace {

// The error of a completion that reports a failed run: a Failed final step result, an error
// object (a failure notification, a time-out, a disabled machine) or a completion record that
// says so; none for a successful run.
IPtr<IErrorObject> failureOfCompletion(const IPtr<IPostMessageUserData>& completion,
                                       const std::string& machineName) {
  IPtr<IErrorObject> errorObject;
  IPtr<IStateMachineStepResult> stepResult;
  IPtr<IStateMachineCompleted> completed;
  // The step result is tried first, then the completion record, and a bare error object last. For
  // the first two the status decides, not the presence of an error object: a step result that is
  // not Failed gives null even if it carries an error.
  if (Supports(completion, stepResult)) {
    if (stepResult->getStatus() != STEP_STATUS_FAILED) return nullptr;
    errorObject = stepResult->getErrorObject();
    // Callers read a null return as success, so a failure without an error object gets one made up
    // here. Machine "Login" failing in a step described as "Connect" yields "An error occurred
    // running the (Login) State Machine during step: Connect".
    if (!errorObject)
      errorObject = IPtr<IErrorObject>(
          new TErrorObject("An error occurred running the (" + machineName +
                           ") State Machine during step: " + stepResult->getAbout()));
    return errorObject;
  }
  if (Supports(completion, completed)) {
    if (!completed->isErrorOccurred()) return nullptr;
    errorObject = completed->getErrorObject();
    if (!errorObject)
      errorObject = IPtr<IErrorObject>(
          new TErrorObject("An error occurred running the (" + machineName + ") State Machine."));
    return errorObject;
  }
  supportsErrorObject(completion, errorObject);
  return errorObject;
}

}  // namespace

// Tells a waiting worker how the run ended, at most once per call.
void TVSI_StateMachine::notifyThreadSafeRequestStep(const IPtr<IPostMessageUserData>& completion) {
  // The member is emptied before anything is sent, so a later finalize() finds no step and does
  // not report the same call a second time.
  IPtr<IRQS2_ThreadSafeRequestStep> step = std::move(threadSafeRequestStep_);
  threadSafeRequestStep_.reset();
  if (!step || step->getIsDeleted()) return;
  // A failed run is no finished call: the worker wakes with its error.
  if (IPtr<IErrorObject> failure = failureOfCompletion(completion, Name()))
    failThreadSafeCall(step, failure);
  else
    step->sendResult(IPtr<IPostMessageUserData>(new TFinishedMySimulatedProceduralCall(this)));
}

// --- execute ---

void TVSI_StateMachine::execute(const IPtr<IManageRequestSteps>& requestResultManager,
                                HWND notifyHandle, bool bFailCurrentRequest,
                                const TExtendedResourceID& extendedResourceID,
                                int32_t executionStyle) {
  // These checks raise before any member changes, so a refused call does not disturb a run in
  // progress. A description of blanks alone counts as empty; the text is later given to the
  // request step.
  if (steps_.count() == 0)
    throw Exception("(TVSI_StateMachine.execute) The state machine has no steps.");
  if (Trim(vsi_Description).empty())
    throw Exception("(TVSI_StateMachine.execute) The state machine description is empty.");
  if (!requestResultManager)
    throw Exception("(TVSI_StateMachine.execute) The Request Result Manager is unassigned.");
  doExecute(requestResultManager, notifyHandle, bFailCurrentRequest, extendedResourceID,
            executionStyle);
}

// Starts a run in a fixed order: refuse bad calls, fail the live run if allowed, store the new
// run's state, create its request step, then post the first step execution. No step code runs
// inside this call; the posted message leads to it.
void TVSI_StateMachine::doExecute(const IPtr<IManageRequestSteps>& requestResultManager,
                                  HWND notifyHandle, bool bFailCurrentRequest,
                                  const TExtendedResourceID& extendedResourceID,
                                  int32_t executionStyle) {
  if (steps_.count() == 0)
    throw Exception("(TVSI_StateMachine.doExecute) The state machine has no steps.");
  // Tested before the controller and resource ID checks, so a disabled machine completes with a
  // failure even for arguments that would otherwise raise.
  if (!Enabled()) {
    postComponentDiagnosticMessage(
        "(TVSI_StateMachine.doExecute) Execute call made to State Machine while it was DISABLED.",
        Name());
    // The refusal completes as a failure, so that queues and waiting callers go on.
    notifyHandle_ = notifyHandle;
    IPtr<IErrorObject> errorObject(new TErrorObject(
        "(TVSI_StateMachine.doExecute) The state machine is DISABLED.  State machine name: " +
            Name(),
        STATEM_ERROR, false, false, "", nullptr));
    // Posted to the machine's own window, so the completion is handled after this call returns.
    // WMStateMachineCompleted() finds an error object there, reports the status Failed and
    // forwards it to notifyHandle_, which is why that member is set first.
    PostMessageWithUserDataIntf(Handle(), WM_STATE_MACHINE_COMPLETED, POSTED_WPARAM_INTERFACE,
                                errorObject);
    // The completion handler does not inform worker threads, so the waiting worker is told
    // directly.
    notifyThreadSafeRequestStep(errorObject);
    return;
  }
  // A machine owned by a controller runs only for calls that name the controller's window, so its
  // completion notice cannot go elsewhere.
  if (stateMachineController_ && notifyHandle != controllerWindow_)
    throw Exception(
        "(TVSI_StateMachine.doExecute) The notification client handle does not match our "
        "Controller's.  Only our assigned Controller is allowed to call us.");
  if (isExtendedResourceIDEmpty(extendedResourceID))
    throw Exception("(TVSI_StateMachine.execute) The Extended Resource ID is empty.");

  IPtr<ISimulateAProceduralCallParms> parms;
  // A worker's call brings its own parameters object, which the run must use. Any other run gets a
  // new one built from the local resource ID.
  if (threadSafeRequestStep_) {
    threadSafeRequestStep_->getProceduralCallParms(parms);
    if (!parms)
      throw Exception(
          "(TVSI_StateMachine.doExecute) The parameters object for the thread safe object "
          "assigned for notification purposes is unassigned.");
  } else {
    TExtendedResourceID local;
    getLocalExtendedResourceID(local);
    parms = IPtr<ISimulateAProceduralCallParms>(new TSimulateAProceduralCallParms_threadsafe(
        local, kParmsLockTimeOutMs, requestResultManager));
  }

  // Only one run can be live. Without bFailCurrentRequest the new call is refused; with it, the
  // old request step is told to fail before the new one is created.
  if (liveRequestStep()) {
    if (!bFailCurrentRequest)
      throw Exception(
          "(TVSI_StateMachine.execute) You can not re-execute a Request Step belonging to a State "
          "Machine component until it is deleted. State machine name: " +
          Name());
    IPtr<IErrorObject> errorObject(new TErrorObject(
        "(TVSI_StateMachine.execute) User requested failure notification to make way for a new "
        "request.  State machine name: " +
            Name(),
        ERROR_REQUEST_STEP_GENERIC, false, false, "", nullptr));
    currentRequestStep_->triggerFailureNotification(errorObject);
  }

  // The wizard's interior pages carry no time-out seconds here: vsi_TimeOutSeconds stands.

  notifyHandle_ = notifyHandle;
  // The new run's members are set only after the old step was told to fail, because finalize()
  // clears several of them, among them proceduralCallParms_ and activeStep_, and would wipe values
  // stored earlier.
  requestResultManager_ = requestResultManager;
  extendedResourceID_ = extendedResourceID;
  previousStep_ = nullptr;
  premature_ = false;
  proceduralCallParms_ = parms;

  IPtr<TRQS2_StateMachine> step = newRequestStep<TRQS2_StateMachine>(
      extendedResourceID, getGlobalRequestTable(), vsi_Description, createGUID(), nullptr,
      vsi_TimeOutSeconds, STATE_MACHINE_COMPONENT, requestResultManager, this);
  // From here on the new request ID identifies the current run. finalizeRequestStep() compares
  // against it to ignore the late end of a replaced run.
  currentRequestStep_ = step;
  // Kept so that finalize() knows whether there is a Skype subscription to undo.
  executionStyle_ = executionStyle;
  if (executionStyle == STATE_MACHINE_EXECUTION_STYLE_SKYPE)
    requestResultManager->subscribeToSkypeEvents(step->getRequestID());

  traceOutput("====================================");
  traceOutput("State Machine RQS name: " + Name() +
              ", created Request Step with Request ID: " + step->getRequestID());
  // The first step is assigned directly instead of through doChangeActiveStep_runtime(), so a
  // start fires neither OnDeactivate nor vsi_OnActiveStepChanged.
  activeStep_ = steps_.at(0);
  traceOutput("TRIGGERING STEP EXECUTION (doExecute)");
  triggerStepExecution();
}

// Asks for the active step to be executed by posting a message, so the caller finishes first and
// the step does not run nested inside it. premature_ stays true until smExecute() is about to run
// the step; smProcessResults() drops results arriving in between, as they cannot answer a step
// that has not started.
void TVSI_StateMachine::triggerStepExecution() {
  premature_ = true;
  IPtr<TStateMachineBookmark> bookmark(new TStateMachineBookmark(this));
  // A repeated bookmark is only traced; the execution message is still posted. finalize() clears
  // lastBookmark_, so the next run starts with nothing to match.
  if (bookmark->sameAs(lastBookmark_)) {
    const char* text =
        "(TVSI_StateMachine.triggerStepExecution) Potential duplicate step execution call.";
    OutputDebugString(text);
    traceOutput(text);
  }
  traceOutput(std::string(CRLF) + "Triggering step execution.  Bookmark: " + bookmark->toString() +
              CRLF);
  PostMessageWithUserDataIntf(requestStepWindow_, WM_STATE_MACHINE_STEP_EXECUTION,
                              POSTED_WPARAM_INTERFACE, bookmark);
  lastBookmark_ = bookmark;
}

// Returns the machine to its first step without executing it and without touching the request
// step. Clearing lastExecutedStep_ makes the next smExecute() fire vsi_OnInitialize again.
void TVSI_StateMachine::reset() {
  if (steps_.count() == 0)
    throw Exception("(TVSI_StateMachine.reset) The state machine has no steps.");
  // resetting_ is true for the length of this call and goes back to false on leaving the scope,
  // also through an exception.
  TAutoReset<bool> resetting(resetting_, true, false);
  busy_ = false;
  stepChange_ = false;
  pendingStepChange_ = nullptr;
  previousStep_ = nullptr;
  premature_ = false;
  activeStep_ = steps_.at(0);
  for (int32_t i = 0; i < steps_.count(); ++i) steps_.at(i)->resetExecutionCount();
  lastExecutedStep_ = nullptr;
}

// --- step changes ---

void TVSI_StateMachine::doChangeActiveStep_runtime(TVSI_StateMachineStep* step) {
  if (HasState(csLoading) || HasState(csDesigning))
    throw Exception(
        "(TVSI_StateMachine.doChangeActiveStep_runtime) The state machine is not in runtime "
        "mode.");
  if (!step)
    throw Exception(
        "(TVSI_StateMachine.doChangeActiveStep_runtime) The step object is unassigned..");
  // While a step's code or a handler runs, the change is only noted, so the active step is not
  // swapped under it. There is one slot and the last request wins: asking for B and then C leads
  // to C alone. doPendingStepChange() carries it out afterwards.
  if (busy_) {
    pendingStepChange_ = step;
    traceOutput("*Scheduling* delayed STEP EXECUTION (ChangeActiveStep)");
    traceEvent("***>>> SCHEDULING STEP CHANGE <<< (From/To) - " + stepNameOf(activeStep_) + " to " +
                   step->Name(),
               "DELAYED::ChangeActiveStep");
    return;
  }
  // Changing to the step that is already active does not execute it again, and no deactivation or
  // change event fires.
  if (step == activeStep_) {
    addMemoLogLine("Ignoring step change request since old and new step are both: " + step->Name());
    return;
  }
  // Stays true until smExecute() has run the new step. While it is set, routeResult() does not
  // hand results to the active step.
  stepChange_ = true;
  traceEvent(
      "***>>> STEP CHANGE <<< (From/To) - " + stepNameOf(activeStep_) + " to " + step->Name(),
      "ChangeActiveStep");
  previousStep_ = activeStep_;
  // The old step is told while activeStep_ still points to it; vsi_OnActiveStepChanged below fires
  // after the switch and receives the old step as an argument.
  if (previousStep_ && previousStep_->OnDeactivate) previousStep_->OnDeactivate(previousStep_);
  activeStep_ = step;
  if (vsi_OnActiveStepChanged) vsi_OnActiveStepChanged(this, previousStep_);
  traceOutput("---------------- TRIGGERING STEP EXECUTION (ChangeActiveStep) ----------------");
  triggerStepExecution();
}

// Call this only once busy_ is false again, or the change would merely be scheduled anew. The slot
// is emptied first so that one request is carried out once.
void TVSI_StateMachine::doPendingStepChange() {
  TVSI_StateMachineStep* step = pendingStepChange_;
  pendingStepChange_ = nullptr;
  if (step) doChangeActiveStep_runtime(step);
}

// Turns "no result" into an In Progress result for the active step, so that callers always have a
// status to report. A result that is already there passes through and needs no active step;
// without one, a missing step raises.
IPtr<IStateMachineStepResult> TVSI_StateMachine::defaultStateMachineResult(
    const IPtr<IStateMachineStepResult>& stepResult) {
  if (stepResult) return stepResult;
  std::string stepName = activeStep_ ? activeStep_->Name() : std::string();
  if (stepName.empty())
    throw Exception(
        "(TVSI_StateMachine.defaultStateMachineResult) The step name can not be empty.");
  return IPtr<IStateMachineStepResult>(new TStateMachineStepResult(
      Name(), STEP_STATUS_IN_PROGRESS, stepName, activeStep_->about(), nullptr));
}

// --- execution of the active step ---

IPtr<IStateMachineStepResult> TVSI_StateMachine::smExecute() {
  // Drops a change left over from an earlier pass, so the call at the end carries out only what
  // was requested during this one. The other entry points below start the same way.
  pendingStepChange_ = nullptr;
  if (!activeStep_) throw Exception("(TVSI_StateMachine.smExecute) The active step is unassigned.");
  // A null lastExecutedStep_ marks the first execution after a reset, the moment for one-time
  // set-up before the step runs.
  if (!lastExecutedStep_ && vsi_OnInitialize) vsi_OnInitialize(this);
  busy_ = true;
  IPtr<IStateMachineStepResult> stepResult;
  try {
    addMemoLogLine("Executing state machine step: " + activeStep_->about());
    traceStepEvent("Execute", activeStep_);
    // Lets a filtered trace show one result again for this execution.
    firstResultAfterExecute_ = true;
    // The window for premature results closes just before the step runs, so results that come in
    // during its own execution are no longer dropped.
    premature_ = false;
    {
      // Lets routeResult() recognise results that arrive while the step is still executing after a
      // step change; those are queued instead of delivered.
      TAutoReset<bool> inExecute(inExecute_, true, false);
      stepResult = activeStep_->doExecute();
    }
    // Runs after inExecute_ has gone back to false. Otherwise a result delivered straight away
    // would be queued again and the loop would not end.
    replayPostponedResults();
  } catch (...) {
    // Both flags must be cleared on failure too. A stuck busy_ would turn every later step change
    // into a scheduled one, and a stuck stepChange_ would keep results from the active step.
    busy_ = false;
    stepChange_ = false;
    throw;
  }
  busy_ = false;
  stepChange_ = false;
  // The step's own code can bring the run to an end, and finalize() then sets activeStep_ to null,
  // so it is checked again before its name is used.
  if (!activeStep_)
    throw Exception(
        "(TVSI_StateMachine.smExecute) The active step is now unassigned after the execute call. "
        " Did finalize() fire?");
  // Built before the pending change so that it names the step that ran. If step A asks for B and
  // returns nothing, the result says A is In Progress, and only then is B activated and its
  // execution posted.
  stepResult = defaultStateMachineResult(stepResult);
  traceStepResult(stepResult);
  doPendingStepChange();
  return stepResult;
}

void TVSI_StateMachine::replayPostponedResults() {
  // Sends the queued results in order of arrival. Each is removed before it is sent, so an
  // exception or a nested call cannot deliver it twice. With no live request step the queue is
  // still emptied and the results are dropped.
  while (!postponedResults_.empty()) {
    IPtr<IPostMessageUserData> result = postponedResults_.front();
    postponedResults_.erase(postponedResults_.begin());
    if (!result)
      throw Exception(
          "(TVSI_StateMachine.smExecute) The first item found in the postponed results queue is "
          "not an IPostMessageUserData interface object.");
    if (liveRequestStep()) currentRequestStep_->sendResult(result);
  }
}

// --- results ---

IPtr<IPostMessageUserData> TVSI_StateMachine::decodePipeMessage(
    const IPtr<IPostMessageUserData>& result) {
  // Anything that is not a pipe message goes through unchanged. Error, simple and custom command
  // results are replaced by their decoded form, which is what the handlers and steps then see.
  IPtr<INewPipeMessageFromDataLink> message;
  if (!Supports(result, message)) return result;
  IPtr<IPipeMessageHeaderHelper> header = message->getHeaderFields();
  if (header->isErrorObjAsResult())
    return decodePipeMessage_errorObjAsResult(cipher_.get(), message);
  if (header->isSimpleResult()) return decodePipeMessage_simpleResult(cipher_.get(), message);
  if (header->isCustomCommandJobResult()) return decodeCCJ(cipher_.get(), message);
  // Progress messages are decoded only for vsi_OnPreProcessProgOrNotifyMsg. The message itself is
  // returned as received, so the active step gets the undecoded object. A kind that matches none
  // of the tests raises.
  IPtr<IProgressOrNotificationMessage> progress;
  if (header->isCCJProgNotifyMsg())
    progress = decodeCCJProgNotifyMsg(cipher_.get(), message);
  else if (header->isProgNotifyMsg())
    progress = decodeProgNotifyMsg(cipher_.get(), message);
  else
    throw Exception(
        "(TVSI_StateMachine.smProcessResults) Invalid progress or notify message type.");
  if (vsi_OnPreProcessProgOrNotifyMsg) vsi_OnPreProcessProgOrNotifyMsg(this, progress);
  return result;
}

// Takes one delivered result through decoding and the vsi_OnPreProcessResults handler, which can
// discard it, settle the outcome itself or let it go on to routeResult(). The returned status
// tells the request step whether the run goes on.
IPtr<IStateMachineStepResult> TVSI_StateMachine::smProcessResults(
    const IPtr<IPostMessageUserData>& result) {
  pendingStepChange_ = nullptr;
  IPtr<IStateMachineStepResult> stepResult;
  {
    // Step changes requested by the handlers or the step are held back until this block ends;
    // doPendingStepChange() below it then finds busy_ false and can act.
    TAutoReset<bool> busy(busy_, true, false);
    IPtr<IPostMessageUserData> received = decodePipeMessage(result);
    IPtr<IStateMachineStepResult> preProcessed;
    if (vsi_OnPreProcessResults) preProcessed = vsi_OnPreProcessResults(this, received);
    TStateMachineStepStatus preStatus =
        preProcessed ? preProcessed->getStatus() : STEP_STATUS_IN_PROGRESS;
    if (preStatus == STEP_STATUS_DISCARD_RESULT) {
      // Discarding concerns this one result, not the run, so the status is rewritten to In
      // Progress before it is returned.
      preProcessed->setStatus(STEP_STATUS_IN_PROGRESS);
      traceOutput(
          " ------------------ preProcessResults() call chose to IGNORE the current result (not "
          "passed to active step: " +
          stepNameOf(activeStep_) + ". ------ ");
      traceErrorObject(received);
      stepResult = preProcessed;
    } else if (premature_) {
      // Nothing is assigned to stepResult here, so the run stays In Progress. This branch comes
      // before the test for a final status, so even Succeeded or Failed from the handler is
      // dropped while the window is open.
      traceOutput(Format(
          "Ignoring result with class name(%s) posted by (%s) received during the PREMATURE "
          "RESULTS PROTECTION window.  User message: %s",
          {received && received->getObjectInstance() ? received->getObjectInstance()->ClassName()
                                                     : std::string("(unassigned)"),
           received ? received->getPostedBy() : std::string(),
           received ? received->getName() : std::string()}));
    } else if (preStatus == STEP_STATUS_SUCCEEDED || preStatus == STEP_STATUS_FAILED ||
               preStatus == STEP_STATUS_ERROR_ACCEPTED) {
      // The handler has settled the outcome, and the active step does not see this result.
      stepResult = preProcessed;
    } else if (!pendingStepChange_) {
      // Reached only if the handler did not ask for a step change; otherwise the result would go
      // to a step that is about to be left.
      routeResult(received, stepResult);
    }
  }
  stepResult = defaultStateMachineResult(stepResult);
  traceStepResult(stepResult);
  doPendingStepChange();
  return stepResult;
}

// Picks the receiver of a result. stepResult is written only when a step actually processes it; in
// the other cases it stays null and the caller reports In Progress for the active step.
void TVSI_StateMachine::routeResult(const IPtr<IPostMessageUserData>& result,
                                    IPtr<IStateMachineStepResult>& stepResult) {
  if (stepChange_) {
    if (inExecute_) {
      // The new step is still inside its doExecute(), so the result waits until
      // replayPostponedResults() sends it again.
      postponedResults_.push_back(result);
    } else if (vsi_ProcessResultsDuringStepChange && previousStep_) {
      traceOutput(
          " ------------------ processResults() call sent to PREVIOUSLY Active Step during step "
          "change transition period. ------ ");
      traceStepEvent("processResults during step change", previousStep_);
      stepResult = previousStep_->doProcessResults(result);
    } else {
      traceOutput(
          " ------------------ processResults() calls SUPPRESSED during STEP CHANGE transition "
          "period ------ ");
    }
    return;
  }
  if (!activeStep_) return;
  // With vsi_TraceFiltered set, only the first result after each execution is traced: of three
  // results, one is shown, followed by the notice. Delivery to the step is the same either way.
  if (vsi_Trace && (!vsi_TraceFiltered || firstResultAfterExecute_)) {
    traceStepEvent("processResults", activeStep_);
    traceResultReceived(result, activeStep_);
    if (vsi_TraceFiltered) {
      traceOutput(">>> Filtered trace.  No further processResults() trace messages will be shown.");
      firstResultAfterExecute_ = false;
    }
  }
  stepResult = activeStep_->doProcessResults(result);
}

// --- failure, ticks, time-out ---

void TVSI_StateMachine::processFailure(const IPtr<IErrorObject>& errorObject) {
  pendingStepChange_ = nullptr;
  {
    TAutoReset<bool> busy(busy_, true, false);
    std::string report;
    // A null error object is tolerated; the trace then carries an empty report.
    if (errorObject) errorObject->getErrorReportText(report);
    traceStepEvent("processFailure", activeStep_, report);
    bool bPassErrorOnToActiveStep = true;
    // The handler can clear the flag to keep the error from the active step. A step change it
    // requests is still carried out at the end.
    if (vsi_OnPreProcessFailure)
      vsi_OnPreProcessFailure(this, errorObject, bPassErrorOnToActiveStep);
    if (bPassErrorOnToActiveStep && activeStep_) activeStep_->doProcessFailure(errorObject);
  }
  doPendingStepChange();
}

IPtr<IStateMachineStepResult> TVSI_StateMachine::OnTimer() {
  pendingStepChange_ = nullptr;
  IPtr<IStateMachineStepResult> stepResult;
  {
    TAutoReset<bool> busy(busy_, true, false);
    // Returns null directly because defaultStateMachineResult() would raise without an active
    // step. TimeOut() does the same.
    if (!activeStep_) return nullptr;
    traceStepEvent("OnTimer", activeStep_);
    if (vsi_OnVanityTimer) {
      // Without a current request step the handler is told that nothing is counting down and that
      // 0 seconds remain.
      bool countingDown = currentRequestStep_ && currentRequestStep_->isTimeOutCountingDown();
      int32_t remaining = currentRequestStep_ ? currentRequestStep_->getRemainingSeconds() : 0;
      vsi_OnVanityTimer(this, countingDown, remaining);
    }
    stepResult = activeStep_->doOnTimer();
  }
  stepResult = defaultStateMachineResult(stepResult);
  doPendingStepChange();
  return stepResult;
}

IPtr<IStateMachineStepResult> TVSI_StateMachine::TimeOut() {
  pendingStepChange_ = nullptr;
  IPtr<IStateMachineStepResult> stepResult;
  {
    TAutoReset<bool> busy(busy_, true, false);
    if (!activeStep_) return nullptr;
    traceStepEvent("TimeOut", activeStep_);
    // The step decides what a time-out means: its result is returned as it is, and no result
    // counts as In Progress. It may also request a step change, which follows once busy_ is
    // cleared.
    stepResult = activeStep_->doTimeOut();
  }
  stepResult = defaultStateMachineResult(stepResult);
  doPendingStepChange();
  return stepResult;
}

// The handler goes first and can settle the exception by clearing bRaise. If it stays set and the
// machine has a controller, the exception becomes a failure of the live request step instead of
// being raised. Without a controller bRaise stays true and the caller raises it again.
void TVSI_StateMachine::OnBgException(const Exception& E, bool& bRaise) {
  if (vsi_OnBgException) vsi_OnBgException(this, E, bRaise);
  if (!bRaise || !stateMachineController_) return;
  bRaise = false;
  IPtr<IErrorObject> errorObject(
      new TErrorObject(E.Message, STATEM_ERROR, false, true, E.ClassName(), nullptr));
  if (liveRequestStep()) currentRequestStep_->triggerFailureNotification(errorObject);
}

// --- completion and end ---

void TVSI_StateMachine::WMStateMachineCompleted(TMessage& Message) {
  IPtr<IPostMessageUserData> payload;
  parsePostedMessageData(Message, WM_STATE_MACHINE_COMPLETED, payload);
  Message.Result = 1;
  try {
    const std::string head = std::string("-------------------------------------------") + CRLF +
                             "EVENT: STATE MACHINE COMPLETED" + CRLF +
                             "(TVSI_StateMachine.WMStateMachineCompleted) ";
    IPtr<IStateMachineStepResult> stepResult;
    IPtr<IErrorObject> errorObject;
    // A step result carries its own status, so it is tried first. Other payloads are judged
    // further down by whether they hold an error object.
    if (Supports(payload, stepResult)) {
      TStateMachineStepStatus status = stepResult->getStatus();
      postComponentDiagnosticMessage(
          head + "The state machine has completed with the final step returning the status: " +
              stateMachineStepStatusToString(status),
          Name());
      // Only Succeeded and Failed can end a run. Any other status, In Progress for example, raises
      // here, and the catch block below passes it to OnBgException().
      if (status == STEP_STATUS_FAILED) {
        errorObject = failureOfCompletion(payload, Name());
      } else if (status != STEP_STATUS_SUCCEEDED) {
        throw Exception(
            "(TStateMachineStepStatus.WMStateMachineCompleted) Result status of final step is "
            "neither success or failure.");
      }
      if (vsi_OnCompleted)
        vsi_OnCompleted(this, status == STEP_STATUS_FAILED, status, stepResult, errorObject);
      // The window receives a completion record with the machine's name, the step result and the
      // error, posted after vsi_OnCompleted has run. In the path without a step result the payload
      // itself is forwarded.
      if (notifyHandle_)
        PostMessageWithUserDataIntf(notifyHandle_, WM_STATE_MACHINE_COMPLETED,
                                    POSTED_WPARAM_INTERFACE,
                                    IPtr<IPostMessageUserData>(new TStateMachineCompleted(
                                        Name(), stepResult, errorObject)));
      return;
    }
    // A run that ended with an error object (a failure notification, a time-out) failed.
    bool failed = supportsErrorObject(payload, errorObject);
    TStateMachineStepStatus status = failed ? STEP_STATUS_FAILED : STEP_STATUS_SUCCEEDED;
    postComponentDiagnosticMessage(
        head +
            "The state machine has completed.  A state machine step result was not received so "
            "the status has been SET to: " +
            stateMachineStepStatusToString(status),
        Name());
    if (vsi_OnCompleted) vsi_OnCompleted(this, failed, status, payload, errorObject);
    if (notifyHandle_)
      PostMessageWithUserDataIntf(notifyHandle_, WM_STATE_MACHINE_COMPLETED,
                                  POSTED_WPARAM_INTERFACE, payload);
  } catch (Exception& E) {
    // Starts as true, so the exception is raised again unless the handler or the controller path
    // in OnBgException() takes it over.
    bool bRaise = true;
    OnBgException(E, bRaise);
    if (bRaise) throw;
  }
}

void TVSI_StateMachine::finalize(bool) {
  // Every run that ends lets its worker caller go: one that ends without a completion (its
  // request step deleted first) fails the call.
  if (threadSafeRequestStep_)
    notifyThreadSafeRequestStep(IPtr<IErrorObject>(new TErrorObject(
        "(TVSI_StateMachine.finalize) The state machine run ended without completing.  State "
        "machine name: " +
            Name(),
        STATEM_ERROR, false, false, "", nullptr)));
  // Fires before the clean-up, so the handler can still reach the active step, the parameters and
  // the current request step of the ending run.
  if (vsi_OnFinalization) vsi_OnFinalization(this);
  // Needs the current request ID, so it must come before currentRequestStep_ is released at the
  // end.
  if (executionStyle_ == STATE_MACHINE_EXECUTION_STYLE_SKYPE && requestResultManager_)
    requestResultManager_->unsubscribeFromSkypeEvents(getCurrentRequestID());
  executionStyle_ = STATE_MACHINE_EXECUTION_STYLE_NONE;
  proceduralCallParms_.reset();
  traceStepEvent("finalize", activeStep_);
  // smExecute() checks for this null after a step returns, in case the run ended during the step.
  activeStep_ = nullptr;
  requesterSocket_.reset();
  lastBookmark_.reset();
  // Results still waiting belong to the ended run and must not be replayed into the next one.
  postponedResults_.clear();
  // The request step keeps itself alive while it runs this.
  currentRequestStep_.reset();
}

// Ends the run only if requestID is still the current one. If run A was replaced by B, a late call
// with A's ID returns here, since finalize() would otherwise clear B's state. With no current
// request step there is nothing to compare, and finalize() runs.
void TVSI_StateMachine::finalizeRequestStep(const std::string& requestID,
                                            bool bFailureNotification) {
  if (currentRequestStep_ && currentRequestStep_->getRequestID() != requestID) {
    // A run replaced by a newer one: the newer run keeps its state.
    traceOutput("(TVSI_StateMachine.finalize) Request step replaced by a newer run: " + requestID);
    return;
  }
  finalize(bFailureNotification);
}
