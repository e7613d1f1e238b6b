#pragma once
// EStateMachine: an error of a state machine, carrying an error object whose detail names the
// machine and says whether the error is a time-out. Raised on the GUI thread; the machine it
// names is not owned and must not be reached once the machine is gone.
#include <string>

#include "foundation/records/error_objects.h"
#include "foundation/records/exception_classes.h"
#include "rtl/interfaces.h"

class TStateMachineForRequestStep;

class TStateMachineErrorDetail : public TErrorDetailObject {
 public:
  RTL_CLASS_NAME(TStateMachineErrorDetail, TErrorDetailObject)
  // A nil machine raises.
  TStateMachineErrorDetail(TStateMachineForRequestStep* machine, bool isTimeOut);
  TStateMachineForRequestStep* getStateMachine() const { return machine_; }
  bool getIsTimeOut() const { return isTimeOut_; }

 protected:
  ~TStateMachineErrorDetail() override = default;

 private:
  TStateMachineForRequestStep* machine_;  // not owned
  bool isTimeOut_;
};

class EStateMachine : public EComponentWithErrorObject {
 public:
  // The message must not be blank and the detail must be given; the component is the machine.
  // The error object (type STATEM_ERROR) carries the message, the detail and its time-out flag.
  EStateMachine(const std::string& message, const IPtr<TStateMachineErrorDetail>& detail);
  RTL_EXCEPTION_BODY(EStateMachine, EComponentWithErrorObject)
};
