#include "headset/emo_gyro_headshake_detector.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/raised.h"
#include "rtl/datetime.h"

namespace {

const TDateTime kGyroStart = EncodeDateTime(2026, 1, 5, 10, 0, 0, 0);

// Feeds one axis of a detector sample by sample, 10 ms apart, and records at which samples
// (counted from 1) the results were set.
class Feeder {
 public:
  explicit Feeder(bool onY = false) : onY_(onY) {}

  void sample(int32_t delta, int stepMs = 10) {
    ms_ += stepMs;
    detector.submitGyroSample(IncMilliSecond(kGyroStart, ms_), onY_ ? 0 : delta, onY_ ? delta : 0);
    ++count_;
    if (detector.isHeadshakeNO()) noAt.push_back(count_);
    if (detector.isHeadshakeYES()) yesAt.push_back(count_);
  }
  // A half wave of `samples` samples, 10 ms apart: its first and last at 10, the rest at the
  // peak (the sign given), as a head swings through the middle.
  void halfWave(int32_t peak, int samples) {
    const int32_t edge = peak < 0 ? -10 : 10;
    for (int i = 0; i < samples; ++i) sample(i == 0 || i == samples - 1 ? edge : peak);
  }
  void quiet(int samples) {
    for (int i = 0; i < samples; ++i) sample(0);
  }

  TEmoGyroHeadshakeDetector detector;
  std::vector<int> noAt, yesAt;

