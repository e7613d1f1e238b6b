/*
 * Opens the file once through readAviStreamHeaders and reduces the stream headers to a single
 * number of seconds.
 */
#include "media/avi_duration.h"

#include <vector>

#include "media/avi_stream_headers.h"
#include "rtl/exception.h"

long double getAviDurationSecs(const std::string& fileName) {
  std::vector<TAviStreamHeader> streams;
  if (!readAviStreamHeaders(fileName, streams))
    throw Exception("(getAviDurationSecs) Error opening the AVI file: " + fileName);
  if (streams.empty())
    throw Exception(
        "(getAviDurationSecs) Unable to get file information record from the AVI file: " +
        fileName);
  long double seconds = 0;
  for (const TAviStreamHeader& s : streams) {
    if (s.dwScale == 0)
      throw Exception(
          "(getAviDurationSecs) Invalid dwScale value found in the AVI file information "
          "record: " + fileName);
    // Skipped because the rate becomes a divisor; if every stream has rate 0, the result is 0.
    if (s.dwRate == 0) continue;
    // Length 300, rate 30000, scale 1001 gives 10.01 seconds; integer division would cut 29.97 to
    // 29.
    const long double length = (long double)s.dwLength / ((long double)s.dwRate / s.dwScale);
    if (length > seconds) seconds = length;
  }
  return seconds;
}
