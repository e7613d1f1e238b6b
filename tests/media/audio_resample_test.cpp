// The resampler and its low-pass: the accepted formats and rate pairs, the lengths that come
// out, a known tone through each direction (its frequency and level kept, nothing folded back
// from above the halved rate), the filter's state across buffers and the byte interface.
#include "media/audio_resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "common/raised.h"
#include "media/fir_filter.h"

namespace {

using Samples = std::vector<long double>;

Samples tone(double hz, double rate, double amplitude, size_t count) {
  Samples s(count);
  for (size_t i = 0; i < count; ++i)
    s[i] = std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / rate));
  return s;
}

// The level of the samples from `from` on at one frequency (Goertzel), as an amplitude.
double amplitudeAt(const Samples& s, size_t from, double hz, double rate) {
  const double w = 2 * std::numbers::pi * hz / rate;
  double re = 0, im = 0;
  for (size_t i = from; i < s.size(); ++i) {
    re += double(s[i]) * std::cos(w * double(i));
    im += double(s[i]) * std::sin(w * double(i));
  }
  return 2 * std::hypot(re, im) / double(s.size() - from);
}

double rms(const Samples& s, size_t from) {
  double sum = 0;
  for (size_t i = from; i < s.size(); ++i) sum += double(s[i]) * double(s[i]);
  return std::sqrt(sum / double(s.size() - from));
}

// The frequency whose level is highest, in steps of 10 Hz up to the Nyquist of `rate`.
double strongestFrequency(const Samples& s, size_t from, double rate) {
  double best = 0, bestLevel = -1;
  for (double hz = 10; hz < rate / 2; hz += 10) {
    const double level = amplitudeAt(s, from, hz, rate);
    if (level > bestLevel) bestLevel = level, best = hz;
  }
  return best;
}

std::vector<uint8_t> littleEndian(const Samples& s) {
  std::vector<uint8_t> b;
  for (long double v : s) {
    const auto u = uint16_t(int16_t(v));
    b.push_back(uint8_t(u & 0xFF));
    b.push_back(uint8_t(u >> 8));
  }
  return b;
}

Samples fromLittleEndian(const std::vector<uint8_t>& b) {
  Samples s(b.size() / 2);
  for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(uint16_t(b[2 * i] | (b[2 * i + 1] << 8)));
  return s;
}

}  // namespace

TEST(FIRFilter, AnImpulseGivesTheCoefficientsInOrderAcrossCalls) {
  TFIRFilter f({0.5L, 0.25L, -0.125L});
  EXPECT_DOUBLE_EQ(double(f.filter(8)), 4.0);
  EXPECT_DOUBLE_EQ(double(f.filter(0)), 2.0);
  EXPECT_DOUBLE_EQ(double(f.filter(0)), -1.0);
  EXPECT_DOUBLE_EQ(double(f.filter(0)), 0.0);
  f.filter(8);
  f.reset();
  EXPECT_DOUBLE_EQ(double(f.filter(0)), 0.0);  // nothing left in the delay line
  EXPECT_NE(raisedMessage([] { TFIRFilter one({1.0L}); }), "<no exception>");
}

TEST(AudioResample, OnlyOneChannelOf16BitsIsAccepted) {
  const std::string refused =
      "(TAudioResample.Create) Only single channel data with 16 bits per sample is valid at the "
      "current time.";
  struct Row {
    int channels, bits;
    bool accepted;
  };
  for (const Row& r : {Row{1, 16, true}, Row{2, 16, false}, Row{1, 8, false}, Row{0, 16, false},
                       Row{1, 24, false}}) {
    SCOPED_TRACE(std::to_string(r.channels) + " channels, " + std::to_string(r.bits) + " bits");
    EXPECT_EQ(raisedMessage([&] { TAudioResample a(r.channels, r.bits); }),
              r.accepted ? "<no exception>" : refused);
  }
}

TEST(AudioResample, RatePairsAndTheLengthsThatComeOut) {
  struct Row {
    int source, target;
    size_t outFor320;  // samples out for 320 in; 0: the pair is refused
  };
  for (const Row& r : {Row{16000, 8000, 160}, Row{8000, 16000, 640}, Row{16000, 16000, 320},
                       Row{22050, 8000, 160}, Row{11025, 22050, 640}, Row{16000, 5000, 0},
                       Row{8000, 12000, 0}, Row{8000, 24000, 0}, Row{0, 8000, 0}}) {
    SCOPED_TRACE(std::to_string(r.source) + " -> " + std::to_string(r.target));
    TAudioResample a(1, 16);
    Samples out;
    const std::string message =
        raisedMessage([&] { a.resample(Samples(320, 1.0L), r.source, r.target, out); });
    if (r.outFor320) {
      EXPECT_EQ(message, "<no exception>");
      EXPECT_EQ(out.size(), r.outFor320);
    } else {
      EXPECT_EQ(message, "(TAudioResample.resample) Invalid sample rate pair: " +
                             std::to_string(r.source) + ", " + std::to_string(r.target));
    }
  }
}

