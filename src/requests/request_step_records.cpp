/*
 * Checks the addresses of the posted records when they are made, so that a record without a usable
 * target raises at its sender and not later at the receiver. A result record passes through
 * preCreate first, which validates and resets it, and then takes its payload. The setters in the
 * header do not repeat these checks.
 */
#include "requests/request_step_records.h"

#include "rtl/exception.h"

TRequestStepIsFinished::TRequestStepIsFinished(const std::string& requestID)
    : TPostMessageUserData("TRequestStepIsFinished"), requestID_(requestID) {
  if (requestID.empty())
    throw Exception("(TRequestStepIsFinished.Create) The Request ID is empty.");
}

TInternalResultOrError::TInternalResultOrError(const std::string& requestID, bool isBroadcast,
                                               const IPtr<IPostMessageUserData>& result,
                                               const TExtendedResourceID& extendedResourceID)
    : TPostMessageUserData("TInternalResultOrError") {
  // Must come first: it clears the result and sets the broadcast flag to false, so both are stored
  // after it.
  preCreate(requestID, isBroadcast, extendedResourceID);
  if (!result) throw Exception("(TInternalResultOrError.Create) The result object is unassigned.");
  isBroadcast_ = isBroadcast;
  result_ = result;
}

void TInternalResultOrError::preCreate(const std::string& requestID, bool isBroadcast,
                                       const TExtendedResourceID& extendedResourceID) {
  // An empty ID with isBroadcast true passes; the same ID with false raises.
  if (!isBroadcast && requestID.empty())
    throw Exception("(TInternalResultOrError.preCreate) The request ID can not be empty.");
  if (extendedResourceID.applicationTemporaryID.empty())
    throw Exception(
        "(TInternalResultOrError.preCreate) The application ID within the extended resource ID "
        "can not be empty.");
  if (extendedResourceID.resourceID.empty())
    throw Exception(
        "(TInternalResultOrError.preCreate) The extended resource ID can not be empty.");
  result_.reset();
  errorObject_.reset();
  isBroadcast_ = false;
  requestID_ = requestID;
  extendedResourceID_ = extendedResourceID;
}
