#pragma once
// The movie maker's comparison and text of a whole 18-byte wave format: unlike the 16-byte
// record's helpers of the foundation (foundation/audio/audio_formats.h), these take the extra
// size into account, so a compressed format with extra bytes is never taken for its PCM twin.
// They live in namespace moviemaker because their names are the foundation's.
//
// Threads: any thread; plain functions of their arguments.
// Never: they do not validate the format (media/wave_format_check.h does).
#include <string>

#include "plat/wave_devices.h"

namespace moviemaker {

// True when tag, channels, samples per second, average bytes per second, block alignment, bits
// per sample and extra size are all equal.
bool isSameWaveFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b);
// "wfxormatTag(00000001), nChannels(1), nSamplesPerSec(8000), nAvgBytesPerSec(16000),
// nBlockAlign(2), wBitsPerSample(16), cbSize(0)": the tag in 8 hexadecimal digits, the rest in
// decimal.
std::string waveFormatToString(const WAVEFORMATEX& format);

}  // namespace moviemaker
