/*
 * Builds, describes and searches media types whose format block holds a WAVEFORMATEX. The format
 * type is tested first and the block's length next, before the bytes are copied into a structure.
 * The searches return pointers to entries the list still owns, while createWaveMediaType hands its
 * result to the caller.
 */
#include "media/media_type.h"

#include <cstring>

#include "foundation/text/text_filters.h"
#include "media/graph_helpers.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

std::string TMediaType::description() const {
  // 16 bytes reach through wBitsPerSample, the last field read here, so a block without cbSize can
  // still be described; getWaveFormat asks for the whole structure.
  if (majortype != MEDIATYPE_Audio || !isWaveFormat(this) || format.size() < 16)
    return "Unknown media type";
  WAVEFORMATEX wf{};
  std::memcpy(&wf, format.data(), std::min(format.size(), sizeof(wf)));
  const std::string kind = subtype == MEDIASUBTYPE_GSM610 ? "GSM 6.10" : "PCM";
  const std::string layout = wf.nChannels == 1   ? "mono"
                             : wf.nChannels == 2 ? "stereo"
                                                 : std::to_string(wf.nChannels) + " channels";
  return "Audio: " + kind + ", " + std::to_string(wf.nSamplesPerSec) + " Hz, " +
         std::to_string(wf.wBitsPerSample) + " bits, " + layout;
}

void TEnumMediaType::Assign(const std::vector<TMediaType>& types) {
  // The old entries are destroyed, so pointers got earlier from Items or the find routines are no
  // longer valid.
  items_.clear();
  for (const TMediaType& t : types) Add(t);
}

std::unique_ptr<TMediaType> createWaveMediaType(const WAVEFORMATEX& format) {
  auto type = std::make_unique<TMediaType>();
  type->majortype = MEDIATYPE_Audio;
  // Every tag other than GSM 6.10 is filed as PCM.
  type->subtype = format.wFormatTag == WAVE_FORMAT_GSM610 ? MEDIASUBTYPE_GSM610 : MEDIASUBTYPE_PCM;
  type->formattype = FORMAT_WaveFormatEx;
  type->bTemporalCompression = false;
  type->bFixedSizeSamples = true;
  type->format.resize(sizeof(WAVEFORMATEX));
  std::memcpy(type->format.data(), &format, sizeof(WAVEFORMATEX));
  // 16-bit stereo gives 2 * (16 / 8) = 4 bytes; a format of 0 bits, as GSM 6.10 has, gives 0.
  type->lSampleSize = uint32_t(format.nChannels) * (format.wBitsPerSample / 8u);
  return type;
}

bool isWaveFormat(const TMediaType* type) {
  if (!type) throw Exception("(isWaveFormat) The media type object is unassigned.");
  return type->formattype.D1 == FORMAT_WaveFormatEx.D1;
}

void getWaveFormat(const TMediaType* type, WAVEFORMATEX& format) {
  if (!type) throw Exception("(getWaveFormat) The media type object is unassigned.");
  // A longer block is accepted, but its extra bytes are not copied.
  if (!isWaveFormat(type) || type->format.size() < sizeof(WAVEFORMATEX))
    throw Exception("(getWaveFormat) The media format pointer does not support the WAVE format.");
  std::memcpy(&format, type->format.data(), sizeof(WAVEFORMATEX));
}

TMediaType* findMediaTypeByFormat(TEnumMediaType* types, int32_t sampleRate, int32_t bits,
                                  int32_t channels) {
  if (!types)
    throw Exception("(findMediaTypeByFormat) The enumerated media types object is unassigned.");
  validateAudioParameters("findMediaTypeByFormat", sampleRate, bits, channels);
  for (int32_t i = 0; i < types->Count(); ++i) {
    TMediaType* t = types->Items(i);
    // Skipping short blocks here keeps getWaveFormat from raising, so one unusable entry does not
    // end the search.
    if (!isWaveFormat(t) || t->format.size() < sizeof(WAVEFORMATEX)) continue;
    WAVEFORMATEX wf;
    getWaveFormat(t, wf);
    if (int32_t(wf.nSamplesPerSec) == sampleRate && wf.wBitsPerSample == bits &&
        wf.nChannels == channels)
      return t;
  }
  return nullptr;
}

TMediaType* findMediaTypeByName(TEnumMediaType* types, const std::string& name) {
  if (!types) return nullptr;
  for (int32_t i = 0; i < types->Count(); ++i)
    if (SameText(types->Items(i)->description(), name)) return types->Items(i);
  return nullptr;
}

void mediaTypeDescriptions(TEnumMediaType& types, std::vector<std::string>& descriptions) {
  descriptions.clear();
  // Types without a readable wave format are listed too, as "Unknown media type", so position i in
  // descriptions always belongs to Items(i).
  for (int32_t i = 0; i < types.Count(); ++i) descriptions.push_back(types.Items(i)->description());
}
