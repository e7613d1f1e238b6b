/*
 * Works out frame and buffer sizes for a format and turns PCM bytes into floating-point samples
 * and back. Sizes are computed in 64 bits and raise when they don't fit 32. Both buffer
 * conversions clear their output before checking the format, so a refused call leaves it empty.
 * The way back cuts fractions and limits each value to the target range, so sums that went too
 * high end at the limit instead of wrapping. A-law expansion stands apart and needs no format.
 */
#include "media/audio_sample_conversions.h"

#include <cstring>
#include <limits>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

int32_t calculateBytesPerSampleFrame(const TAudioFormatSimple& format) {
  // Rounds up to whole bytes: 12 bits take 2 bytes, so a stereo frame of them takes 4.
  const int64_t bytes = (int64_t(format.bitsPerSample) + 7) / 8;
  const int64_t product = int64_t(format.numChannels) * bytes;
  if (product > std::numeric_limits<int32_t>::max() ||
      product < std::numeric_limits<int32_t>::min())
    throw ERangeError("Range check error");
  return int32_t(product);
}

int32_t calculateBufferSizeForDurationMS(const TAudioFormatSimple& format, int32_t milliseconds,
                                         int32_t& bytesPerSampleFrame) {
  bytesPerSampleFrame = calculateBytesPerSampleFrame(format);
  // Rounding up happens before the multiplication, so the excess grows with the duration: 100 ms
  // of 16-bit mono at 11025 Hz gives 100 × 2 × 12 = 2400 bytes, against 2205 for the exact rate.
  const int64_t perMs = (int64_t(format.sampleRate) + 999) / 1000;
  const int64_t bytes = int64_t(milliseconds) * bytesPerSampleFrame * perMs;
  if (bytes > std::numeric_limits<int32_t>::max() || bytes < std::numeric_limits<int32_t>::min())
    throw ERangeError("Range check error");
  return int32_t(bytes);
}

void convertCharBufferToExtended(const std::vector<uint8_t>& bytes,
                                 const TAudioFormatSimple& format, TDynamicExtendedArray& samples) {
  samples.clear();
  if (format.numChannels != 1)
    throw Exception("(convertCharBufferToExtended) Only mono audio data is accepted currently.");
  switch (format.bitsPerSample) {
    case 8:
      samples.assign(bytes.begin(), bytes.end());
      return;
    case 16:
      if (bytes.size() % 2 != 0)
        throw Exception(
            "(TAudioQueue.convertCharBufferToExtended) Size of audio data in character form is not "
            "an integer multiple of the SmallInt data type size.");
      samples.resize(bytes.size() / 2);
      for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint16_t(bytes[2 * i]) | uint16_t(bytes[2 * i + 1]) << 8);
      return;
    case 32:
      if (bytes.size() % 8 != 0)
        throw Exception(
            "(TAudioQueue.convertCharBufferToExtended) Size of audio data in character form is not "
            "an integer multiple of the Double data type size.");
      samples.resize(bytes.size() / 8);
      for (size_t i = 0; i < samples.size(); ++i) {
        double value;
        // Copied bytewise because a byte buffer can't simply be read through a double pointer
        // without breaking the aliasing rules.
        std::memcpy(&value, bytes.data() + 8 * i, 8);
        samples[i] = value;
      }
      return;
    default:
      throw Exception("(TAudioQueue.convertCharBufferToExtended) Invalid number of bits per sample.");
  }
}

namespace {

// Truncated toward zero, held to low..high (a NaN counts as 0).
int32_t clampTruncated(long double value, int32_t low, int32_t high) {
  // The limits are tested before the cast because converting an out-of-range value to an integer
  // is undefined. Infinities stop at these two tests, while a NaN fails both comparisons and is
  // caught by the self-comparison below. A value in range just loses its fraction: -3.7 becomes
  // -3.
  if (value < low) return low;
  if (value > high) return high;
  if (!(value == value)) return 0;
  return int32_t(value);
}

}  // namespace

void convertAudioAsExtendedToChar(const TDynamicExtendedArray& samples,
                                  const TAudioFormatSimple& format, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (format.bitsPerSample % 8 != 0)
    throw Exception(
        "(convertAudioAsExtendedToChar) Bits per sample is not an integral multiple of 8.");
  const int32_t frame = calculateBytesPerSampleFrame(format);
  if (frame != 1 && frame != 2)
    throw Exception("(convertAudioAsExtendedToChar) Bytes per sample is not 1 or 2 (8-bit or "
                    "16-bit): " +
                    IntToStr(frame) + ".");
  bytes.reserve(samples.size() * size_t(frame));
  for (long double value : samples) {
    if (frame == 1) {
      bytes.push_back(uint8_t(int8_t(clampTruncated(value, -128, 127))));
    } else {
      const uint16_t s = uint16_t(int16_t(clampTruncated(value, -32768, 32767)));
      bytes.push_back(uint8_t(s & 0xFF));
      bytes.push_back(uint8_t(s >> 8));
    }
  }
}

// Undoes the bit inversion, then rebuilds the magnitude from a 3-bit segment and a 4-bit mantissa;
// a set top bit means positive. For 0x2A the XOR gives 0x7F: mantissa 15, segment 7, (240 + 264)
// << 6 = 32256, returned as -32256. For 0xD5 it gives 0x80, hence +8.
int16_t aLawToLinear(uint8_t aLaw) {
  const int value = aLaw ^ 0x55;
  const int mantissa = value & 0x0F;
  const int segment = (value >> 4) & 0x07;
  const int magnitude = segment == 0 ? 16 * mantissa + 8 : (16 * mantissa + 264) << (segment - 1);
  return int16_t((value & 0x80) != 0 ? magnitude : -magnitude);
}
