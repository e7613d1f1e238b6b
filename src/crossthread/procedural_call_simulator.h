#pragma once
// TProceduralCallSimulator: a component that gives its form one worker thread, whose work
// procedure (OnThreadExecute) runs request steps as if they were procedure calls through
// thread-safe request-step components. It is either a looping thread (the form starts it) or a
// called simulator (vsi_DoNotCallMe True): another simulator's worker, or GUI code, hands it a
// request step to work for; its work procedure reads the inputs through that step, writes the
// outputs and reports the end with signalCallFinished. Every simulator owns a thread-safe
// component through which other simulators call it. The simulator itself never blocks.
//
// Threads: start, the validations, setIntfRequestStepToNotify, callFromForeignThread (step), the
// two handlers and cleanUp on the GUI thread; getPendingCall, signalCallFinished and
// terminateWorkerThread on the worker; callFromForeignThread (caller, record) on the caller's
// worker. The step to notify is read and written only under the simulator's lock.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "crossthread/curqs_form_interface.h"
#include "crossthread/pcs_worker_thread.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/records/identity_records.h"
#include "requests/procedural_call_parms.h"
#include "requests/request_step_interfaces.h"
#include "requests/rqs2_have_procedural_call_parms.h"
#include "requests/rqs2_thread_safe_request_step.h"
#include "vcl/controls.h"

class TThreadSafeRequestStepComponent;

class TProceduralCallSimulator : public TCustomControl, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TProceduralCallSimulator, TCustomControl)
  // Makes the extended resource ID and, owned by AOwner, the own thread-safe component.
  explicit TProceduralCallSimulator(TComponent* AOwner);
  ~TProceduralCallSimulator() override;

  // Published.
  TProceduralCallSimulator_ThreadExecuteProc OnThreadExecute;
  const IPtr<ICURQSForm>& intfCURQSForm() const { return intfCURQSForm_; }
  bool vsi_DoNotCallMe = false;

  void start();
  // Asks the worker to end after the current pass.
  void terminateWorkerThread();
  // Sends the step to notify a finished-call result and clears it; nothing when idle.
  void signalCallFinished();
  void getPendingCall(IPtr<IRQS2_IHaveAProceduralCallParms>& step);
  void setIntfRequestStepToNotify(const IPtr<IRQS2_IHaveAProceduralCallParms>& step);
  // GUI thread: works for the step.
  void callFromForeignThread(const IPtr<IRQS2_IHaveAProceduralCallParms>& step);
  // The caller's worker: calls this simulator and returns when the call has ended.
  void callFromForeignThread(TProceduralCallSimulator* callerSimulator,
                             const IPtr<ISimulateAProceduralCallParms>& parms,
                             int32_t overrideTimeOutSeconds);
  void validateCallability();
  void validateCURQSForm();
  void validateSkypeRequestStepManager();

  // The handlers of the own thread-safe component.
  void OnExecuteStep_threadsafe(const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                                const IPtr<IPostMessageUserData>& intf);
  void OnProcessResults_threadsafe(const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                                   const IPtr<IPostMessageUserData>& result, bool& finished);

  // The shut-down notification: stops the worker (waiting at most 5 seconds).
  void cleanUp();
  void notifyShutdown() override { cleanUp(); }

  // Read by calling workers when they wake.
  bool isShuttingDown() const { return shuttingDown_.load(); }
  // Fixed at creation; any thread.
  const TExtendedResourceID& getExtendedResourceID() const { return extendedResourceID_; }
  TThreadSafeRequestStepComponent* getOwnThreadSafeComponent() const { return ownComponent_; }
  TPCSWorkerThread* getWorkerThread() const { return worker_; }
  const IPtr<IManageRequestSteps>& getRequestStepManager() const { return requestStepManager_; }

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  // Names the own component after the simulator when it has no name yet.
  void Loaded() override;

 private:
  // The first paint at run time hides the simulator.
  void WMPaint(TMessage& message);
  void makePlaceholderStep();
  // Releases the worker when it waits on its own mutex (GUI thread).
  void unblockOwnWorker();

  std::mutex lock_;
  TPCSWorkerThread* worker_ = nullptr;
  std::atomic<bool> shuttingDown_{false};
  TExtendedResourceID extendedResourceID_;
  TThreadSafeRequestStepComponent* ownComponent_ = nullptr;
  IPtr<IManageRequestSteps> requestStepManager_;
  IPtr<IRQS2_IHaveAProceduralCallParms> stepToNotify_;  // under lock_
  // The placeholder step the simulator made for itself (GUI thread): cleanUp deletes it when no
  // result has ended it, so that it does not outlive the program.
  IPtr<IRequestStep> ownPlaceholder_;
  IPtr<ICURQSForm> intfCURQSForm_;
};
