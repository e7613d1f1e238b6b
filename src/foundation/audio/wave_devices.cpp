/*
 * Lists the input or output wave devices and finds the preferred one by joining two separate
 * queries: the names by device number, and the number the wave mapper reports. That number is used
 * as an index into the names, so the list has to stay in device order without gaps. The input and
 * output functions only fix the group, and nothing is kept between calls.
 */
#include "foundation/audio/wave_devices.h"

#include <cstring>

#include "plat/wave_devices.h"
#include "rtl/exception.h"

namespace {

bool isValidGroup(int32_t group) {
  return group == WAVE_DEVICE_GROUP_INPUT || group == WAVE_DEVICE_GROUP_OUTPUT;
}

template <class Caps>
std::string productName(const Caps& caps) {
  // The length is bounded by the array, should no zero byte stand in it.
  return std::string(caps.szPname, strnlen(caps.szPname, MAXPNAMELEN));
}

}  // namespace

TDynamicStringArray doGetWaveDeviceNames(int32_t group) {
  if (!isValidGroup(group)) throw Exception("(doGetWaveDeviceNames) Invalid wave device group.");
  TDynamicStringArray names;
  if (group == WAVE_DEVICE_GROUP_INPUT) {
    UINT count = waveInGetNumDevs();
    for (UINT i = 0; i < count; ++i) {
      WAVEINCAPS caps{};
      // Stops at the first device that fails instead of skipping it, since a gap would move later
      // names away from their device numbers.
      if (waveInGetDevCapsA(i, &caps, sizeof(caps)) != MMSYSERR_NOERROR) break;
      names.push_back(productName(caps));
    }
  } else {
    UINT count = waveOutGetNumDevs();
    for (UINT i = 0; i < count; ++i) {
      WAVEOUTCAPS caps{};
      if (waveOutGetDevCapsA(i, &caps, sizeof(caps)) != MMSYSERR_NOERROR) break;
      names.push_back(productName(caps));
    }
  }
  return names;
}

TDynamicStringArray getWaveInDeviceNames() { return doGetWaveDeviceNames(WAVE_DEVICE_GROUP_INPUT); }
TDynamicStringArray getWaveOutDeviceNames() {
  return doGetWaveDeviceNames(WAVE_DEVICE_GROUP_OUTPUT);
}

int32_t doGetPreferredWaveDeviceNdx(int32_t group) {
  if (!isValidGroup(group))
    throw Exception("(doGetPreferredWaveDeviceNdx) Invalid wave device group.");
  // Starts as the value for no device, so a query that succeeds without writing it still gives -1.
  DWORD deviceId = 0xFFFFFFFFu;
  DWORD flags = 0;
  auto p1 = reinterpret_cast<DWORD_PTR>(&deviceId);
  auto p2 = reinterpret_cast<DWORD_PTR>(&flags);
  MMRESULT r = group == WAVE_DEVICE_GROUP_INPUT
                   ? waveInMessage(WAVE_MAPPER, DRVM_MAPPER_PREFERRED_GET, p1, p2)
                   : waveOutMessage(WAVE_MAPPER, DRVM_MAPPER_PREFERRED_GET, p1, p2);
  if (r != MMSYSERR_NOERROR || deviceId == 0xFFFFFFFFu || deviceId > 0x7FFFFFFFu) return -1;
  return int32_t(deviceId);
}

int32_t getPreferredWaveInDeviceNdx() {
  return doGetPreferredWaveDeviceNdx(WAVE_DEVICE_GROUP_INPUT);
}
int32_t getPreferredWaveOutDeviceNdx() {
  return doGetPreferredWaveDeviceNdx(WAVE_DEVICE_GROUP_OUTPUT);
}

std::string doGetPreferredWaveDeviceName(int32_t group) {
  if (!isValidGroup(group))
    throw Exception("(doGetPreferredWaveDeviceName) Invalid wave device group.");
  TDynamicStringArray names = doGetWaveDeviceNames(group);
  if (names.empty()) return {};
  int32_t ndx = doGetPreferredWaveDeviceNdx(group);
  if (ndx == -1) return {};
  // The names and the number come from separate queries, so the list may have become shorter in
  // between, or have been cut short by a device that failed: index 2 with 2 names raises.
  if (ndx < 0 || size_t(ndx) >= names.size())
    throw Exception("(doGetPreferredWaveDeviceName) Invalid preferred device index.");
  return names[size_t(ndx)];
}

std::string getPreferredWaveInDeviceName() {
  return doGetPreferredWaveDeviceName(WAVE_DEVICE_GROUP_INPUT);
}
std::string getPreferredWaveOutDeviceName() {
  return doGetPreferredWaveDeviceName(WAVE_DEVICE_GROUP_OUTPUT);
}
