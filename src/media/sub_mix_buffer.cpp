/*
 * Keeps pending samples packed at the front of a vector whose size is the fixed capacity, with
 * count_ marking where they end. Adding writes at count_ and taking shifts the remainder down, so
 * index 0 is the oldest sample and no read or write position is needed.
 */
#include "media/sub_mix_buffer.h"

#include <algorithm>

#include "rtl/exception.h"

TSubMixBuffer::TSubMixBuffer(const TAudioFormatSimple& format, int32_t capacity)
    : format_(format), samples_(size_t(std::max<int32_t>(0, capacity)), 0.0L) {}

TDynamicExtendedArray TSubMixBuffer::takeSamples(int32_t n) {
  // A negative n takes nothing and a large one takes what is held. With 5 held and n = 2, samples
  // 2 to 4 move to 0 to 2 and the rest is zeroed.
  const int32_t taken = std::clamp<int32_t>(n, 0, count_);
  TDynamicExtendedArray out(samples_.begin(), samples_.begin() + taken);
  std::move(samples_.begin() + taken, samples_.begin() + count_, samples_.begin());
  std::fill(samples_.begin() + (count_ - taken), samples_.end(), 0.0L);
  count_ -= taken;
  return out;
}

void TSubMixBuffer::clear() {
  std::fill(samples_.begin(), samples_.end(), 0.0L);
  count_ = 0;
}

namespace {

int32_t tenSecondsOfSamples(const TAudioFormatSimple& format) {
  int32_t frameSize = 0;
  const int32_t bytes = calculateBufferSizeForDurationMS(format, 10000, frameSize);
  // Rounds up to whole frames: 10 bytes in 4-byte frames give 3. A frame size of 0 gives an empty
  // buffer.
  return frameSize > 0 ? (bytes + frameSize - 1) / frameSize : 0;
}

}  // namespace

TSubMixBufferStreaming::TSubMixBufferStreaming(const TAudioFormatSimple& format)
    : TSubMixBuffer(format, tenSecondsOfSamples(format)) {}

bool TSubMixBufferStreaming::addSamples(const TDynamicExtendedArray& samples) {
  const int32_t n = int32_t(samples.size());
  if (n > capacity())
    throw Exception("(TSubMixBufferStreaming.addSamples) Incoming data is too large for the sub mix buffer.");
  // With capacity 10, 8 held and 5 arriving, excess is 3: the oldest 3 go, 5 stay, and the count
  // ends at 10. The size check above keeps excess within count_.
  const int32_t excess = count_ + n - capacity();
  if (excess > 0) {
    std::move(samples_.begin() + excess, samples_.begin() + count_, samples_.begin());
    count_ -= excess;
  }
  std::copy(samples.begin(), samples.end(), samples_.begin() + count_);
  count_ += n;
  return excess <= 0;
}

TSubMixBufferForWaveFiles::TSubMixBufferForWaveFiles(const TAudioFormatSimple& format,
                                                     const TDynamicExtendedArray& samples)
    : TSubMixBuffer(format, int32_t(samples.size())) {
  std::copy(samples.begin(), samples.end(), samples_.begin());
  count_ = int32_t(samples.size());
}

bool TSubMixBufferForWaveFiles::addSamples(const TDynamicExtendedArray&) {
  throw Exception("(TSubMixBuffer.addSamples) You cannot add samples to a wave file based sub mix buffer.");
}
