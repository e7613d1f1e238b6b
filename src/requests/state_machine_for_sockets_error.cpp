/*
 * Builds the exception for errors on a state machine's socket, either from a message or from a
 * caught exception. Both constructors first check their arguments while working out the component
 * name for the base class, then attach an error object that wraps the detail. The base must
 * therefore be initialised before the body touches the detail or the exception.
 */
#include "requests/state_machine_for_sockets_error.h"

#include "requests/vsi_state_machine_for_socket.h"
#include "rtl/sysutils.h"

TStateMachineForSocketsErrorDetail::TStateMachineForSocketsErrorDetail(
    TVSI_StateMachineForSocket* machine, uint16_t errorCode, const std::string& errorMessage,
    const std::string& eventName)
    : TErrorDetailObject("TStateMachineForSocketsErrorDetail"),
      machine_(machine),
      errorCode_(errorCode),
      errorMessage_(errorMessage),
      eventName_(eventName) {}

namespace {

// Unlike TStateMachineErrorDetail, this detail accepts a null machine, so the name falls back to
// an empty string.
std::string machineNameOf(const IPtr<TStateMachineForSocketsErrorDetail>& detail) {
  TVSI_StateMachineForSocket* machine = detail->getStateMachine();
  return machine ? machine->Name() : std::string();
}

std::string checkedSocketMachineName(const std::string& message,
                                     const IPtr<TStateMachineForSocketsErrorDetail>& detail) {
  if (Trim(message).empty())
    throw Exception("(EStateMachineForSockets.Create::1) The error message is empty.");
  if (!detail)
    throw Exception("(EStateMachineForSockets.Create::1) The error detail object is unassigned.");
  return machineNameOf(detail);
}

// Same checks for the constructor that takes an exception; the message text is not tested here, so
// a caught exception with a blank message is accepted.
std::string checkedSocketMachineName(const Exception* exception,
                                     const IPtr<TStateMachineForSocketsErrorDetail>& detail) {
  if (!exception)
    throw Exception("(EStateMachineForSockets.Create::2) The Exception object is not assigned.");
  if (!detail)
    throw Exception("(EStateMachineForSockets.Create::2) The error detail object is unassigned.");
  return machineNameOf(detail);
}

// The arguments of a base constructor are evaluated in any order: this one must not fail first.
std::string messageOf(const Exception* exception) {
  return exception ? exception->Message : std::string();
}

// The time-out flag is fixed to false for socket errors. The class name is a parameter because a
// wrapped exception reports its own class.
IPtr<IErrorObject> socketErrorObject(const std::string& message, const std::string& className,
                                     const IPtr<TStateMachineForSocketsErrorDetail>& detail) {
  return IPtr<IErrorObject>(
      new TErrorObject(message, STATEM_SOCKET_ERROR, false, true, className,
                       IPtr<IErrorDetailObjectHolder>(new TErrorDetailObjectHolder(detail.get()))));
}

}  // namespace

EStateMachineForSockets::EStateMachineForSockets(
    const std::string& message, const IPtr<TStateMachineForSocketsErrorDetail>& detail)
    : EComponentWithErrorObject(checkedSocketMachineName(message, detail), message) {
  ErrorObject = socketErrorObject(message, "EStateMachineForSockets", detail);
}

EStateMachineForSockets::EStateMachineForSockets(
    const Exception* exception, const IPtr<TStateMachineForSocketsErrorDetail>& detail)
    : EComponentWithErrorObject(checkedSocketMachineName(exception, detail), messageOf(exception)) {
  // Dereferencing is possible here because checkedSocketMachineName has already raised for a null
  // exception. ClassName() keeps the caught exception's class visible instead of
  // EStateMachineForSockets.
  ErrorObject = socketErrorObject(exception->Message, exception->ClassName(), detail);
}
