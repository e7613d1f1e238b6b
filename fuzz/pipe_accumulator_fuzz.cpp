// The receive side of a connection: a byte stream cut into chunks at points the input chooses
// must give the same frames, and the same failure, as the whole stream given in one call.
//
// Input: one byte k, then k chunk lengths (one byte each, 0 read as 1, used in turn), then
// the stream. The low bit of the first byte picks the cipher key: none (headers readable by
// the fuzzer) or the built-in pipe key.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/text/pipe_cipher.h"
#include "frame_outcome.h"
#include "fuzz_support.h"
#include "transport/pipes.h"

namespace {

std::unique_ptr<TJvVigenereCipher> cipherFor(bool withKey) {
  auto cipher = std::make_unique<TJvVigenereCipher>();
  if (withKey) cipher->setKey(DEFAULT_PIPE_KEY);
  return cipher;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t first = in.byte();
  const bool withKey = first & 1;
  const std::vector<size_t> lengths = fuzz::chunkLengths(in, (first >> 1) % 16);
  const std::string_view stream = in.rest();

  // The whole stream at once.
  fuzz::FrameOutcome whole;
  {
    TAccumulatePipeMessage acc(cipherFor(withKey));
    TDynamicPipeMessageRecordArray records;
    whole.failed =
        fuzz::raises([&] { acc.accumulateData("fuzz", int32_t(stream.size()), stream, records); });
    fuzz::collect(records, whole);
    whole.buffered = whole.failed ? 0 : acc.bufferedLength();
    if (whole.failed) fuzz::require(acc.bufferedLength() == 0, "a failure empties the accumulator");
  }

  // The same stream in chunks; after the first failure the rest still goes in.
  fuzz::FrameOutcome chunked;
  {
    TAccumulatePipeMessage acc(cipherFor(withKey));
    TDynamicPipeMessageRecordArray records;
    size_t pos = 0, turn = 0;
    while (pos < stream.size()) {
      const size_t n = lengths.empty() ? stream.size() : lengths[turn++ % lengths.size()];
      const std::string_view chunk = stream.substr(pos, n);
      pos += chunk.size();
      const bool failed =
          fuzz::raises([&] { acc.accumulateData("fuzz", int32_t(chunk.size()), chunk, records); });
      if (!chunked.failed) fuzz::collect(records, chunked);
      if (failed) {
        fuzz::require(acc.bufferedLength() == 0, "a failure empties the accumulator");
        chunked.failed = true;
      }
    }
    if (!chunked.failed) chunked.buffered = acc.bufferedLength();
  }

  fuzz::require(whole.failed == chunked.failed, "chunking changes whether the stream fails");
  fuzz::require(whole.headers.size() == chunked.headers.size(), "chunking changes the frame count");
  for (size_t i = 0; i < whole.headers.size(); ++i)
    fuzz::require(fuzz::samePairs(whole.headers[i], chunked.headers[i]),
                  "chunking changes a frame's header");
  fuzz::require(whole.bodies == chunked.bodies, "chunking changes the frames' bodies");
  fuzz::require(whole.buffered == chunked.buffered, "chunking changes what stays buffered");
  return 0;
}
