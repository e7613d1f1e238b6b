/*
 * Builds a procedural-call step for a caller that waits on the main-thread mutex repository, and
 * gives the two operations that matter to that waiter. Construction is left to the base step,
 * which receives the seven handlers as one group; unblock then opens the initiator's mutex, while
 * failThreadSafeCall feeds an error into the step.
 */
#include "requests/rqs2_thread_safe_request_step.h"

#include "foundation/records/error_objects.h"

TRQS2_ThreadSafeRequestStep::TRQS2_ThreadSafeRequestStep(
    const TExtendedResourceID& extendedResourceID, const IPtr<IRequestTable>& requestTable,
    const std::string& description, const std::string& requestID,
    const IPtr<IRequestChainlet>& chainlet, const std::string& requestType, bool keepAlive,
    const IPtr<IManageRequestSteps>& requestStepManager,
    const TRequestStepExecuteProc_threadsafe& execute,
    const TRequestStepProcessFailureProc_threadsafe& processFailure,
    const TRequestStepProcessResultsProc_threadsafe& processResults,
    const TRequestStepProcessSkypeResultsProc_threadsafe& processSkypeResults,
    const TRequestStepTimerNotifyProc_threadsafe& timerNotify,
    const TRequestStepTimeOutNotifyProc_threadsafe& timeOutNotify,
    const TRequestStepFinalizeProc_threadsafe& finalize,
    const IPtr<IMutexRepositoryForMainThread>& mutexRepository,
    const IPtr<ISimulateAProceduralCallParms>& parms, TComponent* component)
    : TRQS2_ProceduralCallStep(extendedResourceID, requestTable, description, requestID, chainlet,
                               requestType, keepAlive, requestStepManager,
                               Handlers{execute, processFailure, processResults,
                                        processSkypeResults, timerNotify, timeOutNotify, finalize},
                               parms, component, false),
      mutexRepository_(mutexRepository) {
  // Runs after the base constructor, so an error found there is raised first. Passing this test is
  // what lets unblock use the pointer without testing it again.
  if (!mutexRepository_)
    throw Exception("(TRQS2_ThreadSafeRequestStep.Create) The mutex repository is unassigned.");
}

void TRQS2_ThreadSafeRequestStep::unblock() {
  // The key is the initiator's resource ID, not the step's request ID.
  mutexRepository_->unlockMyRepositoryMutex(getInitiatorResourceID());
}

void failThreadSafeCall(const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                        const IPtr<IErrorObject>& errorObject) {
  // Without the copy, text the step adds to the message would also appear in the caller's error
  // object.
  step->triggerFailureNotification(
      IPtr<IErrorObject>(new TErrorObject(IPtr<IAssociativeArray>(errorObject))));
}
