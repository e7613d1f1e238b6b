/*
 * Keeps a state machine's ordered steps, tracks the active one and forwards run control to the
 * request step that drives the current run. Success, failure and time-out triggers reach that
 * request step while it is live, that is, held and not marked deleted. Step handlers pass their
 * results to the check helpers, which move to the next enabled step when all is well and otherwise
 * report to the requester or raise. Values shared during a run sit in a named variable store,
 * which cleanUp drops and the next write creates again.
 */
#include "requests/vsi_state_machine.h"

#include <algorithm>

#include "foundation/logs/component_log.h"
#include "foundation/logs/data_logger.h"
#include "foundation/records/exception_classes.h"
#include "foundation/text/pipe_cipher.h"
#include "foundation/text/regexpr_holder.h"
#include "foundation/text/vigenere_cipher.h"
#include "foundation/text/vocabulary.h"
#include "plat/debug_output.h"
#include "requests/global_skype_rrm.h"
#include "requests/request_table.h"
#include "requests/state_machine_error.h"
#include "rtl/sysutils.h"
#include "transport/custom_command_job.h"

namespace {

// A function-local static is built on first use, so a factory can be installed even during another
// unit's static initialisation.
TStateMachineThreadSafeComponentFactory& threadSafeComponentFactory() {
  static TStateMachineThreadSafeComponentFactory factory;
  return factory;
}

constexpr int32_t kVariableStoreCapacity = 10;

}  // namespace

void setStateMachineThreadSafeComponentFactory(TStateMachineThreadSafeComponentFactory factory) {
  threadSafeComponentFactory() = std::move(factory);
}

TStateMachineThreadSafeComponentFactory getStateMachineThreadSafeComponentFactory() {
  return threadSafeComponentFactory();
}

// The step-name pattern captures the text between ": step" and the next underscore: "x:
// stepLogin_y" yields "Login".
TVSI_StateMachine::TVSI_StateMachine(TComponent* AOwner)
    : TCustomControl(AOwner), steps_(this), stepNameRegex_(new TRegExprHolder(":\\sstep(.*?)_")) {
  SetColor(clMoneyGreen);
  cipher_ = newPipeMessageCipher();
  variables_ = IPtr<IAssociativeArray>(new TAssociativeArray(true, kVariableStoreCapacity, false));
  // The factory is consulted at this moment. Installing one later just stores it and does not
  // revisit machines already built.
  if (auto& factory = threadSafeComponentFactory()) threadSafeComponent_ = factory(*this);
  SetMessageHandler(WM_STATE_MACHINE_COMPLETED, &TVSI_StateMachine::WMStateMachineCompleted);
  // Invisible at run time.
  SetVisible(false);
}

TVSI_StateMachine::~TVSI_StateMachine() {
  // Must precede clearing the steps: deleting the request step can call back into the machine,
  // which may still need them.
  endLiveRunForDestruction();
  steps_.clear();
  if (traceLogger_) traceLogger_->dataLoggingOff();
}

void TVSI_StateMachine::endLiveRunForDestruction() noexcept {
  // The run's request step holds a plain pointer to its machine: a run still alive when the
  // machine goes is deleted now, as its manager would delete it, so that nothing reaches the
  // machine afterwards.
  if (!liveRequestStep()) return;
  // Moving the step into a local keeps it alive through the deletion while the machine already
  // counts as not busy, so a callback that triggers success or failure finds no live step.
  IPtr<IRQS2_StateMachine> step = std::move(currentRequestStep_);
  currentRequestStep_.reset();
  try {
    // Read before doDelete, as the table entry is removed by this ID afterwards.
    const std::string requestID = step->getRequestID();
    IPtr<IRRMRequestStep> rrm;
    if (Supports(step, rrm)) rrm->doDelete(true);
    getGlobalRequestTable()->delete_(requestID);
  } catch (...) {
    // Destruction goes on; the step is out of the table or broken either way.
  }
}

void TVSI_StateMachine::Loaded() {
  TCustomControl::Loaded();
  // Done here because the component has no name yet in its constructor. A machine named Login
  // gives "Login_tsreqstep".
  if (threadSafeComponent_) threadSafeComponent_->nameWhenUnnamed(Name() + "_tsreqstep");
  if (vsi_Trace) openTraceFile();
  // findNextStep walks by position, so the list has to be in its final order before a run starts.
  steps_.sortByLoadedIndex();
  OutputDebugString("Sorted the steps for the state machine named: " + Name());
}

// --- properties ---

int32_t TVSI_StateMachine::activeStepIndex() const { return steps_.indexOf(activeStep_); }

