#pragma once
// Request-step error details carried in an exception's message: a step whose handler raised
// replaces the message by RQS_ERROR_DETAILS_PREFIX + "|" + the NVP2 text of a TRQSErrorDetails
// record. The application's exception handler splits the record off here, logs it to the
// component log, puts the first message back and hands the error to the main form's error
// handler (which logs it). GUI thread (they run in the exception handler); they never show a
// dialog.
#include <string>

#include "foundation/records/error_objects.h"
#include "plat/types.h"
#include "rtl/exception.h"
#include "rtl/interfaces.h"
#include "transport/simple_results.h"

inline constexpr const char* RQS_ERROR_DETAILS_PREFIX = "RQS_ERROR_DETAILS_PREFIX";
inline constexpr const char* RQS_ERROR_DETAILS_DELIMITER = "|";
// The errors-log suffix of request steps (errors-request-step-error-log.log).
inline constexpr const char* REQUEST_STEP_ERROR_LOG = "request-step-error-log";
// The component-log names of request-step error details and of the main form's error handler.
inline constexpr const char* RQS_ERRORS_COMPONENT_NAME = "rqsErrors";
inline constexpr const char* MAIN_FORM_ERROR_HANDLER_COMPONENT_NAME = "mainFormErrorHandler";

// The message a step's handler gives its exception: prefix, delimiter, the details' NVP2 text.
std::string requestStepErrorDetailsMessage(const IPtr<IRQSErrorDetails>& details);

// A window handle of 0 or less (signed) raises; otherwise the error's message goes to the
// component log as an error line under "mainFormErrorHandler". Nothing is posted.
void PostMessageToMainFormErrorHandler(HWND mainWindow, const IPtr<IErrorObject>& errorObject);

// details := nil, or the record read from the text after the first "|" when the message contains
// the prefix. nil E raises; the prefix without "|" raises.
void extractErrorDetailsIntf(const Exception* E, IPtr<IRQSErrorDetails>& details);

// Splits off and logs the details (under "rqsErrors", diagnostic and error line) and restores
// E's first message; logs the error object of a component's exception under its component name;
// then hands E's error object (or one made from E) to PostMessageToMainFormErrorHandler.
// componentName: the details' component name, or the exception's component name.
void processRequestStepErrorDetails(HWND mainWindow, Exception& E, IPtr<IRQSErrorDetails>& details,
                                    std::string& componentName);
void processRequestStepErrorDetails(HWND mainWindow, Exception& E);