 private:
  bool onY_;
  int64_t ms_ = 0;
  int count_ = 0;
};

std::vector<int> range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

TEST(HeadshakeDetector, AShakeOnXIsNoAndANodOnYIsYesAtTheDesignedSamples) {
  Feeder x(false), y(true);
  for (Feeder* f : {&x, &y}) {
    f->quiet(10);  // samples 1-10
    // Six half waves of 150 ms: samples 11-25, 26-40, ... 86-100.
    for (int k = 0; k < 6; ++k) f->halfWave(k % 2 ? -40 : 40, 15);
    f->quiet(30);
  }
  // The fifth crossing is the last sample of the fifth half wave (85); it is seen once a newer
  // sample than it stands at history index 1, from sample 87 on. The pattern stays fresh while
  // the line is at most 200 ms after sample 85: up to sample 105.
  EXPECT_EQ(x.noAt, range(87, 105));
  EXPECT_TRUE(x.yesAt.empty());
  EXPECT_TRUE(y.noAt.empty());
  EXPECT_EQ(y.yesAt, range(87, 105));
}

// Each row: the four measured half waves on X, newest first (amplitude, duration), and the age
// of the newest crossing when the line comes; NO or not.
struct EdgeRow {
  const char* name;
  std::vector<int> peaks;
  std::vector<int> durationsMs;  // multiples of 10
  int newestAgeMs;               // 20 or more
  bool no;
};

bool runEdge(const EdgeRow& row) {
  TEmoGyroHeadshakeDetector d;
  int64_t ms = 0;
  auto put = [&](int32_t v, int step) {
    ms += step;
    d.submitGyroSample(IncMilliSecond(kGyroStart, ms), v, 0);
  };
  auto wave = [&](int32_t peak, int samples) {
    const int32_t edge = peak < 0 ? -10 : 10;
    for (int i = 0; i < samples; ++i) put(i == 0 || i == samples - 1 ? edge : peak, 10);
  };
  for (int i = 0; i < 5; ++i) put(0, 10);
  wave(40, 15);  // the oldest half wave: its last sample is the fifth crossing
  int sign = -1;
  for (int k = 3; k >= 0; --k) {
    wave(sign * row.peaks[size_t(k)], row.durationsMs[size_t(k)] / 10);
    sign = -sign;
  }
  put(sign * 10, 10);                    // the newest half wave begins
  put(sign * 10, row.newestAgeMs - 10);  // the line
  return d.isHeadshakeNO();
}

TEST(HeadshakeDetector, EdgeCasesOfTheShape) {
  const EdgeRow rows[] = {
      {"40s lasting 150 to 250 ms, 150 ms old", {40, 40, 40, 40}, {150, 200, 250, 150}, 150, true},
      {"one half wave at 36, just under 37", {40, 36, 40, 40}, {150, 200, 250, 150}, 150, false},
      {"exactly 37 is enough", {37, 40, 40, 40}, {150, 150, 150, 150}, 150, true},
      {"a half wave of 90 ms is too fast", {40, 40, 40, 40}, {150, 90, 150, 150}, 150, false},
      {"a half wave of 100 ms is not", {40, 40, 40, 40}, {150, 100, 150, 150}, 150, true},
      {"durations 100 and 210 ms: ratio 2.1", {40, 40, 40, 40}, {100, 210, 150, 150}, 150, false},
      {"durations 100 and 200 ms: ratio 2.0", {40, 40, 40, 40}, {100, 200, 150, 150}, 150, true},
      {"amplitudes 40 and 81: ratio over 2.0", {40, 81, 40, 40}, {150, 150, 150, 150}, 150, false},
      {"amplitudes 40 and 80: ratio 2.0", {40, 80, 40, 40}, {150, 150, 150, 150}, 150, true},
      {"newest crossing 200 ms old", {40, 40, 40, 40}, {150, 150, 150, 150}, 200, true},
      {"newest crossing 210 ms old", {40, 40, 40, 40}, {150, 150, 150, 150}, 210, false},
  };
  for (const EdgeRow& row : rows) EXPECT_EQ(runEdge(row), row.no) << row.name;
}

TEST(HeadshakeDetector, FewerThanFiveCrossingsGiveNothing) {
  Feeder f;
  f.quiet(10);
  for (int k = 0; k < 4; ++k) f.halfWave(k % 2 ? -40 : 40, 15);
  f.quiet(5);
  EXPECT_TRUE(f.noAt.empty());
  EXPECT_EQ(f.detector.zeroCrossingsX().back(), -1);
  EXPECT_TRUE(f.detector.halfWavesX().empty());
}

TEST(HeadshakeDetector, DeadBandAndDirectSwings) {
  auto history = [](std::vector<int32_t> newestFirst) {
    TDynamicZeroCrossingAnalysisRecArray h;
    int64_t ms = 10000;
    for (int32_t v : newestFirst) {
      h.push_back({IncMilliSecond(kGyroStart, ms), v});
      ms -= 10;
    }
    return h;
  };
  // 5 is inside the band: 5, -5 never cross; 6 and -6 do, through an in-band sample.
  EXPECT_EQ(buildOneZeroCrossingArray(history({0, 5, -5, 5, -5, 0}), 5, 2),
            (TDynamicIntegerArray{-1, -1}));
  EXPECT_EQ(buildOneZeroCrossingArray(history({0, 6, 0, -6, 0}), 5, 2),
            (TDynamicIntegerArray{3, -1}));
  // Straight from +20 to -20 is a crossing without an in-band sample between.
  EXPECT_EQ(buildOneZeroCrossingArray(history({0, 20, -20, 20}), 5, 2),
            (TDynamicIntegerArray{2, 3}));
  // Index 0 is never classified: a swing that only the newest sample completes is not seen.
  EXPECT_EQ(buildOneZeroCrossingArray(history({-20, 20, 20}), 5, 2),
            (TDynamicIntegerArray{-1, -1}));
}

TEST(HeadshakeDetector, MinimumAmplitudeSettings) {
  TEmoGyroHeadshakeDetector d;
  EXPECT_EQ(d.getHalfWaveAmplitudeMinVal_x(), 37);
  EXPECT_EQ(d.getHalfWaveAmplitudeMinVal_y(), 30);
  d.setHalfWaveAmplitudeMinVal_x(7);
  d.setHalfWaveAmplitudeMinVal_y(200);
  EXPECT_EQ(d.getHalfWaveAmplitudeMinVal_x(), 7);
  EXPECT_EQ(raisedMessage([&] { d.setHalfWaveAmplitudeMinVal_x(6); }),
            "(TEmoGyroHeadshakeDetector.setHalfWaveAmplitudeMinVal_x) Invalid value: 6");
  EXPECT_EQ(raisedMessage([&] { d.setHalfWaveAmplitudeMinVal_y(201); }),
            "(TEmoGyroHeadshakeDetector.setHalfWaveAmplitudeMinVal_y) Invalid value: 201");
  EXPECT_EQ(d.getHalfWaveAmplitudeMinVal_y(), 200);
}

TEST(HeadshakeDetector, StepsRefuseWhatTheyCannotMeasure) {
  TDynamicZeroCrossingAnalysisRecArray h(4);
  h[0] = {IncMilliSecond(kGyroStart, 30), 10};
  h[1] = {IncMilliSecond(kGyroStart, 20), 10};
  h[2] = {IncMilliSecond(kGyroStart, 20), 10};
  h[3] = {0, 0};
  EXPECT_EQ(raisedMessage([&] { buildOneHalfWave(h, 1, 0); }),
            "(buildOneHalfWave) The end index is less than the start index.");
  EXPECT_EQ(raisedMessage([&] { buildOneHalfWave(h, 1, 1); }),
            "(buildOneHalfWave) The end index is equal to the start index.");
  EXPECT_EQ(raisedMessage([&] { buildOneHalfWave(h, 0, 4); }),
            "(buildOneHalfWave) The end index is beyond the end of the history array.");
  EXPECT_EQ(raisedMessage([&] { buildOneHalfWave(h, -1, 2); }),
            "(buildOneHalfWave) The start index is before the beginning of the history array.");
  EXPECT_EQ(raisedMessage([&] { buildOneHalfWave(h, 0, 3); }),
            "(buildOneHalfWave) The timestamp of the last value in the half wave period  is 0.");
  EXPECT_EQ(raisedMessage([&] { buildOneHalfWave(h, 1, 2); }),
            "(buildOneHalfWave) The timestamp of the first value in the half wave period is "
            "equal to that of the last value.");
  const TDynamicZeroCrossingAnalysisRecArray zeroFirst = {{IncMilliSecond(kGyroStart, 10), 0},
                                                          {kGyroStart, 8}};
  EXPECT_EQ(raisedMessage([&] { buildOneHalfWave(zeroFirst, 0, 1); }),
            "(buildOneHalfWave) The first value in the half wave period is zero.");
  const TDynamicZeroCrossingAnalysisRecArray noTime = {{0, 8}, {kGyroStart, 8}};
  EXPECT_EQ(raisedMessage([&] { buildOneHalfWave(noTime, 0, 1); }),
            "(buildOneHalfWave) The timestamp of the first value in the half wave period is 0.");
  const TDynamicZeroCrossingAnalysisRecArray backwards = {{kGyroStart, 8},
                                                          {IncMilliSecond(kGyroStart, 10), 8}};
  EXPECT_EQ(raisedMessage([&] { buildOneHalfWave(backwards, 0, 1); }),
            "(buildOneHalfWave) The timestamp of the first value in the half wave period is "
            "older than that of the last value.");
  const THalfWaveRec w = buildOneHalfWave(h, 0, 1);
  EXPECT_EQ(w.durationMS, 10);
  EXPECT_EQ(w.maxAbsAmplitude, 10);
  EXPECT_EQ(w.indexOfMax, 1);  // the older sample wins the tie
  EXPECT_EQ(raisedMessage([&] { buildOneHalfWaveArray(h, {1}); }),
            "(buildOneHalfWaveArray) The length of the zero crossing indices array is less "
            "than 2.");
  EXPECT_EQ(raisedMessage([&] { buildOneZeroCrossingArray(h, -1, 5); }),
            "(buildOneZeroCrossingArray) The threshold for zero crossing analysis is negative.");
  EXPECT_EQ(raisedMessage([&] { buildOneZeroCrossingArray(h, 5, 1); }),
            "(buildOneZeroCrossingArray) The number of zero crossings requested for analysis "
            "is less than 2.");
  EXPECT_EQ(raisedMessage([] {
              isZeroCrossing({1, 2});
            }),
            "(isZeroCrossing) The size of the zero crossing types array is not 3.");
}

TEST(HeadshakeDetector, RatioCheck) {
  EXPECT_FALSE(interValueRatioCheck_absreq({}, 2.0));
  EXPECT_TRUE(interValueRatioCheck_absreq({10, 20}, 2.0));
  EXPECT_FALSE(interValueRatioCheck_absreq({10, 21}, 2.0));
  // Two values inside the band against zero pass; a value against zero fails whichever way round
  // (every ordered pair is checked).
  EXPECT_TRUE(interValueRatioCheck_absreq({0, 0}, 2.0));
  EXPECT_FALSE(interValueRatioCheck_absreq({3, 0}, 2.0));
  EXPECT_FALSE(interValueRatioCheck_absreq({0, 3}, 2.0));
  EXPECT_EQ(raisedMessage([] { interValueRatioCheck_absreq({1}, -1); }),
            "(interValueRatioCheck_absreq) The limit ratio is negative.");
  EXPECT_EQ(raisedMessage([] { interValueRatioCheck_absreq({1}, 0); }),
            "(interValueRatioCheck_absreq) The limit ratio is zero.");
  EXPECT_EQ(raisedMessage([] {
              interValueRatioCheck_absreq({1, -1}, 2);
            }),
            "(interValueRatioCheck_absreq) A negative value was found.");
}

}  // namespace
