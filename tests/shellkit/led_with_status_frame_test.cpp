// The LED frame on the virtual clock: its state at creation, the picture index of each colour
// and phase, the blink speeds and their timer intervals, the blinking rhythm of each speed,
// stopping, recolouring, the status text and the countdown.
#include "shellkit/led_with_status_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "plat/clock.h"
#include "support/led_pictures.h"
#include "vcl/application.h"

namespace {

using servertest::shownPicture;
using Changes = std::vector<std::pair<plat::Ticks, int>>;

// Runs the LED frame on a virtual clock, so its blink timer fires only when a test advances the
// time. The handler set in SetUp logs each picture put into the LED image with the time since t0,
// and the rhythm tests compare that log with the expected ticks. Other tests read the getters, the
// timer and the picture now shown. Pictures are known by their index in the frame's list: twice
// the colour for OFF, one more for ON.
class LEDFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t0 = plat::clock().ticks();
    // The frame is already built when the handler is attached, so the picture shown at creation is
    // not in the log.
    frame.imgLED->OnPropertyChanged = [this](TControl&, const char* property) {
      // Putting in the same picture again is logged too, so the log shows writes and not only
      // visible changes.
      if (std::string(property) == "Picture") pictures.emplace_back(now(), shown());
    };
  }
  void TearDown() override { vcl::resetApplication(); }

  plat::Ticks now() const { return plat::clock().ticks() - t0; }
  int shown() { return shownPicture(*frame.imgLED, *frame.imglstLEDs); }

  // Declared before the frame, so the virtual clock is in place when the frame makes its timer and
  // is still there when the frame is destroyed.
  hubtest::VirtualTime clock_;
  plat::Ticks t0 = 0;
  TframeLEDWithStatus frame{nullptr};
  Changes pictures;  // every picture put into the LED, with its time
};

TEST_F(LEDFrameTest, StartsSteadyInColourZeroAtTheSlowSpeed) {
  EXPECT_EQ(frame.getLEDColor(), 0);
  EXPECT_EQ(frame.getBlinkSpeed(), 2);
  EXPECT_FALSE(frame.isBlinking());
  EXPECT_FALSE(frame.timBlinker->Enabled());
  EXPECT_EQ(frame.timBlinker->Interval(), 1000u);
  EXPECT_EQ(frame.getStatusText(), "");
  EXPECT_EQ(frame.segCountdown->Text(), "0");
  EXPECT_EQ(frame.imglstLEDs->Count(), 2 * LED_COLOR_COUNT);
  EXPECT_EQ(shown(), 0);
  // Five slow intervals pass without a single write, because a steady LED leaves its timer off.
  clock_->advance(5000);
  EXPECT_TRUE(pictures.empty());
}

TEST_F(LEDFrameTest, EachColourHasItsOffAndOnPictures) {
  for (int32_t color = 0; color < LED_COLOR_COUNT; ++color) {
    SCOPED_TRACE(color);
    frame.setLEDColor(color);
    EXPECT_EQ(frame.getImageIndex(false), 2 * color);
    EXPECT_EQ(frame.getImageIndex(true), 2 * color + 1);
    EXPECT_EQ(shown(), 2 * color);  // a steady LED shows its colour's OFF picture at once
  }
}

TEST_F(LEDFrameTest, AColourOutOfRangeRaisesAndKeepsTheColour) {
  frame.setLEDColor(2);
  // The valid colours are 0 to 4, so -1 and 5 are the nearest values outside on each side.
  for (int32_t color : {-1, 5, 100}) {
    SCOPED_TRACE(color);
    EXPECT_EQ(raisedMessage([&] { frame.setLEDColor(color); }),
              "(TframeLEDWithStatus.getImageIndex) Invalid LED color.");
    EXPECT_EQ(frame.getLEDColor(), 2);
    // Picture 4 is the OFF picture of colour 2, so the refused colour did not reach the image
    // either.
    EXPECT_EQ(shown(), 4);
  }
}

TEST_F(LEDFrameTest, BlinkSpeedsGiveTheirTimerIntervals) {
  const std::pair<int32_t, UINT> speeds[] = {{0, 100}, {1, 500}, {2, 1000}};
  for (const auto& [speed, interval] : speeds) {
    SCOPED_TRACE(speed);
    EXPECT_EQ(TframeLEDWithStatus::blinkSpeedToTimerInterval(speed), int32_t(interval));
    frame.setBlinkSpeed(speed);
    EXPECT_EQ(frame.getBlinkSpeed(), speed);
    EXPECT_EQ(frame.timBlinker->Interval(), interval);
  }
}

