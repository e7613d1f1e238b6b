#pragma once
// The WebSocket protocol's own parts: the handshake's accept key, frames written, and the frame
// reader that turns a connection's bytes into whole messages (fragments joined, control frames
// checked). Any thread (one reader per connection); nothing here raises: a stream the reader
// cannot take gives the close code to end the connection with.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace webui {

enum class WsOpcode : uint8_t {
  Continuation = 0x0,
  Text = 0x1,
  Binary = 0x2,
  Close = 0x8,
  Ping = 0x9,
  Pong = 0xA,
};

// Close codes.
inline constexpr uint16_t kWsCloseNormal = 1000;
inline constexpr uint16_t kWsCloseProtocolError = 1002;
inline constexpr uint16_t kWsCloseInvalidData = 1007;
inline constexpr uint16_t kWsCloseTooBig = 1009;

// Sec-WebSocket-Accept for a Sec-WebSocket-Key: Base64 of the SHA-1 of the key and the
// protocol's fixed GUID.
std::string webSocketAccept(std::string_view key);
// True when the key is the Base64 text of 16 bytes, as the handshake asks.
bool isWebSocketKey(std::string_view key);

// One whole frame (FIN set). A server's frames go unmasked (mask nullptr); a client's carry the
// four mask bytes.
std::string webSocketFrame(WsOpcode opcode, std::string_view payload,
                           const uint8_t* mask = nullptr);
// A close frame's payload: the code and an optional reason.
std::string webSocketClosePayload(uint16_t code, std::string_view reason = {});

struct WsMessage {
  WsOpcode opcode = WsOpcode::Text;  // Text, Binary, Close, Ping or Pong
  std::string data;
};

class WebSocketReader {
 public:
  // A server reads masked frames from its clients; a client unmasked ones from its server.
  enum class Side { Server, Client };
  static constexpr size_t kDefaultMaxMessage = 1 << 20;

  explicit WebSocketReader(Side side, size_t maxMessage = kDefaultMaxMessage)
      : side_(side), maxMessage_(maxMessage) {}

  // Takes bytes; whole messages queue for next(). False once the stream is broken: closeCode()
  // tells why (protocol error, a close code no endpoint may send included; invalid UTF-8 in a
  // text message or a close reason; a message too big) and nothing more is read.
  bool feed(std::string_view bytes);
  bool next(WsMessage& message);
  bool failed() const { return closeCode_ != 0; }
  uint16_t closeCode() const { return closeCode_; }

 private:
  bool fail(uint16_t code);
  bool frame(uint8_t first, std::string payload);

  Side side_;
  size_t maxMessage_;
  std::string buffer_;
  std::deque<WsMessage> ready_;
  bool inMessage_ = false;  // a fragmented message has begun
  WsOpcode messageOpcode_ = WsOpcode::Text;
  std::string message_;
  uint16_t closeCode_ = 0;
};

// True when an endpoint may send this close code: 1000-1003, 1007-1014, 3000-4999. A close frame
// with another code is a protocol error.
bool isSendableCloseCode(uint16_t code);
// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool isValidUtf8(std::string_view bytes);

}  // namespace webui
