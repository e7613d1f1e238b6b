/*
 * These tests turn messages into frames and back: appendFrame() writes a 4-byte length and a body,
 * FrameReader cuts a byte stream into messages, and decodeBody() reads one body alone. Messages
 * are compared by encoding them again and comparing the bytes. Damaged frames are made from a good
 * one by changing single bytes at known offsets. They must be refused for good, whereas a frame
 * that is merely incomplete must be waited for.
 */
#include "plat/desktop_protocol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using plat::desktop::appendFrame;
using plat::desktop::decodeBody;
using plat::desktop::FrameReader;
using plat::desktop::Message;
using plat::desktop::Op;

// Offsets in a frame body (after the 4-byte length).
constexpr size_t kOpAt = 0;
// Offsets count from the start of the body, so they must be changed together with the frame
// layout. Status and kind take one byte each; eight more bytes lie between the kind and the length
// of the first text.
constexpr size_t kStatusAt = 57;
constexpr size_t kKindAt = 58;
constexpr size_t kText1LengthAt = 67;

// Gives the fields values that a narrow or signed conversion would damage: all bits set, the top
// bit alone, the smallest 64-bit number, and texts with NULs and bytes above 0x7F. One window has
// empty texts, the other has not.
Message fullMessage() {
  Message m;
  m.op = Op::Sent;
  m.id = ~0ull;
  m.hwnd = (uint64_t(4242) << 32) | 7;
  m.pid = 4242;
  m.tid = 0xFFFFFFFFu;
  m.msg = 0xC001;
  m.flags = 2;
  m.wParam = 1ull << 63;
  m.lParam = -12;
  m.result = INT64_MIN;
  m.status = plat::desktop::SendStatus::NoWindow;
  m.dataKind = plat::desktop::DataKind::CopyData;
  m.dwData = 42;
  m.text1 = "TForm\xe9\x80";
  m.text2 = std::string("caf\xe9 \xff\0end", 10);
  m.data = std::string("\0\x01\x80\xfe\r\n", 6);
  m.windows = {{1, 2, 3, "TMain", "Main \x93quoted\x94"}, {4, 5, 6, "", ""}};
  return m;
}

// Equal frames mean equal fields.
std::string frameOf(const Message& m) {
  std::string f;
  appendFrame(f, m);
  return f;
}

TEST(DesktopProtocol, AMessageComesThroughWholeEvenByteByByte) {
  const std::string frame = frameOf(fullMessage());
  // A default message follows the full one, so the reader must also find the border between two
  // frames and carry nothing over into the second.
  const std::string two = frame + frameOf(Message{});
  FrameReader r;
  Message out;
  std::string got;
  for (char c : two) {
    r.feed(&c, 1);
    // After each single byte the reader is drained until it asks for more, so `got` collects every
    // message as soon as it is complete.
    FrameReader::Result res;
    while ((res = r.next(out)) == FrameReader::Result::Message) got += frameOf(out);
    ASSERT_EQ(res, FrameReader::Result::NeedMore);
  }
  EXPECT_EQ(got, two);
  EXPECT_TRUE(r.empty());
}

TEST(DesktopProtocol, MalformedFramesAreRefused) {
  const std::string good = frameOf(Message{});
  auto withByte = [&](size_t bodyOffset, char v) {
    std::string f = good;
    // Skips the 4-byte length, so callers can give offsets within the body.
    f[4 + bodyOffset] = v;
    return f;
  };
  auto withLength = [](std::string f, uint32_t len) {
    // The length is stored with its lowest byte first: 300, for example, is written as 2C 01 00
    // 00.
    for (int i = 0; i < 4; ++i) f[i] = char((len >> (8 * i)) & 0xFF);
    return f;
  };
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"an empty body", std::string(4, '\0')},
      {"no operation", withByte(kOpAt, 0)},
      {"an operation past the process's ones",
       withByte(kOpAt, char(uint8_t(Op::ClipboardGet) + 1))},
      {"an operation before the broker's ones", withByte(kOpAt, 63)},
      {"an operation past the broker's ones", withByte(kOpAt, char(uint8_t(Op::Clipboard) + 1))},
      {"an unknown send status", withByte(kStatusAt, 3)},
      {"an unknown data kind", withByte(kKindAt, 3)},
      {"a text longer than the frame", withByte(kText1LengthAt, 0x7F)},
      {"a text length near 4 GiB", withByte(kText1LengthAt + 3, char(0xFF))},
      {"more windows than the frame holds", withByte(good.size() - 4 - 4, 1)},
      {"a byte after the message", withLength(good + "x", uint32_t(good.size() - 4 + 1))},
      {"a body cut short", withLength(good.substr(0, good.size() - 1), uint32_t(good.size() - 5))},
      {"a frame longer than allowed", withLength(good, plat::desktop::kMaxFrameBytes + 1)},
  };
  // The cases with a changed length keep it in step with the bytes present, except for the one
  // over the limit, so the body itself has to be found wrong. In the window case the last four
  // body bytes are the count, and a 1 there promises a window that does not follow. In the 4 GiB
  // case the highest length byte is 0xFF, a value that can overflow a careless sum of offset and
  // length.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameReader r;
    r.feed(c.bytes.data(), c.bytes.size());
    Message out;
    // A marker value: a refused frame must not leave half-read fields in the caller's message.
    out.id = 77;
    EXPECT_EQ(r.next(out), FrameReader::Result::Bad);
    EXPECT_EQ(out.id, 77u);  // left as it was
    // The stream stays refused, whatever follows.
    r.feed(good.data(), good.size());
    // After a bad frame the reader cannot know where the next one starts, so even a good frame is
    // refused.
    EXPECT_EQ(r.next(out), FrameReader::Result::Bad);
  }
}

TEST(DesktopProtocol, AnIncompleteFrameWaitsForTheRest) {
  const std::string frame = frameOf(fullMessage());
  // The cuts leave nothing, part of the length, the length alone, and all but the last byte.
  for (size_t cut : {size_t(0), size_t(3), size_t(4), frame.size() - 1}) {
    SCOPED_TRACE(cut);
    FrameReader r;
    r.feed(frame.data(), cut);
    Message out;
    EXPECT_EQ(r.next(out), FrameReader::Result::NeedMore);
    r.feed(frame.data() + cut, frame.size() - cut);
    ASSERT_EQ(r.next(out), FrameReader::Result::Message);
    EXPECT_EQ(frameOf(out), frame);
  }
  // A length at the limit is waited for, not refused.
  std::string big(4, '\0');
  for (int i = 0; i < 4; ++i) big[i] = char((plat::desktop::kMaxFrameBytes >> (8 * i)) & 0xFF);
  FrameReader r;
  r.feed(big.data(), big.size());
  Message out;
  // Only the length has arrived, so asking for more shows that the limit itself is allowed; one
  // more is refused in the test above.
  EXPECT_EQ(r.next(out), FrameReader::Result::NeedMore);
}

TEST(DesktopProtocol, ABodyDecodesAloneAndRefusesTruncation) {
  const std::string frame = frameOf(fullMessage());
  const std::string body = frame.substr(4);
  Message out;
  ASSERT_TRUE(decodeBody(body.data(), body.size(), out));
  EXPECT_EQ(frameOf(out), frame);
  // Every shorter piece of the body, the empty one included, must be refused, so no field may be
  // taken as optional at the end.
  for (size_t n = 0; n < body.size(); ++n) EXPECT_FALSE(decodeBody(body.data(), n, out)) << n;
}

}  // namespace
