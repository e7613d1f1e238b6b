// The level meters: the threshold frame's range check, its bar's place in the panel, finding
// and laying out every such frame under a parent; the volume meter's refusals, its peak over an
// update interval, its scale and its place in the frame registry; the threshold slider, its
// reading against the level, its value kept in the ini file and its window made again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/raised.h"
#include "foundation/audio/audio_formats.h"
#include "foundation/messaging/object_registry.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "plat/windows.h"
#include "rtl/sysutils.h"
#include "shellkit/volume_meter_frame.h"
#include "shellkit/zmeter_vertical_frame.h"
#include "vcl/application.h"
#include "vcl/support/form_fixture.h"

namespace {

// Checks two kinds of level meter frame. The threshold frame takes a level through
// setValueForMeter and compares it with the threshold read from its slider. The volume frame must
// be initialised with a format and an interval, then gathers the peak of the incoming blocks and
// moves its bar when the interval is full. Frames without a form use this fixture, which resets
// the application after each test; the slider tests put their frame on a named form, because the
// stored value is kept under a path made of the names.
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
  frame.setValueForMeter(40);
  // Both ends of the range are accepted, and -1 and 101 are the first values refused. The accepted
  // cases come first, so each refusal has to leave the 55 set last.
  for (const Case c : {Case{0, true}, Case{100, true}, Case{55, true}, Case{-1, false},
                       Case{101, false}, Case{-32768, false}}) {
    SCOPED_TRACE(c.value);
    const int before = frame.getValueForMeter();
    // With nothing raised, the helper returns the text "<no exception>", so one call serves both
    // kinds of case.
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
  frame.pnlMeter->SetAlign(alNone);
  frame.pnlMeter->SetBounds(0, 20, 60, 200);
  // The bounds are relative to the panel, so its top of 20 plays no part: the right edge is 60 - 8
  // = 52 and the bottom is 200 - 8 = 192.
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
  EXPECT_NE(GUIDToString(a.identity()), GUIDToString(TGUID{}));
  EXPECT_NE(GUIDToString(a.identity()), GUIDToString(b.identity()));
}

TEST_F(MetersTest, ThresholdMetersAreFoundAtAnyDepthAndLaidOutAgain) {
  TPanel root(nullptr);
  auto* inner = new TPanel(&root);
  inner->SetParent(&root);
  auto* first = new TframeZMeterVerticalWithTrackbar(&root);
  first->SetParent(&root);
  auto* second = new TframeZMeterVerticalWithTrackbar(&root);
  second->SetParent(inner);
  // A plain panel beside the nested meter, which the search must pass over.
  auto* other = new TPanel(&root);
  other->SetParent(inner);

  const auto found = findAllFrameZMeterWithTrackbarControls(&root);
  ASSERT_EQ(found.size(), 2u);
  // The order in which the frames are found is not part of the check, only that both are there.
  EXPECT_NE(std::find(found.begin(), found.end(), first), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), second), found.end());

  second->pnlMeter->SetAlign(alNone);
  second->pnlMeter->SetBounds(0, 0, 40, 100);
  first->meter->SetBounds(0, 0, 1, 1);  // moved away from where the layout puts it
  second->meter->SetBounds(0, 0, 1, 1);
  resizeAllframeZMeterVerticalWithTrackbar(&root);
  EXPECT_EQ(second->meter->BoundsRect(), (TRect{8, 8, 32, 92}));
  // The first frame's panel keeps its own alignment and size, so only the move away from the dummy
  // bounds is checked.
  EXPECT_NE(first->meter->BoundsRect(), (TRect{0, 0, 1, 1}));

  EXPECT_EQ(raisedMessage([] { findAllFrameZMeterWithTrackbarControls(nullptr); }),
            "(findAllFrameZMeterWithTrackbarControls) The parent control is unassigned.");
  EXPECT_EQ(raisedMessage([] { resizeAllframeZMeterVerticalWithTrackbar(nullptr); }),
            "(resizeAllframeZMeterVerticalWithTrackbar) The parent control is unassigned.");
}

