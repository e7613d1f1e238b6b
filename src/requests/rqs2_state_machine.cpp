/*
 * Runs a state machine one step at a time from bookmarks posted to a private window. A bookmark
 * passes the deletion, nesting, request ID and name checks in handleStepChange before it is
 * executed. doExecute, doProcessResults and OnTimer_internal each obtain a step result from the
 * machine and give it to postStateMachineStepProcessing, which lets the run go on or ends it. The
 * endings share postCompletion, whose completionPosted_ flag keeps a second ending from posting
 * again. The completion has to be posted before the base step finishes or fails, because a deleted
 * step posts nothing.
 */
#include "requests/rqs2_state_machine.h"

#include "foundation/logs/component_log.h"
#include "foundation/messaging/auto_inc_dec.h"
#include "foundation/records/exception_classes.h"
#include "foundation/text/vocabulary.h"
#include "plat/debug_output.h"
#include "plat/windows.h"
#include "requests/procedural_call_parms_threadsafe.h"
#include "requests/rqs_error_details.h"
#include "requests/state_machine_completed.h"
#include "requests/state_machine_error.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

constexpr int32_t kParmsLockTimeOutMs = 3000;

std::string trueFalse(bool value) { return value ? "true" : "false"; }

}  // namespace

// The base step is built first, so its own checks raise before the machine is looked at. The
// machine is only borrowed: the warning handler and the window procedure keep using it after
// construction.
TRQS2_StateMachine::TRQS2_StateMachine(const TExtendedResourceID& extendedResourceID,
                                       const IPtr<IRequestTable>& requestTable,
                                       const std::string& description, const std::string& requestID,
                                       const IPtr<IRequestChainlet>& chainlet,
                                       int32_t timeOutSeconds, const std::string& requestType,
                                       const IPtr<IManageRequestSteps>& requestStepManager,
                                       TStateMachineForRequestStep* machine)
    : TRequestStep2(extendedResourceID, requestTable, description, requestID, chainlet,
                    timeOutSeconds, requestType, true, requestStepManager, false),
      machine_(machine),
      timeOutSeconds_(timeOutSeconds) {
  if (!machine_) throw Exception("(TRQS2_StateMachine.Create) The state machine is unassigned.");
  // The lambda captures the machine pointer and not the step, so a warning goes straight to the
  // machine's log and depends on the machine still being alive.
  setOnWarning([machine](const std::string& text) { machine->warningLog(text); });
  parms_ = IPtr<ISimulateAProceduralCallParms>(new TSimulateAProceduralCallParms_threadsafe(
      extendedResourceID, kParmsLockTimeOutMs, requestStepManager));
  // The window procedure captures this, so the window must not outlive the step; the destructor
  // destroys it for that reason.
  window_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
  try {
    machine_->setRequestStepWindow(window_);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the window has to be destroyed here.
    // The parameter record needs no such care, as parms_ is a finished member and releases itself.
    DeallocateHWnd(window_);
    throw;
  }
}

TRQS2_StateMachine::~TRQS2_StateMachine() {
  if (window_) DeallocateHWnd(window_);
}

std::string TRQS2_StateMachine::getComponentName() {
  return machine_ ? machine_->getStateMachineName() : std::string("(unassigned)");
}

void TRQS2_StateMachine::getProceduralCallParms(IPtr<ISimulateAProceduralCallParms>& parms) {
  parms = parms_;
}

void TRQS2_StateMachine::getStateMachineBookmark(IPtr<IStateMachineBookmark>& bookmark) {
  bookmark = machine_->newStateMachineBookmark();
}

// Gives "(none)" when no step is active, so that the diagnostic text in handleStepChange can be
// built in that state too.
std::string TRQS2_StateMachine::activeStepName() {
  TStateMachineStepForRequestStep* step = machine_->getActiveStep();
  return step ? step->getStepName() : std::string("(none)");
}

