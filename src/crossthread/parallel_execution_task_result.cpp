/*
 * Builds a task report in one of two ways: with a status and optional extra information, or as a
 * failure around an error object. Either constructor first names the posted-object base and fills
 * its one pointer member, then goes through the same checks. Names and status are stored only
 * after all four checks have passed. The checks cover construction alone; the setters assign
 * directly.
 */
#include "crossthread/parallel_execution_task_result.h"

#include "rtl/exception.h"

namespace {
// The failure constructor checks its error object before the common checks run.
const IPtr<IErrorObject>& checkedErrorObject(const IPtr<IErrorObject>& errorObject) {
  if (!errorObject)
    throw Exception("(TParallelExecutionTaskResult.Create - 2) the error object is unassigned.");
  return errorObject;
}
}  // namespace

// The status is the caller's choice, and errorObject_ stays nil here even for "failed", until
// setErrorObject supplies one. A nil extra result is accepted.
TParallelExecutionTaskResult::TParallelExecutionTaskResult(
    const std::string& parallelMachineName, TPEMTaskStatus status, const std::string& taskName,
    const std::string& about, const IPtr<IPostMessageUserData>& extraResultInformation)
    : TPostMessageUserData(about), extra_(extraResultInformation) {
  doCommonConstructorTasks(parallelMachineName, status, taskName, about);
}

// The status is fixed, so the "none" check cannot fire on this path. Task "T" with about "M.T:
// copy" gives a posted object named "T", while getAbout returns "M.T: copy".
TParallelExecutionTaskResult::TParallelExecutionTaskResult(const std::string& parallelMachineName,
                                                           const std::string& taskName,
                                                           const std::string& about,
                                                           const IPtr<IErrorObject>& errorObject)
    : TPostMessageUserData(taskName), errorObject_(checkedErrorObject(errorObject)) {
  doCommonConstructorTasks(parallelMachineName, PEM_TASK_STATUS_FAILED, taskName, about);
}

void TParallelExecutionTaskResult::doCommonConstructorTasks(const std::string& parallelMachineName,
                                                            TPEMTaskStatus status,
                                                            const std::string& taskName,
                                                            const std::string& about) {
  if (parallelMachineName.empty())
    throw Exception(
        "(TParallelExecutionTaskResult.doCommonConstructorTasks) The parallel machine name is "
        "empty.");
  if (status == PEM_TASK_STATUS_NONE)
    throw Exception(
        "(TParallelExecutionTaskResult.doCommonConstructorTasks) The status is set to \"none\".");
  if (taskName.empty())
    throw Exception(
        "(TParallelExecutionTaskResult.doCommonConstructorTasks) The task name is empty.");
  if (about.empty())
    throw Exception(
        "(TParallelExecutionTaskResult.doCommonConstructorTasks) The task \"about\" string is "
        "empty.");
  machineName_ = parallelMachineName;
  status_ = status;
  taskName_ = taskName;
  // Kept apart from the base's name, which equals the about text only after the first constructor.
  about_ = about;
}
