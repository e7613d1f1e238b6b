#pragma once
// Wave formats and the machine's wave (sound) devices, Windows-shaped.
//
// Devices are numbered 0..n-1 per direction (input = recording, output = playback). What the
// machine has comes from a WaveDeviceProvider: programs use ALSA's device names
// (plat/alsa_sound.h, "default" first and preferred); tests install a FixedWaveDevices with the
// devices they want. Install before other threads ask.
#include <memory>
#include <string>
#include <vector>

#include "plat/types.h"

// --- wave formats

inline constexpr WORD WAVE_FORMAT_UNKNOWN = 0x0000;
inline constexpr WORD WAVE_FORMAT_PCM = 0x0001;
inline constexpr WORD WAVE_FORMAT_IEEE_FLOAT = 0x0003;
inline constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

#pragma pack(push, 1)
// The wave format as stored and passed on (18 bytes, little-endian fields, no padding).
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;  // bytes of extra format data that follow; 0 for PCM
};

// The same without the extra size: the 16-byte PCM record.
struct PCMWAVEFORMAT {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(sizeof(PCMWAVEFORMAT) == 16);

// --- wave devices

using MMRESULT = UINT;
inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;

inline constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;  // the device the system picks
inline constexpr UINT MAXPNAMELEN = 32;           // product name buffer, terminating zero included

// Driver messages to the wave mapper.
inline constexpr UINT DRVM_MAPPER = 0x2000;
// dwParam1: DWORD* that receives the preferred device number (0xFFFFFFFF when none);
// dwParam2: DWORD* that receives the status flags (0 here).
inline constexpr UINT DRVM_MAPPER_PREFERRED_GET = DRVM_MAPPER + 21;

struct WAVEINCAPS {
  WORD wMid;
  WORD wPid;
  UINT vDriverVersion;
  char szPname[MAXPNAMELEN];  // zero-terminated, cut to MAXPNAMELEN - 1 characters
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
};

struct WAVEOUTCAPS {
  WORD wMid;
  WORD wPid;
  UINT vDriverVersion;
  char szPname[MAXPNAMELEN];
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
  DWORD dwSupport;
};

// Number of devices of the direction.
UINT waveInGetNumDevs();
UINT waveOutGetNumDevs();
// Capabilities of device `deviceId` (or of WAVE_MAPPER: the preferred device's, with the name
// of the mapper); cbCaps must be at least sizeof the record. MMSYSERR_BADDEVICEID for a number
// out of range, MMSYSERR_NODRIVER for WAVE_MAPPER without devices, MMSYSERR_INVALPARAM for a
// null or short record.
MMRESULT waveInGetDevCapsA(UINT_PTR deviceId, WAVEINCAPS* caps, UINT cbCaps);
MMRESULT waveOutGetDevCapsA(UINT_PTR deviceId, WAVEOUTCAPS* caps, UINT cbCaps);
// Messages to a device; only DRVM_MAPPER_PREFERRED_GET sent to WAVE_MAPPER is supported (else
// MMSYSERR_NOTSUPPORTED). Without devices it stores 0xFFFFFFFF and answers MMSYSERR_NODRIVER;
// null parameters give MMSYSERR_INVALPARAM.
MMRESULT waveInMessage(UINT_PTR deviceId, UINT msg, DWORD_PTR dwParam1, DWORD_PTR dwParam2);
MMRESULT waveOutMessage(UINT_PTR deviceId, UINT msg, DWORD_PTR dwParam1, DWORD_PTR dwParam2);

namespace plat {

enum class WaveDirection { input, output };

// What the machine has.
class WaveDeviceProvider {
 public:
  virtual ~WaveDeviceProvider() = default;
  // The product names of the direction's devices in device-number order (any length).
  virtual std::vector<std::string> deviceNames(WaveDirection direction) = 0;
  // The preferred device's number, -1 when there is none.
  virtual int preferredDevice(WaveDirection direction) = 0;
};

// The sound devices of the machine: /proc/asound/pcm (one device per capture or playback entry,
// named by its device name), else /proc/asound/cards (each card as one input and one output,
// named by its long name). The preferred device is the first one. Nothing there: no devices.
// `soundRoot` is the folder that holds those files.
class RealWaveDevices final : public WaveDeviceProvider {
 public:
  explicit RealWaveDevices(std::string soundRoot = "/proc/asound");
  std::vector<std::string> deviceNames(WaveDirection direction) override;
  int preferredDevice(WaveDirection direction) override;

 private:
  std::string root_;
};

// Answers with its fields. The preferred numbers are passed through as they are (a number
// beyond the list is possible, as a misbehaving driver might report).
class FixedWaveDevices final : public WaveDeviceProvider {
 public:
  std::vector<std::string> inputNames;
  std::vector<std::string> outputNames;
  int preferredInput = -1;
  int preferredOutput = -1;

  std::vector<std::string> deviceNames(WaveDirection direction) override {
    return direction == WaveDirection::input ? inputNames : outputNames;
  }
  int preferredDevice(WaveDirection direction) override {
    return direction == WaveDirection::input ? preferredInput : preferredOutput;
  }
};

// The current provider (an AlsaWaveDevices until one is installed).
WaveDeviceProvider& waveDevices();
// Installs a provider; nullptr restores the real one.
void setWaveDevices(std::shared_ptr<WaveDeviceProvider> provider);

}  // namespace plat
