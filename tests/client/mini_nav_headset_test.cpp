// The driving screen's headset control on the virtual clock: a scripted headset through the
// engine stand-in, the headset worker, the publisher and the tab's headset components into the
// command path, whose commands a fake server end records. The head's turn direction is given
// through the control's turn source.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "client/support/mini_nav_fixture.h"
#include "common/raised.h"
#include "foundation/settings/app_settings.h"
#include "headset/emo_gyro_turns_event_host.h"
#include "headset/emo_state_publisher.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "headset/emotiv_dll.h"
#include "headset/emotiv_profile_files.h"
#include "headset/emotiv_vocabulary.h"
#include "headset/headset_test_folder.h"
#include "headset/sound_fx.h"
#include "plat/dynamic_library.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "robot/rovio_command_mode_frame.h"
#include "vcl/status_bar.h"

namespace mininavtest {
namespace {

using Strings = std::vector<std::string>;

// The sounds as the player was asked for them: "<name>" once, "<name> loop", "stop".
class RecordingSoundPlayer : public TSoundFXPlayer {
 public:
  bool play(const std::string& path, bool loop) override {
    std::string name = ExtractFileName(path);
    name.erase(name.rfind('.'));
    played.push_back(loop ? name + " loop" : name);
    return true;
  }
  void stop() override { played.push_back("stop"); }
  Strings played;
};

class MiniNavHeadset : public MiniNavTest {
 protected:
  void SetUp() override {
    std::ofstream(userProfileFileName(BLANK_USER_PROFILE_FILE_NAME)).flush();
    for (const char* sound :
         {SOUND_GAS_PEDAL_TRAINING, SOUND_BLINKING_DISCONNECTED, SOUND_BLINKING_OFF,
          SOUND_BLINKING_ON, SOUND_HEADSHAKE_NO, SOUND_HEADSHAKE_YES})
      std::ofstream(soundFXPath(sound)).flush();
    setSoundFXPlayer(sounds_);
    MiniNavTest::SetUp();
    if (HasFatalFailure()) return;
    // The start-up barrier's end activates the headset.
    for (int i = 0; i < 60 && !headset().isHeadsetActive(); ++i) clock_->advance(100);
    ASSERT_TRUE(headset().isHeadsetActive());
    engine("user-added user=0");
    clock_->advance(200);
  }
  void TearDown() override {
    EXPECT_TRUE(loopErrors_.empty()) << loopErrors_.front();
    MiniNavTest::TearDown();
    setSoundFXPlayer(nullptr);
  }

