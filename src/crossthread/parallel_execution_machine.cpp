/*
 * Runs a set of tasks side by side, with one request step for the machine and one for each task.
 * execute checks the tasks, settles the parameter object, lets the base run the machine's step and
 * then starts the task steps in that step's chainlet. A worker's call arrives through the
 * thread-safe component, whose handler remembers the caller's step and then goes through the same
 * execute. requestStepFinalized releases that caller, ends leftover task steps and drops the
 * execution's state. The remaining methods report on the tasks and manage their list and the
 * design-time active task.
 */
#include "crossthread/parallel_execution_machine.h"

#include <exception>

#include "crossthread/pem_task.h"
#include "crossthread/procedural_call_simulator.h"
#include "crossthread/rqs2_parallel_execution_machine.h"
#include "crossthread/rqs2_pem_task.h"
#include "crossthread/thread_safe_request_step_component.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/records/error_objects.h"
#include "foundation/text/vocabulary.h"
#include "requests/finished_procedural_call.h"
#include "requests/procedural_call_parms_threadsafe.h"
#include "requests/request_table.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {
// Goes into the parameter object that execute makes itself when no thread-safe caller has brought
// one.
constexpr int32_t kParmsLockTimeOutMs = 3000;

IPtr<IErrorObject> newError(const std::string& message) {
  return IPtr<IErrorObject>(
      new TErrorObject(message, ERROR_REQUEST_STEP_GENERIC, false, false, "", nullptr));
}
}  // namespace

TVSI_ParallelExecutionMachine::TVSI_ParallelExecutionMachine(TComponent* AOwner)
    : TRequestStepComponentWithEventHandlers(AOwner),
      tasks_(std::make_unique<TVSI_PEM_TaskList>(this)) {
  newLocalExtendedResourceID(ownExtendedResourceID_);
  threadSafeComponent_ = new TThreadSafeRequestStepComponent(AOwner);
  threadSafeComponent_->vsi_Description = "Call a parallel execution machine object";
  threadSafeComponent_->vsi_OnExecuteStep_threadsafe =
      [this](const IPtr<IRQS2_ThreadSafeRequestStep>& step,
             const IPtr<IPostMessageUserData>& intf) { OnExecuteStep_threadsafe(step, intf); };
  threadSafeComponent_->vsi_OnProcessResults_threadsafe =
      [this](const IPtr<IRQS2_ThreadSafeRequestStep>& step,
             const IPtr<IPostMessageUserData>& result,
             bool& finished) { OnProcessResults_threadsafe(step, result, finished); };
  // The component belongs to AOwner and can therefore be destroyed before the machine; the
  // notification lets the machine clear its pointer in that case.
  threadSafeComponent_->FreeNotification(this);
}

TVSI_ParallelExecutionMachine::~TVSI_ParallelExecutionMachine() {
  tasks_->clear();
  // The component's handlers capture this machine, so it must not outlive it. The member is
  // cleared and the notification withdrawn before Free, so that the destruction does not call back
  // into a machine that is itself going.
  if (TThreadSafeRequestStepComponent* own = threadSafeComponent_) {
    threadSafeComponent_ = nullptr;
    own->RemoveFreeNotification(this);
    own->Free();
  }
}

void TVSI_ParallelExecutionMachine::DestroyContents() {
  tasks_->clear();
  // The active task is one of those just cleared from the list, so the pointer must not stay
  // behind.
  activeTask_ = nullptr;
  TRequestStepComponentWithEventHandlers::DestroyContents();
}

void TVSI_ParallelExecutionMachine::Loaded() {
  TRequestStepComponentWithEventHandlers::Loaded();
  // The machine's own name is set by the time loading ends, which is why this waits until here: a
  // machine named "Pem1" gives "Pem1_tsreqstep". A name that is already there is kept.
  if (threadSafeComponent_ && threadSafeComponent_->Name().empty())
    threadSafeComponent_->SetName(Name() + "_tsreqstep");
}