// Never returns normally. The callers rely on that: they use the step result right after their nil
// check, without a return of their own.
void TRQS2_StateMachine::raiseUnassignedStepResult(const char* method) {
  TStateMachineStepForRequestStep* step = machine_->getActiveStep();
  throw Exception(std::string("(TRQS2_StateMachine.") + method +
                  ") The state machine returned an unassigned step result." + CRLF +
                  "    State Machine info: " + machine_->getStateMachineName() + CRLF +
                  "    Step named: " + (step ? step->getStepName() : "(none)") + CRLF +
                  "    Step description: " + (step ? step->getDescription() : "(none)"));
}

// --- the window ---

void TRQS2_StateMachine::WndProc(TMessage& Message) {
  // handleStepChange marks a message as answered by setting Result to 1. A bookmark for a deleted
  // step leaves Result alone and so goes on to the default procedure.
  if (Message.Msg == WM_STATE_MACHINE_STEP_EXECUTION) handleStepChange(Message);
  if (Message.Result != 1)
    Message.Result = DefWindowProc(window_, Message.Msg, Message.WParam, Message.LParam);
}

void TRQS2_StateMachine::handleStepChange(TMessage& Message) {
  // Holds a reference to the step for the whole handler, since the execution may end the run and
  // drop the others. It is declared before the Leave guard and therefore released after it, so the
  // guard still finds a live step.
  IPtr<IInterface> self(static_cast<IRequestStep*>(this));
  // Copied up front so that the catch block can name the machine without calling it again.
  const std::string machineName = machine_->getStateMachineName();
  try {
    // Taken out of the message before the early returns below, so that a local pointer holds the
    // bookmark on each of those paths.
    const IPtr<IStateMachineBookmark> bookmark = takePostedInterface<IStateMachineBookmark>(
        Message, WM_STATE_MACHINE_STEP_EXECUTION,
        "(TRQS2_StateMachine.WndProc) The interface object recieve was not a state machine "
        "bookmark.");
    if (getIsDeleted() || getPendingDeletion()) {
      postComponentDiagnosticMessage(
          Format("Step change received while the request step was deleted(%s) or pending "
                 "deletion(%s).",
                 {trueFalse(getIsDeleted()), trueFalse(getPendingDeletion())}) +
              CRLF + "State machine name: " + machineName + CRLF + "Current request step ID: " +
              getRequestID() + CRLF + "Currently active step: " + activeStepName() + CRLF +
              "Bookmark details: " + bookmark->toString(),
          machineName);
      return;
    }
    // Set before the remaining checks: a deferred or late bookmark counts as answered as well, and
    // does not reach the default window procedure.
    Message.Result = 1;
    ++wndProcNesting_;
    // The guard lowers the count on return and on an exception alike. Only the outermost call
    // brings it to 0 and posts the deferred bookmarks. On an exception this happens before the
    // catch block below runs, so the count is already restored there.
    struct Leave {
      TRQS2_StateMachine& step;
      ~Leave() {
        if (--step.wndProcNesting_ == 0) step.repostDeferredStepChanges();
      }
    } leave{*this};
    // Example: bookmark A is executing at count 1 and its handler pumps messages. Bookmark B
    // arrives, raises the count to 2, is queued, and the count falls back to 1. When A's execution
    // returns, the count reaches 0 and B is posted to the window again, where it goes through all
    // the checks afresh.
    if (wndProcNesting_ > 1) {
      // Posted again once the running execution has returned: posting it now would hand it
      // straight back to the loop that is pumping inside that execution.
      deferredStepChanges_.push_back(bookmark);
      OutputDebugString("(TRQS2_StateMachine.WndProc) Nested WndProc() call.  Nesting count is: " +
                        IntToStr(wndProcNesting_));
      return;
    }
    // A bookmark carrying another request ID is only reported and dropped, whereas the name
    // mismatches below raise. This check comes first, so a bookmark of another run is not mistaken
    // for an inconsistent machine.
    if (bookmark->getActiveRequestID() != getRequestID()) {
      postComponentDiagnosticMessage(
          std::string(CRLF) + "LATE DELIVERY FROM ZIREDU: " + CRLF +
              "(TRQS2_StateMachine.WndProc) Bookmark request ID does not match ours(" +
              getRequestID() + ". IGNORING and not triggering a step execution." + CRLF +
              bookmark->toString() + CRLF,
          machineName);
      return;
    }
    if (bookmark->getStateMachineName() != machineName)
      throw Exception("(TRQS2_StateMachine.WndProc) The state machine's name is now (" +
                      machineName +
                      ") which does not match the one received with the state machine bookmark: " +
                      bookmark->getStateMachineName());
    TStateMachineStepForRequestStep* step = machine_->getActiveStep();
    // A missing active step passes here. doExecute checks for it itself, and on the first
    // execution does so only after resetting the machine.
    if (step && step->getStepName() != bookmark->getActiveStepName())
      throw Exception("(TRQS2_StateMachine.WndProc) The state machine active step's name is now (" +
                      step->getStepName() +
                      ") which does not match the one received with the state machine bookmark: " +
                      bookmark->getActiveStepName() +
                      "Current request step ID for the state machine is: " + getRequestID() +
                      bookmark->toString());
    execute(bookmark);
  } catch (Exception& E) {
    // An exception with a blank message is posted nowhere, but is still raised on.
    if (!Trim(E.Message).empty()) {
      postComponentDiagnosticMessage(E.Message, machineName);
      postComponentErrorMessage(E.Message, machineName);
    }
    throw;
  }
}

