/*
 * Accepts loopback connections, checks the peer's user, and takes each through one HTTP request to
 * either a single answer or a WebSocket. Received bytes feed the HTTP reader until the head is
 * complete, and after the upgrade the frame reader, whose text messages go to OnText. The flags
 * answered_, webSocket_, closing_ and gone_ hold a connection's stage and decide what is still
 * read, sent or reported. start() has to run before url() is useful, because it makes the token
 * and binds the port.
 */
#include "webui/web_server.h"

#include <openssl/rand.h>

#include "plat/port_tables.h"
#include "rtl/exception.h"

namespace webui {

namespace {

constexpr const char* kLoopback = "127.0.0.1";

}  // namespace

// ---- WebConnection ----

void WebConnection::answer(int status, std::string_view body) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  answered_ = true;
  SendStr(httpResponse(status, status == 200 ? "text/html; charset=utf-8" : "text/plain",
                       body.empty() ? std::string_view(httpStatusText(status)) : body));
  Close();
}

void WebConnection::sendText(std::string_view utf8) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (webSocket_ && !closing_) SendStr(webSocketFrame(WsOpcode::Text, utf8));
}

void WebConnection::sendBinary(std::string_view bytes) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (webSocket_ && !closing_) SendStr(webSocketFrame(WsOpcode::Binary, bytes));
}

void WebConnection::closeWebSocket(uint16_t code) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!webSocket_ || closing_) return;
  SendStr(webSocketFrame(WsOpcode::Close, webSocketClosePayload(code)));
  // From here sendText, sendBinary and readFrames do nothing, so no data frame follows the close
  // frame.
  closing_ = true;
  Close();
}

void WebConnection::TriggerDataAvailable(WORD error) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TWSocketClient::TriggerDataAvailable(error);
  std::string bytes = ReceiveStr();
  // The bytes are taken from the socket first, so input arriving after an answer is discarded
  // rather than parsed as a second request.
  if (bytes.empty() || answered_) return;
  if (webSocket_) {
    readFrames(bytes);
    return;
  }
  if (http_.feed(bytes) == HttpRequestReader::State::NeedMore) return;
  handleRequest();
}

void WebConnection::handleRequest() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (http_.state() == HttpRequestReader::State::Error) return answer(http_.errorStatus());
  const HttpRequest& r = http_.request();
  // Checked before method and path, so a caller without the token gets 403 whatever it asks for.
  if (!web_->tokenMatches(r.query("token"))) return answer(403);
  if (r.method != "GET") return answer(405);
  const std::string path = r.path();
  if (path == "/") return answer(200, web_->page_);
  if (path != "/ws") return answer(404);
  const std::string key = r.field("Sec-WebSocket-Key");
  if (!r.fieldHasToken("Upgrade", "websocket") || !r.fieldHasToken("Connection", "upgrade"))
    return answer(426);
  if (r.field("Sec-WebSocket-Version") != "13" || !isWebSocketKey(key)) return answer(400);
  SendStr(
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: " +
      webSocketAccept(key) + "\r\n\r\n");
  // Set after the 101 response is sent and before OnOpen, so a handler may call sendText at once
  // and its frame follows the handshake.
  webSocket_ = true;
  if (web_->OnOpen) web_->OnOpen(*this);
  // Frames that arrived in the same read as the request head were swallowed by the HTTP reader;
  // without this they would be lost.
  if (!http_.rest().empty()) readFrames(http_.rest());
}

void WebConnection::readFrames(std::string_view bytes) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (closing_) return;
  // A failed feed is acted on only after the loop, so messages the reader can still hand out are
  // delivered before the close.
  const bool ok = frames_.feed(bytes);
  WsMessage m;
  while (!closing_ && frames_.next(m)) {
    switch (m.opcode) {
      case WsOpcode::Text:
        if (web_->OnText) web_->OnText(*this, m.data);
        break;
      case WsOpcode::Ping: SendStr(webSocketFrame(WsOpcode::Pong, m.data)); break;
      case WsOpcode::Close: closeWebSocket(kWsCloseNormal); break;
      default: break;  // pongs, and binary messages the page never sends
    }
  }
  if (!ok) closeWebSocket(frames_.closeCode());
}

