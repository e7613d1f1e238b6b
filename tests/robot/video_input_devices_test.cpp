// The video-input devices: "_ Kinetrove 5" is there while the camera's frame buffer exists, and
// is found by its friendly name in each match mode, without regard to case.
#include "robot/video_input_devices.h"

#include <gtest/gtest.h>

#include "foundation/text/vocabulary.h"
#include "rtl/exception.h"
#include "transport/shared_memory_with_mutex.h"

namespace {

// One TVideoInputDevices lives from before the buffer is made until after it is gone, so devices()
// has to look for the buffer anew at each call; a list kept from construction would stay empty.
// The record starts out stale to show that a failed search clears its friendly name.
TEST(VideoInputDevices, TheRovioCameraIsThereWhileItsFrameBufferIs) {
  TVideoInputDevices devices;
  EXPECT_TRUE(devices.devices().empty());
  TVideoInputDevice found{"stale", "stale"};
  EXPECT_FALSE(devices.findMonikerByName(ROVIO_VIDEO_DEVICE_NAME, DEVICE_MATCH_EQUAL, found));
  EXPECT_EQ(found.friendlyName, "");
  {
    // The block bounds the buffer's life: held past the closing brace, it would make the last
    // check fail.
    IPtr<ISharedMemoryWithMutex> camera(new TSharedMemoryWithMutex(1000, SHARED_FRAME_BUFFER_NAME));
    const auto there = devices.devices();
    ASSERT_EQ(there.size(), 1u);
    EXPECT_EQ(there[0].friendlyName, "_ Kinetrove 5");
    EXPECT_EQ(there[0].frameBufferName, "kinetrove_ipcam");
  }
  EXPECT_TRUE(devices.devices().empty());  // gone with its last holder
}

TEST(VideoInputDevices, MatchModes) {
  IPtr<ISharedMemoryWithMutex> camera(new TSharedMemoryWithMutex(1000, SHARED_FRAME_BUFFER_NAME));
  TVideoInputDevices devices;
  const struct {
    const char* name;
    uint8_t mode;
    bool found;
  } cases[] = {
      {"_ Kinetrove 5", DEVICE_MATCH_EQUAL, true},   {"_ KINETROVE 5", DEVICE_MATCH_EQUAL, true},
      {"_ Kinetrove", DEVICE_MATCH_EQUAL, false},    {"_ kinet", DEVICE_MATCH_STARTS_WITH, true},
      {"trove 5", DEVICE_MATCH_STARTS_WITH, false},  {"ROVE", DEVICE_MATCH_CONTAINS, true},
      {"rove 6", DEVICE_MATCH_CONTAINS, false},      {"VE 5", DEVICE_MATCH_ENDS_WITH, true},
      {"_ Kinetrove", DEVICE_MATCH_ENDS_WITH, false}, {"_ Kinetrove 5 ", DEVICE_MATCH_CONTAINS, false},
  };
  // Blanks in the wanted name count: "_ Kinetrove 5 " is one character longer than the device's
  // name, so even DEVICE_MATCH_CONTAINS misses it.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
    TVideoInputDevice found;
    EXPECT_EQ(devices.findMonikerByName(c.name, c.mode, found), c.found);
    EXPECT_EQ(found.friendlyName, c.found ? "_ Kinetrove 5" : "");
  }
  // The name is the device's own and the camera is there, so the mode alone raises the exception:
  // an unknown mode is an error, not a miss.
  TVideoInputDevice found;
  try {
    devices.findMonikerByName("_ Kinetrove 5", 4, found);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "(findMonikerByName) Invalid match type.");
  }
}

}  // namespace
