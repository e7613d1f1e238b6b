/*
 * Splits the running of a component's step into a regular and a Skype route, both ending in the
 * inherited execute. Whether vsi_OnProcessSkypeResults is bound decides which route is open, and
 * the other one raises. The inherited execute stores the manager, resource ID and keep-alive flag,
 * then calls back createRequestStep, which builds the step from them.
 */
#include "requests/request_step_component.h"

#include "requests/request_table.h"
#include "requests/rqs2_component.h"
#include "rtl/exception.h"

TRequestStepComponent::TRequestStepComponent(TComponent* AOwner)
    : TRequestStepComponentWithEventHandlers(AOwner) {}

void TRequestStepComponent::executeRegular(const IPtr<IManageRequestSteps>& requestStepManager,
                                           const TExtendedResourceID& extendedResourceID,
                                           bool keepAlive, bool failCurrent) {
  // Tested before execute, so a refused call leaves the stored manager, resource ID and current
  // step untouched.
  if (vsi_OnProcessSkypeResults)
    throw Exception(
        "(TRequestStepComponent.executeSkype) The Skype process results handler is assigned for "
        "the Request Step component named: " +
        Name() + "\r\nUse executeSkype() instead.");
  execute(requestStepManager, extendedResourceID, keepAlive, failCurrent);
}

void TRequestStepComponent::executeSkype(const TExtendedResourceID& extendedResourceID,
                                         bool failCurrent) {
  skypeRequestStepManager_ =
      validateSkypeRequestStepManager("TRequestStepComponentWithEventHandlers");
  if (!vsi_OnProcessSkypeResults)
    throw Exception(
        "(TRequestStepComponent.executeSkype) The Skype process results handler is unassigned for "
        "the Request Step component named: " +
        Name());
  execute(skypeRequestStepManager_, extendedResourceID, true, failCurrent);
}

void TRequestStepComponent::createRequestStep(IPtr<IRequestStep2>& step) {
  // Reads fields that execute has just stored, so it must run from there: a direct call would use
  // the previous execution's values.
  step = newRequestStep<TRQS2_Component>(
      extendedResourceID_, getGlobalRequestTable(), vsi_Description, createGUID(), nullptr,
      vsi_TimeOutSecs, "COMPONENT", keepAlive_, requestStepManager_, vsi_OnExecuteStep,
      vsi_OnProcessFailure, vsi_OnProcessResults, vsi_OnProcessSkypeResults, vsi_OnTimerExtended,
      vsi_OnTimeOutExtended, vsi_OnFinalize, this);
}
