/*
 * Forwards a machine's calls to the handlers a form has bound and wraps what they leave in step
 * results that carry the step's name and about text. The calls that run handlers for the machine
 * validate first, so a badly set up step raises before its handler runs. Result handlers fill in a
 * status, an extra result and an error object, which outcome() turns into the returned result. The
 * link to the machine is not written here: the step list sets and clears it as steps are added and
 * removed, so the code tests it before each use.
 */
#include "requests/vsi_state_machine_step.h"

#include "foundation/records/exception_classes.h"
#include "foundation/text/vocabulary.h"
#include "requests/vsi_state_machine.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/named_child.h"

TVSI_StateMachineStep::TVSI_StateMachineStep(TComponent* AOwner)
    : TCustomControl(AOwner), waitingForConditionMsgsMgr_(new TWaitingForConditionMsgsMgr()) {}

// The step leaves its machine before OnDeactivate runs. The handler still finds this class's own
// members alive, because they are destroyed only after this body ends.
TVSI_StateMachineStep::~TVSI_StateMachineStep() {
  if (stateMachine_) stateMachine_->RemoveStep(this);
  if (OnDeactivate) {
    try {
      OnDeactivate(this);
    } catch (...) {
      // A handler of a step being destroyed may not raise out of the destructor.
    }
  }
}

// The base class takes the parent first. A null parent, or one that is not a machine, fails the
// cast and leaves the present machine link as it is.
void TVSI_StateMachineStep::SetParent(TWinControl* AParent) {
  TCustomControl::SetParent(AParent);
  if (auto* machine = dynamic_cast<TVSI_StateMachine*>(AParent)) setStateMachine(machine);
}

void TVSI_StateMachineStep::setStateMachine(TVSI_StateMachine* machine) {
  // Setting the same machine again must not remove and reinsert the step, which could cost it its
  // place in the run order.
  if (machine == stateMachine_) return;
  if (stateMachine_) stateMachine_->RemoveStep(this);
  // A null machine only detaches the step.
  if (machine) machine->InsertStep(this);
}

int32_t TVSI_StateMachineStep::stepIndex() const {
  return stateMachine_ ? stateMachine_->steps().indexOf(this) : -1;
}

void TVSI_StateMachineStep::setStepIndex(int32_t value) {
  // While the machine loads, its list may still lack later steps, so the value is stored without a
  // range check and serves only as a sort key.
  if (!stateMachine_ || stateMachine_->HasState(csLoading)) {
    loadedStepIndex_ = value;
    return;
  }
  if (value >= 0 && value < stateMachine_->getStepCount()) stateMachine_->steps().move(this, value);
}

std::string TVSI_StateMachineStep::machineName() const {
  return stateMachine_ ? stateMachine_->Name() : std::string();
}

std::string TVSI_StateMachineStep::about() {
  return machineName() + "." + Name() + ": " + description;
}

void TVSI_StateMachineStep::validate() {
  // Progress, Skype error and deactivation handlers do not count here: a step with only
  // OnProgOrNotifyMsg is refused. OnTimeOut alone is enough when timeoutSeconds is positive, so 30
  // passes and 0 raises.
  bool anyOther = OnExecute || OnProcessResults || OnProcessFailure || OnTimer ||
                  OnProcessSkypeResults || OnProcessSimpleResults;
  if (!anyOther && OnTimeOut && timeoutSeconds <= 0)
    throw Exception(
        "(TVSI_StateMachineStep.validate) The state machine is invalid.  A time-out handler is "
        "assigned but the timeout seconds is less than or equal to 0.");
  if (!anyOther && !OnTimeOut)
    throw Exception(
        "(TVSI_StateMachineStep.validate) The state machine is invalid.  All event handlers are "
        "unassigned or there is only a time-out handler with an invalid time-out seconds value." +
        std::string(CRLF) + " -> State Machine name: " + machineName());
}

