#pragma once
// The gyro calibration helper: one process-wide object that subscribes a hidden window of its
// own to the EmoState publisher, smooths the gyro deltas of the gyro lines (500 ms moving
// averages), keeps a history of the last 500 smoothed samples, learns from a calibration
// sequence how far a full head turn left and right goes, integrates the deltas into a virtual
// cursor (X and Y, -1 to +1), pulls the cursor back to the centre while the head is still (a
// 100 ms timer), sorts the cursor X into the zones left, centre and right (27 % of the
// calibrated turn), re-calibrates itself after 500 ms in an outer zone, and posts a
// TEmoGyroZoneEntered with message 1226 to its own subscribers whenever the zone changes.
// Threads: the GUI thread only (owner thread, checked): the lines arrive as posted messages on
// its window, the zone records leave as posted messages, the timer ticks on the GUI thread.
// Time comes only from plat's clock (Now). It never calls the engine and never blocks.
#include <memory>
#include <string>

#include "foundation/messaging/subscriber_forms.h"
#include "foundation/messaging/window_messages.h"
#include "headset/emo_state_publisher.h"
#include "headset/emotiv_calibrate_gyro_helper_interfaces.h"
#include "plat/thread_checker.h"

class TDurationBasedMovAvg;
class TTimer;

inline constexpr int GYRO_HISTORY_SIZE = 500;
inline constexpr int GYRO_SMOOTHING_WINDOW_MS = 500;
inline constexpr int GYRO_SIGNIFICANT_MOVE = 7;
inline constexpr int GYRO_HEAD_STILL_MS = 300;
inline constexpr double GYRO_ZONE_PERCENT = 27;
inline constexpr int GYRO_AUTO_CALIBRATE_MS = 500;
inline constexpr int GYRO_CENTER_OF_GRAVITY_INTERVAL_MS = 100;
inline constexpr double GYRO_PEAK_SUM_MIN_ABS = 5;

