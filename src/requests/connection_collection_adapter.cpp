/*
 * Routes each request about a peer to the carrier that holds its connection. The operations share
 * one path: findCarrier picks the target, the call is forwarded with its arguments unchanged, and
 * reportNoCarrier handles the case where nothing was found. The choice is made anew on each call,
 * so nothing is remembered about a peer. Because the class implements the carrier interface
 * itself, callers can use it in place of a single carrier.
 */
#include "requests/connection_collection_adapter.h"

#include "foundation/logs/errors_log.h"
#include "rtl/exception.h"

TConnectionCollectionAdapter::TConnectionCollectionAdapter(
    TComponent* AOwner, ITinySocketInterface* socketServer,
    TLocalConnectionCollection* localConnections, TSkypeConnectionCollection* skypeConnections)
    : TComponent(AOwner),
      socketServer_(socketServer),
      skypeConnections_(skypeConnections),
      localConnections_(localConnections) {
  // The checks run once here so that the other methods can use the three pointers without testing
  // them.
  if (!socketServer_)
    throw Exception("(TConnectionCollectionAdapter.Create) The socket server is unassigned.");
  if (!skypeConnections_)
    throw Exception(
        "(TConnectionCollectionAdapter.Create) The Skype connection collection is unassigned.");
  if (!localConnections_)
    throw Exception(
        "(TConnectionCollectionAdapter.Create) The Local connection collection is unassigned.");
}

// The order decides when more than one carrier knows the peer: the socket server wins over Skype,
// and Skype over local.
IPtr<ITinySocketInterface> TConnectionCollectionAdapter::findCarrier(
    const TExtendedResourceID& resourceID) {
  if (socketServer_->hasConnectionForResourceID(resourceID))
    return IPtr<ITinySocketInterface>(socketServer_);
  if (skypeConnections_->hasConnectionForResourceID(resourceID))
    return IPtr<ITinySocketInterface>(skypeConnections_);
  // Unlike the two above, the result here is the peer's own connection, not the collection. It
  // stays empty if the lookup finds none, which callers read as no carrier.
  IPtr<ITinySocketInterface> local;
  localConnections_->findConnectionByResourceID(resourceID, local);
  return local;
}

// Names the operation that failed and the peer, so that one log can serve all the senders.
void TConnectionCollectionAdapter::reportNoCarrier(const std::string& operation,
                                                   const TExtendedResourceID& resourceID) {
  const std::string text =
      "(" + operation +
      ") The following extended resource ID did not existing in any of the connection "
      "collections: " +
      extendedResourceIDToString(resourceID);
  postErrorToMainForm(text);
  ShowErrorMessage(text, false, "connection-collection");
}

// Has no result, so the report is the only sign that the peer was not found.
void TConnectionCollectionAdapter::disconnectRemoteClient(const TExtendedResourceID& resourceID) {
  if (IPtr<ITinySocketInterface> carrier = findCarrier(resourceID))
    carrier->disconnectRemoteClient(resourceID);
  else
    reportNoCarrier("TConnectionCollectionAdapter.disconnectRemoteClient", resourceID);
}

bool TConnectionCollectionAdapter::sendErrorToRemoteClient(const std::string& pipeMessage,
                                                           const std::string& errorLogText,
                                                           const TExtendedResourceID& resourceID,
                                                           bool closeConnection) {
  // False can also be the carrier's own answer; only a peer without a carrier is reported here.
  if (IPtr<ITinySocketInterface> carrier = findCarrier(resourceID))
    return carrier->sendErrorToRemoteClient(pipeMessage, errorLogText, resourceID, closeConnection);
  reportNoCarrier("TConnectionCollectionAdapter.sendErrorToRemoteClient", resourceID);
  return false;
}

bool TConnectionCollectionAdapter::sendPipeMessageToRemoteClient(
    const TExtendedResourceID& resourceID, const std::string& pipeMessage) {
  if (IPtr<ITinySocketInterface> carrier = findCarrier(resourceID))
    return carrier->sendPipeMessageToRemoteClient(resourceID, pipeMessage);
  reportNoCarrier("TConnectionCollectionAdapter.sendPipeMessageToRemoteClient", resourceID);
  return false;
}

bool TConnectionCollectionAdapter::sendBroadcastMessageToRemoteClient(
    const TExtendedResourceID& resourceID, const std::string& message) {
  if (IPtr<ITinySocketInterface> carrier = findCarrier(resourceID))
    return carrier->sendBroadcastMessageToRemoteClient(resourceID, message);
  reportNoCarrier("TConnectionCollectionAdapter.sendBroadcastMessageToRemoteClient", resourceID);
  return false;
}

// Asks without reporting, since an unknown peer is an ordinary answer to this question.
bool TConnectionCollectionAdapter::hasConnectionForResourceID(
    const TExtendedResourceID& resourceID) {
  return static_cast<bool>(findCarrier(resourceID));
}
