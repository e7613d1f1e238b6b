/*
 * Tests a VCL frame that turns Cognitiv power reports into a meter value from 0 to 100 and fires
 * one event each time that value reaches the threshold or falls below it. The fixture posts a
 * report to the window of the frame's component and pumps the message loop; the frame's handlers
 * then record the crossings per frame. With smoothing on, a sampling timer feeds the power into a
 * moving average, and the average is tested instead. Timers run on a virtual clock, so blinking,
 * sampling and inactivity happen only as a test advances it. A frame has to be configured, then
 * started, then activated.
 */
#include "headset/emo_cog_act_with_thresh_frame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/loop_errors.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "headset/emotiv_profile_files.h"
#include "headset/vsi_emotiv_component.h"
#include "headset_test_folder.h"
#include "shellkit/zmeter_vertical_frame.h"
#include "vcl/application.h"
#include "vcl/forms.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

using hubtest::HeadsetTestFolder;

// One recorded threshold event. Comparing whole lists of these catches a repeated, missing or
// misordered event, which a count alone would not.
struct Crossing {
  bool exceeded;
  int32_t threshold;
  int32_t value;
  friend bool operator==(const Crossing&, const Crossing&) = default;
};
std::ostream& operator<<(std::ostream& os, const Crossing& c) {
  return os << (c.exceeded ? "exceeded " : "dropped ") << c.value << "/" << c.threshold;
}

class CogActMeterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hubtest::collectLoopErrors(loopErrors);
    // As usual in the VCL, the first form created this way becomes the main form, so the host of
    // the frames is created second.
    Application->CreateForm(mainForm);
    Application->CreateForm(host);
    // Opening the stream is what creates the empty profile file; there is nothing to flush.
    std::ofstream(userProfileFileName(BLANK_USER_PROFILE_FILE_NAME)).flush();
  }
  void TearDown() override {
    // The frames are freed while the global objects still exist, and the loop errors are checked
    // after both steps so that errors during cleanup count too. The front() is evaluated only when
    // the check fails, so an empty list is never read.
    for (auto* f : frames) f->Free();
    frames.clear();
    finalizeGlobalEmotivObjects();
    EXPECT_TRUE(loopErrors.empty()) << loopErrors.front();
    hubtest::stopCollectingLoopErrors();
  }

  // A frame on the host form watching `action`, started as its form starts it, and active
  // (its component takes the lines only then).
  TframeEmoCogActWithThreshNoRetrigger* newFrame(const std::string& action, int32_t period = 0,
                                                 int32_t sampling = 0) {
    auto* f = new TframeEmoCogActWithThreshNoRetrigger(host);
    // Components of one owner need distinct names, so the name is built from the number of frames
    // before this one is added.
    f->SetName("frame" + std::to_string(frames.size()));
    f->SetParent(host);
    // The hint carries the action's name, which the start-up turns into the action to watch. It
    // and the two intervals must be set before WM_FRAMESTARTUP, which reads them.
    f->SetHint(action);
    f->FrameEmoCognitivWithThreshold_events1->setExpMovAvgPeriodIntervalMS(period);
    f->FrameEmoCognitivWithThreshold_events1->setExpMovAvgSamplingIntervalMS(sampling);
    // Recorded before the start-up, so that a frame whose start-up raises is still freed in
    // TearDown.
    frames.push_back(f);
    // Perform calls the handler directly, without the message queue, so an exception from the
    // start-up reaches the caller of newFrame.
    f->Perform(WM_FRAMESTARTUP);
    watch(f);
    f->setActive(true);
    return f;
  }
  // The lists are keyed by the sender the event passes, so an event reported for the wrong frame
  // shows up in the wrong list. A test that replaces a handler must record the crossing itself.
  void watch(TframeEmoCogActWithThreshNoRetrigger* f) {
    f->FrameEmoCognitivWithThreshold_events1->onCogActThreshExceeded =
        [this](TframeEmoCogActWithThreshNoRetrigger* s, int32_t t, int32_t v) {
          crossings[s].push_back({true, t, v});
        };
    f->FrameEmoCognitivWithThreshold_events1->onCogActDropBelowThresh =
        [this](TframeEmoCogActWithThreshNoRetrigger* s, int32_t t, int32_t v) {
          crossings[s].push_back({false, t, v});
        };
  }
  // An EmoState line with a Cognitiv report, as the publisher hands it to the frame's component.
  void report(TframeEmoCogActWithThreshNoRetrigger* f, int32_t action, double power) {
    TEmoStateFields fields;
    fields.cognitivAction = action;
    fields.cognitivPower = power;
    fields.isActiveCognitiv = true;
    IPtr<IEmoStateLine> line(new TEmoStateLine(0, fields, Now(), 0));
    PostMessageWithUserDataIntf(f->emoCompCognitivActionFrame->stableWindow(), WM_EMO_LINE,
                                POSTED_WPARAM_INTERFACE, line);
    // The line is only queued until the loop runs; without this the caller would check the frame
    // before it had seen the report.
    hubtest::pumpUntilIdle();
  }

  // Declared first, so the virtual clock is in place before the other members are built and is
  // destroyed after them.
  hubtest::VirtualTime clock_;
  HeadsetTestFolder folder;
  TForm* mainForm = nullptr;
  TForm* host = nullptr;
  std::vector<TframeEmoCogActWithThreshNoRetrigger*> frames;
  std::map<TframeEmoCogActWithThreshNoRetrigger*, std::vector<Crossing>> crossings;
  std::vector<std::string> loopErrors;
};

