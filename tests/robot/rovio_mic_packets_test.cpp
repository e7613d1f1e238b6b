// The microphone's packet reader over a receive buffer: a whole packet is taken with its A-law
// bytes, a part of one waits, and a stray byte or an impossible length is dropped up to the next
// "$" so that the packet after it is read whole.
#include "robot/rovio_mic_packets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "transport/receive_buffer.h"

namespace {

constexpr int32_t kCapacity = 1720;

// A frame whose length field says `length` and whose payload is `sound` (the RTP head is 12
// bytes of 0x80 .. 0x8B).
std::string frame(size_t length, const std::string& sound) {
  std::string f = "$";
  f += '\0';
  f += char(length >> 8);
  f += char(length & 0xFF);
  for (int i = 0; i < 12; ++i) f += char(0x80 + i);
  return f + sound;
}

std::string sound(size_t n, char first) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char(uint8_t(first) + i * 3);
  return s;
}

const char* stepName(TRovioMicStep s) {
  switch (s) {
    case TRovioMicStep::waiting: return "waiting";
    case TRovioMicStep::resynchronised: return "resynchronised";
    case TRovioMicStep::packet: return "packet";
  }
  return "?";
}

TEST(RovioMicPackets, OneStepAtTheFrontOfTheBuffer) {
  const std::string tone = sound(160, '\xD5');
  const std::string next = frame(172, sound(160, '\x2A'));
  struct Case {
    const char* what;
    std::string bytes;
    TRovioMicStep step;
    std::string payload;
    size_t left;               // bytes left in the buffer
    bool nextFollows = false;  // what is left is the packet `next`
  };
  const std::vector<Case> cases = {
      {"16 bytes wait", frame(172, "").substr(0, 16), TRovioMicStep::waiting, "", 16},
      {"a head and part of the sound waits", frame(172, tone.substr(0, 100)),
       TRovioMicStep::waiting, "", 116},
      {"one byte short waits", frame(172, tone.substr(0, 159)), TRovioMicStep::waiting, "", 175},
      {"a whole packet", frame(172, tone), TRovioMicStep::packet, tone, 0},
      {"a packet and the next one's start", frame(172, tone) + next.substr(0, 30),
       TRovioMicStep::packet, tone, 30},
      {"an RTP head alone", frame(12, "") + next, TRovioMicStep::packet, "", next.size(), true},
      {"a stray byte before a packet", "X" + frame(172, tone).substr(1) + next,
       TRovioMicStep::resynchronised, "", next.size(), true},
      {"no \"$\" at all", std::string(40, 'X'), TRovioMicStep::resynchronised, "", 0},
      {"a length over the buffer", frame(2000, tone) + next, TRovioMicStep::resynchronised, "",
       next.size(), true},
      {"a length the buffer just holds waits", frame(kCapacity - 4, tone), TRovioMicStep::waiting,
       "", 176},
      {"a length shorter than an RTP head", frame(11, tone) + next, TRovioMicStep::resynchronised,
       "", next.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IPtr<TReceiveBufferForClientSocket> buffer(new TReceiveBufferForClientSocket(kCapacity));
    buffer->addBuffer(c.bytes.data(), int32_t(c.bytes.size()));
    std::vector<uint8_t> payload{1, 2, 3};
    EXPECT_STREQ(stepName(takeRovioMicPacket(*buffer, kCapacity, payload)), stepName(c.step));
    EXPECT_EQ(std::string(payload.begin(), payload.end()), c.payload);
    EXPECT_EQ(size_t(buffer->getByteCount()), c.left);
    // Whatever came before, the packet after it is read whole.
    if (c.nextFollows) {
      EXPECT_EQ(takeRovioMicPacket(*buffer, kCapacity, payload), TRovioMicStep::packet);
      EXPECT_EQ(std::string(payload.begin(), payload.end()), next.substr(16));
    }
  }
}

TEST(RovioMicPackets, AnInsaneLengthIsWrittenToTheDebugOutput) {
  hubtest::DebugCapture debug;
  for (size_t length : {size_t(5000), size_t(5001), size_t(65535)}) {
    IPtr<TReceiveBufferForClientSocket> buffer(new TReceiveBufferForClientSocket(kCapacity));
    const std::string bytes = frame(length, sound(160, 'a'));
    buffer->addBuffer(bytes.data(), int32_t(bytes.size()));
    std::vector<uint8_t> payload;
    EXPECT_EQ(takeRovioMicPacket(*buffer, kCapacity, payload), TRovioMicStep::resynchronised);
  }
  EXPECT_EQ(debug.lines(), (std::vector<std::string>{"Insanely high byte count: 5001",
                                                     "Insanely high byte count: 65535"}));
}

}  // namespace
