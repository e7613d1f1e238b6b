#pragma once
// The completion record of a state-machine run: the payload of message 1212, naming the machine
// and carrying the final result, and the error of a run that failed. A posted object, made on
// the GUI thread; its fields are fixed at creation, so any thread may read it.
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/error_objects.h"
#include "rtl/interfaces.h"

class IStateMachineCompleted : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IStateMachineCompleted, "{7F84385E-AD9A-46DA-8212-0C4348CC7602}")
  virtual std::string getStateMachineName() = 0;
  virtual bool isSuccess() = 0;
  // Always the negation of isSuccess.
  virtual bool isErrorOccurred() = 0;
  virtual IPtr<IErrorObject> getErrorObject() = 0;
  virtual IPtr<IPostMessageUserData> getResult() = 0;
};

class TStateMachineCompleted : public TPostMessageUserData, public virtual IStateMachineCompleted {
 public:
  RTL_CLASS_NAME(TStateMachineCompleted, TPostMessageUserData)
  // The machine name is trimmed; empty raises. A run with an error object failed; result and
  // error may be nil.
  TStateMachineCompleted(const std::string& machineName, const IPtr<IPostMessageUserData>& result,
                         const IPtr<IErrorObject>& errorObject = nullptr);

  std::string getStateMachineName() override { return machineName_; }
  bool isSuccess() override { return !errorObject_; }
  bool isErrorOccurred() override { return !isSuccess(); }
  IPtr<IErrorObject> getErrorObject() override { return errorObject_; }
  IPtr<IPostMessageUserData> getResult() override { return result_; }

 protected:
  ~TStateMachineCompleted() override = default;

 private:
  static std::string vvalidateAndStoreStateMachineName(const std::string& machineName);

  std::string machineName_;
  IPtr<IPostMessageUserData> result_;
  IPtr<IErrorObject> errorObject_;
};
