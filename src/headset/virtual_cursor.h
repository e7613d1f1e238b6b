#pragma once
// The simple virtual cursor: one axis, -1 to +1, that integrates gyro deltas with a logarithmic
// compression around a centre value, optionally resetting itself on a head snap (a large delta
// pointing away from the cursor's side), and maps itself to and from a pixel range.
// TEmotivCursorAxisX feeds it with the X deltas of gyro lines. A plain object of one thread (the
// GUI thread that owns the gyro menu); it reads no clock (the timestamps come with the deltas).
// Bad arguments raise Exception with the designed texts.
#include <cstdint>

#include "headset/emo_lines.h"
#include "plat/thread_checker.h"
#include "rtl/datetime.h"

// The head-snap threshold that switches head-snap detection off.
inline constexpr double DEFAULT_HEADSNAP_MAGNITUDE = -1;

class TVirtualCursor {
 public:
  // K >= 0, centre >= 0; a negative threshold other than DEFAULT_HEADSNAP_MAGNITUDE raises.
  TVirtualCursor(double constantK, double centerValue, double headSnapThreshold);
  virtual ~TVirtualCursor() = default;

  // The first update after a reset only stores the timestamp. Then: a head snap (reported in
  // headSnap) resets the cursor; otherwise the compressed delta times K / 100 moves it, clamped.
  // A timestamp older than the last one raises.
  void update(double gyroDelta, TDateTime timestamp, bool& headSnap);
  // Round(((position + 1) / 2) * range + low).
  int32_t getPixelCoordinate(int32_t low, int32_t range) const;
  // Puts the cursor on a pixel of low..low + range (beyond the top: the top).
  void setVirtualCursorToCoordinate(int32_t low, int32_t range, int32_t pixel);
  // Position and last timestamp to 0.
  void reset();
  double getPosition() const { return position_; }

  double getConstantK() const { return constantK_; }
  void setConstantK(double value) { constantK_ = value; }
  double getCenterValue() const { return centerValue_; }
  void setCenterValue(double value) { centerValue_ = value; }
  double getCompressionLogBase() const { return compressionLogBase_; }
  void setCompressionLogBase(double value) { compressionLogBase_ = value; }
  double getHeadSnapThreshold() const { return headSnapThreshold_; }

 private:
  // The step of one delta, in cursor units.
  double calcCursorDeltaPercent(double gyroDelta, TDateTime timestamp) const;

  double position_ = 0;
  double constantK_;
  double centerValue_;
  double headSnapThreshold_;
  double compressionLogBase_ = 0;
  TDateTime lastTimestamp_ = 0;

 protected:
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};

class TEmotivCursorAxisX : public TVirtualCursor {
 public:
  using TVirtualCursor::TVirtualCursor;
  // The line's X delta at the line's timestamp; a nil line raises.
  void updateCursor(const IPtr<IEmoGyroLine>& line, bool& headSnap);
};
