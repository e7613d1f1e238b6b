#pragma once
// The robot's microphone: 8000 samples/s, 16-bit, as A-law in interleaved RTP frames of 20 ms
// ("$", channel 0, length 172 big-endian, a 12-byte RTP header of version 2 and payload type 8,
// 160 A-law bytes). The sound is a 440 Hz tone at a quarter of full scale, or the samples of an
// 8 kHz 16-bit mono WAV file, repeated. Each connection has its own MicSound; main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rvstandin {

inline constexpr int kMicFrameMs = 20;
inline constexpr size_t kMicSamplesPerFrame = 160;
inline constexpr size_t kMicFrameBytes = 4 + 12 + kMicSamplesPerFrame;

uint8_t linearToALaw(int16_t sample);
// The samples of a WAV file's text: false unless it is 8000 Hz, 16-bit PCM, mono with data.
// The text is outside input: it never raises.
bool readWavSamples(std::string_view file, std::vector<int16_t>& samples, std::string& error);
std::vector<int16_t> toneSamples();  // one second of the 440 Hz tone

class MicSound {
 public:
  explicit MicSound(const std::vector<int16_t>& samples, uint32_t ssrc);
  // The next frame (sequence +1, timestamp +160); bad: its first byte is not "$";
  // declaredLength > 0: its length field says that instead (its bytes stay as they are).
  std::string nextFrame(bool bad = false, size_t declaredLength = 0);
  uint64_t framesMade() const { return frames_; }

 private:
  const std::vector<int16_t>& samples_;
  size_t at_ = 0;
  uint16_t sequence_ = 0;
  uint32_t timestamp_ = 0;
  uint32_t ssrc_;
  uint64_t frames_ = 0;
};

}  // namespace rvstandin
