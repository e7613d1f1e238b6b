#pragma once
// TParallelExecutionTaskResult: the report that a task's step sends to its machine's step, with
// the task's status, the error object of a failure and the names that say who reports. Made on
// the GUI thread and posted as a result; read by the machine's handler. It never refers back to
// a task or a machine.
#include <string>

#include "crossthread/parallel_execution_machine_interfaces.h"

class TParallelExecutionTaskResult : public TPostMessageUserData,
                                     public virtual IParallelExecutionTaskResult {
 public:
  RTL_CLASS_NAME(TParallelExecutionTaskResult, TPostMessageUserData)
  // Posted-object name: the about text. Refuses, in order, an empty machine name, status
  // "none", an empty task name and an empty about text.
  TParallelExecutionTaskResult(const std::string& parallelMachineName, TPEMTaskStatus status,
                               const std::string& taskName, const std::string& about,
                               const IPtr<IPostMessageUserData>& extraResultInformation);
  // A failure: status "failed", no extra result; posted-object name: the task name. A missing
  // error object is refused first.
  TParallelExecutionTaskResult(const std::string& parallelMachineName, const std::string& taskName,
                               const std::string& about, const IPtr<IErrorObject>& errorObject);

  TPEMTaskStatus getStatus() override { return status_; }
  void setStatus(TPEMTaskStatus value) override { status_ = value; }
  IPtr<IErrorObject> getErrorObject() override { return errorObject_; }
  void setErrorObject(const IPtr<IErrorObject>& value) override { errorObject_ = value; }
  IPtr<IPostMessageUserData> getExtraResultInformation() override { return extra_; }
  void setExtraResultInformation(const IPtr<IPostMessageUserData>& value) override {
    extra_ = value;
  }
  std::string getParallelMachineName() override { return machineName_; }
  void setParallelMachineName(const std::string& value) override { machineName_ = value; }
  std::string getTaskName() override { return taskName_; }
  void setTaskName(const std::string& value) override { taskName_ = value; }
  std::string getAbout() override { return about_; }
  void setAbout(const std::string& value) override { about_ = value; }

 protected:
  ~TParallelExecutionTaskResult() override = default;

 private:
  void doCommonConstructorTasks(const std::string& parallelMachineName, TPEMTaskStatus status,
                                const std::string& taskName, const std::string& about);

  TPEMTaskStatus status_ = PEM_TASK_STATUS_NONE;
  IPtr<IErrorObject> errorObject_;
  IPtr<IPostMessageUserData> extra_;
  std::string machineName_;
  std::string taskName_;
  std::string about_;
};
