/*
 * Forwards the stages of a request step to handler functions supplied at construction. The execute
 * handler is required, while the others may be left unset, in which case that stage does nothing
 * here. Results are routed by type, and the handler that takes one decides through a flag whether
 * the step has finished waiting for more.
 */
#include "requests/rqs2_component.h"

#include <utility>

#include "rtl/exception.h"
#include "transport/simple_results.h"
#include "transport/skype_interfaces.h"

TRQS2_Component::TRQS2_Component(const TExtendedResourceID& extendedResourceID,
                                 const IPtr<IRequestTable>& requestTable,
                                 const std::string& description, const std::string& requestID,
                                 const IPtr<IRequestChainlet>& chainlet, int32_t timeOutSeconds,
                                 const std::string& requestType, bool keepAlive,
                                 const IPtr<IManageRequestSteps>& requestStepManager,
                                 TRequestStepExecuteProc execute,
                                 TRequestStepProcessFailureProc processFailure,
                                 TRequestStepProcessResultsProc processResults,
                                 TRequestStepProcessSkypeResultsProc processSkypeResults,
                                 const TRequestStepTimerNotifyProc& timerNotify,
                                 const TRequestStepTimeOutNotifyProc& timeOutNotify,
                                 TRequestStepFinalizeProc finalize, TComponent* component)
    : TRequestStep2(extendedResourceID, requestTable, description, requestID, chainlet,
                    timeOutSeconds, requestType, keepAlive, requestStepManager, false),
      component_(component),
      execute_(std::move(execute)),
      processFailure_(std::move(processFailure)),
      processResults_(std::move(processResults)),
      processSkypeResults_(std::move(processSkypeResults)),
      finalize_(std::move(finalize)) {
  // The base is already constructed by now, so its own checks have been made first. The test of
  // the execute handler must use the member, because the parameter has been moved from.
  if (!component_) throw Exception("(TRQS2_Component.Create) The component object is unassigned.");
  if (!execute_)
    throw Exception("(TRQS2_Component.Create) The execute method pointer must not be unassigned.");
  setOnTimerNotify(timerNotify);
  setOnTimeOutNotify(timeOutNotify);
}

std::string TRQS2_Component::getComponentName() {
  return component_ ? component_->Name() : std::string("(unassigned)");
}

void TRQS2_Component::doExecute(const IPtr<IPostMessageUserData>& intf) {
  // Checked when the step runs, against the flag's value at that moment, so a step with this
  // mismatch can be constructed but raises before its execute handler is called.
  if (processSkypeResults_ && !getKeepAlive())
    throw Exception(
        "(TRQS2_Component.doExecute) This Request Step has a Skype Results handler but the "
        "keep-alive flag is FALSE. Since it is highly unlikely that the first Skype Result will "
        "be the desired one this is considered a design error.");
  execute_(intf);
}

void TRQS2_Component::doProcessResults(const IPtr<IPostMessageUserData>& result) {
  // Starts as false, so a handler that leaves it alone keeps the step waiting. For example, a
  // keep-alive step whose handler sets it on the third event keeps the flag through the first two
  // and loses it after the third. A result with no matching handler is dropped and leaves the flag
  // as it was.
  bool finished = false;
  IPtr<ISkypeEvent> skypeEvent;
  if (processSkypeResults_ && Supports<ISkypeEvent>(result.get(), skypeEvent))
    processSkypeResults_(skypeEvent, finished);
  else if (processResults_)
    processResults_(result, finished);
  if (finished) clearKeepAliveFlag();
}

void TRQS2_Component::doProcessFailure(const IPtr<IErrorObject>& errorObject) {
  if (processFailure_) processFailure_(errorObject);
}

void TRQS2_Component::doFinalize(bool bFailureNotification) {
  if (finalize_) finalize_(bFailureNotification);
}

// The exception is not used, as only the component name is added here. The caller must pass a
// details object, since it is dereferenced without a test.
void TRQS2_Component::doAddErrorDetails(const Exception&, const IPtr<IRQSErrorDetails>& details) {
  details->setComponentName(getComponentName());
}
