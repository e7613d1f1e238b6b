/*
 * Runs headset components against a scripted engine under a virtual clock and checks which events
 * reach their handlers, in what order and when. A script handed to the folder makes the engine's
 * worker produce state, gyro, training and profile lines; these arrive as messages at a
 * component's window, pass its engine and user filter and then fan out to the handlers. A test
 * hooks lambdas that record what they get, activates the component, advances the clock and
 * compares the record. Lines can also be posted straight to the window, which bypasses the worker.
 * The fixture owns the components it creates and fails a test when an unexpected error was raised
 * in the message loop.
 */
#include "headset/vsi_emotiv_component.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/loop_errors.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/settings/app_settings.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "headset/emotiv_data_log.h"
#include "headset/emotiv_profile_files.h"
#include "headset/retrigger_filter.h"
#include "headset/time_interval_repeat_event.h"
#include "headset/vsi_emo_expressiv_component.h"
#include "headset_test_folder.h"
#include "plat/debug_output.h"
#include "plat/files.h"
#include "plat/windows.h"
#include "vcl/application.h"
#include "vcl/forms.h"
#include "vcl/timer.h"

namespace {

using hubtest::HeadsetTestFolder;

// A shake of the head on X as the stand-in plays it, one value per gyro read: six half waves.
std::string headShakeScript() {
  std::string shake = "gyro-seq dx=";
  // Each half wave is ten values, 10, eight times 60, then 10, and the odd halves are negative, so
  // the sign changes five times in 60 reads. The detector counts these crossings, so fewer halves
  // would not be seen as a shake.
  for (int half = 0; half < 6; ++half)
    for (int i = 0; i < 10; ++i)
      shake += std::string(half % 2 ? "-" : "") + (i == 0 || i == 9 ? "10," : "60,");
  // Each value above ends in a comma, so the zeros complete the list as well as bringing the head
  // to rest.
  return shake + "0,0,0 dy=0";
}

// Shared set-up and helpers for the component tests. Handlers often capture locals of the test
// body by reference, so the clock must not be advanced or messages pumped once those locals are
// gone.
class HeadsetComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An error raised while a message is handled does not reach the test body as an exception; it
    // lands in this vector, which stays in use until collecting stops in TearDown.
    hubtest::collectLoopErrors(loopErrors);
    Application->CreateForm(mainForm);
    // Opening and closing the stream leaves an empty blank-profile file on disk before a component
    // can start the engine.
    std::ofstream(userProfileFileName(BLANK_USER_PROFILE_FILE_NAME)).flush();
  }
  // The order matters: components go before the global engine objects they subscribe to, and the
  // errors are checked last so that one raised during the shutdown also fails the test. The
  // front() after the check is evaluated only when the check fails, so an empty vector is never
  // read.
  void TearDown() override {
    for (TVSI_EmotivComponent* c : components) c->Free();
    components.clear();
    finalizeGlobalEmotivObjects();
    EXPECT_TRUE(loopErrors.empty()) << loopErrors.front();
    hubtest::stopCollectingLoopErrors();
  }

  // The component has no owner; the vector holds it until TearDown frees it. A test must therefore
  // not free it itself, and a component made with plain new must be freed by the test.
  TVSI_EmoExpressivComponent* newComponent(const std::string& name) {
    TVSI_EmoExpressivComponent* c = createDynamicExpressivComponent(nullptr, name);
    components.push_back(c);
    return c;
  }
  // Posts a line to the component's window as the publisher does, and lets it arrive.
  void post(TVSI_EmotivComponent* c, IPostMessageUserData* line) {
    // The message is delivered before the helper returns, so callers can check their counters on
    // the next line without advancing the clock.
    PostMessageWithUserDataIntf(c->stableWindow(), WM_EMO_LINE, POSTED_WPARAM_INTERFACE, line);
    hubtest::pumpUntilIdle();
  }
  // Reports a head zone of the test's choice without any gyro movement, with value-initialized
  // calibration details. The local record keeps its reference until the message has been handled.
  void postZone(TVSI_EmotivComponent* c, uint8_t zone) {
    IPtr<IEmoGyroZoneEntered> record(
        new TEmoGyroZoneEntered(zone, TGyroCalibrationDetailsRec{}, Now()));
    PostMessageWithUserDataIntf(c->stableWindow(), WM_EMO_GYRO_ZONE_ENTERED,
                                POSTED_WPARAM_INTERFACE, record);
    hubtest::pumpUntilIdle();
  }

  // Declared first, so the virtual clock is in place before the folder is built and outlives it on
  // destruction.
  hubtest::VirtualTime clock_;
  HeadsetTestFolder folder;
  TForm* mainForm = nullptr;
  std::vector<TVSI_EmotivComponent*> components;
  std::vector<std::string> loopErrors;
};

