/*
 * Computes the handshake answer, writes frames and turns a received byte stream into messages. In
 * the reader, feed() appends bytes to buffer_, cuts off one complete frame at a time, unmasks it
 * and hands it to frame(), which queues control frames at once and gathers data frames in message_
 * until one has FIN set. Finished messages wait in ready_ until next() takes them. The first
 * failure sets closeCode_, and from then on feed() refuses all input.
 */
#include "webui/websocket.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace webui {

namespace {

constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

std::string base64(const unsigned char* data, size_t len) {
  // Every started group of 3 bytes gives 4 characters: the 20-byte SHA-1 digest gives 4 * (22 / 3)
  // = 28. EVP_EncodeBlock also writes a NUL after the text, which falls on the string's own
  // terminator.
  std::string out(4 * ((len + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, int(len));
  out.resize(size_t(n));
  return out;
}

}  // namespace

std::string webSocketAccept(std::string_view key) {
  std::string text(key);
  text += kGuid;
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  return base64(digest, sizeof digest);
}

bool isWebSocketKey(std::string_view key) {
  if (key.size() != 24 || key.substr(22) != "==") return false;
  unsigned char out[18];
  // EVP_DecodeBlock counts padding as decoded zero bytes, so 24 characters ending in "==" give 18,
  // not 16; out needs room for all 18.
  return EVP_DecodeBlock(out, reinterpret_cast<const unsigned char*>(key.data()), 24) == 18;
}

std::string webSocketFrame(WsOpcode opcode, std::string_view payload, const uint8_t* mask) {
  std::string f;
  // The longest header is 2 bytes, 8 of extended length and 4 of mask: 14.
  f.reserve(payload.size() + 14);
  f += char(0x80 | uint8_t(opcode));
  const uint8_t maskBit = mask ? 0x80 : 0;
  const uint64_t len = payload.size();
  // Picks the shortest length form, big-endian; feed() refuses a longer one. A payload of 300
  // bytes gives 126, then 0x01 and 0x2C.
  if (len < 126) {
    f += char(maskBit | len);
  } else if (len <= 0xFFFF) {
    f += char(maskBit | 126);
    f += char(len >> 8);
    f += char(len & 0xFF);
  } else {
    f += char(maskBit | 127);
    for (int shift = 56; shift >= 0; shift -= 8) f += char((len >> shift) & 0xFF);
  }
  if (!mask) {
    f += payload;
    return f;
  }
  f.append(reinterpret_cast<const char*>(mask), 4);
  for (size_t i = 0; i < payload.size(); ++i) f += char(uint8_t(payload[i]) ^ mask[i % 4]);
  return f;
}

std::string webSocketClosePayload(uint16_t code, std::string_view reason) {
  std::string p;
  p += char(code >> 8);
  p += char(code & 0xFF);
  p += reason;
  return p;
}

bool isValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t c = uint8_t(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int extra;
    uint32_t cp, min;
    if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07, min = 0x10000;
    } else {
      return false;
    }
    if (i + size_t(extra) >= bytes.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const uint8_t cc = uint8_t(bytes[i + size_t(k)]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Each form has a smallest code point it may carry: C0 80 decodes to 0, below 0x80, and is
    // refused as overlong, while E2 82 AC gives 0x20AC, above 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += size_t(extra) + 1;
  }
  return true;
}

bool isSendableCloseCode(uint16_t code) {
  if (code >= 3000) return code <= 4999;  // registered and private codes
  // The protocol's own: 1004 is reserved, 1005 and 1006 stand for "no code" and "no close
  // frame" and 1015 for a failed TLS handshake, none of them ever in a frame.
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014);
}

// The first code stays. Messages already in ready_ are kept, so next() can still deliver what was
// completed before the failure.
bool WebSocketReader::fail(uint16_t code) {
  if (!closeCode_) closeCode_ = code;
  buffer_.clear();
  message_.clear();
  return false;
}

bool WebSocketReader::feed(std::string_view bytes) {
  if (failed()) return false;
  buffer_.append(bytes);
  for (;;) {
    // An incomplete frame stays in buffer_, and the next feed() parses its header again from the
    // first byte.
    if (buffer_.size() < 2) return true;
    const uint8_t b0 = uint8_t(buffer_[0]), b1 = uint8_t(buffer_[1]);
    const bool masked = (b1 & 0x80) != 0;
    if (masked != (side_ == Side::Server)) return fail(kWsCloseProtocolError);
    uint64_t len = b1 & 0x7F;
    size_t at = 2;
    if (len == 126) {
      if (buffer_.size() < 4) return true;
      len = (uint64_t(uint8_t(buffer_[2])) << 8) | uint8_t(buffer_[3]);
      if (len < 126) return fail(kWsCloseProtocolError);  // not the shortest form
      at = 4;
    } else if (len == 127) {
      if (buffer_.size() < 10) return true;
      len = 0;
      for (size_t k = 2; k < 10; ++k) len = (len << 8) | uint8_t(buffer_[k]);
      if (len >> 63) return fail(kWsCloseProtocolError);
      if (len <= 0xFFFF) return fail(kWsCloseProtocolError);
      at = 10;
    }
    // Checked before waiting for the payload, so a huge length is refused at once.
    const bool control = (b0 & 0x08) != 0;
    if (control && len > 125) return fail(kWsCloseProtocolError);
    // message_ holds the fragments gathered so far, so the limit applies to the joined message and
    // not to each frame.
    if (!control && len + message_.size() > maxMessage_) return fail(kWsCloseTooBig);
    const size_t maskAt = at;
    if (masked) at += 4;
    if (buffer_.size() < at || buffer_.size() - at < len) return true;
    std::string payload = buffer_.substr(at, size_t(len));
    if (masked)
      for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = char(uint8_t(payload[i]) ^ uint8_t(buffer_[maskAt + i % 4]));
    // Erased only after unmasking, which reads the mask from buffer_.
    buffer_.erase(0, at + size_t(len));
    if (!frame(b0, std::move(payload))) return false;
  }
}

bool WebSocketReader::frame(uint8_t first, std::string payload) {
  if (first & 0x70) return fail(kWsCloseProtocolError);  // no extension was agreed
  const bool fin = (first & 0x80) != 0;
  const uint8_t op = first & 0x0F;
  switch (op) {
    case uint8_t(WsOpcode::Close):
    case uint8_t(WsOpcode::Ping):
    case uint8_t(WsOpcode::Pong): {
      // Control frames leave message_ and inMessage_ alone, so one may arrive between the
      // fragments of a message.
      if (!fin) return fail(kWsCloseProtocolError);
      if (op == uint8_t(WsOpcode::Close)) {
        if (payload.size() == 1) return fail(kWsCloseProtocolError);
        if (payload.size() >= 2 &&
            !isSendableCloseCode(uint16_t((uint8_t(payload[0]) << 8) | uint8_t(payload[1]))))
          return fail(kWsCloseProtocolError);
        if (payload.size() > 2 && !isValidUtf8(std::string_view(payload).substr(2)))
          return fail(kWsCloseInvalidData);
      }
      ready_.push_back({WsOpcode(op), std::move(payload)});
      return true;
    }
    case uint8_t(WsOpcode::Text):
    case uint8_t(WsOpcode::Binary):
      if (inMessage_) return fail(kWsCloseProtocolError);
      messageOpcode_ = WsOpcode(op);
      message_ = std::move(payload);
      inMessage_ = true;
      break;
    case uint8_t(WsOpcode::Continuation):
      if (!inMessage_) return fail(kWsCloseProtocolError);
      message_ += payload;
      break;
    default: return fail(kWsCloseProtocolError);
  }
  if (!fin) return true;
  inMessage_ = false;
  // Checked on the joined text because a character may be split between two fragments.
  if (messageOpcode_ == WsOpcode::Text && !isValidUtf8(message_)) return fail(kWsCloseInvalidData);
  ready_.push_back({messageOpcode_, std::move(message_)});
  // A moved-from string has an unspecified value, and feed() counts message_.size() against the
  // limit of the next message.
  message_.clear();
  return true;
}

bool WebSocketReader::next(WsMessage& message) {
  if (ready_.empty()) return false;
  message = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

}  // namespace webui
