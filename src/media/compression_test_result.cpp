/*
 * Measures a finished movie as megabytes per second of play time, then turns that ratio into
 * minutes per note and the text shown to the user. Each check throws before the next step uses the
 * value it guards. The two functions after the measurement take the bare ratio and do not check
 * it, so they need one that passed here.
 */
#include "media/compression_test_result.h"

#include <cmath>

#include "foundation/settings/files_folders.h"
#include "media/avi_duration.h"
#include "plat/files.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

constexpr const char* kWhere = "(TfrmWizardMovieMakerOptions.JvCreateProcess1Terminate) ";
constexpr double kBytesPerMB = 1000000.0;
constexpr double kSmallestRatio = 0.000001;

[[noreturn]] void refuse(const std::string& what, const std::string& path) {
  throw Exception(std::string(kWhere) + what + path);
}

}  // namespace

TCompressionTestMovie measureCompressionTestMovie(const std::string& movieFileName) {
  if (!FileExists(movieFileName)) refuse("Unable to find the output video file: ", movieFileName);
  TCompressionTestMovie movie;
  movie.sizeBytes = getFileSize64(movieFileName);
  if (movie.sizeBytes < 1)
    refuse("Output video file has a size less than 1 bytes in length: ", movieFileName);
  movie.durationSecs = getAviDurationSecs(movieFileName);
  // Also keeps a zero play time out of the division below.
  if (movie.durationSecs < 1)
    refuse("Output video file has a duration less than 1 second: ", movieFileName);
  // 3,000,000 bytes over 20 seconds give 0.15.
  movie.ratioMBperSec = double(movie.sizeBytes / (movie.durationSecs * kBytesPerMB));
  if (std::fabs(movie.ratioMBperSec) < kSmallestRatio)
    refuse("The compression ratio value is invalid: ", movieFileName);
  return movie;
}

// The ratio must not be zero, since it is the divisor. At 0.15 a minute takes 9 MB, so 25 MB gives
// 2.77, cut to 2 minutes, and 50 MB gives 5.
int64_t minutesPerNote(double ratioMBperSec, double limitMB) {
  return int64_t(std::trunc(limitMB / (ratioMBperSec * 60)));
}

std::string compressionTestResultsText(double ratioMBperSec) {
  return "Video encoded!  With your current compression settings each minute of video\r\n"
         "will add " +
         Format("%3.1f", {ratioMBperSec * 60}) +
         " MB to the size of the movie.\r\n\r\n"
         "Note: For Evernote free users that would allow you to record and store videos\r\n"
         "up to about " +
         IntToStr(minutesPerNote(ratioMBperSec, FREE_NOTE_UPLOAD_LIMIT_MB)) + " minutes in length or " +
         IntToStr(minutesPerNote(ratioMBperSec, PREMIUM_NOTE_UPLOAD_LIMIT_MB)) +
         " minutes for Premium users.\r\n\r\n"
         "(Estimates based on the Evernote account upload limits in effect as of May 2012).\r\n\r\n"
         "Press OK to view the compressed video and check the video quality.  Press\r\n"
         "Cancel to go back and try new settings without previewing the video.";
}
