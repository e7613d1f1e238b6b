/*
 * Builds the two ends of a sound route and the connection that joins them. A broadcaster makes the
 * sub-mix buffer that suits its kind, and each connection holds one of its own, so listeners of
 * the same source draw on it independently. Samples leave that buffer by duration, and are
 * resampled only when the two rates differ.
 */
#include "media/audio_connection.h"

#include <cmath>

#include "rtl/exception.h"

TAudioElement::TAudioElement(const std::string& id, const TAudioFormatSimple& format,
                             TDevice* device)
    : id_(id), format_(format), device_(device) {}

std::unique_ptr<TSubMixBuffer> TAudioBroadcasterStreaming::makeSubMixBuffer() const {
  return std::make_unique<TSubMixBufferStreaming>(format());
}

// Passes no device, so a wave file always counts as ready.
TAudioBroadcasterWaveFile::TAudioBroadcasterWaveFile(const std::string& id,
                                                     const TAudioFormatSimple& format,
                                                     TDynamicExtendedArray samples)
    : TAudioBroadcaster(id, format, nullptr), samples_(std::move(samples)) {}

std::unique_ptr<TSubMixBuffer> TAudioBroadcasterWaveFile::makeSubMixBuffer() const {
  return std::make_unique<TSubMixBufferForWaveFiles>(format(), samples_);
}

namespace {

int32_t queueBufferBytes(const TAudioFormatSimple& format, int32_t milliseconds) {
  int32_t frameSize = 0;
  return calculateBufferSizeForDurationMS(format, milliseconds, frameSize);
}

bool convertible(const TAudioFormatSimple& from, const TAudioFormatSimple& to) {
  auto pcm16mono = [](const TAudioFormatSimple& f) {
    return f.numChannels == 1 && f.bitsPerSample == 16 && f.sampleRate > 0;
  };
  // The rates are known to be positive before the divisions below, so neither can divide by zero.
  // 16000 to 8000 passes by the first quotient, 8000 to 16000 by the second.
  if (!pcm16mono(from) || !pcm16mono(to)) return false;
  return from.sampleRate == to.sampleRate || from.sampleRate / to.sampleRate == 2 ||
         to.sampleRate / from.sampleRate == 2;
}

}  // namespace

TAudioListener::TAudioListener(const std::string& id, const TAudioFormatSimple& format,
                               TDevice* device, int32_t queueSlots, int32_t bufferMilliseconds)
    : TAudioElement(id, format, device),
      queue_(std::make_unique<TAudioQueue>(queueSlots, queueBufferBytes(format, bufferMilliseconds))),
      subscribers_("TAudioListener") {}

TAudioConnection::TAudioConnection(TAudioBroadcaster* broadcaster, TAudioListener* listener)
    : broadcaster_(broadcaster), listener_(listener), resample_(1, 16) {
  // Checked before the counts go up, so a refused pair leaves both ends unchanged.
  if (!convertible(broadcaster->format(), listener->format()))
    throw Exception("(TAudioConnection.Create) The broadcaster's format (" +
                    audioFormatToString(broadcaster->format()) +
                    ") cannot be converted to the listener's format (" +
                    audioFormatToString(listener->format()) + ").");
  subMix_ = broadcaster->makeSubMixBuffer();
  ++broadcaster->connectionCount;
  ++listener->connectionCount;
}

TDynamicExtendedArray TAudioConnection::takeForListener(long double seconds) {
  const int32_t sourceRate = broadcaster_->format().sampleRate;
  const int32_t targetRate = listener_->format().sampleRate;
  // Rounds a part sample up: 0.0100625 s at 8000 Hz is 80.5, so 81 are asked for. The tiny
  // subtraction keeps rounding noise just above a whole number from asking for one more.
  TDynamicExtendedArray taken =
      subMix_->takeSamples(int32_t(std::ceil(seconds * sourceRate - 1e-9L)));
  if (sourceRate == targetRate) return taken;
  TDynamicExtendedArray out;
  resample_.resample(taken, sourceRate, targetRate, out);
  return out;
}

bool TAudioConnection::exhausted() const {
  // A stream with an empty buffer is only waiting for more sound, so the buffer's kind is tested
  // as well as its count.
  return dynamic_cast<const TSubMixBufferForWaveFiles*>(subMix_.get()) && subMix_->count() == 0;
}
