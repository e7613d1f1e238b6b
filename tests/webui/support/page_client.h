#pragma once
// PageClient: the page's side of the web face as the tests play it: a loopback TCP client on
// plat's sockets that sends one HTTP request (a plain GET or the WebSocket upgrade), keeps the
// response head, and after an upgrade reads the server's frames and sends masked ones, as a
// browser does. Test (GUI) thread only; every step is driven by the test pumping its loop.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "plat/async_socket.h"
#include "webui/websocket.h"

namespace webuitest {

class PageClient {
 public:
  explicit PageClient(int port);
  ~PageClient();

  // Sends these bytes as they are (a request of the test's making).
  void sendRaw(const std::string& bytes);
  void get(const std::string& target);
  void upgrade(const std::string& target);
  // A masked text message.
  void sendText(const std::string& utf8);
  void sendJson(const nlohmann::json& j) { sendText(j.dump()); }
  // A masked frame of any kind.
  void sendFrame(webui::WsOpcode opcode, const std::string& payload);

  // The response's status code (0 before its head arrived) and its whole text so far.
  int status() const;
  const std::string& response() const { return response_; }
  bool closed() const { return closed_; }

  // Called with each text message as it arrives (a test's page answering a dialog, say).
  std::function<void(const nlohmann::json&)> onText;
  // False: text messages are only counted (a benchmark's page), not kept or parsed.
  bool keepTexts = true;
  int64_t textsReceived = 0;
  // The text messages received so far, parsed; binary messages apart.
  std::vector<nlohmann::json> texts;
  std::vector<std::string> rawTexts;
  std::vector<std::string> binaries;
  // The codes of the close frames received (1005 for one without a code).
  std::vector<int> closeCodes;
  // Every change object of the "changes" messages received, in order.
  std::vector<nlohmann::json> changes() const;
  // Forgets what was received.
  void clear() {
    texts.clear();
    rawTexts.clear();
    binaries.clear();
  }
  webui::WebSocketReader& reader() { return reader_; }

 private:
  void onData();
  std::unique_ptr<TWSocket> socket_;
  std::string response_;
  bool headDone_ = false;
  bool upgraded_ = false;
  bool closed_ = false;
  webui::WebSocketReader reader_{webui::WebSocketReader::Side::Client};
};

// The snapshot's control (any depth) of this name, or null json.
nlohmann::json findControl(const nlohmann::json& node, const std::string& name);

}  // namespace webuitest
