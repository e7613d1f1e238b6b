#include "requests/dummy_thread.h"

#include "requests/procedural_call_parms_threadsafe.h"

TDummyThread::TDummyThread(const TExtendedResourceID& extendedResourceID,
                           const IPtr<IManageRequestSteps>& requestStepManager)
    : TThread(false),
      extendedResourceID_(extendedResourceID),
      requestStepManager_(requestStepManager) {
  AfterConstruction();
}

TDummyThread::~TDummyThread() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(creatorThread_);
  // The thread reads this object's fields, and after Finished() turns true it still ends its
  // run (DoTerminate): they stay until its handle is signalled.
  if (!Suspended()) WaitFor();
}

void TDummyThread::Execute() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownThread_);
  {
    IPtr<ISimulateAProceduralCallParms> parms(new TSimulateAProceduralCallParms_threadsafe(
        extendedResourceID_, DUMMY_THREAD_PARMS_LOCK_TIMEOUT_MS, requestStepManager_));
  }
  dropped_.store(true);
}
