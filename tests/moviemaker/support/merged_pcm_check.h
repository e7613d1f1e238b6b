#pragma once
// The computational core of the movie tests' sound check: the merged PCM a session's movie must
// carry (computed from its two sound stores as the movie maker is to: audio in brought to the
// level target by its measured peak, audio out as it is, both from the sync time), and the
// comparison of a decoded sound track against it: the lengths within one GSM block (320
// samples) and the 20 ms RMS envelopes correlated at 0.95 or better.
#include <cstdint>
#include <vector>

#include "moviemaker/sound_record_source.h"
#include "rtl/datetime.h"

namespace hubtest {

// The largest absolute 16-bit sample of the store (0 for silence; 32768 is possible).
int32_t peakOf(ISoundRecordSource& store);

// The session's sound track from the sync time.
std::vector<int16_t> expectedSessionPcm(ISoundRecordSource& audioIn, ISoundRecordSource& audioOut,
                                        TDateTime syncTime);

// The RMS of each whole window of windowMs (a last, shorter window is left out).
std::vector<double> rmsEnvelope(const std::vector<int16_t>& samples, uint32_t rate,
                                int windowMs = 20);
// Pearson's correlation of a and b over their common length; 0 when either is flat.
double correlation(const std::vector<double>& a, const std::vector<double>& b);

struct TrackComparison {
  int64_t lengthDifference = 0;  // decoded minus expected, in samples
  double envelopeCorrelation = 0;
  bool matches() const {
    return lengthDifference >= -320 && lengthDifference <= 320 && envelopeCorrelation >= 0.95;
  }
};
TrackComparison compareTrack(const std::vector<int16_t>& expected,
                             const std::vector<int16_t>& decoded, uint32_t rate);

}  // namespace hubtest