TEST_F(CogActMeterTest, OneExceededEventPerCrossingAndOneDropBelow) {
  auto* f = newFrame("COG_PUSH");
  ASSERT_EQ(f->action(), COG_PUSH);
  ASSERT_EQ(f->getThreshold(), 50);
  struct Step {
    double power;
    int32_t meter;
  } steps[] = {{0.3, 30}, {0.5, 50}, {0.5, 50}, {0.8, 80}, {0.49, 49},
               {0.3, 30}, {0.6, 60}, {1.0, 100}, {0.0, 0}};
  // Nine reports give four events: 50 meets the threshold, 50 and 80 stay above it, 49 drops, 30
  // stays below, 60 exceeds, 100 stays above and 0 drops.
  for (const Step& s : steps) {
    report(f, COG_PUSH, s.power);
    EXPECT_EQ(f->getMeterValue(), s.meter) << s.power;
  }
  EXPECT_EQ(crossings[f], (std::vector<Crossing>{{true, 50, 50}, {false, 50, 49}, {true, 50, 60},
                                                 {false, 50, 0}}));
  EXPECT_FALSE(f->isThresholdExceeded());
  EXPECT_FALSE(f->isLedBlinking());
  EXPECT_FALSE(f->isLedLit());

  // While exceeded the LED blinks at 333 ms; another action changes nothing.
  report(f, COG_PUSH, 0.7);
  EXPECT_TRUE(f->isThresholdExceeded());
  EXPECT_TRUE(f->isLedBlinking());
  report(f, COG_LIFT, 0.1);
  EXPECT_EQ(f->getMeterValue(), 70);
  EXPECT_EQ(crossings[f].size(), 5u);
  // The blink phase is read rather than assumed; one interval later it must have flipped.
  const bool lit = f->isLedLit();
  clock_->advance(COGACT_LED_BLINK_MS);
  EXPECT_NE(f->isLedLit(), lit);
  EXPECT_TRUE(f->isLedBlinking());
}

TEST_F(CogActMeterTest, TheMeterShowsTheValueItTests) {
  auto* f = newFrame("COG_PUSH");
  // 0.494 shows 50 on the meter, and 50 meets the threshold of 50.
  report(f, COG_PUSH, 0.494);
  EXPECT_EQ(f->getMeterValue(), 50);
  EXPECT_EQ(crossings[f], (std::vector<Crossing>{{true, 50, 50}}));
  report(f, COG_PUSH, 0.491);
  EXPECT_EQ(f->getMeterValue(), 50);
  EXPECT_EQ(crossings[f].size(), 1u);
  report(f, COG_PUSH, 0.49);
  EXPECT_EQ(f->getMeterValue(), 49);
  EXPECT_EQ(crossings[f].back(), (Crossing{false, 50, 49}));
  // Whole percents show as themselves.
  for (double p : {0.07, 0.29, 0.57, 0.58, 1.0})
    EXPECT_EQ(cogActPowerToMeterValue(p), int32_t(std::lround(p * 100))) << p;
  // The meter rounds up, so 0.001 shows as 1 and 0.491 as 50. The whole percents above guard
  // against floating point noise: 0.07 * 100 comes out slightly over 7 and must not become 8.
  EXPECT_EQ(cogActPowerToMeterValue(0.001), 1);
  EXPECT_EQ(cogActPowerToMeterValue(0), 0);
  // A power the meter cannot show is refused.
  EXPECT_EQ(raisedMessage([&] { f->setCogActValue(1.5); }),
            "(TframeEmoCogActWithThresh.setCogActValue) The value must be between 0 and 1.");
}

