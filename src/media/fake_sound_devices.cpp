/*
 * Simulates capture and playback devices, with libsndfile reading and writing the audio.
 * TFakeSoundDevices keeps the configured device lists under its lock and looks devices up by name.
 * Opening one yields a stream of its own: a FakeCapture that owns the decoded samples, or a
 * FakeRender that owns its output file. A caller would normally ask captureFormats first and pass
 * one of those formats to openCapture, since samples are never resampled.
 */
#include "media/fake_sound_devices.h"

#include <sndfile.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>

#include "foundation/audio/audio_formats.h"
#include "plat/clock.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// Plays the samples in real time against the clock, then silence without end; only close() makes
// read() fail.
class FakeCapture final : public TSoundCaptureStream {
 public:
  FakeCapture(std::vector<int16_t> samples, const WAVEFORMATEX& format)
      : samples_(std::move(samples)), format_(format), start_(plat::clock().ticks()) {}

  bool read(uint8_t* block, int32_t bytes, double& endTime) override {
    const int32_t frames = bytes / std::max<int32_t>(1, format_.nBlockAlign);
    const double blockMs = double(frames) * 1000.0 / format_.nSamplesPerSec;
    // Each deadline counts from start_, not from the previous read, so a late reader catches up
    // and rounding doesn't add up. At 8000 Hz mono 16-bit, a 1600-byte block is 800 frames: the
    // first read is due at 100 ticks, the second at 200.
    const plat::Ticks due = start_ + plat::Ticks((double(frame_) + frames) * 1000.0 /
                                                 format_.nSamplesPerSec);
    {
      std::unique_lock<std::mutex> lk(lock_);
      plat::clock().waitUntil(lk, cv_, due, [this] { return closed_; });
      // A close() during the wait ends the read early, leaving the block and endTime untouched.
      if (closed_) return false;
    }
    auto* out = reinterpret_cast<int16_t*>(block);
    for (int32_t i = 0; i < frames; ++i) {
      const size_t at = size_t(frame_ + i);
      // Samples are written as 16 bits whatever the format says, so nBlockAlign has to be twice
      // the channel count.
      const int16_t s = at < samples_.size() ? samples_[at] : int16_t(0);
      for (int c = 0; c < format_.nChannels; ++c) out[i * format_.nChannels + c] = s;
    }
    frame_ += frames;
    // The stream time in seconds at the end of this block, 0.1 after the first 800 frames at 8000
    // Hz.
    endTime = double(frame_) / format_.nSamplesPerSec;
    (void)blockMs;
    return true;
  }

  void close() override {
    std::lock_guard<std::mutex> lk(lock_);
    closed_ = true;
    plat::wakeWaiters(cv_);
  }

 private:
  const std::vector<int16_t> samples_;
  const WAVEFORMATEX format_;
  const plat::Ticks start_;
  int64_t frame_ = 0;  // the reading thread's
  std::mutex lock_;
  std::condition_variable_any cv_;
  bool closed_ = false;
};

// Holds a reference to the owner's byte counter, so the TFakeSoundDevices must outlive its render
// streams.
class FakeRender final : public TSoundRenderStream {
 public:
  FakeRender(const std::string& path, const WAVEFORMATEX& format, std::atomic<int64_t>& counter)
      : counter_(counter) {
    if (path.empty()) return;
    SF_INFO info{};
    info.samplerate = int(format.nSamplesPerSec);
    info.channels = format.nChannels;
    // WAV stores 8-bit PCM unsigned; every other width gets a 16-bit header.
    info.format = SF_FORMAT_WAV | (format.wBitsPerSample == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file_)
      throw Exception("Unable to open the fake renderer's file " + path + ": " +
                      sf_strerror(nullptr));
  }
  ~FakeRender() override { close(); }
  void write(const uint8_t* block, int32_t bytes) override {
    std::lock_guard<std::mutex> lk(lock_);
    // Raw bytes go in unconverted, so the block must already have the layout given in the header.
    if (file_) sf_write_raw(file_, block, bytes);
    // Counts even without a file, so a renderer with an empty path still reports what it was
    // given.
    counter_ += bytes;
  }
  // May be called repeatedly: the null file_ makes the destructor's later call do nothing.
  void close() override {
    std::lock_guard<std::mutex> lk(lock_);
    if (file_) sf_close(file_);
    file_ = nullptr;
  }

 private:
  std::atomic<int64_t>& counter_;
  std::mutex lock_;
  SNDFILE* file_ = nullptr;
};

}  // namespace

