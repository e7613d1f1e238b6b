#pragma once
// TVSI_ParallelExecutionMachine: a design-time component that starts all its tasks at once and
// collects their outcomes in one place. One execution is one request step of the machine
// (TRQS2_ParallelExecutionMachine) and one per task (TRQS2_PEM_Task), all in one chainlet; each
// task step that ends reports to the machine's step, and the machine's task-results handler
// decides when the execution is finished (for example when areAllTasksSucceeded). Each task's
// step counts its own time-out down; a task that does not report in time fails the execution.
// When the machine's step ends, the task steps still running are deleted with it.
//
// GUI thread only, except callFromForeignThread, which a worker of a procedural-call simulator
// calls and which only hands the call to the machine's thread-safe request-step component; the
// worker then waits until the machine has finished. The machine never blocks the GUI thread and
// serves one thread-safe caller at a time.
#include <cstdint>
#include <memory>
#include <string>

#include "crossthread/parallel_execution_machine_interfaces.h"
#include "crossthread/pem_task_list.h"
#include "foundation/records/identity_records.h"
#include "requests/procedural_call_parms.h"
#include "requests/request_step_component_base.h"
#include "requests/rqs2_thread_safe_request_step.h"

class TProceduralCallSimulator;
class TThreadSafeRequestStepComponent;
class TVSI_PEM_Task;

class TVSI_ParallelExecutionMachine : public TRequestStepComponentWithEventHandlers {
 public:
  RTL_CLASS_NAME(TVSI_ParallelExecutionMachine, TRequestStepComponentWithEventHandlers)
  // Makes the own extended resource ID and, owned by AOwner, the thread-safe component.
  explicit TVSI_ParallelExecutionMachine(TComponent* AOwner);
  ~TVSI_ParallelExecutionMachine() override;

  // Published.
  TRequestStepTimerNotifyProc_pem vsi_OnTimerExtended;
  TRequestStepTimeOutNotifyProc_pem vsi_OnTimeOutExtended;
  TRequestStepExecuteProc_pem vsi_OnExecuteStep;
  TRequestStepProcessResultsProc_pem vsi_OnProcessResults;
  TRequestStepProcessFailureProc_pem vsi_OnProcessFailure;
  TRequestStepProcessSkypeResultsProc_pem vsi_OnProcessSkypeResults;
  TRequestStepFinalizeProc_pem vsi_OnFinalize;
  TRequestStepProcessTaskResultsProc_pem vsi_OnProcessTaskResults;
  // A design-time aid: while loading and at run time, setting it does nothing.
  TVSI_PEM_Task* activeTask() const { return activeTask_; }
  void setActiveTask(TVSI_PEM_Task* task);
  // -1 when none; an index out of range selects none.
  int activeTaskIndex() const;
  void setActiveTaskIndex(int value);

  // Validates every task, makes the machine's step and runs it, then makes and executes one
  // step per task (whose countdowns start then). A refused task leaves no step behind; so does
  // anything else that raises once the machine's step exists (the step is failed).
  void execute(const IPtr<IManageRequestSteps>& requestStepManager,
               const TExtendedResourceID& extendedResourceID, bool keepAlive,
               bool failCurrent) override;
  void createRequestStep(IPtr<IRequestStep2>& step) override;
  bool hasSkypeResultsHandler() override { return bool(vsi_OnProcessSkypeResults); }
  // That of the base, and the remembered thread-safe step and parameter object go.
  void cleanUp() override;

  // A worker thread: runs the machine on the GUI thread through the thread-safe component and
  // returns when it has finished; a failed execution raises EAsyncTaskError there.
  void callFromForeignThread(TProceduralCallSimulator* callerSimulator,
                             const IPtr<ISimulateAProceduralCallParms>& parms,
                             int32_t overrideTimeOutSeconds);

  // "Task (" + name + ") status: " + status name + CR LF per task, in list order.
  void getTaskStatusReport(std::string& text);
  // True without tasks or when every task has succeeded.
  bool areAllTasksSucceeded();
  IPtr<IRQS2_PEM_RequestStep> getIntfPEMRequestStep();
  // One caller at a time: a second while one is remembered raises.
  void setIntfThreadSafeRequestStep(const IPtr<IRQS2_ThreadSafeRequestStep>& step);

  void RemoveTask(TVSI_PEM_Task* task);
  bool IsForward(TVSI_PEM_Task* fromTask, TVSI_PEM_Task* toTask);
  // The next task from the index in the direction (+1 or -1; 0 raises), skipping disabled tasks
  // when asked; wraps around at design time only. nullptr when none.
  TVSI_PEM_Task* findNextTask(int fromIndex, int direction, bool skipDisabled);

  // The handlers of the thread-safe component.
  void OnExecuteStep_threadsafe(const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                                const IPtr<IPostMessageUserData>& intf);
  void OnProcessResults_threadsafe(const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                                   const IPtr<IPostMessageUserData>& result, bool& finished);

  // The machine's step is being deleted (its finalize handler): vsi_OnFinalize, then the
  // thread-safe caller is released (with the failure, when the step failed) and the task steps
  // that still run are deleted.
  void requestStepFinalized(const IPtr<IRQS2_PEM_RequestStep>& step, bool bFailureNotification);

  const TVSI_PEM_TaskList& tasks() const { return *tasks_; }
  // The task steps of the current execution, in list order.
  const TDynamicPEMTaskIntfArray& getTaskRequestSteps() const { return taskRequestSteps_; }
  TThreadSafeRequestStepComponent* getThreadSafeComponent() const { return threadSafeComponent_; }
  const TExtendedResourceID& getOwnExtendedResourceID() const { return ownExtendedResourceID_; }
  IPtr<ISimulateAProceduralCallParms> getParms() const { return parms_; }

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  // Names the thread-safe component after the machine when it has no name yet.
  void Loaded() override;
  // Hides the machine at run time.
  void Paint() override;
  // The tasks leave the machine before its children go.
  void DestroyContents() override;

 private:
  friend class TVSI_PEM_Task;
  void insertTask(TVSI_PEM_Task* task);
  void moveTask(int fromIndex, int toIndex);
  void validateTasks();
  void startTasks();
  // Fails the machine's current step, which takes the chainlet with it.
  void failCurrentStep(const std::string& message);

  std::unique_ptr<TVSI_PEM_TaskList> tasks_;
  TVSI_PEM_Task* activeTask_ = nullptr;
  TExtendedResourceID ownExtendedResourceID_;
  IPtr<ISimulateAProceduralCallParms> parms_;
  TDynamicPEMTaskIntfArray taskRequestSteps_;
  IPtr<IRQS2_ThreadSafeRequestStep> requestStepToNotify_;
  // The machine's step that serves requestStepToNotify_.
  IPtr<IRequestStep2> stepServingThreadSafeCall_;
  TThreadSafeRequestStepComponent* threadSafeComponent_ = nullptr;
};
