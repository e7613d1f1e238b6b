#pragma once
// The step result of a state machine: what every handler of a machine's step returns, with its
// status, the machine and step it came from and, for a failure, the error object. A posted
// object: made on the GUI thread and posted or handed on as a result; one thread at a time reads
// it. It never accepts status "none", a missing name or about text, or a failure without error.
#include <cstdint>
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/error_objects.h"
#include "rtl/interfaces.h"

// One byte. 4: the run goes on and an error object that reached the step counts as accepted.
using TStateMachineStepStatus = uint8_t;
inline constexpr TStateMachineStepStatus STEP_STATUS_NONE = 0;
inline constexpr TStateMachineStepStatus STEP_STATUS_SUCCEEDED = 1;
inline constexpr TStateMachineStepStatus STEP_STATUS_FAILED = 2;
inline constexpr TStateMachineStepStatus STEP_STATUS_IN_PROGRESS = 3;
inline constexpr TStateMachineStepStatus STEP_STATUS_ERROR_ACCEPTED = 4;
inline constexpr TStateMachineStepStatus STEP_STATUS_DISCARD_RESULT = 5;

// "(none)", "Succeeded", "Failed", "In Progress", "Error Accepted", "Discard Result"; a value
// above 5 raises "(stateMachineStepStatusToString) Invalid status.".
std::string stateMachineStepStatusToString(TStateMachineStepStatus status);

class IStateMachineStepResult : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IStateMachineStepResult, "{5B35CF05-B874-46D9-BCF0-E5B87C010963}")
  virtual TStateMachineStepStatus getStatus() = 0;
  virtual void setStatus(TStateMachineStepStatus status) = 0;
  virtual IPtr<IErrorObject> getErrorObject() = 0;
  virtual IPtr<IPostMessageUserData> getExtraResultInfo() = 0;
  virtual std::string getStateMachineName() = 0;
  virtual void setStateMachineName(const std::string& name) = 0;
  virtual std::string getStepName() = 0;
  virtual void setStepName(const std::string& name) = 0;
  virtual std::string getAbout() = 0;
  virtual void setAbout(const std::string& about) = 0;
};

class TStateMachineStepResult : public TPostMessageUserData,
                                public virtual IStateMachineStepResult {
 public:
  RTL_CLASS_NAME(TStateMachineStepResult, TPostMessageUserData)
  // Any status but "none"; the posted-object name is the about text. Refused, in order: an empty
  // machine name, status "none", an empty step name, an empty about text.
  TStateMachineStepResult(const std::string& machineName, TStateMachineStepStatus status,
                          const std::string& stepName, const std::string& about,
                          const IPtr<IPostMessageUserData>& extraResultInfo);
  // Status Failed, no extra result; the posted-object name is the step name. The same checks,
  // then a missing error object is refused.
  TStateMachineStepResult(const std::string& machineName, const std::string& stepName,
                          const std::string& about, const IPtr<IErrorObject>& errorObject);

  TStateMachineStepStatus getStatus() override { return status_; }
  void setStatus(TStateMachineStepStatus status) override { status_ = status; }
  IPtr<IErrorObject> getErrorObject() override { return errorObject_; }
  IPtr<IPostMessageUserData> getExtraResultInfo() override { return extraResultInfo_; }
  std::string getStateMachineName() override { return machineName_; }
  void setStateMachineName(const std::string& name) override { machineName_ = name; }
  std::string getStepName() override { return stepName_; }
  void setStepName(const std::string& name) override { stepName_ = name; }
  std::string getAbout() override { return about_; }
  void setAbout(const std::string& about) override { about_ = about; }

 protected:
  ~TStateMachineStepResult() override = default;

 private:
  void doCommonConstructorTasks();

  std::string machineName_;
  TStateMachineStepStatus status_;
  std::string stepName_;
  std::string about_;
  IPtr<IPostMessageUserData> extraResultInfo_;
  IPtr<IErrorObject> errorObject_;
};