TEST_F(HeadsetComponentTest, LoadingSetsTheDefaultsAndInitializingTheFilters) {
  TVSI_EmoExpressivComponent* c = newComponent("EmoComp1");
  EXPECT_EQ(c->vsi_CognitivInactivityMS, 300);
  EXPECT_EQ(c->vsi_GyroInactivityMS, 1000);
  EXPECT_EQ(c->cognitivInactivityTimer()->Interval(), 300u);
  EXPECT_EQ(c->gyroInactivityTimer()->Interval(), 1000u);
  EXPECT_FALSE(c->cognitivInactivityTimer()->Enabled());
  EXPECT_EQ(c->tripleBlinkDetector()->windowMs(), 1000);
  EXPECT_EQ(c->tripleBlinkDetector()->minimumGapMs(), 900);
  EXPECT_EQ(c->integerPairs().size(), 5u);
  EXPECT_EQ(c->extendedPairs().size(), 8u);
  ASSERT_NE(c->retriggerFilters(), nullptr);
  EXPECT_NE(c->headshakeNoFilterID(), c->headshakeYesFilterID());
  EXPECT_TRUE(c->isInitialized());
  EXPECT_NE(c->stableWindow(), HWND(0));
  EXPECT_EQ(raisedMessage([&] { c->initializeDynamicInstance("again"); }),
            "(TVSI_EmotivComponent.initializeDynamicInstance) A component name has already been "
            "assigned.");
  EXPECT_EQ(raisedMessage([&] { c->setIntfEmoLinePublisher(nullptr); }),
            "(TVSI_EmotivComponent.setIntfEmoLinePublisher) Setting this property is no longer "
            "required.");
  // 16384 is 1 shifted left by 14, which is why the message names index 14: the action's bit value
  // is turned into its position before the range is checked.
  EXPECT_EQ(raisedMessage([&] { c->OnCog(16384); }),
            "(TVSI_EmoExpressivComponent.cogActPropNdxToRealIndex) Invalid property index: 14");

  // Shared mode: one collection for every component, gone with the last one.
  auto* a = new TVSI_EmotivComponent(nullptr);
  a->vsi_SharedRetriggerFilterCollection = true;
  a->initializeDynamicInstance("SharedA");
  auto* b = new TVSI_EmotivComponent(nullptr);
  b->vsi_SharedRetriggerFilterCollection = true;
  b->initializeDynamicInstance("SharedB");
  EXPECT_EQ(a->retriggerFilters(), b->retriggerFilters());
  EXPECT_EQ(a->retriggerFilters(), TVSI_EmotivComponent::sharedRetriggerFilterCollection());
  EXPECT_EQ(a->headshakeNoFilterID(), b->headshakeNoFilterID());
  // The first component is still alive here without the shared flag, and the count is 2, so only
  // components with the flag are counted.
  EXPECT_EQ(TVSI_EmotivComponent::sharedRetriggerFilterUsers(), 2);
  a->Free();
  // Freeing one of two users brings the count from 2 to 1 and must leave the collection alone,
  // because the other component still uses it. Only the step from 1 to 0 destroys it.
  EXPECT_NE(TVSI_EmotivComponent::sharedRetriggerFilterCollection(), nullptr);
  b->Free();
  EXPECT_EQ(TVSI_EmotivComponent::sharedRetriggerFilterCollection(), nullptr);
  EXPECT_EQ(TVSI_EmotivComponent::sharedRetriggerFilterUsers(), 0);

  // Not loaded: no stable window to subscribe.
  auto* bare = new TVSI_EmotivComponent(nullptr);
  EXPECT_EQ(raisedMessage([&] { bare->setActive(true); }),
            "(isComponentLoadingOrDesigning) The component is unassigned.");
  // The refused activation must leave no half-set state behind: the component still reports itself
  // inactive.
  EXPECT_FALSE(bare->isActive());
  bare->Free();
}

