// The sound-track merge: the two stores on one timeline from the sync time (silence ahead of a
// late start, the sound before the sync cut), the 50 ms gap rule, overlaps following the
// previous record, audio in brought to the level target, the +-32767 clamp, formats that differ
// refused, its other refusals, and full date-times throughout (a session across midnight),
// a span over 24 hours refused, a timeline that grows under overlaps, a session without sound.
#include "moviemaker/sound_track_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/raised.h"
#include "foundation/text/numbers_dates.h"
#include "moviemaker/support/memory_sound_store.h"
#include "moviemaker/wave_format_compare.h"
#include "rtl/datetime.h"

namespace {

using hubtest::MemorySoundStore;
using hubtest::monoPcm;
using Samples = std::vector<int16_t>;

const TDateTime kT0 = EncodeDateTime(2026, 12, 19, 14, 30, 0, 0);

TDateTime at(int64_t ms, TDateTime base = kT0) { return dateTimeForward(ms, base); }

Samples constant(size_t n, int16_t v) { return Samples(n, v); }

// One merge of the two stores; the end times in milliseconds after the sync time.
struct Merged {
  Samples samples;
  int64_t inEndMs = 0;
  int64_t outEndMs = 0;
};

Merged merge(MemorySoundStore& in, MemorySoundStore& out, TDateTime sync, int32_t inPeak = 0,
             int32_t outPeak = 0) {
  TMovieMixAudioStreamPair pair(&in, sync, &out);
  std::vector<uint8_t> bytes;
  TDateTime inEnd = -1, outEnd = -1;
  pair.mergeAudioStreams(&bytes, inEnd, outEnd, inPeak, outPeak);
  return {hubtest::bytesToSamples(bytes), signedDiffMilliseconds(sync, inEnd),
          signedDiffMilliseconds(sync, outEnd)};
}

std::string mergeError(MemorySoundStore& in, MemorySoundStore& out, TDateTime sync,
                       int32_t inPeak = 0, int32_t outPeak = 0) {
  return raisedMessage([&] { merge(in, out, sync, inPeak, outPeak); });
}

// The track as runs of equal samples: (count, value), in order.
using Runs = std::vector<std::pair<size_t, int16_t>>;
Runs runsOf(const Samples& s) {
  Runs runs;
  for (int16_t v : s) {
    if (runs.empty() || runs.back().second != v) runs.push_back({0, v});
    ++runs.back().first;
  }
  return runs;
}

TEST(SoundTrackMerge, SyncBeforeTheFirstSoundPutsSilenceAhead) {
  MemorySoundStore in, out;
  in.add(kT0, constant(800, 1000));
  in.add(at(100), constant(800, 1000));
  const Merged m = merge(in, out, at(-2000));
  // 2 s of silence, then the 200 ms of sound.
  EXPECT_EQ(runsOf(m.samples), (Runs{{16000, 0}, {1600, 1000}}));
  EXPECT_EQ(m.inEndMs, 2200);
  EXPECT_EQ(m.outEndMs, 2000);  // a store without records ends where the track begins
}

TEST(SoundTrackMerge, SyncAfterTheFirstSoundCutsWhatCameBefore) {
  MemorySoundStore in, out;
  Samples first(8000);
  for (size_t i = 0; i < first.size(); ++i) first[i] = int16_t(i % 1000 + 1);
  in.add(kT0, first);
  in.add(at(1000), constant(8000, 7));
  out.add(at(500), constant(8000, 3));
  const Merged m = merge(in, out, at(1000));
  // The first second is gone: the track opens with the second record (plus audio out's back
  // half), and audio out's sound before the sync went with it.
  EXPECT_EQ(runsOf(m.samples), (Runs{{4000, 7 + 3}, {4000, 7}}));
  EXPECT_EQ(m.inEndMs, 1000);
  EXPECT_EQ(m.outEndMs, 500);
}

TEST(SoundTrackMerge, SyncAtTheFirstSoundNeitherPadsNorCuts) {
  MemorySoundStore in, out;
  in.add(kT0, constant(80, 5));
  in.add(at(10), constant(80, 5));
  out.add(kT0, constant(40, 2));
  const Merged m = merge(in, out, kT0);
  EXPECT_EQ(runsOf(m.samples), (Runs{{40, 7}, {120, 5}}));
  EXPECT_EQ(m.inEndMs, 20);
  EXPECT_EQ(m.outEndMs, 5);
}

TEST(SoundTrackMerge, HolesUnder50MsCloseLongerOnesStay) {
  struct Case {
    int holeMs;
    size_t silentSamples;  // between the two records in the track
  };
  // 400 samples (50 ms at 8 a millisecond) is the first hole that stays.
  const Case cases[] = {{0, 0}, {30, 0}, {49, 0}, {50, 400}, {60, 480}, {1000, 8000}};
  for (const Case& c : cases) {
    MemorySoundStore in, out;
    in.add(kT0, constant(800, 11));  // 100 ms
    in.add(at(100 + c.holeMs), constant(80, 22));
    const Merged m = merge(in, out, kT0);
    // The count written is the end index minus the start plus one (where the timeline has
    // room): one silent sample closes the track.
    Runs expected{{800, 11}};
    if (c.silentSamples > 0) expected.push_back({c.silentSamples, 0});
    expected.insert(expected.end(), {{80, 22}, {1, 0}});
    EXPECT_EQ(runsOf(m.samples), expected) << c.holeMs;
    EXPECT_EQ(m.inEndMs, int64_t(110 + c.silentSamples / 8)) << c.holeMs;
  }
}

TEST(SoundTrackMerge, ARecordStartingBeforeThePreviousEndFollowsIt) {
  // Overlaps, and a clock step back (the third record's time is before the second's but not
  // before the store's first): each follows the previous record's end.
  MemorySoundStore in, out;
  in.add(kT0, constant(800, 1));     // 0..100 ms
  in.add(at(40), constant(800, 2));  // overlaps: placed at 100 ms
  in.add(at(20), constant(400, 3));  // back in time: placed at 200 ms
  const Merged m = merge(in, out, kT0);
  EXPECT_EQ(runsOf(m.samples), (Runs{{800, 1}, {800, 2}, {400, 3}}));
  EXPECT_EQ(m.inEndMs, 250);
}

TEST(SoundTrackMerge, ARecordBeforeTheEarliestFirstRecordIsRefused) {
  MemorySoundStore in, out;
  in.add(kT0, constant(80, 1));
  in.add(at(-10), constant(80, 1));  // the clock stepped back past the store's first record
  in.add(at(100), constant(80, 1));
  EXPECT_EQ(mergeError(in, out, kT0),
            "(doOneStream) The timestamp is older than the globally minimum timestamp.");
}

TEST(SoundTrackMerge, AudioInIsBroughtToTheLevelTargetAudioOutAddedAsItIs) {
  MemorySoundStore in, out;
  in.add(kT0, {13000, -13000, 6500, 1, 0, 0});
  in.setHeaderTimes(kT0, at(100));  // room on the timeline
  out.add(kT0, {0, 0, 0, 0, 13000, -6500});
  const Merged m = merge(in, out, kT0, 13000, 0);
  // Trunc(26213 / 13000 * s): 6500 gives 13106 (13106.5 truncated), 1 gives 2.
  EXPECT_EQ(m.samples, (Samples{26213, -26213, 13106, 2, 13000, -6500, 0}));
}

TEST(SoundTrackMerge, SumsClampToPlusMinus32767) {
  MemorySoundStore in, out;
  in.add(kT0, {30000, -30000, -32768, 32767, -20000});
  in.setHeaderTimes(kT0, at(100));
  out.add(kT0, {30000, -30000, 0, 1, 20000});
  const Merged m = merge(in, out, kT0);
  // -32768 alone is held at -32767 too: the track never holds -32768.
  EXPECT_EQ(m.samples, (Samples{32767, -32767, -32767, 32767, 0, 0}));
  // Scaled audio in at full scale plus audio out.
  MemorySoundStore in2, out2;
  in2.add(kT0, {20000, -20000});
  in2.setHeaderTimes(kT0, at(100));
  out2.add(kT0, {20000, -20000});
  EXPECT_EQ(merge(in2, out2, kT0, 20000, 0).samples, (Samples{32767, -32767, 0}));
}

TEST(SoundTrackMerge, StoresOfDifferentFormatsAreRefusedWithBothNamed) {
  const WAVEFORMATEX formats[] = {monoPcm(16000), monoPcm(8000, 16, 2), monoPcm(8000, 8)};
  for (const WAVEFORMATEX& f : formats) {
    MemorySoundStore in, out(f);
    EXPECT_EQ(raisedMessage([&] { TMovieMixAudioStreamPair pair(&in, kT0, &out); }),
              "(TMovieMixAudioStreamPair.Create) The audio streams do not match.\r\n\r\n"
              "audio Stream1: " +
                  moviemaker::waveFormatToString(monoPcm()) +
                  "\r\n\r\naudio Stream2: " + moviemaker::waveFormatToString(f));
  }
  MemorySoundStore in;
  EXPECT_EQ(raisedMessage([&] { TMovieMixAudioStreamPair pair(&in, kT0, nullptr); }),
            "(TMovieMixAudioStreamPair.Create) Both audio streams are unassigned.");
  EXPECT_EQ(raisedMessage([&] { TMovieMixAudioStreamPair pair(nullptr, kT0, &in); }),
            "(TMovieMixAudioStreamPair.Create) Both audio streams are unassigned.");
}

TEST(SoundTrackMerge, TheRefusals) {
  const std::string m = "(TMovieMixAudioStreamPair.mergeAudioStreams) ";
  {
    MemorySoundStore in, out;
    in.add(kT0, {1});
    TMovieMixAudioStreamPair pair(&in, kT0, &out);
    TDateTime a = 1, b = 1;
    EXPECT_EQ(raisedMessage([&] { pair.mergeAudioStreams(nullptr, a, b, 0, 0); }),
              m + "The destination memory stream is unassigned.");
  }
  {
    MemorySoundStore in(monoPcm(8000, 8)), out(monoPcm(8000, 8));
    in.add(kT0, {1});
    EXPECT_EQ(mergeError(in, out, kT0), m + "Only 16 bit samples are allowed.");
  }
  {
    MemorySoundStore in(monoPcm(8000, 16, 2)), out(monoPcm(8000, 16, 2));
    in.add(kT0, {1});
    EXPECT_EQ(mergeError(in, out, kT0), m + "Only monoaural samples are allowed.");
  }
  {
    MemorySoundStore in, out;
    in.add(kT0, {1});
    in.add(at(10), {1});
    EXPECT_EQ(mergeError(in, out, kT0, -1),
              "(doOneStream) The absolute maximum sample volume is negative.");
  }
  {
    MemorySoundStore in, out;
    in.addBytes(kT0, {1, 2, 3});
    in.add(at(10), {1});
    EXPECT_EQ(mergeError(in, out, kT0),
              "(doOneStream) The number of bytes in the most recently read record is not a "
              "multiple of the wave format sample size.");
  }
  {
    // One record, so no span: the timeline has no room to start from.
    MemorySoundStore in, out;
    in.add(kT0, {1});
    EXPECT_EQ(mergeError(in, out, kT0),
              "(doOneStream) The length of the destination array is zero.");
  }
  {
    // Sound that ends before the sync time.
    MemorySoundStore in, out;
    in.add(kT0, {1});
    in.add(at(10), {1});
    EXPECT_EQ(mergeError(in, out, at(5000)),
              m + "The starting destination sample index is beyond the end of the destination "
                  "samples array.");
  }
  {
    MemorySoundStore in, out;
    in.add(kT0, {1});
    in.setHeaderTimes(kT0, at(-1000));  // a header whose last time lies before its first
    EXPECT_EQ(mergeError(in, out, kT0),
              "(diffMilliseconds) The past date is greater than the current date.");
  }
}

TEST(SoundTrackMerge, ASessionAcrossMidnightMergesToItsLength) {
  // 23:59:50 to 00:00:10: a record of 100 ms every 100 ms on both stores.
  const TDateTime start = EncodeDateTime(2026, 12, 19, 23, 59, 50, 0);
  MemorySoundStore in, out;
  for (int i = 0; i < 200; ++i) {
    in.add(at(100 * i, start), constant(800, 100));
    out.add(at(100 * i + 50, start), constant(800, 10));
  }
  const Merged m = merge(in, out, start);
  // Both sides of midnight carry both stores' sound: audio out from 50 ms on, audio in to
  // 20 s, and the one silent sample where the timeline has room.
  EXPECT_EQ(runsOf(m.samples), (Runs{{400, 100}, {159600, 110}, {400, 10}, {1, 0}}));
  EXPECT_EQ(m.inEndMs, 20000);
  EXPECT_EQ(m.outEndMs, 20050);
}

TEST(SoundTrackMerge, ASpanOver24HoursIsRefusedNamingBothTimes) {
  MemorySoundStore in, out;
  in.add(kT0, {1});
  out.add(at(24 * 3600 * 1000 + 1), {1});
  TMovieMixAudioStreamPair pair(&in, kT0, &out);
  std::vector<uint8_t> bytes;
  TDateTime a, b;
  EXPECT_EQ(raisedMessage([&] { pair.mergeAudioStreams(&bytes, a, b, 0, 0); }),
            "(TMovieMixAudioStreamPair.mergeAudioStreams) The audio streams span more than 24 "
            "hours, from " +
                formatDateAndTime(kT0) + " to " + formatDateAndTime(at(86400001)) + ".");
  EXPECT_TRUE(bytes.empty());
}

TEST(SoundTrackMerge, OverlapsPushingPastTheSpanGrowTheTimeline) {
  // The span is 10 ms (160 samples of room), but each record holds a second and each follows
  // the previous one's end: 3 s of sound.
  MemorySoundStore in, out;
  in.add(kT0, constant(8000, 1));
  in.add(at(5), constant(8000, 2));
  out.add(at(10), constant(8000, 4));
  const Merged m = merge(in, out, kT0);
  // Audio out from 10 ms on, over the first record and into the second.
  EXPECT_EQ(runsOf(m.samples), (Runs{{80, 1}, {7920, 1 + 4}, {80, 2 + 4}, {7920, 2}}));
  EXPECT_EQ(m.inEndMs, 2000);
  EXPECT_EQ(m.outEndMs, 1010);
}

TEST(SoundTrackMerge, ASessionWithoutSoundIsSilenceOverTheVideo) {
  MemorySoundStore in, out;
  TMovieMixAudioStreamPair pair(&in, kT0, &out);
  EXPECT_TRUE(pair.hasNoSound());
  std::vector<uint8_t> bytes;
  TDateTime inEnd = 0, outEnd = 0;
  // The merge itself has no timeline to lay.
  EXPECT_EQ(raisedMessage([&] { pair.mergeAudioStreams(&bytes, inEnd, outEnd, 0, 0); }),
            "(getMinimumTimestamp) Minimum timestamp for all audio streams is zero.");
  std::vector<std::string> log;
  pair.mergeAudioStreamsOrSilence(&bytes, inEnd, outEnd, 0, 0, kT0, at(20000),
                                  [&](const std::string& line) { log.push_back(line); });
  EXPECT_EQ(runsOf(hubtest::bytesToSamples(bytes)), (Runs{{160000, 0}}));
  EXPECT_EQ(signedDiffMilliseconds(kT0, inEnd), 20000);
  EXPECT_EQ(signedDiffMilliseconds(kT0, outEnd), 20000);
  EXPECT_EQ(log, (std::vector<std::string>{TMovieMixAudioStreamPair::kSilentTrackLogLine}));
}

TEST(SoundTrackMerge, WithSoundTheSilenceFallbackIsTheMerge) {
  MemorySoundStore in, out;
  out.add(kT0, constant(80, 9));  // audio out alone
  out.add(at(10), constant(80, 9));
  TMovieMixAudioStreamPair pair(&in, kT0, &out);
  EXPECT_FALSE(pair.hasNoSound());
  std::vector<uint8_t> bytes;
  TDateTime inEnd = 0, outEnd = 0;
  std::vector<std::string> log;
  pair.mergeAudioStreamsOrSilence(&bytes, inEnd, outEnd, 500, 0, kT0, at(20000),
                                  [&](const std::string& line) { log.push_back(line); });
  EXPECT_EQ(hubtest::bytesToSamples(bytes), Samples(160, 9));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(signedDiffMilliseconds(kT0, outEnd), 20);
  EXPECT_EQ(signedDiffMilliseconds(kT0, inEnd), 0);
}

TEST(SoundTrackMerge, MinimumAndMaximumTimestamps) {
  MemorySoundStore in, out;
  in.setHeaderTimes(at(100), at(900));
  out.setHeaderTimes(at(50), at(700));
  TMovieMixAudioStreamPair pair(&in, kT0, &out);
  EXPECT_EQ(pair.getMinimumTimestamp(), at(50));
  EXPECT_EQ(pair.getMaximumTimestamp(), at(900));
  out.setHeaderTimes(0, 0);  // a store without records is left out
  EXPECT_EQ(pair.getMinimumTimestamp(), at(100));
  EXPECT_EQ(pair.getMaximumTimestamp(), at(900));
}

TEST(SoundTrackMerge, PaddingIsWholeSamplesOfSilence) {
  std::vector<uint8_t> bytes{7};
  getPadding_mergeaudstream(monoPcm(), 2000, bytes);
  EXPECT_EQ(bytes.size(), 1u + 32000u);
  getPadding_mergeaudstream(monoPcm(8000, 16, 2), 1, bytes);  // 8 frames of 4 bytes
  EXPECT_EQ(bytes.size(), 1u + 32000u + 32u);
  getPadding_mergeaudstream(monoPcm(11025), 1, bytes);  // Trunc(11.025) = 11 samples
  EXPECT_EQ(bytes.size(), 1u + 32000u + 32u + 22u);
  EXPECT_EQ(raisedMessage([&] { getPadding_mergeaudstream(monoPcm(8000, 0), 10, bytes); }),
            "(getPadding_mergeaudstream) The number of bytes per sample is less than 1.");
}

}  // namespace