  TMiniNavHeadset& headset() { return form_->headset(); }
  // One script line run by the engine now.
  void engine(const std::string& line) {
    auto command = reinterpret_cast<int (*)(const char*)>(
        GetProcAddress(emotivDllModule(), "HeadsetStandin_Command"));
    ASSERT_NE(command, nullptr);
    ASSERT_EQ(command(line.c_str()), 0) << line;
  }
  int engineCalls(const char* function) {
    auto count = reinterpret_cast<int (*)(const char*)>(
        GetProcAddress(emotivDllModule(), "HeadsetStandin_CallCount"));
    return count ? count(function) : -1;
  }
  // The trained push held at `power` for ms, one EmoState every 100 ms.
  void push(double power, int ms) {
    for (int t = 0; t < ms; t += 100) {
      engine("state cognitiv=COG_PUSH:" + std::to_string(power));
      clock_->advance(100);
    }
  }
  void pressGasPedal() { push(0.9, 1500); }
  void releaseGasPedal() { push(0, 3000); }
  // Four blinks 300 ms apart: the fourth is the triple blink (the first only starts the count).
  void blinkFourTimes() {
    for (int i = 0; i < 4; ++i) {
      engine("state blink=1 expressiv-active=EXP_BLINK");
      clock_->advance(150);
      engine("state blink=0 expressiv-active=EXP_BLINK");
      clock_->advance(150);
    }
  }
  // A shake of the head on X, six half waves of one value per gyro read.
  void shakeHead() {
    std::string shake = "gyro-seq dx=";
    for (int half = 0; half < 6; ++half)
      for (int i = 0; i < 10; ++i)
        shake += std::string(half % 2 ? "-" : "") + (i == 0 || i == 9 ? "10," : "60,");
    engine(shake + "0,0,0 dy=0");
    clock_->advance(1500);
  }
  TframeEmoGyroLeftRightTurn* turns() { return headset().frameEmoGyroLeftRightTurn_live_; }
  // The turns frame's direction, as the head's movement sets it.
  void turnHead(int direction) {
    turns()->setTurnDirection(direction);
    hubtest::pumpUntilIdle();
  }
  // The direction set while the headset does not drive (it changes nothing then).
  void lookQuietly(int direction) {
    const uint8_t mode = commandMode();
    commandMode(ROVIO_COMMAND_MODE_WEBCAM);
    turnHead(direction);
    commandMode(mode);
  }
  // The turns frame's nudge events.
  void nudge(int direction) {
    turns()->events->OnGyroNudgeTurn_begin(turns(), direction, 1);
    hubtest::pumpUntilIdle();
  }
  void nudgeEnds(int direction) {
    turns()->events->OnGyroNudgeTurn_end(turns(), direction);
    hubtest::pumpUntilIdle();
  }
  // The commands written since the last call, each with its parameters (what is posted is let
  // arrive first).
  Strings newCommands() {
    hubtest::pumpUntilIdle();
    Strings out;
    for (size_t i = seen_; i < server_->written.size(); ++i) {
      const Written& w = server_->written[i];
      out.push_back(w.parameters.empty() ? w.command : w.command + " " + w.parameters);
    }
    seen_ = server_->written.size();
    return out;
  }
  void acknowledgeLast() {
    ASSERT_FALSE(server_->written.empty());
    acknowledge(server_->written.back());
  }
  void commandMode(uint8_t mode) { TframeRovioCommandMode::setGlobalCommandMode(mode); }
  static uint8_t commandMode() { return TframeRovioCommandMode::getGlobalCommandMode(); }

