// The robot microphone's packet reader fed a stream in pieces whose lengths the input chooses,
// the way the microphone stream feeds it (at most 172 bytes a read, one step per read, then
// steps until it waits). Properties: the buffer never holds more than its capacity; a step
// that is not "waiting" always takes bytes off the front; a packet's payload is its length
// field less 12 and is the bytes right after its 16-byte head; a stream made only of whole
// packets gives every packet's payload back in order.
//
// Input: one byte (bit 0: the stream is the input itself; else the input's bytes are payloads
// of well-formed packets, each as long as its first byte says), then the stream source.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "plat/debug_output.h"
#include "robot/rovio_mic_packets.h"
#include "transport/receive_buffer.h"

namespace {

constexpr int32_t kCapacity = 1720;

// The reader's debug line on an insane length is not a finding.
class SilentDebugSink final : public plat::DebugSink {
 public:
  void write(const std::string&) override {}
};
constexpr size_t kRead = 172;

std::string packetOf(const std::string& sound) {
  const size_t length = sound.size() + 12;
  std::string f = "$";
  f += '\0';
  f += char(length >> 8);
  f += char(length & 0xFF);
  f += std::string(12, '\x80');
  return f + sound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool silenced = [] {
    plat::setDebugSink(std::make_shared<SilentDebugSink>());
    return true;
  }();
  (void)silenced;
  if (size < 1) return 0;
  const bool raw = data[0] & 1;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string stream;
  std::vector<std::string> sent;
  if (raw) {
    stream = input;
  } else {
    for (size_t at = 0; at < input.size();) {
      const size_t n = std::min<size_t>(uint8_t(input[at]), input.size() - at - 1);
      sent.push_back(input.substr(at + 1, n));
      stream += packetOf(sent.back());
      at += n + 1;
    }
  }

  IPtr<TReceiveBufferForClientSocket> buffer(new TReceiveBufferForClientSocket(kCapacity));
  std::vector<uint8_t> payload;
  std::vector<std::string> got;
  size_t fed = 0;
  const auto step = [&] {
    const int32_t before = buffer->getByteCount();
    const std::string front(buffer->getBuffer(), size_t(before));
    const TRovioMicStep s = takeRovioMicPacket(*buffer, kCapacity, payload);
    const int32_t after = buffer->getByteCount();
    fuzz::require(after <= before, "a step never adds bytes");
    if (s == TRovioMicStep::waiting) {
      fuzz::require(after == before && payload.empty(), "waiting takes nothing");
      return false;
    }
    fuzz::require(after < before, "a step that does not wait takes bytes");
    fuzz::require(std::string(buffer->getBuffer(), size_t(after)) == front.substr(before - after),
                  "what stays is the tail of what was there");
    if (s == TRovioMicStep::packet) {
      const size_t length = size_t(uint8_t(front[2])) << 8 | uint8_t(front[3]);
      fuzz::require(
          front[0] == '$' && payload.size() + 12 == length &&
              std::string(payload.begin(), payload.end()) == front.substr(16, length - 12),
          "a packet is its length field's bytes after the head");
      got.emplace_back(payload.begin(), payload.end());
    } else {
      fuzz::require(payload.empty(), "a resynchronisation gives no payload");
    }
    return true;
  };
  while (fed < stream.size()) {
    const size_t room = size_t(kCapacity - buffer->getByteCount());
    const size_t n = std::min({kRead, room, stream.size() - fed});
    if (n > 0) buffer->addBuffer(stream.data() + fed, int32_t(n));
    fed += n;
    fuzz::require(buffer->getByteCount() <= kCapacity, "the buffer stays within its capacity");
    step();
  }
  while (step()) {
  }
  if (!raw) {
    // Packets of 1 to 3 sound bytes are whole packets too; every one comes back, in order, but
    // a packet whose head and payload are still under 17 bytes waits at the end.
    std::vector<std::string> whole = sent;
    if (!whole.empty() && packetOf(whole.back()).size() <= 16) whole.pop_back();
    fuzz::require(got == whole, "well-formed packets come back whole and in order");
  }
  return 0;
}
