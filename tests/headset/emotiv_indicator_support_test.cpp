// The indicator support: made with the global headset objects, it starts its component at its
// own start-up message; ratings follow a scripted smile and excitement through the worker and
// the engine stand-in; the correlations look back 4 seconds; the look-back into the history and
// the trigger tests.
#include "headset/emotiv_indicator_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/loop_errors.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/settings/app_settings.h"
#include "foundation/text/numbers_dates.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "headset/emotiv_profile_files.h"
#include "headset/vsi_emotiv_component.h"
#include "headset_test_folder.h"
#include "plat/files.h"
#include "vcl/application.h"
#include "vcl/forms.h"

namespace {

using hubtest::HeadsetTestFolder;

class IndicatorSupportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hubtest::collectLoopErrors(loopErrors);
    Application->CreateForm(mainForm);
    ForceDirectories(getSettingsFolder());
    std::ofstream(userProfileFileName(BLANK_USER_PROFILE_FILE_NAME)).flush();
  }
  void TearDown() override {
    finalizeGlobalEmotivObjects();
    EXPECT_TRUE(loopErrors.empty()) << loopErrors.front();
    hubtest::stopCollectingLoopErrors();
  }
  TEmotivIndicatorSupport* support() {
    return dynamic_cast<TEmotivIndicatorSupport*>(getGlobalEmotivIndicatorSupport().get());
  }
  // count state lines, one every 100 ms.
  static std::string states(int count, const std::string& fields) {
    std::string s;
    for (int i = 0; i < count; ++i) s += "after 100\nstate " + fields + "\n";
    return s;
  }

  hubtest::VirtualTime clock_;
  HeadsetTestFolder folder;
  TForm* mainForm = nullptr;
  std::vector<std::string> loopErrors;
};

const std::string kActive =
    " expressiv-active=EXP_SMILE,EXP_LAUGH,EXP_SMIRK_LEFT,EXP_SMIRK_RIGHT,EXP_CLENCH";

TEST_F(IndicatorSupportTest, RatingsMoveFromAScriptedSmileAndExcitement) {
  folder.script("user-added user=0\n" + states(60, "lower=EXP_SMILE:0" + kActive) +
                states(20, "lower=EXP_SMILE:0.8") + states(60, "lower=EXP_SMILE:0") +
                states(20, "lower=EXP_SMILE:0 affectiv=1:0.2") + states(20, "affectiv=1:0.9"));
  EXPECT_EQ(raisedMessage([] { getGlobalEmotivIndicatorSupport(); }),
            "(getGlobalEmotivIndicatorSupport) The global Emotiv indicator support object has not "
            "been created.");
  initializeGlobalEmotivObjects();
  EXPECT_EQ(raisedMessage([] { initializeGlobalEmotivIndicatorSupport(); }),
            "(initializeGlobalEmotivIndicatorSupport) The global Emotiv indicator support object "
            "has already been created.");
  TEmotivIndicatorSupport* s = support();
  ASSERT_NE(s, nullptr);
  // Until its start-up message arrives it has no component and its start values.
  EXPECT_EQ(s->component(), nullptr);
  EXPECT_EQ(s->getRating(), 0);
  EXPECT_EQ(s->getLastEmoStateLine().get(), nullptr);
  hubtest::pumpUntilIdle();
  ASSERT_NE(s->component(), nullptr);
  EXPECT_TRUE(s->component()->isActive());
  EXPECT_EQ(s->component()->Name(), "TEmotivIndicatorSupport");
  EXPECT_EQ(s->component()->vsi_CognitivInactivityMS, 250);
  EXPECT_EQ(s->component()->vsi_GyroInactivityMS, 1000);
  EXPECT_EQ(s->component()->vsi_engineID, 0);
  EXPECT_EQ(s->component()->vsi_userID, 0);

  clock_->advance(6050);
  ASSERT_NE(s->getLastEmoStateLine().get(), nullptr);
  EXPECT_EQ(s->getSmileRating(), 0);
  EXPECT_EQ(s->getDurMovAvgPair(emofldSmile).longTerm().count(), 60);
  // The smile rises: its short average passes the long one, the rating is limited to 1.
  std::vector<double> smile;
  for (int i = 0; i < 4; ++i) {
    clock_->advance(500);
    smile.push_back(s->getSmileRating());
  }
  EXPECT_GT(smile[0], 0.3);
  EXPECT_EQ(smile[3], 1.0);
  for (double v : smile) EXPECT_LE(v, 1.0);
  EXPECT_EQ(s->getLaughRating(), 0);
  // No Affectiv algorithm was active: the excitement pair holds nothing.
  EXPECT_EQ(s->getDurMovAvgPair(emofldShortTermExcitement).longTerm().count(), 0);
  EXPECT_EQ(s->getRating(), 0);
  // The smile goes: the rating falls back to 0 (never below).
  clock_->advance(3000);
  EXPECT_EQ(s->getSmileRating(), 0);
  clock_->advance(3000);
  // Excitement, once its algorithm is active, drives the rating.
  clock_->advance(2000);
  EXPECT_EQ(s->getDurMovAvgPair(emofldShortTermExcitement).longTerm().count(), 20);
  clock_->advance(2000);
  EXPECT_GT(s->getRating(), 0.5);
  EXPECT_LE(s->getRating(), 1.0);
  // The tension average holds the lines of the last 4 s.
  EXPECT_GT(s->getTensionMovingAverage().count(), 0);
  EXPECT_EQ(s->getTensionMovingAverage().getMovingAverage(), 0);
  // Meditation has no pair.
  EXPECT_EQ(raisedMessage([&] { s->getDurMovAvgPair(emofldMeditation); }),
            "(TDurMovAvgPairCollection.doGetDurationBasedMovAvgPair) There is no duration based "
            "moving average with the ID: " +
                std::to_string(int(emofldMeditation)));
}

