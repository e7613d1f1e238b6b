/*
 * Runs one task of a parallel execution as a request step and tells the machine's step how it
 * ended. Success and ordinary failure travel as task results through report, which leaves the
 * decision about the execution to the machine. A failure declared while timingOut_ is true goes to
 * the base step instead and fails the whole execution. The task's status is set before each
 * report, and doProcessResults reads it to avoid reporting twice.
 */
#include "crossthread/rqs2_pem_task.h"

#include "crossthread/parallel_execution_machine.h"
#include "crossthread/parallel_execution_task_result.h"
#include "crossthread/pem_task.h"
#include "foundation/text/vocabulary.h"
#include "plat/messages.h"
#include "requests/request_step_records.h"
#include "rtl/auto_reset.h"
#include "rtl/exception.h"

namespace {

using TaskFamily = TRQS2_PEMTaskFamily;

TVSI_PEM_Task* checkedTask(TVSI_PEM_Task* task) {
  if (!task)
    throw Exception(
        "(TRQS2_PEM_Task.Create) The parallel execution machine Task object can not be "
        "unassigned.");
  return task;
}

// The task's own time-out handler runs outside the step's default time-out handling: what it
// declares is the task's, like any other failure it reports.
TaskFamily::TimeOutNotify timeOutHandlerOf(TVSI_PEM_Task* task) {
  TaskFamily::TimeOutNotify bound = TaskFamily::bindOwnerTimeOut(task, task->vsi_OnTimeOut);
  // An empty handler is returned unwrapped, so that the base step still sees that the task has
  // none.
  if (!bound) return bound;
  return [bound](const IPtr<IRQS2_PEMTask_RequestStep>& step, const IPtr<IRequestStep>& caller,
                 bool& bDefaultErrorHandling) {
    auto* own = dynamic_cast<TRQS2_PEM_Task*>(step.get());
    if (!own) {
      bound(step, caller, bDefaultErrorHandling);
      return;
    }
    own->runOwnTimeOutHandler([&] { bound(step, caller, bDefaultErrorHandling); });
  };
}

TRQS2_ProceduralCallStep<TaskFamily>::Handlers taskHandlersOf(TVSI_PEM_Task* task) {
  // The check comes first because this runs while the base constructor's arguments are evaluated,
  // and the lines below read the task's handlers.
  checkedTask(task);
  return {
      TaskFamily::bindOwner<TaskFamily::Execute>(task, task->vsi_OnExecute),
      TaskFamily::bindOwner<TaskFamily::ProcessFailure>(task, task->vsi_OnProcessFailure),
      TaskFamily::bindOwner<TaskFamily::ProcessResults>(task, task->vsi_OnProcessResults),
      TaskFamily::bindOwner<TaskFamily::ProcessSkypeResults>(task, task->vsi_OnProcessSkypeResults),
      TaskFamily::bindOwnerTimer(task, task->vsi_OnTimer),
      timeOutHandlerOf(task),
      TaskFamily::bindOwner<TaskFamily::Finalize>(task, task->vsi_OnFinalize)};
}

}  // namespace

TRQS2_PEM_Task::TRQS2_PEM_Task(const TExtendedResourceID& extendedResourceID,
                               const IPtr<IRequestTable>& requestTable,
                               const std::string& description, const std::string& requestID,
                               const IPtr<IRequestChainlet>& chainlet,
                               const std::string& requestType, bool keepAlive,
                               const IPtr<IManageRequestSteps>& requestStepManager,
                               const IPtr<ISimulateAProceduralCallParms>& parms,
                               TVSI_PEM_Task* task, int32_t timeOutSeconds)
    : TRQS2_ProceduralCallStep(extendedResourceID, requestTable, description, requestID, chainlet,
                               requestType, keepAlive, requestStepManager, taskHandlersOf(task),
                               parms, task, false, timeOutSeconds),
      task_(task) {
  TVSI_ParallelExecutionMachine* machine = task_->getParallelExecutionMachine();
  if (!machine)
    throw Exception(
        "(TRQS2_PEM_Task.Create) The parallel execution machine Task does not belong to a "
        "parallel execution machine.");
  machineName_ = machine->Name();
  // Taken once, at creation: results go to the step the machine has now, so the machine needs its
  // own step before the steps of its tasks are made.
  machineStep_ = machine->getIntfPEMRequestStep();
}