void TVSI_ParallelExecutionMachine::Notification(TComponent* AComponent, TOperation Operation) {
  TRequestStepComponentWithEventHandlers::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == threadSafeComponent_) threadSafeComponent_ = nullptr;
}

void TVSI_ParallelExecutionMachine::Paint() { hideWhenPaintedAtRunTime(*this); }

// ---------------- execution ----------------

void TVSI_ParallelExecutionMachine::execute(const IPtr<IManageRequestSteps>& requestStepManager,
                                            const TExtendedResourceID& extendedResourceID,
                                            bool keepAlive, bool failCurrent) {
  // What the previous execution left is dropped first, so a call refused by the checks below ends
  // with an empty step list and no parameter object.
  taskRequestSteps_.clear();
  parms_.reset();
  keepAlive_ = keepAlive;
  extendedResourceID_ = extendedResourceID;
  if (tasks_->count() == 0)
    throw Exception("(TVSI_ParallelExecutionMachine.doExecute) No tasks are defined.");
  // Every task is checked before any step exists, so a refused one leaves nothing behind.
  validateTasks();
  // The execute handler is optional for users of the machine. The empty one put in its place stays
  // assigned for later executions too.
  if (!vsi_OnExecuteStep)
    vsi_OnExecuteStep = [](TVSI_ParallelExecutionMachine*, const IPtr<IRQS2_PEM_RequestStep>&,
                           const IPtr<IPostMessageUserData>&) {};
  // With a thread-safe caller waiting, the machine and its tasks work on the caller's own
  // parameter object, including its time-out. Otherwise a new object is made from the machine's
  // resource ID and vsi_TimeOutSecs.
  if (requestStepToNotify_) {
    requestStepToNotify_->getProceduralCallParms(parms_);
    if (!parms_)
      throw Exception(
          "(TVSI_ParallelExecutionMachine.doExecute) The parameters object for the thread safe "
          "object assigned for notification purposes is unassigned.");
  } else {
    parms_ = IPtr<ISimulateAProceduralCallParms>(new TSimulateAProceduralCallParms_threadsafe(
        ownExtendedResourceID_, kParmsLockTimeOutMs, requestStepManager));
    parms_->setTimeOutSeconds(vsi_TimeOutSecs);
  }

  // Remembered to tell a step made by this call from an older one: if the base raises before it
  // has made a step, the older step must not be failed for it. Holding a reference also keeps the
  // old address from being reused by the new step.
  const IPtr<IRequestStep2> previous = currentRequestStep_;
  try {
    // Must come before startTasks, which takes the chainlet from the current step.
    TRequestStepComponentWithEventHandlers::execute(requestStepManager, extendedResourceID,
                                                    keepAlive, failCurrent);
    startTasks();
  } catch (const Exception& E) {
    // A step made for this execution does not stay behind with its tasks half started.
    if (currentRequestStep_ != previous) failCurrentStep(E.Message);
    throw;
  }
}

// Raises at the first task that breaks a rule. A description of blanks counts as missing, while a
// time-out of 0 passes, because startTasks replaces it with the machine's.
void TVSI_ParallelExecutionMachine::validateTasks() {
  for (int i = 0; i < tasks_->count(); ++i) {
    TVSI_PEM_Task* task = tasks_->get(i);
    if (!task->vsi_OnExecute)
      throw Exception(
          "(TVSI_ParallelExecutionMachine.doExecute) The following parallel execution machine "
          "task does not have an OnExecute event handler: " +
          task->Name());
    if (Trim(task->vsi_Description).empty())
      throw Exception(
          "(TVSI_ParallelExecutionMachine.doExecute) The following parallel execution machine "
          "task does not have a valid description: " +
          task->Name());
    if (task->vsi_TimeoutSeconds < 0)
      throw Exception(
          "(TVSI_ParallelExecutionMachine.doExecute) The following parallel execution machine "
          "task has a negative time-out: " +
          task->Name());
  }
}