// The threshold slider: a frame on a form whose resources were read, so the slider keeps its
// value in the ini file under its dotted path.
class ThresholdSliderTest : public vcltest::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // The slider writes its value to the ini file, so the settings folder has to exist before a
    // test moves it.
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    form->SetName("frmLevels");
    frame = make<TframeZMeterVerticalWithTrackbar>();
    frame->SetName("frameMic");
  }
  // Takes the form through a loading phase with nothing read in between. SetUp has already given
  // the form and the frame the names that make up the slider's key.
  void load() {
    form->BeginLoading();
    form->EndLoading();
  }
  TframeZMeterVerticalWithTrackbar* frame = nullptr;
};

TEST_F(ThresholdSliderTest, TheSliderIsVerticalFromZeroToAHundredWithThresholdZero) {
  TJvTrackBarExtended* slider = frame->trkThreshold;
  EXPECT_EQ(slider->Name(), "trkThreshold");
  EXPECT_EQ(slider->Parent(), frame);
  EXPECT_EQ(slider->Orientation(), trVertical);
  EXPECT_EQ(slider->Min(), 0);
  EXPECT_EQ(slider->Max(), 100);
  // The threshold runs against the slider's position: it is 100 - Position, so a threshold of 0
  // means the thumb is at position 100, the bottom.
  EXPECT_EQ(frame->getThreshold(), 0);
  frame->setValueForMeter(0);
  EXPECT_FALSE(frame->isAboveThreshold());
  frame->setValueForMeter(1);
  EXPECT_TRUE(frame->isAboveThreshold());
}

TEST_F(ThresholdSliderTest, WithTheThumbAtTheTopNoLevelIsAboveTheThreshold) {
  frame->trkThreshold->SetPosition(0);
  EXPECT_EQ(frame->getThreshold(), 100);
  // Even the highest level, 100, only equals the threshold here, and equal does not count as
  // above.
  for (int value = 0; value <= 100; ++value) {
    frame->setValueForMeter(value);
    ASSERT_FALSE(frame->isAboveThreshold()) << value;
  }
}

