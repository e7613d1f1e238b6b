#pragma once
// EStateMachineForSockets: a socket error or a background exception of the socket of a socket
// state machine, carrying an error object (type STATEM_SOCKET_ERROR) whose detail names the
// machine, the socket error code, its message and the socket event it happened in. Raised on the
// GUI thread; the machine it names is not owned and must not be reached once the machine is gone.
#include <cstdint>
#include <string>

#include "foundation/records/error_objects.h"
#include "foundation/records/exception_classes.h"
#include "rtl/exception.h"
#include "rtl/interfaces.h"

class TVSI_StateMachineForSocket;

class TStateMachineForSocketsErrorDetail : public TErrorDetailObject {
 public:
  RTL_CLASS_NAME(TStateMachineForSocketsErrorDetail, TErrorDetailObject)
  // A background exception has error code 0 and the message "(none)".
  TStateMachineForSocketsErrorDetail(TVSI_StateMachineForSocket* machine, uint16_t errorCode,
                                     const std::string& errorMessage, const std::string& eventName);
  TVSI_StateMachineForSocket* getStateMachine() const { return machine_; }
  uint16_t getErrorCode() const { return errorCode_; }
  const std::string& getErrorMessage() const { return errorMessage_; }
  const std::string& getEventName() const { return eventName_; }

 protected:
  ~TStateMachineForSocketsErrorDetail() override = default;

 private:
  TVSI_StateMachineForSocket* machine_;  // not owned
  uint16_t errorCode_;
  std::string errorMessage_;
  std::string eventName_;
};

class EStateMachineForSockets : public EComponentWithErrorObject {
 public:
  // The message must not be blank and the detail must be given; the component is the machine.
  EStateMachineForSockets(const std::string& message,
                          const IPtr<TStateMachineForSocketsErrorDetail>& detail);
  // From a caught exception (which must be given): its message, and an error object with its
  // message and class name, marked as an exception.
  EStateMachineForSockets(const Exception* exception,
                          const IPtr<TStateMachineForSocketsErrorDetail>& detail);
  RTL_EXCEPTION_BODY(EStateMachineForSockets, EComponentWithErrorObject)
};
