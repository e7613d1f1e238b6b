/*
 * Mixes two sound stores into one run of 16-bit mono samples that starts at a given sync time.
 * Both streams are added into one array whose index 0 is the earliest record time, each record
 * placed by its timestamp. The array is then cut or padded at the front to meet the sync time and
 * appended to the destination as bytes. Stream ends are tracked as sample indexes and turned into
 * times last, after the same shift. When neither store has sound, silence as long as the video
 * takes the place of the mix.
 */
#include "moviemaker/sound_track_merge.h"

#include <algorithm>

#include "foundation/audio/audio_formats.h"
#include "foundation/text/numbers_dates.h"
#include "moviemaker/time_splits.h"
#include "moviemaker/wave_format_compare.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

const std::string kMerge = "(TMovieMixAudioStreamPair.mergeAudioStreams) ";
const std::string kOneStream = "(doOneStream) ";
constexpr int64_t kReferenceUnitsPerSecond = 10000000;

// The sample index of a distance in reference units at the given rate: Round(d * rate / 10^7).
int64_t referenceUnitsToSamples(int64_t distance, uint32_t samplesPerSecond) {
  // The product is taken in 128 bits so that a long distance times the rate cannot overflow. At
  // 8000 samples per second, 1250 units give 1250 * 8000 / 10000000 = 1 sample.
  return roundDivHalfEven(__int128(distance) * samplesPerSecond, kReferenceUnitsPerSecond);
}

// The time `samples` (of all channels) after the sync time: Round(samples / channels / rate *
// 1000) milliseconds later.
TDateTime samplesAfter(TDateTime syncTime, int64_t samples, const WAVEFORMATEX& format) {
  // 4000 mono samples at 8000 per second give 500 ms. The count can be negative, for a stream that
  // ended before the sync time.
  const int64_t ms = roundDivHalfEven(__int128(samples) * 1000,
                                      __int128(format.nChannels) * format.nSamplesPerSec);
  return dateTimeForward(ms, syncTime);
}

}  // namespace

// Appends zero bytes for the given time and keeps what is already there. 500 ms of 16-bit mono at
// 8000 per second add 4000 samples, or 8000 bytes. Part samples are dropped: 1 ms at 11025 gives
// 11. A time of zero or less adds nothing, though the format is still checked.
void getPadding_mergeaudstream(const WAVEFORMATEX& format, int64_t milliseconds,
                               std::vector<uint8_t>& bytes) {
  const int64_t sampleBytes = int64_t(format.nChannels) * (format.wBitsPerSample / 8);
  if (sampleBytes < 1)
    throw Exception("(getPadding_mergeaudstream) The number of bytes per sample is less than 1.");
  if (milliseconds <= 0) return;
  const int64_t samples = int64_t(__int128(milliseconds) * format.nSamplesPerSec / 1000);
  bytes.insert(bytes.end(), size_t(sampleBytes * samples), 0);
}

// The sources are kept as plain pointers and must outlive the pair. Their formats have to match
// because both are summed into one array by the same index, which needs one rate and one sample
// width.
TMovieMixAudioStreamPair::TMovieMixAudioStreamPair(ISoundRecordSource* audioIn, TDateTime syncTime,
                                                   ISoundRecordSource* audioOut)
    : audioIn_(audioIn), audioOut_(audioOut), syncTime_(syncTime) {
  if (!audioIn || !audioOut)
    throw Exception("(TMovieMixAudioStreamPair.Create) Both audio streams are unassigned.");
  if (!moviemaker::isSameWaveFormat(audioIn->waveFormat(), audioOut->waveFormat()))
    throw Exception(
        "(TMovieMixAudioStreamPair.Create) The audio streams do not match.\r\n\r\n"
        "audio Stream1: " +
        moviemaker::waveFormatToString(audioIn->waveFormat()) +
        "\r\n\r\naudio Stream2: " + moviemaker::waveFormatToString(audioOut->waveFormat()));
  format_ = audioIn->waveFormat();
}

// A first-record time of 0 marks a store without records, so both must be 0 for there to be no
// sound.
bool TMovieMixAudioStreamPair::hasNoSound() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return audioIn_->firstRecordTime() == 0 && audioOut_->firstRecordTime() == 0;
}

TDateTime TMovieMixAudioStreamPair::getMinimumTimestamp() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const TDateTime a = audioIn_->firstRecordTime();
  const TDateTime b = audioOut_->firstRecordTime();
  if (a == 0 && b == 0)
    throw Exception("(getMinimumTimestamp) Minimum timestamp for all audio streams is zero.");
  // A 0 here means "no records" and must not win as the smaller value, or the timeline would start
  // in 1899. With 0 and 45000.5 the result is 45000.5.
  if (a == 0) return b;
  if (b == 0) return a;
  return std::min(a, b);
}

// Zero needs no special case here, since it loses to any later time.
TDateTime TMovieMixAudioStreamPair::getMaximumTimestamp() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return std::max(audioIn_->lastRecordTime(), audioOut_->lastRecordTime());
}

