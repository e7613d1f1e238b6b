#pragma once
// TMediaType and TEnumMediaType: the type a pin offers or a connection carries (major type,
// subtype, format type and the format block: a WAVEFORMATEX for sound, none for motion JPEG
// pictures), the list of the types a pin offers, and the routines that build, check and find
// wave-format types in them.
//
// Threads: a media type belongs to its owner (a pin, a filter, a caller); the routines read
// only their arguments.
// Never: a format block shorter than a WAVEFORMATEX is never read as one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plat/wave_devices.h"
#include "rtl/guid.h"

inline constexpr TGUID MEDIATYPE_Audio = TGUID::Literal("{73647561-0000-0010-8000-00AA00389B71}");
inline constexpr TGUID MEDIASUBTYPE_PCM = TGUID::Literal("{00000001-0000-0010-8000-00AA00389B71}");
inline constexpr TGUID MEDIASUBTYPE_GSM610 =
    TGUID::Literal("{00000031-0000-0010-8000-00AA00389B71}");
inline constexpr TGUID MEDIATYPE_Video = TGUID::Literal("{73646976-0000-0010-8000-00AA00389B71}");
inline constexpr TGUID MEDIASUBTYPE_MJPG = TGUID::Literal("{47504A4D-0000-0010-8000-00AA00389B71}");
inline constexpr TGUID FORMAT_WaveFormatEx =
    TGUID::Literal("{05589F81-C356-11CE-BF01-00AA0055595A}");
inline constexpr WORD WAVE_FORMAT_GSM610 = 0x0031;

class TMediaType {
 public:
  TGUID majortype{};
  TGUID subtype{};
  TGUID formattype{};
  bool bFixedSizeSamples = false;
  bool bTemporalCompression = false;
  uint32_t lSampleSize = 0;
  std::vector<uint8_t> format;  // the format block

  // "Audio: PCM, 8000 Hz, 16 bits, mono" (GSM 6.10 for that subtype; "stereo", "N channels");
  // another type: "Unknown media type".
  std::string description() const;
};

class TEnumMediaType {
 public:
  int32_t Count() const { return int32_t(items_.size()); }
  TMediaType* Items(int32_t index) { return items_.at(size_t(index)).get(); }
  void Add(const TMediaType& type) { items_.push_back(std::make_unique<TMediaType>(type)); }
  void Clear() { items_.clear(); }
  // Replaces the list with the given types (a pin's load).
  void Assign(const std::vector<TMediaType>& types);

 private:
  std::vector<std::unique_ptr<TMediaType>> items_;
};

// Audio, PCM, wave format block of 18 bytes (a copy of `format`), fixed-size samples, no temporal
// compression, sample size channels × (bits div 8). The caller owns it.
std::unique_ptr<TMediaType> createWaveMediaType(const WAVEFORMATEX& format);
// True when the first 32 bits of the format type are those of FORMAT_WaveFormatEx; nil raises.
bool isWaveFormat(const TMediaType* type);
// The first 18 bytes of the format block; nil or another format type raises.
void getWaveFormat(const TMediaType* type, WAVEFORMATEX& format);
// The first wave-format entry of that rate, bits and channels, or nil (it stays the list's).
TMediaType* findMediaTypeByFormat(TEnumMediaType* types, int32_t sampleRate, int32_t bits,
                                  int32_t channels);
// The first entry whose description equals name without regard to case, or nil.
TMediaType* findMediaTypeByName(TEnumMediaType* types, const std::string& name);
void mediaTypeDescriptions(TEnumMediaType& types, std::vector<std::string>& descriptions);