void TVSI_StateMachine::setActiveStepIndex(int32_t value) { setActiveStep(steps_.at(value)); }

void TVSI_StateMachine::setActiveStep(TVSI_StateMachineStep* step) {
  // Ignored while loading, so a stored property value cannot start a run-time step change before
  // Loaded has sorted the steps.
  if (HasState(csLoading)) return;
  doChangeActiveStep_runtime(step);
}

int32_t TVSI_StateMachine::activeStepTimeoutSeconds() const {
  if (!activeStep_)
    throw Exception(
        "(TVSI_StateMachine.GetActiveStepTimeOutSeconds) The active step is unassigned.");
  return activeStep_->timeoutSeconds;
}

std::string TVSI_StateMachine::activeStepAbout() const {
  if (!activeStep_)
    throw Exception("(TVSI_StateMachine.GetActiveStepAbout) The active step is unassigned.");
  return activeStep_->about();
}

void TVSI_StateMachine::setMemoLog(TCustomMemo* memo) { memoLog_ = memo; }

void TVSI_StateMachine::setStateMachineController(TVSI_StateMachineController* controller,
                                                  HWND controllerWindow) {
  stateMachineController_ = controller;
  // Without a controller the window is cleared too, so no handle is kept for a controller that is
  // gone.
  controllerWindow_ = controller ? controllerWindow : 0;
}

// --- step list ---

void TVSI_StateMachine::InsertStep(TVSI_StateMachineStep* step) { steps_.add(step); }

// Clears the machine's pointers to the step before it leaves the list, so none of them dangles. A
// step that is not in the list changes nothing.
void TVSI_StateMachine::RemoveStep(TVSI_StateMachineStep* step) {
  int32_t index = steps_.indexOf(step);
  if (index < 0) return;
  // Looked up before the removal, while index + 1 still means the successor. The member is set
  // directly, without going through doChangeActiveStep_runtime.
  if (step == activeStep_) activeStep_ = steps_.at(index + 1);
  if (step == previousStep_) previousStep_ = nullptr;
  if (step == lastExecutedStep_) lastExecutedStep_ = nullptr;
  if (step == pendingStepChange_) pendingStepChange_ = nullptr;
  steps_.remove(step);
}

// Looks for the next step from startIndex, which is itself not the first candidate; a start of -1
// with direction 1 begins at step 0. Returns null when nothing qualifies.
TVSI_StateMachineStep* TVSI_StateMachine::findNextStep(int32_t startIndex, int32_t direction,
                                                       bool checkEnabled) {
  int32_t count = steps_.count();
  if (count == 0 || direction == 0) return nullptr;
  bool wrap = HasState(csDesigning);
  int32_t index = startIndex;
  // At most count moves, so the walk ends even if all steps are disabled. With three steps,
  // wrapping, start 1 and direction 1, it visits 2, 0 and then 1 again.
  for (int32_t walked = 0; walked < count; ++walked) {
    index += direction;
    if (index < 0 || index >= count) {
      // Wrapping is for the designer. At run time, going past step 3 of four steps returns null,
      // which nextStep treats as the end of the list.
      if (!wrap) return nullptr;
      index = index < 0 ? count - 1 : 0;
    }
    TVSI_StateMachineStep* step = steps_.at(index);
    if (!checkEnabled || step->Enabled()) return step;
  }
  return nullptr;
}

void TVSI_StateMachine::nextStep() {
  TVSI_StateMachineStep* next = findNextStep(activeStepIndex(), 1, true);
  // A null successor is passed on, so running out of enabled steps also goes through the step
  // change. Nothing happens when the search comes back to the active step.
  if (next != activeStep_ || !next) doChangeActiveStep_runtime(next);
}

// --- state of the run ---

bool TVSI_StateMachine::liveRequestStep() {
  // A request step can be marked deleted while still referenced here, so holding the pointer is
  // not enough.
  return currentRequestStep_ && !currentRequestStep_->getIsDeleted();
}

bool TVSI_StateMachine::isBusy() { return liveRequestStep(); }

std::string TVSI_StateMachine::getCurrentRequestID() {
  // There is no liveness test: a deleted step that is still held gives its ID.
  return currentRequestStep_ ? currentRequestStep_->getRequestID() : std::string();
}

void TVSI_StateMachine::triggerSuccess(const IPtr<IPostMessageUserData>& result) {
  // Traced before the liveness test, so a trigger that arrives after the run has ended still
  // leaves a trace although it has no effect.
  traceEvent("TRIGGER SUCCESS", "triggerSuccess");
  if (liveRequestStep()) currentRequestStep_->triggerSuccess(result);
}

