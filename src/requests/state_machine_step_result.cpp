/*
 * Validates and holds the outcome of one state machine step, and turns a status into display text.
 * Both constructors fill the members first and then run the shared checks on them, so a result
 * that lacks a name or a status cannot be constructed.
 */
#include "requests/state_machine_step_result.h"

#include "rtl/exception.h"

TStateMachineStepResult::TStateMachineStepResult(const std::string& machineName,
                                                 TStateMachineStepStatus status,
                                                 const std::string& stepName,
                                                 const std::string& about,
                                                 const IPtr<IPostMessageUserData>& extraResultInfo)
    : TPostMessageUserData(about),
      machineName_(machineName),
      status_(status),
      stepName_(stepName),
      about_(about),
      extraResultInfo_(extraResultInfo) {
  // Called from the body because the checks read the members, not the arguments.
  doCommonConstructorTasks();
}

TStateMachineStepResult::TStateMachineStepResult(const std::string& machineName,
                                                 const std::string& stepName,
                                                 const std::string& about,
                                                 const IPtr<IErrorObject>& errorObject)
    : TPostMessageUserData(stepName),
      machineName_(machineName),
      status_(STEP_STATUS_FAILED),
      stepName_(stepName),
      about_(about),
      errorObject_(errorObject) {
  doCommonConstructorTasks();
  // Comes after the shared checks: with both an empty step name and no error object, the step name
  // is what gets reported.
  if (!errorObject_)
    throw Exception("(TStateMachineStepResult.Create - 2) the error object is unassigned.");
}

// The first failing test decides the message, so the order matters to whoever reads the error.
void TStateMachineStepResult::doCommonConstructorTasks() {
  if (machineName_.empty())
    throw Exception(
        "(TStateMachineStepResult.doCommonConstructorTasks) The state machine name is empty.");
  if (status_ == STEP_STATUS_NONE)
    throw Exception(
        "(TStateMachineStepResult.doCommonConstructorTasks) The status is set to \"none\".");
  if (stepName_.empty())
    throw Exception("(TStateMachineStepResult.doCommonConstructorTasks) The step name is empty.");
  if (about_.empty())
    throw Exception(
        "(TStateMachineStepResult.doCommonConstructorTasks) The step \"about\" string is empty.");
}

std::string stateMachineStepStatusToString(TStateMachineStepStatus status) {
  // Indexed by the status value, so the order must follow the STEP_STATUS constants: 3 gives "In
  // Progress".
  static const char* const names[] = {"(none)",      "Succeeded",      "Failed",
                                      "In Progress", "Error Accepted", "Discard Result"};
  // The type is unsigned, so an upper bound is enough to keep the index inside the table: 5 is the
  // last valid value, 6 raises.
  if (status > STEP_STATUS_DISCARD_RESULT)
    throw Exception("(stateMachineStepStatusToString) Invalid status.");
  return names[status];
}
