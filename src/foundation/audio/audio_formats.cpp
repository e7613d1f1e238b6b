/*
 * Builds and compares PCM formats, and turns byte counts into sample frames and milliseconds. The
 * builder and the duration work in 64 bits and check the range before they narrow, so a value too
 * large raises instead of wrapping. The builder writes its output only after its checks have
 * passed, so a refused format leaves the caller's record as it was. A duration is built on the
 * frame count, which is also where the format is checked. The functions share no state.
 */
#include "foundation/audio/audio_formats.h"

#include <cstdint>
#include <cstring>

#include "foundation/settings/files_folders.h"
#include "rtl/sysutils.h"

namespace {

// Narrows to 16 bits: 0 and 65535 pass, -1 and 65536 raise with the field's name.
WORD toWord(int64_t value, const char* field) {
  if (value < 0 || value > 0xFFFF)
    throw ERangeError("(waveFormatExBuilder) The " + std::string(field) + " value " +
                      IntToStr(value) + " is out of range.");
  return WORD(value);
}

}  // namespace

void waveFormatExBuilder(int64_t channels, int64_t bitsPerSample, int64_t sampleRate,
                         WAVEFORMATEX& format) {
  if (channels == 0) throw Exception("(waveFormatExBuilder) The number of channels is 0.");
  if (bitsPerSample == 0)
    throw Exception("(waveFormatExBuilder) The number of bits per sample is 0.");
  // A negative multiple such as -16 passes here, since -16 % 8 is 0, and is refused by toWord
  // below.
  if (bitsPerSample % 8 != 0)
    throw Exception(
        "(waveFormatExBuilder) The number of bits per sample is is not an even multiple of 8.");
  if (sampleRate == 0) throw Exception("(waveFormatExBuilder) The sampleRate is 0.");

  WORD nChannels = toWord(channels, "channels");
  WORD bits = toWord(bitsPerSample, "bits per sample");
  if (sampleRate < 0 || sampleRate > 0xFFFFFFFFll)
    throw ERangeError("(waveFormatExBuilder) The sampleRate value " + IntToStr(sampleRate) +
                      " is out of range.");
  // Two channels of 16 bits give 2 * 2 = 4. 40000 channels of 16 bits fit their own fields but
  // give 80000 here and raise.
  WORD blockAlign = toWord(int64_t(nChannels) * (bits / 8), "block align");
  // At 44100 Hz and 4 bytes a frame this is 176400. The factors are below 2^32 and 2^16, so the
  // product cannot overflow 64 bits.
  int64_t avgBytes = sampleRate * blockAlign;
  if (avgBytes > 0xFFFFFFFFll)
    throw ERangeError("(waveFormatExBuilder) The average bytes per second value " +
                      IntToStr(avgBytes) + " is out of range.");

  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = nChannels;
  format.nSamplesPerSec = DWORD(sampleRate);
  format.wBitsPerSample = bits;
  format.nBlockAlign = blockAlign;
  format.nAvgBytesPerSec = DWORD(avgBytes);
  format.cbSize = 0;
}

int32_t bytesPerSample(const WAVEFORMATEX& format) {
  if (format.wBitsPerSample % 8 != 0)
    throw Exception("(bytesPerSample) Bits per sample value is not an integer multiple of 8.");
  return int32_t(format.nChannels) * (format.wBitsPerSample / 8);
}

void copyWaveFormat(const WAVEFORMATEX& source, WAVEFORMATEX& destination) {
  // Stops before cbSize, so the destination keeps whatever cbSize it had.
  std::memcpy(&destination, &source, sizeof(PCMWAVEFORMAT));
}

bool isSameWaveFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
  return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels &&
         a.nSamplesPerSec == b.nSamplesPerSec && a.nAvgBytesPerSec == b.nAvgBytesPerSec &&
         a.nBlockAlign == b.nBlockAlign && a.wBitsPerSample == b.wBitsPerSample;
}

std::string waveFormatToString(const WAVEFORMATEX& format) {
  return "wFormatTag(" + IntToHex(format.wFormatTag, 8) + "), " + "nChannels(" +
         IntToStr(format.nChannels) + "), " + "nSamplesPerSec(" + IntToStr(format.nSamplesPerSec) +
         "), " + "nAvgBytesPerSec(" + IntToStr(format.nAvgBytesPerSec) + "), " + "nBlockAlign(" +
         IntToStr(format.nBlockAlign) + ")";
}

