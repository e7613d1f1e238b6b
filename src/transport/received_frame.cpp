/*
 * Packs a received frame into an object that can be posted, and makes reply handles that answer
 * the connection it came from. The frame object keeps the carrier, the resource ID, the header and
 * the body together; from the first two it builds a memo, which adds the stored resource ID to
 * each send. The constructors refuse incomplete input, so the later calls can use the carrier
 * without testing it again.
 */
#include "transport/received_frame.h"

#include "rtl/exception.h"

namespace {

constexpr const char* kApplicationIdentityRequest = "APPLICATION_IDENTITY_REQUEST";

// The presence of the request type is tested first, so the type is read only from a header that
// has one.
bool asksForIdentity(IPipeMessageHeaderHelper& header) {
  return header.hasPipeRequestType() && header.getPipeRequestType() == kApplicationIdentityRequest;
}

}  // namespace

TNewPipeMessageFromDataLink::TNewPipeMessageFromDataLink(
    const IPtr<ITinySocketInterface>& carrier, const TExtendedResourceID& resourceID,
    const IPtr<IPipeMessageHeaderHelper>& header, const std::string& body)
    : TPostMessageUserData("TNewPipeMessageFromDataLink") {
  if (!carrier)
    throw Exception(
        "(TNewPipeMessageFromDataLink.Create) The tiny socket interface object is unassigned.");
  if (resourceID.resourceID.empty())
    throw Exception("(TNewPipeMessageFromDataLink.Create) The resource ID is empty.");
  // This must come before the identity test, which dereferences the header.
  if (!header)
    throw Exception("(TNewPipeMessageFromDataLink.Create) The header fields array is uanssigned.");
  // A peer that has not identified itself yet may only ask for an identity.
  if (!asksForIdentity(*header) && resourceID.applicationTemporaryID.empty())
    throw Exception(
        "(TNewPipeMessageFromDataLink.Create) The resource's application temporary ID is empty.");
  resourceID_ = resourceID;
  header_ = header;
  body_ = body;
  carrier_ = carrier;
}

void TNewPipeMessageFromDataLink::getExtendedResourceID(TExtendedResourceID& resourceID) {
  resourceID = resourceID_;
}

// Each call makes a separate handle that holds its own reference to the carrier, so a handle can
// outlive the frame it came from.
IPtr<ITinySocketMemoInterface> TNewPipeMessageFromDataLink::getTinySocketMemoInterface() {
  if (!carrier_)
    throw Exception(
        "(TNewPipeMessageFromDataLink.getTinySocketMemoInterface) The tiny socket interface has "
        "not been assigned yet.");
  // The constructor tests only parts of the ID itself; this applies the same test as the memo's
  // constructor, so the error names the method that was called.
  if (isExtendedResourceIDEmpty(resourceID_))
    throw Exception(
        "(TNewPipeMessageFromDataLink.getTinySocketMemoInterface) The extended resource ID is "
        "empty.");
  return newTinySocketMemo(carrier_, resourceID_);
}

TTinySocketMemo::TTinySocketMemo(const IPtr<ITinySocketInterface>& carrier,
                                 const TExtendedResourceID& resourceID)
    : TPostMessageUserData("TTinySocketMemo.Create") {
  // The tests are repeated here because newTinySocketMemo can also be called without a frame
  // object.
  if (!carrier)
    throw Exception("(TTinySocketMemo.Create) The tiny socket interface object is unassigned.");
  if (isExtendedResourceIDEmpty(resourceID))
    throw Exception("(TTinySocketMemo.Create) The extended resource ID is empty.");
  carrier_ = carrier;
  resourceID_ = resourceID;
}

void TTinySocketMemo::getExtendedResourceID(TExtendedResourceID& resourceID) {
  resourceID = resourceID_;
}

bool TTinySocketMemo::sendError(const std::string& pipeMessage, const std::string& errorLogText,
                                bool closeConnection) {
  // The resource ID is the third argument here but the first in the two sends below.
  return carrier_->sendErrorToRemoteClient(pipeMessage, errorLogText, resourceID_, closeConnection);
}

bool TTinySocketMemo::sendPipeMessage(const std::string& pipeMessage) {
  return carrier_->sendPipeMessageToRemoteClient(resourceID_, pipeMessage);
}

bool TTinySocketMemo::sendBroadcast(const std::string& message) {
  return carrier_->sendBroadcastMessageToRemoteClient(resourceID_, message);
}

IPtr<ITinySocketMemoInterface> newTinySocketMemo(const IPtr<ITinySocketInterface>& carrier,
                                                 const TExtendedResourceID& resourceID) {
  return IPtr<ITinySocketMemoInterface>(new TTinySocketMemo(carrier, resourceID));
}