TEST_F(HeadsetComponentTest, LinesAreFilteredByEngineAndUser) {
  folder.script("user-added user=1\nat 100\nstate signal=1\nafter 100\nstate signal=2");
  // In both columns -1 accepts every value. Other negative numbers are ordinary ids that match
  // nobody, which the -5 row checks against a script whose only user is 1.
  struct Case {
    const char* name;
    int32_t engine, user;
    bool receives;
  } cases[] = {
      {"Every", -1, -1, true},  {"Engine0", 0, -1, true}, {"User1", -1, 1, true},
      {"User0", -1, 0, false},  {"Engine2", 2, -1, false}, {"Engine0User1", 0, 1, true},
      {"UserMinus5", -1, -5, false},
  };
  // Both vectors get their full size before the lambdas capture them, and each lambda takes its
  // own copy of i, so a handler keeps writing to the slot of its case after the loop ends.
  std::vector<std::vector<IPtr<IEmoStateLine>>> states(std::size(cases));
  std::vector<int> gyroLines(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    TVSI_EmoExpressivComponent* c = newComponent(cases[i].name);
    c->vsi_OnEmoStateLineProc = [&states, i](TVSI_EmotivComponent*,
                                             const IPtr<IEmoStateLine>& line, bool&) {
      states[i].push_back(line);
    };
    c->vsi_OnEmoGyroLineProc = [&gyroLines, i](TVSI_EmotivComponent*, const IPtr<IEmoGyroLine>&,
                                               bool&) { ++gyroLines[i]; };
    c->setActive(true);  // the worker of engine 0
    // The ids change after activation but before the clock moves, so the first line already meets
    // the final filter. It also shows that the ids are read when a line arrives, not fixed at
    // subscription.
    c->vsi_engineID = cases[i].engine;
    c->vsi_userID = cases[i].user;
  }
  clock_->advance(400);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The script has two state lines, at 100 and 200 ms, so a case gets both or none. Gyro lines
    // are not scripted and come at the worker's own pace, so for them only "more than ten" is
    // asked.
    EXPECT_EQ(states[i].size(), cases[i].receives ? 2u : 0u) << cases[i].name;
    EXPECT_EQ(gyroLines[i] > 10, cases[i].receives) << cases[i].name;
  }
  // A line of engine 2 reaches the components of engine 2 and of every engine, not engine 0.
  TEmoStateFields f;
  f.userID = 1;
  IPtr<IEmoStateLine> engine2(new TEmoStateLine(2, f, Now(), 1));
  for (TVSI_EmotivComponent* c : components) post(c, engine2.get());
  // Comparing pointers shows that the handler gets the posted object itself and not a copy.
  EXPECT_EQ(states[0].back().get(), engine2.get());
  EXPECT_EQ(states[4].size(), 1u);
  EXPECT_EQ(states[1].size(), 2u);

  // An inactive component hears nothing more.
  components[0]->setActive(false);
  const size_t had = states[0].size();
  // Posting straight to the window shows that the component itself drops lines while inactive; the
  // scripted state after it covers the path through the worker, which goes on serving the other
  // components.
  post(components[0], engine2.get());
  folder.script("state signal=0");
  clock_->advance(100);
  EXPECT_EQ(states[0].size(), had);
  EXPECT_EQ(states[2].size(), 4u);  // two lines, the line of engine 2 and the last
}

