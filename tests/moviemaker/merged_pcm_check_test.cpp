// The sound check of the movie tests on a generated session (a microphone with a 1 kHz beep at
// each flash over noise, a speaker with speech-shaped noise, 100 ms records with jittered
// times): the expected track's length and content, and a real GSM 6.10 round trip of it (the
// movie's codec: libsndfile's writer, ffmpeg's decoder) passing the check while a track half a
// second late or one cut short fails it.
#include "moviemaker/support/merged_pcm_check.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "common/temp_root.h"
#include "foundation/audio/audio_formats.h"
#include "foundation/text/numbers_dates.h"
#include "moviemaker/support/memory_sound_store.h"
#include "rtl/datetime.h"

namespace {

using hubtest::MemorySoundStore;
using Samples = std::vector<int16_t>;

constexpr uint32_t kRate = 8000;
const TDateTime kStart = EncodeDateTime(2026, 12, 19, 23, 59, 50, 0);  // across midnight too

struct Session {
  MemorySoundStore mic, speaker, silentSpeaker;
  TDateTime sync = 0;
};

// 20 s: a 200 ms beep every 2 s on the microphone over low noise, syllable-shaped noise on the
// speaker; records of 800 samples whose times jitter by up to 5 ms.
Session makeMergeSession() {
  Session s;
  std::mt19937 random(49);
  std::normal_distribution<double> noise(0, 1);
  std::uniform_int_distribution<int> jitter(-5, 5);
  const size_t total = 20 * kRate;
  Samples mic(total), speaker(total);
  for (size_t i = 0; i < total; ++i) {
    const double t = double(i) / kRate;
    const bool beep = std::fmod(t, 2.0) < 0.2;
    mic[i] = int16_t(std::lround((beep ? 8000 * std::sin(2 * std::numbers::pi * 1000 * t) : 0) +
                                 300 * noise(random)));
    const double syllables = std::max(0.0, std::sin(2 * std::numbers::pi * 3.3 * t)) *
                             (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 0.4 * t));
    speaker[i] =
        int16_t(std::lround(std::clamp(4000 * syllables * noise(random), -30000.0, 30000.0)));
  }
  for (size_t at = 0; at < total; at += 800) {
    const int64_t ms = int64_t(at / 8);
    s.mic.add(dateTimeForward(ms + jitter(random), kStart),
              Samples(mic.begin() + long(at), mic.begin() + long(at + 800)));
    s.speaker.add(dateTimeForward(ms + 3 + jitter(random), kStart),
                  Samples(speaker.begin() + long(at), speaker.begin() + long(at + 800)));
  }
  s.sync = dateTimeForward(300, kStart);
  return s;
}

// The samples through GSM 6.10: written as the movie maker writes its sound file (libsndfile's
// GSM-compressed WAV), decoded as the movie check decodes it (ffmpeg to raw 16-bit samples).
// libsndfile's own reader is not used for the way back: it reports one 320-sample block more
// than the file holds for some lengths (320 samples read back as 640).
Samples gsmRoundTrip(const Samples& pcm) {
  const std::string wav = hubtest::testTempPath("track.wav");
  const std::string raw = hubtest::testTempPath("track.raw");
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_GSM610;
  SNDFILE* out = sf_open(wav.c_str(), SFM_WRITE, &info);
  EXPECT_NE(out, nullptr) << sf_strerror(nullptr);
  if (!out) return {};
  EXPECT_EQ(sf_write_short(out, pcm.data(), sf_count_t(pcm.size())), sf_count_t(pcm.size()));
  sf_close(out);
  const std::string command = "ffmpeg -nostdin -v error -y -i '" + wav + "' -f s16le '" + raw + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  Samples decoded;
  loadRawAudioFile(raw, decoded);
  return decoded;
}

TEST(MergedPcmCheck, TheExpectedTrackOfAGeneratedSession) {
  Session s = makeMergeSession();
  const Samples expected = hubtest::expectedSessionPcm(s.mic, s.speaker, s.sync);
  // From the sync time to the speaker's end (its last record 19.903 s +- 5 ms after the start,
  // the track closing 3 ms after the microphone's), cut by the 300 ms before the sync.
  EXPECT_NEAR(double(expected.size()), (20.003 - 0.3) * kRate, 60);
  // The beeps' level: the microphone brought to the level target by its peak (the loudest
  // sample may lie in the cut first beep, and the speaker's sound adds to the rest).
  const int32_t micPeak = hubtest::peakOf(s.mic);
  EXPECT_GT(micPeak, 8000);
  int32_t trackPeak = 0;
  for (int16_t v : expected) trackPeak = std::max(trackPeak, std::abs(int32_t(v)));
  EXPECT_GT(trackPeak, 24000);
  EXPECT_LE(trackPeak, 32767);
}

TEST(MergedPcmCheck, AGsmRoundTripPassesWrongTracksFail) {
  Session s = makeMergeSession();
  const Samples expected = hubtest::expectedSessionPcm(s.mic, s.speaker, s.sync);
  const Samples decoded = gsmRoundTrip(expected);
  ASSERT_FALSE(decoded.empty());
  const hubtest::TrackComparison good = hubtest::compareTrack(expected, decoded, kRate);
  EXPECT_TRUE(good.matches()) << good.lengthDifference << " " << good.envelopeCorrelation;
  RecordProperty("gsm_length_difference", std::to_string(good.lengthDifference));
  RecordProperty("gsm_envelope_correlation", std::to_string(good.envelopeCorrelation));

  // Half a second late.
  Samples late(4000, 0);
  late.insert(late.end(), decoded.begin(), decoded.end() - 4000);
  const hubtest::TrackComparison shifted = hubtest::compareTrack(expected, late, kRate);
  EXPECT_FALSE(shifted.matches()) << shifted.envelopeCorrelation;

  // Without the speaker's sound the envelopes still agree (the microphone's beeps, brought to
  // the level target, lead them): the check does not see a lost store on such a session.
  const Samples micOnly = hubtest::expectedSessionPcm(s.mic, s.silentSpeaker, s.sync);
  EXPECT_GT(hubtest::compareTrack(expected, micOnly, kRate).envelopeCorrelation, 0.95);

  // A second short.
  const Samples cut(decoded.begin(), decoded.end() - 8000);
  EXPECT_FALSE(hubtest::compareTrack(expected, cut, kRate).matches());
}

TEST(MergedPcmCheck, EnvelopeAndCorrelation) {
  EXPECT_EQ(hubtest::rmsEnvelope(Samples(400, 3), kRate), (std::vector<double>{3, 3}));
  EXPECT_EQ(hubtest::rmsEnvelope(Samples(159, 3), kRate).size(), 0u);
  EXPECT_DOUBLE_EQ(hubtest::correlation({1, 2, 3}, {2, 4, 6}), 1.0);
  EXPECT_DOUBLE_EQ(hubtest::correlation({1, 2, 3}, {3, 2, 1}), -1.0);
  EXPECT_EQ(hubtest::correlation({1, 1, 1}, {1, 2, 3}), 0.0);
}

}  // namespace
