#pragma once
// The check of a wave format that a sound store carries (its writer and its reader both run it):
// every field the sample arithmetic divides by or multiplies with must be set.
//
// Threads: a pure function; any thread.
#include <string_view>

#include "plat/wave_devices.h"

// Raises, in this order, "(" + label + ") Number of channels is zero for filter named.",
// "... Sample rate is zero for filter named.", "... Bits per sample is zero for filter named.",
// "... Bits per sample is not an even multiple of 8 for filter named." and
// "... The average bytes per second value is zero for filter named.".
void validateWaveFormat(std::string_view label, const WAVEFORMATEX& format);