TEST_F(HeadsetComponentTest, ExpressivBeginAndEndWithTheRawValues) {
  const std::string active = " expressiv-active=EXP_SMILE,EXP_BLINK,EXP_HORIEYE,EXP_CLENCH";
  // The five states arrive at 100, 200, 300, 400 and 500 ms. Begin and end events compare a value
  // with the one on the line before against a threshold of 0.1, so each step moves one or two
  // values across it or stops just beside it.
  folder.script("user-added user=0\nat 100\nstate lower=EXP_SMILE:0.05" + active +
                "\nafter 100\nstate lower=EXP_SMILE:0.3 blink=1" + active +
                "\nafter 100\nstate lower=EXP_SMILE:0.05 blink=0 look-left=1" + active +
                "\nafter 100\nstate lower=EXP_CLENCH:0.1 look-left=0" + active +
                "\nafter 100\nstate lower=EXP_CLENCH:0.0999" + active);
  TVSI_EmoExpressivComponent* c = newComponent("EmoComp1");
  struct Event {
    std::string name;
    double previous, current;
  };
  std::vector<Event> events;
  // The integer values are widened to double so that both kinds of handler can fill the same Event
  // list and their relative order is kept.
  auto integer = [&](const char* name) {
    return [&events, name](TVSI_EmotivComponent*, const IPtr<IEmoStateLine>&, int32_t previous,
                           int32_t current, bool&) {
      events.push_back({name, double(previous), double(current)});
    };
  };
  auto extended = [&](const char* name) {
    return [&events, name](TVSI_EmotivComponent*, const IPtr<IEmoStateLine>&, double previous,
                           double current, bool&) { events.push_back({name, previous, current}); };
  };
  c->OnExp_Blink = integer("Blink");
  c->OnExp_LookLeft_begin = integer("LookLeft_begin");
  c->OnExp_LookLeft_end = integer("LookLeft_end");
  c->OnExp_Smile_begin = extended("Smile_begin");
  c->OnExp_Smile_end = extended("Smile_end");
  c->OnExp_Clench_begin = extended("Clench_begin");
  c->OnExp_Clench_end = extended("Clench_end");
  int stateLines = 0;
  c->vsi_OnEmoStateLineProc = [&](TVSI_EmotivComponent*, const IPtr<IEmoStateLine>&, bool&) {
    ++stateLines;
  };
  c->setActive(true);
  clock_->advance(700);
  EXPECT_EQ(stateLines, 5);
  // Must stop the test on a mismatch, because the loop below indexes the seven expected rows by
  // the number of events received.
  ASSERT_EQ(events.size(), 7u);
  struct Expected {
    const char* name;
    double previous, current;
  } expected[] = {
      // line 2: the smile rose through 0.1, the blink to 1 (the first line fired nothing)
      {"Blink", 0, 1},
      {"Smile_begin", 0.05, 0.3},
      // line 3: the smile fell (the end tests run before the begin tests), the look began;
      // the blink going back to 0 fires nothing
      {"Smile_end", 0.3, 0.05},
      {"LookLeft_begin", 0, 1},
      // line 4: the look ended, the clench reached its threshold exactly
      {"LookLeft_end", 1, 0},
      {"Clench_begin", 0, 0.1},
      // line 5: just below
      {"Clench_end", 0.1, 0.0999},
  };
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].name, expected[i].name) << i;
    // The engine's powers are single floats: 0.3 arrives as 0.30000001.
    EXPECT_NEAR(events[i].previous, expected[i].previous, 1e-6) << i;
    // The tolerance absorbs float rounding but stays far below the 0.0001 between 0.1 and 0.0999
    // that the last two rows have to tell apart.
    EXPECT_NEAR(events[i].current, expected[i].current, 1e-6) << i;
  }
}

