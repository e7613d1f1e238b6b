#pragma once
// The media graph's small helper routines that stand apart from any filter: reference times,
// the check of a requested audio format, the buffer size that a buffer latency asks for, and the
// friendly-name match by which a device is found.
//
// Threads: any thread; every routine reads only its arguments.
// Never: nothing here opens a device or touches a graph.
#include <cstdint>
#include <string>
#include <vector>

#include "plat/wave_devices.h"

// A count of 100-ns units.
using REFERENCE_TIME = int64_t;

// The pin names of the graph's filters and the default compressor.
inline constexpr const char* PIN_NAME_OUT = "Out";
inline constexpr const char* PIN_NAME_CAPTURE = "Capture";
inline constexpr const char* PIN_NAME_IN = "In";
inline constexpr const char* DEFAULT_COMPRESSOR_NAME = "GSM 6.10";

// Trunc(seconds × 10,000,000).
REFERENCE_TIME secondsToReferenceTime(double seconds);

// Raises for the first of the three values that is 0, its message under the label.
void validateAudioParameters(const std::string& label, int32_t sampleRate, int32_t bitsPerSample,
                             int32_t channels);

// The buffer size a latency asks for: Trunc(average bytes per second × latency ÷ 1000); a format
// of 0 bytes per second raises. 100 ms of 8 kHz 16-bit mono is 1600 bytes.
int32_t bufferSizeForLatency(uint16_t latencyMs, const WAVEFORMATEX& format);

// The first of the friendly names (in their order) that matches name: 0 equal, 1 starts with it,
// 2 contains it, 3 ends with it, all without regard to case; -1 when none does. Another match
// type raises "(findMonikerByName) Invalid match type.".
int findMonikerByName(const std::vector<std::string>& friendlyNames, const std::string& name,
                      int matchType);
