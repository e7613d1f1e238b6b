/*
 * Starts a separate barrier for each wait and turns its callbacks into the component's events. The
 * callbacks reach the component through a shared box holding its address, not through a direct
 * pointer, because a barrier that is still referenced can outlive the component. The event fields
 * are looked up at call time.
 */
#include "crossthread/global_initialization_component.h"

#include "requests/request_result_manager.h"
#include "rtl/exception.h"

TGlobalInitializationComponent::TGlobalInitializationComponent(TComponent* AOwner)
    : TComponent(AOwner), self_(std::make_shared<TGlobalInitializationComponent*>(this)) {}

TGlobalInitializationComponent::~TGlobalInitializationComponent() {
  *self_ = nullptr;
  // The box is already nil here, so a callback set off while the waits end raises no event.
  for (const IPtr<TGlobalInitializationObject>& barrier : barriers_) barrier->endWait();
}

void TGlobalInitializationComponent::waitForGlobalInitialization(
    TframeRequestResultManager* frame) {
  if (!frame)
    throw Exception(
        "(TGlobalInitializationComponent.waitForGlobalInitialization) The request-result "
        "manager frame has not been assigned.");
  if (HasState(csDesigning)) return;
  // The handlers read the events when they run, so later bindings count.
  std::shared_ptr<TGlobalInitializationComponent*> self = self_;
  // The default of 0 seconds is refused by the barrier, so vsi_TimeOutSeconds must be at least 1;
  // the window of 0 is accepted because a completion lambda is passed even when no event is bound.
  IPtr<TGlobalInitializationObject> barrier(new TGlobalInitializationObject(
      IPtr<IManageRequestSteps>(frame),
      [self](TObject*, const TDynamicWinControlsArray& pending, bool& bDefaultErrorHandling) {
        TGlobalInitializationComponent* c = *self;
        if (c && c->vsi_OnTimerOut)
          c->vsi_OnTimerOut(c, c->vsi_TimeOutSeconds, pending, bDefaultErrorHandling);
      },
      [self](TObject*, int32_t timeOutSeconds, const TDynamicWinControlsArray& pending,
             int32_t remainingSeconds) {
        TGlobalInitializationComponent* c = *self;
        if (c && c->vsi_OnTimer) c->vsi_OnTimer(c, timeOutSeconds, remainingSeconds, pending);
      },
      [self](const std::string& msg) {
        TGlobalInitializationComponent* c = *self;
        if (c && c->vsi_OnUpdateProgress) c->vsi_OnUpdateProgress(msg);
      },
      vsi_TimeOutSeconds, 0,
      [self](TObject*) {
        TGlobalInitializationComponent* c = *self;
        if (c && c->vsi_OnGlobalInitComplete) c->vsi_OnGlobalInitComplete(c);
      }));
  barriers_.push_back(barrier);
  globalInitialization_ = IPtr<IGlobalInitialization>(barrier.get());
  barrier->waitForGlobalInitialization();
}