IPtr<IStateMachineStepResult> TVSI_StateMachineStep::buildStepResult(
    const IPtr<IPostMessageUserData>& result) {
  return IPtr<IStateMachineStepResult>(
      new TStateMachineStepResult(machineName(), STEP_STATUS_SUCCEEDED, Name(), about(), result));
}

IPtr<IStateMachineStepResult> TVSI_StateMachineStep::buildStepResult(
    const IPtr<IErrorObject>& errorObject) {
  return IPtr<IStateMachineStepResult>(
      new TStateMachineStepResult(machineName(), Name(), about(), errorObject));
}

// A Failed status takes the constructor that receives the error object, and the extra result is
// dropped. Any other status carries the extra result, and the error object is dropped.
IPtr<IStateMachineStepResult> TVSI_StateMachineStep::outcome(
    TStateMachineStepStatus status, const IPtr<IPostMessageUserData>& extra,
    const IPtr<IErrorObject>& errorObject) {
  if (status == STEP_STATUS_FAILED) return buildStepResult(errorObject);
  return IPtr<IStateMachineStepResult>(
      new TStateMachineStepResult(machineName(), status, Name(), about(), extra));
}

void TVSI_StateMachineStep::triggerSuccess(const IPtr<IPostMessageUserData>& result) {
  if (!stateMachine_) return;
  // Traced before the request step is looked up, so the trace shows the trigger even when no live
  // request step is there to receive it.
  stateMachine_->traceEvent("TRIGGER (Step) SUCCESS", "triggerSuccess");
  IPtr<IRQS2_StateMachine> step = stateMachine_->getIntfRequestStep();
  // A request step already marked deleted is left alone, and the trigger then ends without an
  // error.
  if (step && !step->getIsDeleted()) step->triggerSuccessForStep(Name(), about(), result);
}

void TVSI_StateMachineStep::triggerFailureNotification(const IPtr<IErrorObject>& errorObject) {
  if (!stateMachine_) return;
  stateMachine_->traceEvent("TRIGGER (Step) FAILURE NOTIFICATION", "triggerFailureNotification");
  IPtr<IRQS2_StateMachine> step = stateMachine_->getIntfRequestStep();
  if (step && !step->getIsDeleted())
    step->triggerFailureNotificationForStep(Name(), about(), errorObject);
}

// The manager is not made again afterwards, so getWaitingForConditionMsgsMgr() returns null from
// here on.
void TVSI_StateMachineStep::cleanUp() { waitingForConditionMsgsMgr_.reset(); }

IPtr<IStateMachineStepResult> TVSI_StateMachineStep::doExecute() {
  validate();
  // Recorded and counted before the handler runs: OnExecute sees itself as the last executed step
  // with a count of 1 on its first run, and both stay set if it raises. A step that fails
  // validation changes neither.
  if (stateMachine_) stateMachine_->setLastExecutedStep(this);
  ++executionCount_;
  if (!OnExecute) return outcome(STEP_STATUS_IN_PROGRESS, nullptr, nullptr);
  return OnExecute(this);
}

