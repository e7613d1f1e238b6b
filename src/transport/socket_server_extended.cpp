/*
 * Binds the server's port, finds accepted clients by resource ID, and sends to them or closes
 * them. Received frames reach the server through a TSocketServerCarrier, which forwards calls
 * until the server's destructor cuts the link. The client operations hold lock_ from lookup to use
 * and call each other while holding it, as sendErrorToRemoteClient does, so the lock must allow
 * repeated entry by the same thread.
 */
#include "transport/socket_server_extended.h"

#include <memory>

#include "foundation/logs/errors_log.h"
#include "plat/socket_errors.h"
#include "rtl/sysutils.h"
#include "transport/port_records.h"

namespace {

constexpr int WSAEADDRINUSE_CODE = 10048;

}  // namespace

// The carrier held by received frames: forwards to the server while it lives; afterwards it
// knows no connection and sends nothing.
class TSocketServerCarrier : public TInterfacedObject,
                             public virtual ITinySocketInterface,
                             public TObject {
 public:
  RTL_CLASS_NAME(TSocketServerCarrier, TObject)
  explicit TSocketServerCarrier(TSocketServerExtended* server) : server_(server) {}
  // The pointer is read and cleared without a lock, so the server's destructor and the carrier's
  // calls must run on the same thread.
  void serverGone() { server_ = nullptr; }

  void disconnectRemoteClient(const TExtendedResourceID& resourceID) override {
    if (server_) server_->disconnectRemoteClient(resourceID);
  }
  bool sendErrorToRemoteClient(const std::string& pipeMessage, const std::string& errorLogText,
                               const TExtendedResourceID& resourceID,
                               bool closeConnection) override {
    // Once the server is gone this answers false and errorLogText is not written either, since the
    // logging happens inside the server.
    return server_ &&
           server_->sendErrorToRemoteClient(pipeMessage, errorLogText, resourceID, closeConnection);
  }
  bool sendPipeMessageToRemoteClient(const TExtendedResourceID& resourceID,
                                     const std::string& pipeMessage) override {
    return server_ && server_->sendPipeMessageToRemoteClient(resourceID, pipeMessage);
  }
  bool sendBroadcastMessageToRemoteClient(const TExtendedResourceID& resourceID,
                                          const std::string& message) override {
    // Raises while the server lives, because the server's version does; afterwards it just answers
    // false.
    return server_ && server_->sendBroadcastMessageToRemoteClient(resourceID, message);
  }
  bool hasConnectionForResourceID(const TExtendedResourceID& resourceID) override {
    return server_ && server_->hasConnectionForResourceID(resourceID);
  }
  // The answer changes over time: the server at first, the carrier itself later. A caller that
  // casts the result must expect both.
  TObject* getObjectInstance() override { return server_ ? static_cast<TObject*>(server_) : this; }

 protected:
  ~TSocketServerCarrier() override = default;

 private:
  TSocketServerExtended* server_;
};

TSocketServerExtended::TSocketServerExtended() {
  // Must be in place before the first connection is accepted: findClientByResourceID skips clients
  // of another class, so they could never be addressed.
  ClientFactory = [](TWSocketServer*) { return std::make_unique<TSocketClientExtended>(); };
  Banner.clear();
  // The server counts the carrier, but the carrier's pointer back is uncounted, so the two form no
  // reference cycle.
  carrier_ = IPtr<ITinySocketInterface>(new TSocketServerCarrier(this));
}

TSocketServerExtended::~TSocketServerExtended() {
  // Frames may keep the carrier alive beyond this point, so its pointer has to be cleared here.
  // The cast must be dynamic because a static_cast cannot go down from a virtual base.
  dynamic_cast<TSocketServerCarrier&>(*carrier_.get()).serverGone();
}

// A pointer obtained here does not keep the server alive; holders that may outlive it should use
// carrier() instead.
HRESULT TSocketServerExtended::QueryInterface(const TGUID& iid, void** obj) {
  if (!obj) return E_POINTER;
  // The server is a carrier and nothing else; no count is taken.
  if (iid == ITinySocketInterface::IID)
    *obj = static_cast<ITinySocketInterface*>(this);
  else if (iid == IInterface::IID)
    *obj = static_cast<IInterface*>(this);
  else
    *obj = nullptr;
  return *obj ? S_OK : E_NOINTERFACE;
}

