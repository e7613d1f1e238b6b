// The gyro left/right turns frames: the direction from the 500 ms sums with X dominance, the
// virtual cursor, nudge turns and the bounce filter, the rest after 1000 ms and head shakes, all
// on the virtual clock through the shared component; the settings written when changed and read
// back; two frames kept in step; the data log switched on into one file.
#include "headset/frame_emo_gyro_left_right_turn.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/loop_errors.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "headset/emotiv_data_log.h"
#include "headset/emotiv_profile_files.h"
#include "headset/emotiv_vocabulary.h"
#include "headset/vsi_emo_expressiv_component.h"
#include "headset_test_folder.h"
#include "plat/files.h"
#include "vcl/application.h"
#include "vcl/forms.h"
#include "vcl/timer.h"

namespace {

using hubtest::HeadsetTestFolder;

class GyroTurnsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hubtest::collectLoopErrors(loopErrors);
    Application->CreateForm(mainForm);
    ForceDirectories(getSettingsFolder());
    std::ofstream(userProfileFileName(BLANK_USER_PROFILE_FILE_NAME)).flush();
    start = plat::clock().ticks();
  }
  void TearDown() override {
    for (TframeEmoGyroLeftRightTurn* f : frames) f->Free();
    frames.clear();
    EXPECT_EQ(getEmoGyroTurnsEventHost(), nullptr);
    finalizeGlobalEmotivObjects();
    EXPECT_TRUE(loopErrors.empty()) << loopErrors.front();
    hubtest::stopCollectingLoopErrors();
  }

  // A started frame on the main form whose events go into the log with their time.
  TframeEmoGyroLeftRightTurn* newFrame(const std::string& name) {
    auto* f = new TframeEmoGyroLeftRightTurn(mainForm);
    f->SetName(name);
    f->SetParent(mainForm);
    frames.push_back(f);
    f->events->OnGyroTurnDirChanged = [this, name](TObject*, int32_t dir) {
      record(name + " dir " + turnDirToString(dir));
    };
    f->events->OnGyroNudgeTurn_begin = [this, name](TObject*, int32_t dir, int32_t speed) {
      record(name + " begin " + turnDirToString(dir) + " speed " + std::to_string(speed));
    };
    f->events->OnGyroNudgeTurn_end = [this, name](TObject*, int32_t dir) {
      record(name + " end " + turnDirToString(dir));
    };
    PostMessage(f->Handle(), WM_FRAMESTARTUP, 0, 0);
    hubtest::pumpUntilIdle();
    return f;
  }
  void record(const std::string& text) {
    events.push_back(std::to_string(plat::clock().ticks() - start) + " " + text);
  }
  TEmoGyroTurnsEventHost* host() { return getEmoGyroTurnsEventHost(); }
  // Moves time to the moment (ms after the start).
  void at(plat::Ticks ms) { clock_->advance(int64_t(ms) - int64_t(plat::clock().ticks() - start)); }
  // A gyro line of engine 0, user 0, stamped now, as the publisher posts it.
  void gyro(int32_t dx, int32_t dy, bool shakeNo = false) {
    TEmoGyroFields fields;
    fields.deltaX = fields.workingDeltaX = dx;
    fields.deltaY = fields.workingDeltaY = dy;
    IPtr<IEmoGyroLine> line(new TEmoGyroLine(0, "test", fields, 0));
    line->setHeadshakeX(shakeNo);
    PostMessageWithUserDataIntf(host()->component()->stableWindow(), WM_EMO_LINE,
                                POSTED_WPARAM_INTERFACE, line.get());
    hubtest::pumpUntilIdle();
  }

  hubtest::VirtualTime clock_;
  HeadsetTestFolder folder;
  TForm* mainForm = nullptr;
  std::vector<TframeEmoGyroLeftRightTurn*> frames;
  std::vector<std::string> events;
  std::vector<std::string> loopErrors;
  plat::Ticks start = 0;
};

// One gyro line at a moment, and the state the shared host shows after it.
struct Line {
  int at;
  int dx, dy;
  bool shake;
  int direction;  // after the line
  int cursor;
  int nudge;
};