void TVSI_ParallelExecutionMachine::startTasks() {
  const IPtr<IRequestChainlet> chainlet = currentRequestStep_->getChainlet();
  // A task without time-out of its own gets the machine step's.
  const int32_t machineSeconds = parms_->getTimeOutSeconds();
  // Sized up front so that entry i belongs to task i of the list; entries are nil until the loop
  // reaches them.
  taskRequestSteps_.resize(size_t(tasks_->count()));
  for (int i = 0; i < tasks_->count(); ++i) {
    TVSI_PEM_Task* task = tasks_->get(i);
    task->setStatus(PEM_TASK_STATUS_IN_PROGRESS);
    IPtr<IWaitingForConditionMsgsMgr> waiting;
    task->getWaitingForConditionMsgsMgr(waiting);
    // The manager lives with the task and not with the step, so messages from an earlier execution
    // are removed before the new step starts.
    if (waiting) waiting->clear();
    // The task steps share the chainlet of the machine's step, through which requestStepFinalized
    // later finds them. With a machine time-out of 60, tasks set to 0 and 15 get 60 and 15
    // seconds.
    taskRequestSteps_[size_t(i)] = newRequestStep<TRQS2_PEM_Task>(
        extendedResourceID_, getGlobalRequestTable(), task->vsi_Description, createGUID(), chainlet,
        "PEM_TASK", true, requestStepManager_, parms_, task,
        task->vsi_TimeoutSeconds > 0 ? task->vsi_TimeoutSeconds : machineSeconds);
  }
  // A second loop, so that each step exists and each status has been reset before the first task
  // runs. A task that ends quickly then cannot meet a half-filled list or a success left from the
  // last execution.
  for (const IPtr<IRQS2_PEMTask_RequestStep>& step : taskRequestSteps_) step->execute(nullptr);
}

// Takes keep-alive flag, resource ID, manager and parameters from the members, as the signature
// carries none of them; execute has to store them first. No chainlet is passed in here, unlike for
// the task steps, which receive this step's.
void TVSI_ParallelExecutionMachine::createRequestStep(IPtr<IRequestStep2>& step) {
  IPtr<TRQS2_ParallelExecutionMachine> made = newRequestStep<TRQS2_ParallelExecutionMachine>(
      extendedResourceID_, getGlobalRequestTable(), vsi_Description, createGUID(),
      IPtr<IRequestChainlet>(), "COMPONENT", keepAlive_, requestStepManager_, parms_, this);
  made->setName("Request Step servicing PEM: " + Name());
  step = IPtr<IRequestStep2>(made);
}

// Does nothing when the current step is already gone, so it can be called from an error path
// without checking first.
void TVSI_ParallelExecutionMachine::failCurrentStep(const std::string& message) {
  if (currentStepLives()) currentRequestStep_->triggerFailureNotification(newError(message));
}

