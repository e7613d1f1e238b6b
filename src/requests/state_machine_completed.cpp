/*
 * Builds the completion record of a state-machine run and makes sure that it cannot exist without
 * a machine name.
 */
#include "requests/state_machine_completed.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"

TStateMachineCompleted::TStateMachineCompleted(const std::string& machineName,
                                               const IPtr<IPostMessageUserData>& result,
                                               const IPtr<IErrorObject>& errorObject)
    : TPostMessageUserData("TStateMachineCompleted - success"),
      machineName_(vvalidateAndStoreStateMachineName(machineName)),
      result_(result),
      errorObject_(errorObject) {}

std::string TStateMachineCompleted::vvalidateAndStoreStateMachineName(
    const std::string& machineName) {
  // Trimming comes before the check, so a name made of blanks alone is refused like an empty one.
  std::string name = Trim(machineName);
  if (name.empty())
    throw Exception(
        "(TStateMachineCompleted.vvalidateAndStoreStateMachineName) The state machine name is "
        "unassigned");
  return name;
}