// Called from the guard's destructor, possibly while an exception is unwinding, hence noexcept. A
// bookmark that can't be posted is logged and the loop continues with the next, in order of
// arrival.
void TRQS2_StateMachine::repostDeferredStepChanges() noexcept {
  std::vector<IPtr<IStateMachineBookmark>> bookmarks;
  // Swapping empties the member before the first post, so the loop works on its own list and a
  // bookmark deferred later starts a new one.
  bookmarks.swap(deferredStepChanges_);
  for (const IPtr<IStateMachineBookmark>& bookmark : bookmarks) {
    try {
      PostMessageWithUserDataIntf(window_, WM_STATE_MACHINE_STEP_EXECUTION, POSTED_WPARAM_INTERFACE,
                                  bookmark);
    } catch (const Exception& E) {
      writeErrorLog("(TRQS2_StateMachine.WndProc) Unable to post a nested step change again: " +
                    E.Message);
    }
  }
}

// --- execution, results, failures ---

void TRQS2_StateMachine::resetStepTimer() {
  stepCountdown_ = 0;
  stepTimerActive_ = false;
  TStateMachineStepForRequestStep* step = machine_->getActiveStep();
  if (step && (step->hasOnTimer() || step->getTimeoutSeconds() > 0)) {
    stepCountdown_ = step->getTimeoutSeconds();
    stepTimerActive_ = true;
  }
}

void TRQS2_StateMachine::doExecute(const IPtr<IPostMessageUserData>&) {
  // The reset comes before the active step is checked and the timer is armed, so both see the
  // machine as the reset left it.
  if (resetOnFirstExecute_) {
    notifyWarning("Resetting state machine");
    machine_->reset();
  }
  if (!machine_->getActiveStep())
    throw Exception(
        "(TRQS2_StateMachine.execute) The state machine's active step is currently unassigned.");
  // Armed before smExecute, so a tick that arrives while the step is executing counts against this
  // step and not the one before it.
  resetStepTimer();
  IPtr<IStateMachineStepResult> stepResult = machine_->smExecute();
  if (!stepResult) raiseUnassignedStepResult("execute");
  postStateMachineStepProcessing(stepResult);
  // Cleared only when the whole execution went through. If smExecute or the handling of its result
  // raises, the next execution resets the machine again.
  resetOnFirstExecute_ = false;
}

// Results take the same path as an execution but do not re-arm the step timer: the countdown begun
// in doExecute keeps running.
void TRQS2_StateMachine::doProcessResults(const IPtr<IPostMessageUserData>& result) {
  if (!machine_)
    throw Exception("(TRQS2_StateMachine.doProcessResults) The state machine is unassigned.");
  IPtr<IStateMachineStepResult> stepResult = machine_->smProcessResults(result);
  if (!stepResult) raiseUnassignedStepResult("doProcessResults");
  postStateMachineStepProcessing(stepResult);
}

