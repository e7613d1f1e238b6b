#include "requests/state_machine_controller.h"

#include <algorithm>
#include <exception>

#include "foundation/logs/component_log.h"
#include "foundation/records/identity_records.h"
#include "foundation/threads/time_out_manager.h"
#include "plat/messages.h"
#include "requests/request_step_component_base.h"
#include "requests/rqs2_state_machine.h"
#include "requests/vsi_state_machine.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "rtl/variant.h"
#include "vcl/application.h"

namespace {

std::string nowText() { return DateTimeToStr(Now()); }

const char* trueFalse(bool value) { return value ? "true" : "false"; }

// The exception that the failed run's error raises.
std::exception_ptr failureOf(const IPtr<IErrorObject>& errorObject) {
  if (!errorObject)
    return std::make_exception_ptr(
        Exception("(TVSI_StateMachineController.WMStateMachineCompleted) The state machine "
                  "executing the todo item failed but left the error object unassigned."));
  try {
    raiseErrorObjectAsException(errorObject);
  } catch (...) {
    return std::current_exception();
  }
}

}  // namespace

TVSI_StateMachineController::TVSI_StateMachineController(TComponent* AOwner)
    : TCustomControl(AOwner), activeTodos_(std::make_unique<TSMC_CommandTodoCollection>()) {
  SetMessageHandler(WM_FRAMESTARTUP, &TVSI_StateMachineController::WMInitialize);
  SetMessageHandler(WM_STATE_MACHINE_COMPLETED,
                    &TVSI_StateMachineController::WMStateMachineCompleted);
  SetMessageHandler(WM_PAINT, TWndMethod([this](TMessage& message) {
                      hideWhenPaintedAtRunTime(*this);
                      message.Result = 0;
                    }));
}

TVSI_StateMachineController::~TVSI_StateMachineController() {
  // The machine must not notify a window that is gone. Only a claimed machine is known to be
  // alive here: claiming asked it to tell us when it goes.
  if (initialized_ && vsi_StateMachine && vsi_StateMachine->stateMachineController() == this)
    vsi_StateMachine->setStateMachineController(nullptr, 0);
}

void TVSI_StateMachineController::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent &&
      static_cast<TComponent*>(vsi_StateMachine) == AComponent)
    vsi_StateMachine = nullptr;
}

void TVSI_StateMachineController::log(const std::string& text) {
  postComponentDiagnosticMessage(text, Name().empty() ? ClassName() : Name());
}

// Guards the entry points that go on to use vsi_StateMachine without a check of their own, for
// instance through machineIsBusy. activeTodos_ is tested too because cleanUp frees it, so after a
// shutdown new work is refused with the second message.
void TVSI_StateMachineController::isInitializedCheck() {
  if (!initialized_)
    throw Exception(
        "(TVSI_StateMachineController.isInitializedCheck) The state machine controller has not "
        "been initialized yet.");
  // The machine may have gone with its form after start-up.
  if (!vsi_StateMachine || !activeTodos_)
    throw Exception(
        "(TVSI_StateMachineController.isInitializedCheck) A state machine is not assigned to us "
        "yet.");
}

void TVSI_StateMachineController::WMInitialize(TMessage& message) {
  message.Result = 0;
  // A repeated start-up message does nothing. initialized_ is set last, so a start-up that raises
  // for want of a machine leaves the controller uninitialized and a later message can try again.
  if (initialized_) return;
  if (!vsi_StateMachine)
    throw Exception(
        "(TVSI_StateMachineController.WMInitialize) A state machine is not assigned to us yet.");
  vsi_StateMachine->setStateMachineController(this, Handle());
  vsi_StateMachine->FreeNotification(this);  // a machine that goes first clears our pointer
  initialized_ = true;
}

// --- adding work ---

IPtr<IStateMachineTodo> TVSI_StateMachineController::newTodo(
    uint8_t executionStyle, const IPtr<IManageRequestSteps>& manager,
    const IPtr<IPostMessageUserData>& payload) {
  return IPtr<IStateMachineTodo>(new TStateMachineTodo(payload, executionStyle, manager));
}

bool TVSI_StateMachineController::machineIsBusy() { return vsi_StateMachine->isBusy(); }

