#pragma once
// The head-shake detectors the headset event processor holds: an abstract base with a buffer of
// five event slots, its counters and two virtual operations (the value a gyro line gives the
// detector and the detection threshold), and the two detectors: "no" measures the side-to-side
// delta (X) against 35.0, "yes" the up-and-down delta (Y) against 7.0. Nothing feeds them lines
// yet; they hold their configuration.
//
// Any thread that owns the object; it has no lock. Creating the base class itself raises.
#include <array>
#include <cstdint>
#include <memory>

#include "headset/emo_lines.h"
#include "rtl/datetime.h"

inline constexpr int HEADSHAKE_DETECTOR_BUFFER_SLOTS = 5;
inline constexpr double HEADSHAKE_NO_THRESHOLD = 35.0;
inline constexpr double HEADSHAKE_YES_THRESHOLD = 7.0;

// One entry of a detector's event buffer.
struct THeadshakeDetectorObj {
  TDateTime timestamp = 0;
  double value = 0;
};

class TEmotivHeadshakeDetector {
 public:
  // Raises "(TEmotivHeadshakeDetector.Create) This class contains abstract methods. Create one of
  // the derived classes instead.".
  TEmotivHeadshakeDetector();
  virtual ~TEmotivHeadshakeDetector();
  TEmotivHeadshakeDetector(const TEmotivHeadshakeDetector&) = delete;
  TEmotivHeadshakeDetector& operator=(const TEmotivHeadshakeDetector&) = delete;

  // The counters and values to 0.
  void reset();
  // Slot 0: the value of a gyro line this detector measures. Slot 1: the detection threshold.
  // The base's own (never reached: it cannot be made) raise the abstract-class error.
  virtual double measuredValue(const IPtr<IEmoGyroLine>& line);
  virtual double threshold();

  // The slots (empty: nullptr).
  const THeadshakeDetectorObj* slot(int index) const { return slots_.at(size_t(index)).get(); }
  int occupiedSlots() const;
  // Puts an entry into a slot (the one there before goes).
  void putSlot(int index, const THeadshakeDetectorObj& entry);

  // What reset sets to 0.
  int32_t crossings() const { return crossings_; }
  int32_t halfWaves() const { return halfWaves_; }
  int32_t samples() const { return samples_; }
  int32_t lastSign() const { return lastSign_; }
  int32_t detections() const { return detections_; }
  double lastValue() const { return lastValue_; }
  double peakValue() const { return peakValue_; }
  // What only the constructor sets to 0.
  TDateTime lastCrossingTime() const { return lastCrossingTime_; }
  TDateTime lastDetectionTime() const { return lastDetectionTime_; }
  int32_t nextSlot() const { return nextSlot_; }

 protected:
  struct Derived {};
  // The derived classes' way in.
  explicit TEmotivHeadshakeDetector(Derived);

 private:
  std::array<std::unique_ptr<THeadshakeDetectorObj>, HEADSHAKE_DETECTOR_BUFFER_SLOTS> slots_;
  int32_t crossings_ = 0, halfWaves_ = 0, samples_ = 0, lastSign_ = 0, detections_ = 0;
  double lastValue_ = 0, peakValue_ = 0;
  TDateTime lastCrossingTime_ = 0, lastDetectionTime_ = 0;
  int32_t nextSlot_ = 0;
};

class TEmotivHeadshakeNoDetector : public TEmotivHeadshakeDetector {
 public:
  TEmotivHeadshakeNoDetector() : TEmotivHeadshakeDetector(Derived{}) {}
  // The first delta (X). A nil line raises.
  double measuredValue(const IPtr<IEmoGyroLine>& line) override;
  double threshold() override { return HEADSHAKE_NO_THRESHOLD; }
};

class TEmotivHeadshakeYesDetector : public TEmotivHeadshakeDetector {
 public:
  TEmotivHeadshakeYesDetector() : TEmotivHeadshakeDetector(Derived{}) {}
  // The second delta (Y). A nil line raises.
  double measuredValue(const IPtr<IEmoGyroLine>& line) override;
  double threshold() override { return HEADSHAKE_YES_THRESHOLD; }
};
