/*
 * Checks the audio format helpers by calling them directly: building PCM descriptions, copying,
 * comparing and printing them, threshold flags, exception classes, and loading and scanning raw
 * 16-bit samples. Errors are compared as text, so the wording of the messages is part of the
 * contract. The raw file tests share a fixture that writes bytes to one fixed file and returns its
 * path, so a file has to be loaded before the next one is written. The other tests keep their data
 * in locals and do not depend on each other.
 */
#include "foundation/audio/audio_formats.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Folds the outcome into one string, class name and message, so a single comparison covers both.
// Only Exception and its descendants become text; anything else thrown escapes and fails the
// calling test.
std::string messageOf(int64_t channels, int64_t bits, int64_t rate) {
  WAVEFORMATEX f{};
  try {
    waveFormatExBuilder(channels, bits, rate, f);
  } catch (const Exception& e) {
    return e.ClassName() + ": " + e.Message;
  }
  return "no exception";
}

// Complete results in the form messageOf returns. The case table below holds references to these
// strings, not copies.
const std::string kChannels = "Exception: (waveFormatExBuilder) The number of channels is 0.";
const std::string kBitsZero =
    "Exception: (waveFormatExBuilder) The number of bits per sample is 0.";
const std::string kBitsMultiple =
    "Exception: (waveFormatExBuilder) The number of bits per sample is is not an even multiple of "
    "8.";
const std::string kRate = "Exception: (waveFormatExBuilder) The sampleRate is 0.";

// Inputs with several faults show which check wins: channels, zero bits, bits not divisible by 8,
// then rate. For example, {0, 12, 44100} must report the channels and {2, 12, 0} the bits.
TEST(WaveFormatExBuilder, ChecksRunInTheirOrder) {
  struct Case {
    int64_t channels, bits, rate;
    const std::string& expected;
  } cases[] = {
      {0, 0, 0, kChannels},      {0, 12, 44100, kChannels},   {2, 0, 0, kBitsZero},
      {2, 12, 0, kBitsMultiple}, {1, 7, 8000, kBitsMultiple}, {2, 16, 0, kRate},
  };
  for (const auto& c : cases)
    EXPECT_EQ(messageOf(c.channels, c.bits, c.rate), c.expected)
        << c.channels << "/" << c.bits << "/" << c.rate;
}

TEST(WaveFormatExBuilder, FillsAPcmFormat) {
  WAVEFORMATEX f;
  // Junk in the record proves that the builder writes the checked fields itself; an untouched
  // cbSize would read 0xABAB.
  std::memset(&f, 0xAB, sizeof(f));
  waveFormatExBuilder(2, 16, 44100, f);
  EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(f.nChannels, 2);
  EXPECT_EQ(f.nSamplesPerSec, 44100u);
  EXPECT_EQ(f.wBitsPerSample, 16);
  // Block align is 2 channels * 16 / 8 = 4 bytes, and the byte rate is 4 * 44100 = 176400.
  EXPECT_EQ(f.nBlockAlign, 4);
  EXPECT_EQ(f.nAvgBytesPerSec, 176400u);
  EXPECT_EQ(f.cbSize, 0);

  waveFormatExBuilder(1, 8, 8000, f);
  EXPECT_EQ(f.nBlockAlign, 1);
  EXPECT_EQ(f.nAvgBytesPerSec, 8000u);
}

TEST(WaveFormatExBuilder, ValuesBeyondTheirFieldsAreRangeErrors) {
  // rfind from position 0 is a starts-with test; the rest of the message is left open. 65536 is
  // one more than a 16-bit field holds.
  EXPECT_EQ(messageOf(65536, 16, 8000).rfind("ERangeError: ", 0), 0u);
  EXPECT_EQ(messageOf(-1, 16, 8000).rfind("ERangeError: ", 0), 0u);
  EXPECT_EQ(messageOf(2, 65536, 8000).rfind("ERangeError: ", 0), 0u);
  // A negative rate is not zero, so it passes the zero check and has to be caught as out of range.
  EXPECT_EQ(messageOf(2, 16, -8000).rfind("ERangeError: ", 0), 0u);
  // Block align 40000 * 2 does not fit 16 bits; average bytes 4 * 2^31 does not fit 32 bits.
  EXPECT_EQ(messageOf(40000, 16, 8000).rfind("ERangeError: ", 0), 0u);
  EXPECT_EQ(messageOf(2, 16, 0x80000000ll).rfind("ERangeError: ", 0), 0u);
  // The highest rate that fits: 4 * 0x3FFFFFFF = 0xFFFFFFFC, while one more would give 2^32.
  EXPECT_EQ(messageOf(2, 16, 0x3FFFFFFFll), "no exception");
}

