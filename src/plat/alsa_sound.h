#pragma once
// The machine's sound devices through ALSA: the PCM names the device hints list per direction
// (the names a device is found by), the wave-device provider over those names ("default" first
// and preferred), a PCM stream opened through the plug layer (any rate, sample size and channel
// count is converted to what the card has), and the capture switches of the card's mixer (the
// input lines of a capture device).
//
// Threads: any thread; an AlsaPcm belongs to the thread that reads or writes it, except close(),
// which any thread may call to release a blocked read or write. A thread blocked in a read or
// write waits for the device (an outside party, in real time) as a thread in plat's own I/O
// does: a virtual clock moves past it.
// Never: nothing above plat includes ALSA; nothing here keeps a device open between calls
// except an AlsaPcm for its life.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plat/wave_devices.h"

namespace plat {

// The hints' NAMEs of the PCM devices of the direction, in the hints' order, "default" first
// when it is listed (a hint without IOID serves both directions). No ALSA: empty.
std::vector<std::string> alsaDeviceNames(WaveDirection direction);

class AlsaWaveDevices final : public WaveDeviceProvider {
 public:
  std::vector<std::string> deviceNames(WaveDirection direction) override;
  // 0 (the first, "default" when listed) with devices, -1 without.
  int preferredDevice(WaveDirection direction) override;
};

class AlsaPcm {
 public:
  // Opens `name` for the direction with signed 16- or unsigned 8-bit little-endian interleaved
  // samples of the rate and channels, the buffer holding ten blocks of periodMs (a
  // sound server's stream needs that much slack on a loaded machine). A name of a hardware device
  // ("hw:…") is opened through its plug device
  // ("plughw:…"). Raises Exception with ALSA's text when the device refuses.
  AlsaPcm(const std::string& name, WaveDirection direction, unsigned rate, unsigned channels,
          unsigned bitsPerSample, unsigned periodMs);
  ~AlsaPcm();
  AlsaPcm(const AlsaPcm&) = delete;
  AlsaPcm& operator=(const AlsaPcm&) = delete;

  // Reads exactly `bytes` (whole frames) unless the stream is closed: the bytes read. Overruns
  // are recovered. A failure that cannot be recovered raises.
  int32_t read(void* buffer, int32_t bytes);
  // Writes the whole block unless closed; underruns are recovered.
  int32_t write(const void* buffer, int32_t bytes);
  // Ends reads and writes (a blocked one returns within one period). Any thread.
  void close();
  unsigned frameBytes() const { return frameBytes_; }

 private:
  void* pcm_ = nullptr;  // snd_pcm_t
  unsigned frameBytes_ = 0;
  // The device's poll descriptors, which its blocking transfers wait on.
  std::vector<int> pollFds_;
  std::atomic<bool> closed_{false};
};

struct AlsaInputLine {
  std::string name;
  bool enabled = false;
};

// The mixer elements with a capture switch on the card behind the PCM name (the card of
// "default" for names without one); empty when there is no mixer.
std::vector<AlsaInputLine> alsaInputLines(const std::string& pcmName);
// Turns the named capture switch on (every channel); false when there is no such switch.
bool alsaEnableInputLine(const std::string& pcmName, const std::string& line);

}  // namespace plat
