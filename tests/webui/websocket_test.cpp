/*
 * Checks the WebSocket layer from both ends: the handshake key, the frames it writes, and the
 * reader that turns received bytes back into messages. Streams are mostly built with the code's
 * own frame writer under one fixed mask, and spelled out byte by byte where the writer cannot
 * supply the needed shape. They go through feed(), after which next() hands out finished messages
 * or closeCode() tells why the stream was refused. Each case makes its own reader, because a
 * refusal stays with the reader that met it.
 */
#include "webui/websocket.h"

#include <gtest/gtest.h>

using namespace webui;

namespace {

// Hand-written frames below repeat these four bytes as literals, so a change here must be made
// there too.
const uint8_t kMask[4] = {0x37, 0xFA, 0x21, 0x3D};

// Appends byte by byte, so zero bytes survive; a plain string literal converted to std::string
// would end at the first one.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += char(b);
  return s;
}

TEST(WebSocketTest, TheAcceptKeyIsTheProtocolsOwnExample) {
  EXPECT_EQ(webSocketAccept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  // 24 characters with two padding signs decode to 16 bytes, the nonce size the protocol asks for.
  EXPECT_TRUE(isWebSocketKey("dGhlIHNhbXBsZSBub25jZQ=="));
  EXPECT_FALSE(isWebSocketKey("dGhlIHNhbXBsZSBub25j"));      // 12 bytes
  EXPECT_FALSE(isWebSocketKey("dGhlIHNhbXBsZSBub25jZQ=!"));  // not Base64
  EXPECT_FALSE(isWebSocketKey("dGhlIHNhbXBsZSBub25jZQQQ"));  // 18 bytes
}

TEST(WebSocketTest, FramesHaveTheShortestLengthForm) {
  // The protocol's examples: an unmasked and a masked "Hello".
  EXPECT_EQ(webSocketFrame(WsOpcode::Text, "Hello"), bytes({0x81, 0x05, 'H', 'e', 'l', 'l', 'o'}));
  // The second byte is the mask bit plus the length, 0x80 | 5. The key repeats every four bytes:
  // 'H' ^ 0x37 is 0x7f, and the fifth byte starts over with 'o' ^ 0x37, 0x58.
  EXPECT_EQ(webSocketFrame(WsOpcode::Text, "Hello", kMask),
            bytes({0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58}));
  // 126 is the first size beyond the 7-bit form: that field then holds the marker 126, and the
  // size follows in two bytes, high byte first.
  const std::string f126 = webSocketFrame(WsOpcode::Binary, std::string(126, 'x'));
  EXPECT_EQ(f126.substr(0, 4), bytes({0x82, 126, 0x00, 126}));
  EXPECT_EQ(f126.size(), 4u + 126);
  // 65536 is the first size that two bytes cannot hold, so the marker 127 and eight length bytes
  // follow.
  const std::string f64k = webSocketFrame(WsOpcode::Binary, std::string(65536, 'x'));
  EXPECT_EQ(f64k.substr(0, 10), bytes({0x82, 127, 0, 0, 0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(webSocketClosePayload(1002, "x"), bytes({0x03, 0xEA, 'x'}));
}

TEST(WebSocketTest, TheReaderJoinsFragmentsAroundControlFramesAtAnySplit) {
  std::string stream = webSocketFrame(WsOpcode::Text, "caf\xc3\xa9 one", kMask);
  // "two" in two fragments with a ping between them, then a close.
  stream += bytes({0x01, 0x82, 0x37, 0xfa, 0x21, 0x3d, 't' ^ 0x37, 'w' ^ 0xfa});
  stream += webSocketFrame(WsOpcode::Ping, "p", kMask);
  // Masking restarts with the key's first byte in every frame, so 'o' pairs with 0x37 although it
  // is the third letter of the message.
  stream += bytes({0x80, 0x81, 0x37, 0xfa, 0x21, 0x3d, 'o' ^ 0x37});
  stream += webSocketFrame(WsOpcode::Binary, std::string(70000, '\x80'), kMask);
  stream += webSocketFrame(WsOpcode::Close, webSocketClosePayload(1000), kMask);
  // A split of 1 cuts inside headers, lengths, mask keys and the two-byte é; the last split feeds
  // everything at once.
  for (size_t split : {size_t(1), size_t(2), size_t(7), size_t(1000), stream.size()}) {
    WebSocketReader r(WebSocketReader::Side::Server);
    for (size_t at = 0; at < stream.size(); at += split)
      ASSERT_TRUE(r.feed(stream.substr(at, split))) << split;
    std::vector<WsMessage> got;
    WsMessage m;
    while (r.next(m)) got.push_back(m);
    // Six frames give five messages. The ping comes before "two", which is complete only with its
    // last fragment.
    ASSERT_EQ(got.size(), 5u) << split;
    EXPECT_EQ(got[0].data, "caf\xc3\xa9 one");
    EXPECT_EQ(got[1].opcode, WsOpcode::Ping);
    EXPECT_EQ(got[2].opcode, WsOpcode::Text);
    EXPECT_EQ(got[2].data, "two");
    EXPECT_EQ(got[3].opcode, WsOpcode::Binary);
    EXPECT_EQ(got[3].data, std::string(70000, '\x80'));
    EXPECT_EQ(got[4].opcode, WsOpcode::Close);
  }
}

struct BadStream {
  const char* what;
  std::string bytes;
  uint16_t code;
};

TEST(WebSocketTest, TheReaderRefusesBrokenStreamsWithTheirCloseCode) {
  // The key completes a masked frame with no payload, so such a case can fail only for the fault
  // it names.
  const std::string m = bytes({0x37, 0xfa, 0x21, 0x3d});
  const BadStream cases[] = {
      {"an unmasked client frame", bytes({0x81, 0x01, 'a'}), kWsCloseProtocolError},
      {"a reserved bit", bytes({0xC1, 0x80}) + m, kWsCloseProtocolError},
      {"an unknown opcode", bytes({0x83, 0x80}) + m, kWsCloseProtocolError},
      {"an unknown control opcode", bytes({0x8B, 0x80}) + m, kWsCloseProtocolError},
      {"a continuation without a start", bytes({0x80, 0x80}) + m, kWsCloseProtocolError},
      {"a new message inside a fragmented one", bytes({0x01, 0x80}) + m + bytes({0x81, 0x80}) + m,
       kWsCloseProtocolError},
      {"a fragmented ping", bytes({0x09, 0x80}) + m, kWsCloseProtocolError},
      {"a ping longer than 125", bytes({0x89, 0xFE, 0x00, 0x7E}) + m + std::string(126, 'a'),
       kWsCloseProtocolError},
      {"a close with one byte", bytes({0x88, 0x81}) + m + "a", kWsCloseProtocolError},
      {"a long length for a short payload", bytes({0x81, 0xFE, 0x00, 0x05}), kWsCloseProtocolError},
      {"a 64-bit length for a 16-bit one", bytes({0x81, 0xFF, 0, 0, 0, 0, 0, 0, 0x01, 0x00}),
       kWsCloseProtocolError},
      {"the top bit of a 64-bit length", bytes({0x81, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}),
       kWsCloseProtocolError},
      {"a message over the limit", bytes({0x82, 0xFF, 0, 0, 0, 0, 0x7F, 0, 0, 0}), kWsCloseTooBig},
      {"a text that is no UTF-8", webSocketFrame(WsOpcode::Text, "\x80", kMask),
       kWsCloseInvalidData},
      {"a text cut inside a character", webSocketFrame(WsOpcode::Text, "\xc3", kMask),
       kWsCloseInvalidData},
      {"a close reason that is no UTF-8",
       webSocketFrame(WsOpcode::Close, webSocketClosePayload(1000, "\xff"), kMask),
       kWsCloseInvalidData},
  };
  for (const auto& c : cases) {
    WebSocketReader r(WebSocketReader::Side::Server);
    EXPECT_FALSE(r.feed(c.bytes)) << c.what;
    EXPECT_EQ(r.closeCode(), c.code) << c.what;
    // A refusal is final: even a well-formed frame is turned down afterwards.
    EXPECT_FALSE(r.feed(webSocketFrame(WsOpcode::Text, "a", kMask))) << c.what << ": read on";
  }
  WebSocketReader client(WebSocketReader::Side::Client);
  EXPECT_FALSE(client.feed(webSocketFrame(WsOpcode::Text, "a", kMask)));  // servers never mask
}

// A close frame's code: those no endpoint may send end the stream as a protocol error; the others
// come through as the close they are.
TEST(WebSocketTest, ACloseWithACodeNoEndpointMaySendIsAProtocolError) {
  struct Case {
    uint16_t code;
    bool sendable;
  };
  // Holds both sides of the range edges (999 and 1000, 2999 and 3000, 4999 and 5000) and the
  // reserved codes among the valid ones, such as 1005.
  const Case cases[] = {
      {0, false},    {999, false},  {1000, true},  {1001, true},  {1002, true},
      {1003, true},  {1004, false}, {1005, false}, {1006, false}, {1007, true},
      {1011, true},  {1014, true},  {1015, false}, {1016, false}, {2000, false},
      {2999, false}, {3000, true},  {4999, true},  {5000, false}, {65535, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    WebSocketReader r(WebSocketReader::Side::Server);
    const bool fed = r.feed(webSocketFrame(WsOpcode::Close, webSocketClosePayload(c.code), kMask));
    EXPECT_EQ(fed, c.sendable);
    WsMessage m;
    if (c.sendable) {
      ASSERT_TRUE(r.next(m));
      EXPECT_EQ(m.opcode, WsOpcode::Close);
    } else {
      EXPECT_EQ(r.closeCode(), kWsCloseProtocolError);
      // The refused close must not be queued as a message either.
      EXPECT_FALSE(r.next(m));
    }
  }
  // A close without a code is a plain close.
  WebSocketReader bare(WebSocketReader::Side::Server);
  EXPECT_TRUE(bare.feed(webSocketFrame(WsOpcode::Close, "", kMask)));
}

// The refused sequences are overlong forms of '/', the surrogate U+D800, U+110000 just past the
// last code point, a character cut short, and a byte UTF-8 never uses.
TEST(WebSocketTest, Utf8IsCheckedStrictly) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"plain", true},         {"\xc3\xa9", true},
      {"\xe2\x82\xac", true},  {"\xf0\x9f\x98\x80", true},
      {"\xc0\xaf", false},     {"\xe0\x80\xaf", false},
      {"\xed\xa0\x80", false}, {"\xf4\x90\x80\x80", false},
      {"\xe2\x82", false},     {"\xff", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
}

}  // namespace