TEST_F(GyroTurnsTest, HeadMovementGivesDirectionsCursorAndNudgeTurns) {
  TframeEmoGyroLeftRightTurn* frame = newFrame("frameTurns1");
  frame->setActive(true);
  ASSERT_TRUE(host()->component()->isActive());
  const int F = tdirForward, B = tdirBackward, L = tdirLeft, R = tdirRight, U = tdirCameraUp,
            N = tdirNone;
  // Sensitivities 120 (X) and 100 (Y), ratio 40: a nudge lasts 100 ms + |X| * 40 / 50 per line.
  const Line lines[] = {
      // Right: the sum passes 120 at the third line, where three same-signed values give an X
      // slope and no Y slope: X dominant. The first line starts a nudge turn (148 ms, then 48
      // more per line: 244 ms, ended by the 50 ms timer at 250).
      {0, 60, 0, false, F, 60, R},
      {16, 60, 0, false, F, 120, R},
      {32, 60, 0, false, R, 180, R},
      // At rest from 1032: the cursor stands in the right zone at 1.5 * 120.
      // Left: a reversal after the rest; its bounce window holds the one sample: no bounce.
      {1100, -60, 0, false, R, 120, L},
      {1116, -60, 0, false, R, 60, L},
      {1132, -60, 0, false, L, 0, L},
      {1148, -60, 0, false, L, -60, L},
      {1164, -60, 0, false, L, -120, L},
      {1180, -60, 0, false, L, -180, L},
      // Rest at 2180 in the left zone: cursor -180. Deltas of 7 are noise for the cursor and
      // nudges, but their sum of 126 selects right (and they are no significant move).
      {2300, 7, 0, false, L, -180, N},
      {2316, 7, 0, false, L, -180, N},
  };
  for (const Line& l : lines) {
    at(plat::Ticks(l.at));
    gyro(l.dx, l.dy, l.shake);
    EXPECT_EQ(host()->direction(), l.direction) << "at " << l.at;
    EXPECT_EQ(host()->virtualCursorX(), l.cursor) << "at " << l.at;
    EXPECT_EQ(host()->nudgeDirection(), l.nudge) << "at " << l.at;
    if (l.at == 32) {
      EXPECT_TRUE(host()->isXDominant());
    }
    if (l.at == 1132) {
      EXPECT_EQ(host()->nudgeRemainingMs(), 244);
    }
  }
  for (int t = 2332; t <= 2300 + 17 * 16; t += 16) {
    at(plat::Ticks(t));
    gyro(7, 0);
  }
  EXPECT_EQ(host()->direction(), R);
  EXPECT_EQ(host()->virtualCursorX(), -180);
  EXPECT_EQ(host()->nudgeDirection(), N);
  // The 7s moved nothing significant: no rest comes of them.
  at(3300);
  EXPECT_EQ(host()->virtualCursorX(), -180);

  // Back to the centre with three 60s (their first reverses a left move long gone), then a rest
  // in the centre selects forward.
  at(3400);
  gyro(60, 0);
  gyro(60, 0);
  gyro(60, 0);
  EXPECT_EQ(host()->virtualCursorX(), 0);
  at(4500);
  EXPECT_EQ(host()->direction(), F);

  // Up: the Y sum passes 100 with no X slope; the rest in the centre keeps camera up.
  at(4600);
  for (int i = 0; i < 3; ++i) gyro(0, 40);
  EXPECT_EQ(host()->direction(), U);
  at(5700);
  EXPECT_EQ(host()->direction(), U);

  // A head shake: backward, held whatever the head does until it rests; that rest resets the
  // cursor, and the next rest in the centre selects forward.
  at(5800);
  gyro(20, 0, true);
  EXPECT_EQ(host()->direction(), B);
  EXPECT_TRUE(host()->isDirectionBlocked());
  for (int i = 0; i < 4; ++i) gyro(-60, 0);
  EXPECT_EQ(host()->direction(), B);
  EXPECT_EQ(frame->cmdForwardButton->Caption(), "Back");
  at(7000);
  EXPECT_FALSE(host()->isDirectionBlocked());
  EXPECT_EQ(host()->virtualCursorX(), 0);
  EXPECT_EQ(host()->direction(), B);
  gyro(10, 0);
  at(8100);
  EXPECT_EQ(host()->direction(), F);
  EXPECT_EQ(frame->cmdForwardButton->Caption(), "Fwd");

  EXPECT_EQ(events, (std::vector<std::string>{
                        "0 frameTurns1 begin right speed 1",
                        "32 frameTurns1 dir right",
                        "250 frameTurns1 end right",
                        "1100 frameTurns1 begin left speed 1",
                        "1132 frameTurns1 dir left",
                        "1500 frameTurns1 end left",
                        "2572 frameTurns1 dir right",
                        "3400 frameTurns1 begin right speed 1",
                        "3650 frameTurns1 end right",
                        // the rest 1000 ms after the last significant move
                        "4400 frameTurns1 dir forward",
                        "4600 frameTurns1 dir camera up",
                        // the shake's own line starts a nudge before the shake is seen; the
                        // swing back below the X sensitivity only lengthens it
                        "5800 frameTurns1 begin right speed 1",
                        "5800 frameTurns1 dir backward",
                        "6150 frameTurns1 end right",
                        "7000 frameTurns1 begin right speed 1",
                        "7150 frameTurns1 end right",
                        "8000 frameTurns1 dir forward",
                    }));
}

