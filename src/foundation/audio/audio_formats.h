#pragma once
// PCM wave formats, sample-size arithmetic, raw 16-bit sample files, silence tests and the
// exceptions of the audio components.
#include <cstdint>
#include <string>
#include <vector>

#include "plat/wave_devices.h"
#include "rtl/exception.h"

using TDynamicSmallIntsArray = std::vector<int16_t>;

// The sound format of the system's own sound paths.
struct TAudioFormatSimple {
  int32_t sampleRate = 0;
  int32_t bitsPerSample = 0;
  int32_t numChannels = 0;
};

struct TVolumeThreshold {
  int32_t value = 0;
  bool isSet = false;
};

// The three calibrated volume thresholds of a sound source.
struct TVolumeThresholds {
  TVolumeThreshold thresholds[3];
};

// Raised when the volume thresholds have not been calibrated; carries one extra text.
class EVolumeThresholdsNotSet : public Exception {
 public:
  EVolumeThresholdsNotSet(std::string text, std::string message)
      : Exception(std::move(message)), Text(std::move(text)) {}
  RTL_EXCEPTION_BODY(EVolumeThresholdsNotSet, Exception)
  std::string Text;
};

// Raised by the audio chain when its filter graph is not running.
RTL_DECLARE_EXCEPTION(ENotActive, Exception)

// A PCM format: the checks raise in the order channels, bits zero, bits not a multiple of 8,
// rate; values that do not fit their 16-bit fields raise ERangeError.
void waveFormatExBuilder(int64_t channels, int64_t bitsPerSample, int64_t sampleRate,
                         WAVEFORMATEX& format);
// The bytes of one sample frame; bits not a multiple of 8 raise.
int32_t bytesPerSample(const WAVEFORMATEX& format);
// Copy and comparison of the 16-byte PCM record (cbSize is left out).
void copyWaveFormat(const WAVEFORMATEX& source, WAVEFORMATEX& destination);
bool isSameWaveFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b);
std::string waveFormatToString(const WAVEFORMATEX& format);

std::string audioFormatToString(const TAudioFormatSimple& format);
bool isSameAudioFormat(const TAudioFormatSimple& a, const TAudioFormatSimple& b);
bool areVolumeThresholdsSet(const TVolumeThresholds& thresholds);

// The whole sample frames (all channels) in byteCount bytes; 0 for 0 or fewer bytes. A count
// that is not a whole number of frames raises, so does a format without whole bytes per frame
// or without a positive rate.
int32_t calculateNumberOfSamplesInCharBuffer(int32_t byteCount, const TAudioFormatSimple& format);
// The play time in ms of byteCount bytes of audio: frames / rate * 1000, halves to even. A time
// beyond 32 bits raises ERangeError.
int32_t calculateBufferDurationMS(int32_t byteCount, const TAudioFormatSimple& format);

// The whole file as little-endian 16-bit samples; an odd size raises, a missing file raises.
void loadRawAudioFile(const std::string& fileName, TDynamicSmallIntsArray& samples);
// True when every 16-bit sample is 0. A null buffer raises; then a length of 0 or less is true;
// then an odd length raises.
bool isBufferAllZeroSamples_16bit(const void* buffer, int64_t lengthInBytes);
