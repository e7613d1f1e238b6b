/*
 * Fails the steps of one resource from a collected array, so the lookup's lock is released before
 * the manager is called.
 */
#include "requests/resource_request_failures.h"

#include "requests/request_table.h"

void failRequestsByResourceID(IManageRequestSteps& manager, const TExtendedResourceID& resourceID,
                              const IPtr<IErrorObject>& errorObject) {
  TDynamicRequestStepsIntfArray steps;
  getGlobalRequestTable()->getRequestStepsByExtendedResourceID(resourceID, steps);
  for (const IPtr<IRequestStep>& step : steps)
    manager.failureNotification(false, step, errorObject);
}
