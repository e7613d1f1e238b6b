// The speech link against the speech server stand-in: the 19 exported names, binding through the
// decorated names, the refusal of a copy without one, the designed texts of bad arguments, the
// context's fillers, the value ring and the statistics text, and a phrase recognised from a raw
// file.
#include "media/sphinx_link.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>

#include "common/raised.h"
#include "media/fake_sound_devices.h"
#include "media/support/speech_fixture.h"
#include "media/value_ring.h"

namespace {

// Lists the library's exported functions by running `nm` and reading its "address kind name"
// lines. If the command cannot be run the set is empty, so a comparison with the expected names
// fails instead of passing unnoticed.
std::set<std::string> definedDynamicNames(const std::string& library) {
  std::set<std::string> names;
  const std::string command = "nm -D --defined-only '" + library + "'";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return names;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    std::istringstream in(line);
    std::string address, kind, name;
    // T and t mark code symbols; data and weak symbols are left out, so they do not count as extra
    // exports.
    if (in >> address >> kind >> name && (kind == "T" || kind == "t")) names.insert(name);
  }
  pclose(p);
  return names;
}

// The leading underscore and the @ with its byte count go, but inner underscores stay: `_set_S@16`
// becomes `set_S`. A name without decoration comes back unchanged.
TEST(SphinxLink, DecoratedNamesStandForThePlainNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"_initializeEngine@16", "initializeEngine"},
      {"_shutdownEngine@0", "shutdownEngine"},
      {"_set_S@16", "set_S"},
      {"_phraseListToDictionaryFile@16", "phraseListToDictionaryFile"},
      {"plain", "plain"},
  };
  for (const auto& [decorated, plain] : cases) EXPECT_EQ(sphinxPlainName(decorated), plain);
}

TEST(SphinxLink, TheStandInExportsExactlyTheNineteenPlainNames) {
  std::set<std::string> expected;
  for (const char* decorated : SPHINX_DECORATED_NAMES) expected.insert(sphinxPlainName(decorated));
  // A set drops duplicates, so 19 entries also prove that no two decorated names reduce to the
  // same plain one.
  ASSERT_EQ(expected.size(), 19u);
  // Equality works both ways: a missing function and an additional one each fail the test.
  EXPECT_EQ(definedDynamicNames(mediatest::speechLibrary()), expected);
  expected.erase("set_S");
  // The cut copy must differ by that one name alone, as the next test relies on its absence being
  // the reason for the refusal.
  EXPECT_EQ(definedDynamicNames(mediatest::speechLibraryWithoutSetS()), expected);
}

TEST(SphinxLink, BindsAllNineteenAndRefusesACopyWithoutOne) {
  const std::string folder = mediatest::makeEngineFolder();
  TSphinxLink link(folder, folder + "/config-sphinx.txt", mediatest::speechLibrary());
  ASSERT_TRUE(link.loadLibrary());
  for (const char* decorated : SPHINX_DECORATED_NAMES) EXPECT_NE(link.assignProc(decorated), nullptr);

  // A library that opens but lacks a function raises and leaves the link unloaded, so no
  // half-bound link can be used.
  TSphinxLink cut(folder, "", mediatest::speechLibraryWithoutSetS());
  EXPECT_EQ(raisedMessage([&] { cut.loadLibrary(); }),
            "(TSphinxLink.assignProc) DLL Library does not contain a function named: _set_S@16");
  EXPECT_FALSE(cut.isLoaded());

  // A library that cannot be found is not an error at load time: loadLibrary returns false, and
  // the exception comes with the first operation that needs the engine.
  TSphinxLink missing(folder, "", "no-such-vserver.dll");
  EXPECT_FALSE(missing.loadLibrary());
  EXPECT_EQ(raisedMessage([&] { missing.setAudioLogging(true); }),
            "(TSphinxLink.validDLL) speech recognition server DLL not found.");
}

