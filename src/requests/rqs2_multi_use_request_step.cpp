/*
 * Supplies a constructor that packs seven separate handlers into the single Handlers value its
 * base class takes, and passes the other arguments straight through. It checks nothing itself, so
 * a refusal of an argument comes from the base.
 */
#include "requests/rqs2_multi_use_request_step.h"

// The braces fill Handlers by position, so the order here must follow the order of that type's
// members: execute, failure, results, Skype results, timer, time-out, finalize.
TRQS2_MultiUseRequestStep::TRQS2_MultiUseRequestStep(
    const TExtendedResourceID& extendedResourceID, const IPtr<IRequestTable>& requestTable,
    const std::string& description, const std::string& requestID,
    const IPtr<IRequestChainlet>& chainlet, const std::string& requestType, bool keepAlive,
    const IPtr<IManageRequestSteps>& requestStepManager,
    const TRequestStepExecuteProc_multiuse& execute,
    const TRequestStepProcessFailureProc_multiuse& processFailure,
    const TRequestStepProcessResultsProc_multiuse& processResults,
    const TRequestStepProcessSkypeResultsProc_multiuse& processSkypeResults,
    const TRequestStepTimerNotifyProc_multiuse& timerNotify,
    const TRequestStepTimeOutNotifyProc_multiuse& timeOutNotify,
    const TRequestStepFinalizeProc_multiuse& finalize,
    const IPtr<ISimulateAProceduralCallParms>& parms, TComponent* component)
    : TRQS2_ProceduralCallStep(extendedResourceID, requestTable, description, requestID, chainlet,
                               requestType, keepAlive, requestStepManager,
                               Handlers{execute, processFailure, processResults,
                                        processSkypeResults, timerNotify, timeOutNotify, finalize},
                               parms, component, true) {}