TEST_F(HeadsetComponentTest, CognitivEventsAndInactivity) {
  folder.script("user-added user=0\nat 100\nstate cognitiv=COG_PUSH:0.6\n"
                "after 100\nstate cognitiv=COG_LIFT:0.4\n"
                "after 100\nstate cognitiv=COG_LIFT:0\n"
                "after 100\nstate cognitiv=COG_LIFT:0\n"
                "after 100\nstate cognitiv=COG_PUSH:0.7");
  TVSI_EmoExpressivComponent* c = newComponent("EmoComp1");
  std::vector<std::string> events;
  // The engine's powers are single floats: two decimals.
  auto two = [](double power) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", power);
    return std::string(text);
  };
  c->vsi_OnEmoCognitivFieldEvent = [&](TVSI_EmotivComponent*, TDateTime, int32_t action,
                                       double power, bool active) {
    // The active flag is recorded separately from the power: the expected list shows it still set
    // on lines whose power is 0.
    events.push_back("field " + cognitivActionToStringEnum(action) + " " + two(power) +
                     (active ? " active" : ""));
  };
  // The call returns the handler slot for this one action, so the assignment goes to its result.
  // It fires after the general field event and stays quiet for COG_LIFT.
  c->OnCog_PUSH() = [&](TVSI_EmotivComponent*, TDateTime, int32_t, double power, bool) {
    events.push_back("push " + two(power));
  };
  std::vector<plat::Ticks> inactivityAt;
  c->vsi_OnEmoCognitivInactivityProc = [&](TVSI_EmotivComponent*, TDateTime when, int32_t action,
                                           double power, bool) {
    events.push_back("inactive " + cognitivActionToStringEnum(action) + " " + two(power));
    inactivityAt.push_back(plat::clock().ticks());
    EXPECT_GT(when, 0);
  };
  const plat::Ticks start = plat::clock().ticks();
  c->setActive(true);
  clock_->advance(1000);
  EXPECT_EQ(events, (std::vector<std::string>{
                        "field COG_PUSH 0.60 active", "push 0.60", "field COG_LIFT 0.40 active",
                        // power 0 while the timer runs: at once, with the previous report
                        "field COG_LIFT 0.00 active", "inactive COG_LIFT 0.40",
                        // again 0: the timer is stopped, nothing
                        "field COG_LIFT 0.00 active",
                        // a report, then 300 ms without one
                        "field COG_PUSH 0.70 active", "push 0.70", "inactive COG_PUSH 0.70"}));
  // The states come at 100 to 500 ms in steps of 100. The first inactivity comes with the zero
  // power at about 300 ms, the second at 500 + 300 = 800 ms, hence a distance of 500.
  ASSERT_EQ(inactivityAt.size(), 2u);
  // The last report came about 500 ms after start; the timer ran out 300 ms later.
  EXPECT_NEAR(double(inactivityAt[1] - inactivityAt[0]), 500.0, 20.0);
  // The timer stops itself when it runs out, so one report leads to at most one inactivity event
  // however long the silence lasts.
  EXPECT_FALSE(c->cognitivInactivityTimer()->Enabled());
  (void)start;
}

TEST_F(HeadsetComponentTest, HeadShakesFireOncePerShakeThroughTheRetriggerFilter) {
  // Three shakes: the second right after the first, the third two seconds later. Each is seen
  // at its fifth crossing, about 825 ms after it starts, and stays seen for at most 200 ms.
  folder.script("user-added user=0\nat 200\n" + headShakeScript() + "\nat 1210\n" +
                headShakeScript() + "\nat 3600\n" + headShakeScript());
  TVSI_EmoExpressivComponent* c = newComponent("EmoComp1");
  std::vector<plat::Ticks> noAt, flaggedAt;
  int yes = 0;
  const plat::Ticks start = plat::clock().ticks();
  // Counts each line flagged by the worker, apart from the events the component fires. Without it,
  // a missing event could not be told from a shake that was never detected.
  c->vsi_OnEmoGyroLineProc = [&](TVSI_EmotivComponent*, const IPtr<IEmoGyroLine>& line, bool&) {
    if (line->getHeadshakeX()) flaggedAt.push_back(plat::clock().ticks() - start);
  };
  c->vsi_OnHeadshakeNO = [&](TVSI_EmotivComponent*) {
    noAt.push_back(plat::clock().ticks() - start);
  };
  c->vsi_OnHeadshakeYES = [&](TVSI_EmotivComponent*) { ++yes; };
  c->setActive(true);
  clock_->advance(5000);
  // The worker saw all three shakes, on several lines each.
  auto seenWithin = [&](plat::Ticks from, plat::Ticks to) {
    return std::count_if(flaggedAt.begin(), flaggedAt.end(),
                         [&](plat::Ticks t) { return t >= from && t < to; });
  };
  // The shakes start at 200, 1210 and 3600 ms, so they are seen from about 1025, 2035 and 4425 ms
  // and for at most 200 ms more. From the end of the first, 1225, to the second is some 810 ms,
  // inside the 1000 ms hold; from 2235 to the third is about 2190 ms, well outside it.
  EXPECT_GE(seenWithin(900, 1250), 2);
  EXPECT_GE(seenWithin(1900, 2300), 2);
  EXPECT_GE(seenWithin(4300, 4700), 2);
  // The first fires once; the second comes less than 1000 ms after the first one's lines ended
  // and is suppressed; the third fires.
  ASSERT_EQ(noAt.size(), 2u);
  EXPECT_GE(noAt[0], 900u);
  EXPECT_LT(noAt[0], 1250u);
  EXPECT_GE(noAt[1], 4300u);
  EXPECT_EQ(yes, 0);
}

