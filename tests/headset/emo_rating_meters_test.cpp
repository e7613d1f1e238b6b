// The rating meters on the virtual clock: the Plimsy meters select the highest-ranking emotion
// above its threshold and call the host on the fourth one-second tick of the countdown that the
// first crossing started; a form shown while a meter is high selects nothing until every meter
// has dropped once; the event LEDs light for half a second; the quartet fires on every line
// while a level stays high, but not within the first second after the show's retrigger check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/loop_errors.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "headset/emo_lines.h"
#include "headset/emotiv_vocabulary.h"
#include "headset/frame_emo_plimsy_meters.h"
#include "headset/frame_emo_ui_events.h"
#include "headset/frame_emotiv_meter_quartet_extended.h"
#include "headset/round_led.h"
#include "headset_test_folder.h"
#include "shellkit/zmeter_vertical_frame.h"
#include "vcl/application.h"

namespace {

// The Plimsy meters with ratings the test sets (the indicator support stands aside).
class ScriptedPlimsy : public TframeEmoPlimsyMeters {
 public:
  using TframeEmoPlimsyMeters::TframeEmoPlimsyMeters;
  double interesting = 0, smile = 0, laugh = 0;

 protected:
  bool takeRatings(IPtr<IEmoStateLine>& line, double ratings[3]) override {
    line = IPtr<IEmoStateLine>(new TEmoStateLine(0, TEmoStateFields{}, Now(), 0));
    ratings[0] = interesting;
    ratings[1] = smile;
    ratings[2] = laugh;
    return true;
  }
};

class RatingMetersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hubtest::collectLoopErrors(loopErrors);
    Application->CreateForm(form);
    start = plat::clock().ticks();
  }
  void TearDown() override {
    delete form;
    EXPECT_TRUE(loopErrors.empty()) << loopErrors.front();
    hubtest::stopCollectingLoopErrors();
  }
  ScriptedPlimsy* newPlimsy() {
    auto* p = new ScriptedPlimsy(form);
    p->SetName("frameEmoPlimsyMeters1");
    p->SetParent(form);
    p->onEmotionTrigger = [this](TObject*, int32_t id, const IPtr<IEmoStateLine>&, int32_t t,
                                 double v) {
      reports.push_back(std::to_string(int64_t(plat::clock().ticks() - start)) + " " +
                        emotionIDToString(id) + " " + std::to_string(t) + " " +
                        std::to_string(int(v)));
    };
    PostMessage(p->Handle(), WM_FRAMESTARTUP, 0, 0);
    hubtest::pumpUntilIdle();
    return p;
  }
  void at(int64_t ms) { clock_->advance(ms - int64_t(plat::clock().ticks() - start)); }

  hubtest::VirtualTime clock_;
  hubtest::HeadsetTestFolder folder;
  TForm* form = nullptr;
  std::vector<std::string> reports;
  std::vector<std::string> loopErrors;
  plat::Ticks start = 0;
};

TEST_F(RatingMetersTest, PlimsyMovesTheSelectionUpAndReportsOnTheFourthTick) {
  ScriptedPlimsy* p = newPlimsy();
  p->setActive(true);
  at(50);
  p->interesting = 0.6;  // "Intrst" over its threshold of 50
  at(150);
  EXPECT_EQ(p->selectedEmotionID(), tcidInteresting);
  EXPECT_TRUE(p->isLedBlinking(tcidInteresting));
  EXPECT_TRUE(p->isCountdownRunning());
  EXPECT_EQ(p->frameZMeterVerticalWithTrackbar_interesting->getValueForMeter(), 60);
  // Two seconds later "Funny" rises too: it ranks above, and takes the LED.
  at(2100);
  p->laugh = 0.7;
  at(2200);
  EXPECT_EQ(p->selectedEmotionID(), tcidFunny);
  EXPECT_TRUE(p->isLedBlinking(tcidFunny));
  EXPECT_FALSE(p->isLedBlinking(tcidInteresting));
  // The countdown keeps its start (about 100): the report comes on its fourth tick.
  at(4050);
  EXPECT_TRUE(reports.empty());
  at(4150);
  EXPECT_EQ(reports, (std::vector<std::string>{"4100 funny 50 70"}));
  EXPECT_FALSE(p->isLedBlinking(tcidFunny));
  EXPECT_EQ(raisedMessage([&] { p->ledFor(tcidHappy); }),
            "(TframeEmoPlimsyMeters.flashLED) Invalid emotion ID: tcidHappy");
}

TEST_F(RatingMetersTest, PlimsyShownWhileAMeterIsHighWaitsForAllToDrop) {
  ScriptedPlimsy* p = newPlimsy();
  p->setActive(true);
  p->smile = 0.8;
  at(150);
  ASSERT_EQ(p->selectedEmotionID(), tcidGrin);
  // The form closes (the selection goes) and shows again while the meter is still high.
  bool canClose = true;
  form->OnCloseQuery(form, canClose);
  EXPECT_EQ(p->selectedEmotionID(), 0);
  EXPECT_FALSE(p->isCountdownRunning());
  form->OnShow(form);
  EXPECT_TRUE(p->ignoreUntilBelow());
  at(5000);
  EXPECT_EQ(p->selectedEmotionID(), 0);
  EXPECT_TRUE(reports.empty());
  // Down once, up again: now it counts.
  p->smile = 0.1;
  at(5200);
  EXPECT_FALSE(p->ignoreUntilBelow());
  p->smile = 0.8;
  at(5300);
  EXPECT_EQ(p->selectedEmotionID(), tcidGrin);
}

TEST_F(RatingMetersTest, EventLedsLightForHalfASecond) {
  auto* events = new TframeEmoUIEvents(form);
  events->SetParent(form);
  events->flash(events->ledYes);
  at(490);
  EXPECT_TRUE(events->ledYes->isLit());
  EXPECT_FALSE(events->ledNo->isLit());
  at(510);
  EXPECT_FALSE(events->ledYes->isLit());
}

TEST_F(RatingMetersTest, TheQuartetFiresOnEveryHighLineButNotJustAfterTheShow) {
  auto* q = new TframeEmotivMeterQuartetExtended(form);
  q->SetName("frameEmotivMeterQuartetExtended1");
  q->SetParent(form);
  int fired = 0;
  q->onEmotionTrigger = [&](TObject*, int32_t id, const IPtr<IEmoStateLine>&, int32_t, double) {
    EXPECT_EQ(id, tcidHappy);
    ++fired;
  };
  auto line = [&] {
    TEmoStateFields fields;
    fields.cognitivAction = COG_LIFT;  // happy
    fields.cognitivPower = 0.9;
    q->emoStateLine(IPtr<IEmoStateLine>(new TEmoStateLine(0, fields, Now(), 0)));
  };
  q->formShowRetriggerCheck();
  for (int t = 100; t <= 900; t += 100) {
    at(t);
    line();
  }
  EXPECT_EQ(fired, 0);
  for (int t = 1100; t <= 1500; t += 100) {
    at(t);
    line();
  }
  EXPECT_EQ(fired, 5);
  EXPECT_TRUE(q->isTagLedLit());
  EXPECT_EQ(raisedMessage([&] { q->updateMeterByEmotionID(tcidNeutral); }),
            "(TframeEmotivMeterQuartet.updateMeterByEmotionID) There is no meter for Neutral.");
  EXPECT_EQ(raisedMessage([&] { q->updateMeterByEmotionID(5); }),
            "(TframeEmotivMeterQuartet.updateMeterByEmotionID) Invalid emotion ID.");
}

}  // namespace
