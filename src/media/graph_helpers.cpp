/*
 * Converts seconds and latencies into the units the graph works in, checks requested audio values
 * and looks up a device by its friendly name.
 */
#include "media/graph_helpers.h"

#include <cmath>

#include "foundation/text/text_filters.h"
#include "rtl/exception.h"

REFERENCE_TIME secondsToReferenceTime(double seconds) {
  // Truncation goes toward zero: 1.5 s gives 15,000,000.
  return REFERENCE_TIME(std::trunc(seconds * 10000000.0));
}

void validateAudioParameters(const std::string& label, int32_t sampleRate, int32_t bitsPerSample,
                             int32_t channels) {
  const std::string prefix = "(" + label + ") ";
  // Only zero is refused; a negative value passes.
  if (sampleRate == 0) throw Exception(prefix + "The sample rate is 0.");
  if (bitsPerSample == 0) throw Exception(prefix + "The number of bits per sample is 0.");
  if (channels == 0) throw Exception(prefix + "The number of channels is 0.");
}

int32_t bufferSizeForLatency(uint16_t latencyMs, const WAVEFORMATEX& format) {
  if (format.nAvgBytesPerSec == 0)
    throw Exception(
        "(setBufferLatency) The average bytes per second value for the given Media Type is 0.");
  // The product is taken in 64 bits: 176,400 bytes per second times 30,000 ms is 5,292,000,000,
  // too large for 32 bits, while the result is 5,292,000.
  return int32_t(uint64_t(format.nAvgBytesPerSec) * latencyMs / 1000);
}

int findMonikerByName(const std::vector<std::string>& friendlyNames, const std::string& name,
                      int matchType) {
  // Checked before the loop, so a wrong match type raises even for an empty list.
  if (matchType < 0 || matchType > 3) throw Exception("(findMonikerByName) Invalid match type.");
  for (size_t i = 0; i < friendlyNames.size(); ++i) {
    const std::string& friendly = friendlyNames[i];
    // isStringMatchExt's type 2 asks whether its second text contains its first.
    const bool match = matchType == 2 ? isStringMatchExt(name, friendly, 2)
                                      : isStringMatchExt(friendly, name, matchType);
    if (match) return int(i);
  }
  return -1;
}