TEST(SphinxLink, RefusesBadArgumentsWithTheDesignedTexts) {
  const std::string folder = mediatest::makeEngineFolder();
  TSphinxLink link(folder, folder + "/config-sphinx.txt", mediatest::speechLibrary());
  ASSERT_TRUE(link.loadLibrary());
  link.openSphinx();
  EXPECT_EQ(raisedMessage([&] { link.setContext({}); }), "(TSphinxLink.setContext) Empty phrase list.");
  // Three bytes are one and a half 16-bit samples, so the size is refused.
  EXPECT_EQ(raisedMessage([&] { link.calibrateMicrophone({1, 2, 3}); }),
            "(TSphinxLink.calibrateMicrophone[char array]) invalid audio data array size.");
  EXPECT_EQ(raisedMessage([&] { link.createWaveFile(folder + "/x.wav", {1, 2, 3}, 8000); }),
            "(TSphinxLink.createWaveFile) invalid audio data array size.");
  // The engine's own refusal comes with the operation's name.
  EXPECT_EQ(raisedMessage([&] { link.setContext({"FLY_XYZZYQ"}); }).rfind("(TSphinxLink.setContext) ", 0), 0u);
  // Every phrase gets the filler once.
  link.setContext({"GO_HOME", "STOP +NOISE+"});
  // GO_HOME had the filler added, while STOP already carried it and did not get a second one. The
  // phrases are joined by commas.
  EXPECT_EQ(link.lastPhraseList(), "GO_HOME +NOISE+,STOP +NOISE+");
  // A file written by the engine, read back by the project's own reader.
  std::vector<uint8_t> bytes(1600, 0);
  // Byte 2 is the low byte of the second little-endian sample, so samples[1] reads back as 0x10,
  // and the 1600 bytes give 800 samples. A shifted or byte-swapped file would show here.
  bytes[2] = 0x10;
  link.createWaveFile(folder + "/x.wav", bytes, 8000);
  int32_t rate = 0;
  std::vector<int16_t> samples;
  std::string error;
  ASSERT_TRUE(readWavFirstChannel(folder + "/x.wav", rate, samples, error)) << error;
  EXPECT_EQ(rate, 8000);
  EXPECT_EQ(samples.size(), 800u);
  EXPECT_EQ(samples[1], 0x10);
  // The returned number rises with each accepted call. It is 1 here although a calibration was
  // tried above, so the refused array was not counted.
  EXPECT_EQ(link.calibrateMicrophone(std::vector<uint8_t>(8000, 0)), 1);
  EXPECT_EQ(link.calibrateMicrophone(std::vector<uint8_t>(8000, 0)), 2);
  const std::array<int32_t, 3> t =
      link.volumeAnalysis(0, std::vector<int16_t>(800, 1000), std::vector<int16_t>(800, 100));
  // The 100 of the second array comes first, then the 1000 of the first array, then 550, which is
  // (100 + 1000) / 2.
  EXPECT_EQ(t, (std::array<int32_t, 3>{100, 1000, 550}));
}

TEST(SphinxLink, RecognisesASpokenPhraseFromARawFileWithStatistics) {
  const std::string take = mediatest::spokenTake("go home", "en-us");
  ASSERT_FALSE(take.empty());
  int32_t rate = 0;
  std::vector<int16_t> samples;
  std::string error;
  ASSERT_TRUE(readWavFirstChannel(take, rate, samples, error)) << error;
  // The raw file holds the bare samples without a WAV header, which is why the rate is passed
  // separately to the recogniser.
  const std::string raw = hubtest::testTempPath("take.raw");
  {
    FILE* f = std::fopen(raw.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(samples.data(), 2, samples.size(), f);
    // Closing writes out what is still buffered; the engine opens the file by name afterwards and
    // needs all of it.
    std::fclose(f);
  }
  const std::string folder = mediatest::makeEngineFolder();
  TSphinxLink link(folder, folder + "/config-sphinx.txt", mediatest::speechLibrary());
  ASSERT_TRUE(link.loadLibrary());
  link.openSphinx();
  // The spoken phrase stands among three others, so the recogniser has to choose it and cannot
  // just return the only candidate.
  link.setContext({"MOVE_FORWARD", "TURN_LEFT", "GO_HOME", "STOP"});
  EXPECT_EQ(link.recognizeTextFromRawFile(raw, 8000), "GO_HOME");
  EXPECT_FALSE(link.utteranceOpen());

  // The same samples go in again by the streaming calls, in the order begin, process, end, and
  // must give the same phrase.
  link.beginUtterance(8000, 0);
  link.processAudio(samples.data(), int32_t(samples.size()));
  std::string statistics;
  EXPECT_EQ(link.endUtteranceWithStatistics(statistics), "GO_HOME");
  EXPECT_TRUE(std::regex_match(statistics, std::regex(R"(L: \d+\.\d\d, A: \d+\.\d\d, APT: \d+\.\d\d)")))
      << statistics;
  // One entry after two recognitions: the run from the raw file added none.
  EXPECT_EQ(link.recognitionTimes().count(), 1);
  // Nothing open: no text, nothing to end.
  EXPECT_EQ(link.endUtterance(), "");
  // Past the engine's longest utterance (30 s): flagged, and the utterance is closed.
  EXPECT_EQ(raisedMessage([&] { link.recognizeText(std::vector<int16_t>(30 * 8000 + 1, 0), 8000); }),
            "(TSphinxLink.recognizeText) The utterance was too long.");
  // The rejected input was 30 * 8000 + 1 = 240001 samples, a single one over the limit. An
  // utterance left open after the exception would be in the way of the next one.
  EXPECT_FALSE(link.utteranceOpen());
}

// The average divides by the number of values held, not by the capacity: 1 and 2 in a ring of
// three give 1.5, and an empty ring gives 0 instead of dividing by zero. Adding 10 to the full
// ring pushes out the oldest value, 1, leaving 2, 3 and 10 with an average of 15 / 3 = 5.
TEST(ValueRing, ShiftsWhenFullAndAveragesWhatItHolds) {
  TValueRing ring(3);
  EXPECT_EQ(ring.average(), 0);
  ring.add(1);
  ring.add(2);
  EXPECT_DOUBLE_EQ(ring.average(), 1.5);
  ring.add(3);
  ring.add(10);
  EXPECT_EQ(ring.values(), (std::vector<double>{2, 3, 10}));
  EXPECT_DOUBLE_EQ(ring.average(), 5);
  EXPECT_EQ(raisedMessage([] { TValueRing bad(0); }), "(TValueRing.Create) The capacity must be at least 1.");
}

}  // namespace
