/*
 * Finds head shakes in a stream of gyro samples by looking for a regular oscillation on each axis.
 * A new sample goes to the front of a fixed-length history, so a growing index means going back in
 * time. The history is searched for crossings of the dead band, neighbouring crossings become half
 * waves, and these are tested for size, length and likeness. Each sample repeats the whole
 * analysis on both axes, which keep separate state, so a result holds only until the next sample.
 */
#include "headset/emo_gyro_headshake_detector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

constexpr int kTypeEmpty = 0;
constexpr int kTypeInside = 1;
constexpr int kTypeAbove = 2;
constexpr int kTypeBelow = 3;

// Both edges belong to the band: with threshold 5, the values 5 and -5 are inside, 6 is above and
// -6 is below.
int bandType(int32_t value, int threshold) {
  if (value < -threshold) return kTypeBelow;
  if (value > threshold) return kTypeAbove;
  return kTypeInside;
}

bool outsideAndOpposite(int a, int b) { return a != kTypeInside && b != kTypeInside && a != b; }

// The line's age against the newest crossing and the shape of the four half waves.
bool isHeadshake(const TDynamicZeroCrossingAnalysisRecArray& history,
                 const TDynamicIntegerArray& crossings, const TDynamicHalfWaveRecArray& halfWaves,
                 TDateTime lineTimestamp, int32_t minAmplitude) {
  if (crossings.empty()) throw Exception("(isHeadshake) Zero crossings array is empty.");
  // The search runs from the newest sample back, so the first slot holds the newest crossing, and
  // -1 there means none was found.
  if (crossings[0] < 0) return false;
  const TDateTime first = history[size_t(crossings[0])].timestamp;
  if (first == 0) throw Exception("(isHeadshake) First date found in pattern is zero.");
  // A line no newer than the crossing counts as age 0. An age of exactly 200 ms still passes, 201
  // does not.
  const int64_t age = lineTimestamp > first ? MilliSecondsBetween(lineTimestamp, first) : 0;
  if (age > HEADSHAKE_MAX_CROSSING_AGE_MS) return false;
  if (halfWaves.empty()) return false;
  std::vector<double> amplitudes, durations;
  for (const THalfWaveRec& w : halfWaves) {
    if (w.maxAbsAmplitude < minAmplitude) return false;
    amplitudes.push_back(w.maxAbsAmplitude);
  }
  for (const THalfWaveRec& w : halfWaves) {
    if (w.durationMS < HEADSHAKE_MIN_HALF_WAVE_MS) return false;
    durations.push_back(w.durationMS);
  }
  // Amplitudes 40, 60 and 80 are alike enough because 80/40 is exactly 2, while 81 against 40
  // fails at 2.025. Durations follow the same rule.
  return interValueRatioCheck_absreq(amplitudes, HEADSHAKE_AMPLITUDE_RATIO_LIMIT) &&
         interValueRatioCheck_absreq(durations, HEADSHAKE_DURATION_RATIO_LIMIT);
}

// The setters call this before they store, so a rejected value leaves the old minimum in place.
// Both ends, 7 and 200, are accepted.
void checkMinAmplitude(int32_t value, const char* setter) {
  if (value < HEADSHAKE_MIN_AMPLITUDE_LOWEST || value > HEADSHAKE_MIN_AMPLITUDE_HIGHEST)
    throw Exception(std::string("(TEmoGyroHeadshakeDetector.") + setter +
                    ") Invalid value: " + IntToStr(value));
}

}  // namespace

TDynamicIntegerArray buildOneZeroCrossingArray(const TDynamicZeroCrossingAnalysisRecArray& history,
                                               int threshold, int count) {
  if (threshold < 0)
    throw Exception(
        "(buildOneZeroCrossingArray) The threshold for zero crossing analysis is negative.");
  if (count < 2)
    throw Exception(
        "(buildOneZeroCrossingArray) The number of zero crossings requested for analysis is less "
        "than 2.");
  TDynamicIntegerArray crossings(size_t(count), -1);
  std::vector<int> window(3, kTypeEmpty);
  auto push = [&window](int type) {
    window.erase(window.begin());
    window.push_back(type);
  };
  // The newest sample is the starting point; it is not classified itself.
  int previous = kTypeInside;
  // The window is now empty, empty, inside. One change of type still leaves an empty entry, so the
  // earliest possible crossing is at index 2.
  push(previous);
  int found = 0;
  for (size_t i = 1; i < history.size() && found < count; ++i) {
    const int type = bandType(history[i].gyroDelta, threshold);
    // Runs of one type collapse into a single entry, so the window holds changes of type and not
    // neighbouring samples.
    if (type == previous) continue;
    push(type);
    // The index stored is that of the first sample beyond the band on the other side. With
    // threshold 5 and deltas 0, 8, 2, -9 from the newest back, the types are inside, above,
    // inside, below, and index 3 is stored.
    if (isZeroCrossing(window)) crossings[size_t(found++)] = int32_t(i);
    previous = type;
  }
  return crossings;
}