void TVSI_StateMachineController::appendToQueue(const IPtr<IStateMachineTodo>& todo) {
  std::lock_guard guard(queueLock_);
  queue_.push_back(todo);
}

int32_t TVSI_StateMachineController::getQueuedTodoCount() {
  std::lock_guard guard(queueLock_);
  return int32_t(queue_.size());
}

void TVSI_StateMachineController::addTodoRegular(const IPtr<IManageRequestSteps>& manager,
                                                 const IPtr<IPostMessageUserData>& payload) {
  doAddTodo(SMC_EXECUTION_STYLE_REGULAR, manager, payload);
}

void TVSI_StateMachineController::addTodoSkype(const IPtr<IManageRequestSteps>& manager,
                                               const IPtr<IPostMessageUserData>& payload) {
  doAddTodo(SMC_EXECUTION_STYLE_SKYPE, manager, payload);
}

void TVSI_StateMachineController::addTodoRegular_priority(
    const IPtr<IManageRequestSteps>& manager, const IPtr<IPostMessageUserData>& payload) {
  doAddTodo_priority(SMC_EXECUTION_STYLE_REGULAR, manager, false, payload);
}

void TVSI_StateMachineController::addTodoSkype_batch(
    const IPtr<IManageRequestSteps>& manager, const TDynamicPostMessageUserDataIntfArray& payloads,
    uint32_t batchTimeOutSeconds) {
  doAddTodo_batch(SMC_EXECUTION_STYLE_SKYPE, manager, batchTimeOutSeconds, payloads);
}

void TVSI_StateMachineController::doAddTodo(uint8_t executionStyle,
                                            const IPtr<IManageRequestSteps>& manager,
                                            const IPtr<IPostMessageUserData>& payload) {
  isInitializedCheck();
  if (getIsBatchRunning())
    throw Exception(
        "(TVSI_StateMachineController.doAddTodo) The state machine is busy processing a batch "
        "todo list and will not accept new jobs until it is finished.");
  if (!payload)
    throw Exception("(TVSI_StateMachineController.doAddTodo) The interface object is unassigned.");
  IPtr<IStateMachineTodo> todo = newTodo(executionStyle, manager, payload);
  if (machineIsBusy() || getQueuedTodoCount() > 0) {
    appendToQueue(todo);
    log(
        Format("(TVSI_StateMachineController.doAddTodo) The state machine named(%s) is busy, "
               "queuing new todo item at time: %s >User message: %s",
               {vsi_StateMachine->Name(), nowText(), payload->getName()}));
    return;
  }
  log(
      Format("(TVSI_StateMachineController.doAddTodo_priority) Executing new standard todo item "
             "immediately at time: %s. >User message: %s",
             {nowText(), payload->getName()}));
  executeNewIntfObject(todo);
}

void TVSI_StateMachineController::doAddTodo_priority(uint8_t executionStyle,
                                                     const IPtr<IManageRequestSteps>& manager,
                                                     bool bInterrupt,
                                                     const IPtr<IPostMessageUserData>& payload) {
  isInitializedCheck();
  flushTodoList();
  if (!payload)
    throw Exception(
        "(TVSI_StateMachineController.doAddTodo_priority) The interface object is unassigned.");
  IPtr<IStateMachineTodo> todo = newTodo(executionStyle, manager, payload);
  if (machineIsBusy()) {
    appendToQueue(todo);
    log(
        Format("(TVSI_StateMachineController.doAddTodo_priority) The state machine named(%s) is "
               "busy, queuing new PRIORITY todo item at time: %s, (Interrupt = %s) >User "
               "message: %s",
               {vsi_StateMachine->Name(), nowText(), trueFalse(bInterrupt), payload->getName()}));
    // The completion of the interrupted run starts the priority todo.
    if (bInterrupt) vsi_StateMachine->triggerSuccess(nullptr);
    return;
  }
  log(
      Format("(TVSI_StateMachineController.doAddTodo_priority) The state machine named(%s) is "
             "ready. Executing new PRIORITY todo item immediately at time: %s, (Interrupt = %s) "
             ">User message: %s",
             {vsi_StateMachine->Name(), nowText(), trueFalse(bInterrupt), payload->getName()}));
  executeNewIntfObject(todo);
}

