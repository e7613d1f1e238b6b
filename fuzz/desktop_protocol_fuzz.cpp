// Fuzz target: the desktop protocol's reader, fed bytes as a peer on the broker's socket would
// send them. The first byte picks where the stream is cut in two feeds; every message read must
// encode back to a frame that reads as the same message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "plat/desktop_protocol.h"

namespace {

using plat::desktop::FrameReader;
using plat::desktop::Message;

void checkRoundTrip(const Message& m) {
  std::string frame;
  plat::desktop::appendFrame(frame, m);
  Message again;
  if (!plat::desktop::decodeBody(frame.data() + 4, frame.size() - 4, again)) std::abort();
  std::string second;
  plat::desktop::appendFrame(second, again);
  if (second != frame) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const size_t n = size - 1;
  const size_t cut = n ? data[0] % (n + 1) : 0;
  FrameReader reader;
  Message m;
  FrameReader::Result r = FrameReader::Result::NeedMore;
  for (auto [from, len] : {std::pair{size_t(0), cut}, std::pair{cut, n - cut}}) {
    reader.feed(bytes + from, len);
    while ((r = reader.next(m)) == FrameReader::Result::Message) checkRoundTrip(m);
    if (r == FrameReader::Result::Bad) break;
  }
  if (plat::desktop::decodeBody(bytes, n, m)) checkRoundTrip(m);
  return 0;
}
