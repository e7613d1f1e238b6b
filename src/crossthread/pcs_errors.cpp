/*
 * Both exceptions take their message from an error object and then keep that object, so a handler
 * can reach more than the text.
 */
#include "crossthread/pcs_errors.h"

// Evaluated as the argument of the EAbort base, so a nil object raises a plain Exception before
// the intended class exists.
static std::string messageOf(const char* className, const std::string& where,
                             const IPtr<IErrorObject>& errorObject) {
  if (!errorObject)
    throw Exception(std::string("(") + className + ".Create::" + where +
                    ") The error object can not be unassigned.");
  std::string text;
  errorObject->getErrorMessage(text);
  return text;
}

EPCSWorkerThreadAbort::EPCSWorkerThreadAbort(const std::string& where,
                                             const IPtr<IErrorObject>& errorObject)
    : EAbort(messageOf("EPCSWorkerThreadAbort", where, errorObject)), ErrorObject(errorObject) {}

EAsyncTaskError::EAsyncTaskError(const std::string& where, const IPtr<IErrorObject>& errorObject)
    : EAbort(messageOf("EAsyncTaskError", where, errorObject)), ErrorObject(errorObject) {}
