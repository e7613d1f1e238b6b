#pragma once
// Sample-frame arithmetic on the system's simple audio format beyond what foundation's
// audio_formats gives (frame size, the bytes of a duration), and the conversions between raw
// PCM bytes and arrays of floating-point samples; the expansion of a G.711 A-law byte.
//
// Threads: any thread; every routine reads only its arguments.
// Never: the conversions take mono data only; nothing here resamples (audio_resample does).
#include <cstdint>
#include <vector>

#include "foundation/audio/audio_formats.h"

using TDynamicExtendedArray = std::vector<long double>;

// channels × ⌈bits ÷ 8⌉; a product beyond 32 bits raises ERangeError.
int32_t calculateBytesPerSampleFrame(const TAudioFormatSimple& format);
// milliseconds × frame size × ⌈rate ÷ 1000⌉ (11025 Hz counts 12 samples a millisecond);
// the frame size is handed back.
int32_t calculateBufferSizeForDurationMS(const TAudioFormatSimple& format, int32_t milliseconds,
                                         int32_t& bytesPerSampleFrame);

// Mono only. 8 bits: each byte unsigned 0..255; 16 bits: little-endian signed samples (the
// length even); 32 bits: 8-byte IEEE doubles (the length a multiple of 8).
void convertCharBufferToExtended(const std::vector<uint8_t>& bytes,
                                 const TAudioFormatSimple& format, TDynamicExtendedArray& samples);
// Frame size 1 or 2: each value truncated toward zero and held to the signed range of 8 or 16
// bits.
void convertAudioAsExtendedToChar(const TDynamicExtendedArray& samples,
                                  const TAudioFormatSimple& format, std::vector<uint8_t>& bytes);

// One A-law byte expanded to a signed 16-bit linear sample (the telephone A-law rule):
// -32256 .. +32256.
int16_t aLawToLinear(uint8_t aLaw);
