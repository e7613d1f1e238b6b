#pragma once
// TSubMixBuffer: the float samples one sound routing connection holds for its listener between
// a broadcaster's arrival and the listener's next mix. The streaming kind holds 10 seconds of the
// broadcaster's sound and, when new samples do not fit, drops its oldest ones to make room (the
// rest keep their order at the front) and reports the overflow; the wave-file kind holds a whole
// wave file's samples, given when it is made, and takes no more.
//
// Threads: one thread at a time (the routing manager's lock serialises its users).
// Never: it never grows past its capacity; what it hands out is removed from its front.
#include <cstdint>
#include <vector>

#include "foundation/audio/audio_formats.h"
#include "media/audio_sample_conversions.h"
#include "rtl/object.h"

class TSubMixBuffer : public TObject {
 public:
  RTL_CLASS_NAME(TSubMixBuffer, TObject)
  ~TSubMixBuffer() override = default;

  const TAudioFormatSimple& format() const { return format_; }
  int32_t capacity() const { return int32_t(samples_.size()); }
  int32_t count() const { return count_; }

  // False when the oldest samples were dropped to make room. The wave-file kind raises
  // "(TSubMixBuffer.addSamples) You cannot add samples to a wave file based sub mix buffer.".
  virtual bool addSamples(const TDynamicExtendedArray& samples) = 0;
  // Up to n samples from the front (the rest move to the front, the tail is zeroed).
  TDynamicExtendedArray takeSamples(int32_t n);
  void clear();

 protected:
  TSubMixBuffer(const TAudioFormatSimple& format, int32_t capacity);

  TAudioFormatSimple format_;
  std::vector<long double> samples_;
  int32_t count_ = 0;
};

class TSubMixBufferStreaming final : public TSubMixBuffer {
 public:
  RTL_CLASS_NAME(TSubMixBufferStreaming, TSubMixBuffer)
  // Ten seconds of the format: ⌈calculateBufferSizeForDurationMS(format, 10000) ÷ frame size⌉.
  explicit TSubMixBufferStreaming(const TAudioFormatSimple& format);

  // More samples than the whole buffer raise "(TSubMixBufferStreaming.addSamples) Incoming data
  // is too large for the sub mix buffer." and leave it unchanged.
  bool addSamples(const TDynamicExtendedArray& samples) override;
};

class TSubMixBufferForWaveFiles final : public TSubMixBuffer {
 public:
  RTL_CLASS_NAME(TSubMixBufferForWaveFiles, TSubMixBuffer)
  TSubMixBufferForWaveFiles(const TAudioFormatSimple& format, const TDynamicExtendedArray& samples);

  bool addSamples(const TDynamicExtendedArray& samples) override;
};
