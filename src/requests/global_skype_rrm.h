#pragma once
// The process-wide Skype request step manager: the request result manager of the Skype form,
// which the program's main hands down once it made that form, read by the components that run
// Skype requests. Any thread may set or read the reference; it never calls the manager itself.
#include "requests/request_step_interfaces.h"
#include "rtl/interfaces.h"

// nil clears it. The reference is kept as given; getGlobalSkypeRRM checks its kind.
void setGlobalSkypeRequestStepManager(const IPtr<IInterface>& manager);
// The reference as set, nil when none.
IPtr<IInterface> getGlobalSkypeRequestStepManager();
// Lets go of the reference when it is manager (a form that goes lets go of its own); any other
// is left as it is.
void forgetGlobalSkypeRequestStepManager(const IPtr<IInterface>& manager);

// The reference as a request step manager. Raises "(getGlobalSkypeRRM)  The global Skype
// request result manager interface object is unassigned." when none is set and "...is not an
// IManageRequestSteps object." when it is of another kind.
IPtr<IManageRequestSteps> getGlobalSkypeRRM();
// As getGlobalSkypeRRM, without raising: nil when none is set or it is of another kind.
IPtr<IManageRequestSteps> findGlobalSkypeRRM();