TEST_F(ThresholdSliderTest, OnlyALevelGreaterThanTheThresholdIsAbove) {
  struct Case {
    int threshold, value;
    bool above;
  };
  const Case cases[] = {{40, 39, false}, {40, 40, false}, {40, 41, true},   {0, 0, false},
                        {0, 100, true},  {99, 100, true}, {100, 100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(IntToStr(c.threshold) + " / " + IntToStr(c.value));
    // This setter takes the value in the sense of the threshold and not of Position: 40 gives a
    // threshold of 40, with the thumb at position 60.
    frame->trkThreshold->setVsi_Position(c.threshold);
    frame->setValueForMeter(c.value);
    EXPECT_EQ(frame->getThreshold(), c.threshold);
    EXPECT_EQ(frame->isAboveThreshold(), c.above);
  }
}

TEST_F(ThresholdSliderTest, LoadThresholdReadsTheStoredValueAgain) {
  load();
  const std::string key = frame->trkThreshold->iniName();
  EXPECT_EQ(key, "frmLevels.frameMic.trkThreshold");
  EXPECT_EQ(frame->getThreshold(), 0);  // nothing stored yet
  frame->trkThreshold->setVsi_Position(65);
  // Setting the value stores it at once. The default of -1 would show up here if nothing had been
  // written under the key.
  EXPECT_EQ(quickLoadIniVar_integer(TJvTrackBarExtended::kIniSection, key, -1), 65);
  // The ini file is changed without the slider's knowledge, so the next two reads can tell the
  // value it holds from the stored one.
  quickSaveIniVar_integer(TJvTrackBarExtended::kIniSection, key, 80);
  EXPECT_EQ(frame->getThreshold(), 65);  // read only when asked
  frame->loadThreshold();
  EXPECT_EQ(frame->getThreshold(), 80);
  // A stored threshold of 80 puts the thumb at 100 - 80 = 20.
  EXPECT_EQ(frame->trkThreshold->Position(), 20);
}

TEST_F(ThresholdSliderTest, TheSliderWindowIsMadeAgainForAColourAndAtStartUp) {
  // Asking for the handle makes the window, so there is an old one to compare with.
  const HWND first = frame->trkThreshold->Handle();
  frame->setThresholdColor(clLime);
  EXPECT_EQ(frame->trkThreshold->Color(), clLime);
  // This comes before the next call of Handle(), which would make a window itself and so hide that
  // the frame had not.
  ASSERT_TRUE(frame->trkThreshold->HandleAllocated());
  EXPECT_FALSE(IsWindow(first));
  const HWND second = frame->trkThreshold->Handle();

  postFrameStartUpMessage(form);
  // The start-up message is only posted, so the slider's window is not replaced until the queue is
  // worked through.
  Application->ProcessMessages();
  ASSERT_TRUE(frame->trkThreshold->HandleAllocated());
  EXPECT_FALSE(IsWindow(second));
  EXPECT_TRUE(IsWindow(frame->trkThreshold->Handle()));
  EXPECT_EQ(frame->trkThreshold->Color(), clLime);
}

class VolumeMeterTest : public MetersTest {
 protected:
  VolumeMeterTest() {
    // The two formats differ in their channel count but share the sample size and rate, so the
    // format check has to notice the channels.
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
  // A block without samples is left before the format is compared, so the stereo format raises
  // nothing here and the sample count stays at 0.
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
  frame.updateMeter(40, mono8k, 3000);
  // The third block brings the count to 120, past the interval of 100, and the peak of 16384 is
  // half of full scale, so the bar shows 50. Both running values then start again from 0; the 20
  // extra samples are not carried over.
  EXPECT_EQ(frame.volumeMeter->Position(), 50);
  EXPECT_EQ(frame.runningPeak(), 0);
  EXPECT_EQ(frame.runningSampleCount(), 0);
  frame.updateMeter(100, mono8k, 327);
  EXPECT_EQ(frame.volumeMeter->Position(), 1);
}

TEST_F(VolumeMeterTest, ScalesThePeakToAPercentageOfFullScale) {
  // With an interval of one sample, each block moves the bar at once, so the cases do not affect
  // one another.
  frame.initializeMeter(mono8k, 1);
  struct Case {
    int32_t peak;
    int shown;
  };
  // The percentage is rounded to the nearest whole number: 163 is about 0.497 percent and shows 0,
  // 164 is about 0.5005 and shows 1. Peaks beyond full scale, such as 40000 and -70000, stop at
  // 100.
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
  // 30000 is about 91.6 percent of full scale, shown as 92. A comparison by sign would have kept
  // the later 100 as the peak and shown 0.
  EXPECT_EQ(frame.volumeMeter->Position(), 92);
}

TEST_F(VolumeMeterTest, TheMeterFillsItsPanelLessThreePixelsAtLeftAndTop) {
  frame.SetBounds(0, 0, 200, 30);
  EXPECT_EQ(frame.volumeMeter->BoundsRect(), (TRect{3, 3, 200, 30}));
}

TEST_F(VolumeMeterTest, IsInTheFrameRegistryWhileItLives) {
  auto registered = [](TCustomFrame* f) {
    for (const auto& holder : globalRegisteredFrames())
      if (holder.frame == f && !holder.unregistered) return true;
    return false;
  };
  EXPECT_TRUE(registered(&frame));
  TCustomFrame* address = nullptr;
  {
    TframeVolumeMeter other(nullptr);
    address = &other;
    EXPECT_TRUE(registered(address));
  }
  // The frame is destroyed by now; its address is only compared with the entries and not followed.
  EXPECT_FALSE(registered(address));
}

}  // namespace