TEST_F(CogActMeterTest, TwoFramesOnOneFormHearOnlyTheirOwnAction) {
  auto* push = newFrame("COG_PUSH");
  auto* lift = newFrame("cog_lift");
  EXPECT_EQ(TframeEmoCogActWithThreshNoRetrigger::allFrames().size(), 2u);
  // Both frames get the same lift report, so the push frame has to reject it by its action.
  for (auto* f : {push, lift}) report(f, COG_LIFT, 0.9);
  EXPECT_TRUE(crossings[push].empty());
  EXPECT_EQ(push->getMeterValue(), 0);
  EXPECT_EQ(crossings[lift], (std::vector<Crossing>{{true, 50, 90}}));
  // The force button of the wizard: full power at once.
  push->setCogActValue(1.0);
  EXPECT_EQ(crossings[push], (std::vector<Crossing>{{true, 50, 100}}));
  // Freed by hand, so it must also leave the list or TearDown would free it again; it was added
  // last, so pop_back removes the right one.
  lift->Free();
  frames.pop_back();
  EXPECT_EQ(TframeEmoCogActWithThreshNoRetrigger::allFrames(),
            std::vector<TframeEmoCogActWithThreshNoRetrigger*>{push});
}

TEST_F(CogActMeterTest, DeactivatingClearsTheLedButNotTheCrossing) {
  auto* f = newFrame("COG_PUSH");
  EXPECT_TRUE(f->chkActive->Visible());
  EXPECT_TRUE(f->chkActive->Checked());
  EXPECT_TRUE(f->emoCompCognitivActionFrame->isActive());
  EXPECT_EQ(f->frameZMeterVerticalWithTrackbar_cogact->pnlMeter->Color(), COGACT_METER_ACTIVE_COLOR);
  EXPECT_TRUE(f->timUpdate->Enabled());
  report(f, COG_PUSH, 0.8);
  ASSERT_TRUE(f->isLedBlinking());

  f->setActive(false);
  EXPECT_FALSE(f->isLedBlinking());
  EXPECT_FALSE(f->isLedLit());
  EXPECT_TRUE(f->isThresholdExceeded());
  EXPECT_FALSE(f->chkActive->Checked());
  EXPECT_FALSE(f->emoCompCognitivActionFrame->isActive());
  EXPECT_FALSE(f->timUpdate->Enabled());
  EXPECT_EQ(f->frameZMeterVerticalWithTrackbar_cogact->pnlMeter->Color(),
            COGACT_METER_INACTIVE_COLOR);
  f->setActive(true);
  // The drop event shows that the exceeded state outlived the deactivation: had it been cleared,
  // 20 would be just another value below 50.
  report(f, COG_PUSH, 0.2);
  EXPECT_EQ(crossings[f], (std::vector<Crossing>{{true, 50, 80}, {false, 50, 20}}));
}

TEST_F(CogActMeterTest, SmoothingSamplesThePowerAndTestsTheAverage) {
  auto* f = newFrame("COG_PUSH", 2000, 100);  // the wizard's settings: 20 values
  ASSERT_TRUE(f->movingAverage());
  EXPECT_EQ(f->timCognitivSampling_ema->Interval(), 100u);
  EXPECT_TRUE(f->timCognitivSampling_ema->Enabled());
  // No average can be -1, so a handler that never ran would show in the comparison below.
  double averageAtCrossing = -1;
  f->FrameEmoCognitivWithThreshold_events1->onCogActThreshExceeded =
      [&](TframeEmoCogActWithThreshNoRetrigger* s, int32_t t, int32_t v) {
        crossings[s].push_back({true, t, v});
        averageAtCrossing = f->movingAverage()->getMovingAverage();
      };
  report(f, COG_PUSH, 1.0);
  EXPECT_EQ(f->latestPower(), 1.0);
  EXPECT_TRUE(crossings[f].empty());  // the average is still 0
  EXPECT_EQ(f->getMeterValue(), 0);
  for (int i = 0; i < 10; ++i) {  // a sample, then a report, ten times
    // The sample comes first, so each report is tested against an average that already includes
    // it. Steps of 100 ms stay under the component's 300 ms inactivity limit, so the power is not
    // reset between reports.
    clock_->advance(100);
    report(f, COG_PUSH, 1.0);
  }
  const double average = f->movingAverage()->getMovingAverage();
  EXPECT_GT(average, 0.7);
  EXPECT_LT(average, 1.0);
  EXPECT_EQ(f->getMeterValue(), cogActPowerToMeterValue(average));
  EXPECT_EQ(f->pnlCheckBox->Caption(), Format("EMA: %4.2f", {average}));
  // One crossing, tested with the average the reports met.
  ASSERT_EQ(crossings[f].size(), 1u);
  // The average moves in steps, so the first value to meet the threshold may lie above 50. It is
  // compared with the average saved in the handler, since later samples raise the average further.
  EXPECT_GE(crossings[f][0].value, 50);
  EXPECT_EQ(crossings[f][0].value, cogActPowerToMeterValue(averageAtCrossing));
  // No report for the inactivity interval: the samples fall to 0.
  clock_->advance(1000);
  EXPECT_EQ(f->latestPower(), 0);
  EXPECT_LT(f->movingAverage()->getMovingAverage(), average);

  f->setActive(false);
  EXPECT_EQ(f->latestPower(), 0);
  EXPECT_EQ(f->movingAverage()->getMovingAverage(), 0);
  EXPECT_FALSE(f->timCognitivSampling_ema->Enabled());
  f->notifyShutdown();
  EXPECT_FALSE(f->movingAverage());
}

