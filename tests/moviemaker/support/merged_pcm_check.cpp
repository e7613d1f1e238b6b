/*
 * Builds the sound track a movie should carry by running the real merge over two stores, then
 * scores a decoded track against it. Comparison goes through loudness envelopes, not single
 * samples, so changes to the waveform that keep its loudness shape still correlate. The length is
 * compared separately.
 */
#include "moviemaker/support/merged_pcm_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "moviemaker/sound_track_merge.h"
#include "moviemaker/support/memory_sound_store.h"

namespace hubtest {

int32_t peakOf(ISoundRecordSource& store) {
  int32_t peak = 0;
  store.rewind();
  TSoundRecord record;
  // Widening before abs lets -32768 give 32768, which int16_t cannot hold.
  while (store.readNextRecord(record))
    for (int16_t s : bytesToSamples(record.data)) peak = std::max(peak, std::abs(int32_t(s)));
  return peak;
}

std::vector<int16_t> expectedSessionPcm(ISoundRecordSource& audioIn, ISoundRecordSource& audioOut,
                                        TDateTime syncTime) {
  TMovieMixAudioStreamPair pair(&audioIn, syncTime, &audioOut);
  std::vector<uint8_t> bytes;
  TDateTime inEnd = 0, outEnd = 0;
  // The peak is measured before the merge begins, and this leaves audioIn read to its end.
  pair.mergeAudioStreams(&bytes, inEnd, outEnd, peakOf(audioIn), 0);
  return bytesToSamples(bytes);
}

std::vector<double> rmsEnvelope(const std::vector<int16_t>& samples, uint32_t rate, int windowMs) {
  const size_t window = size_t(rate) * size_t(windowMs) / 1000;
  std::vector<double> envelope;
  // At 8000 Hz, 20 ms is 160 samples; a zero window would never advance, so it yields an empty
  // envelope.
  for (size_t at = 0; window > 0 && at + window <= samples.size(); at += window) {
    double sum = 0;
    for (size_t i = at; i < at + window; ++i) sum += double(samples[i]) * double(samples[i]);
    envelope.push_back(std::sqrt(sum / double(window)));
  }
  return envelope;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const size_t n = std::min(a.size(), b.size());
  if (n == 0) return 0;
  double ma = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) {
    ma += a[i];
    mb += b[i];
  }
  ma /= double(n);
  mb /= double(n);
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  // Avoids dividing by zero; two silent tracks therefore score 0, not 1.
  if (saa == 0 || sbb == 0) return 0;
  return sab / std::sqrt(saa * sbb);
}

TrackComparison compareTrack(const std::vector<int16_t>& expected,
                             const std::vector<int16_t>& decoded, uint32_t rate) {
  TrackComparison c;
  // Signed casts keep a shorter decoded track negative: 7900 against 8000 gives -100.
  c.lengthDifference = int64_t(decoded.size()) - int64_t(expected.size());
  c.envelopeCorrelation = correlation(rmsEnvelope(expected, rate), rmsEnvelope(decoded, rate));
  return c;
}

}  // namespace hubtest