TEST_F(GyroTurnsTest, TheBounceFilterIgnoresAQuickSwingBack) {
  TframeEmoGyroLeftRightTurn* frame = newFrame("frameTurns1");
  frame->setActive(true);
  struct Case {
    const char* name;
    std::vector<int> dx;  // one line every 16 ms
    std::vector<std::string> nudges;
  } cases[] = {
      // Quiet, a small move right, then a big swing back: the window's magnitudes lie flat and
      // are small beside the swing: a bounce, the right nudge goes on.
      {"bounce", {0, 0, 0, 0, 10, -130}, {"begin right"}},
      // The same swing after steady moves: the window's mean is large: a new nudge to the left.
      {"turn", {60, 60, 60, -130}, {"begin right", "begin left"}},
  };
  int t = 0;
  for (const Case& c : cases) {
    events.clear();
    for (int dx : c.dx) {
      at(plat::Ticks(t));
      gyro(dx, 0);
      t += 16;
    }
    std::vector<std::string> nudges;
    for (const std::string& e : events)
      if (e.find(" begin ") != std::string::npos)
        nudges.push_back(e.substr(e.find("begin"), e.find(" speed") - e.find("begin")));
    EXPECT_EQ(nudges, c.nudges) << c.name;
    t += 2000;  // every nudge over, every window empty
  }
  (void)frame;
}

TEST_F(GyroTurnsTest, PiecesOfTheLogic) {
  // The nudge test.
  struct NudgeCase {
    int dx, nudge, remaining;
    bool expected;
  } nudges[] = {
      {60, tdirNone, 0, true},      {60, tdirRight, 148, false},  {-60, tdirRight, 148, false},
      {-120, tdirRight, 148, true}, {120, tdirRight, 148, false}, {-60, tdirRight, 0, true},
      {60, tdirLeft, 0, true},      {-8, tdirNone, 0, true},
  };
  for (const NudgeCase& c : nudges)
    EXPECT_EQ(isNewNudgeTurn(c.dx, c.nudge, c.remaining, 120), c.expected)
        << c.dx << " " << c.nudge << " " << c.remaining;
  EXPECT_EQ(raisedMessage([] { isNewNudgeTurn(7, tdirNone, 0, 120); }),
            "(isNewNudgeTurn) Gyro delta X value is too small.");
  // The dominance test.
  std::string text;
  EXPECT_FALSE(isGyroXDominant({60, 60}, {0, 0}, text));
  EXPECT_TRUE(isGyroXDominant({60, 60, 60}, {0, 0, 0}, text));
  EXPECT_EQ(text, "");
  // X rises by 10 a step (slope 10 against newest-first positions: -10), Y by 4: 10 > 12 no.
  EXPECT_FALSE(isGyroXDominant({30, 40, 50}, {20, 24, 28}, text));
  EXPECT_EQ(text, "Slope X: -10.00, Slope Y: -4.00, X to Y dominance ratio: 3.00");
  EXPECT_TRUE(isGyroXDominant({30, 40, 50}, {20, 23, 26}, text));  // 10 > 9
  // A sign change ends the run; values below 7 are not taken.
  EXPECT_FALSE(isGyroXDominant({-50, 30, 40}, {0, 0, 0}, text));
  EXPECT_FALSE(isGyroXDominant({6, 40, 50}, {0, 0, 0}, text));
  // A value below 7 of the same sign is passed over, not the end of the run.
  EXPECT_TRUE(isGyroXDominant({50, 6, 40, 50}, {0, 0, 0, 0}, text));
  // The bounce test's refusals.
  const TDateTime t0 = Now();
  EXPECT_FALSE(isBounce({t0, 7}, {t0, -60}, {{t0, -60}}));
  EXPECT_EQ(raisedMessage([&] {
              isBounce({t0, 60}, {t0, -7}, {{t0, -7}});
            }),
            "(isBounce) The current gyro Delta X value is not above the noise threshold.");
  EXPECT_EQ(raisedMessage([&] {
              isBounce({t0, 60}, {t0, 60}, {{t0, 60}});
            }),
            "(isBounce) The pair of points that make up the inflection point have the same "
            "sign.");
  // The cursor display.
  EXPECT_EQ(virtualCursorCaption(0, 120, 15), "   [   T   ]   ");
  EXPECT_EQ(virtualCursorCaption(-1000, 120, 15), "T  [       ]   ");
  EXPECT_EQ(virtualCursorCaption(240, 120, 15), "   [       ]  T");
  EXPECT_EQ(virtualCursorCaption(-135, 120, 15), "   T       ]   ");
  EXPECT_EQ(raisedMessage([] { virtualCursorCaption(0, 0, 15); }),
            "(TframeEmoGyroLeftRightTurn.updateUI) The resulting range for the virtual X cursor "
            "indicator is virtually zero.");
  EXPECT_EQ(raisedMessage([] { virtualCursorCaption(0, 120, 14); }),
            "(TframeEmoGyroLeftRightTurn.updateUI) The number of segment label characters is an "
            "even number.");
}