TEST_F(CogActMeterTest, InvalidSmoothingSettingsFailTheStartUp) {
  const char* prefix = "(TframeEmoCogActWithThreshNoRetrigger.WMInitialize) ";
  // 2000 / 1500 gives 1 in whole numbers, under the required 2. An interval of 0 is also below 100
  // yet has its own message, so it is tested before that limit.
  struct Case {
    int32_t period, sampling;
    std::string message;
  } cases[] = {
      {2000, 1500,
       "The exponential moving average period interval must be at least 2 times the duration of "
       "the sampling interval, current ratio: 1"},
      {2000, 50,
       "Sampling intervals less than 100 milliseconds are not reliably supported in Windows: 50"},
      {2000, 0, "Invalid exponential moving average sampling interval: 0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(raisedMessage([&] { newFrame("COG_PUSH", c.period, c.sampling); }),
              prefix + c.message)
        << c.sampling;
  // Without a period the sampling interval is not looked at.
  auto* f = newFrame("COG_PUSH", 0, 50);
  EXPECT_FALSE(f->movingAverage());
  // The message shows the name in lower case although the hint was not, so the name is lowered
  // before the lookup; that is also why "cog_lift" works as a hint.
  EXPECT_EQ(raisedMessage([&] { newFrame("COG_PUSHY"); }),
            "(stringEnumToCognitivAction) Invalid string: cog_pushy");
}

TEST_F(CogActMeterTest, NegativeSettingsAreRefusedWithAWarning) {
  vcl::ScopedDialogScript dialogs;
  dialogs.expect("Invalid Value").withText("The retrigger prevention property value can not be negative.");
  dialogs.expect("Invalid Value")
      .withText("The exponential moving average period property value can not be negative.");
  dialogs.expect("Invalid Value")
      .withText("The exponential moving average sampling interval property value can not be negative.");
  TFrameEmoCognitivWithThreshold_events events(nullptr);
  // Each property first gets a valid value, so that a refused negative can be told from one that
  // was stored or reset the property to 0. The dialogs are expected in the order of the negative
  // calls.
  events.setRetriggerPreventionMS(1000);
  events.setRetriggerPreventionMS(-1);
  events.setExpMovAvgPeriodIntervalMS(2000);
  events.setExpMovAvgPeriodIntervalMS(-5);
  events.setExpMovAvgSamplingIntervalMS(100);
  events.setExpMovAvgSamplingIntervalMS(-100);
  EXPECT_EQ(events.retriggerPreventionMS(), 1000);
  EXPECT_EQ(events.expMovAvgPeriodIntervalMS(), 2000);
  EXPECT_EQ(events.expMovAvgSamplingIntervalMS(), 100);
  ASSERT_EQ(dialogs.shown().size(), 3u);
  EXPECT_EQ(dialogs.shown()[0].request.icon, vcl::DialogIcon::Warning);
}

TEST_F(CogActMeterTest, InactivityResetsThePowerAndTheMeterAndADoubleClickIsReported) {
  auto* f = newFrame("COG_PUSH");
  report(f, COG_PUSH, 0.6);
  EXPECT_EQ(f->getMeterValue(), 60);
  clock_->advance(400);  // no report for longer than the component's 300 ms
  EXPECT_EQ(f->getMeterValue(), 0);
  EXPECT_EQ(f->latestPower(), 0);
  f->resetSimulatedCogActValue();
  EXPECT_FALSE(f->isLedLit());

  int clicks = 0;
  // Counts the click only if the event names this frame as its sender.
  f->FrameEmoCognitivWithThreshold_events1->onMeterDoubleClick =
      [&](TframeEmoCogActWithThreshNoRetrigger* s) { clicks += s == f; };
  host->Show();
  EXPECT_TRUE(f->frameZMeterVerticalWithTrackbar_cogact->pnlMeter->dblClick());
  EXPECT_EQ(clicks, 1);
}

}  // namespace
