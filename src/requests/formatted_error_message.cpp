/*
 * Turns error records into display text in two layers, the outer one choosing between the full
 * error layout and a bare name; both overwrite the caller's text.
 */
#include "requests/formatted_error_message.h"

#include "rtl/exception.h"

namespace {

const char* trueOrFalse(bool value) { return value ? "true" : "false"; }

}  // namespace

void buildFormattedErrorMessage(const IPtr<IErrorObject>& errorObject, std::string& text) {
  if (!errorObject) throw Exception("(buildFormattedErrorMessage) The error object is unassigned.");
  std::string errorType, message;
  errorObject->getErrorType(errorType);
  errorObject->getErrorMessage(message);
  // A time-out that is no exception reads "is Exception(false), time out related(true)".
  text = "     -> Type: " + errorType + ", is Exception(" +
         trueOrFalse(errorObject->isException()) + "), time out related(" +
         trueOrFalse(errorObject->isTimeOut()) + ")\r\n" + "     -> Details: " + message + "\r\n";
}

void TbuildFormattedErrorMessage(const IPtr<IPostMessageUserData>& record, std::string& text) {
  if (!record)
    throw Exception("(TbuildFormattedErrorMessage) Received interface pointer was unassigned.");
  IPtr<IErrorObject> errorObject;
  if (supportsErrorObject(record, errorObject))
    buildFormattedErrorMessage(errorObject, text);
  else
    text = record->getName();
  // Added last, since both branches above assign text and would wipe a line put there earlier.
  text = "-----------------------\r\n" + text;
}
