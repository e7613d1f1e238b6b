#pragma once
// TGlobalInitializationComponent: the design-time face of the start-up barrier. A form starts
// the wait from its start-up handler with its request result manager; the component's own
// barrier raises the component's events (Sender: the component).
//
// GUI thread only. It never waits itself: the events come from the barrier's request step.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crossthread/global_initialization.h"
#include "foundation/system/global_initialization_poll.h"
#include "rtl/interfaces.h"
#include "vcl/component.h"

class TframeRequestResultManager;

using TGlobalInitComponentTimerEvent =
    std::function<void(TObject* Sender, int32_t timeOutSeconds, int32_t remainingSeconds,
                       const TDynamicWinControlsArray& aryPendingWinControls)>;
using TGlobalInitComponentTimeOutEvent = std::function<void(
    TObject* Sender, int32_t timeOutSeconds, const TDynamicWinControlsArray& aryPendingWinControls,
    bool& bDefaultErrorHandling)>;
using TGlobalInitComponentProgressEvent = std::function<void(const std::string& msg)>;

class TGlobalInitializationComponent : public TComponent {
 public:
  RTL_CLASS_NAME(TGlobalInitializationComponent, TComponent)
  explicit TGlobalInitializationComponent(TComponent* AOwner);
  // A wait still running ends: its step leaves the request table and raises no more events, and
  // the frame's manager it was given is let go.
  ~TGlobalInitializationComponent() override;

  // Published.
  TNotifyEvent vsi_OnGlobalInitComplete;
  TGlobalInitComponentTimerEvent vsi_OnTimer;
  TGlobalInitComponentTimeOutEvent vsi_OnTimerOut;
  TGlobalInitComponentProgressEvent vsi_OnUpdateProgress;
  int32_t vsi_TimeOutSeconds = 0;

  // A nil frame raises "(TGlobalInitializationComponent.waitForGlobalInitialization) The
  // request-result manager frame has not been assigned."; at design time nothing happens.
  // Otherwise a new barrier of its own (not the process-wide one) with the frame's manager,
  // vsi_TimeOutSeconds and no window starts its wait; the barrier's refusals are raised.
  void waitForGlobalInitialization(TframeRequestResultManager* frame);

  // The barrier of the last wait, nil before the first.
  IPtr<IGlobalInitialization> getGlobalInitialization() const { return globalInitialization_; }

 private:
  IPtr<IGlobalInitialization> globalInitialization_;
  // Every barrier this component started, to end their waits when it goes.
  std::vector<IPtr<TGlobalInitializationObject>> barriers_;
  // What the barrier's handlers reach the component through; nil once it is gone.
  std::shared_ptr<TGlobalInitializationComponent*> self_;
};
