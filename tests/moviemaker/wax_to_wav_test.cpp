// The Wax-to-WAV converter: the WAV file's header and samples (lengths, format, record order),
// an empty store, a second conversion replacing the first, the header's return position, the
// refusals; and the statistics report line by line, a backward timestamp showing a negative
// delta.
#include "moviemaker/wax_to_wav.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/temp_root.h"
#include "foundation/settings/files_folders.h"
#include "foundation/text/numbers_dates.h"
#include "moviemaker/support/memory_sound_store.h"
#include "plat/files.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"

namespace {

using hubtest::MemorySoundStore;

// A fixed start time lets the report tests compare against literal clock times such as
// 14:30:00:000.
const TDateTime kWaxT0 = EncodeDateTime(2026, 12, 19, 14, 30, 0, 0);

TDateTime waxAt(int64_t ms) { return dateTimeForward(ms, kWaxT0); }

// An existing .wax file (its contents come from the store in memory).
std::string waxFile(const std::string& name = "session -- mic.wax") {
  // The file only has to exist, because the converter checks for it before calling the opener. Its
  // path also decides where the .wav and .log files go.
  const std::string path = hubtest::testTempPath(name);
  saveStringToFile("$!wav!$", path);
  return path;
}

// A tool whose opener hands out a copy of the store in memory.
TWaxToWav toolFor(const MemorySoundStore& store) {
  // The store is held by reference, so it must outlive the tool, and a change made to it shows at
  // the next opening. Each opening gets a copy of its own, so reading does not touch the test's
  // store.
  return TWaxToWav(
      [&store](const std::string&) { return std::make_unique<MemorySoundStore>(store); });
}

// Reads a little-endian number from its highest byte down: C6 0F 00 00 gives 4038. The cast to
// uint8_t keeps bytes above 127 from being sign-extended. The string must hold four bytes from
// `at` on.
uint32_t u32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(s[at + size_t(i)]);
  return v;
}

// Counts up from `first` and wraps after 255, so bytes(1600, 1) runs 1 to 255, then 0, 1 and so
// on. Different first values make swapped or repeated records visible.
std::vector<uint8_t> bytes(size_t n, uint8_t first) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(first + i);
  return b;
}

// Records of 1600, 1600 and 800 bytes, 100 ms apart.
MemorySoundStore threeRecords() {
  // At 16-bit mono and 8000 samples a second, 1600 bytes are 800 samples or 100 ms, so these
  // records follow each other without a gap.
  MemorySoundStore store;
  store.addBytes(kWaxT0, bytes(1600, 1));
  store.addBytes(waxAt(100), bytes(1600, 2));
  store.addBytes(waxAt(200), bytes(800, 3));
  return store;
}

TEST(WaxToWav, ThreeRecordsMakeOneWavOfTheirSamples) {
  const MemorySoundStore store = threeRecords();
  const std::string wax = waxFile();
  TWaxToWav tool = toolFor(store);
  std::string wav;
  tool.waxToWav(wax, wav);
  EXPECT_EQ(wav, hubtest::testTempPath("session -- mic.wav"));

  const std::string f = loadStringFromFile(wav);
  // The header takes 46 bytes: 12 for RIFF and WAVE, 8 + 18 for the format chunk and 8 for the
  // data chunk's id and length.
  ASSERT_EQ(f.size(), 46u + 4000u);
  EXPECT_EQ(f.substr(0, 4), "RIFF");
  // The RIFF length leaves out its own first 8 bytes: 46 + 4000 - 8 = 4038.
  EXPECT_EQ(u32(f, 4), 4038u);
  EXPECT_EQ(f.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32(f, 16), 18u);
  const WAVEFORMATEX& format = store.waveFormat();
  // Compares just the 18 bytes the format chunk holds, whatever the size of the struct in memory.
  EXPECT_EQ(std::memcmp(f.data() + 20, &format, 18), 0);
  EXPECT_EQ(f.substr(38, 4), "data");
  EXPECT_EQ(u32(f, 42), 4000u);
  std::string expected;
  // Rebuilds the samples with the same lengths and first values as threeRecords; the two lists
  // have to change together.
  for (auto [n, first] : {std::pair{1600, 1}, {1600, 2}, {800, 3}}) {
    const auto b = bytes(size_t(n), uint8_t(first));
    expected.append(b.begin(), b.end());
  }
  // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of raw bytes.
  EXPECT_TRUE(f.substr(46) == expected);
}

// What sox's soxi reads of a file with one of its options (-r, -c, -b, -s, -e).
std::string soxi(const std::string& option, const std::string& file) {
  const std::string answer = hubtest::testTempPath("soxi.txt");
  // Error text goes into the answer file as well. The names are put in plain single quotes, so
  // they must not contain one themselves.
  const std::string command = "soxi " + option + " '" + file + "' > '" + answer + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return Trim(loadStringFromFile(answer));
}