TEST(WaveFormat, BytesPerSample) {
  WAVEFORMATEX f{};
  waveFormatExBuilder(1, 8, 8000, f);
  EXPECT_EQ(bytesPerSample(f), 1);
  waveFormatExBuilder(6, 24, 48000, f);
  // The count spans all channels: 6 channels * 3 bytes = 18.
  EXPECT_EQ(bytesPerSample(f), 18);
  // Written straight into the record because the builder refuses 12 bits; the helper must check
  // divisibility itself.
  f.wBitsPerSample = 12;
  try {
    bytesPerSample(f);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "(bytesPerSample) Bits per sample value is not an integer multiple of 8.");
  }
}

TEST(WaveFormat, CopyAndCompareTheSixteenByteRecord) {
  WAVEFORMATEX a{}, b{};
  waveFormatExBuilder(2, 16, 44100, a);
  // Different cbSize values on the two sides reveal whether the copy or the comparison touches
  // that field.
  a.cbSize = 22;
  b.cbSize = 5;
  copyWaveFormat(a, b);
  EXPECT_EQ(b.cbSize, 5);  // not part of the record
  EXPECT_TRUE(isSameWaveFormat(a, b));

  WAVEFORMATEX c = a;
  c.nAvgBytesPerSec += 1;
  EXPECT_FALSE(isSameWaveFormat(a, c));
  c = a;
  c.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  EXPECT_FALSE(isSameWaveFormat(a, c));
  c = a;
  // These are the last two of the 16 bytes, so a difference here shows that the comparison reaches
  // the end of the record.
  c.wBitsPerSample = 24;
  EXPECT_FALSE(isSameWaveFormat(a, c));
}

TEST(WaveFormat, Text) {
  WAVEFORMATEX f{};
  waveFormatExBuilder(2, 16, 44100, f);
  // The tag prints as eight hexadecimal digits, the other fields in decimal. Bits per sample and
  // cbSize are not in the text.
  EXPECT_EQ(waveFormatToString(f),
            "wFormatTag(00000001), nChannels(2), nSamplesPerSec(44100), "
            "nAvgBytesPerSec(176400), nBlockAlign(4)");
  f.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  EXPECT_EQ(waveFormatToString(f).substr(0, 20), "wFormatTag(0000FFFE)");
}

TEST(AudioFormat, TextAndEquality) {
  TAudioFormatSimple a{16000, 16, 1};
  EXPECT_EQ(audioFormatToString(a), "(sampleRate: 16000, bitsPerSample: 16, numChannels: 1)");
  TAudioFormatSimple b = a;
  EXPECT_TRUE(isSameAudioFormat(a, b));
  b.numChannels = 2;
  EXPECT_FALSE(isSameAudioFormat(a, b));
  b = a;
  b.sampleRate = 8000;
  EXPECT_FALSE(isSameAudioFormat(a, b));
}

TEST(VolumeThresholds, AllThreeMustBeSet) {
  TVolumeThresholds t;
  EXPECT_FALSE(areVolumeThresholdsSet(t));
  // Leaves out each threshold in turn, so a check that skips one of the three fails for some value
  // of missing.
  for (int missing = 0; missing < 3; ++missing) {
    for (int i = 0; i < 3; ++i) t.thresholds[i].isSet = i != missing;
    EXPECT_FALSE(areVolumeThresholdsSet(t)) << missing;
  }
  for (auto& x : t.thresholds) x.isSet = true;
  EXPECT_TRUE(areVolumeThresholdsSet(t));
}

