#pragma once
// What the fuzz targets of the receive side compare: the frames an accumulator cut (headers and
// bodies), whether it failed and what stayed buffered; and the chunk lengths that such a target
// takes off the front of its input. Single-threaded, like every target.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "transport/pipes.h"

namespace fuzz {

struct FrameOutcome {
  std::vector<TDynamicNameVariantPairArray> headers;
  std::vector<std::string> bodies;
  bool failed = false;
  size_t buffered = 0;
};

inline void collect(const TDynamicPipeMessageRecordArray& records, FrameOutcome& out) {
  for (const TPipeMessageRecord& r : records) {
    require(r.header != nullptr, "a cut frame has a header");
    TDynamicNameVariantPairArray pairs;
    r.header->getNameVariantPairsCopy(pairs);
    out.headers.push_back(std::move(pairs));
    out.bodies.push_back(r.body);
  }
}

// Up to count lengths, one byte each, 0 read as 1.
inline std::vector<size_t> chunkLengths(Input& in, int count) {
  std::vector<size_t> lengths;
  for (; count > 0 && !in.empty(); --count) {
    const uint8_t b = in.byte();
    lengths.push_back(b ? b : 1);
  }
  return lengths;
}

}  // namespace fuzz
