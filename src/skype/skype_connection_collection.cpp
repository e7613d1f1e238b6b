/*
 * Keeps one connection for each open Skype application stream, gathers the input of each stream
 * into message frames and sends text back to the remote clients. Connections sit in a map under
 * the text form of their stream ID, and synchronizeWithStreamsList brings that map in line with a
 * given list of streams. The sending methods meet in deliver, which reports failure by logging and
 * returning false. All access to the map goes through lock_, which must be re-entrant because
 * public methods call each other while holding it. Sending and disconnecting must also run on the
 * owner thread.
 */
#include "skype/skype_connection_collection.h"

#include <algorithm>
#include <exception>

#include "foundation/logs/errors_log.h"
#include "foundation/messaging/posted_objects.h"
#include "plat/debug_output.h"
#include "rtl/exception.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_command_set.h"

// The limits used for splitting and checking below must equal the lengths named on the right;
// changing only one side stops the build.
static_assert(SKYPE_STREAM_WRITE_LIMIT == SKYPE_FAST_STREAM_WRITE_LENGTH);
static_assert(SKYPE_DATAGRAM_LIMIT == SKYPE_MAX_DATAGRAM_LENGTH);

namespace {
// Written without parentheses because findOrRaise adds them. The SEND_ texts below bring their own
// parentheses and a trailing space, since they are put directly in front of a message.
constexpr const char* CALLER_ACCUMULATE = "TSkypeConnectionCollection.accumulateInput";
constexpr const char* SEND_PIPE = "(TSkypeConnectionCollection.sendPipeMessageToRemoteClient) ";
constexpr const char* SEND_BROADCAST =
    "(TSkypeConnectionCollection.sendBroadcastMessageToRemoteClient) ";
constexpr const char* SEND_ERROR = "(TSkypeConnectionCollection.sendErrorToRemoteClient) ";
constexpr const char* DISCONNECT = "TSkypeConnectionCollection.disconnectRemoteClient";

// Rethrows the stored exception to get at its type. The pointer must not be null; deliver calls
// this inside a catch block, where there is a current exception.
std::string exceptionText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "(unknown exception)";
  }
}
}  // namespace

// Refusing an invalid ID here means that addConnection fails before anything is put into the map,
// so each stored connection has an ID that passed this test.
TSkypeConnection::TSkypeConnection(const TSkypeApplicationStreamIDRec& streamID)
    : streamID_(streamID) {
  if (isSkypeStreamIDInvalid(streamID))
    throw Exception("(TSkypeConnection.Create) The Skype application stream ID is invalid.");
}

// Both accepted IIDs give the same ITinySocketInterface pointer. For any other IID the caller's
// pointer has already been cleared, so it reads null along with E_NOINTERFACE.
HRESULT TSkypeStreamConnections::QueryInterface(const TGUID& iid, void** obj) {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  if (iid == IInterface::IID || iid == ITinySocketInterface::IID) {
    *obj = static_cast<ITinySocketInterface*>(this);
    return S_OK;
  }
  return E_NOINTERFACE;
}

// Takes no lock itself: the caller must hold lock_, and the map keeps ownership of the result. An
// unknown key gives null.
TSkypeConnection* TSkypeStreamConnections::findLocked(const std::string& key) {
  auto it = connections_.find(key);
  return it == connections_.end() ? nullptr : it->second.get();
}

// For callers that cannot go on without the connection; the caller must hold lock_, as for
// findLocked.
TSkypeConnection& TSkypeStreamConnections::findOrRaise(const std::string& caller,
                                                       const std::string& key) {
  TSkypeConnection* connection = findLocked(key);
  if (!connection)
    throw Exception("(" + caller + ") Unable to find a connection with the ID: " + key);
  return *connection;
}

void TSkypeStreamConnections::addConnection(const TSkypeApplicationStreamIDRec& streamID) {
  TCriticalSectionGuard hold(lock_);
  const std::string key = skypeStreamIDToString(streamID);
  OutputDebugString("---> ADDING CONNECTION (KEY): " + key);
  // emplace would silently keep the old entry for a key already present, so a duplicate is turned
  // into an exception first.
  if (findLocked(key))
    throw Exception(
        "(TSkypeConnectionCollection.addConnection) Duplicate Skype application stream ID: " + key);
  connections_.emplace(key, std::make_unique<TSkypeConnection>(streamID));
}

void TSkypeStreamConnections::removeConnection(const TSkypeApplicationStreamIDRec& streamID) {
  TCriticalSectionGuard hold(lock_);
  const std::string key = skypeStreamIDToString(streamID);
  auto it = connections_.find(key);
  if (it == connections_.end())
    throw Exception(
        "(TSkypeConnectionCollection.removeConnection) Unable to find a connection with the ID: " +
        key);
  getGlobalSkypeCommManager()->postLogDiagnostic(
      "(TSkypeConnectionCollection.removeConnection) ---> REMOVING CONNECTION (KEY): " + key);
  // Erasing comes last and destroys the connection with its accumulator, so any partly gathered
  // input of that stream is lost with it.
  connections_.erase(it);
}