  hubtest::HeadsetTestFolder folder_;
  std::shared_ptr<RecordingSoundPlayer> sounds_ = std::make_shared<RecordingSoundPlayer>();
  size_t seen_ = 0;
};

TEST_F(MiniNavHeadset, AScriptedSessionDrivesThroughTheCommandPath) {
  connectWithoutMachine();
  ASSERT_EQ(commandMode(), ROVIO_COMMAND_MODE_WEBCAM);
  EXPECT_EQ(newCommands(), Strings{});

  // WEBCAM: the push drives nothing; its release clears.
  pressGasPedal();
  EXPECT_TRUE(headset().isGasPedalPressed());
  EXPECT_EQ(newCommands(), Strings{});
  releaseGasPedal();
  EXPECT_FALSE(headset().isGasPedalPressed());
  EXPECT_EQ(newCommands(), Strings{"clear"});

  // A triple blink: COMMAND MODE, its LED for 2 s and its sound.
  sounds_->played.clear();
  blinkFourTimes();
  EXPECT_EQ(commandMode(), ROVIO_COMMAND_MODE_COMMAND);
  EXPECT_TRUE(headset().ledTripleBlink->Checked());
  EXPECT_EQ(sounds_->played, Strings{SOUND_BLINKING_ON});
  clock_->advance(2100);
  EXPECT_FALSE(headset().ledTripleBlink->Checked());

  // The head turned left past its zone: the turn begins as a nudge (speed 9, Speed Boost is on
  // by default) and ends with clear; the direction is left. Then the push rotates left at the
  // turning speed (position 3: 8); the release clears, at once, while the rotation is still
  // unanswered.
  engine("gyro dx=-60 dy=0 count=5");
  clock_->advance(500);
  EXPECT_EQ(turns()->getTurnDirection(), tdirLeft);
  EXPECT_EQ(newCommands(), (Strings{"rotate_left_by_speed speed=9", "clear"}));
  acknowledge(lastWritten("rotate_left_by_speed"));
  clock_->advance(1200);  // the head rests in the left zone: still left
  EXPECT_EQ(turns()->getTurnDirection(), tdirLeft);
  pressGasPedal();
  EXPECT_EQ(newCommands(), Strings{"rotate_left_by_speed speed=8"});
  releaseGasPedal();
  EXPECT_EQ(newCommands(), Strings{"clear"});
  acknowledge(lastWritten("rotate_left_by_speed"));

  // A short turn to the right: a nudge at speed 9, and clear at its end. (The first move back
  // from the left is taken for the head's bounce: the nudge starts at the second.)
  engine("gyro dx=40 dy=0 count=3");
  clock_->advance(400);
  EXPECT_EQ(newCommands(), (Strings{"rotate_right_by_speed speed=9", "clear"}));
  acknowledge(lastWritten("rotate_right_by_speed"));
  clock_->advance(1200);

  // A head shake: its LED for 2 s and its sound; the gas meter goes back to 0.
  sounds_->played.clear();
  shakeHead();
  EXPECT_TRUE(headset().ledHeadshakeNO->Checked());
  EXPECT_FALSE(headset().ledHeadshakeYES->Checked());
  EXPECT_EQ(sounds_->played, Strings{SOUND_HEADSHAKE_NO});
  EXPECT_EQ(headset().frameEmoCogActWithThresh_gaspedal_1_->getMeterValue(), 0);
  clock_->advance(2100);
  EXPECT_FALSE(headset().ledHeadshakeNO->Checked());
  // The shake's head movement nudged and turned the robot; the shake itself chose backward.
  EXPECT_EQ(turns()->getTurnDirection(), tdirBackward);
  for (const Written& w : server_->written)
    if (w.command != "clear") acknowledge(w);
  newCommands();

  // Deactivated, the headset sends nothing: no push, no blink, no shake.
  headset().deactivateHeadset();
  EXPECT_FALSE(headset().isHeadsetActive());
  sounds_->played.clear();
  turnHead(tdirLeft);
  pressGasPedal();
  releaseGasPedal();
  blinkFourTimes();
  shakeHead();
  EXPECT_EQ(newCommands(), Strings{});
  EXPECT_EQ(sounds_->played, Strings{});
  EXPECT_EQ(commandMode(), ROVIO_COMMAND_MODE_COMMAND);
}

TEST_F(MiniNavHeadset, TheGasPedalSendsWhatTheHeadsDirectionChooses) {
  connectWithoutMachine();
  commandMode(ROVIO_COMMAND_MODE_COMMAND);
  form_->trkbarFastDrivingSpeed->SetPosition(4);
  form_->trkbarFastTurningSpeed->SetPosition(2);
  struct Case {
    int direction;
    const char* command;
  } cases[] = {
      {tdirForward, "move_forward speed=7"},
      {tdirBackward, "move_backward speed=7"},
      {tdirLeft, "rotate_left_by_speed speed=9"},
      {tdirRight, "rotate_right_by_speed speed=9"},
      {tdirCameraUp, "camera_up"},
      {tdirCameraDown, "camera_down"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    lookQuietly(c.direction);
    headset().gasPedalPressed();
    hubtest::pumpUntilIdle();
    EXPECT_EQ(newCommands(), Strings{c.command});
    acknowledgeLast();
    headset().gasPedalReleased();
    hubtest::pumpUntilIdle();
    EXPECT_EQ(newCommands(), Strings{"clear"});
  }
}

TEST_F(MiniNavHeadset, WhatKeepsTheHeadsetFromDriving) {
  // Not connected: the push loops the training sound until it drops; nothing is sent.
  pressGasPedal();
  EXPECT_FALSE(headset().isGasPedalPressed());
  EXPECT_EQ(sounds_->played, Strings{std::string(SOUND_GAS_PEDAL_TRAINING) + " loop"});
  releaseGasPedal();
  EXPECT_EQ(sounds_->played, (Strings{std::string(SOUND_GAS_PEDAL_TRAINING) + " loop", "stop"}));
  nudge(tdirLeft);
  EXPECT_EQ(newCommands(), Strings{});

  connectWithoutMachine();
  commandMode(ROVIO_COMMAND_MODE_COMMAND);
  // "Disable Cognitiv Triggering": the push does nothing at all.
  form_->mnuDisableCognitivTriggering->SetChecked(true);
  headset().gasPedalPressed();
  EXPECT_FALSE(headset().isGasPedalPressed());
  form_->mnuDisableCognitivTriggering->SetChecked(false);
  EXPECT_EQ(newCommands(), Strings{});

  // With the gas pedal pressed a nudge sends nothing, its end neither.
  lookQuietly(tdirCameraUp);
  headset().gasPedalPressed();
  EXPECT_EQ(newCommands(), Strings{"camera_up"});
  acknowledgeLast();
  nudge(tdirLeft);
  nudgeEnds(tdirLeft);
  EXPECT_EQ(newCommands(), Strings{});
  headset().gasPedalReleased();
  EXPECT_EQ(newCommands(), Strings{"clear"});

  // Speed Boost off: nudges at speed 10. A nudge that is neither left nor right raises.
  getEmoGyroTurnsEventHost()->setSpeedBoost(false);
  nudge(tdirLeft);
  EXPECT_EQ(newCommands(), Strings{"rotate_left_by_speed speed=10"});
  acknowledgeLast();
  EXPECT_EQ(raisedMessage([&] { headset().nudgeTurnBegin(tdirCameraUp); }),
            "(TfrmMiniNav.frameEmoGyroLeftRightTurn1FrameEmoGyroLeftRightTurn_events1GyroNudgeTurn_"
            "begin) Invalid turn direction.");
  EXPECT_EQ(raisedMessage([&] { headset().call_nudge_turn_left(0); }),
            "(TfrmMiniNav.call_nudge_turn_left) Invalid speed: 0");
  EXPECT_EQ(raisedMessage([&] { headset().call_nudge_turn_right(11); }),
            "(TfrmMiniNav.call_nudge_turn_right) Invalid speed: 11");
  EXPECT_EQ(newCommands(), Strings{});
}

TEST_F(MiniNavHeadset, TurningTheHeadMovesTheCameraOrEndsTheDrive) {
  connectWithoutMachine();
  commandMode(ROVIO_COMMAND_MODE_COMMAND);
  struct Case {
    int direction;
    Strings sent;
  } cases[] = {
      {tdirCameraUp, {"camera_middle"}},
      {tdirCameraDown, {"camera_down"}},
      {tdirForward, {}},
      {tdirBackward, {}},
      {tdirLeft, {}},
      {tdirRight, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.direction));
    turnHead(c.direction);
    EXPECT_EQ(newCommands(), c.sent);
    if (!c.sent.empty()) acknowledgeLast();
  }
  // While the gas pedal drives, a new direction ends the drive and the average starts again.
  turnHead(tdirForward);
  pressGasPedal();
  EXPECT_EQ(newCommands(), Strings{"move_forward speed=6"});
  EXPECT_GT(headset().frameEmoCogActWithThresh_gaspedal_1_->movingAverage()->getMovingAverage(),
            0.5);
  turnHead(tdirCameraUp);
  EXPECT_EQ(newCommands(), Strings{"clear"});
  EXPECT_EQ(headset().frameEmoCogActWithThresh_gaspedal_1_->movingAverage()->getMovingAverage(), 0);
  // Back in WEBCAM mode a turn sends nothing.
  commandMode(ROVIO_COMMAND_MODE_WEBCAM);
  turnHead(tdirCameraDown);
  EXPECT_EQ(newCommands(), Strings{});
}

TEST_F(MiniNavHeadset, TripleBlinksSwitchTheModeUnlessTheHeadMoves) {
  // Not connected: DISCONNECTED stays, with its sound.
  blinkFourTimes();
  EXPECT_EQ(commandMode(), ROVIO_COMMAND_MODE_DISCONNECTED);
  EXPECT_EQ(sounds_->played, Strings{SOUND_BLINKING_DISCONNECTED});

  connectWithoutMachine();
  sounds_->played.clear();
  blinkFourTimes();
  EXPECT_EQ(commandMode(), ROVIO_COMMAND_MODE_COMMAND);
  lookQuietly(tdirRight);
  headset().gasPedalPressed();
  EXPECT_EQ(newCommands(), Strings{"rotate_right_by_speed speed=8"});
  acknowledgeLast();

  // While the head moves, blinks count for nothing; the rest after the move switches the LED
  // off and forgets the blinks.
  engine("gyro dx=30 dy=0 count=40");
  clock_->advance(100);
  EXPECT_TRUE(headset().isHeadMoving());
  EXPECT_TRUE(headset().ledHeadMotion->Checked());
  blinkFourTimes();
  EXPECT_EQ(commandMode(), ROVIO_COMMAND_MODE_COMMAND);
  clock_->advance(1500);
  EXPECT_FALSE(headset().isHeadMoving());
  EXPECT_FALSE(headset().ledHeadMotion->Checked());

  // The next triple blink leaves COMMAND MODE: the drive is cleared, the pedal let go, the head
  // looks forward again.
  blinkFourTimes();
  EXPECT_EQ(commandMode(), ROVIO_COMMAND_MODE_WEBCAM);
  EXPECT_EQ(sounds_->played, (Strings{SOUND_BLINKING_ON, SOUND_BLINKING_OFF}));
  EXPECT_EQ(newCommands(), Strings{"clear"});
  EXPECT_FALSE(headset().isGasPedalPressed());
  EXPECT_EQ(turns()->getTurnDirection(), tdirForward);

  // A backward head stays backward through a change; the end of the connection disconnects.
  lookQuietly(tdirBackward);
  form_->session().setRovioConnected(false);
  EXPECT_EQ(commandMode(), ROVIO_COMMAND_MODE_DISCONNECTED);
  EXPECT_EQ(turns()->getTurnDirection(), tdirBackward);
}

TEST_F(MiniNavHeadset, ANodLightsTheYesLed) {
  std::string nod = "gyro-seq dx=0 dy=";
  for (int half = 0; half < 6; ++half)
    for (int i = 0; i < 10; ++i)
      nod += std::string(half % 2 ? "-" : "") + (i == 0 || i == 9 ? "10," : "60,");
  engine(nod + "0,0,0");
  clock_->advance(1500);
  EXPECT_TRUE(headset().ledHeadshakeYES->Checked());
  EXPECT_FALSE(headset().ledHeadshakeNO->Checked());
  EXPECT_EQ(sounds_->played, Strings{SOUND_HEADSHAKE_YES});
  clock_->advance(2100);
  EXPECT_FALSE(headset().ledHeadshakeYES->Checked());
}

TEST_F(MiniNavHeadset, SensitivitiesAndTheGyroCalibrationWaitOnTimers) {
  // The sensitivities go to the engine 1000 ms after they were asked for, not at once.
  const int before = engineCalls("EE_CognitivSetActionSensitivity");
  headset().setCognitivSensitivities();
  clock_->advance(900);
  EXPECT_EQ(engineCalls("EE_CognitivSetActionSensitivity"), before);
  EXPECT_TRUE(headset().timCognitivSensitivities()->Enabled());
  clock_->advance(300);
  EXPECT_EQ(engineCalls("EE_CognitivSetActionSensitivity"), before + 1);
  EXPECT_FALSE(headset().timCognitivSensitivities()->Enabled());

  // " Calibrate     Gyro": the box, the calibration, and 1000 ms later the status text.
  dialogs_->expect("Calibrate EPOC Gyro")
      .withText(
          "After pressing OK, please keep your head level, straight forward, and "
          "motionless for 1 second\r\nas the EPOC Gyro is calibrated.")
      .answer(IDOK);
  const int rezeroed = engineCalls("EE_HeadsetGyroRezero");
  connectWithoutMachine();
  form_->pagMain->SetActivePage(form_->tabEmotiv);
  ASSERT_TRUE(headset().cmdCalibrateGyro->click());
  clock_->advance(500);
  EXPECT_EQ(engineCalls("EE_HeadsetGyroRezero"), rezeroed + 1);
  EXPECT_NE(form_->StatusBar1->SimpleText(), "The Gyro has been calibrated.");
  clock_->advance(600);
  EXPECT_EQ(form_->StatusBar1->SimpleText(), "The Gyro has been calibrated.");
}

TEST_F(MiniNavHeadset, TheConnectsSensitivitiesLeaveTheGasPedalsActionActiveWhenTrained) {
  // Connecting clears the engine's active actions; the sensitivities' step makes the gas
  // pedal's action active again, but only when the profile has it trained.
  auto activeActions = [] {
    auto get = reinterpret_cast<int (*)(unsigned, uint32_t*)>(
        GetProcAddress(emotivDllModule(), "EE_CognitivGetActiveActions"));
    uint32_t mask = 0xFFFF;
    return get && get(0, &mask) == 0 ? mask : 0xFFFFu;
  };
  const struct {
    const char* trained;
    uint32_t active;
  } rows[] = {{"COG_PUSH,COG_LIFT", uint32_t(COG_PUSH)}, {"COG_LIFT", 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.trained);
    engine(std::string("trained actions=") + row.trained);
    getGlobalEmoStatePublisher()->activateCognitivActions({COG_LIFT}, 0);
    clock_->advance(200);
    ASSERT_EQ(activeActions(), uint32_t(COG_LIFT));
    headset().setCognitivSensitivities();
    clock_->advance(200);
    EXPECT_EQ(activeActions(), 0u);
    clock_->advance(1000);
    EXPECT_EQ(activeActions(), row.active);
  }
}

TEST_F(MiniNavHeadset, TheProfileShownIsTheFilesNameAndIsRemembered) {
  EXPECT_EQ(headset().lblCurrentProfile->Caption(), "(none)");
  getGlobalEmoStatePublisher()->newUser("b\xF6rje");
  clock_->advance(300);
  EXPECT_EQ(ExtractFileName(getGlobalEmoStatePublisher()->getCurrentUserProfile(0)),
            "b\xF6rje.emu");
  EXPECT_EQ(headset().lblCurrentProfile->Caption(), "b\xF6rje");
  EXPECT_EQ(quickLoadIniVar(HEADSET_PROFILES_SECTION, HEADSET_PROFILE_LAST_KEY), "b\xF6rje");
}

// The profile of the last session remembered, and its file there.
class MiniNavHeadsetRemembered : public MiniNavHeadset {
 protected:
  void SetUp() override {
    ForceDirectories(getSettingsFolder());
    quickSaveIniVar(HEADSET_PROFILES_SECTION, HEADSET_PROFILE_LAST_KEY, "anna");
    std::ofstream(userProfileFileName("anna")).flush();
    MiniNavHeadset::SetUp();
  }
};

TEST_F(MiniNavHeadsetRemembered, TheActivationLoadsTheRememberedProfile) {
  clock_->advance(300);
  EXPECT_EQ(getGlobalEmoStatePublisher()->getCurrentUserProfile(0), userProfileFileName("anna"));
  EXPECT_EQ(headset().lblCurrentProfile->Caption(), "anna");
  // Shown again later, the headset keeps the engine's profile.
  form_->Close();
  hubtest::pumpUntilIdle();
  form_->Show();
  clock_->advance(300);
  EXPECT_EQ(headset().lblCurrentProfile->Caption(), "anna");
}

TEST_F(MiniNavHeadset, ClosingTheFormDeactivatesTheHeadsetAndShowingItActivatesItAgain) {
  form_->Close();
  hubtest::pumpUntilIdle();
  EXPECT_FALSE(headset().isHeadsetActive());
  EXPECT_FALSE(headset().emoComponent_basicconf->isActive());
  EXPECT_FALSE(headset().frameEmoCogActWithThresh_gaspedal_1_->isActive());
  form_->Show();
  hubtest::pumpUntilIdle();
  EXPECT_TRUE(headset().isHeadsetActive());
  EXPECT_TRUE(headset().emoComponent_basicconf->isActive());
  EXPECT_TRUE(headset().frameEmoCogActWithThresh_gaspedal_1_->isActive());
}

}  // namespace
}  // namespace mininavtest
