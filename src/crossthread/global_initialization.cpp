/*
 * Waits for the start-up participants to report in, without blocking, by hanging its handlers on a
 * generic request step. Ticks and the time-out both poll into the shared pending list; whichever
 * finds nobody missing has the step send a result, which comes back through
 * waitForGlobalInitializationRR to complete. A time-out with participants left goes to
 * reportFailure instead, unless the owner's handler clears the default handling. The step's
 * lambdas hold a counted reference to the barrier, so it can outlive its callers while the step
 * lives.
 */
#include "crossthread/global_initialization.h"

#include <utility>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/identity_records.h"
#include "plat/messages.h"
#include "requests/request_table.h"
#include "requests/rqs_generic.h"
#include "rtl/exception.h"
#include "vcl/controls.h"
#include "vcl/dialogs.h"

namespace {

const char* const kTimerMarkerName =
    "TGlobalInitializationObject.waitForGlobalInitialization_onTimer";

// A and B give "A, B"; an empty list gives an empty string, which reportFailure takes as nothing
// to show.
std::string joinNames(const TDynamicWinControlsArray& controls) {
  std::string names;
  for (const TWinControl* control : controls) {
    if (!names.empty()) names += ", ";
    names += control->Name();
  }
  return names;
}

IPtr<IPostMessageUserData> newTimerMarker() {
  return IPtr<IPostMessageUserData>(new TOnTimerIntfMessage(kTimerMarkerName));
}

// The process-wide barrier, released by its finalization (at the latest at program end).
IPtr<IGlobalInitialization>& globalInitializationObject() {
  static IPtr<IGlobalInitialization> object;
  return object;
}

// Destroyed before the holder it clears: function-local statics go in reverse order of
// construction, and the create function touches the holder first.
struct TGlobalInitializationFinalization {
  ~TGlobalInitializationFinalization() { finalizeGlobalInitializationObject(); }
};

}  // namespace

TGlobalInitializationObject::TGlobalInitializationObject(
    const IPtr<IManageRequestSteps>& requestResultManager, TGlobalInitTimeOutProc onTimeOut,
    TGlobalInitTimerProc onTimer, TGlobalInitProgressProc onProgress, int32_t timeOutSeconds,
    HWND windowHandle, TGlobalInitCompleteProc onComplete)
    : requestResultManager_(requestResultManager),
      timeOutSeconds_(timeOutSeconds),
      windowHandle_(windowHandle),
      onTimeOut_(std::move(onTimeOut)),
      onTimer_(std::move(onTimer)),
      onProgress_(std::move(onProgress)),
      onComplete_(std::move(onComplete)) {
  if (!onComplete_ && windowHandle_ == 0)
    throw Exception(
        "(TGlobalInitializationObject.Create) The on-initialization-complete handler can not be "
        "unassigned if the main form window handle is not set.");
  if (timeOutSeconds_ < 1)
    throw Exception("(createGlobalInitializationObjectObject) Wait time is less than 1 second.");
}

void TGlobalInitializationObject::waitForGlobalInitialization() {
  TExtendedResourceID resourceID;
  getLocalExtendedResourceID(resourceID);
  // The step's handlers keep the barrier alive for as long as the step lives.
  IPtr<TGlobalInitializationObject> self(this);
  IPtr<IRequestStep> step = createGenericRequestStep(
      resourceID, getGlobalRequestTable(), "Waiting for global initialization", timeOutSeconds_,
      "GLOBAL_INITIALIZATION", false, nullptr, requestResultManager_,
      [self](const IPtr<IRequestStep>& intfRequestStep, const IPtr<IPostMessageUserData>& intf,
             bool bIsFailure) {
        self->waitForGlobalInitializationRR(intfRequestStep, intf,
                                            bIsFailure ? rrSendFailure : rrSendResult);
      });
  step->setOnTimerNotify([self](const IPtr<IRequestStep>& intfRequestStep, int32_t timeOutSeconds,
                                int32_t remainingSeconds, IPtr<IPostMessageUserData>& intf,
                                TRR_NotificationType& rrNotificationType) {
    self->onStepTimer(intfRequestStep, timeOutSeconds, remainingSeconds, intf, rrNotificationType);
  });
  step->setOnTimeOutNotify(
      [self](const IPtr<IRequestStep>& intfRequestStep, bool& bDefaultErrorHandling) {
        self->onStepTimeOut(intfRequestStep, bDefaultErrorHandling);
      });
  step->setOnWarning([self](const std::string& text) { self->onStepWarning(text); });
  waitStepID_ = step->getRequestID();
  started_ = true;
}

void TGlobalInitializationObject::notifyShutdown() { requestResultManager_.reset(); }

