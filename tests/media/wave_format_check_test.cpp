// validateWaveFormat: each fault refused with its own message under the caller's label, the
// checks in their order (the first fault of a format with several is the one named), and the
// formats the stores and the movie maker use passing.
#include "media/wave_format_check.h"

#include <gtest/gtest.h>

#include "common/raised.h"

namespace {

WAVEFORMATEX pcm8000() { return WAVEFORMATEX{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0}; }

TEST(ValidateWaveFormat, EachFaultIsNamedInTheOrderOfTheChecks) {
  struct Case {
    const char* what;
    WAVEFORMATEX format;
    const char* message;
  };
  const Case cases[] = {
      {"no channels",
       {1, 0, 8000, 16000, 2, 16, 0},
       "(Lbl) Number of channels is zero for filter named."},
      {"no rate", {1, 1, 0, 16000, 2, 16, 0}, "(Lbl) Sample rate is zero for filter named."},
      {"no bits", {1, 1, 8000, 16000, 2, 0, 0}, "(Lbl) Bits per sample is zero for filter named."},
      {"12 bits",
       {1, 1, 8000, 16000, 2, 12, 0},
       "(Lbl) Bits per sample is not an even multiple of 8 for filter named."},
      {"no bytes per second",
       {1, 1, 8000, 0, 2, 16, 0},
       "(Lbl) The average bytes per second value is zero for filter named."},
      // Several faults: the first check's message.
      {"nothing at all",
       {0, 0, 0, 0, 0, 0, 0},
       "(Lbl) Number of channels is zero for filter named."},
      {"no rate and 12 bits",
       {1, 2, 0, 0, 4, 12, 0},
       "(Lbl) Sample rate is zero for filter named."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(raisedMessage([&] { validateWaveFormat("Lbl", c.format); }), c.message) << c.what;
}

TEST(ValidateWaveFormat, UsableFormatsPass) {
  const WAVEFORMATEX formats[] = {
      pcm8000(),
      {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0},
      {WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0},
      {WAVE_FORMAT_PCM, 1, 48000, 192000, 4, 32, 0},
  };
  for (const WAVEFORMATEX& f : formats)
    EXPECT_EQ(raisedMessage([&] { validateWaveFormat("TMovieStorageWav_writer.Create", f); }),
              "<no exception>");
}

TEST(ValidateWaveFormat, TheLabelOpensTheMessage) {
  WAVEFORMATEX f = pcm8000();
  f.nChannels = 0;
  EXPECT_EQ(raisedMessage([&] { validateWaveFormat("TMovieStorageWav_reader.doHeader", f); }),
            "(TMovieStorageWav_reader.doHeader) Number of channels is zero for filter named.");
}

}  // namespace
