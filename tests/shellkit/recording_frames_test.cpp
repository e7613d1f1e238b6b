// The recording time frame on the virtual clock (start twice, stop without start, the read-outs
// after 3725 s, the time frozen by stop, the LED blinking while recording) and the video
// adjustments frame (the boost's clamping, the contrast values, the change notification only
// for the user's own changes).
#include <gtest/gtest.h>

#include <string>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "rtl/datetime.h"
#include "shellkit/recording_time_frame.h"
#include "shellkit/video_adjustments_frame.h"
#include "vcl/application.h"

namespace {

// Drives the frame by a clock that moves when the test says so, so that an hour of recording takes
// no real waiting.
class RecordingTimeFrameTest : public ::testing::Test {
 protected:
  void TearDown() override { vcl::resetApplication(); }
  // Each step is 1000 ms, so the clock moves second by second instead of in one jump.
  void advanceSeconds(int seconds) {
    for (int i = 0; i < seconds; ++i) clock_->advance(1000);
  }
  std::string shown() const {
    return frame.segHours_recording->Text() + ":" + frame.segMinutes_recording->Text() + ":" +
           frame.segSeconds_recording->Text();
  }

  // Declared before the frame, so the virtual clock is in place when the frame is built and is
  // destroyed after it.
  hubtest::VirtualTime clock_{EncodeDateTime(2026, 12, 19, 10, 0, 0, 0)};
  TframeRecordingTime frame{nullptr};
};

TEST_F(RecordingTimeFrameTest, TheReadOutsShowHoursMinutesAndSecondsAndStopFreezesThem) {
  EXPECT_EQ(shown(), "00:00:00");
  frame.stop();  // without start: nothing
  EXPECT_FALSE(frame.isRecording());
  EXPECT_EQ(frame.getElapsedSeconds(), 0);

  frame.start();
  EXPECT_TRUE(frame.isRecording());
  EXPECT_TRUE(frame.ledRecording->isBlinking());
  // The refused second start leaves the running recording alone: the elapsed time below still
  // counts from the first one.
  EXPECT_EQ(raisedMessage([&] { frame.start(); }),
            "(TframeRecordingTime.start) We are already recording.");
  advanceSeconds(3725);
  // 3725 s is 1 * 3600 + 2 * 60 + 5. The running read-outs have no leading zeros, unlike the
  // "00:00:00" shown before the start.
  EXPECT_EQ(shown(), "1:2:5");
  EXPECT_EQ(frame.getElapsedSeconds(), 3725);

  frame.stop();
  EXPECT_FALSE(frame.isRecording());
  EXPECT_FALSE(frame.ledRecording->isBlinking());
  EXPECT_FALSE(frame.ledRecording->isLit());
  // The clock runs on for ten seconds, yet both the count and the read-outs stay as stop left
  // them.
  advanceSeconds(10);
  EXPECT_EQ(frame.getElapsedSeconds(), 3725);
  EXPECT_EQ(shown(), "1:2:5");
}

class VideoAdjustmentsFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counts the notifications, so a test can tell a change made by code from one made by the
    // user.
    frame.OnChange = [this](TObject*) { ++changes; };
  }
  void TearDown() override { vcl::resetApplication(); }
  TframeVideoAdjustments frame{nullptr};
  int changes = 0;
};

TEST_F(VideoAdjustmentsFrameTest, TheBoostIsClampedAndTheContrastTakesOnlyItsThreeValues) {
  EXPECT_EQ(frame.getBrightnessBoost(), 100);
  EXPECT_EQ(frame.getContrastSetting(), 1);  // Low at start
  // The boost stays within 1 to 255: 100 + 300 = 400 gives 255, then 255 - 500 = -245 gives 1, and
  // setting 0 gives 1 as well.
  EXPECT_EQ(frame.increaseBrightnessBoost(300), 255);
  EXPECT_EQ(frame.decreaseBrightnessBoost(500), 1);
  frame.setBrightnessBoost(0);
  EXPECT_EQ(frame.getBrightnessBoost(), 1);
  frame.setContrastSetting(2);
  EXPECT_EQ(frame.getContrastSettingAsInt(), 2);
  // The two setters treat a bad value differently: this one ignores 3 and keeps 2, while
  // setContrastSettingAsInt raises.
  frame.setContrastSetting(3);
  EXPECT_EQ(frame.getContrastSetting(), 2);
  EXPECT_TRUE(frame.radbutHigh->Checked());
  EXPECT_EQ(raisedMessage([&] { frame.setContrastSettingAsInt(3); }),
            "(TframeVideoAdjustments.setContrastSettingAsInt) Invalid contrast setting value: 3");
  frame.setBrightnessBoostOn(true);
  EXPECT_TRUE(frame.isBrightnessBoostOn());
  // Changes by code tell the owner nothing.
  EXPECT_EQ(changes, 0);
}

TEST_F(VideoAdjustmentsFrameTest, TheUsersClicksAndTheBoostBarsReleaseTellTheOwner) {
  ASSERT_TRUE(frame.radbutOff->click());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(frame.getContrastSetting(), 0);
  ASSERT_TRUE(frame.chkBoostBrightness->click());
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(frame.isBrightnessBoostOn());
  // The bar reports when the mouse button is let go, even though its position was not changed
  // here.
  ASSERT_TRUE(frame.trkBrightnessBoost->mouseUp(mbLeft, {}, 1, 1));
  EXPECT_EQ(changes, 3);
}

}  // namespace
