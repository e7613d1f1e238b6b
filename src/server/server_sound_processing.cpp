/*
 * Gates and scales 16-bit sound on its way to the robot and picks the gain for the robot's
 * microphone. Each block enters transmitAudioToRobot, which measures its peak, updates the talk
 * and auto-mute state, and only then drops the block or passes it on, scaled or as it came.
 * Auto-mute is re-evaluated only when a block arrives, so micGain follows a change of movement
 * from the next block on. Gains and flags are atomics set on the owner thread, while streamsLock_
 * covers the streams pointer for the length of a send.
 */
#include "server/server_sound_processing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "foundation/text/numbers_dates.h"
#include "rtl/exception.h"
#include "server/rovio_stream_operations.h"

namespace {

constexpr const char* kTransmit = "(TfrmMainHubrion.transmitAudioToRobot) ";

// Another thread may have stored a time a moment after this one read the clock.
int64_t msSince(TDateTime past, TDateTime now) {
  // A time later than now counts as 0 ms ago, so the auto-mute pause is treated as just begun.
  return now > past ? diffMilliseconds(past, now) : 0;
}

}  // namespace

int32_t findPeakVolume(const int16_t* samples, int byteCount) {
  if (byteCount % 2 != 0)
    throw Exception(
        "(findPeakVolume) The number of audio bytes in the buffer is not an even multiple of 2.");
  int32_t peak = 0;
  // Widened to 32 bits first, because the absolute value of -32768 does not fit in 16 bits. The
  // peak can therefore be 32768, one above the highest threshold the knob gives.
  for (int i = 0; i < byteCount / 2; ++i) peak = std::max(peak, std::abs(int32_t(samples[i])));
  return peak;
}

bool isUnityMultiplier(long double multiplier) { return std::fabs(multiplier - 1.0L) < 1e-6L; }

void applySoundMultiplier(int16_t* samples, size_t count, long double multiplier) {
  for (size_t i = 0; i < count; ++i) {
    // Truncation treats both signs alike: at 0.5, 1001 becomes 500 and -1001 becomes -500. The
    // clamp below matters for multipliers above 1, where the result could leave the 16-bit range.
    const long double v = std::trunc(static_cast<long double>(samples[i]) * multiplier);
    samples[i] = static_cast<int16_t>(std::clamp<long double>(v, -32768.0L, 32767.0L));
  }
}

int32_t talkThresholdFromKnob(int32_t knobValue) {
  return int32_t(std::trunc(double(knobValue) / 100.0 * 32767.0));
}

int32_t knobFromTalkThreshold(int32_t threshold) {
  // Rounding makes up for the truncation on the way out: knob 35 gives 11468, which is 34.9986
  // percent and returns as 35, where truncating would show 34.
  return int32_t(std::nearbyint(double(threshold) / 32767.0 * 100.0));
}

TServerSoundProcessing::TServerSoundProcessing() = default;

void TServerSoundProcessing::setStreams(IRovioStreamOperations* streams) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // transmitAudioToRobot holds the same lock while it sends, so this waits for a block in progress
  // before the pointer changes.
  std::lock_guard<std::mutex> guard(streamsLock_);
  streams_ = streams;
}

void TServerSoundProcessing::setGains(const TServerSoundGains& gains) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  micVolumeMultiplier_.store(double(gains.micVolumeMultiplier));
  autoMuteVolumeMultiplier_.store(double(gains.autoMuteVolumeMultiplier));
  speakerVolumeMultiplier_.store(double(gains.speakerVolumeMultiplier));
  talkDetectionThreshold_.store(gains.talkDetectionThreshold);
}

// The values are loaded one by one. On the owner thread, where setGains runs, they form one
// consistent set; another thread may read in the middle of a setGains.
TServerSoundGains TServerSoundProcessing::gains() const {
  TServerSoundGains g;
  g.micVolumeMultiplier = micVolumeMultiplier_.load();
  g.autoMuteVolumeMultiplier = autoMuteVolumeMultiplier_.load();
  g.speakerVolumeMultiplier = speakerVolumeMultiplier_.load();
  g.talkDetectionThreshold = talkDetectionThreshold_.load();
  return g;
}