bool isZeroCrossing(const std::vector<int>& window) {
  if (window.size() != 3)
    throw Exception("(isZeroCrossing) The size of the zero crossing types array is not 3.");
  if (std::find(window.begin(), window.end(), kTypeEmpty) != window.end()) return false;
  // A pass through the band counts only if the signal leaves on the other side: above, inside,
  // below is a crossing, but above, inside, above is not. Without an inside entry in the middle,
  // the last two entries decide, which catches a jump straight across.
  if (window[1] == kTypeInside) return outsideAndOpposite(window[0], window[2]);
  return outsideAndOpposite(window[1], window[2]);
}

// The indices run back in time, so the start is the newer sample and the end the older one; the
// timestamp checks insist on the same order.
THalfWaveRec buildOneHalfWave(const TDynamicZeroCrossingAnalysisRecArray& history, int startIndex,
                              int endIndex) {
  if (endIndex < startIndex)
    throw Exception("(buildOneHalfWave) The end index is less than the start index.");
  if (endIndex == startIndex)
    throw Exception("(buildOneHalfWave) The end index is equal to the start index.");
  if (endIndex >= int(history.size()))
    throw Exception("(buildOneHalfWave) The end index is beyond the end of the history array.");
  if (startIndex < 0)
    throw Exception(
        "(buildOneHalfWave) The start index is before the beginning of the history "
        "array.");
  const TZeroCrossingAnalysisRec& first = history[size_t(startIndex)];
  const TZeroCrossingAnalysisRec& last = history[size_t(endIndex)];
  if (first.gyroDelta == 0)
    throw Exception("(buildOneHalfWave) The first value in the half wave period is zero.");
  if (first.timestamp == 0)
    throw Exception(
        "(buildOneHalfWave) The timestamp of the first value in the half wave period is 0.");
  if (last.timestamp == 0)
    throw Exception(
        "(buildOneHalfWave) The timestamp of the last value in the half wave period  is 0.");
  if (first.timestamp < last.timestamp)
    throw Exception(
        "(buildOneHalfWave) The timestamp of the first value in the half wave period is older "
        "than that of the last value.");
  if (first.timestamp == last.timestamp)
    throw Exception(
        "(buildOneHalfWave) The timestamp of the first value in the half wave period is equal to "
        "that of the last value.");
  THalfWaveRec wave;
  wave.durationMS = int32_t(MilliSecondsBetween(first.timestamp, last.timestamp));
  // Both ends are included, so neighbouring half waves share the sample at their common crossing.
  for (int i = startIndex; i <= endIndex; ++i) {
    const int32_t amplitude = std::abs(history[size_t(i)].gyroDelta);
    if (amplitude >= wave.maxAbsAmplitude) {  // the older sample wins a tie
      wave.maxAbsAmplitude = amplitude;
      wave.indexOfMax = i;
    }
  }
  return wave;
}

TDynamicHalfWaveRecArray buildOneHalfWaveArray(const TDynamicZeroCrossingAnalysisRecArray& history,
                                               const TDynamicIntegerArray& crossings) {
  if (crossings.size() < 2)
    throw Exception(
        "(buildOneHalfWaveArray) The length of the zero crossing indices array is less than 2.");
  TDynamicHalfWaveRecArray waves;
  // Five crossings give four waves. The list must be free of -1, which buildOneHalfWave rejects
  // with an exception.
  for (size_t k = 0; k + 1 < crossings.size(); ++k)
    waves.push_back(buildOneHalfWave(history, crossings[k], crossings[k + 1]));
  return waves;
}