void TRQS2_StateMachine::doProcessFailure(const IPtr<IErrorObject>& errorObject) {
  if (!machine_)
    throw Exception(
        "(TRQS2_StateMachine.doProcessFailure) The state machine's active step is currently "
        "unassigned.");
  // A run failed from outside (its chainlet failed: a lost peer, a shut-down, a sibling's
  // failure) ends here: it completes with the error, even when the machine's handling raises.
  try {
    machine_->processFailure(errorObject);
  } catch (...) {
    // The nil check matters, because postCompletion would turn nil into a bare completion record,
    // which reads as a normal end and not as a failure.
    if (errorObject) postCompletion(errorObject);
    throw;
  }
  if (errorObject) postCompletion(errorObject);
}

// Decides from the status whether the run ends. The base's trigger methods are called by qualified
// name, as the completion has just been posted here with the step result as payload; the overrides
// in this class would offer it a second time.
void TRQS2_StateMachine::postStateMachineStepProcessing(
    const IPtr<IStateMachineStepResult>& stepResult) {
  switch (stepResult->getStatus()) {
    case STEP_STATUS_SUCCEEDED:
      postCompletion(stepResult);
      TRequestStep2::triggerSuccess(stepResult);
      return;
    case STEP_STATUS_FAILED: {
      IPtr<IErrorObject> errorObject = stepResult->getErrorObject();
      if (!errorObject)
        throw Exception(
            "(TRQS2_StateMachine.postStateMachineStepProcessing) The state machine step returned "
            "a \"failed\" status but the error object is unassigned.");
      // Both checks raise before anything is posted, so completionPosted_ stays false and a later
      // failure of the run can still post its completion.
      if (!errorObject->hasAllFields())
        throw Exception(
            "(TRQS2_StateMachine.postStateMachineStepProcessing) The state machine step returned "
            "a \"failed\" status with an invalid error object.");
      postCompletion(stepResult);
      TRequestStep2::triggerFailureNotification(errorObject);
      return;
    }
    default: return;  // the run goes on
  }
}

// --- ending the run ---

void TRQS2_StateMachine::postCompletion(const IPtr<IPostMessageUserData>& object) {
  // The flag covers overlapping endings: after a step result has ended the run, a chainlet failure
  // that reaches doProcessFailure posts nothing more.
  if (getIsDeleted() || completionPosted_) return;
  IPtr<IPostMessageUserData> payload = object;
  if (!payload)
    payload = IPtr<IPostMessageUserData>(
        new TStateMachineCompleted(machine_->getStateMachineName(), nullptr));
  PostMessageWithUserDataIntf(machine_->getStateMachineWindow(), WM_STATE_MACHINE_COMPLETED,
                              POSTED_WPARAM_INTERFACE, payload);
  // Set only after the post went through, so a post that raises can be tried again by a later
  // ending. It is set before the notification below, so an ending triggered from there does not
  // post twice.
  completionPosted_ = true;
  machine_->notifyThreadSafeRequestStep(payload);
}

void TRQS2_StateMachine::triggerSuccess(const IPtr<IPostMessageUserData>& result) {
  postCompletion(result);
  TRequestStep2::triggerSuccess(result);
}

void TRQS2_StateMachine::triggerFailureNotification(const IPtr<IErrorObject>& errorObject) {
  // Refused by the base before a completion could report success.
  if (errorObject) postCompletion(errorObject);
  TRequestStep2::triggerFailureNotification(errorObject);
}

void TRQS2_StateMachine::triggerSuccessForStep(const std::string& stepName,
                                               const std::string& about,
                                               const IPtr<IPostMessageUserData>& result) {
  IPtr<IAutoIncDecIntegerValue> scope;
  enterEventHandler(scope);
  const std::string name = Trim(stepName);
  const std::string text = Trim(about);
  if (name.empty())
    throw Exception("(TRQS2_StateMachine.triggerSuccessForStep) The STEP name is blank.");
  if (text.empty())
    throw Exception("(TRQS2_StateMachine.triggerSuccessForStep) The STEP about is blank.");
  // Wrapping the result in a step result sends it down the same path as one returned by the
  // machine. The completion therefore carries the step result, with the trimmed texts, and not the
  // bare result that triggerSuccess would post.
  postStateMachineStepProcessing(IPtr<IStateMachineStepResult>(new TStateMachineStepResult(
      machine_->getStateMachineName(), STEP_STATUS_SUCCEEDED, name, text, result)));
}

