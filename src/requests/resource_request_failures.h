#pragma once
// Failing every request step of one resource (an extended resource ID, compared by its resource
// ID text) through a request step manager: the steps are looked up in the global request table
// and each is handed to the manager's failureNotification. Any thread may call it (the table
// locks itself; the manager posts the failures to its own window); it never runs a step's
// handlers itself.
#include "foundation/records/error_objects.h"
#include "foundation/records/identity_records.h"
#include "requests/request_step_interfaces.h"

// `failRequestsByResourceID` of the request step manager. An empty resource ID raises the
// table's "(TRequestTable.getRequestStepsByExtendedResourceID) The resource ID provided was
// empty."; a resource without steps fails nothing. deleteKeepAliveSteps is false.
void failRequestsByResourceID(IManageRequestSteps& manager, const TExtendedResourceID& resourceID,
                              const IPtr<IErrorObject>& errorObject);
