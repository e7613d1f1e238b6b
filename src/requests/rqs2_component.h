#pragma once
// TRQS2_Component: a request step whose handling is bound to the handlers of a design-time
// component; the component's name is the step's component name. GUI thread only; the
// component must outlive the step's handling.
#include <cstdint>
#include <string>

#include "requests/request_step.h"
#include "vcl/component.h"

class TRQS2_Component : public TRequestStep2, public virtual IRequestStep2 {
 public:
  RTL_CLASS_NAME(TRQS2_Component, TRequestStep2)
  // The checks of the base, then a nil component raises "(TRQS2_Component.Create) The component
  // object is unassigned." and an unassigned execute handler "(TRQS2_Component.Create) The
  // execute method pointer must not be unassigned.". The countdown starts at execute. The timer
  // and time-out handlers become the step's onTimerNotify and onTimeOutNotify.
  TRQS2_Component(const TExtendedResourceID& extendedResourceID,
                  const IPtr<IRequestTable>& requestTable, const std::string& description,
                  const std::string& requestID, const IPtr<IRequestChainlet>& chainlet,
                  int32_t timeOutSeconds, const std::string& requestType, bool keepAlive,
                  const IPtr<IManageRequestSteps>& requestStepManager,
                  TRequestStepExecuteProc execute, TRequestStepProcessFailureProc processFailure,
                  TRequestStepProcessResultsProc processResults,
                  TRequestStepProcessSkypeResultsProc processSkypeResults,
                  const TRequestStepTimerNotifyProc& timerNotify,
                  const TRequestStepTimeOutNotifyProc& timeOutNotify,
                  TRequestStepFinalizeProc finalize, TComponent* component);

  // The component's name, "(unassigned)" without one.
  std::string getComponentName() override;
  TComponent* getComponent() const { return component_; }

 protected:
  ~TRQS2_Component() override = default;

  // A Skype results handler on a step without keep-alive raises; else the execute handler.
  void doExecute(const IPtr<IPostMessageUserData>& intf) override;
  // A Skype event goes to the Skype handler when one is set, anything else (and a Skype event
  // without Skype handler) to the results handler; a finished result clears keep-alive.
  void doProcessResults(const IPtr<IPostMessageUserData>& result) override;
  void doProcessFailure(const IPtr<IErrorObject>& errorObject) override;
  void doFinalize(bool bFailureNotification) override;
  // Adds RQS_COMPONENT_NAME.
  void doAddErrorDetails(const Exception& E, const IPtr<IRQSErrorDetails>& details) override;

 private:
  TComponent* component_;  // not owned
  TRequestStepExecuteProc execute_;
  TRequestStepProcessFailureProc processFailure_;
  TRequestStepProcessResultsProc processResults_;
  TRequestStepProcessSkypeResultsProc processSkypeResults_;
  TRequestStepFinalizeProc finalize_;
};
