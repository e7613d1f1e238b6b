#pragma once
// TRequestStepComponent: the one-step request-step component. Its published handlers become the
// handlers of a component step (TRQS2_Component) made at each execution; a component with a
// Skype results handler runs only through executeSkype, on the global Skype request step
// manager, with keep-alive. GUI thread only.
#include <string>

#include "requests/request_step_component_base.h"

class TRequestStepComponent : public TRequestStepComponentWithEventHandlers {
 public:
  RTL_CLASS_NAME(TRequestStepComponent, TRequestStepComponentWithEventHandlers)
  explicit TRequestStepComponent(TComponent* AOwner);

  TRequestStepTimerNotifyProc vsi_OnTimerExtended;
  TRequestStepTimeOutNotifyProc vsi_OnTimeOutExtended;
  TRequestStepExecuteProc vsi_OnExecuteStep;
  TRequestStepProcessResultsProc vsi_OnProcessResults;
  TRequestStepProcessFailureProc vsi_OnProcessFailure;
  TRequestStepProcessSkypeResultsProc vsi_OnProcessSkypeResults;
  TRequestStepFinalizeProc vsi_OnFinalize;

  // Refuses a component with a Skype results handler.
  void executeRegular(const IPtr<IManageRequestSteps>& requestStepManager,
                      const TExtendedResourceID& extendedResourceID, bool keepAlive,
                      bool failCurrent);
  // On the global Skype request step manager, keep-alive; needs the Skype results handler.
  void executeSkype(const TExtendedResourceID& extendedResourceID, bool failCurrent);

  // A component step with the published handlers, request type "COMPONENT", a new request ID.
  void createRequestStep(IPtr<IRequestStep2>& step) override;
  bool hasSkypeResultsHandler() override { return bool(vsi_OnProcessSkypeResults); }

 protected:
  // Hides the component at run time.
  void Paint() override { hideWhenPaintedAtRunTime(*this); }
};