void TVSI_StateMachine::triggerFailureNotification(const IPtr<IErrorObject>& errorObject) {
  traceEvent("TRIGGER FAILURE NOTIFICATION", "triggerFailureNotification");
  if (liveRequestStep()) currentRequestStep_->triggerFailureNotification(errorObject);
}

void TVSI_StateMachine::expireTimeOut() {
  if (liveRequestStep()) currentRequestStep_->expireTimeOut();
}

IPtr<IStateMachineBookmark> TVSI_StateMachine::newStateMachineBookmark() {
  return IPtr<IStateMachineBookmark>(new TStateMachineBookmark(this));
}

void TVSI_StateMachine::warningLog(const std::string& text) {
  std::string line = Trim(text);
  if (!line.empty()) postComponentDiagnosticMessage(line, Name());
}

// --- variables ---

Variant TVSI_StateMachine::getVariable(const std::string& name) {
  if (name.empty()) throw Exception("(TVSI_StateMachine.getVariable) Variable name is empty.");
  Variant value;
  // After cleanUp there is no store, and the caller gets an unassigned Variant instead of an
  // exception.
  if (variables_) variables_->getVariable(name, value);
  return value;
}

void TVSI_StateMachine::setInitializeVariable(const std::string& name, const Variant& value) {
  if (name.empty())
    throw Exception("(TVSI_StateMachine.setInitializeVariable) Variable name is empty.");
  // cleanUp releases the store, so the first write afterwards has to create a new one.
  if (!variables_)
    variables_ =
        IPtr<IAssociativeArray>(new TAssociativeArray(true, kVariableStoreCapacity, false));
  variables_->addOrReplaceVariable(name, value);
}

bool TVSI_StateMachine::variableExists(const std::string& name) {
  if (name.empty())
    throw Exception("(TVSI_StateMachine.setInitializeVariable) Variable name is empty.");
  return variables_ && variables_->variableExists(name);
}

// An absent, null or cleared variable means no input and gives nullptr; a value of another kind
// raises.
IPtr<IPostMessageUserData> TVSI_StateMachine::getInputVarFromStateMachController() {
  if (!variableExists(STATEMACHCONT_INPUT_VARNAME)) return nullptr;
  Variant value = getVariable(STATEMACHCONT_INPUT_VARNAME);
  if (VarIsNull(value) || VarIsClear(value)) return nullptr;
  IPtr<IPostMessageUserData> payload;
  // AsInterface is reached for interface variants only; a number or string becomes null here and
  // raises below.
  IPtr<IInterface> intf = VarType(value) == varUnknown ? value.AsInterface() : nullptr;
  if (!intf || !Supports(intf, payload))
    throw Exception(
        "(TVSI_StateMachine.getInputVarFromStateMachController) The input variable passed in to "
        "us by the State Machine controller is assigned as is not an IPostMessageUserData "
        "interface object.  Our name is: " +
        Name());
  return payload;
}

void TVSI_StateMachine::setIntfThreadSafeRequestStep(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step) {
  // Tests the step already held, not the argument, so passing nullptr while one is held raises
  // too. cleanUp releases it.
  if (threadSafeRequestStep_)
    throw Exception(
        "(TVSI_StateMachine.setIntfThreadSafeRequestStep) The request step to notify property is "
        "currently assigned. TVSI_StateMachine. is not currently a shareable object (not "
        "multi-use).");
  threadSafeRequestStep_ = step;
}

IPtr<IWaitingForConditionMsgsMgr> TVSI_StateMachine::getWaitingForConditionMsgsMgr() {
  return activeStep_ ? activeStep_->getWaitingForConditionMsgsMgr() : nullptr;
}

bool TVSI_StateMachine::isWaitingForConditions() {
  IPtr<IWaitingForConditionMsgsMgr> manager = getWaitingForConditionMsgsMgr();
  return manager && !manager->isEmpty();
}

bool TVSI_StateMachine::isOurEasyTinySocketInterface(const IPtr<IInterface>& intf) {
  IPtr<ITinySocketEasyInterface_direct> socket;
  // Both sides are brought to the same interface type before comparing, since pointers to
  // different bases of one object can differ.
  if (!Supports(intf, socket) || !currentRequestStep_) return false;
  IPtr<ITinySocketEasyInterface_direct> ours = currentRequestStep_->getEasyTinySocketInterface();
  return ours && ours.get() == socket.get();
}

// --- step-handler helpers ---

void TVSI_StateMachine::sendErrorToRequester(const IPtr<IErrorObject>& errorObject) {
  // With no requester socket, or a deleted one, the error is dropped quietly and the caller
  // carries on.
  if (requesterSocket_ && !requesterSocket_->getIsDeleted())
    requesterSocket_->sendErrorToRemoteClient(errorObject, false);
}

