/*
 * Reads and plays sound blocks through plat's ALSA PCM objects and keeps the set of devices
 * installed at the moment. A caller takes the set from soundDevices or soundDevicesShared and
 * opens a stream, which owns its PCM and holds no link back to the set. The installed set is a
 * static shared pointer, read and replaced under one mutex.
 */
#include "media/sound_devices.h"

#include <atomic>
#include <mutex>

#include "foundation/audio/audio_formats.h"
#include "plat/alsa_sound.h"
#include "plat/clock.h"

namespace {

class AlsaCapture final : public TSoundCaptureStream {
 public:
  // The last argument is the block's length in milliseconds: 3200 bytes at 32000 bytes per second
  // give 100, with any fraction cut off.
  AlsaCapture(const std::string& name, const WAVEFORMATEX& f, int32_t blockBytes)
      : pcm_(name, plat::WaveDirection::input, f.nSamplesPerSec, f.nChannels, f.wBitsPerSample,
             unsigned(blockBytes * 1000.0 / f.nAvgBytesPerSec)),
        bytesPerSecond_(f.nAvgBytesPerSec) {}
  bool read(uint8_t* block, int32_t bytes, double& endTime) override {
    if (pcm_.read(block, bytes) < bytes) return false;
    total_ += bytes;
    // Time is counted from the bytes read, not from a clock: ten blocks of 3200 bytes at 32000 per
    // second end at 1.0.
    endTime = double(total_) / bytesPerSecond_;
    return true;
  }
  void close() override { pcm_.close(); }

 private:
  plat::AlsaPcm pcm_;
  const double bytesPerSecond_;
  int64_t total_ = 0;
};

class AlsaRender final : public TSoundRenderStream {
 public:
  AlsaRender(const std::string& name, const WAVEFORMATEX& f, int32_t blockBytes)
      : pcm_(name, plat::WaveDirection::output, f.nSamplesPerSec, f.nChannels, f.wBitsPerSample,
             unsigned(blockBytes * 1000.0 / f.nAvgBytesPerSec)) {}
  void write(const uint8_t* block, int32_t bytes) override { pcm_.write(block, bytes); }
  void close() override { pcm_.close(); }

 private:
  plat::AlsaPcm pcm_;
};

class AlsaDevices final : public TSoundDevices {
 public:
  std::vector<std::string> names(plat::WaveDirection direction) override {
    return plat::waveDevices().deviceNames(direction);
  }
  std::vector<WAVEFORMATEX> captureFormats(const std::string&) override {
    return convertibleFormats();
  }
  std::vector<TSoundInputLine> inputLines(const std::string& name) override {
    std::vector<TSoundInputLine> lines;
    for (const plat::AlsaInputLine& l : plat::alsaInputLines(name))
      lines.push_back({l.name, l.enabled});
    // A device without a mixer (a sound server's) still has its one line.
    if (lines.empty()) lines.push_back({"Capture", true});
    return lines;
  }
  void enableInputLine(const std::string& name, const std::string& line) override {
    plat::alsaEnableInputLine(name, line);
  }
  std::unique_ptr<TSoundCaptureStream> openCapture(const std::string& name,
                                                   const WAVEFORMATEX& format,
                                                   int32_t blockBytes) override {
    return std::make_unique<AlsaCapture>(name, format, blockBytes);
  }
  std::unique_ptr<TSoundRenderStream> openRender(const std::string& name,
                                                 const WAVEFORMATEX& format,
                                                 int32_t blockBytes) override {
    return std::make_unique<AlsaRender>(name, format, blockBytes);
  }
};

std::mutex& devicesLock() {
  static std::mutex m;
  return m;
}

std::shared_ptr<TSoundDevices>& current() {
  static std::shared_ptr<TSoundDevices> devices = std::make_shared<AlsaDevices>();
  return devices;
}

}  // namespace

// The rate changes slowest and the channels fastest: the 24 entries begin 8000 Hz 16-bit mono,
// 16-bit stereo, 8-bit mono.
std::vector<WAVEFORMATEX> convertibleFormats() {
  std::vector<WAVEFORMATEX> formats;
  for (int rate : {8000, 11025, 16000, 22050, 44100, 48000})
    for (int bits : {16, 8})
      for (int channels : {1, 2}) {
        WAVEFORMATEX f{};
        waveFormatExBuilder(channels, bits, rate, f);
        formats.push_back(f);
      }
  return formats;
}

// The reference keeps nothing alive: it lasts while the set stays installed or another owner holds
// it. Take soundDevicesShared to keep a set across a replacement.
TSoundDevices& soundDevices() { return *soundDevicesShared(); }

std::shared_ptr<TSoundDevices> soundDevicesShared() {
  std::lock_guard<std::mutex> guard(devicesLock());
  return current();
}

void setSoundDevices(std::shared_ptr<TSoundDevices> devices) {
  std::lock_guard<std::mutex> guard(devicesLock());
  // A replaced set without other owners is destroyed here, under the lock, so its destructor must
  // not ask for the current devices.
  current() = devices ? std::move(devices) : std::make_shared<AlsaDevices>();
}
