#pragma once
// The machine's wave devices and the preferred ones, by group: 0 = input (recording),
// 1 = output (playback); any other group raises.
#include <cstdint>
#include <string>

#include "foundation/text/text_splitting.h"

inline constexpr int32_t WAVE_DEVICE_GROUP_INPUT = 0;
inline constexpr int32_t WAVE_DEVICE_GROUP_OUTPUT = 1;

// The product names (at most 31 characters) in device-number order.
TDynamicStringArray doGetWaveDeviceNames(int32_t group);
TDynamicStringArray getWaveInDeviceNames();
TDynamicStringArray getWaveOutDeviceNames();

// The preferred device's number as the wave mapper reports it; -1 when it reports none.
int32_t doGetPreferredWaveDeviceNdx(int32_t group);
int32_t getPreferredWaveInDeviceNdx();
int32_t getPreferredWaveOutDeviceNdx();

// The preferred device's name; empty without devices or without a preferred one. A preferred
// number beyond the last device raises.
std::string doGetPreferredWaveDeviceName(int32_t group);
std::string getPreferredWaveInDeviceName();
std::string getPreferredWaveOutDeviceName();