bool interValueRatioCheck_absreq(const std::vector<double>& values, double limit) {
  if (limit < 0) throw Exception("(interValueRatioCheck_absreq) The limit ratio is negative.");
  if (limit == 0) throw Exception("(interValueRatioCheck_absreq) The limit ratio is zero.");
  if (values.empty()) return false;
  for (double v : values)
    if (v < 0) throw Exception("(interValueRatioCheck_absreq) A negative value was found.");
  for (size_t a = 0; a < values.size(); ++a) {
    for (size_t b = 0; b < values.size(); ++b) {
      if (a == b) continue;
      const double va = values[a], vb = values[b];
      double ratio;
      // Two zeros count as alike with ratio 0, which avoids dividing zero by zero.
      if (std::fabs(va) < HEADSHAKE_DEAD_BAND_X && std::fabs(vb) < 1e-9) {
        ratio = 0;
      } else {
        const double lo = std::min(va, vb), hi = std::max(va, vb);
        if (lo == 0) return false;  // a value against zero has no finite ratio
        ratio = hi / lo;
      }
      if (ratio > limit) return false;
    }
  }
  return true;
}

TEmoGyroHeadshakeDetector::TEmoGyroHeadshakeDetector() {
  for (Axis* axis : {&x_, &y_}) {
    // A full history from the start lets analyse drop the oldest record and add a new one without
    // checking the length. The zero deltas lie inside the dead band and cannot form crossings.
    axis->history.assign(HEADSHAKE_HISTORY_SIZE, TZeroCrossingAnalysisRec{});
    axis->crossings.assign(HEADSHAKE_ZERO_CROSSINGS, -1);
  }
  x_.minAmplitude = HEADSHAKE_DEFAULT_MIN_AMPLITUDE_X;
  y_.minAmplitude = HEADSHAKE_DEFAULT_MIN_AMPLITUDE_Y;
}

void TEmoGyroHeadshakeDetector::setHalfWaveAmplitudeMinVal_x(int32_t value) {
  checkMinAmplitude(value, "setHalfWaveAmplitudeMinVal_x");
  x_.minAmplitude = value;
}

void TEmoGyroHeadshakeDetector::setHalfWaveAmplitudeMinVal_y(int32_t value) {
  checkMinAmplitude(value, "setHalfWaveAmplitudeMinVal_y");
  y_.minAmplitude = value;
}

void TEmoGyroHeadshakeDetector::submitGyroSample(TDateTime timestamp, int32_t deltaX,
                                                 int32_t deltaY) {
  // The axes are judged independently, so both results can be true for the same sample.
  headshakeNO_ = analyse(x_, timestamp, deltaX, HEADSHAKE_DEAD_BAND_X);
  headshakeYES_ = analyse(y_, timestamp, deltaY, HEADSHAKE_DEAD_BAND_Y);
}

bool TEmoGyroHeadshakeDetector::analyse(Axis& axis, TDateTime timestamp, int32_t delta,
                                        int threshold) {
  // The old results go first, so an exception during the analysis does not leave them beside the
  // changed history.
  axis.crossings.clear();
  axis.halfWaves.clear();
  axis.history.pop_back();
  axis.history.insert(axis.history.begin(), TZeroCrossingAnalysisRec{timestamp, delta});
  axis.crossings = buildOneZeroCrossingArray(axis.history, threshold, HEADSHAKE_ZERO_CROSSINGS);
  // Too few crossings leave -1 in the list. The half waves then stay empty, and isHeadshake
  // answers false instead of an exception being raised.
  if (std::find(axis.crossings.begin(), axis.crossings.end(), -1) == axis.crossings.end())
    axis.halfWaves = buildOneHalfWaveArray(axis.history, axis.crossings);
  return isHeadshake(axis.history, axis.crossings, axis.halfWaves, timestamp, axis.minAmplitude);
}

std::string TEmoGyroHeadshakeDetector::debugText(const Axis& axis) {
  std::string text = "crossings:";
  for (int32_t i : axis.crossings) text += " " + IntToStr(i);
  text += "; half waves:";
  for (const THalfWaveRec& w : axis.halfWaves)
    text += " " + IntToStr(w.maxAbsAmplitude) + "/" + IntToStr(w.durationMS) + "ms";
  return text;
}

std::string TEmoGyroHeadshakeDetector::getDebugTextX() const { return debugText(x_); }
std::string TEmoGyroHeadshakeDetector::getDebugTextY() const { return debugText(y_); }
