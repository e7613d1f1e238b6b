#pragma once
// WebServer: the page's HTTP server and its WebSocket, on 127.0.0.1 only, on a port the system
// chooses (bound as 0 and read back). Every request needs the token made at start (128 random
// bits, in the page's URL): without it, or with another, the answer is 403. A connection whose
// peer runs as another user, or whose user cannot be told, is answered 403 before anything is
// read. "/" gives the page, "/ws" upgrades to the WebSocket of the model's messages.
//
// Threads: the GUI thread only. It has no thread and no loop of its own: plat's event-driven
// sockets deliver every event on the thread that made the server, between the other messages of
// its loop. Handlers must not block; what a message asks for runs from a message posted by its
// receiver (the model bridge), never inside the socket's event. It never writes the token or the
// URL anywhere: the program asks url() and prints that one line.
//
// Bounds: at most limits.maxConnectionsInHead connections may be in their request head at once
// (a further one is closed at once), and a head not whole within limits.headTimeoutMs is
// closed. A connection whose sent bytes do not drain within limits.drainTimeoutMs (a page that
// does not read) is closed; the page can reload. A ping's pong is never queued behind unsent
// bytes: at most one waits, the newest, and goes when the bytes drained.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "plat/socket_server.h"
#include "plat/ticks.h"
#include "plat/windows.h"
#include "plat/thread_checker.h"
#include "rtl/object.h"
#include "webui/http_request.h"
#include "webui/websocket.h"

namespace webui {

class WebServer;

// The server's bounds, settings with these defaults. Read at each accept and each check.
struct WebLimits {
  // What the bridge lets wait unsent for one page before it drops the page's changes for a
  // fresh snapshot (model_bridge.h).
  size_t pageBufferBytes = 4u << 20;
  // A control's text or state described this large or larger (a long log) goes to the pages at
  // most every largeDescriptionMs (model_bridge.h).
  size_t largeDescriptionBytes = 64u << 10;
  DWORD largeDescriptionMs = 100;
  DWORD drainTimeoutMs = 30000;
  DWORD headTimeoutMs = 10000;
  int maxConnectionsInHead = 64;
};

// One accepted connection: an HTTP request, then, once upgraded, a WebSocket.
class WebConnection : public TWSocketClient {
 public:
  RTL_CLASS_NAME(WebConnection, TWSocketClient)
  bool isWebSocket() const { return webSocket_; }
  // Whole messages to the page (nothing when the WebSocket is not open).
  void sendText(std::string_view utf8);
  void sendBinary(std::string_view bytes);
  // Ends the WebSocket with a close frame of this code.
  void closeWebSocket(uint16_t code);
  // Bytes written to it and not yet taken by the connection.
  size_t unsentBytes() const { return BufferedByteCount(); }

 protected:
  void TriggerDataAvailable(WORD error) override;
  void TriggerDataSent(WORD error) override;
  void TriggerSessionClosed(WORD error) override;
  void TriggerAborted() override;

 private:
  friend class WebServer;
  void answer(int status, std::string_view body = {});
  void handleRequest();
  void readFrames(std::string_view bytes);
  void left();
  // Every write goes here: it notes when unsent bytes began to wait.
  void transmit(const std::string& bytes);
  bool inHead() const { return !answered_ && !webSocket_ && !gone_; }

  WebServer* web_ = nullptr;
  plat::Ticks acceptedAt_ = 0;
  plat::Ticks unsentSince_ = 0;  // 0: nothing waits unsent
  bool pongWaits_ = false;
  std::string pong_;  // the payload of the pong that waits
  HttpRequestReader http_;
  WebSocketReader frames_{WebSocketReader::Side::Server};
  bool webSocket_ = false;
  bool answered_ = false;
  bool closing_ = false;
  bool gone_ = false;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};

class WebServer {
 public:
  // What the server tells its user: a WebSocket opened, a text message arrived, one closed.
  std::function<void(WebConnection&)> OnOpen;
  std::function<void(WebConnection&, const std::string& utf8)> OnText;
  std::function<void(WebConnection&)> OnClosed;
  // A WebSocket's unsent bytes have all been taken by the connection.
  std::function<void(WebConnection&)> OnDrained;

  WebLimits limits;

  // page: the HTML served at "/".
  explicit WebServer(std::string page);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Makes the token and listens on 127.0.0.1, port 0 (raises ESocketException on failure).
  void start();
  WORD port() const;
  // 32 lower-case hex digits.
  const std::string& token() const { return token_; }
  // "http://127.0.0.1:<port>/?token=<token>": the one line a program prints.
  std::string url() const;

  // The open WebSockets, in accept order.
  std::vector<WebConnection*> webSockets() const;
  // Connections answered 403 because of their peer's user (counted for the program's health).
  int refusedPeers() const { return refusedPeers_; }
  // Connections closed by the bounds: over the count in their head, their head too slow, their
  // bytes not drained in time.
  int closedByLimits() const { return closedByLimits_; }

 private:
  friend class WebConnection;
  bool tokenMatches(std::string_view candidate) const;
  void accepted(WebConnection& c);
  // Closes the connections past their time and sets the timer for the next one due.
  void checkTimes();
  void rearm();
  void windowMessage(TMessage& m);

  std::string page_;
  std::string token_;
  std::unique_ptr<TWSocketServer> listener_;
  HWND window_ = 0;
  int refusedPeers_ = 0;
  int closedByLimits_ = 0;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};

}  // namespace webui