void TMovieMixAudioStreamPair::mergeAudioStreams(std::vector<uint8_t>* destination,
                                                 TDateTime& audioInEndTime,
                                                 TDateTime& audioOutEndTime, int32_t audioInPeak,
                                                 int32_t audioOutPeak) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!destination) throw Exception(kMerge + "The destination memory stream is unassigned.");
  audioInEndTime = 0;
  audioOutEndTime = 0;

  const TDateTime minT = getMinimumTimestamp();
  const TDateTime maxT = getMaximumTimestamp();
  const int64_t minRef = dateTimeToReferenceTime(minT);
  // The whole timeline is held in memory at once, so the span is limited before the array is sized
  // from it.
  const int64_t spanMs = diffMilliseconds(minT, maxT);
  if (spanMs > kMaximumSpanMs)
    throw Exception(kMerge + "The audio streams span more than 24 hours, from " +
                    formatDateAndTime(minT) + " to " + formatDateAndTime(maxT) + ".");

  if (format_.wBitsPerSample != 16) throw Exception(kMerge + "Only 16 bit samples are allowed.");
  if (format_.nChannels != 1) throw Exception(kMerge + "Only monoaural samples are allowed.");
  const int64_t rate = format_.nSamplesPerSec;
  // The division rounds up, so only a rate of 0 fails; even a rate of 1 gives 1.
  if ((rate + 999) / 1000 < 1)
    throw Exception(kMerge + "The samples per millisecond value is less than or equal to 0.");

  // Twice the span: the last records run on past the last record time.
  const int64_t spanSamples = (rate * spanMs * format_.nChannels + 999) / 1000;
  std::vector<int16_t> samples(size_t(2 * spanSamples), 0);

  int64_t maxEnd = 0;
  // Both calls use the same minT and array, so the second stream is added onto the first. maxEnd
  // keeps the later end of the two, while each return value is that stream's own end.
  int64_t endIn = doOneStream(audioIn_, audioInPeak, minT, samples, maxEnd);
  int64_t endOut = doOneStream(audioOut_, audioOutPeak, minT, samples, maxEnd);

  int64_t start = 0;
  // The mix begins after the sync time, so silence goes in front. With a lead of 250 ms at 8000
  // per second, 2000 zero samples are added and both ends move up by 2000.
  if (syncTime_ < minT) {
    const int64_t padMs = diffMilliseconds(syncTime_, minT);
    if (padMs > 0) {
      const size_t before = destination->size();
      getPadding_mergeaudstream(format_, padMs, *destination);
      // Dividing by 2 turns bytes into samples, which relies on the 16-bit mono checks above.
      const int64_t k = int64_t(destination->size() - before) / 2;
      endIn += k;
      endOut += k;
    }
  } else if (syncTime_ > minT) {
    // The mix begins before the sync time, so its front is left out. A sync time 1 s after minT at
    // 8000 per second makes start 8000, and both ends are reduced by it to count from the sync
    // time.
    const int64_t d = dateTimeToReferenceTime(syncTime_) - minRef;
    if (d < 0)
      throw Exception(kMerge +
                      "The synchronization timestamp is older than the globally minimum "
                      "timestamp when it is converted to reference time units.");
    start = referenceUnitsToSamples(d, format_.nSamplesPerSec);
    endIn -= start;
    endOut -= start;
  }
  if (start < 0) throw Exception(kMerge + "The starting destination sample index is negative.");
  if (start > int64_t(samples.size()) - 1)
    throw Exception(kMerge +
                    "The starting destination sample index is beyond the end of the destination "
                    "samples array.");

  // The second bound keeps the copy inside the array. If start lies beyond maxEnd, the count is
  // zero or less and nothing is written.
  const int64_t count = std::min(maxEnd - start + 1, int64_t(samples.size()) - start);
  if (count > 0) {
    const size_t at = destination->size();
    destination->resize(at + size_t(count) * 2);
    uint8_t* out = destination->data() + at;
    for (int64_t i = 0; i < count; ++i) {
      // Written low byte first whatever the machine's own order: -2 is 0xFFFE and becomes FE FF.
      const uint16_t v = uint16_t(samples[size_t(start + i)]);
      out[2 * i] = uint8_t(v & 0xFF);
      out[2 * i + 1] = uint8_t(v >> 8);
    }
  }

  // Both ends now count from the sync time: an end of 12000 at 8000 per second is 1500 ms after
  // it.
  audioInEndTime = samplesAfter(syncTime_, endIn, audioIn_->waveFormat());
  audioOutEndTime = samplesAfter(syncTime_, endOut, audioOut_->waveFormat());
}

