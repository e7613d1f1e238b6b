#pragma once
// What the gyro calibration helper shows to others: its records (the history of smoothed gyro
// deltas, one calibration measurement, the calibration details of a calibration sequence), the
// zones of the head position, the zone-change record it posts with message 1226, the helper's
// interface, and the two texts of the calibration details. Records and texts are plain values of
// any thread; the helper's interface is for the GUI thread only; a zone record is immutable once
// made and read only by the window that received it. Nothing here reads a clock.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/messaging/message_numbers.h"
#include "foundation/messaging/posted_objects.h"
#include "plat/types.h"
#include "rtl/datetime.h"

class TDurationBasedMovAvg;

// Zone types (their texts come from zoneTypeToStringEnum).
inline constexpr uint8_t GYRO_ZONE_NONE = 0;
inline constexpr uint8_t GYRO_ZONE_LEFT = 1;
inline constexpr uint8_t GYRO_ZONE_CENTER = 2;
inline constexpr uint8_t GYRO_ZONE_RIGHT = 3;

// Calibration types: the five measured steps of a calibration sequence, then the two computed
// slots. The slot of a type is its number minus 1.
inline constexpr int GYRO_CALIBRATE_NONE = 0;
inline constexpr int GYRO_CALIBRATE_START = 1;
inline constexpr int GYRO_CALIBRATE_LEFT = 2;
inline constexpr int GYRO_CALIBRATE_RET_FROM_LEFT = 3;
inline constexpr int GYRO_CALIBRATE_RIGHT = 4;
inline constexpr int GYRO_CALIBRATE_RET_FROM_RIGHT = 5;
inline constexpr int GYRO_CALIBRATE_HALF_WIDTH = 6;
inline constexpr int GYRO_CALIBRATE_CENTER_DRIFT = 7;
inline constexpr int GYRO_CALIBRATION_SLOTS = 7;

// Axes of a calibration measurement.
inline constexpr int GYRO_AXIS_X = 0;
inline constexpr int GYRO_AXIS_Y = 1;

struct TGyroCalibrateHistRec {
  bool assigned = false;
  TDateTime timestamp = 0;
  double smoothedX = 0;
  double smoothedY = 0;
};
using TDynamicGyroCalibrateHistRecArray = std::vector<TGyroCalibrateHistRec>;

struct TGyroCalibrateMeasurementRec {
  TDateTime timestamp = 0;
  double VirtX = 0;
  double VirtY = 0;
  double durMovAvgX = 0;
  double durMovAvgY = 0;
};

struct TGyroCalibrationDetailsRec {
  std::array<TGyroCalibrateMeasurementRec, GYRO_CALIBRATION_SLOTS> measurements{};
  bool synthetic = false;

  // The slot of a calibration type (1 to 7); no range check.
  TGyroCalibrateMeasurementRec& slot(int calibrationType) {
    return measurements[size_t(calibrationType - 1)];
  }
  const TGyroCalibrateMeasurementRec& slot(int calibrationType) const {
    return measurements[size_t(calibrationType - 1)];
  }
};

// "[%15d] - VirtX/Y(%5.2f, %5.2f), durMovAvgX/Y(%5.2f, %5.2f)", the timestamp in milliseconds.
std::string gyroCalibrateMeasurementToString(const TGyroCalibrateMeasurementRec& measurement);
// The heading line, then one line per slot from LEFT to CENTER DRIFT, joined by CR LF.
std::string gyroCalibrationDetailsToString(const TGyroCalibrationDetailsRec& details);

class IEmoGyroZoneEntered : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IEmoGyroZoneEntered, "{CBED0C94-6C89-4931-B571-03E73133EB8C}")
  virtual TDateTime getTimestamp() = 0;
  virtual uint8_t getZoneType() = 0;
  virtual TGyroCalibrationDetailsRec getCalibrationDetails() = 0;
};

