/*
 * Turns a parameter record into a running request step in two halves joined by a posted message.
 * The calling half, executeRegular and executeWithParms, completes and checks the record, so bad
 * input raises at the caller. The window half, WMProceduralCallSimulator, picks the regular or
 * Skype path by the record's execution type, and both end in execute, which makes the step and
 * starts it. The two halves share the record and window_, the atomic copy of the window handle.
 */
#include "requests/multi_use_request_step_component.h"

#include "foundation/messaging/posted_objects.h"
#include "requests/request_step_component_base.h"
#include "requests/request_table.h"
#include "requests/rqs2_multi_use_request_step.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {
const char* const kClassName = "TMultiUseRequestStepComponent";
}

TMultiUseRequestStepComponent::TMultiUseRequestStepComponent(TComponent* AOwner)
    : TCustomControl(AOwner) {
  SetMessageHandler(WM_SIMULATE_PROCEDURE_CALL,
                    &TMultiUseRequestStepComponent::WMProceduralCallSimulator);
  SetMessageHandler(WM_PAINT, &TMultiUseRequestStepComponent::WMPaint);
  // Asking for Handle() creates the window, and CreateWnd then fills window_; until that has
  // happened executeWithParms has no window to post to.
  PostMessageChecked(Handle(), WM_NULL, 0, 0);
}

void TMultiUseRequestStepComponent::CreateWnd() {
  TCustomControl::CreateWnd();
  // Callers on other threads read this copy instead of Handle(), which could create the window on
  // their thread.
  window_.store(Handle());
}

void TMultiUseRequestStepComponent::DestroyWnd() {
  // Cleared before the window goes, so that later calls do not pick up a dying handle.
  window_.store(0);
  TCustomControl::DestroyWnd();
}

std::string TMultiUseRequestStepComponent::errorText(const std::string& text) const {
  return text + "\r\n -> For component name: " + Name();
}

void TMultiUseRequestStepComponent::raiseError(const std::string& text) const {
  throw Exception(errorText(text));
}

void TMultiUseRequestStepComponent::executeRegular(
    const IPtr<IManageRequestSteps>& requestStepManager,
    const IPtr<ISimulateAProceduralCallParms>& parms, int32_t overrideTimeOutSeconds) {
  if (!requestStepManager)
    raiseError(
        "(TMultiUseRequestStepComponent.executeRegular) The request step manager is unassigned.");
  if (!parms)
    raiseError(
        "(TMultiUseRequestStepComponent.executeRegular) The procedural call simulator parameters "
        "object is unassigned.");
  // The manager travels inside the record because the call ends at the post;
  // executeRegular_internal reads it back on the other side.
  parms->setIntfManageRequestSteps(requestStepManager);
  parms->setExecutionType(PROCSIM_EXECUTION_TYPE_REGULAR);
  executeWithParms(parms, overrideTimeOutSeconds);
}

void TMultiUseRequestStepComponent::executeWithParms(
    const IPtr<ISimulateAProceduralCallParms>& parms, int32_t overrideTimeOutSeconds) {
  if (!parms)
    raiseError(
        "(TMultiUseRequestStepComponent.executeWithParms) The procedural call simulator parameter "
        "object is unassigned.");
  if (overrideTimeOutSeconds < 0)
    raiseError(
        "(TMultiUseRequestStepComponent.executeWithParms) The override time-out seconds value is "
        "out of range: " +
        IntToStr(overrideTimeOutSeconds));
  parms->setProceduralCallSimulator(nullptr);
  parms->setRequestStepComponentName(Name());
  // With vsi_TimeOutSeconds at 10, an override of 30 gives 30 and an override of 0 gives 10; when
  // both are 0 the call raises.
  if (overrideTimeOutSeconds != 0) {
    parms->setTimeOutSeconds(overrideTimeOutSeconds);
  } else {
    if (vsi_TimeOutSeconds == 0)
      raiseError(
          "(TMultiUseRequestStepComponent.executeWithParms) The time-out value found in the "
          "thread-safe request step component named (" +
          Name() + ") was zero and so was the override time-out seconds value.");
    parms->setTimeOutSeconds(vsi_TimeOutSeconds);
  }
  // Runs after the name and time-out are filled in, so it judges the completed record, and a
  // failure raises in the caller before anything is posted.
  parms->validate();
  PostMessageWithUserDataIntf(window_.load(), WM_SIMULATE_PROCEDURE_CALL, POSTED_WPARAM_INTERFACE,
                              parms);
}

