#pragma once
// validateWaveFormat: the check every reader and writer of a sound format runs before it uses
// one (the sound stores, the movie maker's sound streams).
//
// Threads: any thread; it reads only its argument.
// Never: it does not look at the format tag or the extra size; a compressed format with 0 bits
// per sample is refused like any other.
#include <string>

#include "plat/wave_devices.h"

// Raises, checking in this order, when the channels, the sample rate or the bits per sample are
// 0, when the bits are not a whole number of bytes, or when the average bytes per second are 0;
// each message begins with the label in parentheses.
void validateWaveFormat(const std::string& label, const WAVEFORMATEX& format);
