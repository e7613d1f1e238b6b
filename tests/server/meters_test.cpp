// The level meters: the threshold frame's range check, its bar's place in the panel, finding
// and laying out every such frame under a parent; the volume meter's refusals, its peak over an
// update interval, its scale and its place in the frame registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/raised.h"
#include "foundation/audio/audio_formats.h"
#include "foundation/messaging/object_registry.h"
#include "server/volume_meter_frame.h"
#include "server/zmeter_vertical_frame.h"
#include "vcl/application.h"

namespace {

// These tests drive two level meters directly, without a running program: a vertical threshold
// frame with a settable value, and a volume meter fed with blocks of samples. The threshold tests
// set values, bounds and colours on a frame and read them back, then search a small tree of panels
// for such frames. The volume tests share one frame and two wave formats through a second fixture.
// That meter has to be initialised with a format and an update interval before it takes a block
// that isn't empty, and its bar moves only once enough samples have been counted.
class MetersTest : public ::testing::Test {
 protected:
  void TearDown() override { vcl::resetApplication(); }
};

TEST_F(MetersTest, AThresholdMeterValueOutsideItsRangeRaises) {
  TframeZMeterVerticalWithTrackbar frame(nullptr);
  EXPECT_EQ(frame.meter->Orientation(), pmVertical);
  struct Case {
    int value;
    bool inRange;
  };
  // Gives the frame a known value before the first case. Each refused case must then leave the
  // previous value standing: after 55 is accepted, -1, 101 and -32768 raise and the meter still
  // reads 55.
  frame.setValueForMeter(40);
  for (const Case c : {Case{0, true}, Case{100, true}, Case{55, true}, Case{-1, false},
                       Case{101, false}, Case{-32768, false}}) {
    SCOPED_TRACE(c.value);
    const int before = frame.getValueForMeter();
    const std::string message = raisedMessage([&] { frame.setValueForMeter(c.value); });
    if (c.inRange) {
      EXPECT_EQ(message, "<no exception>");
      EXPECT_EQ(frame.getValueForMeter(), c.value);
    } else {
      EXPECT_EQ(message,
                "(TframeZMeterVertical.setValueForMeter) The value is outside the meter's range.");
      EXPECT_EQ(frame.getValueForMeter(), before);
    }
  }
}

TEST_F(MetersTest, TheThresholdMeterSitsEightPixelsInsideItsPanel) {
  TframeZMeterVerticalWithTrackbar frame(nullptr);
  // With alignment off the panel keeps the bounds set next. The bar's rectangle is in the panel's
  // own coordinates, so the panel's top of 20 plays no part: a panel of 60 by 200 gives right 60 -
  // 8 = 52 and bottom 200 - 8 = 192.
  frame.pnlMeter->SetAlign(alNone);
  frame.pnlMeter->SetBounds(0, 20, 60, 200);
  EXPECT_EQ(frame.meter->BoundsRect(), (TRect{8, 8, 52, 192}));
  frame.setMeterColor(clRed);
  EXPECT_EQ(frame.pnlMeter->Color(), clRed);
  frame.setColor2Position(70);
  frame.setColor3Position(90);
  EXPECT_EQ(frame.meter->Color2Position(), 70);
  EXPECT_EQ(frame.meter->Color3Position(), 90);
  frame.setTitle("Mic \xE9\x80");
  EXPECT_EQ(frame.lblTitle->Caption(), "Mic \xE9\x80");
}

TEST_F(MetersTest, EachThresholdMeterHasItsOwnIdentity) {
  TframeZMeterVerticalWithTrackbar a(nullptr);
  TframeZMeterVerticalWithTrackbar b(nullptr);
  // An identity must be filled in as well as unique, so it is first held against the all-zero
  // GUID.
  EXPECT_NE(GUIDToString(a.identity()), GUIDToString(TGUID{}));
  EXPECT_NE(GUIDToString(a.identity()), GUIDToString(b.identity()));
}

TEST_F(MetersTest, ThresholdMetersAreFoundAtAnyDepthAndLaidOutAgain) {
  TPanel root(nullptr);
  // Everything is owned by the root, so the test deletes nothing itself. Depth comes from
  // SetParent alone: one frame sits directly on the root, the other inside a panel, and a plain
  // panel beside it must not be counted.
  auto* inner = new TPanel(&root);
  inner->SetParent(&root);
  auto* first = new TframeZMeterVerticalWithTrackbar(&root);
  first->SetParent(&root);
  auto* second = new TframeZMeterVerticalWithTrackbar(&root);
  second->SetParent(inner);
  auto* other = new TPanel(&root);
  other->SetParent(inner);

  const auto found = findAllFrameZMeterWithTrackbarControls(&root);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NE(std::find(found.begin(), found.end(), first), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), second), found.end());

  // A fixed panel of 40 by 100 makes the expected rectangle computable: 40 - 8 = 32 and 100 - 8 =
  // 92. The first frame's panel keeps its own size, so for that one the test checks only that the
  // bar has left the 1 by 1 rectangle.
  second->pnlMeter->SetAlign(alNone);
  second->pnlMeter->SetBounds(0, 0, 40, 100);
  first->meter->SetBounds(0, 0, 1, 1);  // moved away from where the layout puts it
  second->meter->SetBounds(0, 0, 1, 1);
  resizeAllframeZMeterVerticalWithTrackbar(&root);
  EXPECT_EQ(second->meter->BoundsRect(), (TRect{8, 8, 32, 92}));
  EXPECT_NE(first->meter->BoundsRect(), (TRect{0, 0, 1, 1}));

  EXPECT_EQ(raisedMessage([] { findAllFrameZMeterWithTrackbarControls(nullptr); }),
            "(findAllFrameZMeterWithTrackbarControls) The parent control is unassigned.");
  EXPECT_EQ(raisedMessage([] { resizeAllframeZMeterVerticalWithTrackbar(nullptr); }),
            "(resizeAllframeZMeterVerticalWithTrackbar) The parent control is unassigned.");
}

