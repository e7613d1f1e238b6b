#pragma once
// TRQS2_MultiUseRequestStep: the step of a multi-use request-step component, made for a request
// that a worker thread issues through a procedural-call parameter record; its handlers get the
// step as IRQS2_MultiUseRequestStep first. GUI thread only; it never blocks the worker.
#include <string>

#include "requests/rqs2_procedural_call_step.h"

class IRQS2_MultiUseRequestStep : public virtual IRQS2_IHaveAProceduralCallParms {
 public:
  RTL_INTERFACE(IRQS2_MultiUseRequestStep, "{E3ABDF92-7CDD-4E3B-AA09-51936762CB6C}")
};

struct TRQS2_MultiUseFamily {
  using StepIntf = IRQS2_MultiUseRequestStep;
  using Execute = TRequestStepExecuteProc_multiuse;
  using ProcessFailure = TRequestStepProcessFailureProc_multiuse;
  using ProcessResults = TRequestStepProcessResultsProc_multiuse;
  using ProcessSkypeResults = TRequestStepProcessSkypeResultsProc_multiuse;
  using TimerNotify = TRequestStepTimerNotifyProc_multiuse;
  using TimeOutNotify = TRequestStepTimeOutNotifyProc_multiuse;
  using Finalize = TRequestStepFinalizeProc_multiuse;
  static constexpr const char* className = "TRQS2_MultiUseRequestStep";
};

class TRQS2_MultiUseRequestStep : public TRQS2_ProceduralCallStep<TRQS2_MultiUseFamily> {
 public:
  RTL_CLASS_NAME(TRQS2_MultiUseRequestStep, TRQS2_Component)
  // Checks, in order: the parameter record, the initiator extended resource ID, those of the
  // base step, the component and the execute handler. The time-out seconds are the record's.
  // Make it with newRequestStep.
  TRQS2_MultiUseRequestStep(const TExtendedResourceID& extendedResourceID,
                            const IPtr<IRequestTable>& requestTable, const std::string& description,
                            const std::string& requestID, const IPtr<IRequestChainlet>& chainlet,
                            const std::string& requestType, bool keepAlive,
                            const IPtr<IManageRequestSteps>& requestStepManager,
                            const TRequestStepExecuteProc_multiuse& execute,
                            const TRequestStepProcessFailureProc_multiuse& processFailure,
                            const TRequestStepProcessResultsProc_multiuse& processResults,
                            const TRequestStepProcessSkypeResultsProc_multiuse& processSkypeResults,
                            const TRequestStepTimerNotifyProc_multiuse& timerNotify,
                            const TRequestStepTimeOutNotifyProc_multiuse& timeOutNotify,
                            const TRequestStepFinalizeProc_multiuse& finalize,
                            const IPtr<ISimulateAProceduralCallParms>& parms,
                            TComponent* component);

 protected:
  ~TRQS2_MultiUseRequestStep() override = default;
};