IPtr<IStateMachineStepResult> TVSI_StateMachineStep::doProcessResults(
    const IPtr<IPostMessageUserData>& intf) {
  validate();
  // In Progress is the preset, so a handler that leaves the status alone, or a result that no
  // handler takes, yields an In Progress result.
  TStateMachineStepStatus status = STEP_STATUS_IN_PROGRESS;
  IPtr<IPostMessageUserData> extra;
  IPtr<IErrorObject> errorObject;
  bool handled = false;
  bool ourSkypeError = false;

  IPtr<ISkypeEvent> skypeEvent;
  IPtr<ISimpleResult> simpleResult;
  IPtr<IProgressOrNotificationMessage> progress;
  IPtr<IErrorObject> receivedError;
  // The first matching interface decides the route, so an object that supports several is handled
  // as the earliest one tested.
  if (Supports(intf, skypeEvent)) {
    IPtr<ISKD_SkypeError> skypeError;
    IPtr<ISkypeData> data = skypeEvent->getSkypeData();
    // The error belongs to this step only if its command ID equals the machine's current request
    // ID. Other Skype errors skip OnSkypeError and are treated as ordinary Skype events.
    if (Supports(data, skypeError) && stateMachine_ &&
        skypeError->getCommandID() == stateMachine_->getCurrentRequestID()) {
      ourSkypeError = true;
      // Preset to true, so OnSkypeError must clear it to prevent the exception. Once cleared, the
      // same event still goes on to OnProcessSkypeResults.
      bool bRaiseException = true;
      if (OnSkypeError) {
        OnSkypeError(this, skypeError, bRaiseException);
        if (bRaiseException)
          throw Exception("(TVSI_StateMachineStep.processResults::doProcessResults) Skype error: " +
                          skypeError->getErrorText());
      }
    }
    if (OnProcessSkypeResults) {
      OnProcessSkypeResults(this, skypeEvent, status, extra, errorObject);
      handled = true;
    }
  } else if (Supports(intf, simpleResult)) {
    if (OnProcessSimpleResults) {
      OnProcessSimpleResults(this, simpleResult, status, extra, errorObject);
      handled = true;
    }
  } else if (Supports(intf, progress)) {
    if (OnProgOrNotifyMsg) {
      OnProgOrNotifyMsg(this, progress, status, extra, errorObject);
      handled = true;
    }
  } else if (supportsErrorObject(intf, receivedError)) {
    if (OnProcessSimpleResults) {
      OnProcessSimpleResults(this, receivedError, status, extra, errorObject);
      handled = true;
      // The handler settles a received error by setting Succeeded or Error Accepted. With any
      // other status, including the untouched preset, the error is raised and no step result is
      // returned.
      if (status != STEP_STATUS_SUCCEEDED && status != STEP_STATUS_ERROR_ACCEPTED)
        raiseErrorObjectAsException(receivedError);
    }
  }
  // The general handler is the fallback for results of no known kind and for known kinds whose own
  // handler is not bound, such as a progress message without OnProgOrNotifyMsg.
  if (!handled && OnProcessResults) {
    OnProcessResults(this, intf, status, extra, errorObject);
    handled = true;
    // Stricter than the simple-result route: Succeeded does not settle a received error here, only
    // Error Accepted does.
    if (receivedError && !ourSkypeError && status != STEP_STATUS_ERROR_ACCEPTED)
      raiseErrorObjectAsException(receivedError);
  }
  return outcome(status, extra, errorObject);
}

void TVSI_StateMachineStep::doProcessFailure(const IPtr<IErrorObject>& errorObject) {
  validate();
  // Without a handler the failure passes silently, as this call has no result to return.
  if (OnProcessFailure) OnProcessFailure(this, errorObject);
}

IPtr<IStateMachineStepResult> TVSI_StateMachineStep::doOnTimer() {
  validate();
  if (!OnTimer) return outcome(STEP_STATUS_IN_PROGRESS, nullptr, nullptr);
  return OnTimer(this);
}

IPtr<IStateMachineStepResult> TVSI_StateMachineStep::doTimeOut() {
  validate();
  bool bRaiseException = true;
  IPtr<IStateMachineStepResult> result;
  if (OnTimeOut) result = OnTimeOut(this, bRaiseException);
  // The handler must do both things, return a result and clear the flag. A result returned with
  // the flag still true is discarded and the time-out is raised.
  if (!result || bRaiseException)
    throw ETimeOut(
        "(TVSI_StateMachineStep.OnTimeOut) Time out occurred while processing a STATE MACHINE "
        "step." +
        std::string(CRLF) + about());
  return result;
}

TVSI_StateMachineStep* newStateMachineStep(TComponent* owner, TVSI_StateMachine* machine,
                                           const std::string& name, int32_t index,
                                           int32_t timeoutSeconds, const std::string& description) {
  auto* step = newNamedChild<TVSI_StateMachineStep>(owner, machine, name);
  // On a loading machine this only stores the sort key. Otherwise it moves the step at once, and
  // an index at or past the step count is ignored.
  step->setStepIndex(index);
  step->timeoutSeconds = timeoutSeconds;
  step->description = description;
  return step;
}
