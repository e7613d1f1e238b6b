#pragma once
// What the compression test's movie tells: the movie must exist, hold at least 1 byte and last
// at least 1 second (getAviDurationSecs); its size over its play time is the compression ratio
// in MB (10^6 bytes) per second of movie, and a ratio whose magnitude is below 0.000001 is no
// ratio. From the ratio come the minutes a note may hold at the note service's per-note upload
// limits (25 MB free, 50 MB premium), truncated toward zero, and the "Compression Test Results"
// text.
//
// Threads: free functions; any thread. Never writes the movie or a setting.
#include <cstdint>
#include <string>

inline constexpr const char* COMPRESSION_TEST_RESULTS_CAPTION = "Compression Test Results";
inline constexpr double FREE_NOTE_UPLOAD_LIMIT_MB = 25;
inline constexpr double PREMIUM_NOTE_UPLOAD_LIMIT_MB = 50;

struct TCompressionTestMovie {
  int64_t sizeBytes = 0;
  long double durationSecs = 0;
  double ratioMBperSec = 0;
};

// Raises, each text after "(TfrmWizardMovieMakerOptions.JvCreateProcess1Terminate) ", "Unable
// to find the output video file: ", "Output video file has a size less than 1 bytes in length:
// ", "Output video file has a duration less than 1 second: " or "The compression ratio value is
// invalid: ", then the path.
TCompressionTestMovie measureCompressionTestMovie(const std::string& movieFileName);

// limitMB / (ratio x 60), truncated toward zero.
int64_t minutesPerNote(double ratioMBperSec, double limitMB);

// The results box's text for the ratio.
std::string compressionTestResultsText(double ratioMBperSec);
