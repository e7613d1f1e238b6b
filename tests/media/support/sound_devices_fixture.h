#pragma once
// The fake sound devices of the chain tests: a mono microphone that plays a WAV file of a known
// ramp, a stereo-only microphone, and a renderer that writes what it plays; installed with the
// matching wave-device names (the first of each preferred) for the fixture's life, on the
// virtual clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/temp_root.h"
#include "common/virtual_time.h"
#include "media/fake_sound_devices.h"
#include "plat/wave_devices.h"
#include "vcl/component.h"

namespace mediatest {

// A 16-bit PCM WAV of the samples at the rate.
inline void writeMonoWav(const std::string& path, int32_t rate, const std::vector<int16_t>& s) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  const uint32_t data = uint32_t(s.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + data);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(1);
  u32(uint32_t(rate));
  u32(uint32_t(rate) * 2);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(data);
  std::fwrite(s.data(), 2, s.size(), f);
  std::fclose(f);
}

// Sample i of the microphone's file: a ramp that repeats every 1000 samples.
inline int16_t rampSample(size_t i) { return int16_t(int(i % 1000) * 20 - 10000); }

class SoundDevicesFixture : public ::testing::Test {
 protected:
  SoundDevicesFixture() {
    micFile_ = hubtest::testTempPath("mic.wav");
    std::vector<int16_t> samples(8000 * 30);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = rampSample(i);
    writeMonoWav(micFile_, 8000, samples);
    speakerFile_ = hubtest::testTempPath("speaker-played.wav");
    install({{"Fake Microphone", micFile_, false}, {"Fake Stereo Microphone", micFile_, true}},
            {{"Fake Speakers", speakerFile_}, {"Other Speakers (USB)", ""}});
    owner_ = new TComponent(nullptr);
  }
  ~SoundDevicesFixture() override {
    delete owner_;
    setSoundDevices(nullptr);
    plat::setWaveDevices(nullptr);
  }

  void install(std::vector<TFakeCaptureDevice> captures, std::vector<TFakeRenderer> renderers) {
    devices_ = std::make_shared<TFakeSoundDevices>(std::move(captures), std::move(renderers));
    auto names = std::make_shared<plat::FixedWaveDevices>();
    names->inputNames = devices_->names(plat::WaveDirection::input);
    names->outputNames = devices_->names(plat::WaveDirection::output);
    names->preferredInput = names->inputNames.empty() ? -1 : 0;
    names->preferredOutput = names->outputNames.empty() ? -1 : 0;
    plat::setWaveDevices(names);
    setSoundDevices(devices_);
  }

  hubtest::VirtualTime time_;
  std::string micFile_;
  std::string speakerFile_;
  std::shared_ptr<TFakeSoundDevices> devices_;
  TComponent* owner_ = nullptr;
};

}  // namespace mediatest