// Checks the header through a reader that does not share the converter's idea of the layout. The
// 4000 data bytes at 2 bytes a sample must come out as 2000 samples.
TEST(WaxToWav, SoxReadsTheWavAsTheStoresSound) {
  const MemorySoundStore store = threeRecords();
  TWaxToWav tool = toolFor(store);
  std::string wav;
  tool.waxToWav(waxFile(), wav);
  EXPECT_EQ(soxi("-r", wav), "8000");
  EXPECT_EQ(soxi("-c", wav), "1");
  EXPECT_EQ(soxi("-b", wav), "16");
  EXPECT_EQ(soxi("-s", wav), "2000");
  EXPECT_EQ(soxi("-e", wav), "Signed Integer PCM");
}

TEST(WaxToWav, AStoreWithoutRecordsGivesTheHeaderAlone) {
  MemorySoundStore store;
  const std::string wax = waxFile();
  TWaxToWav tool = toolFor(store);
  std::string wav;
  tool.waxToWav(wax, wav);
  const std::string f = loadStringFromFile(wav);
  ASSERT_EQ(f.size(), 46u);
  // With no data the RIFF length is 46 - 8 = 38.
  EXPECT_EQ(u32(f, 4), 38u);
  EXPECT_EQ(u32(f, 42), 0u);
}

TEST(WaxToWav, ASecondConversionReplacesBothFiles) {
  const std::string wax = waxFile();
  MemorySoundStore store;
  TWaxToWav tool = toolFor(store);
  std::string wav, log;
  // The first conversion is the longer one on purpose: if the second did not truncate the files,
  // the WAV would keep 4046 bytes instead of 46 + 2 = 48.
  store.addBytes(kWaxT0, bytes(4000, 0));
  tool.waxToWav(wax, wav);
  tool.wavToStatsFile(wax, log);
  // The tool refers to this variable, so assigning to it is enough to change what the next opening
  // hands out.
  store = MemorySoundStore();
  store.addBytes(kWaxT0, bytes(2, 0));
  tool.waxToWav(wax, wav);
  tool.wavToStatsFile(wax, log);
  EXPECT_EQ(loadStringFromFile(wav).size(), 48u);
  EXPECT_NE(loadStringFromFile(log).find("Total number of audio bytes in file: 2\r\n"),
            std::string::npos);
}

TEST(WaxToWav, TheRefusals) {
  MemorySoundStore store;
  int opened = 0;
  TWaxToWav tool([&](const std::string&) {
    ++opened;
    return std::make_unique<MemorySoundStore>(store);
  });
  std::string out;
  const std::string missing = hubtest::testTempPath("gone.wax");
  EXPECT_EQ(raisedMessage([&] { tool.waxToWav(missing, out); }),
            "(TWaxToWav.waxToWav) The input WAX file does not exist: " + missing);
  EXPECT_EQ(raisedMessage([&] { tool.wavToStatsFile(missing, out); }),
            "(TwavToStatsFile.wavToStatsFile) The input WAX file does not exist: " + missing);
  EXPECT_EQ(opened, 0);  // a missing store is never opened
  const std::string wax = waxFile();
  // A record with no bytes is refused, unlike a store with no records, which converts to a bare
  // header.
  store.addBytes(kWaxT0, {});
  EXPECT_EQ(raisedMessage([&] { tool.waxToWav(wax, out); }),
            "(TfrmMain_moviemaker_.cmdTestClick) Empty audio frame found in the audio file (no "
            "data bytes): " +
                wax);
  EXPECT_EQ(raisedMessage([&] { tool.wavToStatsFile(wax, out); }),
            "(TfrmMain_moviemaker_.cmdTestClick) Empty audio frame found in the audio file (no "
            "data bytes): " +
                wax);
  // The refused report must not leave a log behind.
  EXPECT_FALSE(FileExists(hubtest::testTempPath("session -- mic.log")));
  // An opener may return null; the converter has to turn that into its own error and not use the
  // pointer.
  TWaxToWav noStore([](const std::string&) { return nullptr; });
  EXPECT_EQ(raisedMessage([&] { noStore.waxToWav(wax, out); }),
            "(TWaxToWav) The sound store could not be opened: " + wax);
}

