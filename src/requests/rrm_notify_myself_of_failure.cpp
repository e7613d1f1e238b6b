/*
 * Captures the data of one failure in a record that can be posted as a message.
 */
#include "requests/rrm_notify_myself_of_failure.h"

// The strings and the resource ID are copied, while the chainlet and error object are shared
// references that stay alive as long as the record does.
TRRMNotifyMyselfOfFailure::TRRMNotifyMyselfOfFailure(const std::string& requestID,
                                                     const std::string& requestType,
                                                     const TExtendedResourceID& extendedResourceID,
                                                     const IPtr<IRequestChainlet>& chainlet,
                                                     bool deleteKeepAliveSteps,
                                                     const IPtr<IErrorObject>& errorObject)
    : TPostMessageUserData("TRRMNotifyMyselfOfFailure"),
      requestID_(requestID),
      requestType_(requestType),
      extendedResourceID_(extendedResourceID),
      chainlet_(chainlet),
      deleteKeepAliveSteps_(deleteKeepAliveSteps),
      errorObject_(errorObject) {}