void TVSI_ParallelExecutionMachine::requestStepFinalized(const IPtr<IRQS2_PEM_RequestStep>& step,
                                                         bool bFailureNotification) {
  // The caller is released and the tasks end also when the machine's handler raises.
  std::exception_ptr raised;
  try {
    if (vsi_OnFinalize) vsi_OnFinalize(this, step, bFailureNotification);
  } catch (...) {
    raised = std::current_exception();
  }
  // Steps are compared by address here and below, because the step that ends need not be the one
  // the machine holds as current.
  IRequestStep2* ending = step.get();
  // The waiting caller is released only by the step that serves it; the end of another step leaves
  // it waiting.
  if (stepServingThreadSafeCall_ && stepServingThreadSafeCall_.get() == ending) {
    // Both members are emptied before the caller is told, so the machine can accept another
    // thread-safe call as soon as this one has its answer. A caller's step that was deleted in the
    // meantime gets no answer.
    IPtr<IRQS2_ThreadSafeRequestStep> caller = std::move(requestStepToNotify_);
    stepServingThreadSafeCall_.reset();
    if (caller && !caller->getIsDeleted()) {
      if (bFailureNotification) {
        // A failed execution is no finished call: the worker wakes with the failure.
        IPtr<IErrorObject> failure;
        if (auto* own = dynamic_cast<TRQS2_ParallelExecutionMachine*>(ending))
          failure = own->getFailureErrorObject();
        failThreadSafeCall(caller, failure ? failure
                                           : newError("(TVSI_ParallelExecutionMachine."
                                                      "requestStepFinalized) The parallel "
                                                      "execution machine's request step failed."));
      } else {
        // This is the kind of result that OnProcessResults_threadsafe looks for before it declares
        // the caller's step finished.
        caller->sendResult(
            IPtr<IPostMessageUserData>(new TFinishedMySimulatedProceduralCall(this)));
      }
    }
  }
  // A failed chainlet deletes its steps itself; after a finished execution, the task steps still
  // running are deleted with the machine's step.
  if (!bFailureNotification) {
    // The steps are found through the ending step's chainlet and not through taskRequestSteps_,
    // which may belong to a newer execution by now. The cast passes over IDs that are no longer in
    // the table and steps that are not task steps, such as the machine's own.
    if (IPtr<IRequestChainlet> chainlet = step->getChainlet()) {
      TDynamicStringArray requestIDs;
      chainlet->getRequestIDs(requestIDs);
      IPtr<IRequestTable> table = getGlobalRequestTable();
      for (const std::string& requestID : requestIDs) {
        IPtr<IRequestStep> listed;
        table->find(requestID, listed);
        if (auto* taskStep = dynamic_cast<TRQS2_PEM_Task*>(listed.get()))
          taskStep->endWithMachine();
      }
    }
  }
  // An older step can end after a new execution has begun; the list and the parameters then belong
  // to the new one and must stay.
  if (currentRequestStep_.get() == ending) {
    taskRequestSteps_.clear();
    parms_.reset();
  }
  // Raised last, so that an error in the finalize handler still reaches the caller of this method
  // once the cleaning up is done.
  if (raised) std::rethrow_exception(raised);
}

void TVSI_ParallelExecutionMachine::cleanUp() {
  // The base goes first: should it end the current step, requestStepFinalized can still find the
  // waiting caller in the members reset below.
  TRequestStepComponentWithEventHandlers::cleanUp();
  requestStepToNotify_.reset();
  stepServingThreadSafeCall_.reset();
  parms_.reset();
  taskRequestSteps_.clear();
}

// ---------------- the thread-safe call ----------------

void TVSI_ParallelExecutionMachine::callFromForeignThread(
    TProceduralCallSimulator* callerSimulator, const IPtr<ISimulateAProceduralCallParms>& parms,
    int32_t overrideTimeOutSeconds) {
  // The calling thread waits for the result. On the main thread that would block the very thread
  // that has to run the steps.
  if (isMainThread())
    throw Exception(
        "(TVSI_ParallelExecutionMachine.callFromForeignThread) This method must only be called "
        "from threads that are not the main thread.");
  TThreadSafeRequestStepComponent* component = threadSafeComponent_;
  if (!component)
    throw Exception(
        "(TVSI_ParallelExecutionMachine.callFromForeignThread) The thread safe request step "
        "component is unassigned.");
  component->executeRegular(callerSimulator, parms, overrideTimeOutSeconds);
}

void TVSI_ParallelExecutionMachine::setIntfThreadSafeRequestStep(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step) {
  // The place becomes free again when the serving step ends, when the start of the execution
  // fails, or through cleanUp.
  if (requestStepToNotify_)
    throw Exception(
        "(TVSI_ParallelExecutionMachine.setIntfThreadSafeRequestStep) The request step to notify "
        "property is currently assigned. TVSI_ParallelExecutionMachine. is not currently a "
        "shareable object (not multi-use).");
  requestStepToNotify_ = step;
}