TEST(AudioResample, EqualRatesCopyAndAnOddCountCannotBeHalved) {
  TAudioResample a(1, 16);
  Samples out;
  const Samples in = {1, -2, 32767, -32768};
  a.resample(in, 16000, 16000, out);
  EXPECT_EQ(out, in);
  EXPECT_EQ(raisedMessage([&] {
              a.resample({1, 2, 3}, 16000, 8000, out);
            }),
            "(TAudioResample.resample) Can not down sample an audio buffer with an odd number of "
            "samples.");
  a.resample({}, 16000, 8000, out);
  EXPECT_TRUE(out.empty());
}

TEST(AudioResample, DoublingAConstantAlternatesBetweenTheTwoPhasesOfTheFilter) {
  TAudioResample a(1, 16);
  const auto c = TAudioResample::interpolationCoefficients();
  long double even = 0, odd = 0;
  for (size_t i = 0; i < c.size(); ++i) (i % 2 ? odd : even) += c[i];
  Samples out;
  a.resample(Samples(40, 1000.0L), 8000, 16000, out);
  ASSERT_EQ(out.size(), 80u);
  for (size_t i = 34; i < out.size(); ++i)
    EXPECT_NEAR(double(out[i]), double((i % 2 ? odd : even) * 1000), 1e-9) << i;
  EXPECT_NEAR(double(std::min(even, odd) * 1000), 499.4, 0.1);
  EXPECT_NEAR(double(std::max(even, odd) * 1000), 507.5, 0.1);
}

TEST(AudioResample, EachDirectionDelaysBy17SamplesOfItsRate) {
  TAudioResample a(1, 16);
  Samples impulse(64, 0.0L), out;
  impulse[0] = 1000;
  a.resample(impulse, 8000, 16000, out);
  EXPECT_EQ(std::max_element(out.begin(), out.end()) - out.begin(), 17);
  // Halving: the impulse's peak comes out of the low-pass 17 source samples later (output 8 or
  // 9 of the halved rate, 8.5 being the exact place).
  Samples shifted(64, 0.0L);
  shifted[1] = 1000;  // the peak lands on an even source sample, which halving keeps
  TAudioResample b(1, 16);
  b.resample(shifted, 16000, 8000, out);
  EXPECT_EQ(std::max_element(out.begin(), out.end()) - out.begin(), 9);
}

TEST(AudioResample, ConsecutiveBuffersComeOutAsOneJoinedBuffer) {
  for (auto [source, target] : {std::pair{8000, 16000}, std::pair{16000, 8000}}) {
    SCOPED_TRACE(std::to_string(source) + " -> " + std::to_string(target));
    const Samples in = tone(700, source, 9000, 400);
    TAudioResample whole(1, 16), parts(1, 16);
    Samples joined, first, second;
    whole.resample(in, source, target, joined);
    parts.resample(Samples(in.begin(), in.begin() + 160), source, target, first);
    parts.resample(Samples(in.begin() + 160, in.end()), source, target, second);
    first.insert(first.end(), second.begin(), second.end());
    ASSERT_EQ(first.size(), joined.size());
    for (size_t i = 0; i < joined.size(); ++i) EXPECT_EQ(first[i], joined[i]) << i;
  }
}