void TVSI_StateMachineController::doAddTodo_batch(
    uint8_t executionStyle, const IPtr<IManageRequestSteps>& manager, uint32_t batchTimeOutSeconds,
    const TDynamicPostMessageUserDataIntfArray& payloads) {
  isInitializedCheck();
  if (machineIsBusy())
    throw Exception(
        "(TVSI_StateMachineController.doAddTodo_batch) The state machine is busy processing "
        "previous singular todo item and will not accept a batch operation until it is "
        "finished.");
  if (getIsBatchRunning())
    throw Exception(
        "(TVSI_StateMachineController.doAddTodo_batch) The state machine is busy processing a "
        "batch todo list and will not accept new jobs until it is finished.");
  if (payloads.empty())
    throw Exception(
        "(TVSI_StateMachineController.doAddTodo_batch) The array of interface objects is empty "
        "or unassigned.");

  setIsBatchRunning(true);
  // A refused batch leaves the queue, the batch flag and the batch timer as they were.
  std::vector<IPtr<IStateMachineTodo>> rest;
  bool madeTimer = false;
  try {
    IPtr<IStateMachineTodo> first = newTodo(executionStyle, manager, payloads[0]);
    if (payloads.size() > 1) {
      // The first payload never enters the queue: of three payloads, number 0 is started directly
      // and 1 and 2 are queued. The rest are all wrapped before the queue is touched, so an
      // unassigned one at index 2 adds nothing.
      for (size_t i = 1; i < payloads.size(); ++i) {
        if (!payloads[i])
          throw Exception(Format(
              "(TVSI_StateMachineController.doAddTodo_batch) The todo list item at index(%d) is "
              "unassigned.",
              {int32_t(i)}));
        rest.push_back(newTodo(executionStyle, manager, payloads[i]));
      }
      {
        std::lock_guard guard(queueLock_);
        queue_.insert(queue_.end(), rest.begin(), rest.end());
      }
      log(
          Format("(TVSI_StateMachineController.doAddTodo_batch) Setting up a batch of %d new todo "
                 "items for the state machine named(%s) at time: %s",
                 {int32_t(payloads.size()), vsi_StateMachine->Name(), nowText()}));
    }

    // A time-out given by the caller wins: 15 with a default of 60 gives 15, 0 gives 60, and 0
    // with a default of 0 runs the batch without a timer.
    const uint32_t seconds =
        batchTimeOutSeconds ? batchTimeOutSeconds : vsi_TimeOutSecsForBatchJobs;
    if (seconds) {
      if (batchTimeOutManager_)
        throw Exception(
            "(TVSI_StateMachineController.doAddTodo_batch) The timer for batch jobs is assigned "
            "when it should be unassigned at this point.");
      batchTimeOutManager_ =
          std::make_unique<TTimeOutManager>(int32_t(seconds), TIME_OUT_MODE_COUNTDOWN);
      madeTimer = true;
      batchTimeOutManager_->onTimer = [this](TObject* Sender) { OnTimer_internal(Sender); };
      batchTimeOutManager_->onTimeOut = [this](TObject* Sender) { OnTimeOut_internal(Sender); };
      batchTimeOutManager_->start();
    }

    if (executeNewIntfObject(first)) return;
  } catch (...) {
    {
      std::lock_guard guard(queueLock_);
      std::erase_if(queue_, [&rest](const IPtr<IStateMachineTodo>& t) {
        return std::find(rest.begin(), rest.end(), t) != rest.end();
      });
    }
    if (madeTimer) freeBatchTimeOutManager();
    setIsBatchRunning(false);
    throw;
  }
  // The first todo was refused: the batch goes on with the next.
  runNextWaitingTodo();
}

// --- running ---