TEST_F(HeadsetComponentTest, TripleBlinksNeedFourBlinksFromAReset) {
  std::string script = "user-added user=0\nat 100\n";
  // Eight blinks of 150 ms on and 150 ms off start 300 ms apart, enough for two groups of four;
  // the last starts at 2200 ms, inside the 3000 ms run.
  for (int i = 0; i < 8; ++i)
    script += "state blink=1 expressiv-active=EXP_BLINK\nafter 150\n"
              "state blink=0 expressiv-active=EXP_BLINK\nafter 150\n";
  folder.script(script);
  // With the detector's data log switched on, it goes into the file of the component's name.
  ForceDirectories(getSettingsFolder());
  // Written before the component is created, so the switch is already set whenever the detector
  // reads it. The settings folder has to exist first.
  quickSaveIniVar_boolean(EMOTIV_DATA_LOGS_SECTION, "TEmotivTripleBlinkDetector", true);
  TVSI_EmoExpressivComponent* c = newComponent("EmoComp1");
  std::vector<plat::Ticks> tripleAt;
  const plat::Ticks start = plat::clock().ticks();
  c->vsi_OnTripleBlink = [&](TVSI_EmotivComponent*, const IPtr<IEmoStateLine>&) {
    tripleAt.push_back(plat::clock().ticks() - start);
  };
  c->setActive(true);
  clock_->advance(3000);
  // Blinks at 100, 400, 700, 1000, ...: the fourth reports and resets, the eighth again.
  ASSERT_EQ(tripleAt.size(), 2u);
  EXPECT_NEAR(double(tripleAt[0]), 1000.0, 20.0);
  EXPECT_NEAR(double(tripleAt[1]), 2200.0, 20.0);
  std::string log;
  ASSERT_TRUE(plat::readWholeFile(getAppDataSubFolder("log") + "EmoComp1.log", log));
  size_t reports = 0;
  // Stepping one character past each match keeps find from returning the same one for ever.
  for (size_t at = 0; (at = log.find("TRIPLE-BLINK occurred.\r\n", at)) != std::string::npos; ++at)
    ++reports;
  EXPECT_EQ(reports, 2u);
}

TEST_F(HeadsetComponentTest, TracedHeadShakesBlinksAndActivation) {
  auto sink = std::make_shared<plat::CapturingDebugSink>();
  auto previous = plat::setDebugSink(sink);
  folder.script("user-added user=0\nat 100\nstate blink=1 look-right=1 "
                "expressiv-active=EXP_BLINK,EXP_HORIEYE\nat 200\n" + headShakeScript());
  TVSI_EmoExpressivComponent* c = newComponent("EmoComp1");
  // Set before activation, because the status change to active is itself one of the traced texts
  // expected below.
  c->vsi_Trace = true;
  int no = 0;
  c->vsi_OnHeadshakeNO = [&](TVSI_EmotivComponent*) { ++no; };
  c->setActive(true);
  clock_->advance(1500);
  // Deactivating has to happen while the capturing sink is still installed, or its status text
  // would go to the previous sink and be missing below.
  c->setActive(false);
  plat::setDebugSink(previous);
  EXPECT_EQ(no, 1);
  // Detection and firing of a head shake are traced separately, so both texts are required. Only
  // their presence is checked, not their order.
  for (const char* text :
       {"STATUS CHANGE(isActive): true", "BLINK or WINK: Blink: 1, WinkLeft: 0, WinkRight: 0, time: ",
        "LOOK Right DETECTED: Blink: 1, WinkLeft: 0, WinkRight: 0, time: ",
        "Headshake NO event detected (not fired yet)", "Headshake NO event FIRED",
        "STATUS CHANGE(isActive): false"})
    EXPECT_TRUE(sink->contains(text)) << text;
  EXPECT_FALSE(sink->contains("LOOK Left DETECTED"));
}