// On failure sampleRate keeps the caller's value, which lets captureFormats fall back to its
// preset 8000.
bool readWavFirstChannel(const std::string& path, int32_t& sampleRate,
                         std::vector<int16_t>& samples, std::string& error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    error = sf_strerror(nullptr);
    return false;
  }
  samples.clear();
  // The channel limit also bounds the frame buffer below, at most 64 * 1024 samples.
  if (info.channels <= 0 || info.samplerate <= 0 || info.channels > 64) {
    sf_close(file);
    error = "no samples";
    return false;
  }
  sampleRate = info.samplerate;
  std::vector<int16_t> frame(size_t(info.channels) * 1024);
  for (;;) {
    const sf_count_t n = sf_readf_short(file, frame.data(), 1024);
    if (n <= 0) break;
    // Frames are interleaved, so the first channel of a stereo file sits at indexes 0, 2, 4 and so
    // on.
    for (sf_count_t i = 0; i < n; ++i) samples.push_back(frame[size_t(i) * size_t(info.channels)]);
    // Reaching the cap truncates the samples but still counts as success.
    if (samples.size() > size_t(64) * 1024 * 1024) break;  // a file beyond any test's length
  }
  sf_close(file);
  return true;
}

TFakeSoundDevices::TFakeSoundDevices(std::vector<TFakeCaptureDevice> captureDevices,
                                     std::vector<TFakeRenderer> renderers)
    : captures_(std::move(captureDevices)), renderers_(std::move(renderers)) {}

std::vector<std::string> TFakeSoundDevices::names(plat::WaveDirection direction) {
  std::lock_guard<std::mutex> lk(lock_);
  std::vector<std::string> result;
  if (direction == plat::WaveDirection::input)
    for (const auto& d : captures_) result.push_back(d.name);
  else
    for (const auto& r : renderers_) result.push_back(r.name);
  return result;
}

// The caller must hold lock_, which isn't recursive. With duplicate names the first device wins.
TFakeCaptureDevice* TFakeSoundDevices::capture(const std::string& name) {
  for (auto& d : captures_)
    if (d.name == name) return &d;
  return nullptr;
}

std::vector<WAVEFORMATEX> TFakeSoundDevices::captureFormats(const std::string& name) {
  std::lock_guard<std::mutex> lk(lock_);
  TFakeCaptureDevice* d = capture(name);
  if (!d) return {};
  int32_t rate = 8000;
  std::vector<int16_t> samples;
  std::string error;
  if (!d->wavFile.empty()) readWavFirstChannel(d->wavFile, rate, samples, error);
  WAVEFORMATEX f{};
  waveFormatExBuilder(d->stereoOnly ? 2 : 1, 16, rate, f);
  return {f};
}

std::vector<TSoundInputLine> TFakeSoundDevices::inputLines(const std::string& name) {
  std::lock_guard<std::mutex> lk(lock_);
  TFakeCaptureDevice* d = capture(name);
  return d ? d->inputLines : std::vector<TSoundInputLine>{};
}

void TFakeSoundDevices::enableInputLine(const std::string& name, const std::string& line) {
  std::lock_guard<std::mutex> lk(lock_);
  // Only switches lines on: others stay enabled, and an unknown device or line changes nothing.
  // Line names match without regard to case, device names exactly.
  if (TFakeCaptureDevice* d = capture(name))
    for (auto& l : d->inputLines) l.enabled = l.enabled || SameText(l.name, line);
}

std::unique_ptr<TSoundCaptureStream> TFakeSoundDevices::openCapture(const std::string& name,
                                                                    const WAVEFORMATEX& format,
                                                                    int32_t) {
  std::vector<int16_t> samples;
  {
    std::lock_guard<std::mutex> lk(lock_);
    TFakeCaptureDevice* d = capture(name);
    if (!d) throw Exception("No fake capture device named " + name);
    int32_t rate = 8000;
    std::string error;
    if (!d->wavFile.empty() && !readWavFirstChannel(d->wavFile, rate, samples, error))
      throw Exception("The fake capture device " + name + " cannot read " + d->wavFile + ": " +
                      error);
  }
  // Counted only once the file has been read, so a failed open leaves the counter alone.
  ++capturesOpened;
  return std::make_unique<FakeCapture>(std::move(samples), format);
}

std::unique_ptr<TSoundRenderStream> TFakeSoundDevices::openRender(const std::string& name,
                                                                  const WAVEFORMATEX& format,
                                                                  int32_t) {
  std::string path;
  {
    std::lock_guard<std::mutex> lk(lock_);
    auto r = std::find_if(renderers_.begin(), renderers_.end(),
                          [&](const TFakeRenderer& x) { return x.name == name; });
    if (r == renderers_.end()) throw Exception("No fake renderer named " + name);
    // The path is copied so that the file is opened outside the lock. Opening the same renderer
    // again overwrites its earlier output.
    path = r->outputFile;
  }
  return std::make_unique<FakeRender>(path, format, bytesRendered);
}
