/*
 * Plays a browser page over one loopback socket. The bytes that arrive first collect as the HTTP
 * response; once its head says 101, everything after the head goes to the frame reader, whose
 * messages are sorted into texts, binaries and close codes. The socket's events drive all of it,
 * so the lists grow only while the test pumps.
 */
#include "webui/support/page_client.h"

namespace webuitest {

PageClient::PageClient(int port) : socket_(std::make_unique<TWSocket>()) {
  socket_->Addr = "127.0.0.1";
  socket_->Port = std::to_string(port);
  socket_->OnDataAvailable = [this](TWSocket*, WORD) { onData(); };
  socket_->OnSessionClosed = [this](TWSocket*, WORD) { closed_ = true; };
  socket_->Connect();
}

PageClient::~PageClient() = default;

// One request can wait for the connection: a second call before it is up replaces the first one's
// handler and bytes. If connecting fails, nothing is sent.
void PageClient::sendRaw(const std::string& bytes) {
  if (socket_->State() == wsConnected) {
    socket_->SendStr(bytes);
    return;
  }
  // Not connected yet: send once the connection is there.
  socket_->OnSessionConnected = [this, bytes](TWSocket*, WORD error) {
    if (!error) socket_->SendStr(bytes);
  };
}

void PageClient::get(const std::string& target) {
  sendRaw("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

void PageClient::upgrade(const std::string& target) {
  sendRaw("GET " + target +
          " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: keep-alive, "
          "Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: "
          "13\r\n\r\n");
}

void PageClient::sendText(const std::string& utf8) { sendFrame(webui::WsOpcode::Text, utf8); }

void PageClient::sendFrame(webui::WsOpcode opcode, const std::string& payload) {
  // WebSocket clients must mask their frames; a fixed mask keeps the bytes the same from run to
  // run.
  static const uint8_t mask[4] = {0x37, 0xFA, 0x21, 0x3D};
  socket_->SendStr(webui::webSocketFrame(opcode, payload, mask));
}

// "HTTP/1.1 101" is 12 characters with the code at positions 9 to 11, so anything shorter is still
// 0.
int PageClient::status() const {
  if (response_.size() < 12 || response_.compare(0, 9, "HTTP/1.1 ") != 0) return 0;
  return std::stoi(response_.substr(9, 3));
}

void PageClient::onData() {
  std::string bytes = socket_->ReceiveStr();
  if (upgraded_) {
    reader_.feed(bytes);
  } else {
    response_ += bytes;
    if (!headDone_) {
      size_t end = response_.find("\r\n\r\n");
      if (end == std::string::npos) return;
      headDone_ = true;
      if (status() == 101) {
        upgraded_ = true;
        // The first frames can come in the same read as the head; they are cut off the response
        // and fed to the reader, or they would be lost.
        std::string rest = response_.substr(end + 4);
        response_.resize(end + 4);
        reader_.feed(rest);
      }
    }
  }
  webui::WsMessage m;
  while (reader_.next(m)) {
    if (m.opcode == webui::WsOpcode::Text) {
      ++textsReceived;
      if (!keepTexts) continue;
      rawTexts.push_back(m.data);
      texts.push_back(nlohmann::json::parse(m.data, nullptr, false));  // discarded when no JSON
      if (onText) onText(texts.back());
    } else if (m.opcode == webui::WsOpcode::Binary) {
      binaries.push_back(m.data);
    } else if (m.opcode == webui::WsOpcode::Close) {
      // The code is the first two bytes, high byte first: 0x03 0xEA gives 1002.
      closeCodes.push_back(m.data.size() < 2 ? 1005
                                             : (uint8_t(m.data[0]) << 8) | uint8_t(m.data[1]));
    }
  }
}

std::vector<nlohmann::json> PageClient::changes() const {
  std::vector<nlohmann::json> out;
  for (const auto& t : texts)
    if (t.value("t", "") == "changes")
      for (const auto& c : t["changes"]) out.push_back(c);
  return out;
}

// Searches depth first and returns a copy of the first match, so with duplicate names the earlier
// one wins.
nlohmann::json findControl(const nlohmann::json& node, const std::string& name) {
  if (node.is_object() && node.value("name", "") == name) return node;
  if (node.is_object())
    for (const char* key : {"children", "forms", "form", "control"})
      if (node.contains(key)) {
        auto found = findControl(node[key], name);
        if (!found.is_null()) return found;
      }
  if (node.is_array())
    for (const auto& n : node) {
      auto found = findControl(n, name);
      if (!found.is_null()) return found;
    }
  return nullptr;
}

}  // namespace webuitest
