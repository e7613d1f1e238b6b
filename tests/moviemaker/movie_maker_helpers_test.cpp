// The movie maker's small helpers: its program word, the time splits and the time of day, the
// reference time of any date-time, the exit code, the whole-format comparison and text, and the
// sample-wise mixing of two buffers (its checks in order, each width's wrap-around or overflow).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/raised.h"
#include "foundation/settings/app_settings.h"
#include "moviemaker/program_identity.h"
#include "moviemaker/sample_mixing.h"
#include "moviemaker/support/memory_sound_store.h"
#include "moviemaker/time_splits.h"
#include "moviemaker/wave_format_compare.h"
#include "rtl/datetime.h"
#include "vcl/application.h"

namespace {

using hubtest::monoPcm;

// Only the last path component is cut, and at its first dot, so "reelwrightmaker.test.bin" gives
// "reelwrightmaker" while the dot in "hub.d" does no harm. Letter case is kept.
TEST(GetExeNameOnly, TheProgramFileNameCutBeforeItsFirstDot) {
  struct Case {
    const char* path;
    const char* word;
  };
  const Case cases[] = {
      {"/opt/hub/ReelwrightMaker.exe", "ReelwrightMaker"},
      {"/opt/hub/reelwrightmaker", "reelwrightmaker"},
      {"/opt/hub.d/reelwrightmaker.test.bin", "reelwrightmaker"},  // a dot in the folder
  };
  for (const Case& c : cases) {
    setProgramFilePathOverride(c.path);
    EXPECT_EQ(getExeNameOnly(), c.word) << c.path;
  }
  // The override would otherwise keep the last case's path for later tests in the same process.
  setProgramFilePathOverride("");
}

// Hours are not wrapped at a day: 90061 s is 25 h, 1 min and 1 s. For a negative count each part
// carries the sign, so -3725 s gives -1, -2 and -5.
TEST(TimeSplits, SecondsAndMillisecondsToHoursMinutesSeconds) {
  struct Case {
    int32_t seconds, hours, minutes, secs;
  };
  const Case cases[] = {
      {3725, 1, 2, 5},     {0, 0, 0, 0},      {59, 0, 0, 59},      {3600, 1, 0, 0},
      {86399, 23, 59, 59}, {90061, 25, 1, 1}, {-3725, -1, -2, -5},  // truncation toward zero
  };
  for (const Case& c : cases) {
    // No case expects -9, so a part that the call leaves unwritten shows up as a mismatch.
    int32_t h = -9, m = -9, s = -9;
    secondsToHoursMinutesSeconds(c.seconds, h, m, s);
    EXPECT_EQ((std::vector<int32_t>{h, m, s}), (std::vector<int32_t>{c.hours, c.minutes, c.secs}))
        << c.seconds;
    // The same count in milliseconds, with up to 999 ms over, splits the same way.
    for (int32_t extra : {0, 999}) {
      h = m = s = -9;
      // The extra milliseconds take the sign of the count, because truncation goes toward zero:
      // -3725999 ms still splits as -3725 s, whereas adding 999 would give -3724001 ms and so
      // -3724 s.
      millisecondsToHoursMinutesSeconds(c.seconds * 1000 + (c.seconds < 0 ? -extra : extra), h, m,
                                        s);
      EXPECT_EQ((std::vector<int32_t>{h, m, s}), (std::vector<int32_t>{c.hours, c.minutes, c.secs}))
          << c.seconds << " s + " << extra << " ms";
    }
  }
}

// 18:00 is 18/24 = 0.75 of a day, and the result must not depend on the size of the day number in
// front of it.
TEST(TimeSplits, TimeOfDayFraction) {
  for (TDateTime day :
       {EncodeDate(1899, 12, 31), EncodeDate(2026, 12, 19), EncodeDate(2100, 2, 28)})
    EXPECT_DOUBLE_EQ(timeOfDayFraction(day + EncodeTime(18, 0, 0, 0)), 0.75);
  EXPECT_EQ(timeOfDayFraction(EncodeDate(2026, 12, 20)), 0.0);
  // The last millisecond of a day is the value closest to rounding up; a result of 1.0 would mean
  // the next midnight.
  const TDateTime t = timeOfDayFraction(EncodeDateTime(2026, 12, 19, 23, 59, 59, 999));
  EXPECT_GE(t, 0.0);
  EXPECT_LT(t, 1.0);
}

// Reference time counts units of 100 ns from day zero of TDateTime, so one second is 10000000
// units and one millisecond is 10000.
TEST(TimeSplits, ReferenceTimeOfAnyDateTime) {
  EXPECT_EQ(dateTimeToReferenceTime(0), 0);
  EXPECT_EQ(dateTimeToReferenceTime(EncodeTime(0, 0, 1, 0)), 10000000);
  EXPECT_EQ(dateTimeToReferenceTime(EncodeTime(0, 0, 0, 1)), 10000);
  // A whole date: its milliseconds are far beyond 32 bits, and the reference time stays exact.
  const TDateTime day = EncodeDateTime(2026, 12, 19, 23, 59, 50, 0);
  // The 64-bit casts keep the products from overflowing an int. The sum is 4006886390000 ms, and
  // times 10000 it passes 2^53, where a double no longer holds every integer.
  const int64_t ms = int64_t(46375) * 86400000 + ((23 * 60 + 59) * 60 + 50) * int64_t(1000);
  // Ties the literal day number used above to the date itself; if it were wrong, the next
  // comparison would mean nothing.
  ASSERT_EQ(EncodeDate(2026, 12, 19), 46375.0);
  EXPECT_EQ(dateTimeToReferenceTime(day), ms * 10000);
  // Two instants 20 s apart across midnight are 20 s apart in reference units.
  EXPECT_EQ(dateTimeToReferenceTime(EncodeDateTime(2026, 12, 20, 0, 0, 10, 0)) -
                dateTimeToReferenceTime(day),
            int64_t(20) * 10000000);
  // A negative value is taken as one signed number of days: -1.5 days is -129600000 ms. The usual
  // TDateTime reading, where the fraction counts forward from the whole day, would give half a day
  // before zero instead.
  EXPECT_EQ(dateTimeToReferenceTime(-1.5), -int64_t(129600000) * 10000);
  // 1e13 days at 864000000000 units a day is about 8.6e24, far past the 64-bit maximum of about
  // 9.2e18, so the call raises instead of returning a wrapped number.
  EXPECT_EQ(raisedMessage<ERangeError>([] { dateTimeToReferenceTime(1e13); }),
            "(dateTimeToReferenceTime) The date/time is out of the reference time range.");
}

// The exit code is kept in the shared Application, hence the reset on both sides. Setting 0 after
// 3 shows that a later call replaces an earlier code.
TEST(SetExitCode, TheApplicationEndsWithIt) {
  vcl::resetApplication();
  setExitCode(3);
  EXPECT_EQ(Application->ExitCode(), 3);
  setExitCode(0);
  EXPECT_EQ(Application->ExitCode(), 0);
  vcl::resetApplication();
}

// Each pass changes one field in a fresh copy, so a field left out of the comparison fails under
// its own number. Both argument orders are tried because equality must be symmetric.
TEST(WholeWaveFormat, EveryFieldCountsTheExtraSizeIncluded) {
  const WAVEFORMATEX base = monoPcm();
  EXPECT_TRUE(moviemaker::isSameWaveFormat(base, base));
  for (int field = 0; field < 7; ++field) {
    WAVEFORMATEX other = base;
    switch (field) {
      case 0: other.wFormatTag = 0x31; break;
      case 1: other.nChannels = 2; break;
      case 2: other.nSamplesPerSec = 16000; break;
      case 3: other.nAvgBytesPerSec = 8000; break;
      case 4: other.nBlockAlign = 4; break;
      case 5: other.wBitsPerSample = 8; break;
      case 6: other.cbSize = 2; break;
    }
    EXPECT_FALSE(moviemaker::isSameWaveFormat(base, other)) << "field " << field;
    EXPECT_FALSE(moviemaker::isSameWaveFormat(other, base)) << "field " << field;
  }
}

// The tag is printed as eight hexadecimal digits and the other six items in decimal: 0x31 becomes
// 00000031, while 1625 stays 1625.
TEST(WholeWaveFormat, TextOfSevenItems) {
  EXPECT_EQ(moviemaker::waveFormatToString(monoPcm()),
            "wfxormatTag(00000001), nChannels(1), nSamplesPerSec(8000), nAvgBytesPerSec(16000), "
            "nBlockAlign(2), wBitsPerSample(16), cbSize(0)");
  // The initializers follow the field order of WAVEFORMATEX: tag, channels, rate, average bytes,
  // block align, bits per sample, extra size.
  const WAVEFORMATEX gsm{0x31, 1, 8000, 1625, 65, 0, 2};
  EXPECT_EQ(moviemaker::waveFormatToString(gsm),
            "wfxormatTag(00000031), nChannels(1), nSamplesPerSec(8000), nAvgBytesPerSec(1625), "
            "nBlockAlign(65), wBitsPerSample(0), cbSize(2)");
}

std::vector<uint8_t> le16(std::initializer_list<int16_t> v) {
  return hubtest::samplesToBytes(std::vector<int16_t>(v));
}

// Writes each value low byte first, so -5 becomes FB FF FF FF. The cast to unsigned makes the
// right shift of a negative value well defined.
std::vector<uint8_t> le32(std::initializer_list<int32_t> v) {
  std::vector<uint8_t> out;
  for (int32_t x : v)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(x) >> (8 * i)));
  return out;
}

