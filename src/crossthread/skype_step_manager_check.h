#pragma once
// The check that the simulators and thread-safe components make of the global Skype request step
// manager before they use it. Any thread; it only reads the global reference.
#include <string>

#include "requests/request_step_interfaces.h"
#include "rtl/interfaces.h"

// The global Skype request step manager. None raises "(" + where + ") The global Skype Request
// Step Manager has not been set."; one without IManageRequestSteps "(" + where + ") The global
// Skype Request Step Manager does not support the request step manager interface.".
IPtr<IManageRequestSteps> validatedGlobalSkypeRequestStepManager(const std::string& where);
