/*
 * Packs request-step error details into an exception message and unpacks them again on the way to
 * the log. requestStepErrorDetailsMessage writes the text that extractErrorDetailsIntf later
 * parses. processRequestStepErrorDetails drives the reading side: it extracts the record, logs it,
 * restores the message, and ends by passing one error object to PostMessageToMainFormErrorHandler.
 */
#include "requests/rqs_error_details.h"

#include <cstdint>

#include "foundation/logs/component_log.h"
#include "foundation/records/exception_classes.h"
#include "rtl/sysutils.h"

namespace {

// The component log refuses a blank line; an error path must not raise for that.
void logDiagnosticAndError(const std::string& text, const std::string& componentName) {
  if (Trim(text).empty()) return;
  postComponentDiagnosticMessage(text, componentName);
  postComponentErrorMessage(text, componentName);
}

}  // namespace

std::string requestStepErrorDetailsMessage(const IPtr<IRQSErrorDetails>& details) {
  std::string text;
  details->getAsNvp2String(text);
  return std::string(RQS_ERROR_DETAILS_PREFIX) + RQS_ERROR_DETAILS_DELIMITER + text;
}

void PostMessageToMainFormErrorHandler(HWND mainWindow, const IPtr<IErrorObject>& errorObject) {
  // The signed cast also rejects handles with the top bit set, such as -1. The handle is used for
  // nothing but this test.
  if (intptr_t(mainWindow) <= 0)
    throw Exception(
        "(PostMessageToMainFormErrorHandler) The main form window handle is less than or equal to "
        "0 "
        "(invalid).");
  if (!errorObject)
    throw Exception("(PostMessageToMainFormErrorHandler) The error object is unassigned.");
  std::string message;
  errorObject->getErrorMessage(message);
  // A blank message ends the call quietly, because the component log refuses blank lines.
  if (Trim(message).empty()) return;
  postComponentErrorMessage(message, MAIN_FORM_ERROR_HANDLER_COMPONENT_NAME);
}

void extractErrorDetailsIntf(const Exception* E, IPtr<IRQSErrorDetails>& details) {
  // Cleared before the checks, so a caller never keeps a stale record when this raises.
  details.reset();
  if (!E) throw Exception("(extractErrorDetailsIntf) The Exception object is unassigned.");
  if (E->Message.find(RQS_ERROR_DETAILS_PREFIX) == std::string::npos) return;
  // With the 24-character prefix at the start of the message, the delimiter is found at index 24
  // and the record text begins at 25.
  const size_t delimiter = E->Message.find(RQS_ERROR_DETAILS_DELIMITER);
  if (delimiter == std::string::npos)
    throw Exception(
        "(extractErrorDetailsIntf) The Request Step error details prefix delimiter could not be "
        "found.");
  // Parsed into a local first: if parsing raises, details stays nil.
  IPtr<IRQSErrorDetails> record(new TRQSErrorDetails());
  record->setFromNvp2String(E->Message.substr(delimiter + 1));
  details = record;
}

void processRequestStepErrorDetails(HWND mainWindow, Exception& E, IPtr<IRQSErrorDetails>& details,
                                    std::string& componentName) {
  details.reset();
  componentName.clear();
  extractErrorDetailsIntf(&E, details);
  if (details) {
    componentName = details->getComponentName();
    logDiagnosticAndError(details->getErrorDetailsText(), RQS_ERRORS_COMPONENT_NAME);
    // Must come before the fallback at the end, which builds its error object from E.Message.
    E.Message = details->getOrgExceptMsg();
  }
  if (auto* component = dynamic_cast<EComponentWithErrorObject*>(&E);
      component && component->ErrorObject) {
    // Overrides a name taken from the details record, so the exception's own component name wins.
    componentName = component->ComponentName;
    std::string message;
    component->ErrorObject->getErrorMessage(message);
    logDiagnosticAndError(message, componentName);
  }
  // An exception that already carries an error object is reported with it; the return prevents a
  // second report built from E.
  if (auto* withError = dynamic_cast<EHasErrorObject*>(&E); withError && withError->ErrorObject) {
    PostMessageToMainFormErrorHandler(mainWindow, withError->ErrorObject);
    return;
  }
  PostMessageToMainFormErrorHandler(
      mainWindow, IPtr<IErrorObject>(new TErrorObject(E.Message, RUNTIME_EXCEPTION_ERROR, false,
                                                      true, E.ClassName(), nullptr)));
}

void processRequestStepErrorDetails(HWND mainWindow, Exception& E) {
  IPtr<IRQSErrorDetails> details;
  std::string componentName;
  processRequestStepErrorDetails(mainWindow, E, details, componentName);
}
