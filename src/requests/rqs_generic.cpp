/*
 * Adapts a request step to a single callback: the two overrides forward results and failures to
 * the same stored method, and a flag tells them apart. createGenericRequestStep is the factory
 * that supplies the request ID.
 */
#include "requests/rqs_generic.h"

#include <utility>

#include "rtl/exception.h"

TRQS_Generic::TRQS_Generic(const TExtendedResourceID& extendedResourceID,
                           const IPtr<IRequestTable>& requestTable, const std::string& description,
                           const std::string& requestID, const IPtr<IRequestChainlet>& chainlet,
                           int32_t timeOutSeconds, const std::string& requestType, bool keepAlive,
                           const IPtr<IManageRequestSteps>& requestStepManager,
                           TRQS_GenericProc method)
    : TRequestStep(extendedResourceID, requestTable, description, requestID, chainlet,
                   timeOutSeconds, requestType, keepAlive, requestStepManager, true),
      method_(std::move(method)) {
  // Tests the member, since the parameter has just been moved from. An empty std::function would
  // otherwise throw bad_function_call at the first result or failure, long after the step was
  // created.
  if (!method_)
    throw Exception("(TRQS_Generic.Create) The event handler procedure must not be unassigned.");
}

// The step passes itself along, so one method can serve several steps and still know which one is
// reporting.
void TRQS_Generic::doProcessResults(const IPtr<IPostMessageUserData>& result) {
  method_(IPtr<IRequestStep>(this), result, false);
}

// The error object travels as the general user-data interface; the true flag tells the method to
// treat it as an error.
void TRQS_Generic::doProcessFailure(const IPtr<IErrorObject>& errorObject) {
  method_(IPtr<IRequestStep>(this), errorObject, true);
}

IPtr<IRequestStep> createGenericRequestStep(const TExtendedResourceID& extendedResourceID,
                                            const IPtr<IRequestTable>& requestTable,
                                            const std::string& description, int32_t timeOutSeconds,
                                            const std::string& requestType, bool keepAlive,
                                            const IPtr<IRequestChainlet>& chainlet,
                                            const IPtr<IManageRequestSteps>& requestStepManager,
                                            const TRQS_GenericProc& method) {
  // A fresh GUID per call gives steps their own request IDs even when they share a chainlet.
  return newRequestStep<TRQS_Generic>(extendedResourceID, requestTable, description, createGUID(),
                                      chainlet, timeOutSeconds, requestType, keepAlive,
                                      requestStepManager, method);
}
