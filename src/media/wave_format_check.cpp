/*
 * Raises at the first field of a wave format that is zero or, for the sample size, not a whole
 * number of bytes.
 */
#include "media/wave_format_check.h"

#include "rtl/exception.h"

void validateWaveFormat(const std::string& label, const WAVEFORMATEX& format) {
  const std::string prefix = "(" + label + ") ";
  if (format.nChannels == 0)
    throw Exception(prefix + "Number of channels is zero for filter named.");
  if (format.nSamplesPerSec == 0) throw Exception(prefix + "Sample rate is zero for filter named.");
  // Zero needs its own test: 0 % 8 is 0 and would pass the next one, which stops 12 bits, say.
  if (format.wBitsPerSample == 0)
    throw Exception(prefix + "Bits per sample is zero for filter named.");
  if (format.wBitsPerSample % 8 != 0)
    throw Exception(prefix + "Bits per sample is not an even multiple of 8 for filter named.");
  if (format.nAvgBytesPerSec == 0)
    throw Exception(prefix + "The average bytes per second value is zero for filter named.");
}
