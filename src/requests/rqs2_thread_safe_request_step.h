#pragma once
// TRQS2_ThreadSafeRequestStep: the step of a thread-safe request-step component. A worker thread
// waits on the main-thread mutex repository while the step runs on the GUI thread; unblock (the
// request result manager calls it when it deletes the step) releases the worker. Its handlers
// get the step as IRQS2_ThreadSafeRequestStep first. GUI thread only; it never waits itself.
#include <string>

#include "requests/mutex_repository_interfaces.h"
#include "requests/request_step_interfaces.h"
#include "requests/rqs2_have_procedural_call_parms.h"
#include "requests/rqs2_procedural_call_step.h"
#include "rtl/interfaces.h"

class IRQS2_ThreadSafeRequestStep : public virtual IRQS2_IHaveAProceduralCallParms {
 public:
  RTL_INTERFACE(IRQS2_ThreadSafeRequestStep, "{FBA9A3C4-AD0D-45F7-A1BD-2010B01389BD}")
  // Releases the worker thread waiting for the step.
  virtual void unblock() = 0;
};

// Fails the step with a copy of the error (the step extends the message of the error it is failed
// with), so that its waiting worker wakes with that error. GUI thread.
void failThreadSafeCall(const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                        const IPtr<IErrorObject>& errorObject);

struct TRQS2_ThreadSafeFamily {
  using StepIntf = IRQS2_ThreadSafeRequestStep;
  using Execute = TRequestStepExecuteProc_threadsafe;
  using ProcessFailure = TRequestStepProcessFailureProc_threadsafe;
  using ProcessResults = TRequestStepProcessResultsProc_threadsafe;
  using ProcessSkypeResults = TRequestStepProcessSkypeResultsProc_threadsafe;
  using TimerNotify = TRequestStepTimerNotifyProc_threadsafe;
  using TimeOutNotify = TRequestStepTimeOutNotifyProc_threadsafe;
  using Finalize = TRequestStepFinalizeProc_threadsafe;
  static constexpr const char* className = "TRQS2_ThreadSafeRequestStep";
};

class TRQS2_ThreadSafeRequestStep : public TRQS2_ProceduralCallStep<TRQS2_ThreadSafeFamily> {
 public:
  RTL_CLASS_NAME(TRQS2_ThreadSafeRequestStep, TRQS2_Component)
  // Checks, in order: the parameter record, those of the base step, the component, the execute
  // handler, then a nil repository raises "(TRQS2_ThreadSafeRequestStep.Create) The mutex
  // repository is unassigned.". The time-out seconds are the record's. Make it with
  // newRequestStep.
  TRQS2_ThreadSafeRequestStep(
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
      const IPtr<ISimulateAProceduralCallParms>& parms, TComponent* component);

  // The repository's unlockMyRepositoryMutex for the initiator's resource ID.
  void unblock() override;
  const IPtr<IMutexRepositoryForMainThread>& getMutexRepository() const { return mutexRepository_; }

 protected:
  ~TRQS2_ThreadSafeRequestStep() override = default;

 private:
  IPtr<IMutexRepositoryForMainThread> mutexRepository_;
};