void TGlobalInitializationObject::endWait() {
  // Comes before the ID check, so the manager is let go even when no wait was ever started.
  requestResultManager_.reset();
  if (waitStepID_.empty()) return;
  // The step's handlers hold this barrier: keep it alive until the table has let go of them.
  IPtr<TGlobalInitializationObject> self(this);
  // The exchange empties the ID before the step is deleted, so an endWait call made during the
  // deletion, or after it, returns at the check above.
  getGlobalRequestTable()->delete_(std::exchange(waitStepID_, std::string()));
}

void TGlobalInitializationObject::onStepTimer(const IPtr<IRequestStep>& intfRequestStep,
                                              int32_t timeOutSeconds, int32_t remainingSeconds,
                                              IPtr<IPostMessageUserData>& intf,
                                              TRR_NotificationType& rrNotificationType) {
  // The step keeps its own reference to the manager.
  requestResultManager_.reset();
  // Refreshes the pending list on each tick; while someone is missing, the tick returns with the
  // step's output parameters untouched.
  if (!areAllComponentsInitialized(pending_)) return;
  // The result leaves through the reference parameters, so the step can act on it only after this
  // handler returns; onTimer_ therefore runs before onComplete_.
  rrNotificationType = rrSendResult;
  intfRequestStep->stopTimeOut();
  intf = newTimerMarker();
  if (onTimer_) onTimer_(this, timeOutSeconds, pending_, remainingSeconds);
}

void TGlobalInitializationObject::onStepTimeOut(const IPtr<IRequestStep>& intfRequestStep,
                                                bool& bDefaultErrorHandling) {
  if (areAllComponentsInitialized(pending_)) {
    // Everyone reported in after the last tick: that is a completion, not a failure.
    bDefaultErrorHandling = false;
    intfRequestStep->sendResult(newTimerMarker());
    return;
  }
  // Saved as text before the handler runs, because the next poll overwrites the pending list and
  // the failure is reported in a later callback.
  timedOutNames_ = joinNames(pending_);
  if (onTimeOut_) onTimeOut_(this, pending_, bDefaultErrorHandling);
  // Handled by the owner: the wait ends here, and its step with it.
  if (!bDefaultErrorHandling) intfRequestStep->triggerSuccess(nullptr);
}

void TGlobalInitializationObject::onStepWarning(const std::string& text) {
  if (onProgress_) onProgress_(text);
}

void TGlobalInitializationObject::waitForGlobalInitializationRR(const IPtr<IRequestStep>&,
                                                                const IPtr<IPostMessageUserData>&,
                                                                TRR_NotificationType kind) {
  switch (kind) {
    case rrSendResult: complete(); return;
    case rrSendFailure: reportFailure(); return;
    default:
      throw Exception(
          "(TGlobalInitializationObject.waitForGlobalInitializationRR) Unknown request/result "
          "notification type.");
  }
}

void TGlobalInitializationObject::complete() {
  // The handler runs to its end before the message is queued, and PostMessage returns without
  // waiting for the window. With both set, both are told.
  if (onComplete_) onComplete_(this);
  if (windowHandle_ != 0) PostMessage(windowHandle_, WM_GLOBAL_INITIALIZATION_COMPLETE, 0, 0);
}

// Polls once more so the box names who is missing now. If A and B timed out and B has reported in
// since, only A is shown; if both have, the saved "A, B" is shown, as the failure still stands.
void TGlobalInitializationObject::reportFailure() {
  // Those still pending; when they reported in since the time-out, those it timed out on.
  std::string names = areAllComponentsInitialized(pending_) ? timedOutNames_ : joinNames(pending_);
  // Both sources are empty when no time-out has saved names and nobody is pending; such a failure
  // ends without a box.
  if (names.empty()) return;
  ShowMessage(
      "(TGlobalInitializationObject.waitForGlobalInitializationRR) Global initialization "
      "failed.  The following objects have not reported in yet: " +
      names);
}

void createGlobalInitializationObjectObject(const IPtr<IManageRequestSteps>& requestResultManager,
                                            HWND windowHandle, int32_t timeOutSeconds,
                                            IPtr<IGlobalInitialization>& intfGlobalInitialization,
                                            TGlobalInitProgressProc onProgress,
                                            TGlobalInitCompleteProc onComplete,
                                            TGlobalInitTimeOutProc onTimeOut) {
  IPtr<IGlobalInitialization>& object = globalInitializationObject();
  // The holder is assigned only after construction succeeds, so a refusal leaves it nil and the
  // next call tries again with its own arguments.
  if (!object) {
    object = IPtr<IGlobalInitialization>(new TGlobalInitializationObject(
        requestResultManager, std::move(onTimeOut), nullptr, std::move(onProgress), timeOutSeconds,
        windowHandle, std::move(onComplete)));
    // Made after the object, so it goes before the registries the object leaves at its end.
    static TGlobalInitializationFinalization finalization;
  }
  intfGlobalInitialization = object;
}

// Drops just this reference: a running step or a caller that holds the barrier keeps it alive.
void finalizeGlobalInitializationObject() { globalInitializationObject().reset(); }
