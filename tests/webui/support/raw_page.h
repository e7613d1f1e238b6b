#pragma once
// RawPage: a page's connection on a plain socket of the test's own, outside plat's sockets, so
// that it can stop reading as a frozen browser tab does (plat's clock would count what waits for
// a socket of its own as on its way). Test thread only; every call returns at once but the
// writes, which are small.
#include <cstdint>
#include <string>
#include <vector>

#include "webui/websocket.h"

namespace webuitest {

class RawPage {
 public:
  // Connects to 127.0.0.1:port; receiveBuffer > 0 sets the socket's receive buffer first (a
  // small one makes the kernel hold little for a page that does not read).
  explicit RawPage(int port, int receiveBuffer = 0);
  ~RawPage();
  RawPage(const RawPage&) = delete;
  RawPage& operator=(const RawPage&) = delete;

  void sendRaw(const std::string& bytes);
  // The WebSocket upgrade of the page's own request.
  void upgrade(const std::string& target);
  // A masked frame.
  void sendFrame(webui::WsOpcode opcode, const std::string& payload);

  // Reads what has arrived (nothing waits); false once the connection is closed.
  bool readAvailable();
  int status() const;
  bool closed() const { return closed_; }
  uint64_t bytesRead() const { return bytesRead_; }
  // The messages received after the upgrade, in order.
  std::vector<webui::WsMessage> messages;

 private:
  int fd_ = -1;
  std::string head_;
  bool upgraded_ = false;
  bool closed_ = false;
  uint64_t bytesRead_ = 0;
  webui::WebSocketReader reader_{webui::WebSocketReader::Side::Client};
};

}  // namespace webuitest
