// The main form's sound processing with the Rovio stand-in driving the commands: a motion
// command pauses the sound to the robot's speaker and lights "Rovio Is Moving", CLEAR resumes
// it, a single-shot motion command resumes it on its finished event (a repeating one does not);
// talk above the threshold a remote user set puts the robot's microphone at the auto-mute gain;
// "Sync" brings the controls up to the values remote commands changed.
#include <gtest/gtest.h>

#include <mutex>

#include "server/main_hubrion_form.h"
#include "server/server_sound_controls.h"
#include "server/server_sound_processing.h"
#include "server/support/dispatch_fixture.h"
#include "skype/call_to_robot_host.h"
#include "vcl/status_bar.h"

namespace {

using servertest::DispatchTest;
using servertest::PipeRequester;

// The speaker recording the fake streams append every block they are handed to.
class CountingWriter : public IRovioRecordingWriter {
 public:
  void addRecord(TDateTime, const void*, int32_t) override {
    std::lock_guard<std::mutex> g(lock_);
    ++records_;
  }
  int records() {
    std::lock_guard<std::mutex> g(lock_);
    return records_;
  }

 private:
  std::mutex lock_;
  int records_ = 0;
};

class MainFormSound : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    writer_ = std::make_shared<CountingWriter>();
    streams.audioOutWriter = writer_;
    main_->startSendCommands(starter_.easy());
  }
  // A block of the remote party's sound as the call manager hands it over.
  void talk(int16_t peak) {
    std::vector<int16_t> block(160, 0);
    block[80] = peak;
    main_->getCallToRobotHost()->transmitAudioToRobot(block.data(), int(block.size() * 2));
  }
  std::string status() { return main_->StatusBar1->SimpleText(); }

  PipeRequester starter_;
  std::shared_ptr<CountingWriter> writer_;
};

TEST_F(MainFormSound, MotionPausesTheSoundClearAndTheEndOfASingleShotCommandResumeIt) {
  TServerSoundControls& controls = main_->soundControls();
  talk(100);
  EXPECT_EQ(writer_->records(), 1);
  EXPECT_FALSE(controls.isMovingLEDLit());

  // A repeating drive: paused until CLEAR, whatever the robot answers meanwhile.
  PipeRequester drive;
  send(drive, "move_forward", {{"speed", Variant(3)}});
  EXPECT_TRUE(main_->isRobotMoving());
  EXPECT_TRUE(controls.isMovingLEDLit());
  EXPECT_EQ(main_->soundProcessing().audioPauseMs(), 500);
  ASSERT_TRUE(settled(drive, 1));
  EXPECT_TRUE(main_->isRobotMoving());
  talk(100);
  talk(100);
  EXPECT_EQ(writer_->records(), 1);

  PipeRequester clear;
  send(clear, "clear");
  ASSERT_TRUE(waitFor([&] { return machinesIdle(); }));
  EXPECT_FALSE(main_->isRobotMoving());
  EXPECT_FALSE(controls.isMovingLEDLit());
  EXPECT_EQ(status(), "RE-STARTING audio stream processing after receipt of CLEAR command.");
  talk(100);
  EXPECT_EQ(writer_->records(), 2);

  // A single-shot turn: paused for its wait time and a second, resumed when it has finished.
  PipeRequester turn;
  send(turn, "rotate_left_90_degrees");
  EXPECT_TRUE(main_->isRobotMoving());
  EXPECT_EQ(main_->soundProcessing().audioPauseMs(), 2000 + 1000);
  talk(100);
  EXPECT_EQ(writer_->records(), 2);
  ASSERT_TRUE(settled(turn, 1));
  ASSERT_TRUE(waitFor([&] {
    (*time_)->advance(0);
    return !main_->isRobotMoving();
  }));
  EXPECT_EQ(status(),
            "RE-STARTING audio stream processing after single-shot command(rotate_left_90_degrees). ");
  EXPECT_FALSE(controls.isMovingLEDLit());
  talk(100);
  EXPECT_EQ(writer_->records(), 3);
}

TEST_F(MainFormSound, RemoteValuesReachTheProcessingTalkMutesTheMicrophoneAndSyncShowsThem) {
  for (const auto& [command, name, value] :
       {std::tuple{"CHANGE_TALK_DETECTION_THRESHOLD", "volume_threshold", Variant(1000)},
        std::tuple{"CHANGE_MICROPHONE_VOLUME_MULTIPLIER", "volume", Variant(0.5)},
        std::tuple{"CHANGE_AUTOMUTE_VOLUME", "volume", Variant(0.25)},
        std::tuple{"CHANGE_SPEAKER_VOLUME_MULTIPLIER", "volume", Variant(0.75)}}) {
    PipeRequester requester;
    send(requester, command, {{name, value}});
    ASSERT_TRUE(settled(requester, 1));
  }
  TServerSoundProcessing& processing = main_->soundProcessing();
  EXPECT_EQ(processing.gains().talkDetectionThreshold, 1000);
  EXPECT_DOUBLE_EQ(double(processing.micGain()), 0.5);

  talk(1000);  // at the threshold: no talk
  EXPECT_FALSE(processing.isAutoMuteActive());
  talk(1001);
  EXPECT_TRUE(processing.isAutoMuteActive());
  EXPECT_DOUBLE_EQ(double(processing.micGain()), 0.25);
  talk(0);
  // Held for FAudioPauseMs after the talk, then the microphone gain again.
  (*time_)->advance(main_->FAudioPauseMs);
  talk(0);
  EXPECT_TRUE(processing.isAutoMuteActive());
  (*time_)->advance(1);
  talk(0);
  EXPECT_FALSE(processing.isAutoMuteActive());
  EXPECT_DOUBLE_EQ(double(processing.micGain()), 0.5);

  // The controls did not move; "Sync" brings them up; a move of the user's sets the value.
  TServerSoundControls& controls = main_->soundControls();
  controls.cmdSyncAudioOverrides_->Click();
  EXPECT_EQ(controls.trkbarMicrophoneVolume->Position(), 16);  // round(15.5) to even
  EXPECT_EQ(controls.trkbarAutoMuteVolume_audioin->Position(), 8);
  EXPECT_EQ(controls.trkbarSpeakerVolume->Position(), 23);
  EXPECT_EQ(controls.zknobTalkDetectionThreshold->Position(), 3);
  EXPECT_DOUBLE_EQ(double(processing.micGain()), 0.5);  // Sync keeps the values exact
  controls.trkbarSpeakerVolume->SetPosition(31);
  EXPECT_DOUBLE_EQ(double(processing.gains().speakerVolumeMultiplier), 1.0);
  EXPECT_EQ(main_->FSpeakerVolumeMultiplier, 1.0L);
  controls.zknobTalkDetectionThreshold->SetPosition(35);
  EXPECT_EQ(main_->FTalkDetectionThreshold, 11468);
}

}  // namespace
