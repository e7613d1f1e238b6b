#pragma once
// TMovieMixAudioStreamPair: the movie's one sound track made of a session's two sound stores,
// audio in (the robot's microphone) and audio out (the sound sent to the robot's speaker). Both
// are laid onto one 16-bit mono sample timeline that starts at the sync time (the movie's first
// video frame) and summed, audio in brought to a fixed level: gaps under 50 ms between records
// close, longer ones stay silent, a record that starts before the previous one ends follows it,
// every sum is held inside +-32767.
//
// Times are full date-times throughout, so a session across midnight merges like any other; a
// session whose sound spans more than 24 hours is refused before anything is allocated.
//
// Threads: GUI thread only (the movie maker's, which runs the job); the stores it reads are
// read on that thread too.
// Never: it owns neither store, and holds no sound between calls: the whole merge is one call,
// whose buffer (about twice the sound's span) is freed when it returns.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "moviemaker/sound_record_source.h"
#include "plat/thread_checker.h"
#include "plat/wave_devices.h"
#include "rtl/datetime.h"

class TMovieMixAudioStreamPair {
 public:
  // The level audio in is brought to: Trunc(32767 * 0.8).
  static constexpr int32_t kLevelTarget = 26213;
  static constexpr int32_t kFullScale = 32767;
  // Holes between records shorter than this close.
  static constexpr int32_t kGapToleranceMs = 50;
  // The longest span of sound the merge takes on.
  static constexpr int64_t kMaximumSpanMs = 24LL * 60 * 60 * 1000;

  // Both stores are required (not owned) and must have one wave format (the 18 bytes).
  TMovieMixAudioStreamPair(ISoundRecordSource* audioIn, TDateTime syncTime,
                           ISoundRecordSource* audioOut);

  // Appends the merged sound to destination: silence first when the sound starts after the
  // sync time, the sound before the sync time cut. A peak above 0 brings that store to the
  // level target, 0 adds it unchanged. The end times are where each store's sound ends on the
  // movie's timeline (sync time plus its samples). Raises on the first fault; what was already
  // appended stays.
  void mergeAudioStreams(std::vector<uint8_t>* destination, TDateTime& audioInEndTime,
                         TDateTime& audioOutEndTime, int32_t audioInPeak, int32_t audioOutPeak);

  // mergeAudioStreams, except for a session without any sound (no store holds a record): the
  // track is then silence over the video's span (its first to its last frame time), both end
  // times are where that silence ends, and addLogLine is told so (kSilentTrackLogLine).
  void mergeAudioStreamsOrSilence(std::vector<uint8_t>* destination, TDateTime& audioInEndTime,
                                  TDateTime& audioOutEndTime, int32_t audioInPeak,
                                  int32_t audioOutPeak, TDateTime videoFirstTime,
                                  TDateTime videoLastTime,
                                  const std::function<void(const std::string&)>& addLogLine);
  static constexpr const char* kSilentTrackLogLine =
      "The audio streams hold no sound: the sound track is silence over the length of the video "
      "stream.";

  // True when neither store has a first record.
  bool hasNoSound() const;
  // The earlier of the two first-record times, 0 ignored; both 0 raise.
  TDateTime getMinimumTimestamp() const;
  // The later of the two last-record times.
  TDateTime getMaximumTimestamp() const;
  // The format of the merged sound (audio in's).
  const WAVEFORMATEX& waveFormat() const { return format_; }
  TDateTime syncTime() const { return syncTime_; }

 private:
  // One store onto the timeline; returns the index just after its last sample (0 for a store
  // without records) and raises maxEnd to it.
  int64_t doOneStream(ISoundRecordSource* reader, int32_t peak, TDateTime minT,
                      std::vector<int16_t>& samples, int64_t& maxEnd);

  plat::ThreadChecker ownerThread_;
  ISoundRecordSource* audioIn_;
  ISoundRecordSource* audioOut_;
  TDateTime syncTime_;
  WAVEFORMATEX format_{};
};

// Appends `milliseconds` of silence in the format to bytes: channels * bits / 8 *
// Trunc(ms / 1000 * rate) zero bytes. A format of less than one byte per sample raises.
void getPadding_mergeaudstream(const WAVEFORMATEX& format, int64_t milliseconds,
                               std::vector<uint8_t>& bytes);