void TMultiUseRequestStepComponent::WMProceduralCallSimulator(TMessage& message) {
  const IPtr<ISimulateAProceduralCallParms> parms =
      takePostedInterface<ISimulateAProceduralCallParms>(
          message, WM_SIMULATE_PROCEDURE_CALL,
          errorText("(TMultiUseRequestStepComponent.WMProceduralCallSimulator) Received interface "
                    "object was unassigned."),
          errorText("(TMultiUseRequestStepComponent.WMProceduralCallSimulator) Received interface "
                    "object was not a procedural call simulator parameters interface."));
  // Set before the dispatch, so the message counts as answered even when the step cannot be
  // started.
  message.Result = 1;
  switch (parms->getExecutionType()) {
    case PROCSIM_EXECUTION_TYPE_NONE:
      // raiseError does not return, so this case cannot fall through into the regular one.
      raiseError(
          "(TMultiUseRequestStepComponent.WMProceduralCallSimulator) The execution type was not "
          "set.");
    case PROCSIM_EXECUTION_TYPE_REGULAR: executeRegular_internal(parms); break;
    case PROCSIM_EXECUTION_TYPE_SKYPE: executeSkype_internal(parms); break;
    default:
      raiseError(
          "(TMultiUseRequestStepComponent.WMProceduralCallSimulator) Invalid execution type.");
  }
}

void TMultiUseRequestStepComponent::executeRegular_internal(
    const IPtr<ISimulateAProceduralCallParms>& parms) {
  // The Skype results handler decides which path a component may take: this path demands that it
  // is unset, executeSkype_internal that it is set.
  if (vsi_OnProcessSkypeResults_multiuse)
    raiseError(
        "(TMultiUseRequestStepComponent.executeSkype_internal) The Skype process results handler "
        "is assigned for the Request Step component named: " +
        Name() + "\r\nUse executeSkype() instead.");
  IPtr<IManageRequestSteps> manager;
  parms->getIntfManageRequestSteps(manager);
  execute(manager, parms, vsi_KeepAliveForExecuteRegular);
}

void TMultiUseRequestStepComponent::executeSkype_internal(
    const IPtr<ISimulateAProceduralCallParms>& parms) {
  try {
    // The manager is looked up again for every Skype call and kept in the field until
    // notifyShutdown lets go of it.
    skypeRequestStepManager_ = validateSkypeRequestStepManager(kClassName);
  } catch (const Exception& e) {
    // Raised again only to append the component's name to the text.
    raiseError(e.Message);
  }
  if (!vsi_OnProcessSkypeResults_multiuse)
    raiseError(
        "(TMultiUseRequestStepComponent.executeSkype_internal) The Skype process results handler "
        "is unassigned for the Request Step component named: " +
        Name());
  // Skype steps are kept alive whatever vsi_KeepAliveForExecuteRegular says; that setting counts
  // for the regular path alone.
  execute(skypeRequestStepManager_, parms, true);
}

void TMultiUseRequestStepComponent::execute(const IPtr<IManageRequestSteps>& requestStepManager,
                                            const IPtr<ISimulateAProceduralCallParms>& parms,
                                            bool keepAlive) {
  if (!parms)
    raiseError(
        "(TMultiUseRequestStepComponent.execute) The procedural call simulator parameter object "
        "is unassigned.");
  TExtendedResourceID server;
  parms->getExtendedResourceID(server);
  if (isExtendedResourceIDEmpty(server))
    raiseError(
        "(TMultiUseRequestStepComponent.execute) The extended resource ID to server is empty.");
  // Trimmed first, so a description of blanks alone is refused as well.
  if (Trim(vsi_Description).empty())
    raiseError("(TMultiUseRequestStepComponent.execute) Our description field is empty.");
  if (!requestStepManager)
    raiseError("(TMultiUseRequestStepComponent.execute) The Request Result Manager is unassigned.");
  // Every call makes its own step with a new GUID, so overlapping calls do not share one. The
  // component passes itself and the record along with its handlers.
  IPtr<TRQS2_MultiUseRequestStep> step = newRequestStep<TRQS2_MultiUseRequestStep>(
      server, getGlobalRequestTable(), vsi_Description, createGUID(), nullptr, "COMPONENT",
      keepAlive, requestStepManager, vsi_OnExecuteStep_multiuse, vsi_OnProcessFailure_multiuse,
      vsi_OnProcessResults_multiuse, vsi_OnProcessSkypeResults_multiuse,
      vsi_OnTimerExtended_multiuse, vsi_OnTimeOutExtended_multiuse, vsi_OnFinalize_multiuse, parms,
      this);
  // Subscribed before the step runs, so events that its execution sets off find the subscription
  // in place. A regular step never gets here with the handler set.
  if (vsi_OnProcessSkypeResults_multiuse)
    requestStepManager->subscribeToSkypeEvents(step->getRequestID());
  step->execute(nullptr);
}

void TMultiUseRequestStepComponent::WMPaint(TMessage& message) {
  Paint();
  // Zero tells Windows that the paint message was handled.
  message.Result = 0;
}

void TMultiUseRequestStepComponent::Paint() { hideWhenPaintedAtRunTime(*this); }