void TVSI_ParallelExecutionMachine::OnExecuteStep_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>&) {
  try {
    step->setName("Request Step PROCSIM calling: " + Name());
    IPtr<ISimulateAProceduralCallParms> parms;
    step->getProceduralCallParms(parms);
    // Tests for the concrete class, since the interface alone does not tell whether the object can
    // be shared between the worker and the GUI thread.
    if (!parms ||
        !dynamic_cast<TSimulateAProceduralCallParms_threadsafe*>(parms->getObjectInstance()))
      throw Exception(
          "(TVSI_ParallelExecutionMachine.OnExecuteStep_threadsafe) The procedural call "
          "parameters object is not thread-safe.");
    setIntfThreadSafeRequestStep(step);
    // The inner block starts after the caller has been remembered. If setIntfThreadSafeRequestStep
    // refuses because another caller is being served, the reset below is not reached and that
    // earlier caller keeps its place.
    try {
      IPtr<IManageRequestSteps> manager;
      parms->getIntfManageRequestSteps(manager);
      TExtendedResourceID extendedResourceID;
      parms->getExtendedResourceID(extendedResourceID);
      execute(manager, extendedResourceID, true, false);
      // Set once execute has returned. If execute raises, the worker is told by the handlers below
      // and not through requestStepFinalized.
      stepServingThreadSafeCall_ = currentRequestStep_;
    } catch (...) {
      requestStepToNotify_.reset();
      throw;
    }
  } catch (const Exception& E) {
    // The waiting worker hears of a refused call at once, not at its time-out.
    failThreadSafeCall(step, newError(E.Message));
    throw;
  }
}

void TVSI_ParallelExecutionMachine::OnProcessResults_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>&, const IPtr<IPostMessageUserData>& result,
    bool& finished) {
  if (!result)
    throw Exception(
        "(TVSI_ParallelExecutionMachine.OnProcessResults_threadsafe) The received interface "
        "object was unassigned.");
  if (!Supports<IFinishedMySimulatedProceduralCall>(result.get()))
    throw Exception(
        "(TVSI_ParallelExecutionMachine.OnProcessResults_threadsafe) The received interface "
        "object did not support IFinishedMySimulatedProceduralCall.");
  // Reached only by a result of the expected kind; a nil or foreign object raises above and leaves
  // the flag as it was.
  finished = true;
}

// ---------------- reports ----------------

void TVSI_ParallelExecutionMachine::getTaskStatusReport(std::string& text) {
  text.clear();
  for (int i = 0; i < tasks_->count(); ++i) {
    TVSI_PEM_Task* task = tasks_->get(i);
    text +=
        "Task (" + task->Name() + ") status: " + pemTaskStatusToString(task->getStatus()) + CRLF;
  }
}

// A task still in progress counts as not succeeded, so a task-results handler can ask this after
// each report and gets true once the last task has succeeded.
bool TVSI_ParallelExecutionMachine::areAllTasksSucceeded() {
  for (int i = 0; i < tasks_->count(); ++i)
    if (tasks_->get(i)->getStatus() != PEM_TASK_STATUS_SUCCEEDED) return false;
  return true;
}

IPtr<IRQS2_PEM_RequestStep> TVSI_ParallelExecutionMachine::getIntfPEMRequestStep() {
  if (!currentRequestStep_)
    throw Exception(
        "(TVSI_ParallelExecutionMachine.getIntfPEMRequestStep) The Request Step 2 interface "
        "object is unassigned.");
  IPtr<IRQS2_PEM_RequestStep> step;
  if (!Supports(currentRequestStep_, step))
    throw Exception(
        "(TVSI_ParallelExecutionMachine.getIntfPEMRequestStep) The Request Step 2 interface "
        "object does not support IRQS2_PEM_RequestStep.");
  return step;
}

// ---------------- the task list ----------------

