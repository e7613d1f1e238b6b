// The web face's WebSocket frame reader, as a connection's bytes arrive: the stream cut into
// reads at points the input chooses must give the same messages and the same close code as the
// whole stream in one read; every message holds what the reader promises (a text message is
// UTF-8, a control message at most 125 bytes, no message over the limit); and the messages,
// written again as frames of the same side, read back the same.
//
// Input: one byte (bit 0: the client's side, reading unmasked frames; bits 1-4: k), then k read
// lengths (one byte each, 0 read as 1, used in turn), then the stream. The message limit is 4 KiB
// so that a short input can reach it.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "webui/websocket.h"

namespace {

using webui::WebSocketReader;
using webui::WsMessage;
using webui::WsOpcode;

constexpr size_t kLimit = 4096;

struct Outcome {
  std::vector<WsMessage> messages;
  uint16_t closeCode = 0;
};

Outcome run(WebSocketReader::Side side, std::string_view stream,
            const std::vector<size_t>& lengths) {
  WebSocketReader r(side, kLimit);
  Outcome out;
  size_t at = 0, turn = 0;
  while (at < stream.size()) {
    const size_t n = lengths.empty() ? stream.size() : lengths[turn++ % lengths.size()];
    r.feed(stream.substr(at, n));
    at += n;
    WsMessage m;
    while (r.next(m)) out.messages.push_back(m);
  }
  out.closeCode = r.closeCode();
  return out;
}

bool same(const std::vector<WsMessage>& a, const std::vector<WsMessage>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].opcode != b[i].opcode || a[i].data != b[i].data) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto side = (data[0] & 1) ? WebSocketReader::Side::Client : WebSocketReader::Side::Server;
  const size_t k = (data[0] >> 1) & 0x0F;
  if (size < 1 + k) return 0;
  std::vector<size_t> lengths;
  for (size_t i = 0; i < k; ++i) lengths.push_back(data[1 + i] ? data[1 + i] : 1);
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1 + k, size - 1 - k);
  const Outcome whole = run(side, stream, {});
  const Outcome split = run(side, stream, lengths);
  fuzz::require(same(whole.messages, split.messages), "split reads give the same messages");
  fuzz::require(whole.closeCode == split.closeCode, "split reads give the same close code");
  std::string again;
  static const uint8_t mask[4] = {0xA5, 0x01, 0xFF, 0x3C};
  for (const WsMessage& m : whole.messages) {
    const bool control = uint8_t(m.opcode) >= 0x8;
    fuzz::require(!control || m.data.size() <= 125, "a control message is short");
    fuzz::require(control || m.data.size() <= kLimit, "no message over the limit");
    fuzz::require(m.opcode != WsOpcode::Text || webui::isValidUtf8(m.data), "a text is UTF-8");
    again += webui::webSocketFrame(m.opcode, m.data,
                                   side == WebSocketReader::Side::Server ? mask : nullptr);
  }
  const Outcome back = run(side, again, {});
  fuzz::require(back.closeCode == 0, "written messages read without error");
  fuzz::require(same(back.messages, whole.messages), "written messages read back the same");
  return 0;
}