// Holds one meter and two formats that differ only in their channel count. The members are
// destroyed after TearDown, so the frame is still alive while the application is reset.
class VolumeMeterTest : public MetersTest {
 protected:
  VolumeMeterTest() {
    waveFormatExBuilder(1, 16, 8000, mono8k);
    waveFormatExBuilder(2, 16, 8000, stereo8k);
  }
  WAVEFORMATEX mono8k{};
  WAVEFORMATEX stereo8k{};
  TframeVolumeMeter frame{nullptr};
};

TEST_F(VolumeMeterTest, RefusesBlocksBeforeInitialisationAndAfterAFormatChange) {
  frame.updateMeter(0, mono8k, 100);  // an empty block does nothing, even now
  EXPECT_EQ(raisedMessage([&] { frame.updateMeter(10, mono8k, 100); }),
            "(TframeVolumeMeter.updateMeter) You must call initializeMeter before calling this "
            "function.");
  frame.initializeMeter(mono8k, 100);
  EXPECT_EQ(raisedMessage([&] { frame.updateMeter(10, stereo8k, 100); }),
            "(TframeVolumeMeter.updateMeter) Audio format changed without an intervening "
            "initialization call.");
  // A count of zero or less returns before the format is compared, so even the stereo format
  // raises nothing here and the running count stays at 0.
  frame.updateMeter(-5, stereo8k, 100);
  EXPECT_EQ(frame.runningSampleCount(), 0);
  EXPECT_EQ(raisedMessage([&] { frame.initializeMeter(mono8k, 0); }),
            "(TframeVolumeMeter.initializeMeter) The update interval must be at least one "
            "sample.");
}

TEST_F(VolumeMeterTest, ShowsTheLoudestPeakOfEachUpdateInterval) {
  frame.initializeMeter(mono8k, 100);
  frame.updateMeter(40, mono8k, 8000);
  frame.updateMeter(40, mono8k, 16384);
  EXPECT_EQ(frame.volumeMeter->Position(), 0);  // 80 samples: not yet
  EXPECT_EQ(frame.runningPeak(), 16384);
  // The third block brings the count to 120, past the interval of 100. The bar shows the largest
  // of the three peaks, 16384 or half of full scale, not the latest one. Peak and count then
  // restart from 0, and the 20 samples over the interval are not carried on.
  frame.updateMeter(40, mono8k, 3000);
  EXPECT_EQ(frame.volumeMeter->Position(), 50);
  EXPECT_EQ(frame.runningPeak(), 0);
  EXPECT_EQ(frame.runningSampleCount(), 0);
  frame.updateMeter(100, mono8k, 327);
  EXPECT_EQ(frame.volumeMeter->Position(), 1);
}

TEST_F(VolumeMeterTest, ScalesThePeakToAPercentageOfFullScale) {
  frame.initializeMeter(mono8k, 1);
  struct Case {
    int32_t peak;
    int shown;
  };
  // An interval of one sample makes each block update the bar at once. The percentage is rounded
  // to the nearest whole number: 163 is about 0.497 percent and shows 0, 164 is about 0.5005 and
  // shows 1. Peaks beyond 16 bits stop at 100.
  for (const Case c : {Case{0, 0}, Case{32767, 100}, Case{-32768, 100}, Case{-16384, 50},
                       Case{40000, 100}, Case{-70000, 100}, Case{163, 0}, Case{164, 1}}) {
    SCOPED_TRACE(c.peak);
    frame.updateMeter(1, mono8k, c.peak);
    EXPECT_EQ(frame.volumeMeter->Position(), c.shown);
  }
}

TEST_F(VolumeMeterTest, ANegativePeakCountsByItsSize) {
  frame.initializeMeter(mono8k, 20);
  frame.updateMeter(10, mono8k, -30000);
  frame.updateMeter(10, mono8k, 100);
  // The peak of -30000 outweighs the later 100 because sizes are compared, not signed values.
  // 30000 of 32767 is about 91.6 percent, shown as 92.
  EXPECT_EQ(frame.volumeMeter->Position(), 92);
}

TEST_F(VolumeMeterTest, TheMeterFillsItsPanelLessThreePixelsAtLeftAndTop) {
  frame.SetBounds(0, 0, 200, 30);
  EXPECT_EQ(frame.volumeMeter->BoundsRect(), (TRect{3, 3, 200, 30}));
}

TEST_F(VolumeMeterTest, IsInTheFrameRegistryWhileItLives) {
  // An entry counts as registered only while its unregistered flag is clear, so an entry may stay
  // in the list after its frame has gone.
  auto registered = [](TCustomFrame* f) {
    for (const auto& holder : globalRegisteredFrames())
      if (holder.frame == f && !holder.unregistered) return true;
    return false;
  };
  EXPECT_TRUE(registered(&frame));
  // Kept outside the block so that the registry can be asked about the frame after its
  // destruction. The pointer is then only compared, never followed.
  TCustomFrame* address = nullptr;
  {
    TframeVolumeMeter other(nullptr);
    address = &other;
    EXPECT_TRUE(registered(address));
  }
  EXPECT_FALSE(registered(address));
}

}  // namespace