bool TVSI_StateMachineController::executeNewIntfObject(const IPtr<IStateMachineTodo>& todo) {
  isInitializedCheck();
  if (!todo)
    throw Exception(
        "(TVSI_StateMachineController.executeNewIntfObject) The TODO interface object is "
        "unassigned.");
  bool bDoTodo = true;
  if (vsi_ExpiredTodoSeconds > 0 && todo->getAgeInSeconds() > vsi_ExpiredTodoSeconds) {
    log("(executeNewIntfObject) Expired task item found with user message: " + todo->getName());
    if (vsi_OnExpiredTodo) vsi_OnExpiredTodo(this, todo, bDoTodo);
  }
  if (bDoTodo && vsi_OnBeforeTodo) vsi_OnBeforeTodo(this, vsi_StateMachine, todo, bDoTodo);
  if (!bDoTodo) return false;

  // The execute calls below do not take the payload, so it travels to the run through this
  // initialize variable and has to be set before either of them.
  vsi_StateMachine->setInitializeVariable(STATEMACHCONT_INPUT_VARNAME,
                                          Variant(todo->getTodoObject()));
  TExtendedResourceID resourceID;
  getLocalExtendedResourceID(resourceID);
  switch (todo->getExecutionStyle()) {
    case SMC_EXECUTION_STYLE_REGULAR: {
      IPtr<IManageRequestSteps> manager = todo->getRequestResultManager();
      if (!manager)
        throw Exception(
            "(TVSI_StateMachineController.executeNewIntfObject) The request/result manager is "
            "unassigned.");
      vsi_StateMachine->executeRegular(manager, Handle(), false, resourceID);
      break;
    }
    case SMC_EXECUTION_STYLE_SKYPE:
      vsi_StateMachine->executeSkype(resourceID, false, Handle());
      break;
    default:
      throw Exception(
          "(TVSI_StateMachineController.executeNewIntfObject) Invalid execution style.");
  }
  // Only a run that started is active: its completion is posted, never delivered during the
  // start, and a start that raised leaves no todo behind to pair with the next completion.
  activeTodos_->addTodo(todo);
  return true;
}

IPtr<IStateMachineTodo> TVSI_StateMachineController::takeNextWaitingTodo() {
  IPtr<IStateMachineTodo> todo;
  {
    std::lock_guard guard(queueLock_);
    if (!queue_.empty()) {
      todo = queue_.front();
      queue_.erase(queue_.begin());
    }
  }
  if (!todo) freeBatchTimeOutManager();
  return todo;
}

void TVSI_StateMachineController::runNextWaitingTodo() {
  while (IPtr<IStateMachineTodo> todo = takeNextWaitingTodo()) {
    try {
      if (executeNewIntfObject(todo)) return;
    } catch (...) {
      // A todo whose run could not start is reported; the queue goes on.
      Application->HandleException(this, std::current_exception());
    }
  }
  // Timer and flag are both cleared before the event, so its handler can add a new batch without
  // being refused for the old one.
  setIsBatchRunning(false);
  if (vsi_OnBatchJobFinished) vsi_OnBatchJobFinished(this, vsi_StateMachine);
}

void TVSI_StateMachineController::WMStateMachineCompleted(TMessage& message) {
  message.Result = 0;
  IPtr<IPostMessageUserData> payload;
  parsePostedMessageData(message, WM_STATE_MACHINE_COMPLETED, payload);
  // After cleanUp, or once the machine is gone, a late completion is dropped and the queue does
  // not go on.
  if (!vsi_StateMachine || !activeTodos_) return;

  IPtr<IStateMachineTodo> completed;
  activeTodos_->getOldestTodo(completed);
  if (!completed)
    throw Exception(
        "(TVSI_StateMachineController.WMStateMachineCompleted) A completed message was received "
        "when there were no active TODO items.");

  IPtr<IErrorObject> errorObject;
  IPtr<IStateMachineCompleted> record;
  bool failed = false;
  // A failure comes in two forms: the payload is itself an error object, in which case record
  // stays nil for vsi_OnAfterTodo, or it is a completion record that reports the error.
  if (supportsErrorObject(payload, errorObject)) {
    failed = true;
  } else if (Supports(payload, record) && record->isErrorOccurred()) {
    failed = true;
    errorObject = record->getErrorObject();
  }

  // An unrescued failure, or an exception of vsi_OnAfterTodo, raises once the queue has gone
  // on: the completed todo leaves the active collection and the next one starts first.
  std::exception_ptr raised;
  bool bRescuedFromError = false;
  if (failed) {
    // Without a handler the failure raises. For example, A fails with B waiting: the error is kept
    // in raised, vsi_OnAfterTodo is skipped, A is removed, B starts, and then A's error is
    // rethrown. A handler that clears bRaiseException leaves raised empty, so vsi_OnAfterTodo runs
    // and receives the error object.
    bool bRaiseException = true;
    if (vsi_OnStateMachFailure) vsi_OnStateMachFailure(this, errorObject, bRaiseException);
    if (bRaiseException)
      raised = failureOf(errorObject);
    else
      bRescuedFromError = true;
  }
  if (!raised && vsi_OnAfterTodo) {
    try {
      vsi_OnAfterTodo(this, vsi_StateMachine, completed, record,
                      bRescuedFromError ? errorObject : nullptr, bRescuedFromError);
    } catch (...) {
      raised = std::current_exception();
    }
  }

  try {
    IPtr<IStateMachineTodo> removed;
    activeTodos_->removeOldestTodo(removed);
    if (removed != completed)
      throw Exception(
          "(TVSI_StateMachineController.WMStateMachineCompleted) The attempt to remove the "
          "oldest todo item from the collection failed.");
    runNextWaitingTodo();
  } catch (...) {
    // Two exceptions cannot leave together: the earlier one is reported to the application and the
    // new one propagates, so neither is lost.
    if (raised) Application->HandleException(this, raised);
    throw;
  }
  if (raised) std::rethrow_exception(raised);
}

