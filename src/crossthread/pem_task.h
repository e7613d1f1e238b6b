#pragma once
// TVSI_PEM_Task: one task of a parallel execution machine, a child control of its machine that a
// form places and binds. Each execution of the machine makes the task a request step of its own
// (TRQS2_PEM_Task) whose handlers are the task's, and the task's status follows that step. GUI
// thread only; the task never runs its own handlers (its step does) and never outlives its
// machine's run unnoticed: destroying it takes it off its machine.
#include <cstdint>
#include <string>

#include "crossthread/parallel_execution_machine_interfaces.h"
#include "requests/waiting_for_condition_msgs_mgr.h"
#include "vcl/controls.h"

class TVSI_ParallelExecutionMachine;

class TVSI_PEM_Task : public TCustomControl {
 public:
  RTL_CLASS_NAME(TVSI_PEM_Task, TCustomControl)
  explicit TVSI_PEM_Task(TComponent* AOwner);
  ~TVSI_PEM_Task() override;

  // Published. vsi_OnExecute and a non-blank vsi_Description are required at execution.
  TRequestStepExecuteProc_pemtask vsi_OnExecute;
  TRequestStepProcessResultsProc_pemtask vsi_OnProcessResults;
  TRequestStepProcessFailureProc_pemtask vsi_OnProcessFailure;
  TRequestStepTimerNotifyProc_pemtask vsi_OnTimer;
  TRequestStepTimeOutNotifyProc_pemtask vsi_OnTimeOut;
  TRequestStepProcessSkypeResultsProc_pemtask vsi_OnProcessSkypeResults;
  TRequestStepFinalizeProc_pemtask vsi_OnFinalize;
  // The countdown of the task's step; 0 takes the machine step's time-out.
  int32_t vsi_TimeoutSeconds = 0;
  std::string vsi_Description;

  // Position in the machine's task list, -1 without machine.
  int taskIndex() const;
  // Moves the task within the list when 0 <= value < task count; otherwise nothing.
  void setTaskIndex(int value);

  TVSI_ParallelExecutionMachine* getParallelExecutionMachine() const { return machine_; }
  // The same machine does nothing; another one takes the task off the old one first. The task
  // becomes a child of the new machine and the last of its tasks.
  void setParallelExecutionMachine(TVSI_ParallelExecutionMachine* machine);

  TPEMTaskStatus getStatus() const { return status_; }
  void setStatus(TPEMTaskStatus value) { status_ = value; }
  // Machine name + "." + task name + ": " + vsi_Description.
  std::string getAbout() const;
  // nil after cleanUp.
  void getWaitingForConditionMsgsMgr(IPtr<IWaitingForConditionMsgsMgr>& list) const {
    list = waitingForConditionMsgsMgr_;
  }
  // Releases the waiting-for-condition list.
  virtual void cleanUp();

 protected:
  // A task read from the form joins the machine that is its parent.
  void Loaded() override;

 private:
  friend class TVSI_PEM_TaskList;

  TVSI_ParallelExecutionMachine* machine_ = nullptr;  // not owned; set by the task list
  TPEMTaskStatus status_ = PEM_TASK_STATUS_NONE;
  IPtr<IWaitingForConditionMsgsMgr> waitingForConditionMsgsMgr_;
};