TEST_F(GyroTurnsTest, SettingsAreSavedWhenChangedAndReadBackByTheNextFrames) {
  TframeEmoGyroLeftRightTurn* a = newFrame("frameTurnsA");
  TframeEmoGyroLeftRightTurn* b = newFrame("frameTurnsB");
  EXPECT_EQ(a->knobGyroXSensitivity->Position(), 120);
  EXPECT_EQ(b->trkbarHeadMovementRatio->Position(), 40);
  EXPECT_TRUE(b->isSpeedBoostOn());
  // Nothing is written before a change.
  EXPECT_EQ(quickLoadIniVar(EMO_GYRO_LR_TURNS_SECTION, EMO_GYRO_LR_KEY_SENSITIVITY_X, "none"),
            "none");
  a->knobGyroXSensitivity->SetPosition(200);
  a->knobGyroYSensitivity->SetPosition(150);
  b->trkbarHeadMovementRatio->SetPosition(75);
  b->chkSpeedBoost->SetChecked(false);
  // The other frame follows each change, without a loop.
  EXPECT_EQ(b->knobGyroXSensitivity->Position(), 200);
  EXPECT_EQ(b->knobGyroYSensitivity->Position(), 150);
  EXPECT_EQ(a->trkbarHeadMovementRatio->Position(), 75);
  EXPECT_FALSE(a->chkSpeedBoost->Checked());
  EXPECT_EQ(quickLoadIniVar_integer(EMO_GYRO_LR_TURNS_SECTION, EMO_GYRO_LR_KEY_SENSITIVITY_X, 0),
            200);
  EXPECT_EQ(quickLoadIniVar_integer(EMO_GYRO_LR_TURNS_SECTION, EMO_GYRO_LR_KEY_SENSITIVITY_Y, 0),
            150);
  EXPECT_EQ(quickLoadIniVar_integer(EMO_GYRO_LR_TURNS_SECTION, EMO_GYRO_LR_KEY_TURN_RATIO, 0), 75);
  EXPECT_FALSE(
      quickLoadIniVar_boolean(EMO_GYRO_LR_TURNS_SECTION, EMO_GYRO_LR_KEY_SPEED_BOOST, true));

  // An X sensitivity of 0 is refused by the knob: it goes back, nothing is stored, the cursor
  // display keeps working.
  b->knobGyroXSensitivity->SetPosition(0);
  EXPECT_EQ(b->knobGyroXSensitivity->Position(), 200);
  EXPECT_EQ(a->knobGyroXSensitivity->Position(), 200);
  EXPECT_EQ(host()->settings().sensitivityX, 200);
  EXPECT_EQ(quickLoadIniVar_integer(EMO_GYRO_LR_TURNS_SECTION, EMO_GYRO_LR_KEY_SENSITIVITY_X, 0),
            200);
  EXPECT_EQ(a->segVirtualCursorX->Text(), "   [   T   ]   ");

  // The shared state goes with the last frame; the next frames read what was saved.
  a->notifyShutdown();
  EXPECT_NE(host(), nullptr);
  b->notifyShutdown();
  EXPECT_EQ(host(), nullptr);
  for (auto* f : frames) f->Free();
  frames.clear();
  TframeEmoGyroLeftRightTurn* c = newFrame("frameTurnsC");
  EXPECT_EQ(c->knobGyroXSensitivity->Position(), 200);
  EXPECT_EQ(c->knobGyroYSensitivity->Position(), 150);
  EXPECT_EQ(c->trkbarHeadMovementRatio->Position(), 75);
  EXPECT_FALSE(c->isSpeedBoostOn());
  // A stored 0 (an edited file) reads as the default.
  quickSaveIniVar_integer(EMO_GYRO_LR_TURNS_SECTION, EMO_GYRO_LR_KEY_SENSITIVITY_X, 0);
  EXPECT_EQ(TEmoGyroTurnSettings::load().sensitivityX, 120);
}

