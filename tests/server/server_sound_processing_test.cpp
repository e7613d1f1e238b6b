// The sound to the robot's speaker on the virtual clock: talk detection at the threshold, the
// auto-mute's hold after the last resume and the last talk, the pause while the robot moves,
// the speaker gain (exactly 1 within 1e-6, truncation toward zero, only while the speaker
// streams), the texts of bad buffers raised before anything is sent, and the controls' scales.
#include "server/server_sound_processing.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

#include "common/virtual_time.h"
#include "rtl/exception.h"
#include "server/support/speaker_streams.h"

namespace {

using servertest::SpeakerStreams;

std::string raisedText(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Exception& e) {
    return e.Message;
  }
  return "(nothing raised)";
}

class SoundProcessing : public ::testing::Test {
 protected:
  SoundProcessing() {
    processing.setStreams(&streams);
    processing.resetAudioTimes(Now());
  }
  void setThreshold(int32_t threshold) {
    TServerSoundGains g = processing.gains();
    g.talkDetectionThreshold = threshold;
    processing.setGains(g);
  }
  void setSpeakerGain(long double gain) {
    TServerSoundGains g = processing.gains();
    g.speakerVolumeMultiplier = gain;
    processing.setGains(g);
  }
  // One 100 ms block whose peak is the value.
  void transmit(int16_t peak) {
    std::vector<int16_t> block(800, 0);
    block[400] = peak;
    processing.transmitAudioToRobot(block.data(), int(block.size() * 2));
  }

  hubtest::VirtualTime time_{46000.5};
  SpeakerStreams streams;
  TServerSoundProcessing processing;
};

TEST_F(SoundProcessing, TalkIsAPeakAboveTheThresholdNotOneEqualToIt) {
  setThreshold(1000);
  struct Case {
    int16_t peak;
    bool talk;
  } cases[] = {{999, false}, {1000, false}, {1001, true}, {-1000, false}, {-1001, true},
               {-32768, true}, {0, false}};
  for (const Case& c : cases) {
    transmit(c.peak);
    EXPECT_EQ(processing.isTalkDetected(), c.talk) << c.peak;
  }
  EXPECT_EQ(streams.blocks().size(), std::size(cases));
}

TEST_F(SoundProcessing, PeakVolumeIsTheLargestMagnitudeAndAnOddCountRaisesBeforeSending) {
  const int16_t s[] = {3, -7, 5, -32768};
  EXPECT_EQ(findPeakVolume(s, 6), 7);
  EXPECT_EQ(findPeakVolume(s, 8), 32768);
  EXPECT_EQ(findPeakVolume(s, 0), 0);
  const std::string odd =
      "(findPeakVolume) The number of audio bytes in the buffer is not an even multiple of 2.";
  EXPECT_EQ(raisedText([&] { findPeakVolume(s, 7); }), odd);
  EXPECT_EQ(raisedText([&] { processing.transmitAudioToRobot(s, 7); }), odd);
  EXPECT_EQ(raisedText([&] { processing.transmitAudioToRobot(nullptr, 8); }),
            "(TfrmMainHubrion.transmitAudioToRobot) The buffer parameter is unassigned.");
  EXPECT_EQ(raisedText([&] { processing.transmitAudioToRobot(s, 0); }),
            "(TfrmMainHubrion.transmitAudioToRobot) The buffer length is less than 1.");
  EXPECT_TRUE(streams.blocks().empty());
  EXPECT_FALSE(processing.isTalkDetected());
}