TEST(MixWaveData, SumsWithoutClipping) {
  std::vector<uint8_t> out;
  // 16 bits: the low 16 bits of each sum.
  mixWaveDataByteArraysAsSamples(monoPcm(), le16({30000, -30000, 100, -1}),
                                 le16({10000, -10000, -50, 1}), out, 0);
  // 30000 + 10000 is 40000, which wraps to 40000 - 65536 = -25536; the negative pair wraps the
  // other way to 25536.
  EXPECT_EQ(hubtest::bytesToSamples(out), (std::vector<int16_t>{-25536, 25536, 50, 0}));
  // 8 bits: unsigned bytes, the low 8 bits.
  mixWaveDataByteArraysAsSamples(monoPcm(8000, 8), {200, 128, 1}, {100, 128, 2}, out, 0);
  // 200 + 100 is 300, which leaves 300 - 256 = 44, and 128 + 128 is exactly 256, which leaves 0.
  EXPECT_EQ(out, (std::vector<uint8_t>{44, 0, 3}));
  // 32 bits: signed sums.
  mixWaveDataByteArraysAsSamples(monoPcm(8000, 32), le32({2000000000, -5}), le32({100000000, 7}),
                                 out, 0);
  // 2100000000 is still below the signed maximum of 2147483647, so this width gives the plain sum
  // here.
  EXPECT_EQ(out, le32({2100000000, 2}));
  // Stereo: every sample of every channel.
  mixWaveDataByteArraysAsSamples(monoPcm(8000, 16, 2), le16({1, 2, 3, 4}), le16({10, 20, 30, 40}),
                                 out, 0);
  EXPECT_EQ(hubtest::bytesToSamples(out), (std::vector<int16_t>{11, 22, 33, 44}));
}