void TVSI_StateMachine::checkSimpleResult(const IPtr<IAssociativeArray>& result,
                                          bool& bErrorOccurred,
                                          const TStateMachineErrorCallback& errorCallback) {
  if (!result)
    throw Exception("(TVSI_StateMachine.checkSimpleResult) The associative array is unassigned.");
  IPtr<IErrorObject> errorObject;
  // On an error the callback runs first, then the requester is told, and the active step stays.
  // bErrorOccurred is written on this path alone, so after a good result it keeps the value the
  // caller gave it.
  if (supportsErrorObject(result, errorObject)) {
    if (errorCallback) {
      std::string message, className;
      errorObject->getErrorMessage(message);
      errorObject->getExceptionClassName(className);
      errorCallback(message, className);
    }
    sendErrorToRequester(errorObject);
    bErrorOccurred = true;
    return;
  }
  nextStep();
}

void TVSI_StateMachine::checkCustomCommandJobResult(const std::string& prefix,
                                                    const IPtr<IPostMessageUserData>& result) {
  IPtr<ICustomCommandJob> job;
  // A result that is not a custom command job is left alone: no exception, and no move to the next
  // step.
  if (!Supports(result, job)) return;
  // Tested before the general error, so a job that has both flags set is reported as timed out.
  if (job->getResponseTimeOutOccurred())
    throw Exception("(" + prefix + ") The custom command job timed out with the error message: " +
                    job->getResponseErrorMessage());
  if (job->getResponseErrorOccurred())
    throw Exception("(" + prefix + ") The custom command job reported an error, details: " +
                    job->getResponseErrorMessage());
  nextStep();
}

void TVSI_StateMachine::returnErrorToRequesterAndFinish(
    const Exception& E, const TStateMachineErrorCallback& errorCallback) {
  IPtr<IErrorObject> errorObject;
  // An error object carried by the exception is preferred, so its own message and class name reach
  // the callback and the requester. Otherwise one is made from the exception.
  if (auto* withError = dynamic_cast<const EHasErrorObject*>(&E);
      withError && withError->getErrorObject()) {
    errorObject = withError->getErrorObject();
    if (errorCallback) {
      std::string message, className;
      errorObject->getErrorMessage(message);
      errorObject->getExceptionClassName(className);
      errorCallback(message, className);
    }
  } else {
    exceptionToErrorObject(E, "EXCEPTION", errorObject);
    if (errorCallback) errorCallback(E.Message, E.ClassName());
  }
  sendErrorToRequester(errorObject);
  // The requester already has the error, so the run itself ends as a success with no result.
  triggerSuccess(nullptr);
}

// The step result's constructor refuses an empty machine name and STEP_STATUS_NONE, so an unnamed
// machine raises here.
IPtr<IStateMachineStepResult> TVSI_StateMachine::buildPreProcessResults_stepresult(
    TStateMachineStepStatus status) {
  return IPtr<IStateMachineStepResult>(new TStateMachineStepResult(
      Name(), status, "PreProcessResults", "PreProcessResults handler", nullptr));
}

IPtr<IStateMachineStepResult> TVSI_StateMachine::buildPreProcessResults_stepresult(
    const IPtr<IErrorObject>& errorObject) {
  // The step result would refuse a null error as well; testing first makes the message name this
  // method.
  if (!errorObject)
    throw Exception(
        "(TVSI_StateMachine.buildPreProcessResults_stepresult) The error object is unassigned.");
  return IPtr<IStateMachineStepResult>(new TStateMachineStepResult(
      Name(), "PreProcessResults", "PreProcessResults handler", errorObject));
}

// --- life ---

void TVSI_StateMachine::cleanUp() {
  vsi_Trace = false;
  // Lets go of the request step without deleting it, unlike endLiveRunForDestruction; isBusy is
  // false from here on.
  currentRequestStep_.reset();
  variables_.reset();
  requestResultManager_.reset();
  skypeRequestStepManager_.reset();
  threadSafeRequestStep_.reset();
  proceduralCallParms_.reset();
  requesterSocket_.reset();
  postponedResults_.clear();
  lastBookmark_.reset();
  // The steps are cleaned after the machine has dropped its own references. They stay in the list,
  // and activeStep_ is not reset here.
  for (int32_t i = 0; i < steps_.count(); ++i) {
    TVSI_StateMachineStep* step = steps_.at(i);
    traceStepEvent("cleanUp", step);
    step->cleanUp();
  }
}
