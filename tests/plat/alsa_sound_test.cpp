// ALSA's device names as the wave devices: whatever the machine lists, "default" comes first
// and is the preferred device, names are not repeated, and a device that does not exist is
// refused with ALSA's text.
#include "plat/alsa_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "rtl/exception.h"

namespace {

TEST(AlsaSound, DefaultIsFirstAndPreferredAndNamesAreUnique) {
  for (auto direction : {plat::WaveDirection::input, plat::WaveDirection::output}) {
    plat::AlsaWaveDevices devices;
    const std::vector<std::string> names = devices.deviceNames(direction);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    EXPECT_EQ(std::count(names.begin(), names.end(), "null"), 0);
    if (std::find(names.begin(), names.end(), "default") != names.end()) {
      EXPECT_EQ(names.front(), "default");
    }
    EXPECT_EQ(devices.preferredDevice(direction), names.empty() ? -1 : 0);
  }
}

TEST(AlsaSound, AnUnknownDeviceIsRefused) {
  EXPECT_THROW(plat::AlsaPcm("hub_no_such_device", plat::WaveDirection::output, 8000, 1, 16, 100),
               Exception);
}

}  // namespace