// The lock is released on return, so the pointer is good only until the connection is removed.
TSkypeConnection* TSkypeStreamConnections::findConnection(const std::string& key) {
  TCriticalSectionGuard hold(lock_);
  return findLocked(key);
}

int32_t TSkypeStreamConnections::count() {
  TCriticalSectionGuard hold(lock_);
  return int32_t(connections_.size());
}

void TSkypeStreamConnections::accumulateInput(const TSkypeApplicationStreamIDRec& streamID,
                                              const std::string& data,
                                              TDynamicPipeMessageRecordArray& frames) {
  TCriticalSectionGuard hold(lock_);
  // Cleared before the lookup, so an unknown stream raises with an empty array and not with frames
  // of an earlier call.
  frames.clear();
  TSkypeConnection& connection = findOrRaise(CALLER_ACCUMULATE, skypeStreamIDToString(streamID));
  // Each connection has its own accumulator, so pieces of messages from different streams do not
  // mix.
  connection.accumulator().accumulateData(CALLER_ACCUMULATE, int32_t(data.size()), data, frames);
}

// Adds the listed streams that are unknown, then removes the connections that are no longer listed
// and reports those in removed. With connections A and B and the list B, C, it adds C, removes A
// and returns A. An empty list removes every connection. If an ID in the list is invalid,
// addConnection raises before any removal.
void TSkypeStreamConnections::synchronizeWithStreamsList(
    const TDynamicSkypeAppStreamIDRecArray& streamIDs, TDynamicExtendedResourceIDArray& removed) {
  TCriticalSectionGuard hold(lock_);
  removed.clear();
  // A stream listed twice is added once, because the second lookup already finds it.
  for (const TSkypeApplicationStreamIDRec& stream : streamIDs)
    if (!findLocked(skypeStreamIDToString(stream))) addConnection(stream);
  // The IDs are copied and removed in a second loop: erasing inside the loop over connections_
  // would invalidate its iterator, and a reference to the ID would die with its connection.
  std::vector<TSkypeApplicationStreamIDRec> gone;
  for (const auto& [key, connection] : connections_) {
    const TSkypeApplicationStreamIDRec& own = connection->streamID();
    const bool listed = std::any_of(
        streamIDs.begin(), streamIDs.end(),
        [&own](const TSkypeApplicationStreamIDRec& s) { return isSameSkypeStreamID(s, own); });
    if (!listed) gone.push_back(own);
  }
  for (const TSkypeApplicationStreamIDRec& stream : gone) {
    removeConnection(stream);
    TExtendedResourceID id;
    skypeStreamIDToExtendedResourceID(stream, id);
    removed.push_back(id);
  }
}

// Returns copies, which stay usable after the lock is released. A partner can have several
// streams, and none found gives an empty array. Letter case is ignored, and blanks are trimmed
// from the given handle only.
void TSkypeStreamConnections::getAppStreamIDsForPartnerHandle(
    const std::string& partnerHandle, TDynamicSkypeAppStreamIDRecArray& streamIDs) {
  TCriticalSectionGuard hold(lock_);
  streamIDs.clear();
  const std::string handle = Trim(partnerHandle);
  if (handle.empty())
    throw Exception(
        "(TSkypeConnectionCollection.getAppStreamIDsForPartnerHandle) The partner handle is "
        "blank");
  for (const auto& [key, connection] : connections_)
    if (SameText(connection->streamID().partnerHandle, handle))
      streamIDs.push_back(connection->streamID());
}

bool TSkypeStreamConnections::hasConnectionForResourceID(const TExtendedResourceID& resourceID) {
  TCriticalSectionGuard hold(lock_);
  // The resource ID's text serves directly as the map key, so it must equal what
  // skypeStreamIDToString makes of the stream ID.
  return findLocked(resourceID.resourceID) != nullptr;
}

// Only asks the manager to close the stream; the map entry stays until removeConnection or a later
// synchronizeWithStreamsList takes it out. An unknown ID is logged and does not raise, so asking
// for a stream that has already gone does no harm.
void TSkypeStreamConnections::disconnectRemoteClient(const TExtendedResourceID& resourceID) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TCriticalSectionGuard hold(lock_);
  IPtr<ISkypeCommManager> manager = getGlobalSkypeCommManager();
  TSkypeConnection* connection = findLocked(resourceID.resourceID);
  if (!connection) {
    manager->postLogDiagnostic("(" + std::string(DISCONNECT) +
                               ") Unable to find a Skype application stream ID with the ID: " +
                               extendedResourceIDToString(resourceID));
    return;
  }
  std::string sent;
  manager->disconnectApplicationStream(DISCONNECT, connection->streamID(), createGUID(), sent);
}