TEST_F(IndicatorSupportTest, CorrelationsLookBackFourSeconds) {
  std::string script = "user-added user=0\n";
  for (int i = 0; i < 25; ++i)
    script += states(1, "lower=EXP_SMILE:0.5" + kActive) + states(1, "lower=EXP_SMIRK_LEFT:0.5");
  // Then neither for three lines (a clench): over the last two lines nothing could be said,
  // over 4 s the smile and the left smirk still go against each other.
  script += states(3, "lower=EXP_CLENCH:0.5");
  folder.script(script);
  initializeGlobalEmotivObjects();
  hubtest::pumpUntilIdle();
  TEmotivIndicatorSupport* s = support();
  clock_->advance(5050);
  EXPECT_NEAR(s->getSmileSmirkLeftCorrelation(), -1.0, 1e-9);
  EXPECT_EQ(s->getSmileSmirkRightCorrelation(), 0);  // the right smirk never moved
  clock_->advance(300);
  EXPECT_LT(s->getSmileSmirkLeftCorrelation(), -0.7);
  EXPECT_GT(s->getSmileSmirkLeftCorrelation(), -1.0);
}

// A support of its own, without the program's objects: lines submitted by hand.
class IndicatorHistoryTest : public ::testing::Test {
 protected:
  IPtr<IEmoStateLine> line(TDateTime stamp, double excitement, bool active = true) {
    TEmoStateFields f;
    f.shortTermExcitement = excitement;
    f.isActiveAffExcitement = active;
    return IPtr<IEmoStateLine>(new TEmoStateLine(0, f, stamp, 0));
  }
  // count lines, spaced, the newest now.
  void fill(TEmotivIndicatorSupport& s, int count, int spacingMs) {
    const TDateTime now = Now();
    for (int i = count - 1; i >= 0; --i)
      s.submitEmoStateLine(line(dateTimeBack(int64_t(i) * spacingMs, now), 0.1));
  }
  hubtest::VirtualTime clock_{46000.5};
};

TEST_F(IndicatorHistoryTest, FindingARecordInThePast) {
  IPtr<TEmotivIndicatorSupport> shortHistory(new TEmotivIndicatorSupport());
  int64_t actual = 0;
  // An empty history: nothing found.
  EXPECT_EQ(shortHistory->findRecXMillisecondsInPast(1000, actual, Now()), -1);
  EXPECT_EQ(actual, -1);
  // 150 lines over 10 s: 12 s cannot be told.
  fill(*shortHistory, 150, 67);
  EXPECT_EQ(shortHistory->findRecXMillisecondsInPast(1000, actual, Now()), 15);
  EXPECT_EQ(actual, 1005);
  EXPECT_EQ(raisedMessage([&] { shortHistory->findRecXMillisecondsInPast(12000, actual, Now()); }),
            "(TframeEmoPlimsyMeters.findRecXMillisecondsInPast) The history array is not large "
            "enought to contain 15 seconds of data.");
  EXPECT_EQ(
      raisedMessage([&] { shortHistory->findRecXMillisecondsInPast(150, 10, actual, Now()); }),
      "(TframeEmoPlimsyMeters.findRecXMillisecondsInPast) Invalid start index.");
  EXPECT_EQ(raisedMessage([&] { shortHistory->findRecXMillisecondsInPast(-1, 10, actual, Now()); }),
            "(TframeEmoPlimsyMeters.findRecXMillisecondsInPast) Invalid start index.");
  // Over 20 s: 12 s is found, more than the history holds is not.
  IPtr<TEmotivIndicatorSupport> longHistory(new TEmotivIndicatorSupport());
  fill(*longHistory, 150, 134);
  EXPECT_EQ(longHistory->findRecXMillisecondsInPast(12000, actual, Now()), 90);
  EXPECT_EQ(longHistory->findRecXMillisecondsInPast(95, 12000, actual, Now()), 95);
  EXPECT_EQ(longHistory->findRecXMillisecondsInPast(25000, actual, Now()), -1);
  shortHistory->notifyShutdown();
  longHistory->notifyShutdown();
  EXPECT_EQ(longHistory->getLastEmoStateLine().get(), nullptr);
  EXPECT_EQ(longHistory->history().front().line.get(), nullptr);
}

