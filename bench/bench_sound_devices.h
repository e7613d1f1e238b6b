#pragma once
// What the sound benches share: the fake sound devices of a bench run, a microphone that plays a
// WAV file of a known ramp (written into the folder) and a renderer that writes what it plays
// there (empty: nothing written), installed with the matching wave-device names, both preferred.
// The bench's own thread, before its chains start.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "media/fake_sound_devices.h"
#include "plat/wave_devices.h"

namespace benchsound {

inline void installBenchSoundDevices(const std::string& folder, const std::string& playedFile,
                                     int seconds = 10) {
  const std::string mic = folder + "/mic.wav";
  FILE* f = std::fopen(mic.c_str(), "wb");
  std::vector<int16_t> s(size_t(8000) * size_t(seconds));
  for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t((i * 97) % 20000 - 10000);
  const uint32_t data = uint32_t(s.size() * 2), riff = 36 + data, fmt = 16, rate = 8000,
                 bytes = 16000;
  const uint16_t pcm = 1, ch = 1, align = 2, bits = 16;
  std::fwrite("RIFF", 1, 4, f);
  std::fwrite(&riff, 4, 1, f);
  std::fwrite("WAVEfmt ", 1, 8, f);
  std::fwrite(&fmt, 4, 1, f);
  std::fwrite(&pcm, 2, 1, f);
  std::fwrite(&ch, 2, 1, f);
  std::fwrite(&rate, 4, 1, f);
  std::fwrite(&bytes, 4, 1, f);
  std::fwrite(&align, 2, 1, f);
  std::fwrite(&bits, 2, 1, f);
  std::fwrite("data", 1, 4, f);
  std::fwrite(&data, 4, 1, f);
  std::fwrite(s.data(), 2, s.size(), f);
  std::fclose(f);
  setSoundDevices(std::make_shared<TFakeSoundDevices>(
      std::vector<TFakeCaptureDevice>{{"Bench Microphone", mic, false}},
      std::vector<TFakeRenderer>{{"Bench Speakers", playedFile}}));
  auto names = std::make_shared<plat::FixedWaveDevices>();
  names->inputNames = {"Bench Microphone"};
  names->outputNames = {"Bench Speakers"};
  names->preferredInput = names->preferredOutput = 0;
  plat::setWaveDevices(names);
}

inline void removeBenchSoundDevices() {
  setSoundDevices(nullptr);
  plat::setWaveDevices(nullptr);
}

}  // namespace benchsound
