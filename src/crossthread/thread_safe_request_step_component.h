#pragma once
// TThreadSafeRequestStepComponent: lets the worker thread of a procedural-call simulator run a
// request step on the GUI thread and wait for its end as for a procedure call. The worker has
// the GUI thread take its mutex (mutex repository), posts the parameter record to the
// component's window (message 1215) and waits on that mutex; on the GUI thread the handler makes
// a TRQS2_ThreadSafeRequestStep bound to the component's handlers and executes it. When the
// request result manager deletes the step, the step unblocks the mutex and the worker wakes with
// the outputs in the record, or raises EAsyncTaskError (the step failed) or
// EPCSWorkerThreadAbort (its simulator is shutting down). One component serves several
// simulators at once, one live step per calling simulator. A call refused on the GUI thread
// before it has a step leaves its worker waiting until the worker's own time-out, whatever
// ends meanwhile.
//
// executeRegular, executeSkype and executeWithParms run on workers only and refuse the GUI
// thread; everything else runs on the GUI thread. It never blocks the GUI thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "crossthread/pcs_per_instance_data.h"
#include "foundation/messaging/window_messages.h"
#include "plat/types.h"
#include "requests/multi_use_request_step_component.h"
#include "requests/procedural_call_parms.h"
#include "requests/request_step_interfaces.h"
#include "requests/rqs2_thread_safe_request_step.h"
#include "vcl/controls.h"

class TMutexRepositoryComponent;
class TProceduralCallSimulator;

// WM_SIMULATE_PROCEDURE_CALL (1215) is the multi-use component's message number too.

// What the worker waits beyond its step's time-out, so that the step's own time-out fails the
// step (and reaches the worker as its error) before the worker's mutex wait ends.
inline constexpr int32_t PCS_WORKER_WAIT_MARGIN_SECONDS = 2;

class TThreadSafeRequestStepComponent : public TCustomControl,
                                        public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TThreadSafeRequestStepComponent, TCustomControl)
  // Makes its window at once (by posting WM_NULL to itself), so workers can post to it.
  explicit TThreadSafeRequestStepComponent(TComponent* AOwner);
  ~TThreadSafeRequestStepComponent() override;

  // Published.
  TRequestStepTimerNotifyProc_threadsafe vsi_OnTimerExtended_threadsafe;
  TRequestStepTimeOutNotifyProc_threadsafe vsi_OnTimeOutExtended_threadsafe;
  TRequestStepExecuteProc_threadsafe vsi_OnExecuteStep_threadsafe;
  TRequestStepProcessResultsProc_threadsafe vsi_OnProcessResults_threadsafe;
  TRequestStepProcessFailureProc_threadsafe vsi_OnProcessFailure_threadsafe;
  TRequestStepProcessSkypeResultsProc_threadsafe vsi_OnProcessSkypeResults_threadsafe;
  TRequestStepFinalizeProc_threadsafe vsi_OnFinalize_threadsafe;
  std::string vsi_Description;
  bool vsi_KeepAliveForExecuteRegular = false;
  int32_t vsi_TimeOutSeconds = 0;

  // Worker threads. Each returns when the step has ended; the outputs are in the record.
  // overrideTimeOutSeconds 0 takes vsi_TimeOutSeconds.
  void executeRegular(TObject* callerSimulator, const IPtr<ISimulateAProceduralCallParms>& parms,
                      int32_t overrideTimeOutSeconds);
  void executeSkype(TObject* callerSimulator, const IPtr<ISimulateAProceduralCallParms>& parms,
                    int32_t overrideTimeOutSeconds);
  void executeWithParms(TObject* callerSimulator, const IPtr<ISimulateAProceduralCallParms>& parms,
                        int32_t overrideTimeOutSeconds);

  void validateMutexRepository();
  void validateSkypeRequestStepManager();

  // Forgets every simulator's entry and the Skype request step manager.
  void notifyShutdown() override;

  HWND getWindowHandle() const { return window_.load(); }
  const TPCSPerInstanceDataCollection& perInstanceData() const { return perInstanceData_; }

 protected:
  // Message 1215.
  void WMProceduralCallSimulator(TMessage& message);
  void CreateWnd() override;
  void DestroyWnd() override;

 private:
  // The call by its execution type (handler of 1215, once the record is checked).
  void startCall(TProceduralCallSimulator* simulator,
                 const IPtr<ISimulateAProceduralCallParms>& parms);
  void executeRegular_internal(TProceduralCallSimulator* simulator,
                               const IPtr<ISimulateAProceduralCallParms>& parms,
                               const IPtr<IManageRequestSteps>& manager);
  void executeSkype_internal(TProceduralCallSimulator* simulator,
                             const IPtr<ISimulateAProceduralCallParms>& parms);
  void execute(TObject* simulator, const IPtr<ISimulateAProceduralCallParms>& parms, bool keepAlive,
               const IPtr<IManageRequestSteps>& manager);
  void doExecute(TProceduralCallSimulator* simulator, TPCSPerInstanceData& entry,
                 const IPtr<ISimulateAProceduralCallParms>& parms, bool keepAlive,
                 const IPtr<IManageRequestSteps>& manager);
  // "(" + name + "::" + label + ") " + text to the focus log of the global Skype request result
  // manager, or to the component log when there is none.
  void trace(const char* label, const std::string& text);
  std::string logName() const;
  // The first paint at run time hides the component.
  void WMPaint(TMessage& message);

  TPCSPerInstanceDataCollection perInstanceData_;
  uint64_t stepsMade_ = 0;  // GUI thread: steps made so far, to tell a refused call
  std::mutex skypeManagerLock_;
  IPtr<IManageRequestSteps> skypeRequestStepManager_;  // under skypeManagerLock_
  std::atomic<TMutexRepositoryComponent*> mutexRepository_{nullptr};
  std::atomic<HWND> window_{0};  // read by workers
};