void TVSI_ParallelExecutionMachine::insertTask(TVSI_PEM_Task* task) { tasks_->add(task); }

void TVSI_ParallelExecutionMachine::moveTask(int fromIndex, int toIndex) {
  tasks_->move(fromIndex, toIndex);
}

void TVSI_ParallelExecutionMachine::RemoveTask(TVSI_PEM_Task* task) {
  const int index = tasks_->indexOf(task);
  if (index < 0) return;
  TVSI_PEM_Task* candidate = nullptr;
  if (task == activeTask_) {
    // The successor is looked up while the task still has its index. At design time the search
    // wraps around, so a sole task finds itself and is discarded as candidate; at run time
    // disabled tasks are skipped and removing the last one leaves none active.
    candidate = findNextTask(index, 1, !HasState(csDesigning));
    if (candidate == task) candidate = nullptr;
    activeTask_ = nullptr;
  }
  tasks_->remove(task);
  if (candidate) activeTask_ = candidate;
}

TVSI_PEM_Task* TVSI_ParallelExecutionMachine::findNextTask(int fromIndex, int direction,
                                                           bool skipDisabled) {
  if (direction == 0)
    throw Exception("(TVSI_ParallelExecutionMachine.findNextTask) The direction can not be 0.");
  const int count = tasks_->count();
  const int stride = direction > 0 ? 1 : -1;
  int index = fromIndex;
  // At most one round is made, so the search ends even when all tasks are disabled. When it wraps,
  // the starting task itself comes last.
  for (int tried = 0; tried < count; ++tried) {
    index += stride;
    if (index < 0 || index >= count) {
      if (!HasState(csDesigning)) return nullptr;
      // Adding count first keeps the remainder from being negative. With three tasks, stepping
      // back from 0 gives (-1 + 3) % 3 = 2, and stepping on from 2 gives (3 + 3) % 3 = 0.
      index = (index + count) % count;
    }
    TVSI_PEM_Task* task = tasks_->get(index);
    if (!skipDisabled || task->Enabled()) return task;
  }
  return nullptr;
}

bool TVSI_ParallelExecutionMachine::IsForward(TVSI_PEM_Task* fromTask, TVSI_PEM_Task* toTask) {
  if ((fromTask && fromTask->getParallelExecutionMachine() != this) ||
      (toTask && toTask->getParallelExecutionMachine() != this))
    throw Exception(
        "(TVSI_ParallelExecutionMachine.IsForward) The task collection belongs to another "
        "parallel execution machine");
  // No starting task counts as forward and no target as backward, so setActiveTask searches
  // forward when nothing is active yet.
  if (!fromTask) return true;
  return toTask && fromTask->taskIndex() < toTask->taskIndex();
}

void TVSI_ParallelExecutionMachine::setActiveTask(TVSI_PEM_Task* task) {
  if (HasState(csLoading) || !HasState(csDesigning)) return;
  if (task == activeTask_) return;
  if (task && task->getParallelExecutionMachine() != this) return;
  // A disabled task is passed over in the direction of travel. With four tasks and number 2
  // disabled, going from 0 to 2 ends at 3, and going from 3 to 2 ends at 1. When no task is
  // enabled, none becomes active.
  if (task && !task->Enabled()) {
    const int direction = IsForward(activeTask_, task) ? 1 : -1;
    task = findNextTask(task->taskIndex(), direction, true);
  }
  if (activeTask_) activeTask_->Hide();
  activeTask_ = task;
  if (activeTask_) activeTask_->Show();
}

int TVSI_ParallelExecutionMachine::activeTaskIndex() const {
  // Looked up on each call and not stored, so the index stays right after moveTask or RemoveTask.
  return activeTask_ ? tasks_->indexOf(activeTask_) : -1;
}

void TVSI_ParallelExecutionMachine::setActiveTaskIndex(int value) {
  setActiveTask(value >= 0 && value < tasks_->count() ? tasks_->get(value) : nullptr);
}