void TServerSoundProcessing::setAudioPauseMs(int32_t ms) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  audioPauseMs_.store(ms);
}

void TServerSoundProcessing::setRobotMoving(bool moving) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  robotMoving_.store(moving);
}

void TServerSoundProcessing::pauseAudioProcessing() { setRobotMoving(true); }

// Stamping the time starts the pause after movement; setRobotMoving(false) alone leaves the old
// resume time in place.
void TServerSoundProcessing::resumeAudioProcessing() {
  setRobotMoving(false);
  lastAudioResumeTime_.store(Now());
}

void TServerSoundProcessing::setReconnectAudioBusy(bool busy) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  reconnectBusy_.store(busy);
}

void TServerSoundProcessing::resetAudioTimes(TDateTime now) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  lastAudioResumeTime_.store(now);
  lastTalkEndTime_.store(now);
}

long double TServerSoundProcessing::micGain() const {
  return autoMuteActive_.load() ? autoMuteVolumeMultiplier_.load() : micVolumeMultiplier_.load();
}

void TServerSoundProcessing::updateAutoMute() {
  if (robotMoving_.load() || talkDetected_.load()) {
    autoMuteActive_.store(true);
    return;
  }
  if (!autoMuteActive_.load()) return;
  const TDateTime now = Now();
  const int64_t pauseMs = audioPauseMs_.load();
  // Both pauses must have run out. With 500 ms, a resume 2 s ago and talk that ended 300 ms ago
  // keep auto-mute on; exactly 500 ms is still too short.
  if (msSince(lastAudioResumeTime_.load(), now) > pauseMs &&
      msSince(lastTalkEndTime_.load(), now) > pauseMs)
    autoMuteActive_.store(false);
}

void TServerSoundProcessing::transmitAudioToRobot(const int16_t* samples, int byteCount) {
  if (!samples) throw Exception(std::string(kTransmit) + "The buffer parameter is unassigned.");
  if (byteCount < 1) throw Exception(std::string(kTransmit) + "The buffer length is less than 1.");

  // The peak must exceed the threshold, so at threshold 0 a block of pure silence is not talk, but
  // one nonzero sample makes it so.
  const bool talking = findPeakVolume(samples, byteCount) > talkDetectionThreshold_.load();
  const bool wasTalking = talkDetected_.exchange(talking);
  prevTalkDetected_.store(wasTalking);
  // Only the change from talk to quiet stamps the end time, and it does so before updateAutoMute,
  // which would otherwise measure from an earlier talk and could end the mute at once.
  if (!talking && wasTalking) lastTalkEndTime_.store(Now());
  updateAutoMute();

  // Comes after the talk and auto-mute update, so dropped blocks still keep that state current
  // while the robot moves.
  if (robotMoving_.load() || reconnectBusy_.load()) return;

  std::lock_guard<std::mutex> guard(streamsLock_);
  if (!streams_) return;
  const long double multiplier = speakerVolumeMultiplier_.load();
  if (streams_->isSoundOutToRobotActive() && !isUnityMultiplier(multiplier)) {
    if (byteCount % 2 != 0)
      throw Exception(std::string(kTransmit) +
                      "The audio data buffer size is not a multiple of 2 bytes.  Is it 16-bit "
                      "sample data.");
    // byteCount / 2 is the number of samples: 320 bytes make 160. The copy keeps the caller's
    // buffer unchanged, and the streams still receive the length in bytes.
    std::vector<int16_t> scaled(samples, samples + byteCount / 2);
    applySoundMultiplier(scaled.data(), scaled.size(), multiplier);
    streams_->transmitAudioToRobot(scaled.data(), byteCount);
    return;
  }
  // The streams queue the block on the speaker client when it streams, and record it.
  streams_->transmitAudioToRobot(samples, byteCount);
}