// Unlike the narrower widths, 32-bit samples do not wrap: one step past either end of the signed
// range raises.
TEST(MixWaveData, A32BitOverflowRaises) {
  std::vector<uint8_t> out;
  EXPECT_EQ(raisedMessage<EIntOverflow>([&] {
              mixWaveDataByteArraysAsSamples(monoPcm(8000, 32), le32({2147483647}), le32({1}), out,
                                             0);
            }),
            "Arithmetic overflow");
  EXPECT_EQ(raisedMessage<EIntOverflow>([&] {
              // The minimum is written as a subtraction because 2147483648 alone does not fit a
              // 32-bit int.
              mixWaveDataByteArraysAsSamples(monoPcm(8000, 32), le32({-2147483647 - 1}), le32({-1}),
                                             out, 0);
            }),
            "Arithmetic overflow");
}

TEST(MixWaveData, EmptyArraysGiveAnEmptyResult) {
  // The output starts filled, so an empty result proves that the call cleared it.
  std::vector<uint8_t> out{1, 2, 3};
  mixWaveDataByteArraysAsSamples(monoPcm(), {}, {}, out, 0);
  EXPECT_TRUE(out.empty());
  // With nothing to mix the strategy is never looked at.
  out = {1};
  mixWaveDataByteArraysAsSamples(monoPcm(), {}, {}, out, 7);
  EXPECT_TRUE(out.empty());
}