std::string audioFormatToString(const TAudioFormatSimple& format) {
  return "(sampleRate: " + IntToStr(format.sampleRate) + ", " +
         "bitsPerSample: " + IntToStr(format.bitsPerSample) + ", " +
         "numChannels: " + IntToStr(format.numChannels) + ")";
}

bool isSameAudioFormat(const TAudioFormatSimple& a, const TAudioFormatSimple& b) {
  return a.sampleRate == b.sampleRate && a.bitsPerSample == b.bitsPerSample &&
         a.numChannels == b.numChannels;
}

int32_t calculateNumberOfSamplesInCharBuffer(int32_t byteCount, const TAudioFormatSimple& format) {
  const int64_t frameBytes = int64_t(format.bitsPerSample / 8) * format.numChannels;
  // The test of % 8 is needed beside frameBytes: 12 bits would divide down to 1 byte and pass as a
  // positive frame size.
  if (format.bitsPerSample % 8 != 0 || frameBytes <= 0 || format.sampleRate <= 0)
    throw Exception("(calculateNumberOfSamplesInCharBuffer) Invalid audio format: " +
                    audioFormatToString(format));
  if (byteCount <= 0) return 0;
  // A frame of 16-bit stereo is 4 bytes: 4408 bytes are 1102 frames, while 4410 leave a rest of 2
  // and raise.
  if (byteCount % frameBytes != 0)
    throw Exception(
        "(calculateNumberOfSamplesInCharBuffer) Audio data \"char\" array length(" +
        IntToStr(byteCount) +
        ") is not an integral multiple of the given audio format: " + audioFormatToString(format));
  return int32_t(byteCount / frameBytes);
}

int32_t calculateBufferDurationMS(int32_t byteCount, const TAudioFormatSimple& format) {
  const int32_t frames = calculateNumberOfSamplesInCharBuffer(byteCount, format);
  if (frames == 0) return 0;
  // frames / rate * 1000 to the nearest integer, halves to even, in exact integer arithmetic.
  const int64_t scaled = int64_t(frames) * 1000;
  int64_t ms = scaled / format.sampleRate;
  const int64_t rest = scaled % format.sampleRate;
  // At 8000 Hz, 4 frames last 0.5 ms and give 0, 12 frames last 1.5 ms and give 2.
  if (2 * rest > format.sampleRate || (2 * rest == format.sampleRate && ms % 2 == 1)) ++ms;
  // Only low rates get here: at 1 Hz a frame lasts 1000 ms, so 2147484 frames are already too
  // many.
  if (ms > INT32_MAX)
    throw ERangeError("(calculateBufferDurationMS) The duration of " + IntToStr(byteCount) +
                      " bytes does not fit in 32 bits.");
  return int32_t(ms);
}

bool areVolumeThresholdsSet(const TVolumeThresholds& thresholds) {
  for (const auto& t : thresholds.thresholds)
    if (!t.isSet) return false;
  return true;
}

void loadRawAudioFile(const std::string& fileName, TDynamicSmallIntsArray& samples) {
  std::string bytes = loadStringFromFile(fileName);
  if (bytes.size() % 2 != 0) throw Exception("(loadRawAudioFile) Audio file size cannot be odd.");
  samples.assign(bytes.size() / 2, 0);
  for (size_t i = 0; i < samples.size(); ++i) {
    auto lo = static_cast<unsigned char>(bytes[2 * i]);
    auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
    // The bytes FE FF become 0xFFFE, which is -2 as int16_t. Both were read as unsigned char, as a
    // negative low byte would set the bits of the high one.
    samples[i] = static_cast<int16_t>(uint16_t(lo | (hi << 8)));
  }
}

bool isBufferAllZeroSamples_16bit(const void* buffer, int64_t lengthInBytes) {
  if (!buffer) throw Exception("(isBufferAllZeroSamples_16bit) Pointer is zero.");
  if (lengthInBytes <= 0) return true;
  if (lengthInBytes % 2 != 0)
    throw Exception("(isBufferAllZeroSamples_16bit) Buffer length is not a multiple of 2 (bytes).");
  const auto* p = static_cast<const unsigned char*>(buffer);
  // A sample is 0 exactly when both its bytes are, so going by bytes gives the same answer and
  // needs no aligned pointer.
  for (int64_t i = 0; i < lengthInBytes; ++i)
    if (p[i] != 0) return false;
  return true;
}
