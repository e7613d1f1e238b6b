/*
 * Fetches the global Skype step manager as a plain interface and returns it only once it has
 * proved to be an IManageRequestSteps.
 */
#include "crossthread/skype_step_manager_check.h"

#include "requests/global_skype_rrm.h"
#include "rtl/exception.h"

IPtr<IManageRequestSteps> validatedGlobalSkypeRequestStepManager(const std::string& where) {
  IPtr<IInterface> global = getGlobalSkypeRequestStepManager();
  if (!global)
    throw Exception("(" + where + ") The global Skype Request Step Manager has not been set.");
  IPtr<IManageRequestSteps> manager;
  // Supports fills manager on success, so the reference returned below is not null.
  if (!Supports<IManageRequestSteps>(global.get(), manager))
    throw Exception("(" + where +
                    ") The global Skype Request Step Manager does not support the request step "
                    "manager interface.");
  return manager;
}
