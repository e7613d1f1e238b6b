#pragma once
// TRQS2_PEM_Task: the request step of one task in one execution of a parallel execution machine,
// in the chainlet of the machine's step. Its handlers are the task's, with the task and this step
// first. It reports to the machine's step: a task result "succeeded" when it finishes, "failed"
// when it declares a failure (which fails neither the chainlet nor the step: the machine's
// handler decides). A time-out of the step fails the whole execution through the chainlet. GUI
// thread only; the task must outlive the step's handling.
#include <functional>
#include <string>

#include "crossthread/pem_step_families.h"
#include "requests/rqs2_procedural_call_step.h"

class TVSI_PEM_Task;

class TRQS2_PEM_Task : public TRQS2_ProceduralCallStep<TRQS2_PEMTaskFamily>,
                       public virtual IRQS2_PEMTask_RequestStep {
 public:
  RTL_CLASS_NAME(TRQS2_PEM_Task, TRQS2_Component)
  // Checks, in order: the task, the parameter object, those of the base step, the component and
  // the execute handler. The step reports to the current step of the task's machine. Its
  // countdown (timeOutSeconds) starts when it is executed. Make it with newRequestStep.
  TRQS2_PEM_Task(const TExtendedResourceID& extendedResourceID,
                 const IPtr<IRequestTable>& requestTable, const std::string& description,
                 const std::string& requestID, const IPtr<IRequestChainlet>& chainlet,
                 const std::string& requestType, bool keepAlive,
                 const IPtr<IManageRequestSteps>& requestStepManager,
                 const IPtr<ISimulateAProceduralCallParms>& parms, TVSI_PEM_Task* task,
                 int32_t timeOutSeconds);

  IPtr<ISimulateAProceduralCallParms> getPEMTaskProceduralCallParms() override;
  TVSI_PEM_Task* getTask() const { return task_; }

  // The base operation, then status "succeeded" and its report.
  void triggerSuccess(const IPtr<IPostMessageUserData>& result) override;
  // Status "failed" and a failed report with the extended error text; the step lives on with
  // its countdown stopped. During the step's own time-out: the chainlet fails.
  void triggerFailureNotification(const IPtr<IErrorObject>& errorObject) override;
  // Deletes the step through its manager when it still lives (its machine's step has ended).
  void endWithMachine();
  // Runs the task's time-out handler, whose failures are reported like any other.
  void runOwnTimeOutHandler(const std::function<void()>& handler);

 protected:
  ~TRQS2_PEM_Task() override = default;

  // The processing of the component step, then, once the step is finished while its task is in
  // progress, status "succeeded" and its report.
  void doProcessResults(const IPtr<IPostMessageUserData>& result) override;
  void OnTimeOut(TObject* Sender) override;

 private:
  void reportSuccess();
  void report(const IPtr<IParallelExecutionTaskResult>& result);

  TVSI_PEM_Task* task_;  // not owned
  std::string machineName_;
  IPtr<IRQS2_PEM_RequestStep> machineStep_;
  bool timingOut_ = false;
  bool endPosted_ = false;
};
