// The read side of the application streams: READ data of several streams, cut into pieces at
// points the input chooses and interleaved across the streams, must give on each stream the
// frames, and the failure, that the stream's bytes give to one accumulator in one call. The
// streams keep their partial frames apart, and a failure on one leaves the others' alone.
//
// Input: one byte (bits 0-1: streams - 1; bits 2-5: k), then k piece lengths (one byte each, 0
// read as 1, used in turn), then the bytes. Piece j of the bytes goes to stream j mod streams.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/text/pipe_cipher.h"
#include "frame_outcome.h"
#include "fuzz_support.h"
#include "skype/skype_connection_collection.h"
#include "transport/pipes.h"

namespace {

TSkypeApplicationStreamIDRec streamNumber(size_t i) {
  TSkypeApplicationStreamIDRec s;
  s.applicationName = "voxhub";
  s.partnerHandle = i % 2 ? "Pilot\xE9" : "server";
  s.streamNumber = int32_t(i + 1);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t first = in.byte();
  const size_t streams = size_t(first & 3) + 1;
  const std::vector<size_t> lengths = fuzz::chunkLengths(in, (first >> 2) % 16);
  const std::string_view bytes = in.rest();

  TSkypeStreamConnections connections;
  for (size_t i = 0; i < streams; ++i) connections.addConnection(streamNumber(i));
  std::vector<std::string> perStream(streams);
  std::vector<fuzz::FrameOutcome> chunked(streams);
  size_t pos = 0, turn = 0;
  while (pos < bytes.size()) {
    const size_t n = lengths.empty() ? bytes.size() : lengths[turn % lengths.size()];
    const std::string piece(bytes.substr(pos, n));
    pos += piece.size();
    const size_t s = turn++ % streams;
    perStream[s] += piece;
    TDynamicPipeMessageRecordArray records;
    const bool failed =
        fuzz::raises([&] { connections.accumulateInput(streamNumber(s), piece, records); });
    if (!chunked[s].failed) fuzz::collect(records, chunked[s]);
    if (failed) {
      fuzz::require(connections.findConnection(skypeStreamIDToString(streamNumber(s)))
                            ->accumulator()
                            .bufferedLength() == 0,
                    "a failure empties the stream's accumulator");
      chunked[s].failed = true;
    }
  }

  for (size_t s = 0; s < streams; ++s) {
    fuzz::FrameOutcome whole;
    TAccumulatePipeMessage acc;
    TDynamicPipeMessageRecordArray records;
    const std::string& all = perStream[s];
    whole.failed =
        fuzz::raises([&] { acc.accumulateData("fuzz", int32_t(all.size()), all, records); });
    fuzz::collect(records, whole);
    fuzz::require(whole.failed == chunked[s].failed, "the pieces change whether a stream fails");
    fuzz::require(whole.headers.size() == chunked[s].headers.size(),
                  "the pieces change a stream's frame count");
    for (size_t i = 0; i < whole.headers.size(); ++i)
      fuzz::require(fuzz::samePairs(whole.headers[i], chunked[s].headers[i]),
                    "the pieces change a frame's header");
    fuzz::require(whole.bodies == chunked[s].bodies, "the pieces change a stream's bodies");
    if (!whole.failed)
      fuzz::require(connections.findConnection(skypeStreamIDToString(streamNumber(s)))
                            ->accumulator()
                            .bufferedLength() == acc.bufferedLength(),
                    "the pieces change what a stream keeps buffered");
  }
  return 0;
}
