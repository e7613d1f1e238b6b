// The session tool the movie maker's tests stand on (build/hub-make-session, run as its own
// process): what it writes reads back through the store readers and the job file reader with
// the designed times (sound records at their first sample, pictures 500 ms late), the flashes
// where they were asked for, and a session across midnight stamped with full date-times.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common/temp_root.h"
#include "foundation/text/vigenere_cipher.h"
#include "media/movie_job_file.h"
#include "moviemaker/movie_storage_reader.h"

namespace {

using hubtest::testTempPath;

// The test runner names the folder of built binaries in HUB_TEST_BINARY_DIR; without it the tool
// is looked for in the current directory.
std::string toolPath() {
  const char* dir = std::getenv("HUB_TEST_BINARY_DIR");
  return std::string(dir ? dir : ".") + "/hub-make-session";
}

// Runs the tool; its "name=path" lines.
std::map<std::string, std::string> makeSession(const std::string& arguments) {
  // The tool's path is quoted here, but the arguments reach the shell as they are, so callers
  // quote values with spaces themselves. Standard error joins the same pipe so that a failed run's
  // message appears in the expectation below.
  const std::string command = "'" + toolPath() + "' " + arguments + " 2>&1";
  std::map<std::string, std::string> written;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return written;
  char line[4096];
  std::string all;
  while (fgets(line, sizeof line, pipe)) {
    std::string text(line);
    all += text;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // Only the first '=' splits, so a path may hold one itself. Lines without '=' are kept just
    // for the failure message.
    const size_t eq = text.find('=');
    if (eq != std::string::npos) written[text.substr(0, eq)] = text.substr(eq + 1);
  }
  const int status = pclose(pipe);
  // A failed run does not stop here: the map comes back with whatever was printed, and the
  // callers' check for four entries ends the test.
  EXPECT_EQ(status, 0) << all;
  return written;
}

// Positive when b is the later time. TDateTime counts days, hence the scaling.
double msBetween(TDateTime a, TDateTime b) { return (b - a) * MSecsPerDay; }

struct Record {
  int32_t number = 0;
  TDateTime timestamp = 0;
  std::vector<uint8_t> data;
};

// Reads from the reader's current position to its end, so a second call on the same reader would
// find nothing left.
std::vector<Record> readAll(TMovieStorageBase_reader& reader) {
  std::vector<Record> records;
  while (!reader.getIsEOF()) {
    Record r;
    reader.readNextRecord(r.number, r.timestamp, r.data);
    records.push_back(std::move(r));
  }
  return records;
}

// Root mean square loudness of the span from fromMs up to, not including, toMs. The span must be
// non-empty and covered by records of 1600 bytes, since nothing is checked here.
double rms(const std::vector<Record>& records, double fromMs, double toMs) {
  // 8000 samples a second, 16-bit mono: sample s of the session lies in record s / 800.
  double sum = 0;
  long count = 0;
  // Eight samples make a millisecond: 1000 ms is sample 8000, which is record 10 at byte 0.
  for (long s = long(fromMs * 8); s < long(toMs * 8); ++s) {
    const auto& data = records[size_t(s / 800)].data;
    const size_t at = size_t(s % 800) * 2;
    // Samples are stored low byte first; the cast restores the sign.
    const int16_t v = int16_t(data[at] | (data[at + 1] << 8));
    sum += double(v) * v;
    ++count;
  }
  return std::sqrt(sum / double(count));
}

TEST(MakeSessionTool, WritesTheStoresAndTheJobWithTheDesignedTimesAndFlashes) {
  const std::string out = testTempPath("session");
  auto files = makeSession(
      "--seconds 4 --camera-fps 10 --flash-every 1 --start \"2026-03-01 "
      "12:00:00\" '" +
      out + "'");
  ASSERT_EQ(files.size(), 4u);
  const TDateTime start = EncodeDateTime(2026, 3, 1, 12, 0, 0, 0);

  TMovieStorageJpeg_reader video(files["video"]);
  EXPECT_EQ(video.header().width, 320);
  EXPECT_EQ(video.header().height, 240);
  EXPECT_EQ(video.header().framesPerSecond, 10);
  const auto pictures = readAll(video);
  // 4 s at 10 pictures a second. Fatal on a mismatch, because fixed indexes up to 30 are read
  // below.
  ASSERT_EQ(pictures.size(), 40u);
  for (size_t i = 0; i < pictures.size(); ++i) {
    // Picture 10, the first flash, is thus stamped 1500 ms after the start although it shows the
    // moment at 1000 ms.
    EXPECT_NEAR(msBetween(start, pictures[i].timestamp), 100.0 * double(i) + 500, 0.01) << i;
    EXPECT_EQ(pictures[i].data[0], 0xFF);  // a JPEG's SOI
    EXPECT_EQ(pictures[i].data[1], 0xD8);
  }
  // The flashes at 1, 2 and 3 s are one white picture; the moving test picture around them is
  // never the same twice.
  EXPECT_EQ(pictures[10].data, pictures[20].data);
  EXPECT_EQ(pictures[20].data, pictures[30].data);
  EXPECT_NE(pictures[9].data, pictures[10].data);
  EXPECT_NE(pictures[11].data, pictures[10].data);
  EXPECT_NE(pictures[5].data, pictures[6].data);

  for (const char* store : {"audioIn", "audioOut"}) {
    SCOPED_TRACE(store);
    TMovieStorageWav_reader sound(files[store]);
    EXPECT_EQ(sound.waveFormat().nSamplesPerSec, 8000u);
    EXPECT_EQ(sound.waveFormat().wBitsPerSample, 16);
    EXPECT_EQ(sound.waveFormat().nChannels, 1);
    const auto records = readAll(sound);
    ASSERT_EQ(records.size(), 40u);
    for (size_t k = 0; k < records.size(); ++k) {
      // 100 ms of sound: 800 samples of two bytes, the layout rms() relies on.
      EXPECT_EQ(records[k].data.size(), 1600u);
      EXPECT_NEAR(msBetween(start, records[k].timestamp), 100.0 * double(k), 0.01);
    }
    EXPECT_GT(rms(records, 0, 4000), 100);  // never silent
    // Only this store is checked for a loud 200 ms from each flash and a quiet 300 ms before it,
    // which places the sound's onset at the flash.
    if (std::string(store) == "audioIn") {
      for (double flash : {1000.0, 2000.0, 3000.0}) {
        EXPECT_GT(rms(records, flash, flash + 200), 5000) << flash;
        EXPECT_LT(rms(records, flash - 300, flash), 500) << flash;
      }
    }
  }

  TJvVigenereCipher cipher;
  TReelwrightMakerJobRec job;
  loadReelwrightMakerFromFile(&cipher, files["job"], job);
  EXPECT_EQ(files["job"], out + "/jobs/ReelwrightMaker.jbx");
  EXPECT_EQ(job.videoInFileName, files["video"]);
  EXPECT_EQ(job.audioInFileName, files["audioIn"]);
  EXPECT_EQ(job.audioOutFileName, files["audioOut"]);
  // No --movie was given, so the movie's path falls back to one inside the session folder.
  EXPECT_EQ(job.outputMovieFileName, out + "/movie.avi");
  EXPECT_EQ(job.logFileName, out + "/log/movie.log");
  EXPECT_EQ(job.audioCompressorOptionsFileName, out + "/options/audio.opt");
  EXPECT_EQ(job.videoCompressorOptionsFileName, out + "/options/video.opt");
  EXPECT_FALSE(job.emailMovie);
  EXPECT_FALSE(job.ftpMovie);
}

TEST(MakeSessionTool, ASessionAcrossMidnightCarriesFullDateTimes) {
  const std::string out = testTempPath("midnight");
  // Midnight falls 10 s into the 20 s session, so both stores have records on either side of it.
  auto files = makeSession("--seconds 20 --start \"2026-12-31 23:59:50\" --movie '" + out +
                           "/P.avi' '" + out + "'");
  ASSERT_EQ(files.size(), 4u);
  TMovieStorageJpeg_reader video(files["video"]);
  TMovieStorageWav_reader sound(files["audioIn"]);
  const TDateTime start = EncodeDateTime(2026, 12, 31, 23, 59, 50, 0);
  const TDateTime newYear = EncodeDate(2027, 1, 1);
  EXPECT_NEAR(msBetween(start, video.header().firstRecordTime), 500, 0.01);
  // The last of 200 pictures is taken at 19900 ms and stamped 500 ms late, at 20400 ms, which is
  // 10400 ms into the new year. The last sound record has no such delay, hence 9900 below.
  EXPECT_NEAR(msBetween(newYear, video.header().lastRecordTime), 10400, 0.01);
  EXPECT_NEAR(msBetween(start, sound.header().firstRecordTime), 0, 0.01);
  EXPECT_NEAR(msBetween(newYear, sound.header().lastRecordTime), 9900, 0.01);
  EXPECT_EQ(video.getCountRecords(), 200);
  EXPECT_EQ(sound.getCountRecords(), 200);
  TJvVigenereCipher cipher;
  TReelwrightMakerJobRec job;
  loadReelwrightMakerFromFile(&cipher, files["job"], job);
  EXPECT_EQ(job.outputMovieFileName, out + "/P.avi");
}

}  // namespace