class TEmotivCalibrateGyroHelper : public TPostMessageUserData,
                                   public virtual IEmotivCalibrateGyroHelper,
                                   public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TEmotivCalibrateGyroHelper, TPostMessageUserData)
  // Inactive, with its hidden window and its (disabled) timer made on the calling thread.
  TEmotivCalibrateGyroHelper();

  double getVirtualCursorX() override;
  double getVirtualCursorY() override;
  TDurationBasedMovAvg* getDurMovAvgX() override;
  TDurationBasedMovAvg* getDurMovAvgY() override;
  TGyroCalibrationDetailsRec getCalibrationDetails() override;
  bool getIsValid() override;
  // Derives HALF WIDTH and CENTER DRIFT and the scales. Accepting (true) refuses an axis in use
  // whose half width is virtually zero: X always (it places the zones), Y once a LEFT or RIGHT
  // measurement was taken for it; an unused Y gets scale 0. A refusal changes nothing.
  void setIsValid(bool value) override;
  bool getIsActive() override;
  // True: subscribes to the global publisher and starts the worker of engine 0 and the timer.
  // False (and any value while the application closes): the reverse.
  void setActive(bool value) override;
  void setCurrentZone(uint8_t zone) override;
  uint8_t getCurrentZone() override;
  bool getAutoCalibrate() override;
  void setAutoCalibrate(bool value) override;
  bool getAttenuateX() override;
  void setAttenuateX(bool value) override;
  double getAttenuateCenterX() override;
  void setAttenuateCenterX(double value) override;
  double getAttenuateLogBaseX() override;
  void setAttenuateLogBaseX(double value) override;
  bool getAttenuateY() override;
  void setAttenuateY(bool value) override;
  double getAttenuateCenterY() override;
  void setAttenuateCenterY(double value) override;
  double getAttenuateLogBaseY() override;
  void setAttenuateLogBaseY(double value) override;
  void setCenterOfGravityX(bool value) override;
  bool getCenterOfGravityX() override;
  void setCenterOfGravityY(bool value) override;
  bool getCenterOfGravityY() override;
  bool getCenterOfGravityByPowerX() override;
  void setCenterOfGravityByPowerX(bool value) override;
  bool getCenterOfGravityByPowerY() override;
  void setCenterOfGravityByPowerY(bool value) override;
  double getCenterOfGravityRateX_percent() override;
  // 0 to 100.
  void setCenterOfGravityRateX_percent(double value) override;
  double getCenterOfGravityRateY_percent() override;
  void setCenterOfGravityRateY_percent(double value) override;
  double getCenterOfGravityZoneX() override;
  void setCenterOfGravityZoneX(double value) override;
  double getCenterOfGravityZoneY() override;
  void setCenterOfGravityZoneY(double value) override;
  void resetVirtualCursor() override;
  void resetCalibrationDetails() override;
  void resetMaxAmplitudes() override;
  double getHalfMoveThresholdX() override;
  // The synthetic calibration: a turn of x either way; is valid stays as it is.
  void setHalfMoveThresholdX(double value) override;
  // Measures one step of the calibration sequence (types 1 to 5) on one axis from the peak of
  // that axis's max-amplitude record.
  void updateOneCalibrationMeasurement(int calibrationType, int axis) override;
  void subscribeToZoneChanges(HWND window, const std::string& subscriberName) override;
  void unsubscribeFromZoneChanges(HWND window) override;

  // Deactivates, lets the publisher go and clears the history.
  void notifyShutdown() override;

  HWND getWindowHandle() const { return window_; }
  bool isHeadStill() const { return headStill_; }
  TGyroCalibrateMeasurementRec getMaxAmplitudeX() const { return maxAmplitudeX_; }
  TGyroCalibrateMeasurementRec getMaxAmplitudeY() const { return maxAmplitudeY_; }
  const TDynamicGyroCalibrateHistRecArray& history() const { return history_; }
  // One pull towards the centre, as the timer does it.
  void centerOfGravityTick();

 protected:
  // Stops the timer and destroys the window (on the owner thread).
  ~TEmotivCalibrateGyroHelper() override;

 private:
  struct AxisSettings {
    bool attenuate = false;
    double attenuateLogBase = 2.54;
    double attenuateCenter = 58;
    bool centerOfGravity = false;
    bool centerOfGravityByPower = false;
    double centerOfGravityRatePercent = 1;
    double centerOfGravityZone = 0.7;
  };

  void wndProc(TMessage& message);
  void WMEmoPublishLine(TMessage& message);
  void handleGyroLine(IEmoGyroLine& line);
  // Cursor, zone and auto-calibration of one line (is valid set).
  void moveCursor(int32_t deltaX, int32_t deltaY);
  void updateZone(TDateTime lineTimestamp);
  void pullAxis(double& cursor, const AxisSettings& axis);
  double sumValuesAroundMaxAmplitudePeak(const TGyroCalibrateMeasurementRec& peak, int axis) const;
  void setRatePercent(double& rate, double value, const char* axisName);
  void deactivate();

  plat::ThreadChecker owner_;
  TDynamicGyroCalibrateHistRecArray history_;
  std::unique_ptr<TDurationBasedMovAvg> smoothedX_;
  std::unique_ptr<TDurationBasedMovAvg> smoothedY_;
  TDateTime lastMovementTime_ = 0;
  bool headStill_ = false;
  double cursorX_ = 0;
  double cursorY_ = 0;
  double scaleX_ = 0;
  double scaleY_ = 0;
  AxisSettings x_;
  AxisSettings y_;
  TGyroCalibrationDetailsRec details_;
  bool measuredY_ = false;  // a LEFT or RIGHT measurement was taken for Y
  TGyroCalibrateMeasurementRec maxAmplitudeX_;
  TGyroCalibrateMeasurementRec maxAmplitudeY_;
  bool isValid_ = false;
  uint8_t currentZone_ = GYRO_ZONE_NONE;
  TDateTime zoneEnteredTime_ = 0;
  bool autoCalibrate_ = true;
  uint8_t autoCalibratedZone_ = GYRO_ZONE_NONE;
  bool active_ = false;
  IPtr<IEmoStatePublisher> publisher_;
  HWND window_ = 0;
  std::unique_ptr<TSubscriberForms> subscribers_;
  std::unique_ptr<TTimer> timer_;
};

// The process-wide helper, made (inactive) on first use. GUI thread.
IPtr<IEmotivCalibrateGyroHelper> getGlobalEmotivCalibrateGyroHelper();
// Once per process: the publisher, then the helper, activated, then the indicator support. A
// second call does nothing.
void initializeGlobalEmotivObjects();
// The end of a program or a test: shuts the indicator support and the helper down and lets them
// go, then the publisher; a later initializeGlobalEmotivObjects starts afresh.
void finalizeGlobalEmotivObjects();