void TRQS2_StateMachine::triggerFailureNotificationForStep(const std::string& stepName,
                                                           const std::string& about,
                                                           const IPtr<IErrorObject>& errorObject) {
  IPtr<IAutoIncDecIntegerValue> scope;
  enterEventHandler(scope);
  const std::string name = Trim(stepName);
  const std::string text = Trim(about);
  if (name.empty())
    throw Exception(
        "(TRQS2_StateMachine.triggerFailureNotificationForStep) The STEP name is blank.");
  if (text.empty())
    throw Exception(
        "(TRQS2_StateMachine.triggerFailureNotificationForStep) The STEP about is blank.");
  // Only the two texts are checked in this method; the error object is left to the failed branch
  // of postStateMachineStepProcessing.
  postStateMachineStepProcessing(IPtr<IStateMachineStepResult>(
      new TStateMachineStepResult(machine_->getStateMachineName(), name, text, errorObject)));
}

// --- exceptions, details, finalize ---

void TRQS2_StateMachine::doOnException(const Exception& E, bool& reRaise) {
  // Every exception handled here was caught by reference (never a const object): its message
  // is extended in place, as the handler of the whole application will show it.
  Exception& extended = const_cast<Exception&>(E);
  TStateMachineStepForRequestStep* step = machine_->getActiveStep();
  // Appended before the base is called, so that the base already sees the longer message. A
  // missing active step gets a fixed text in place of its debug info.
  extended.Message += std::string(CRLF) +
                      "--- --- --- --- --- --- --- --- --- --- --- --- --- --- --- --- " + CRLF +
                      "State machine aux. debug info: " + machine_->getAuxDebugInfo() + CRLF +
                      (step ? "STEP aux. debug info: " + step->getAuxDebugInfo()
                            : std::string("STEP aux. debug info: (active step is unassigned)"));
  TRequestStep2::doOnException(E, reRaise);
  // The machine is asked only while the exception is still to be raised on, so it can't bring back
  // one that the base has already stopped.
  if (reRaise) machine_->OnBgException(E, reRaise);
}

void TRQS2_StateMachine::doAddErrorDetails(const Exception& E,
                                           const IPtr<IRQSErrorDetails>& details) {
  // The base goes first, so the component name set here is the one that remains.
  TRequestStep2::doAddErrorDetails(E, details);
  details->setComponentName(getComponentName());
}

void TRQS2_StateMachine::doFinalize(bool bFailureNotification) {
  // The guard drops the record after finalizeRequestStep has returned or raised, so the machine
  // can still fetch it from the step during that call.
  struct Release {
    IPtr<ISimulateAProceduralCallParms>& parms;
    ~Release() { parms.reset(); }
  } release{parms_};
  machine_->finalizeRequestStep(getRequestID(), bFailureNotification);
}

// --- timer and time-outs ---