int32_t TSocketServerExtended::listenOn(const std::string& address, int32_t port) {
  Addr = address.empty() ? "127.0.0.1" : address;
  // A fixed port is tried once, and what Listen raises, address in use included, goes to the
  // caller. Only the search for port 0 moves on to another port.
  if (port != 0) {
    Port = IntToStr(port);
    Listen();
    return port;
  }
  // Each candidate is bound at once; one taken since the tables were read is passed over.
  const int32_t chosen = findOpenPortForServerSocket([this](int32_t candidate) {
    Port = IntToStr(candidate);
    try {
      Listen();
    } catch (const ESocketException& e) {
      // False rejects the candidate and lets the search go on: if 5000 fails with 10048, the next
      // candidate is tried. Another error would not be cured by a different port number, so it
      // ends the search.
      if (e.ErrorCode == WSAEADDRINUSE_CODE) return false;
      throw;
    }
    return true;
  });
  Port = IntToStr(chosen);
  return chosen;
}

int32_t TSocketServerExtended::startListening(int32_t port) {
  const int32_t chosen = listen("127.0.0.1", port);
  logLine(nullptr,
          "Port number chosen for receiving incoming connections from Remote Job Servers is: " +
              IntToStr(chosen));
  return chosen;
}

void TSocketServerExtended::logError(const std::string& text) {
  TCriticalSectionGuard guard(lock_);
  ShowErrorMessage(text, false, SOCKET_SERVER_EXTENDED_ERRORS_LOG);
}

void TSocketServerExtended::logLine(TSocketClientExtended* client, const std::string& text) {
  if (OnSocketLogLine) OnSocketLogLine(client, text);
}

TSocketClientExtended* TSocketServerExtended::findClientByResourceID(
    const TExtendedResourceID& resourceID) {
  // The lock is released on return, so a caller that goes on to use the client must hold lock_
  // itself around both steps, as the operations below do.
  TCriticalSectionGuard guard(lock_);
  for (int i = 0; i < ClientCount(); ++i) {
    auto* client = dynamic_cast<TSocketClientExtended*>(Client(i));
    if (client && client->resourceID() == resourceID.resourceID) return client;
  }
  return nullptr;
}

void TSocketServerExtended::disconnectRemoteClient(const TExtendedResourceID& resourceID) {
  TCriticalSectionGuard guard(lock_);
  TSocketClientExtended* client = findClientByResourceID(resourceID);
  // The close is delayed until after the current event, so a client can be disconnected from
  // inside its own event handling.
  if (client && client->State() == wsConnected) client->CloseDelayed();
}

bool TSocketServerExtended::sendErrorToRemoteClient(const std::string& pipeMessage,
                                                    const std::string& errorLogText,
                                                    const TExtendedResourceID& resourceID,
                                                    bool closeConnection) {
  TCriticalSectionGuard guard(lock_);
  // Sending comes before disconnecting, since a client that is closing may no longer accept the
  // message. errorLogText is logged whatever the outcome, so a failed send leaves two entries: the
  // one from sendPipeMessageToRemoteClient, then this one.
  const bool sent = sendPipeMessageToRemoteClient(resourceID, pipeMessage);
  logError(errorLogText);
  if (closeConnection) disconnectRemoteClient(resourceID);
  return sent;
}

bool TSocketServerExtended::sendPipeMessageToRemoteClient(const TExtendedResourceID& resourceID,
                                                          const std::string& pipeMessage) {
  TCriticalSectionGuard guard(lock_);
  TSocketClientExtended* client = findClientByResourceID(resourceID);
  if (client && client->State() == wsConnected) {
    client->sendText(pipeMessage);
    // True means that a connected client was found and handed the text; it does not confirm
    // delivery.
    return true;
  }
  const std::string values = resourceID.exeFileName + ", " + resourceID.applicationTemporaryID +
                             ", " + resourceID.resourceID;
  // A client that is not null at this point was found but is not connected, which is what picks
  // between the two wordings.
  logError(
      std::string("(TSocketServerExtended.sendPipeMessageToRemoteClient) ") +
      (client
           ? "the Socket handling the application with the following Exe name, application ID, and "
             "resource ID is not currently connected: "
           : "no Socket was found for the application with the following Exe name, applicaiton ID, "
             "and resource ID (closed?): ") +
      values);
  return false;
}

bool TSocketServerExtended::sendBroadcastMessageToRemoteClient(const TExtendedResourceID&,
                                                               const std::string&) {
  throw Exception(
      "(TSocketServerExtended.sendBroadcastMessageToRemoteClient) Not implemented yet.");
}

bool TSocketServerExtended::hasConnectionForResourceID(const TExtendedResourceID& resourceID) {
  TCriticalSectionGuard guard(lock_);
  // The connection state is not looked at, so after a true here sendPipeMessageToRemoteClient can
  // still answer false.
  return findClientByResourceID(resourceID) != nullptr;
}