TEST(WaxToWav, HeaderAndDataWrites) {
  const WAVEFORMATEX format = hubtest::monoPcm();
  std::stringstream s;
  // Filler longer than the header, so that there are valid positions both inside and beyond its 46
  // bytes.
  s << std::string(120, 'x');
  // From inside the header, writing goes on after it; from beyond it, where it was.
  s.seekp(10);
  TWaxToWav::writeWavHeader(&s, format, 0);
  EXPECT_EQ(s.tellp(), 46);
  s.seekp(100);
  // A data length of 54 puts the end of the data at 46 + 54 = 100, the current position, and makes
  // the RIFF length 54 + 38 = 92.
  TWaxToWav::writeWavHeader(&s, format, 54);
  EXPECT_EQ(s.tellp(), 100);
  EXPECT_EQ(u32(s.str(), 4), 92u);

  EXPECT_EQ(raisedMessage([&] { TWaxToWav::writeWavHeader(nullptr, format, 0); }),
            "(TWaxToWav.writeWavHeader) The output WAV file is unassigned.");
  // The limit is the largest signed 32-bit number: 2147483610 + 38 is one above it. The length is
  // passed as a 64-bit value, so the sum can be checked before it is stored.
  EXPECT_EQ(
      raisedMessage<ERangeError>([&] { TWaxToWav::writeWavHeader(&s, format, 2147483647LL - 37); }),
      "(TWaxToWav.writeWavHeader) The WAV data length does not fit in the WAV file header: "
      "2147483610");
  // Only the header is written, so the length can be tried without that much data.
  TWaxToWav::writeWavHeader(&s, format, 2147483647LL - 38);  // the largest RIFF length
  EXPECT_EQ(u32(s.str(), 4), 2147483647u);

  const uint8_t data[2] = {1, 2};
  EXPECT_EQ(raisedMessage([&] { TWaxToWav::writeWavData(nullptr, data, 2); }),
            "(TWaxToWav.writeWavData) The output WAV file is unassigned.");
  EXPECT_EQ(raisedMessage([&] { TWaxToWav::writeWavData(&s, nullptr, 2); }),
            "(TWaxToWav.writeWavData) The WAV data pointer is unassigned.");
  EXPECT_EQ(raisedMessage([&] { TWaxToWav::writeWavData(&s, data, 0); }),
            "(TWaxToWav.writeWavData) The number of WAV data bytes is less than 1.");
  // A stream that was never opened fails on the write itself, which reaches the check made after
  // writing.
  std::ofstream closed;
  EXPECT_EQ(raisedMessage([&] { TWaxToWav::writeWavData(&closed, data, 2); }),
            "(TWaxToWav.writeWavData) Unable to write the WAV data bytes to the output file.");
}

TEST(WaxToWav, TheReportLineByLine) {
  // Three records 200 ms apart, then one whose clock stepped back by 150 ms.
  MemorySoundStore store;
  store.addBytes(kWaxT0, bytes(1600, 0));
  store.addBytes(waxAt(200), bytes(1600, 0));
  store.addBytes(waxAt(400), bytes(800, 0));
  // This record is stamped 150 ms before the previous one, yet its 16000 bytes last 1000 ms. The
  // report must take deltas from the stamps and lengths from the bytes.
  store.addBytes(waxAt(250), bytes(16000, 0));
  const std::string wax = waxFile();
  TWaxToWav tool = toolFor(store);
  std::string report;
  tool.wavToStatsFile(wax, report);
  EXPECT_EQ(report, hubtest::testTempPath("session -- mic.log"));
  // The first record has no delta line, having nothing before it. The first and last stamps are
  // 250 ms apart and show as 0 seconds; 10000 samples last 1.25 s and show as 1, so fractions are
  // dropped.
  EXPECT_EQ(loadStringFromFile(report),
            "STATISTICS FOR WAX FILE: " + wax +
                "\r\n"
                "\r\n"
                "Timestamp for record number(0) / frame(0) is: 14:30:00:000\r\n"
                "    >> Num samples in this record(800).  Millseconds: 100\r\n"
                "Timestamp for record number(1) / frame(1) is: 14:30:00:200\r\n"
                "    >> Num samples in this record(800).  Millseconds: 100\r\n"
                "    >> Delta timestamps in milliseconds: 200\r\n"
                "Timestamp for record number(2) / frame(2) is: 14:30:00:400\r\n"
                "    >> Num samples in this record(400).  Millseconds: 50\r\n"
                "    >> Delta timestamps in milliseconds: 200\r\n"
                "Timestamp for record number(3) / frame(3) is: 14:30:00:250\r\n"
                "    >> Num samples in this record(8000).  Millseconds: 1000\r\n"
                "    >> Delta timestamps in milliseconds: -150\r\n"
                "\r\n"
                "Total number of audio bytes in file: 20000\r\n"
                "Duration of file according to first and last timestamp:  0: 0: 0\r\n"
                "Total number of actual samples found in the file: 10000\r\n"
                "Duration of file according the number of samples found in the file:  0: 0: 1\r\n"
                "\r\n"
                " ------------ END REPORT ---------------------\r\n");
}

TEST(WaxToWav, TheReportOfAnEmptyStoreHasTotalsOfZero) {
  MemorySoundStore store;
  const std::string wax = waxFile();
  TWaxToWav tool = toolFor(store);
  std::string report;
  tool.wavToStatsFile(wax, report);
  const std::string text = loadStringFromFile(report);
  // The totals are looked up one by one, and each must be present even though there is no first or
  // last timestamp to subtract.
  for (const char* line : {"Total number of audio bytes in file: 0\r\n",
                           "Duration of file according to first and last timestamp:  0: 0: 0\r\n",
                           "Total number of actual samples found in the file: 0\r\n",
                           "Duration of file according the number of samples found in the file: "
                           " 0: 0: 0\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // Without records there must be no record lines at all.
  EXPECT_EQ(text.find("Timestamp for"), std::string::npos);
}

}  // namespace