void TRQS2_StateMachine::OnTimer_internal(TObject*) {
  IPtr<IAutoIncDecIntegerValue> scope;
  enterEventHandler(scope);
  // Declared outside the try so that the catch block can tell a failed time-out, which must end
  // the run, from an ordinary error in a tick.
  bool timingOut = false;
  try {
    if (!machine_)
      throw Exception(
          "(TRQS2_StateMachine.onTimer_internal) The state machine's active step is currently "
          "unassigned.");
    if (!stepTimerActive_) return;
    TStateMachineStepForRequestStep* step = machine_->getActiveStep();
    if (!step)
      throw Exception(
          "(TRQS2_StateMachine.onTimer_internal) The state machine's active step is currently "
          "unassigned.");
    const bool hasStepTimeOut = step->getTimeoutSeconds() != NO_TIME_OUT;
    IPtr<IStateMachineStepResult> stepResult;
    // The countdown is tested before it is lowered. With a time-out of 3, three ticks call OnTimer
    // and take the countdown to 2, 1 and 0, and the fourth calls TimeOut. A step with NO_TIME_OUT
    // never counts down and gets OnTimer on each tick while its timer is active.
    if (hasStepTimeOut && stepCountdown_ <= 0) {
      timingOut = true;
      stopTimeOut();
      stepResult = machine_->TimeOut();
      if (!stepResult) raiseUnassignedStepResult("onTimer_internal");
    } else {
      if (hasStepTimeOut) --stepCountdown_;
      stepResult = machine_->OnTimer();
      if (!stepResult) raiseUnassignedStepResult("onTimer_internal");
      TRequestStepTimerNotifyProc notify = getOnTimerNotify();
      if (notify) {
        IPtr<IPostMessageUserData> object;
        TRR_NotificationType notification = rrDoNothing;
        // The handler receives the overall time-out and its remaining seconds, not the active
        // step's own countdown.
        notify(IPtr<IRequestStep>(this), timeOutSeconds_, getRemainingSeconds(), object,
               notification);
        if (notification != rrDoNothing)
          throw Exception(
              "(TRQS2_StateMachine.onTimer_internal) State machine request steps do not permit "
              "the return of result or error objects by user defined on-timer handlers.");
      }
    }
    postStateMachineStepProcessing(stepResult);
  } catch (Exception& E) {
    // When handleException returns false the error ends here: the run is not failed and this block
    // leaves the clock alone.
    if (!handleException(E)) return;
    stopTimeOut();
    // Failing the run comes before the report and the rethrow, so the completion is posted even
    // though the exception travels on. An error from an ordinary tick skips this and is only
    // reported and raised.
    if (timingOut) failTimedOutRun(E);
    auto* withErrorObject = dynamic_cast<EHasErrorObject*>(&E);
    reportErrorDetails(E, "onTimer_internal",
                       withErrorObject && withErrorObject->ErrorObject &&
                           withErrorObject->ErrorObject->isTimeOut());
    throw;
  }
}

// Does nothing when no step is active. Otherwise the exception is thrown and caught in the same
// method, so that the time-out goes through handleException like other errors and can be held back
// there.
void TRQS2_StateMachine::OnTimeOut(TObject*) {
  TStateMachineStepForRequestStep* step = machine_ ? machine_->getActiveStep() : nullptr;
  if (!step) return;
  IPtr<IAutoIncDecIntegerValue> scope;
  enterEventHandler(scope);
  try {
    throw EStateMachine(
        "(TRequestStep.OnTimeOut) Top level OVERALL time out occurred for state machine: " +
            machine_->getStateMachineName() + ", active Step: " + step->getStepName(),
        IPtr<TStateMachineErrorDetail>(new TStateMachineErrorDetail(machine_, true)));
  } catch (Exception& E) {
    if (!handleException(E)) return;
    stopTimeOut();
    failTimedOutRun(E);
    reportErrorDetails(E, "onTimeOut", true);
    throw;
  }
}

// Uses the error object that the exception carries, so its details reach the machine's window
// unchanged; otherwise it builds one and marks it as a time-out. An Exception raised while failing
// the run is logged and kept in, because the caller still has to report and rethrow the original
// one.
void TRQS2_StateMachine::failTimedOutRun(const Exception& E) {
  try {
    IPtr<IErrorObject> errorObject;
    auto* withErrorObject = dynamic_cast<const EHasErrorObject*>(&E);
    if (withErrorObject && withErrorObject->ErrorObject) {
      errorObject = withErrorObject->ErrorObject;
    } else {
      exceptionToErrorObject(E, ERROR_TIME_OUT, errorObject);
      errorObject->setIsTimeOut(true);
    }
    triggerFailureNotification(errorObject);
  } catch (const Exception& failure) {
    writeErrorLog(
        "(TRQS2_StateMachine.OnTimeOut) Unable to fail the timed-out state machine run "
        "of request ID: " +
        getRequestID() + CRLF + failure.Message);
  }
}
