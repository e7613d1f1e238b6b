#pragma once
// The sound devices the graph's device filters open: the capture devices and renderers by
// friendly name, the formats a capture device offers, its input lines, and the streams opened on
// them. Programs use the machine's (ALSA through plat, where every rate, 8 or 16 bits and mono
// or stereo is offered by conversion); tests install fakes (media/fake_sound_devices.h). The
// names agree with plat's wave-device names, whose first is the preferred one.
//
// Threads: the provider is asked on the thread that builds a graph; a stream belongs to the
// streaming thread that reads or writes it, except close(), which any thread may call.
// Never: a capture read never outlasts close() by more than one block.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plat/wave_devices.h"

struct TSoundInputLine {
  std::string name;
  bool enabled = false;
};

class TSoundCaptureStream {
 public:
  virtual ~TSoundCaptureStream() = default;
  // Blocks until the next block of `bytes` bytes is captured: true with the block and the
  // capture time of its end (seconds since the stream opened); false once closed.
  virtual bool read(uint8_t* block, int32_t bytes, double& endTime) = 0;
  virtual void close() = 0;
};

class TSoundRenderStream {
 public:
  virtual ~TSoundRenderStream() = default;
  // Plays the block (a real device blocks while its buffer is full).
  virtual void write(const uint8_t* block, int32_t bytes) = 0;
  virtual void close() = 0;
};

class TSoundDevices {
 public:
  virtual ~TSoundDevices() = default;
  virtual std::vector<std::string> names(plat::WaveDirection direction) = 0;
  // The PCM formats the capture device offers.
  virtual std::vector<WAVEFORMATEX> captureFormats(const std::string& name) = 0;
  virtual std::vector<TSoundInputLine> inputLines(const std::string& name) = 0;
  virtual void enableInputLine(const std::string& name, const std::string& line) = 0;
  // Raise with the device's text when it cannot be opened in the format.
  virtual std::unique_ptr<TSoundCaptureStream> openCapture(const std::string& name,
                                                           const WAVEFORMATEX& format,
                                                           int32_t blockBytes) = 0;
  virtual std::unique_ptr<TSoundRenderStream> openRender(const std::string& name,
                                                         const WAVEFORMATEX& format,
                                                         int32_t blockBytes) = 0;
};

// The PCM formats every device offers through conversion: 8000, 11025, 16000, 22050, 44100 and
// 48000 Hz, 16 and 8 bits, mono and stereo.
std::vector<WAVEFORMATEX> convertibleFormats();

// The current devices (the machine's until others are installed); nullptr restores them.
TSoundDevices& soundDevices();
std::shared_ptr<TSoundDevices> soundDevicesShared();
void setSoundDevices(std::shared_ptr<TSoundDevices> devices);