// --- batch time-out ---

void TVSI_StateMachineController::OnTimer_internal(TObject*) {
  if (!batchTimeOutManager_)
    throw Exception(
        "(TVSI_StateMachineController.OnTimer_internal) The timer out manager is unassigned.");
  const uint32_t seconds = uint32_t(batchTimeOutManager_->getTimeOutSeconds());
  // Clamped before the cast: a remaining count of -1 would otherwise reach the handler as
  // 4294967295 instead of 0.
  const uint32_t remaining = uint32_t(std::max(0, batchTimeOutManager_->getRemainingSeconds()));
  if (vsi_OnBatchJobTimer) vsi_OnBatchJobTimer(this, seconds, remaining);
}

void TVSI_StateMachineController::OnTimeOut_internal(TObject*) {
  if (!batchTimeOutManager_)
    throw Exception(
        "(TVSI_StateMachineController.OnTimeOut_internal) The timer out manager is unassigned.");
  // Read before the handler is called, since a handler that calls flushTodoList frees the manager.
  // The time-out by itself neither ends the current run nor empties the queue; that is left to the
  // handler.
  const uint32_t seconds = uint32_t(batchTimeOutManager_->getTimeOutSeconds());
  if (vsi_OnBatchJobTimeOut) {
    vsi_OnBatchJobTimeOut(this, seconds);
    return;
  }
  throw Exception(
      Format("(TVSI_StateMachineController.OnTimeOut_internal) Latest batch job expired using a "
             "time-out count of %d seconds for the state machine controller named: %s.",
             {int32_t(seconds), Name()}));
}

void TVSI_StateMachineController::freeBatchTimeOutManager() {
  // Safe from the manager's own tick: it calls its handlers last.
  batchTimeOutManager_.reset();
}

// --- queue and batch state ---

int32_t TVSI_StateMachineController::flushTodoList() {
  freeBatchTimeOutManager();
  std::vector<IPtr<IStateMachineTodo>> flushed;
  {
    std::lock_guard guard(queueLock_);
    // Takes batchLock_ while queueLock_ is held; code that ever needs both has to lock in this
    // order to avoid a deadlock.
    setIsBatchRunning(false);
    flushed.swap(queue_);
  }
  const int32_t count = int32_t(flushed.size());
  log(Format("Flushed %d todo items from the todo list at: %s", {count, nowText()}));
  return count;
}

void TVSI_StateMachineController::succeedAndFlush(const IPtr<IPostMessageUserData>& result) {
  isInitializedCheck();
  vsi_StateMachine->triggerSuccess(result);
  flushTodoList();
}

bool TVSI_StateMachineController::getIsBatchRunning() {
  std::lock_guard guard(batchLock_);
  return isBatchRunning_;
}

void TVSI_StateMachineController::setIsBatchRunning(bool value) {
  std::lock_guard guard(batchLock_);
  isBatchRunning_ = value;
}

void TVSI_StateMachineController::cleanUp() {
  activeTodos_.reset();
  freeBatchTimeOutManager();
}
