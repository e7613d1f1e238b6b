#pragma once
// Sound devices without sound hardware: a capture device that plays a WAV file (its first
// channel, 16 bits, at the file's rate) block by block on plat's clock (a test's virtual clock
// moves it), optionally offering stereo only (each sample on both channels), and a renderer
// that writes what it plays into a WAV file, finished when its stream closes. Installed in
// place of the machine's devices (setSoundDevices) together with matching wave-device names
// (plat's FixedWaveDevices, the first of each direction preferred), by the test or program main.
//
// Threads: configure before installing; the streams follow TSoundCaptureStream's rules; the
// counters may be read from any thread.
// Never: a fake never touches a sound card; a capture read waits on plat's clock, never sleeps.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/sound_devices.h"

struct TFakeCaptureDevice {
  std::string name;
  std::string wavFile;  // empty or unreadable: silence at 8000 Hz
  bool stereoOnly = false;
  std::vector<TSoundInputLine> inputLines{{"Microphone", true}, {"Line In", false}};
};

struct TFakeRenderer {
  std::string name;
  std::string outputFile;  // the WAV it writes; empty: nothing is written
};

// The samples of the file's first channel and its rate; false with libsndfile's text when the
// file is no sound file it reads.
bool readWavFirstChannel(const std::string& path, int32_t& sampleRate,
                         std::vector<int16_t>& samples, std::string& error);

class TFakeSoundDevices final : public TSoundDevices {
 public:
  TFakeSoundDevices(std::vector<TFakeCaptureDevice> captureDevices,
                    std::vector<TFakeRenderer> renderers);

  std::vector<std::string> names(plat::WaveDirection direction) override;
  std::vector<WAVEFORMATEX> captureFormats(const std::string& name) override;
  std::vector<TSoundInputLine> inputLines(const std::string& name) override;
  void enableInputLine(const std::string& name, const std::string& line) override;
  std::unique_ptr<TSoundCaptureStream> openCapture(const std::string& name,
                                                   const WAVEFORMATEX& format,
                                                   int32_t blockBytes) override;
  std::unique_ptr<TSoundRenderStream> openRender(const std::string& name,
                                                 const WAVEFORMATEX& format,
                                                 int32_t blockBytes) override;

  std::atomic<int32_t> capturesOpened{0};
  std::atomic<int64_t> bytesRendered{0};

 private:
  TFakeCaptureDevice* capture(const std::string& name);
  std::mutex lock_;
  std::vector<TFakeCaptureDevice> captures_;
  std::vector<TFakeRenderer> renderers_;
};
