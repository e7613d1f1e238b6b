/*
 * Runs one step at a time on behalf of a component and guards the change from one step to the
 * next. An execution checks its arguments, fails or refuses a living step, has the derived class
 * create the new one, then subscribes and starts it. The accessors work on the step held last.
 * Shut-down drops every interface reference, so they also cope with a null step or list.
 */
#include "requests/request_step_component_base.h"

#include "foundation/records/error_objects.h"
#include "foundation/text/vocabulary.h"
#include "plat/types.h"
#include "requests/global_skype_rrm.h"
#include "rtl/exception.h"
#include "vcl/wizard.h"

namespace {}

TRequestStepComponentWithEventHandlers::TRequestStepComponentWithEventHandlers(TComponent* AOwner)
    : TCustomControl(AOwner), waitingForConditionMsgsMgr_(new TWaitingForConditionMsgsMgr()) {
  // Routes WM_PAINT through WMPaint to the virtual Paint, so a derived class only overrides Paint.
  SetMessageHandler(WM_PAINT, &TRequestStepComponentWithEventHandlers::WMPaint);
}

bool TRequestStepComponentWithEventHandlers::currentStepLives() {
  // Holding a reference is not enough: a step can be flagged deleted while this component still
  // keeps the object.
  return currentRequestStep_ && !currentRequestStep_->getIsDeleted();
}

void TRequestStepComponentWithEventHandlers::execute(
    const IPtr<IManageRequestSteps>& requestStepManager,
    const TExtendedResourceID& extendedResourceID, bool keepAlive, bool failCurrent) {
  if (!requestStepManager)
    throw Exception(
        "(TRequestStepComponentWithEventHandlers.execute) The Request Result Manager is "
        "unassigned.");
  requestStepManager_ = requestStepManager;
  if (isExtendedResourceIDEmpty(extendedResourceID))
    throw Exception(
        "(TRequestStepComponentWithEventHandlers.execute) The Extended Resource ID is empty.");
  extendedResourceID_ = extendedResourceID;
  keepAlive_ = keepAlive;

  if (currentStepLives()) {
    if (!failCurrent)
      throw Exception(
          "(TRequestStepComponentWithEventHandlers.execute) You can not re-execute a Request Step "
          "belonging to a component until it is deleted." +
          std::string(CRLF) +
          "The Request Step either has it's keep-alive field set to TRUE and reset() was not "
          "called" +
          CRLF +
          "or keep-alive was FALSE and neither processResults() or failureNotification() was "
          "called" +
          CRLF + "which would have triggered a deletion.");
    IPtr<IErrorObject> errorObject(new TErrorObject(
        "(TRequestStepComponentWithEventHandlers.execute) User requested failure notification to "
        "make way for a new request.",
        ERROR_REQUEST_STEP_GENERIC, false, false, "", nullptr));
    // The old step is told to fail before the new one is created. Nothing here waits for it to
    // report itself deleted; the reference is simply replaced below.
    currentRequestStep_->triggerFailureNotification(errorObject);
  }

  // The wizard's interior pages carry no time-out seconds here: vsi_TimeOutSecs stands.

  IPtr<IRequestStep2> step;
  createRequestStep(step);
  // Stored before the step starts, so code called during its execution already gets this step from
  // getCurrentRequestStep and getRequestID.
  currentRequestStep_ = step;
  // Needs the request ID, so it follows creation; it precedes execute so that Skype events set off
  // by the step find the subscription in place.
  if (hasSkypeResultsHandler()) requestStepManager_->subscribeToSkypeEvents(step->getRequestID());
  step->execute(nullptr);
}

// Releases references only and does not fail a living step. The waiting list is created only in
// the constructor, so isWaitingForConditions stays false afterwards, even if the component
// executes again.
void TRequestStepComponentWithEventHandlers::cleanUp() {
  currentRequestStep_.reset();
  requestStepManager_.reset();
  skypeRequestStepManager_.reset();
  waitingForConditionMsgsMgr_.reset();
}

std::string TRequestStepComponentWithEventHandlers::getRequestID() {
  // Unlike expireTimeOut this does not ask whether the step lives: a deleted step still gives its
  // ID while it is held.
  return currentRequestStep_ ? currentRequestStep_->getRequestID() : std::string();
}

void TRequestStepComponentWithEventHandlers::expireTimeOut() {
  if (currentStepLives()) currentRequestStep_->expireTimeOut();
}

void TRequestStepComponentWithEventHandlers::getWaitingForConditionMsgsMgr(
    IPtr<IWaitingForConditionMsgsMgr>& list) {
  list = waitingForConditionMsgsMgr_;
}

bool TRequestStepComponentWithEventHandlers::isWaitingForConditions() {
  return waitingForConditionMsgsMgr_ && !waitingForConditionMsgsMgr_->isEmpty();
}

void TRequestStepComponentWithEventHandlers::Notification(TComponent* AComponent,
                                                          TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // The cast compares both pointers as TComponent and needs the full wizard type, which the header
  // only declares forward. Clearing the field avoids a dangling pointer.
  if (Operation == opRemove && AComponent &&
      static_cast<TComponent*>(vsi_WizardExtended) == AComponent)
    vsi_WizardExtended = nullptr;
}

void TRequestStepComponentWithEventHandlers::WMPaint(TMessage& message) {
  Paint();
  message.Result = 0;
}

void TRequestStepComponentWithEventHandlers::Paint() {
  throw Exception(
      "(TRequestStepComponentWithEventHandlers.Paint) Derived class must override the Paint event "
      "handler.");
}

void hideWhenPaintedAtRunTime(TControl& control) {
  // At design time the control stays visible so that it can be selected on the form.
  if (!control.HasState(csDesigning) && control.Visible()) control.Hide();
}

IPtr<IManageRequestSteps> validateSkypeRequestStepManager(const std::string& className) {
  IPtr<IInterface> reference = getGlobalSkypeRequestStepManager();
  if (!reference)
    throw Exception("(" + className +
                    ".validateSkypeRequestStepManager) The global Skype Request Step Manager has "
                    "not been set.");
  IPtr<IManageRequestSteps> manager;
  // The global is held as a plain IInterface, so the manager interface has to be queried for. The
  // className argument serves only the error texts.
  if (!Supports<IManageRequestSteps>(reference, manager))
    throw Exception("(" + className +
                    ".validateSkypeRequestStepManager) The global Skype Request Step Manager does "
                    "not support the request step manager interface.");
  return manager;
}