class TEmoGyroZoneEntered : public TPostMessageUserData, public virtual IEmoGyroZoneEntered {
 public:
  RTL_CLASS_NAME(TEmoGyroZoneEntered, TPostMessageUserData)
  // A timestamp of 0 or the zone none raises.
  TEmoGyroZoneEntered(uint8_t zoneType, const TGyroCalibrationDetailsRec& details,
                      TDateTime timestamp);
  TDateTime getTimestamp() override { return timestamp_; }
  uint8_t getZoneType() override { return zoneType_; }
  TGyroCalibrationDetailsRec getCalibrationDetails() override { return details_; }

 protected:
  ~TEmoGyroZoneEntered() override = default;

 private:
  TDateTime timestamp_;
  uint8_t zoneType_;
  TGyroCalibrationDetailsRec details_;
};

class IEmotivCalibrateGyroHelper : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IEmotivCalibrateGyroHelper, "{A1F7858D-2837-4AFE-8BB1-FC3387CC936B}")
  virtual double getVirtualCursorX() = 0;
  virtual double getVirtualCursorY() = 0;
  // The helper's own moving averages (not owned by the caller).
  virtual TDurationBasedMovAvg* getDurMovAvgX() = 0;
  virtual TDurationBasedMovAvg* getDurMovAvgY() = 0;
  virtual TGyroCalibrationDetailsRec getCalibrationDetails() = 0;
  virtual bool getIsValid() = 0;
  virtual void setIsValid(bool value) = 0;
  virtual bool getIsActive() = 0;
  virtual void setActive(bool value) = 0;
  virtual void setCurrentZone(uint8_t zone) = 0;
  virtual uint8_t getCurrentZone() = 0;
  virtual bool getAutoCalibrate() = 0;
  virtual void setAutoCalibrate(bool value) = 0;
  virtual bool getAttenuateX() = 0;
  virtual void setAttenuateX(bool value) = 0;
  virtual double getAttenuateCenterX() = 0;
  virtual void setAttenuateCenterX(double value) = 0;
  virtual double getAttenuateLogBaseX() = 0;
  virtual void setAttenuateLogBaseX(double value) = 0;
  virtual bool getAttenuateY() = 0;
  virtual void setAttenuateY(bool value) = 0;
  virtual double getAttenuateCenterY() = 0;
  virtual void setAttenuateCenterY(double value) = 0;
  virtual double getAttenuateLogBaseY() = 0;
  virtual void setAttenuateLogBaseY(double value) = 0;
  virtual void setCenterOfGravityX(bool value) = 0;
  virtual bool getCenterOfGravityX() = 0;
  virtual void setCenterOfGravityY(bool value) = 0;
  virtual bool getCenterOfGravityY() = 0;
  virtual bool getCenterOfGravityByPowerX() = 0;
  virtual void setCenterOfGravityByPowerX(bool value) = 0;
  virtual bool getCenterOfGravityByPowerY() = 0;
  virtual void setCenterOfGravityByPowerY(bool value) = 0;
  virtual double getCenterOfGravityRateX_percent() = 0;
  virtual void setCenterOfGravityRateX_percent(double value) = 0;
  virtual double getCenterOfGravityRateY_percent() = 0;
  virtual void setCenterOfGravityRateY_percent(double value) = 0;
  virtual double getCenterOfGravityZoneX() = 0;
  virtual void setCenterOfGravityZoneX(double value) = 0;
  virtual double getCenterOfGravityZoneY() = 0;
  virtual void setCenterOfGravityZoneY(double value) = 0;
  virtual void resetVirtualCursor() = 0;
  virtual void resetCalibrationDetails() = 0;
  virtual void resetMaxAmplitudes() = 0;
  virtual double getHalfMoveThresholdX() = 0;
  virtual void setHalfMoveThresholdX(double value) = 0;
  virtual void updateOneCalibrationMeasurement(int calibrationType, int axis) = 0;
  virtual void subscribeToZoneChanges(HWND window, const std::string& subscriberName) = 0;
  virtual void unsubscribeFromZoneChanges(HWND window) = 0;
};