// The silent case is handled apart because getMinimumTimestamp raises when neither store has a
// record. The video times matter only then; otherwise mergeAudioStreams does the work.
void TMovieMixAudioStreamPair::mergeAudioStreamsOrSilence(
    std::vector<uint8_t>* destination, TDateTime& audioInEndTime, TDateTime& audioOutEndTime,
    int32_t audioInPeak, int32_t audioOutPeak, TDateTime videoFirstTime, TDateTime videoLastTime,
    const std::function<void(const std::string&)>& addLogLine) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!hasNoSound()) {
    mergeAudioStreams(destination, audioInEndTime, audioOutEndTime, audioInPeak, audioOutPeak);
    return;
  }
  if (!destination) throw Exception(kMerge + "The destination memory stream is unassigned.");
  const size_t before = destination->size();
  getPadding_mergeaudstream(format_, diffMilliseconds(videoFirstTime, videoLastTime), *destination);
  const int64_t samples =
      int64_t(destination->size() - before) / bytesPerSample(format_) * format_.nChannels;
  // Derived from the bytes really added rather than the video span, so the rounding down in the
  // padding is carried into the end time, which both streams share.
  audioInEndTime = samplesAfter(syncTime_, samples, format_);
  audioOutEndTime = audioInEndTime;
  if (addLogLine) addLogLine(kSilentTrackLogLine);
}

// Adds one stream into the shared timeline and returns the index just past its last sample, or 0
// if no record held data. samples may grow, so the caller has to use its size after the call, not
// the one it allocated.
int64_t TMovieMixAudioStreamPair::doOneStream(ISoundRecordSource* reader, int32_t peak,
                                              TDateTime minT, std::vector<int16_t>& samples,
                                              int64_t& maxEnd) {
  if (peak < 0) throw Exception(kOneStream + "The absolute maximum sample volume is negative.");
  if (!reader) throw Exception(kOneStream + "The audio stream is not assigned.");
  if (samples.empty()) throw Exception(kOneStream + "The length of the destination array is zero.");

  const WAVEFORMATEX& format = reader->waveFormat();
  const int64_t minRef = dateTimeToReferenceTime(minT);
  // Samples per millisecond are rounded up before multiplying, so 44100 per second counts as 45
  // for each millisecond of tolerance.
  const int64_t gapSamples = int64_t((format.nSamplesPerSec + 999) / 1000) * kGapToleranceMs;
  const int32_t sampleBytes = bytesPerSample(format);

  reader->rewind();
  TSoundRecord record;
  bool first = true;
  int64_t previousEnd = 0;
  while (reader->readNextRecord(record)) {
    const TDateTime t = record.timestamp;
    if (t == 0) throw Exception(kOneStream + "The timestamp is 0.");
    if (t < minT)
      throw Exception(kOneStream + "The timestamp is older than the globally minimum timestamp.");
    // Skipped only after the time checks, so an empty record with a bad time still raises. It
    // moves neither previousEnd nor first.
    if (record.data.empty()) continue;

    const int64_t distance = dateTimeToReferenceTime(t) - minRef;
    if (distance < 0)
      throw Exception(kOneStream +
                      "The timestamp is older than the globally minimum timestamp when it is "
                      "converted to reference time units.");
    int64_t pos = referenceUnitsToSamples(distance, format.nSamplesPerSec);
    // The first record keeps its own place: previousEnd is still 0, and the gap rule would pull a
    // slightly later start back to the beginning. For later records, a position of 7900 after an
    // end of 8000 becomes 8000.
    if (!first) {
      // An overlap follows the previous record; a short hole closes; a long one stays.
      if (pos < previousEnd || pos - previousEnd < gapSamples) pos = previousEnd;
    }

    if (record.data.size() % size_t(sampleBytes) != 0)
      throw Exception(kOneStream +
                      "The number of bytes in the most recently read record is not a multiple of "
                      "the wave format sample size.");
    // Two bytes make one sample, as mergeAudioStreams lets only 16-bit mono through.
    const int64_t k = int64_t(record.data.size() / 2);
    // Records pushed on by overlaps can run past the span's estimate: the timeline grows.
    if (pos + k > int64_t(samples.size())) samples.resize(size_t(pos + k), 0);

    const uint8_t* in = record.data.data();
    for (int64_t i = 0; i < k; ++i) {
      // The bytes are joined as an unsigned value first and then read as signed, so FE FF becomes
      // 0xFFFE and then -2.
      const int32_t s = int16_t(uint16_t(in[2 * i] | (in[2 * i + 1] << 8)));
      int16_t& slot = samples[size_t(pos + i)];
      // With a peak given, a sample at the peak lands on kLevelTarget and one at half the peak on
      // half of it; a peak of 0 adds the sample unscaled. The 64-bit arithmetic leaves room for
      // the product and the sum.
      int64_t v = slot + (peak == 0 ? s : int64_t(kLevelTarget) * s / peak);
      // The limit is applied at each addition, so loud passages of two streams flatten at full
      // scale instead of wrapping to the opposite sign.
      slot = int16_t(std::clamp<int64_t>(v, -kFullScale, kFullScale));
    }
    previousEnd = pos + k;
    maxEnd = std::max(maxEnd, previousEnd);
    first = false;
  }
  return previousEnd;
}