TEST_F(HeadsetComponentTest, AVetoOfTheLineStopsEveryLaterEvent) {
  std::string script = "user-added user=0\nat 100\n";
  for (int i = 0; i < 4; ++i)
    script += "state blink=1 cognitiv=COG_PUSH:0.5 expressiv-active=EXP_BLINK\nafter 150\n"
              "state blink=0 cognitiv=COG_PUSH:0.5 expressiv-active=EXP_BLINK\nafter 150\n";
  // Gives each hooked handler something to react to: the fourth blink at 1000 ms completes a
  // triple blink, and the shake starts at 1300 ms and would be seen at about 2125 ms, before the
  // 3000 ms are over.
  folder.script(script + headShakeScript());
  TVSI_EmoExpressivComponent* c = newComponent("EmoComp1");
  int later = 0, lines = 0;
  // This handler sees a line of any kind before the specific ones do, and clearing the flag ends
  // the processing of that line, including the detectors fed from it.
  c->vsi_OnEmoLineProc = [&](TVSI_EmotivComponent*, const IPtr<IEmoLine>&, bool& allow) {
    ++lines;
    allow = false;
  };
  c->vsi_OnEmoStateLineProc = [&](TVSI_EmotivComponent*, const IPtr<IEmoStateLine>&, bool&) {
    ++later;
  };
  c->vsi_OnEmoGyroLineProc = [&](TVSI_EmotivComponent*, const IPtr<IEmoGyroLine>&, bool&) {
    ++later;
  };
  c->vsi_OnEmoCognitivFieldEvent = [&](TVSI_EmotivComponent*, TDateTime, int32_t, double, bool) {
    ++later;
  };
  c->OnExp_Blink = [&](TVSI_EmotivComponent*, const IPtr<IEmoStateLine>&, int32_t, int32_t,
                       bool&) { ++later; };
  c->vsi_OnTripleBlink = [&](TVSI_EmotivComponent*, const IPtr<IEmoStateLine>&) { ++later; };
  c->vsi_OnHeadshakeNO = [&](TVSI_EmotivComponent*) { ++later; };
  c->setActive(true);
  clock_->advance(3000);
  // Guards the check below: zero later events means something only if lines really arrived.
  EXPECT_GT(lines, 100);
  EXPECT_EQ(later, 0);
}

TEST_F(HeadsetComponentTest, ZonesEnterExitAndStabilize) {
  folder.script("user-added user=0\nat 100\ngyro dx=20 dy=0 count=10");
  TVSI_EmoExpressivComponent* c = newComponent("EmoComp1");
  std::vector<std::string> events;
  auto zoneEvent = [&](const char* name) {
    return [&events, name](TVSI_EmotivComponent*, const IPtr<IEmoGyroZoneEntered>& zone,
                           bool&) {
      events.push_back(std::string(name) + " " + std::to_string(zone->getZoneType()));
    };
  };
  c->vsi_OnGyroZoneEntered = zoneEvent("entered");
  c->vsi_OnGyroZoneEntered_left = zoneEvent("entered_left");
  c->vsi_OnGyroZoneEntered_center = zoneEvent("entered_center");
  c->vsi_OnGyroZoneExited = zoneEvent("exited");
  c->vsi_OnGyroZoneExited_left = zoneEvent("exited_left");
  c->vsi_OnGyroZoneStabilzed = zoneEvent("stabilized");
  c->vsi_OnGyroZoneStabilized_center = zoneEvent("stabilized_center");
  int inactivity = 0;
  c->vsi_OnEmoGyroInactivityProc = [&](TVSI_EmotivComponent*, double threshold) {
    EXPECT_EQ(threshold, 0);
    ++inactivity;
  };
  c->setActive(true);
  postZone(c, GYRO_ZONE_LEFT);
  postZone(c, GYRO_ZONE_LEFT);  // the same zone again: no exit, the entry fires again
  postZone(c, GYRO_ZONE_CENTER);
  // An exit reports the zone being left, so it carries 1, and it comes before the entry of the new
  // zone. In each pair the general event precedes the one for the particular zone.
  EXPECT_EQ(events, (std::vector<std::string>{"entered 1", "entered_left 1", "entered 1",
                                              "entered_left 1", "exited 1", "exited_left 1",
                                              "entered 2", "entered_center 2"}));
  events.clear();
  // Significant moves until about 260 ms, then still: the gyro inactivity 1000 ms later, with
  // the centre zone stabilized.
  clock_->advance(1200);
  // The moves end at about 260 ms and the timer needs 1000 ms of stillness, so it runs out near
  // 1260 ms: not yet at 1200, but done at 1400.
  EXPECT_EQ(inactivity, 0);
  clock_->advance(200);
  EXPECT_EQ(inactivity, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"stabilized 2", "stabilized_center 2"}));
  EXPECT_FALSE(c->gyroInactivityTimer()->Enabled());

  // A veto of the stabilized event forgets the zone: the next entry exits nothing.
  events.clear();
  c->vsi_OnGyroZoneStabilzed = [&](TVSI_EmotivComponent*, const IPtr<IEmoGyroZoneEntered>&,
                                   bool& allow) { allow = false; };
  postZone(c, GYRO_ZONE_LEFT);
  // New moves start the stopped gyro timer again. The 1500 ms that follow cover the five reads and
  // the full 1000 ms of stillness.
  folder.script("gyro dx=20 dy=0 count=5");
  clock_->advance(1500);
  EXPECT_EQ(inactivity, 2);
  // Drops the events of entering the left zone, so the comparison below holds only what the last
  // entry causes. A remembered zone would show up there as "exited 1".
  events.clear();
  postZone(c, GYRO_ZONE_CENTER);
  EXPECT_EQ(events, (std::vector<std::string>{"entered 2", "entered_center 2"}));
}

