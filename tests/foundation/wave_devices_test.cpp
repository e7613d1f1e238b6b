/*
 * Checks the wave device queries by swapping the platform's device list for a fixed one, or by
 * asking the real machine. The fixture installs a shared list that the tests fill in after
 * installation; the functions under test then read names and preferred numbers from it, by group
 * number or through the input and output shortcuts. One helper turns exceptions into text, and
 * another checks that names, preferred number and preferred name agree within a group.
 */
#include "foundation/audio/wave_devices.h"

#include <gtest/gtest.h>

#include <functional>

#include "plat/wave_devices.h"
#include "rtl/exception.h"

namespace {

class WaveDeviceNames : public ::testing::Test {
 protected:
  void SetUp() override {
    devices = std::make_shared<plat::FixedWaveDevices>();
    plat::setWaveDevices(devices);
  }
  // The device source is global, so it is reset here; otherwise the next test would still see this
  // fixture's list.
  void TearDown() override { plat::setWaveDevices(nullptr); }

  std::shared_ptr<plat::FixedWaveDevices> devices;
};

// A call that does not raise yields a text that no expected message equals, so the comparison
// fails instead of passing unnoticed.
std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message;
  }
  return "no exception";
}

TEST_F(WaveDeviceNames, NamesInDeviceOrderCutTo31Characters) {
  devices->inputNames = {"Microphone (USB)", std::string(35, 'm')};
  devices->outputNames = {"Speakers"};
  EXPECT_EQ(getWaveInDeviceNames(),
            (TDynamicStringArray{"Microphone (USB)", std::string(31, 'm')}));
  EXPECT_EQ(getWaveOutDeviceNames(), (TDynamicStringArray{"Speakers"}));
  EXPECT_EQ(doGetWaveDeviceNames(0), getWaveInDeviceNames());
  EXPECT_EQ(doGetWaveDeviceNames(1), getWaveOutDeviceNames());
}

TEST_F(WaveDeviceNames, InvalidGroupsRaise) {
  // The valid groups are 0 and 1, so -1 and 2 probe just outside each end.
  for (int32_t group : {-1, 2, 100}) {
    EXPECT_EQ(messageOf([&] { doGetWaveDeviceNames(group); }),
              "(doGetWaveDeviceNames) Invalid wave device group.");
    EXPECT_EQ(messageOf([&] { doGetPreferredWaveDeviceNdx(group); }),
              "(doGetPreferredWaveDeviceNdx) Invalid wave device group.");
    EXPECT_EQ(messageOf([&] { doGetPreferredWaveDeviceName(group); }),
              "(doGetPreferredWaveDeviceName) Invalid wave device group.");
  }
}

TEST_F(WaveDeviceNames, PreferredDevicePerGroup) {
  devices->inputNames = {"Mic A", "Mic B", "Mic C"};
  devices->outputNames = {"Speakers", "Headset"};
  devices->preferredInput = 2;
  devices->preferredOutput = 1;
  EXPECT_EQ(getPreferredWaveInDeviceNdx(), 2);
  EXPECT_EQ(getPreferredWaveOutDeviceNdx(), 1);
  EXPECT_EQ(getPreferredWaveInDeviceName(), "Mic C");
  EXPECT_EQ(getPreferredWaveOutDeviceName(), "Headset");
}

TEST_F(WaveDeviceNames, NoDevicesGiveEmptyNames) {
  EXPECT_TRUE(getWaveInDeviceNames().empty());
  EXPECT_EQ(getPreferredWaveInDeviceNdx(), -1);
  EXPECT_EQ(getPreferredWaveInDeviceName(), "");
  // A preferred number without devices is not looked at.
  devices->preferredOutput = 5;
  EXPECT_EQ(getPreferredWaveOutDeviceName(), "");
}

TEST_F(WaveDeviceNames, DevicesWithoutAPreferredOne) {
  devices->inputNames = {"Mic A"};
  devices->preferredInput = -1;
  EXPECT_EQ(getPreferredWaveInDeviceNdx(), -1);
  EXPECT_EQ(getPreferredWaveInDeviceName(), "");
}

TEST_F(WaveDeviceNames, PreferredNumberBeyondTheLastNameRaises) {
  devices->inputNames = {"Mic A", "Mic B"};
  // With two names the valid numbers are 0 and 1. The number query passes 2 on unchecked; only the
  // name lookup, which must index the list, raises.
  devices->preferredInput = 2;
  EXPECT_EQ(getPreferredWaveInDeviceNdx(), 2);
  EXPECT_EQ(messageOf([] { getPreferredWaveInDeviceName(); }),
            "(doGetPreferredWaveDeviceName) Invalid preferred device index.");
}

// What the wave functions answer fits together in each group, whatever the machine holds:
// no devices, devices without a preferred one, or a preferred one among them.
void expectAnswersFitTogether() {
  for (int32_t group : {WAVE_DEVICE_GROUP_INPUT, WAVE_DEVICE_GROUP_OUTPUT}) {
    SCOPED_TRACE(group);
    const TDynamicStringArray names = doGetWaveDeviceNames(group);
    const int32_t ndx = doGetPreferredWaveDeviceNdx(group);
    if (names.empty()) {
      EXPECT_EQ(ndx, -1);
    }
    if (names.empty() || ndx == -1) {
      EXPECT_EQ(doGetPreferredWaveDeviceName(group), "");
    } else {
      // These checks must be fatal, because names is indexed next. A failure returns from this
      // helper only, and the caller goes on.
      ASSERT_GE(ndx, 0);
      ASSERT_LT(size_t(ndx), names.size());
      EXPECT_EQ(doGetPreferredWaveDeviceName(group), names[size_t(ndx)]);
    }
  }
}

TEST(WaveDevicesOfThisMachine, AnswersWhatTheMachineHas) {
  // Null selects the machine's own devices, whose names are unknown here, so the test can check
  // only consistency.
  plat::setWaveDevices(nullptr);
  expectAnswersFitTogether();
}

TEST_F(WaveDeviceNames, AnswersFitTogetherOnEveryKindOfMachine) {
  expectAnswersFitTogether();  // no devices
  devices->inputNames = {"Mic A", "Mic B"};
  devices->outputNames = {"Speakers"};
  devices->preferredInput = -1;
  devices->preferredOutput = -1;
  expectAnswersFitTogether();  // devices, none preferred
  devices->preferredInput = 1;
  devices->preferredOutput = 0;
  expectAnswersFitTogether();
}

}  // namespace