IPtr<ISimulateAProceduralCallParms> TRQS2_PEM_Task::getPEMTaskProceduralCallParms() {
  IPtr<ISimulateAProceduralCallParms> parms;
  getProceduralCallParms(parms);
  return parms;
}

void TRQS2_PEM_Task::report(const IPtr<IParallelExecutionTaskResult>& result) {
  machineStep_->sendResult(result);
}

void TRQS2_PEM_Task::reportSuccess() {
  task_->setStatus(PEM_TASK_STATUS_SUCCEEDED);
  report(IPtr<IParallelExecutionTaskResult>(new TParallelExecutionTaskResult(
      machineName_, PEM_TASK_STATUS_SUCCEEDED, task_->Name(), task_->getAbout(), nullptr)));
}

void TRQS2_PEM_Task::doProcessResults(const IPtr<IPostMessageUserData>& result) {
  TRQS2_ProceduralCallStep::doProcessResults(result);
  // The base call runs the task's handler, which may itself have declared the end. If it called
  // triggerFailureNotification, the status is already failed and no success follows; if the status
  // is still in progress and keep-alive is off, the task has succeeded.
  if (task_->getStatus() == PEM_TASK_STATUS_IN_PROGRESS && !getKeepAlive()) reportSuccess();
}

void TRQS2_PEM_Task::triggerSuccess(const IPtr<IPostMessageUserData>& result) {
  // Read before the base call, so that a deletion during that call does not suppress the report.
  const bool wasDeleted = getIsDeleted();
  TRQS2_ProceduralCallStep::triggerSuccess(result);
  // The base only logs a call on a deleted step: nothing is reported for it.
  if (!wasDeleted) reportSuccess();
}

void TRQS2_PEM_Task::triggerFailureNotification(const IPtr<IErrorObject>& errorObject) {
  if (!errorObject)
    throw Exception("(TRequestStep.triggerFailureNotification) The error object is unassigned.");
  if (getIsDeleted()) {
    writeErrorLog(
        "(TRQS2_PEM_Task.triggerFailureNotification) Call ignored for deleted request step with "
        "ID: " +
        getRequestID() + CRLF + "Step description: " + getDescription() + CRLF);
    return;
  }
  // Set ahead of both branches, so the task counts as failed whether the failure ends the
  // execution or is only reported.
  task_->setStatus(PEM_TASK_STATUS_FAILED);
  if (timingOut_) {
    // A task that does not report in time fails the whole execution.
    TRQS2_ProceduralCallStep::triggerFailureNotification(errorObject);
    return;
  }
  // The task has ended: its countdown must not fail the execution later.
  stopTimeOut();
  std::string message;
  errorObject->getErrorMessage(message);
  // Changes the caller's error object itself. A message M becomes M, the step description and the
  // additional information, each on its own line.
  errorObject->setErrorMessage(message + CRLF + "Step description: " + getDescription() + CRLF +
                               "Additional Error Information: " + getAdditionalErrorInfo());
  report(IPtr<IParallelExecutionTaskResult>(new TParallelExecutionTaskResult(
      machineName_, task_->Name(), task_->getAbout(), errorObject)));
}

void TRQS2_PEM_Task::OnTimeOut(TObject* Sender) {
  // Marks failures declared during the base handling as time-outs, for as long as this call lasts.
  TAutoReset<bool> timingOut(timingOut_, true);
  TRQS2_ProceduralCallStep::OnTimeOut(Sender);
}

void TRQS2_PEM_Task::runOwnTimeOutHandler(const std::function<void()>& handler) {
  // Nested inside OnTimeOut, the flag goes from true to false for the task's handler and back to
  // true. A failure the handler declares is thus a task result, while one from the default
  // handling afterwards fails the execution.
  TAutoReset<bool> timingOut(timingOut_, false);
  handler();
}

void TRQS2_PEM_Task::endWithMachine() {
  // Ends the step without a status change or a report to the machine. A step that is deleted,
  // already finished or already ended here is left alone, so at most one message is posted from
  // here.
  if (getIsDeleted() || getFinishedPosted() || endPosted_) return;
  endPosted_ = true;
  // The posted message is handled later; the countdown must not run out in between.
  stopTimeOut();
  PostMessageWithUserDataIntf(
      getRequestStepManager()->getWindowHandle(), WM_RRM_REQUEST_STEP_IS_FINISHED,
      POSTED_WPARAM_INTERFACE,
      IPtr<IRequestStepIsFinished>(new TRequestStepIsFinished(getRequestID())));
}
