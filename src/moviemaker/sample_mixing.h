#pragma once
// mixWaveDataByteArraysAsSamples: two sound buffers of one format summed sample by sample, the
// way the sound-track pair's record interface mixes its two stores' chunks.
//
// Threads: any thread; plain function of its arguments.
// Never: no clipping. 8- and 16-bit sums keep their low bits (wrap around), a 32-bit sum that
// overflows raises EIntOverflow.
#include <cstdint>
#include <vector>

#include "plat/wave_devices.h"

// The result is cleared, then (when the checks pass and there are samples) holds the sums:
// 8-bit samples as unsigned bytes, 16- and 32-bit as signed little-endian values. A and B must
// have one length, a whole number of bits / 8 bytes; the format needs channels, a rate and 8,
// 16 or 32 bits. The only mixing strategy is 0 (checked once there are samples).
void mixWaveDataByteArraysAsSamples(const WAVEFORMATEX& format, const std::vector<uint8_t>& a,
                                    const std::vector<uint8_t>& b, std::vector<uint8_t>& result,
                                    uint8_t mixingStrategy);