// Where a case breaks more than one rule, the message shows which check comes first: unequal
// lengths are reported even with zero channels. A bad strategy is named by a different function
// for 16 and 32 bits than for 8 bits, so the prefixes differ.
TEST(MixWaveData, FaultsInTheOrderOfTheChecks) {
  struct Case {
    const char* what;
    WAVEFORMATEX format;
    std::vector<uint8_t> a, b;
    uint8_t strategy;
    const char* message;
  };
  WAVEFORMATEX noChannels = monoPcm();
  noChannels.nChannels = 0;
  WAVEFORMATEX noRate = monoPcm();
  noRate.nSamplesPerSec = 0;
  const Case cases[] = {
      {"lengths",
       monoPcm(),
       {1, 2},
       {1, 2, 3, 4},
       0,
       "(mixWaveDataByteArraysAsSamples) The byte arrays are not the same size."},
      {"lengths before the format",
       noChannels,
       {1},
       {},
       0,
       "(mixWaveDataByteArraysAsSamples) The byte arrays are not the same size."},
      {"channels",
       noChannels,
       {1, 2},
       {1, 2},
       0,
       "(mixWaveDataByteArraysAsSamples) Number of channels is 0."},
      {"24 bits",
       monoPcm(8000, 24),
       {1, 2, 3},
       {1, 2, 3},
       0,
       "(mixWaveDataByteArraysAsSamples) Number of bits per sample is not 8, 16, or 32."},
      {"rate", noRate, {1, 2}, {1, 2}, 0, "(mixWaveDataByteArraysAsSamples) Sample rate is 0."},
      {"odd bytes",
       monoPcm(),
       {1, 2, 3},
       {1, 2, 3},
       0,
       "(mixWaveDataByteArraysAsSamples) The number of bytes in the input arrays is not an even "
       "multiple of the bits-per-sample value."},
      {"strategy, 8 bits",
       monoPcm(8000, 8),
       {1},
       {1},
       1,
       "(mixWaveDataByteArraysAsSamples) Invalid mixing strategy."},
      {"strategy, 16 bits",
       monoPcm(),
       {1, 2},
       {1, 2},
       1,
       "(mixWaveDataSmallIntArrays) Invalid mixing strategy."},
      {"strategy, 32 bits",
       monoPcm(8000, 32),
       {1, 2, 3, 4},
       {1, 2, 3, 4},
       255,
       "(mixWaveDataIntegerArrays) Invalid mixing strategy."},
  };
  for (const Case& c : cases) {
    // The leftover byte shows that the output is emptied even when the call raises, the length
    // check included.
    std::vector<uint8_t> out{9};
    EXPECT_EQ(
        raisedMessage([&] { mixWaveDataByteArraysAsSamples(c.format, c.a, c.b, out, c.strategy); }),
        c.message)
        << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
}

}  // namespace