TEST_F(IndicatorHistoryTest, InterestingTriggers) {
  IPtr<TEmotivIndicatorSupport> s(new TEmotivIndicatorSupport());
  const TDateTime now = Now();
  struct Case {
    double past, present;
    bool pastActive, presentActive;
    bool interesting;
  } cases[] = {
      {0.2, 0.51, true, true, true},   // a rise of 0.31
      {0.2, 0.4, true, true, false},   // of 0.2
      {0.2, 0.5, true, true, false},   // exactly 0.3 is not more
      {0.9, 0.1, true, true, false},   // a fall never triggers
      {0.2, 0.9, false, true, false},  // the algorithm was off
      {0.2, 0.9, true, false, false},
  };
  for (const Case& c : cases) {
    double value = -1;
    EXPECT_EQ(s->isInterestingTrigger(line(now, c.past, c.pastActive),
                                      line(now, c.present, c.presentActive), value,
                                      emofldShortTermExcitement),
              c.interesting)
        << c.past << " -> " << c.present;
    EXPECT_NEAR(value, c.interesting ? c.present : 0, 1e-6);
  }
  double value = 0;
  EXPECT_EQ(raisedMessage(
                [&] { s->isInterestingTrigger(nullptr, line(now, 0, true), value, emofldSmile); }),
            "(TframeEmoPlimsyMeters.isInterestingTrigger) The IEmoStateLine object from the past "
            "is unassigned.");
  EXPECT_EQ(raisedMessage(
                [&] { s->isInterestingTrigger(line(now, 0, true), nullptr, value, emofldSmile); }),
            "(TframeEmoPlimsyMeters.isInterestingTrigger) The IEmoStateLine object from the "
            "present is unassigned.");
  EXPECT_EQ(raisedMessage([&] {
              s->isInterestingTrigger(line(now, 0, true), line(now, 0, true), value, emofldSmile);
            }),
            "(isAffectivAlgoActive) Field ID is not an Affectiv field.");
  TEmoStateFieldsEnum field = emofldTimeFromStart;
  EXPECT_EQ(raisedMessage([&] {
              s->isInterestingTrigger(line(now, 0, true), line(now, 1, true), value, field, {});
            }),
            "(TframeEmoPlimsyMeters.isInterestingTrigger) No fields were specified.");

  // Nothing has triggered: nothing is "no longer interesting" (no error either).
  EXPECT_FALSE(s->triggerField().has_value());
  EXPECT_FALSE(s->isNoLongerInteresting(line(now, 0.9, true), line(now, 0.1, true)));
  EXPECT_EQ(raisedMessage([&] { s->isNoLongerInteresting(nullptr, line(now, 0, true)); }),
            "(TframeEmoPlimsyMeters.isNoLongerInteresting) The IEmoStateLine object from the past "
            "is unassigned.");
  // The list form finds the first field that triggers; it is then watched for a fall.
  EXPECT_TRUE(s->isInterestingTrigger(line(now, 0.1, true), line(now, 0.8, true), value, field,
                                      {emofldFrustration, emofldShortTermExcitement}));
  EXPECT_EQ(field, emofldShortTermExcitement);
  EXPECT_NEAR(value, 0.8, 1e-6);
  EXPECT_EQ(s->triggerField(), emofldShortTermExcitement);
  EXPECT_TRUE(s->isNoLongerInteresting(line(now, 0.9, true), line(now, 0.5, true)));
  EXPECT_FALSE(s->isNoLongerInteresting(line(now, 0.9, true), line(now, 0.7, true)));
  s->notifyShutdown();
}

}  // namespace