// Two seconds of a tone at the rate of the call's sound, halved as the robot's speaker takes it
// and doubled as the robot's microphone gives it.
TEST(AudioResample, AToneKeepsItsFrequencyAndLevelThroughEachDirection) {
  struct Row {
    double hz;
    int source, target;
    double levelRatio;  // of the output's level to the input's
    double imageHz;     // a frequency that must stay quiet in the output (0: none)
  };
  for (const Row& r : {Row{1000, 16000, 8000, 1.0, 0}, Row{440, 16000, 8000, 1.0, 0},
                       Row{1000, 8000, 16000, 0.5, 7000}, Row{2500, 8000, 16000, 0.5, 5500}}) {
    SCOPED_TRACE(std::to_string(int(r.hz)) + " Hz " + std::to_string(r.source) + " -> " +
                 std::to_string(r.target));
    TAudioResample a(1, 16);
    const Samples in = tone(r.hz, r.source, 8000, size_t(2 * r.source));
    std::vector<uint8_t> bytes = littleEndian(in), outBytes;
    a.resampleByteBuffer(bytes.data(), int(bytes.size()), r.source, r.target, outBytes);
    const Samples out = fromLittleEndian(outBytes);
    ASSERT_EQ(out.size(), size_t(2 * r.target));
    const size_t settled = 64;
    EXPECT_EQ(strongestFrequency(out, settled, r.target), r.hz);
    EXPECT_NEAR(amplitudeAt(out, settled, r.hz, r.target) / 8000, r.levelRatio,
                r.levelRatio * 0.05);
    if (r.imageHz) {
      EXPECT_LT(amplitudeAt(out, settled, r.imageHz, r.target), 8000 * 0.5 * 0.02);
    }
  }
}

TEST(AudioResample, AToneAboveTheHalvedNyquistDoesNotFoldBackIntoTheBand) {
  // 5 kHz and 6 kHz at 16 kHz: kept sample by sample they would sound at 3 kHz and 2 kHz.
  for (double hz : {5000.0, 6000.0, 7000.0}) {
    SCOPED_TRACE(std::to_string(int(hz)) + " Hz");
    TAudioResample a(1, 16);
    Samples out;
    a.resample(tone(hz, 16000, 8000, 32000), 16000, 8000, out);
    EXPECT_LT(amplitudeAt(out, 64, 8000 - hz, 8000), 8000 * 0.01);
    EXPECT_LT(rms(out, 64), 8000 * 0.01);
  }
}

TEST(AudioResample, ByteBuffersOfEveryLength) {
  TAudioResample a(1, 16);
  std::vector<uint8_t> out{1, 2, 3};
  const std::vector<uint8_t> bytes(322, 0);
  a.resampleByteBuffer(nullptr, 320, 16000, 8000, out);
  EXPECT_TRUE(out.empty());
  out = {1};
  a.resampleByteBuffer(bytes.data(), 0, 16000, 8000, out);
  EXPECT_TRUE(out.empty());
  a.resampleByteBuffer(bytes.data(), -2, 16000, 8000, out);
  EXPECT_TRUE(out.empty());
  for (int odd : {1, 3, 321}) {
    EXPECT_EQ(raisedMessage([&] { a.resampleByteBuffer(bytes.data(), odd, 16000, 8000, out); }),
              "(TAudioResample.resampleByteBuffer) The buffer length is not an even multiple of "
              "2.  Are you sure the contained audio data is single channel and 16 bits per "
              "sample?");
  }
  // Two bytes are one sample: it cannot be halved.
  EXPECT_NE(raisedMessage([&] { a.resampleByteBuffer(bytes.data(), 2, 16000, 8000, out); }),
            "<no exception>");
  a.resampleByteBuffer(bytes.data(), 2, 8000, 16000, out);
  EXPECT_EQ(out.size(), 4u);
}

TEST(AudioResample, SamplesWithTheHighBitSetRoundTripAtEqualRates) {
  TAudioResample a(1, 16);
  const std::vector<uint8_t> in = {0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 0xFE, 0x01, 0x00};
  std::vector<uint8_t> out;
  a.resampleByteBuffer(in.data(), int(in.size()), 8000, 8000, out);
  EXPECT_EQ(out, in);
  EXPECT_EQ(fromLittleEndian(out), (Samples{-32768, -1, 32767, -384, 1}));
}

TEST(AudioResample, AFilteredValueBeyond16BitsIsARangeError) {
  // Full-scale samples signed as the coefficients make the low-pass sum |c[k]| * 32767.
  const auto c = TAudioResample::interpolationCoefficients();
  long double gain = 0;
  for (long double v : c) gain += std::fabs(v);
  ASSERT_GT(gain, 1.0L);
  Samples in(36, 0.0L);
  for (size_t k = 0; k < c.size(); ++k) in[34 - k] = c[k] < 0 ? -32767 : 32767;
  const std::vector<uint8_t> bytes = littleEndian(in);
  std::vector<uint8_t> out;
  TAudioResample a(1, 16);
  EXPECT_EQ(raisedMessage<ERangeError>(
                [&] { a.resampleByteBuffer(bytes.data(), int(bytes.size()), 16000, 8000, out); }),
            "Range check error");
}