// Shared end of both send methods; the caller must hold lock_. Having no call in progress, an
// unknown ID and an exception while sending are each written to the diagnostic and error logs and
// give false. True means that no send call raised, not that the far side has received the text.
bool TSkypeStreamConnections::deliver(const std::string& caller,
                                      const TExtendedResourceID& resourceID,
                                      const std::string& text, bool asDatagram) {
  IPtr<ISkypeCommManager> manager = getGlobalSkypeCommManager();
  if (!manager->isCallInProgress()) {
    const std::string error = caller +
                              "Attempted send occurred while there was not a Skype call in "
                              "progress: \r\n -- > " +
                              text + "\r\n";
    manager->postLogDiagnostic(error);
    manager->postLogError(error);
    return false;
  }
  TSkypeConnection* connection = findLocked(resourceID.resourceID);
  if (!connection) {
    const std::string error = "ERROR> " + caller +
                              "Unable to find a Skype application stream ID with the ID: " +
                              extendedResourceIDToString(resourceID);
    manager->postLogDiagnostic(error);
    manager->postLogError(error);
    return false;
  }
  const std::string& commandID = resourceID.resourceID;
  try {
    std::string sent;
    if (asDatagram) {
      manager->sendDatagram(connection->streamID(), text, commandID, sent);
    } else {
      // Pieces of at most the write limit; the far accumulator joins them.
      for (size_t at = 0; at < text.size(); at += SKYPE_STREAM_WRITE_LIMIT)
        manager->writeApplicationStream(connection->streamID(),
                                        text.substr(at, SKYPE_STREAM_WRITE_LIMIT), commandID, sent);
    }
  } catch (...) {
    const std::string error = caller + "Send FAILED: " + exceptionText(std::current_exception());
    manager->postLogDiagnostic(error);
    manager->postLogError(error);
    return false;
  }
  return true;
}

bool TSkypeStreamConnections::sendPipeMessageToRemoteClient(const TExtendedResourceID& resourceID,
                                                            const std::string& pipeMessage) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TCriticalSectionGuard hold(lock_);
  // Length only causes a warning here, since deliver splits the text.
  if (int64_t(pipeMessage.size()) >= SKYPE_LONG_PIPE_MESSAGE_LENGTH)
    getGlobalSkypeCommManager()->postLogDiagnostic(
        std::string(SEND_PIPE) + "WARNING: Sending a long string via Skype AP2AP bridge: \r\n" +
        pipeMessage + "\r\n  --> String length: " + IntToStr(int64_t(pipeMessage.size())) + "\r\n");
  return deliver(SEND_PIPE, resourceID, pipeMessage, false);
}

bool TSkypeStreamConnections::sendBroadcastMessageToRemoteClient(
    const TExtendedResourceID& resourceID, const std::string& message) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TCriticalSectionGuard hold(lock_);
  // A datagram goes out in one call and is not split, so a longer text is refused with an
  // exception instead of a false result. A text of exactly the limit still passes.
  if (int64_t(message.size()) > SKYPE_DATAGRAM_LIMIT)
    throw Exception(std::string(SEND_BROADCAST) + "The pipe message is too long.");
  return deliver(SEND_BROADCAST, resourceID, message, true);
}

// Sends the error, closes the stream if asked and writes the local log. The result tells only
// whether the send worked; a failed send stops neither the closing nor the logging.
bool TSkypeStreamConnections::sendErrorToRemoteClient(const std::string& pipeMessage,
                                                      const std::string& errorLogText,
                                                      const TExtendedResourceID& resourceID,
                                                      bool closeConnection) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TCriticalSectionGuard hold(lock_);
  IPtr<ISkypeCommManager> manager = getGlobalSkypeCommManager();
  manager->postLogDiagnostic(std::string(SEND_ERROR) + "sending error object to remote client.");
  // Must come before the disconnect below, as the message needs the stream still open.
  const bool sent = sendPipeMessageToRemoteClient(resourceID, pipeMessage);
  if (!sent) {
    manager->postLogDiagnostic(std::string(SEND_ERROR) + "Error send FAILED: " + errorLogText);
    manager->postLogError(std::string(SEND_ERROR) + "Error send FAILED." + errorLogText);
  }
  if (closeConnection) {
    // Only the requester's stream: the call and its other streams stay.
    manager->postLogDiagnostic(std::string(SEND_ERROR) + "closing connection (ending call).");
    disconnectRemoteClient(resourceID);
  }
  manager->postLogDiagnostic(std::string(SEND_ERROR) +
                             "writing local log file with error Message: \r\n --> " + errorLogText +
                             ".");
  ShowErrorMessage(errorLogText, false, SKYPE_CONNECTION_COLLECTION_LOG_SUFFIX);
  return sent;
}
