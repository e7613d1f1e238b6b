/*
 * Makes microphone sound as RTP frames: samples come from a WAV file or a computed tone, and
 * nextFrame encodes them as A-law behind the headers. The sample position, sequence number and
 * timestamp carry on from frame to frame.
 */
#include "mic_sound.h"

#include <cmath>

namespace rvstandin {

namespace {

uint32_t little(std::string_view s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

}  // namespace

// Packs sign, 3-bit segment and 4-bit mantissa, then flips alternate bits with 0x55. For 1000:
// 1000 >> 3 is 125, the segment is 2, the mantissa 15, and 0xAF ^ 0x55 gives 0xFA.
uint8_t linearToALaw(int16_t sample) {
  int pcm = sample;
  int sign = 0x80;
  if (pcm < 0) {
    // One's complement keeps -32768 in range: it becomes 32767, and -1 becomes 0.
    pcm = -pcm - 1;
    sign = 0;
  }
  pcm >>= 3;  // 13-bit magnitude
  if (pcm > 0xFFF) pcm = 0xFFF;
  int segment = 0;
  for (int v = pcm >> 5; v; v >>= 1) ++segment;
  const int mantissa = segment == 0 ? (pcm >> 1) & 0x0F : (pcm >> segment) & 0x0F;
  return static_cast<uint8_t>((sign | (segment << 4) | mantissa) ^ 0x55);
}

bool readWavSamples(std::string_view file, std::vector<int16_t>& samples, std::string& error) {
  samples.clear();
  if (file.size() < 12 || file.substr(0, 4) != "RIFF" || file.substr(8, 4) != "WAVE") {
    error = "not a WAV file";
    return false;
  }
  bool formatOk = false, haveFormat = false;
  for (size_t at = 12; at + 8 <= file.size();) {
    const std::string_view id = file.substr(at, 4);
    const uint32_t size = little(file, at + 4, 4);
    const size_t body = at + 8;
    // The loop condition ensures body is at most the file size, so this subtraction can't wrap;
    // adding size to body instead might overflow.
    if (size > file.size() - body) {
      error = "a chunk runs past the end of the file";
      return false;
    }
    if (id == "fmt " && size >= 16) {
      haveFormat = true;
      formatOk = little(file, body, 2) == 1 && little(file, body + 2, 2) == 1 &&
                 little(file, body + 4, 4) == 8000 && little(file, body + 14, 2) == 16;
    } else if (id == "data") {
      // The format chunk must come before the data, whose samples are read at once.
      if (!haveFormat || !formatOk) {
        error = "the WAV file is not 8000 Hz 16-bit mono PCM";
        return false;
      }
      for (size_t i = 0; i + 1 < size; i += 2)
        samples.push_back(static_cast<int16_t>(little(file, body + i, 2)));
      if (samples.empty()) error = "the WAV file holds no samples";
      return !samples.empty();
    }
    // Chunks are padded to an even length, so one of 5 bytes takes up 6.
    at = body + size + (size & 1);
  }
  error = "the WAV file has no data chunk";
  return false;
}

// One second holds 440 whole cycles, so the repeat has no jump.
std::vector<int16_t> toneSamples() {
  std::vector<int16_t> s(8000);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] =
        static_cast<int16_t>(std::lround(8191.0 * std::sin(2 * M_PI * 440.0 * double(i) / 8000.0)));
  return s;
}

// Keeps a reference to the samples: the vector must outlive this object and must not be empty,
// since nextFrame indexes it and divides by its size.
MicSound::MicSound(const std::vector<int16_t>& samples, uint32_t ssrc)
    : samples_(samples), ssrc_(ssrc) {}

std::string MicSound::nextFrame(bool bad, size_t declaredLength) {
  std::string f;
  f.reserve(kMicFrameBytes);
  const size_t length = declaredLength > 0 ? declaredLength : 12 + kMicSamplesPerFrame;
  f += bad ? 'X' : '$';
  f += '\0';
  f += char(length >> 8);
  f += char(length & 0xFF);
  f += char(0x80);  // version 2
  f += char(8);     // PCMA
  // Raised before use, so the first frame carries 1; after 65535 it wraps to 0. The timestamp is
  // raised after use and starts at 0.
  ++sequence_;
  f += char(sequence_ >> 8);
  f += char(sequence_ & 0xFF);
  for (int shift = 24; shift >= 0; shift -= 8) f += char((timestamp_ >> shift) & 0xFF);
  timestamp_ += kMicSamplesPerFrame;
  for (int shift = 24; shift >= 0; shift -= 8) f += char((ssrc_ >> shift) & 0xFF);
  for (size_t i = 0; i < kMicSamplesPerFrame; ++i) {
    f += char(linearToALaw(samples_[at_]));
    at_ = (at_ + 1) % samples_.size();
  }
  ++frames_;
  return f;
}

}  // namespace rvstandin