// Auto-mute holds FAudioPauseMs after the later of the last resume and the last talk.
TEST_F(SoundProcessing, AutoMuteHoldsThePauseAfterTheLaterOfTheLastResumeAndTheLastTalk) {
  setThreshold(1000);
  processing.setAudioPauseMs(500);
  TServerSoundGains g = processing.gains();
  g.micVolumeMultiplier = 0.8L;
  g.autoMuteVolumeMultiplier = 0.1L;
  processing.setGains(g);
  EXPECT_DOUBLE_EQ(double(processing.micGain()), 0.8);

  // Moving: auto-mute on, the robot's microphone at the auto-mute gain, nothing sent.
  processing.pauseAudioProcessing();
  transmit(0);
  EXPECT_TRUE(processing.isAutoMuteActive());
  EXPECT_DOUBLE_EQ(double(processing.micGain()), 0.1);
  EXPECT_TRUE(streams.blocks().empty());

  processing.resumeAudioProcessing();  // resumed at 0 ms
  time_->advance(300);
  transmit(5000);  // talk from 300 ms
  time_->advance(100);
  transmit(0);  // talk ended at 400 ms
  EXPECT_EQ(processing.lastTalkEndTime(), Now());
  // Quiet blocks: still muted 500 ms after the talk ended, though the resume is older.
  for (int at = 500; at <= 900; at += 100) {
    time_->advance(100);
    transmit(0);
    EXPECT_TRUE(processing.isAutoMuteActive()) << at << " ms";
  }
  time_->advance(1);
  transmit(0);  // 501 ms after the talk
  EXPECT_FALSE(processing.isAutoMuteActive());
  EXPECT_DOUBLE_EQ(double(processing.micGain()), 0.8);

  // A resume after the talk: the hold runs from the resume.
  transmit(5000);
  time_->advance(100);
  transmit(0);
  processing.pauseAudioProcessing();
  time_->advance(1000);
  processing.resumeAudioProcessing();
  time_->advance(500);
  transmit(0);
  EXPECT_TRUE(processing.isAutoMuteActive());
  time_->advance(1);
  transmit(0);
  EXPECT_FALSE(processing.isAutoMuteActive());
}

TEST_F(SoundProcessing, WhileTheRobotMovesOrTheSoundReconnectsNothingIsSentOrRecorded) {
  processing.pauseAudioProcessing();
  EXPECT_TRUE(processing.isRobotMoving());
  transmit(100);
  transmit(100);
  EXPECT_TRUE(streams.blocks().empty());
  processing.resumeAudioProcessing();
  EXPECT_FALSE(processing.isRobotMoving());
  EXPECT_EQ(processing.lastAudioResumeTime(), Now());
  transmit(100);
  EXPECT_EQ(streams.blocks().size(), 1u);
  processing.setReconnectAudioBusy(true);
  transmit(100);
  EXPECT_EQ(streams.blocks().size(), 1u);
  processing.setReconnectAudioBusy(false);
  // Not streaming: the block still reaches the streams (their speaker recording), ungained.
  streams.streaming = false;
  setSpeakerGain(0.5L);
  transmit(100);
  ASSERT_EQ(streams.blocks().size(), 2u);
  EXPECT_EQ(streams.blocks()[1][400], 100);
  // No streams at all: processed, dropped.
  processing.setStreams(nullptr);
  transmit(100);
  EXPECT_EQ(streams.blocks().size(), 2u);
}

TEST_F(SoundProcessing, TheSpeakerGainTruncatesTowardZeroAndLeavesTheCallersBuffer) {
  struct Case {
    long double gain;
    std::vector<int16_t> in, out;
  } cases[] = {
      {1.0000005L, {-3, 3, 32767, -32768}, {-3, 3, 32767, -32768}},
      {0.9999995L, {-3, 3, 32767, -32768}, {-3, 3, 32767, -32768}},
      {0.5L, {-3, 3, 32767, -32768, 1}, {-1, 1, 16383, -16384, 0}},
      {0.0L, {-3, 3, 1000}, {0, 0, 0}},
      {1.000002L, {10000, -10000}, {10000, -10000}},  // trunc(10000.02)
      {0.75L, {10000, -10000, 1, -3}, {7500, -7500, 0, -2}},
  };
  for (const Case& c : cases) {
    setSpeakerGain(c.gain);
    std::vector<int16_t> in = c.in;
    processing.transmitAudioToRobot(in.data(), int(in.size() * 2));
    EXPECT_EQ(streams.blocks().back(), c.out) << double(c.gain);
    EXPECT_EQ(in, c.in);
  }
}

TEST_F(SoundProcessing, TheControlsScales) {
  struct Case {
    int32_t knob, threshold;
  } cases[] = {{0, 0}, {35, 11468}, {50, 16383}, {100, 32767}, {1, 327}};
  for (const Case& c : cases) {
    EXPECT_EQ(talkThresholdFromKnob(c.knob), c.threshold) << c.knob;
    EXPECT_EQ(knobFromTalkThreshold(c.threshold), c.knob) << c.threshold;
  }
  EXPECT_TRUE(isUnityMultiplier(1.0000005L));
  EXPECT_TRUE(isUnityMultiplier(0.9999995L));
  EXPECT_FALSE(isUnityMultiplier(1.0000011L));
  EXPECT_FALSE(isUnityMultiplier(0.9999989L));
}

}  // namespace
