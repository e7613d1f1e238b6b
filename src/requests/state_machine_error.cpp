/*
 * Builds the error that a state machine raises, in two layers: a detail object holding the machine
 * and the time-out flag, and an exception that wraps that detail in an error object. The detail
 * refuses a null machine, which is why the exception can ask it for the machine's name without
 * testing the pointer.
 */
#include "requests/state_machine_error.h"

#include "requests/state_machine_for_request_step.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

TStateMachineErrorDetail::TStateMachineErrorDetail(TStateMachineForRequestStep* machine,
                                                   bool isTimeOut)
    : TErrorDetailObject("TStateMachineErrorDetail"), machine_(machine), isTimeOut_(isTimeOut) {
  if (!machine_)
    throw Exception("(TStateMachineErrorDetail.Create) The state machine object is unassigned");
}

namespace {

// Runs inside the base-class initializer, so a blank message or a missing detail raises before the
// constructor body dereferences the detail.
std::string checkedMachineName(const std::string& message,
                               const IPtr<TStateMachineErrorDetail>& detail) {
  if (Trim(message).empty())
    throw Exception("(EStateMachine.Create::1) The error message is empty.");
  if (!detail) throw Exception("(EStateMachine.Create::1) The error detail object is unassigned.");
  return detail->getStateMachine()->getStateMachineName();
}

}  // namespace

EStateMachine::EStateMachine(const std::string& message,
                             const IPtr<TStateMachineErrorDetail>& detail)
    : EComponentWithErrorObject(checkedMachineName(message, detail), message) {
  ErrorObject = IPtr<IErrorObject>(
      new TErrorObject(message, STATEM_ERROR, detail->getIsTimeOut(), true, "EStateMachine",
                       IPtr<IErrorDetailObjectHolder>(new TErrorDetailObjectHolder(detail.get()))));
}
