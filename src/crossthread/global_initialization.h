#pragma once
// TGlobalInitializationObject: the start-up barrier. Its wait is a generic request step that
// polls the participants once a second; when none is pending it calls its on-complete handler
// and posts WM_GLOBAL_INITIALIZATION_COMPLETE to its window. When the step times out with
// participants pending, the user is shown their names and no completion follows.
//
// GUI thread only: made, started and ticked there. It never blocks, and its handlers are
// called only from the step's callbacks and results, never from the caller of the wait.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/messaging/message_numbers.h"
#include "foundation/messaging/object_registry.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/system/global_initialization_poll.h"
#include "plat/types.h"
#include "requests/request_step_interfaces.h"
#include "rtl/interfaces.h"

using TGlobalInitCompleteProc = std::function<void(TObject* Sender)>;
// Called once, on the tick that ends the wait, with the (empty) pending list.
using TGlobalInitTimerProc = std::function<void(
    TObject* Sender, int32_t timeOutSeconds, const TDynamicWinControlsArray& aryPendingWinControls,
    int32_t remainingSeconds)>;
// The wait timed out with participants pending; clearing bDefaultErrorHandling ends the wait
// without failure, message box or completion.
using TGlobalInitTimeOutProc =
    std::function<void(TObject* Sender, const TDynamicWinControlsArray& aryPendingWinControls,
                       bool& bDefaultErrorHandling)>;
using TGlobalInitProgressProc = std::function<void(const std::string& msg)>;

class IGlobalInitialization : public virtual IInterface {
 public:
  RTL_INTERFACE(IGlobalInitialization, "{18929C3D-A9BB-456B-98D6-56956FB28427}")
  virtual void waitForGlobalInitialization() = 0;
};

class TGlobalInitializationObject : public TRegisteredObject,
                                    public virtual IGlobalInitialization,
                                    public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TGlobalInitializationObject, TRegisteredObject)
  // Refusals, in order: a window handle of 0 without an on-complete handler, and time-out
  // seconds below 1 (their texts in the source).
  TGlobalInitializationObject(const IPtr<IManageRequestSteps>& requestResultManager,
                              TGlobalInitTimeOutProc onTimeOut, TGlobalInitTimerProc onTimer,
                              TGlobalInitProgressProc onProgress, int32_t timeOutSeconds,
                              HWND windowHandle, TGlobalInitCompleteProc onComplete);

  // Starts a wait: a generic request step under the global request table. Each call starts
  // another wait; once the manager is released (first tick, shut-down) a new step is refused.
  void waitForGlobalInitialization() override;
  // Releases the request result manager.
  void notifyShutdown() override;
  // Ends the wait that is running, if any: its step leaves the request table and the manager is
  // released, so nothing reaches the manager or the handlers afterwards. For an owner that goes
  // before the manager it was given.
  void endWait();

  // The result handler of the wait's step: rrSendResult completes, rrSendFailure reports the
  // pending participants; any other kind raises.
  void waitForGlobalInitializationRR(const IPtr<IRequestStep>& intfRequestStep,
                                     const IPtr<IPostMessageUserData>& intf,
                                     TRR_NotificationType rrNotificationType);

  const TDynamicWinControlsArray& getPendingWinControls() const { return pending_; }
  bool getStarted() const { return started_; }
  int32_t getTimeOutSeconds() const { return timeOutSeconds_; }
  HWND getWindowHandle() const { return windowHandle_; }
  bool holdsRequestResultManager() const { return bool(requestResultManager_); }

 protected:
  ~TGlobalInitializationObject() override = default;

 private:
  void onStepTimer(const IPtr<IRequestStep>& intfRequestStep, int32_t timeOutSeconds,
                   int32_t remainingSeconds, IPtr<IPostMessageUserData>& intf,
                   TRR_NotificationType& rrNotificationType);
  void onStepTimeOut(const IPtr<IRequestStep>& intfRequestStep, bool& bDefaultErrorHandling);
  void onStepWarning(const std::string& text);
  void complete();
  void reportFailure();

  IPtr<IManageRequestSteps> requestResultManager_;
  // The request ID of the last wait's step.
  std::string waitStepID_;
  int32_t timeOutSeconds_;
  HWND windowHandle_;
  TGlobalInitTimeOutProc onTimeOut_;
  TGlobalInitTimerProc onTimer_;
  TGlobalInitProgressProc onProgress_;
  TGlobalInitCompleteProc onComplete_;
  TDynamicWinControlsArray pending_;
  // The names pending when the step timed out, for the failure that follows.
  std::string timedOutNames_;
  bool started_ = false;
};

// The process-wide barrier: made by the first call with its arguments; later calls give the
// same object and ignore theirs. A refused first call makes nothing. onTimeOut, when given, is
// the barrier's time-out handler (see TGlobalInitTimeOutProc).
void createGlobalInitializationObjectObject(const IPtr<IManageRequestSteps>& requestResultManager,
                                            HWND windowHandle, int32_t timeOutSeconds,
                                            IPtr<IGlobalInitialization>& intfGlobalInitialization,
                                            TGlobalInitProgressProc onProgress,
                                            TGlobalInitCompleteProc onComplete,
                                            TGlobalInitTimeOutProc onTimeOut = nullptr);
// The finalization of the process-wide barrier: releases it (the next create makes a new one).
void finalizeGlobalInitializationObject();
