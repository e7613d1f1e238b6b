#pragma once
// TSocketServerExtended: the job-server socket server on 127.0.0.1. Every accepted connection is
// a TSocketClientExtended; the server is also the carrier (ITinySocketInterface) through which
// replies go back to a connection named by its extended resource ID.
//
// Threads: the thread that owns it (the main thread) only, like every socket of the layer. Its
// lock guards the carrier operations, the client lookup and its error log, so that callers that
// hold locks of their own and socket events do not interleave; the lock never makes it safe to
// call from another thread.
//
// It is not reference counted: it lives as long as its owner. The carrier that received frames
// hold (carrier()) is a counted stand-in that forwards to the server while it lives and sends
// nothing afterwards, so a frame that outlives the server never reaches a freed object.
#include <cstdint>
#include <functional>
#include <string>

#include "plat/critical_section.h"
#include "plat/socket_server.h"
#include "rtl/interfaces.h"
#include "transport/socket_client_extended.h"
#include "transport/tiny_socket_interfaces.h"

// Informational texts of the server (client: none) and of its clients.
using TSocketLogLineEvent =
    std::function<void(TSocketClientExtended* client, const std::string& text)>;

// The errors log suffix of the server (errors-socket-server-extended.log).
inline constexpr const char* SOCKET_SERVER_EXTENDED_ERRORS_LOG = "socket-server-extended";

class TSocketServerExtended : public TWSocketServer, public virtual ITinySocketInterface {
 public:
  TSocketServerExtended();
  ~TSocketServerExtended() override;
  RTL_CLASS_NAME(TSocketServerExtended, TWSocketServer)

  // Port 0: the first free port of the free-port search, bound at once (a port taken meanwhile
  // is passed over). An empty address is "127.0.0.1". Returns the port listened on.
  int32_t listen(const std::string& address, int32_t port) { return listenOn(address, port); }
  // listen("127.0.0.1", port), then logs the port chosen.
  int32_t startListening(int32_t port);

  // The first client (in index order) whose resourceID equals the resource ID's, exactly; the
  // identity part is not compared. Null when none.
  TSocketClientExtended* findClientByResourceID(const TExtendedResourceID& resourceID);

  // ITinySocketInterface, each under the lock. sendPipeMessageToRemoteClient answers False,
  // with a line in the error log, when no client has the resource ID or it is not connected;
  // sendBroadcastMessageToRemoteClient always raises.
  HUB_TINY_SOCKET_CARRIER_OPERATIONS

  // Not counted: the server lives as long as its owner.
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }

  // The counted carrier that received frames hold.
  IPtr<ITinySocketInterface> carrier() const { return carrier_; }

  // Appends the text to the server's error log, under the lock.
  void logError(const std::string& text);
  // Calls OnSocketLogLine when it is set.
  void logLine(TSocketClientExtended* client, const std::string& text);

  TSocketLogLineEvent OnSocketLogLine;

 private:
  int32_t listenOn(const std::string& address, int32_t port);

  TCriticalSection lock_;
  IPtr<ITinySocketInterface> carrier_;
};
