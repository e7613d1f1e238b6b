#pragma once
// TMultiUseRequestStepComponent: a request-step component that starts a new, independent step
// for every call. A caller fills a procedural-call parameter record and hands it over with
// executeWithParms, from any thread: the record is checked, completed and posted to the
// component's window (message 1215), and the step is made and run there, on the GUI thread.
// The component keeps no reference to its steps; each step reaches its handlers with itself as
// the first parameter. It hides itself when first painted.
//
// GUI thread, except executeWithParms (any thread; it never touches GUI state but the posted
// window). The component is made on the GUI thread, which also makes its window then.
#include <atomic>
#include <cstdint>
#include <string>

#include "foundation/messaging/message_numbers.h"
#include "foundation/messaging/window_messages.h"
#include "plat/messages.h"
#include "plat/types.h"
#include "requests/procedural_call_parms.h"
#include "requests/request_step_interfaces.h"
#include "rtl/interfaces.h"
#include "vcl/controls.h"

// The execution types of a parameter record.
inline constexpr uint8_t PROCSIM_EXECUTION_TYPE_NONE = 0;
inline constexpr uint8_t PROCSIM_EXECUTION_TYPE_REGULAR = 1;
inline constexpr uint8_t PROCSIM_EXECUTION_TYPE_SKYPE = 2;

class TMultiUseRequestStepComponent : public TCustomControl, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TMultiUseRequestStepComponent, TCustomControl)
  // Makes the window now, on the GUI thread, and posts it a null message.
  explicit TMultiUseRequestStepComponent(TComponent* AOwner);

  TRequestStepTimerNotifyProc_multiuse vsi_OnTimerExtended_multiuse;
  TRequestStepTimeOutNotifyProc_multiuse vsi_OnTimeOutExtended_multiuse;
  TRequestStepExecuteProc_multiuse vsi_OnExecuteStep_multiuse;
  TRequestStepProcessResultsProc_multiuse vsi_OnProcessResults_multiuse;
  TRequestStepProcessFailureProc_multiuse vsi_OnProcessFailure_multiuse;
  TRequestStepProcessSkypeResultsProc_multiuse vsi_OnProcessSkypeResults_multiuse;
  TRequestStepFinalizeProc_multiuse vsi_OnFinalize_multiuse;
  std::string vsi_Description;
  bool vsi_KeepAliveForExecuteRegular = false;
  int32_t vsi_TimeOutSeconds = 0;

  // The record gets the manager and the regular execution type; then executeWithParms.
  void executeRegular(const IPtr<IManageRequestSteps>& requestStepManager,
                      const IPtr<ISimulateAProceduralCallParms>& parms,
                      int32_t overrideTimeOutSeconds);
  // Any thread. The record's simulator is cleared, its component name set to ours, its
  // time-out to the override (when not 0) or vsi_TimeOutSeconds (which then must not be 0); a
  // negative override raises. Then the record is validated and posted to our window.
  void executeWithParms(const IPtr<ISimulateAProceduralCallParms>& parms,
                        int32_t overrideTimeOutSeconds);

  // IShutdownNotification: releases the Skype request step manager.
  void notifyShutdown() override { skypeRequestStepManager_.reset(); }
  IPtr<IManageRequestSteps> getSkypeRequestStepManager() const { return skypeRequestStepManager_; }

 protected:
  void CreateWnd() override;
  void DestroyWnd() override;
  // Message 1215: runs the record by its execution type.
  void WMProceduralCallSimulator(TMessage& message);
  // Hides the component at run time.
  virtual void Paint();

 private:
  void WMPaint(TMessage& message);
  void executeRegular_internal(const IPtr<ISimulateAProceduralCallParms>& parms);
  void executeSkype_internal(const IPtr<ISimulateAProceduralCallParms>& parms);
  void execute(const IPtr<IManageRequestSteps>& requestStepManager,
               const IPtr<ISimulateAProceduralCallParms>& parms, bool keepAlive);
  void executeWithParms_internal(const IPtr<ISimulateAProceduralCallParms>& parms,
                                 int32_t overrideTimeOutSeconds);
  // The text with the component's name appended.
  // The text with the component's name appended, as every error of this component ends.
  std::string errorText(const std::string& text) const;
  [[noreturn]] void raiseError(const std::string& text) const;

  IPtr<IManageRequestSteps> skypeRequestStepManager_;
  std::atomic<HWND> window_{0};  // read by executeWithParms on any thread
};
