#pragma once
// TRequestStepComponentWithEventHandlers: the base of the request-step components that hold one
// step at a time. A form places one and binds its handlers; each execution makes a fresh step
// (createRequestStep) for the given manager and runs it. A second execution is refused while
// the current step lives, unless the caller asks to fail it first. The component hides itself
// when first painted and drops its references at shut-down.
//
// GUI thread only. It never runs a step's handlers itself: the step calls them.
#include <string>

#include "foundation/messaging/window_messages.h"
#include "foundation/records/identity_records.h"
#include "plat/messages.h"
#include "requests/request_step_interfaces.h"
#include "requests/waiting_for_condition_msgs_mgr.h"
#include "rtl/interfaces.h"
#include "vcl/controls.h"

class TJvWizard;

class TRequestStepComponentWithEventHandlers : public TCustomControl,
                                               public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TRequestStepComponentWithEventHandlers, TCustomControl)
  explicit TRequestStepComponentWithEventHandlers(TComponent* AOwner);

  // 0: no time-out.
  int32_t vsi_TimeOutSecs = 0;
  // Required at execution: the step's description.
  std::string vsi_Description;
  // The wizard this component serves (cleared when it goes). Its interior pages carry no
  // time-out seconds in this model, so vsi_TimeOutSecs stands as set.
  TJvWizard* vsi_WizardExtended = nullptr;

  // Makes and runs a new step for the manager. While the current step lives, failCurrent False
  // raises and True fails it first (ERROR_REQUEST_STEP_GENERIC).
  virtual void execute(const IPtr<IManageRequestSteps>& requestStepManager,
                       const TExtendedResourceID& extendedResourceID, bool keepAlive,
                       bool failCurrent);
  virtual void createRequestStep(IPtr<IRequestStep2>& step) = 0;
  virtual bool hasSkypeResultsHandler() = 0;
  // Releases the current step, the managers and the waiting-for-condition list.
  virtual void cleanUp();

  // IShutdownNotification: cleanUp.
  void notifyShutdown() override { cleanUp(); }

  // The current step's request ID; empty without one.
  std::string getRequestID();
  // Expires the current step's time-out while it lives.
  void expireTimeOut();
  // The component's own list (empty unless a handler fills it); nil after cleanUp.
  void getWaitingForConditionMsgsMgr(IPtr<IWaitingForConditionMsgsMgr>& list);
  bool isWaitingForConditions();

  IPtr<IRequestStep2> getCurrentRequestStep() const { return currentRequestStep_; }
  IPtr<IManageRequestSteps> getSkypeRequestStepManager() const { return skypeRequestStepManager_; }

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  // WM_PAINT. At run time a derived component hides itself; the base raises.
  virtual void Paint();
  bool currentStepLives();

  IPtr<IManageRequestSteps> requestStepManager_;
  IPtr<IRequestStep2> currentRequestStep_;
  IPtr<IManageRequestSteps> skypeRequestStepManager_;
  IPtr<IWaitingForConditionMsgsMgr> waitingForConditionMsgsMgr_;
  TExtendedResourceID extendedResourceID_;
  bool keepAlive_ = false;

 private:
  void WMPaint(TMessage& message);
};

// What the request-step components' Paint does at run time: the control hides itself.
void hideWhenPaintedAtRunTime(TControl& control);

// The global Skype request step manager, checked: unset, or without the request step manager
// interface, raises "(<className>.validateSkypeRequestStepManager) ...".
IPtr<IManageRequestSteps> validateSkypeRequestStepManager(const std::string& className);