TEST_F(HeadsetComponentTest, TrainingSubEventsAndTheEngineReady) {
  folder.script("user-added user=0\ntraining next=succeeded ms=300");
  TVSI_EmoExpressivComponent* c = newComponent("EmoComp1");
  std::vector<std::string> events;
  auto training = [&](const char* name) {
    return [&events, name](TVSI_EmotivComponent*, const IPtr<IEmoTrainingLine>&, bool&) {
      events.push_back(name);
    };
  };
  c->vsi_OnEmoTrainingStartedEvent = training("started");
  c->vsi_OnEmoTrainingSucceededEvent = training("succeeded");
  c->vsi_OnEmoTrainingCompletedEvent = training("completed");
  c->vsi_OnEmoTrainingActionDetailsEvent = training("details");
  c->vsi_OnEmotivDllIsReady = [&](TVSI_EmotivComponent*, const IPtr<IEmoProfileLine>&, bool&) {
    events.push_back("ready");
  };
  c->vsi_OnEmoCustomEvent = [&](TVSI_EmotivComponent*, const IPtr<IEmoCustomEventLine>&,
                                uint8_t id) { events.push_back("custom " + std::to_string(id)); };
  c->vsi_OnEmoProfileChangedEvent = [&](TVSI_EmotivComponent*,
                                        const IPtr<IEmoProfileChangedLine>&,
                                        const std::string& oldProfile,
                                        const std::string& newProfile) {
    events.push_back("profile [" + oldProfile + "] -> [" + newProfile + "]");
  };
  c->setActive(true);
  clock_->advance(100);
  EXPECT_EQ(events, (std::vector<std::string>{"details", "ready"}));
  events.clear();
  // This reference is released when the test body ends, before TearDown finalizes the global
  // objects.
  IPtr<IEmoStatePublisher> publisher = getGlobalEmoStatePublisher();
  publisher->startCognitivTraining(COG_PUSH);
  // The scripted training takes 300 ms, so after 500 ms its success has arrived and there is a
  // session to accept. The completed event follows only from acceptTraining, and the details are
  // then read again.
  clock_->advance(500);
  publisher->acceptTraining();
  clock_->advance(100);
  publisher->calibrateGyro();
  clock_->advance(100);
  EXPECT_EQ(events, (std::vector<std::string>{"started", "succeeded", "completed", "details",
                                              "custom 0"}));
  events.clear();
  publisher->newUser("bob");
  clock_->advance(100);
  // The change of profile, then the details read again for the new profile.
  EXPECT_EQ(events, (std::vector<std::string>{
                        "profile [] -> [" + userProfileFileName("bob") + "]", "details"}));

  // A training line with a sub-event the component does not know.
  TEmoTrainingFields fields;
  fields.subEvent = 11;
  IPtr<IPostMessageUserData> odd(new TEmoTrainingLine(0, fields, 0));
  post(c, odd.get());
  EXPECT_EQ(loopErrors, (std::vector<std::string>{
                            "(TVSI_EmotivComponent.WMEmoPublishLine) The sub-event type for the "
                            "IEmoTrainingLine is one we don't know how to handle."}));
  // The error was expected, so it is removed here; otherwise the check in TearDown would fail the
  // test.
  loopErrors.clear();
}

}  // namespace