void WebConnection::left() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Both the session-closed and the aborted event lead here; the flag keeps OnClosed to one call.
  if (gone_) return;
  gone_ = true;
  const bool wasOpen = webSocket_;
  // Cleared before OnClosed, so inside that handler the connection is absent from webSockets() and
  // sends nothing.
  webSocket_ = false;
  if (wasOpen && web_ && web_->OnClosed) web_->OnClosed(*this);
}

void WebConnection::TriggerSessionClosed(WORD error) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  left();
  TWSocketClient::TriggerSessionClosed(error);
}

void WebConnection::TriggerAborted() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  left();
  TWSocketClient::TriggerAborted();
}

// ---- WebServer ----

WebServer::WebServer(std::string page) : page_(std::move(page)) {}

WebServer::~WebServer() {
  if (!listener_) return;
  // The connections go with the listener; none tells its closing any more.
  for (int i = 0; i < listener_->ClientCount(); ++i)
    if (auto* c = dynamic_cast<WebConnection*>(listener_->Client(i))) c->web_ = nullptr;
  listener_.reset();
}

void WebServer::start() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw Exception("No random bytes for the page token");
  static const char* const kHex = "0123456789abcdef";
  token_.clear();
  // High half first: 0xa7 gives index 10, 'a', then index 7, '7'. Sixteen bytes make 32 digits.
  for (unsigned char b : bytes) {
    token_ += kHex[b >> 4];
    token_ += kHex[b & 15];
  }
  listener_ = std::make_unique<TWSocketServer>();
  listener_->Addr = kLoopback;
  listener_->Port = "0";
  listener_->ClientFactory = [](TWSocketServer*) -> std::unique_ptr<TWSocketClient> {
    return std::make_unique<WebConnection>();
  };
  listener_->OnClientConnect = [this](TWSocketServer*, TWSocketClient* client, WORD) {
    if (auto* c = dynamic_cast<WebConnection*>(client)) accepted(*c);
  };
  listener_->Listen();
}

void WebServer::accepted(WebConnection& c) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Must be set before any request is handled, since handleRequest uses web_ without a null test.
  c.web_ = this;
  uint32_t uid = 0;
  const bool known =
      plat::loopbackPeerUid(c.GetXAddr(), c.GetXPort(), c.GetPeerAddr(), c.GetPeerPort(), &uid);
  // uid stays at its initial 0 if the lookup does not fill it, which would equal root's id, so
  // known is tested first.
  if (!known || uid != plat::currentUid()) {
    ++refusedPeers_;
    c.answer(403);
  }
}

WORD WebServer::port() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return listener_ ? listener_->GetXPort() : 0;
}

std::string WebServer::url() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return std::string("http://") + kLoopback + ":" + std::to_string(port()) + "/?token=" + token_;
}

bool WebServer::tokenMatches(std::string_view candidate) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Before start() the token is empty and would equal an empty candidate, so that case is refused.
  if (token_.empty() || candidate.size() != token_.size()) return false;
  unsigned diff = 0;
  // Differences are gathered over the full length instead of stopping at the first, so the loop's
  // length does not tell how many leading characters matched.
  for (size_t i = 0; i < token_.size(); ++i) diff |= unsigned(token_[i] ^ candidate[i]);
  return diff == 0;
}

// The pointers are borrowed from the listener. A connection that is closing stays listed until
// left() clears its flag.
std::vector<WebConnection*> WebServer::webSockets() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  std::vector<WebConnection*> out;
  if (!listener_) return out;
  for (int i = 0; i < listener_->ClientCount(); ++i)
    if (auto* c = dynamic_cast<WebConnection*>(listener_->Client(i)); c && c->isWebSocket())
      out.push_back(c);
  return out;
}

}  // namespace webui
