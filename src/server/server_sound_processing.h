#pragma once
// TServerSoundProcessing: the server's processing of the sound between the remote party (or the
// PC's microphone) and the robot. Every block for the robot's speaker comes through
// transmitAudioToRobot: it detects talk (a peak above the threshold), keeps the auto-mute of the
// robot's microphone on while the robot moves or the remote party talks and for FAudioPauseMs
// after both, drops the block while the robot moves or the sound connection is being made again,
// applies the speaker gain and hands the block to the robot's streams (the speaker client and the
// speaker recording). The robot's microphone takes its gain from micGain.
//
// Threads: transmitAudioToRobot, micGain and the readers on any thread (the local chain's
// streaming thread, the call's sound receiver, the microphone client's thread); the setters on
// the thread that made the object (the GUI thread; a checker holds them to it). The values are
// atomics, read and written without a lock; the streams pointer is under a lock, so that once
// setStreams returns no block goes to the streams it replaced.
// Never: it never waits for the GUI thread and never shows a dialog.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "plat/thread_checker.h"
#include "rtl/datetime.h"

class IRovioStreamOperations;

// The largest absolute sample value of the 16-bit samples; a byte count that is not a multiple
// of 2 raises "(findPeakVolume) The number of audio bytes in the buffer is not an even multiple
// of 2.".
int32_t findPeakVolume(const int16_t* samples, int byteCount);

// A multiplier within 1e-6 of 1 leaves the samples as they are.
bool isUnityMultiplier(long double multiplier);
// Each sample becomes the truncation toward zero of sample × multiplier (kept in 16 bits).
void applySoundMultiplier(int16_t* samples, size_t count, long double multiplier);

// The talk-detection threshold of the knob's value (0 to 100): trunc(value / 100 × 32767), and
// back: round(threshold / 32767 × 100).
int32_t talkThresholdFromKnob(int32_t knobValue);
int32_t knobFromTalkThreshold(int32_t threshold);

struct TServerSoundGains {
  long double micVolumeMultiplier = 1.0L;
  long double autoMuteVolumeMultiplier = 0.1L;
  long double speakerVolumeMultiplier = 1.0L;
  int32_t talkDetectionThreshold = 0;
};

class TServerSoundProcessing {
 public:
  TServerSoundProcessing();
  TServerSoundProcessing(const TServerSoundProcessing&) = delete;
  TServerSoundProcessing& operator=(const TServerSoundProcessing&) = delete;

  // --- the owner's thread ---
  // The streams the blocks go to (nil: none; the blocks are processed and dropped).
  void setStreams(IRovioStreamOperations* streams);
  void setGains(const TServerSoundGains& gains);
  void setAudioPauseMs(int32_t ms);
  // The flag and the "Rovio Is Moving" LED's state.
  void setRobotMoving(bool moving);
  // setRobotMoving(true).
  void pauseAudioProcessing();
  // setRobotMoving(false), then the last resume is now.
  void resumeAudioProcessing();
  // The reconnect-audio machine runs: no block is sent meanwhile.
  void setReconnectAudioBusy(bool busy);
  // The start of the auto-mute's clocks (the form's start-up sets both to now).
  void resetAudioTimes(TDateTime now);

  // --- any thread ---
  // Raises "(TfrmMainHubrion.transmitAudioToRobot) The buffer parameter is unassigned." for nil
  // samples, "... The buffer length is less than 1." for a count below 1, and findPeakVolume's
  // text for an odd count, before anything is sent. The caller's buffer is not changed: the
  // speaker gain is applied to a copy.
  void transmitAudioToRobot(const int16_t* samples, int byteCount);
  // The multiplier of the robot's microphone now: the auto-mute gain while auto-mute is on,
  // else the microphone gain.
  long double micGain() const;

  bool isRobotMoving() const { return robotMoving_.load(); }
  bool isAutoMuteActive() const { return autoMuteActive_.load(); }
  bool isTalkDetected() const { return talkDetected_.load(); }
  bool isReconnectAudioBusy() const { return reconnectBusy_.load(); }
  int32_t audioPauseMs() const { return audioPauseMs_.load(); }
  TServerSoundGains gains() const;
  TDateTime lastAudioResumeTime() const { return lastAudioResumeTime_.load(); }
  TDateTime lastTalkEndTime() const { return lastTalkEndTime_.load(); }

 private:
  void updateAutoMute();

  std::atomic<bool> robotMoving_{false};
  std::atomic<bool> reconnectBusy_{false};
  std::atomic<int32_t> audioPauseMs_{500};
  std::atomic<bool> talkDetected_{false};
  std::atomic<bool> prevTalkDetected_{false};
  std::atomic<int32_t> talkDetectionThreshold_{0};
  std::atomic<bool> autoMuteActive_{false};
  std::atomic<double> lastAudioResumeTime_{0};
  std::atomic<double> lastTalkEndTime_{0};
  // The gains lie in 0..1: a double holds them.
  std::atomic<double> micVolumeMultiplier_{1.0};
  std::atomic<double> autoMuteVolumeMultiplier_{0.1};
  std::atomic<double> speakerVolumeMultiplier_{1.0};
  std::mutex streamsLock_;
  IRovioStreamOperations* streams_ = nullptr;
  // The thread the header gives the setters.
  plat::ThreadChecker ownerThread_;
};