TEST_F(GyroTurnsTest, ActivationFlashingAndButtons) {
  TframeEmoGyroLeftRightTurn* a = newFrame("frameTurnsA");
  TframeEmoGyroLeftRightTurn* b = newFrame("frameTurnsB");
  EXPECT_TRUE(a->chkActive->Visible());
  a->setActive(true);
  EXPECT_TRUE(a->chkActive->Checked());
  a->setTurnDirection(tdirLeft);
  EXPECT_EQ(a->getTurnDirection(), tdirLeft);
  EXPECT_EQ(b->getTurnDirection(), tdirLeft);
  EXPECT_EQ(a->cmdArrowLeft->BackColor(), EMO_GYRO_FLASH_COLOR);
  EXPECT_EQ(a->cmdForwardButton->BackColor(), EMO_GYRO_RESTING_COLOR);
  // The inactive frame shows nothing and hears nothing.
  EXPECT_EQ(b->cmdArrowLeft->BackColor(), EMO_GYRO_RESTING_COLOR);
  EXPECT_EQ(events, (std::vector<std::string>{"0 frameTurnsA dir left"}));
  clock_->advance(1000);
  EXPECT_EQ(a->cmdArrowLeft->BackColor(), EMO_GYRO_RESTING_COLOR);
  clock_->advance(1000);
  EXPECT_EQ(a->cmdArrowLeft->BackColor(), EMO_GYRO_FLASH_COLOR);
  a->resetVirtualCursor();
  EXPECT_EQ(a->segVirtualCursorX->Text(), "   [   T   ]   ");
  a->setActive(false);
  EXPECT_EQ(a->cmdArrowLeft->BackColor(), EMO_GYRO_RESTING_COLOR);
  EXPECT_FALSE(a->chkActive->Checked());
  // Without the shared state a frame cannot be activated.
  auto* loose = new TframeEmoGyroLeftRightTurn(nullptr);
  a->notifyShutdown();
  EXPECT_NE(host(), nullptr);  // b has started and not shut down
  b->notifyShutdown();
  EXPECT_EQ(host(), nullptr);
  EXPECT_EQ(raisedMessage([&] { loose->setActive(true); }),
            "(TframeEmoGyroLeftRightTurn.setActive) The global Emotiv component was never "
            "assigned.");
  loose->Free();
}

TEST_F(GyroTurnsTest, TheDataLogIsWrittenOnlyWhenSwitchedOnIntoOneFile) {
  const std::string log = getAppDataSubFolder("log") + EMO_GYRO_TURNS_COMPONENT_NAME + ".log";
  TframeEmoGyroLeftRightTurn* a = newFrame("frameTurnsA");
  a->setActive(true);
  gyro(60, 0);
  EXPECT_FALSE(FileExists(log));
  for (auto* f : frames) f->Free();
  frames.clear();

  quickSaveIniVar_boolean(EMOTIV_DATA_LOGS_SECTION, EMO_GYRO_TURNS_DATA_LOG_CLASS, true);
  for (int run = 0; run < 2; ++run) {
    TframeEmoGyroLeftRightTurn* f = newFrame("frameTurns" + std::to_string(run));
    f->setActive(true);
    clock_->advance(2000);
    gyro(60, 0);
    f->segVirtualCursorX->click();
    f->Free();
    frames.clear();
  }
  std::string text;
  ASSERT_TRUE(plat::readWholeFile(log, text));
  size_t moves = 0, marks = 0;
  for (size_t at = 0; (at = text.find("] > 60, 0\r\n", at)) != std::string::npos; ++at) ++moves;
  for (size_t at = 0; (at = text.find(std::string(55, '^') + "\r\n", at)) != std::string::npos;
       ++at)
    ++marks;
  EXPECT_EQ(moves, 2u);
  EXPECT_EQ(marks, 2u);
  EXPECT_NE(text.find("BEGIN: Nudge turn > right"), std::string::npos);
  // No other file was made in the log folder.
  EXPECT_EQ(getFileNames(getAppDataSubFolder("log") + "*").size(), 1u);
}

}  // namespace
