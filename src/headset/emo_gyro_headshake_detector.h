#pragma once
// The head-shake detector: recognises a head shake ("no", an oscillation of the gyro X deltas)
// and a nod ("yes", the same on Y) by a zero-crossing analysis of the last 500 gyro samples of
// each axis: the last five crossings of a dead band around zero cut the signal into four half
// waves, accepted when they are large enough, long enough, alike and recent. It belongs to one
// headset worker thread and is used only there; it has no lock and never blocks. Errors raise
// Exception with the designed texts.
#include <cstdint>
#include <string>
#include <vector>

#include "rtl/datetime.h"

struct TZeroCrossingAnalysisRec {
  TDateTime timestamp = 0;
  int32_t gyroDelta = 0;
};
using TDynamicZeroCrossingAnalysisRecArray = std::vector<TZeroCrossingAnalysisRec>;

struct THalfWaveRec {
  int32_t maxAbsAmplitude = 0;
  int32_t indexOfMax = -1;  // in the history
  int32_t durationMS = 0;
};
using TDynamicHalfWaveRecArray = std::vector<THalfWaveRec>;
using TDynamicIntegerArray = std::vector<int32_t>;

inline constexpr int HEADSHAKE_HISTORY_SIZE = 500;
inline constexpr int HEADSHAKE_DEAD_BAND_X = 5;
inline constexpr int HEADSHAKE_DEAD_BAND_Y = 5;
inline constexpr int HEADSHAKE_ZERO_CROSSINGS = 5;
inline constexpr int HEADSHAKE_MIN_HALF_WAVE_MS = 100;
inline constexpr double HEADSHAKE_AMPLITUDE_RATIO_LIMIT = 2.0;
inline constexpr double HEADSHAKE_DURATION_RATIO_LIMIT = 2.0;
inline constexpr int HEADSHAKE_MAX_CROSSING_AGE_MS = 200;
inline constexpr int HEADSHAKE_DEFAULT_MIN_AMPLITUDE_X = 37;
inline constexpr int HEADSHAKE_DEFAULT_MIN_AMPLITUDE_Y = 30;
inline constexpr int HEADSHAKE_MIN_AMPLITUDE_LOWEST = 7;
inline constexpr int HEADSHAKE_MIN_AMPLITUDE_HIGHEST = 200;

class TEmoGyroHeadshakeDetector {
 public:
  TEmoGyroHeadshakeDetector();

  // One gyro sample (the gyro line's timestamp and deltas): analyses both axes and sets both
  // results. The gyro line's own entry point hands its fields here.
  void submitGyroSample(TDateTime timestamp, int32_t deltaX, int32_t deltaY);

  bool isHeadshakeNO() const { return headshakeNO_; }
  bool isHeadshakeYES() const { return headshakeYES_; }

  int32_t getHalfWaveAmplitudeMinVal_x() const { return x_.minAmplitude; }
  int32_t getHalfWaveAmplitudeMinVal_y() const { return y_.minAmplitude; }
  void setHalfWaveAmplitudeMinVal_x(int32_t value);  // 7 to 200
  void setHalfWaveAmplitudeMinVal_y(int32_t value);

  // The last analysis of an axis: its crossing indices and half waves.
  std::string getDebugTextX() const;
  std::string getDebugTextY() const;
  const TDynamicIntegerArray& zeroCrossingsX() const { return x_.crossings; }
  const TDynamicHalfWaveRecArray& halfWavesX() const { return x_.halfWaves; }

 private:
  struct Axis {
    TDynamicZeroCrossingAnalysisRecArray history;
    TDynamicIntegerArray crossings;
    TDynamicHalfWaveRecArray halfWaves;
    int32_t minAmplitude = 0;
  };
  static bool analyse(Axis& axis, TDateTime timestamp, int32_t delta, int threshold);
  static std::string debugText(const Axis& axis);

  Axis x_, y_;
  bool headshakeNO_ = false;
  bool headshakeYES_ = false;
};

// The steps of the analysis, for the detector and its tests.

// The history indices (from 1, index 0 is never classified) of the first `count` crossings of
// the band [-threshold, threshold]; -1 where none was found.
TDynamicIntegerArray buildOneZeroCrossingArray(const TDynamicZeroCrossingAnalysisRecArray& history,
                                               int threshold, int count);
// A window of three band types (0 empty, 1 inside, 2 above, 3 below), oldest first.
bool isZeroCrossing(const std::vector<int>& window);
THalfWaveRec buildOneHalfWave(const TDynamicZeroCrossingAnalysisRecArray& history, int startIndex,
                              int endIndex);
TDynamicHalfWaveRecArray buildOneHalfWaveArray(const TDynamicZeroCrossingAnalysisRecArray& history,
                                               const TDynamicIntegerArray& crossings);
// Every ordered pair of distinct values within the ratio limit; an empty list fails.
bool interValueRatioCheck_absreq(const std::vector<double>& values, double limit);
