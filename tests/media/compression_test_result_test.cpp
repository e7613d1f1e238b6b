// What the compression test's movie tells: the refusals of a missing, empty, short and ratio-less
// movie, the ratio in MB (10^6 bytes) per second, the minutes a note holds truncated toward zero,
// and the results box's text exactly as designed.
#include "media/compression_test_result.h"

#include <gtest/gtest.h>

#include <string>

#include "common/raised.h"
#include "media/support/avi_chunks.h"

namespace {

using namespace mediatest;

const std::string kWhere = "(TfrmWizardMovieMakerOptions.JvCreateProcess1Terminate) ";

TEST(CompressionTestResult, AMovieThatIsMissingEmptyOrShortIsRefusedNamingItsFile) {
  struct Case {
    const char* name;
    std::string bytes;  // no file when empty and put is false
    bool put;
    const char* message;
  };
  const Case cases[] = {
      {"missing.avi", "", false, "Unable to find the output video file: "},
      {"empty.avi", "", true, "Output video file has a size less than 1 bytes in length: "},
      // 9 frames at 10 a second: 0.9 seconds.
      {"short.avi", aviFile(streamList("vids", "MJPG", 1, 10, 9)), true,
       "Output video file has a duration less than 1 second: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.put ? put(c.name, c.bytes) : hubtest::testTempPath(c.name);
    EXPECT_EQ(raisedMessage([&] { measureCompressionTestMovie(path); }),
              kWhere + c.message + path);
  }
}

TEST(CompressionTestResult, TheRatioIsTheSizeInMegabytesOverThePlayTime) {
  // 10 frames at 10 a second: exactly 1 second.
  const std::string bytes = aviFile(streamList("vids", "MJPG", 1, 10, 10));
  const std::string path = put("one.avi", bytes);
  const TCompressionTestMovie movie = measureCompressionTestMovie(path);
  EXPECT_EQ(movie.sizeBytes, int64_t(bytes.size()));
  EXPECT_NEAR(double(movie.durationSecs), 1.0, 1e-12);
  EXPECT_NEAR(movie.ratioMBperSec, double(bytes.size()) / 1e6, 1e-15);
}

TEST(CompressionTestResult, ARatioBelowAMillionthIsNoRatio) {
  // A few hundred bytes over 10^6 seconds (10^7 frames at 10 a second).
  const std::string path = put("long.avi", aviFile(streamList("vids", "MJPG", 1, 10, 10000000)));
  EXPECT_EQ(raisedMessage([&] { measureCompressionTestMovie(path); }),
            kWhere + "The compression ratio value is invalid: " + path);
}

TEST(CompressionTestResult, MinutesAreTheUploadLimitOverAMinutesSizeTruncated) {
  struct Case {
    double ratio;
    int64_t free, premium;
  };
  // 0.1 MB/s: 6 MB a minute, 25/6 = 4.17, 50/6 = 8.33; 0.0125: 0.75 MB, 33.3 and 66.7; a ratio
  // that makes a note of less than a minute gives 0.
  const Case cases[] = {{0.1, 4, 8}, {0.0125, 33, 66}, {1.0, 0, 0}, {0.05, 8, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    EXPECT_EQ(minutesPerNote(c.ratio, FREE_NOTE_UPLOAD_LIMIT_MB), c.free);
    EXPECT_EQ(minutesPerNote(c.ratio, PREMIUM_NOTE_UPLOAD_LIMIT_MB), c.premium);
  }
}

TEST(CompressionTestResult, TheResultsTextIsAsDesigned) {
  EXPECT_EQ(compressionTestResultsText(0.0125),
            "Video encoded!  With your current compression settings each minute of video\r\n"
            "will add 0.8 MB to the size of the movie.\r\n\r\n"
            "Note: For Evernote free users that would allow you to record and store videos\r\n"
            "up to about 33 minutes in length or 66 minutes for Premium users.\r\n\r\n"
            "(Estimates based on the Evernote account upload limits in effect as of May "
            "2012).\r\n\r\n"
            "Press OK to view the compressed video and check the video quality.  Press\r\n"
            "Cancel to go back and try new settings without previewing the video.");
  // "%3.1f" pads to three characters at least.
  EXPECT_NE(compressionTestResultsText(0.1).find("will add 6.0 MB"), std::string::npos);
  EXPECT_NE(compressionTestResultsText(2).find("will add 120.0 MB"), std::string::npos);
}

}  // namespace