TEST(AudioExceptions, NamesAndExtraText) {
  EVolumeThresholdsNotSet e("Broadcaster1", "thresholds missing");
  EXPECT_EQ(e.ClassName(), "EVolumeThresholdsNotSet");
  EXPECT_EQ(e.Text, "Broadcaster1");
  EXPECT_EQ(e.Message, "thresholds missing");
  // The clone must keep the derived class and its Text; the static_cast below relies on that.
  auto copy = e.Clone();
  EXPECT_EQ(static_cast<EVolumeThresholdsNotSet&>(*copy).Text, "Broadcaster1");
  ENotActive n("not running");
  EXPECT_EQ(n.ClassName(), "ENotActive");
  EXPECT_TRUE(n.InheritsFromName("Exception"));
}

class RawAudioFile : public ::testing::Test {
 protected:
  std::string write(const std::string& bytes) {
    const char* tmp = std::getenv("HUB_TEST_TMP");
    auto path = std::filesystem::path(tmp ? tmp : "/tmp") / "samples.raw";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the path is returned. Binary mode keeps them unchanged.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
};

TEST_F(RawAudioFile, LittleEndianSignedSamples) {
  // Old values and a different length show that the loader replaces the array and does not append.
  TDynamicSmallIntsArray s{9, 9, 9};
  // The explicit length 8 keeps the zero bytes inside the literal. Low byte comes first: 00 80 is
  // 0x8000, or -32768, and FF 7F is 32767.
  loadRawAudioFile(write(std::string("\x01\x00\xFF\xFF\x00\x80\xFF\x7F", 8)), s);
  EXPECT_EQ(s, (TDynamicSmallIntsArray{1, -1, -32768, 32767}));
}

TEST_F(RawAudioFile, EmptyFileGivesNoSamples) {
  TDynamicSmallIntsArray s{9};
  loadRawAudioFile(write(""), s);
  EXPECT_TRUE(s.empty());
}

TEST_F(RawAudioFile, OddSizeRaises) {
  TDynamicSmallIntsArray s;
  try {
    loadRawAudioFile(write("abc"), s);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "(loadRawAudioFile) Audio file size cannot be odd.");
  }
}

TEST_F(RawAudioFile, MissingFileRaises) {
  TDynamicSmallIntsArray s;
  // The suffix names a sibling that nothing here creates, so the directory exists and only the
  // file is absent.
  EXPECT_THROW(loadRawAudioFile(write("") + ".absent", s), Exception);
}

TEST(AllZeroSamples, Buffers) {
  const unsigned char zeros[4] = {0, 0, 0, 0};
  const unsigned char oneSample[4] = {0, 0, 1, 0};
  // Only a high byte is set, which a check of low bytes alone would miss.
  const unsigned char highByte[4] = {0, 0x80, 0, 0};
  EXPECT_TRUE(isBufferAllZeroSamples_16bit(zeros, 4));
  EXPECT_FALSE(isBufferAllZeroSamples_16bit(oneSample, 4));
  EXPECT_FALSE(isBufferAllZeroSamples_16bit(highByte, 4));
  EXPECT_TRUE(isBufferAllZeroSamples_16bit(oneSample, 2));  // only the first sample
  EXPECT_TRUE(isBufferAllZeroSamples_16bit(oneSample, 0));
  // A length of zero or less examines nothing and gives true. -3 is odd too, yet does not raise as
  // 3 does below.
  EXPECT_TRUE(isBufferAllZeroSamples_16bit(oneSample, -3));
}

TEST(AllZeroSamples, RefusedBuffers) {
  const unsigned char zeros[4] = {0, 0, 0, 0};
  auto message = [](const void* p, int64_t n) -> std::string {
    try {
      isBufferAllZeroSamples_16bit(p, n);
    } catch (const Exception& e) {
      return e.Message;
    }
    return "no exception";
  };
  EXPECT_EQ(message(nullptr, 4), "(isBufferAllZeroSamples_16bit) Pointer is zero.");
  // Null is refused even at length 0, so the pointer is checked before the early answer for an
  // empty buffer.
  EXPECT_EQ(message(nullptr, 0), "(isBufferAllZeroSamples_16bit) Pointer is zero.");
  EXPECT_EQ(message(zeros, 3),
            "(isBufferAllZeroSamples_16bit) Buffer length is not a multiple of 2 (bytes).");
}

}  // namespace