TEST_F(LEDFrameTest, AnUnknownBlinkSpeedRaisesAndLeavesTheInterval) {
  frame.setBlinkSpeed(1);
  for (int32_t speed : {3, -1}) {
    SCOPED_TRACE(speed);
    EXPECT_EQ(raisedMessage([&] { frame.setBlinkSpeed(speed); }),
              "(TframeLEDWithStatus.blinkSpeedToTimerInterval) Invalid blink speed.");
    // The speed and the timer must stay in step: a refused speed changes neither.
    EXPECT_EQ(frame.getBlinkSpeed(), 1);
    EXPECT_EQ(frame.timBlinker->Interval(), 500u);
  }
}

// Each tick shows the phase's picture, OFF first, then flips the phase.
TEST_F(LEDFrameTest, BlinkingShowsOffThenOnAtEachTickOfTheSpeed) {
  // Colour 1 uses pictures 2 and 3, which sets them apart from the pictures of the default colour.
  frame.setLEDColor(1);
  for (const auto& [speed, interval] :
       {std::pair<int32_t, plat::Ticks>{0, 100}, {1, 500}, {2, 1000}}) {
    SCOPED_TRACE(speed);
    const plat::Ticks start = now();
    pictures.clear();
    frame.setBlinkSpeed(speed);
    frame.setBlinking(true);
    clock_->advance(3 * interval);
    frame.setBlinking(false);
    // At speed 0 the ticks at 100, 200 and 300 ms write pictures 2, 3 and 2. Stopping at 300 ms
    // writes OFF once more, hence the second entry with the same time. The next speed starts with
    // OFF again although ON was due, so the phase does not carry over from one run to the next.
    EXPECT_EQ(pictures, (Changes{{start + interval, 2},
                                 {start + 2 * interval, 3},
                                 {start + 3 * interval, 2},
                                 {start + 3 * interval, 2}}));
  }
}

TEST_F(LEDFrameTest, StoppingShowsOffAndStopsTheTimer) {
  frame.setBlinkSpeed(0);
  frame.setBlinking(true);
  // Two ticks of 100 ms: OFF at 100, ON at 200, so the LED is lit when it is stopped.
  clock_->advance(200);
  EXPECT_EQ(shown(), 1);
  frame.setBlinking(false);
  EXPECT_FALSE(frame.timBlinker->Enabled());
  EXPECT_EQ(shown(), 0);
  pictures.clear();
  clock_->advance(1000);
  EXPECT_TRUE(pictures.empty());
}

TEST_F(LEDFrameTest, BlinkingAgainWhileRunningKeepsTheRhythm) {
  frame.setBlinkSpeed(1);
  frame.setBlinking(true);
  clock_->advance(300);
  frame.setBlinking(true);  // the timer runs already: its interval is not restarted
  clock_->advance(200);
  // The one tick falls at 300 + 200 = 500 ms; a restarted interval would have moved it to 800 ms.
  EXPECT_EQ(pictures, (Changes{{500, 0}}));
}

TEST_F(LEDFrameTest, ABlinkingLEDTakesANewColourAtItsNextTick) {
  frame.setBlinkSpeed(1);
  frame.setBlinking(true);
  clock_->advance(500);  // OFF of colour 0
  frame.setLEDColor(4);
  // While blinking, the new colour leaves the image alone until the timer writes to it.
  EXPECT_EQ(shown(), 0);
  clock_->advance(500);
  // The second tick is the ON phase, so it shows 2 * 4 + 1 = 9: recolouring does not reset the
  // phase.
  EXPECT_EQ(shown(), 9);
}

TEST_F(LEDFrameTest, StatusTextAndCountdownAreShown) {
  frame.setStatusText("Verbunden \x80 \xE9t\xE9");
  EXPECT_EQ(frame.getStatusText(), "Verbunden \x80 \xE9t\xE9");
  EXPECT_EQ(frame.lblCurrentStatus->Caption(), "Verbunden \x80 \xE9t\xE9");
  frame.setCountdown(-12);
  EXPECT_EQ(frame.segCountdown->Text(), "-12");
  frame.setCountdown(30);
  EXPECT_EQ(frame.segCountdown->Text(), "30");
}

}  // namespace
