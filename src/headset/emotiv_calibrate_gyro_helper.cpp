/*
 * Turns posted gyro lines into a virtual cursor, a zone and zone-change notices. Each line passes
 * from the window procedure to handleGyroLine, which feeds the averages, the history and the peak
 * records even before calibration; cursor and zone follow only while isValid_ is set. Calibration
 * reads those peaks and the history through updateOneCalibrationMeasurement and fills the slots of
 * details_, from which setIsValid derives the scales moveCursor uses. The timer pulls on the same
 * cursor between lines. The functions at the end create, activate and shut down the one shared
 * helper.
 */
#include "headset/emotiv_calibrate_gyro_helper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/logs/component_log.h"
#include "foundation/messaging/application_closing.h"
#include "foundation/stats/duration_based_averages.h"
#include "foundation/stats/statistics.h"
#include "foundation/text/enumeration_texts.h"
#include "foundation/text/numbers_dates.h"
#include "headset/emotiv_indicator_support.h"
#include "plat/windows.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/timer.h"

namespace {

constexpr const char* HELPER_NAME = "TEmotivCalibrateGyroHelper";

// No lock guards these two globals, so they belong to the GUI thread, like the helper itself.
IPtr<IEmotivCalibrateGyroHelper> globalHelper;
bool globalObjectsInitialized = false;

// Whether the cursor lies in the zone whose calibrated end is `end` (27 % of the turn from it,
// or beyond). An end of 0 (not calibrated) holds no zone.
bool isInZone(double cursor, double end) {
  return !isVirtuallyZero(end) && withinXPercentOrGreater_abs(cursor, end, GYRO_ZONE_PERCENT);
}

// Any axis other than X reads as Y, so callers check the axis first, as
// updateOneCalibrationMeasurement does.
double axisValue(const TGyroCalibrateHistRec& rec, int axis) {
  return axis == GYRO_AXIS_X ? rec.smoothedX : rec.smoothedY;
}

}  // namespace

// The history gets its full length here, filled with unassigned entries, because handleGyroLine
// rotates it in place and writes to index 0 without ever growing it.
TEmotivCalibrateGyroHelper::TEmotivCalibrateGyroHelper()
    : TPostMessageUserData(HELPER_NAME),
      history_(GYRO_HISTORY_SIZE),
      smoothedX_(std::make_unique<TDurationBasedMovAvg>(GYRO_SMOOTHING_WINDOW_MS, 100)),
      smoothedY_(std::make_unique<TDurationBasedMovAvg>(GYRO_SMOOTHING_WINDOW_MS, 100)),
      subscribers_(std::make_unique<TSubscriberForms>(HELPER_NAME)) {
  // The handler captures this, so the window must not deliver messages once the object is gone;
  // the destructor takes care of that on either path.
  window_ = AllocateHWnd([this](TMessage& m) { wndProc(m); });
  timer_ = std::make_unique<TTimer>(nullptr);
  timer_->SetName(std::string(HELPER_NAME) + "_timer");
  // Stays off until setActive has subscribed successfully, so no pull runs on an inactive helper.
  timer_->SetEnabled(false);
  timer_->SetInterval(GYRO_CENTER_OF_GRAVITY_INTERVAL_MS);
  timer_->OnTimer = [this](TObject*) { centerOfGravityTick(); };
}

TEmotivCalibrateGyroHelper::~TEmotivCalibrateGyroHelper() {
  if (owner_.calledOnValidThread()) {
    // Unsubscribing comes before the window is destroyed, so that the publisher no longer holds a
    // handle that is about to vanish.
    if (active_ && publisher_) publisher_->unsubscribe(window_);
    timer_.reset();
    DeallocateHWnd(window_);
  } else {
    // Freed elsewhere: the window must never call into this object again; it stays with the
    // default procedure until its thread ends.
    SetWindowProc(window_, nullptr);
    timer_.release();  // a timer belongs to its thread: left to it
  }
}

void TEmotivCalibrateGyroHelper::wndProc(TMessage& message) {
  // Every message gets the result 1 and none is passed on to a default procedure; only gyro lines
  // cause any work.
  message.Result = 1;
  if (message.Msg == WM_EMO_LINE) WMEmoPublishLine(message);
}

void TEmotivCalibrateGyroHelper::WMEmoPublishLine(TMessage& message) {
  // The posted object is taken before the closing check, so obj owns it on the early return too.
  const IPtr<IPostMessageUserData> obj = takePostedObject(
      message, WM_EMO_LINE,
      "(TEmotivCalibrateGyroHelper.WMEmoPublishLine) The message data object posted to us was "
      "unassigned.");
  if (isApplicationClosing()) return;
  IPtr<IEmoGyroLine> line;
  // Posted objects without the gyro interface are dropped silently.
  if (Supports<IEmoGyroLine>(obj.get(), line)) handleGyroLine(*line);
}

void TEmotivCalibrateGyroHelper::handleGyroLine(IEmoGyroLine& line) {
  TEmoGyroFields fields;
  line.getGyroFields(fields);
  const TDateTime timestamp = line.getTimeStamp();
  const TDateTime now = Now();

  // The limit itself does not count as movement: a raw delta of 7 leaves the time alone, 8 or -8
  // renews it. One axis is enough, so nodding also keeps the X cursor from being pulled.
  if (std::abs(fields.deltaX) > GYRO_SIGNIFICANT_MOVE ||
      std::abs(fields.deltaY) > GYRO_SIGNIFICANT_MOVE)
    lastMovementTime_ = now;
  // Stays false until a first significant move has been seen. After a move at 1000 ms, a line
  // handled at 1300 ms still finds the head moving and one at 1301 ms finds it still. The flag
  // changes only when a line arrives; the timer merely reads it.
  headStill_ =
      lastMovementTime_ > 0 && signedDiffMilliseconds(lastMovementTime_, now) > GYRO_HEAD_STILL_MS;

  // The averages run on the line's own timestamp, while the stillness test above runs on the clock
  // at handling time.
  smoothedX_->addValue(fields.deltaX, timestamp, true);
  smoothedY_->addValue(fields.deltaY, timestamp, true);
  const double smoothedX = smoothedX_->getMovingAverage();
  const double smoothedY = smoothedY_->getMovingAverage();

  // Shifts every entry one place back and brings the oldest to the front, where it is overwritten:
  // [a, b, c] becomes [c, a, b], then [new, a, b]. Index 0 is thus the newest sample and higher
  // indexes are older, an order sumValuesAroundMaxAmplitudePeak depends on.
  std::rotate(history_.rbegin(), history_.rbegin() + 1, history_.rend());
  history_[0] = TGyroCalibrateHistRec{true, timestamp, smoothedX, smoothedY};

  // Holds the cursor as it was before this line moves it. The timestamp is the key by which the
  // peak is later found again in the history, so both records must carry the same value.
  const TGyroCalibrateMeasurementRec snapshot{timestamp, cursorX_, cursorY_, smoothedX, smoothedY};
  // The strict comparison keeps the earlier of two equal peaks. X and Y peak independently, so
  // their records may come from different lines.
  if (std::fabs(smoothedX) > std::fabs(maxAmplitudeX_.durMovAvgX)) maxAmplitudeX_ = snapshot;
  if (std::fabs(smoothedY) > std::fabs(maxAmplitudeY_.durMovAvgY)) maxAmplitudeY_ = snapshot;

  // Without an accepted calibration the line has still served the averages, history and peaks,
  // which is what a calibration run needs.
  if (!isValid_) return;
  moveCursor(fields.deltaX, fields.deltaY);
  updateZone(timestamp);
}

// Adds one raw delta per axis, scaled by the inverse of the half width. With a half width of 400
// the scale is 0.0025, so a delta of 20 moves the cursor by 0.05; from 0.98 it stops at 1 instead
// of reaching 1.03. Attenuation, when on, compresses and rounds the delta before scaling.
void TEmotivCalibrateGyroHelper::moveCursor(int32_t deltaX, int32_t deltaY) {
  auto step = [](double cursor, int32_t delta, const AxisSettings& axis, double scale) {
    double d = delta;
    if (axis.attenuate)
      d = std::nearbyint(
          double(compressAroundCenterValue(axis.attenuateCenter, d, axis.attenuateLogBase)));
    return rangeLimit(cursor + d * scale, -1, 1);
  };
  cursorX_ = step(cursorX_, deltaX, x_, scaleX_);
  cursorY_ = step(cursorY_, deltaY, y_, scaleY_);
}

// Classifies cursor X only; Y has no zones. A change is recorded and posted, and the method
// returns, so auto-calibration can happen at the earliest on a later line in the same zone.
void TEmotivCalibrateGyroHelper::updateZone(TDateTime lineTimestamp) {
  const double leftEnd = details_.slot(GYRO_CALIBRATE_LEFT).VirtX;
  const double rightEnd = details_.slot(GYRO_CALIBRATE_RIGHT).VirtX;
  uint8_t zone = GYRO_ZONE_CENTER;
  if (isInZone(cursorX_, leftEnd))
    zone = GYRO_ZONE_LEFT;
  else if (isInZone(cursorX_, rightEnd))
    zone = GYRO_ZONE_RIGHT;

  if (zone != currentZone_) {
    // The new state is stored before the notice goes out. Clearing autoCalibratedZone_ allows one
    // fresh auto-calibration for this stay.
    currentZone_ = zone;
    zoneEnteredTime_ = Now();
    autoCalibratedZone_ = GYRO_ZONE_NONE;
    const IPtr<IEmoGyroZoneEntered> entered(new TEmoGyroZoneEntered(zone, details_, lineTimestamp));
    subscribers_->doNotifySubscribers(WM_EMO_GYRO_ZONE_ENTERED, entered);
    return;
  }
  // Snaps the cursor to the calibrated end after a long enough stay in an outer zone: a cursor
  // resting at -0.8 in the left zone for 501 ms becomes -1, which removes accumulated drift. The
  // centre is left out because it has no end to snap to.
  if (autoCalibrate_ && autoCalibratedZone_ != zone && zoneEnteredTime_ > 0 &&
      signedDiffMilliseconds(zoneEnteredTime_, Now()) > GYRO_AUTO_CALIBRATE_MS &&
      (zone == GYRO_ZONE_LEFT || zone == GYRO_ZONE_RIGHT)) {
    cursorX_ = zone == GYRO_ZONE_LEFT ? leftEnd : rightEnd;
    postComponentDiagnosticMessage("Auto-calibration occurred for zone: " + zoneTypeToStringEnum(zone),
                                   HELPER_NAME);
    // Either of these two values blocks a second snap during the same stay; only a zone change
    // arms it again.
    zoneEnteredTime_ = 0;
    autoCalibratedZone_ = zone;
  }
}

void TEmotivCalibrateGyroHelper::centerOfGravityTick() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  pullAxis(cursorX_, x_);
  pullAxis(cursorY_, y_);
}

void TEmotivCalibrateGyroHelper::pullAxis(double& cursor, const AxisSettings& axis) {
  if (!axis.centerOfGravity || !headStill_ || std::fabs(cursor) > axis.centerOfGravityZone ||
      isVirtuallyZero(cursor))
    return;
  double step = axis.centerOfGravityRatePercent / 100.0;
  // Makes the pull weak far out and strong near the centre: at 0.5 the divisor is 50^1.1, about
  // 74, giving a step near 0.000135 at rate 1, while at 0.01 it is 1 and the full 0.01 applies.
  // The virtually-zero test above keeps the divisor from becoming 0.
  if (axis.centerOfGravityByPower) step /= std::pow(std::fabs(cursor) * 100.0, 1.1);
  // Clamping at 0 stops a large step from carrying the cursor across the centre, where it would
  // swing from side to side.
  cursor = cursor > 0 ? std::max(cursor - step, 0.0) : std::min(cursor + step, 0.0);
}

// --- calibration ---

double TEmotivCalibrateGyroHelper::sumValuesAroundMaxAmplitudePeak(
    const TGyroCalibrateMeasurementRec& peak, int axis) const {
  // The match is by exact timestamp. A peak that more than 499 later samples have pushed out of
  // the history can't be found, so a step must be measured soon after its turn.
  const auto found = std::find_if(history_.begin(), history_.end(), [&](const auto& rec) {
    return rec.timestamp == peak.timestamp;
  });
  if (found == history_.end())
    throw Exception(
        "(sumValuesAroundMaxAmplitudePeak) Unable to find the IEmoGyroLine object that is tied to "
        "the maximum amplitude record.");
  // A match on an entry that no line has filled is refused.
  if (!found->assigned)
    throw Exception("(sumValuesAroundMaxAmplitudePeak) The history array appears to be corrupt.");
  const size_t peakIndex = size_t(found - history_.begin());
  double sum = 0;
  // Walks from the peak towards older samples, the peak included, and stops at the first one below
  // the minimum. With 2, 6, 9, 7, 3 from newest to oldest and the peak at 9, this loop adds 9 and
  // 7, the next adds 6, and the result is 22. The sign is kept, so opposite turns give opposite
  // sums.
  for (size_t i = peakIndex; i < history_.size(); ++i) {
    if (!history_[i].assigned) break;
    const double v = axisValue(history_[i], axis);
    if (std::fabs(v) < GYRO_PEAK_SUM_MIN_ABS) break;
    sum += v;
  }
  // Walks from the peak's neighbour towards newer samples. The decrement inside the condition lets
  // the unsigned index end at 0 without wrapping. Entries fill from the front, so an unassigned
  // one here is an error, whereas on the older side it just marks the end.
  for (size_t i = peakIndex; i-- > 0;) {
    if (!history_[i].assigned)
      throw Exception(
          "(sumValuesAroundMaxAmplitudePeak) Unassigned IEmoGyroLine object found in the History "
          "array in the wrong place.");
    const double v = axisValue(history_[i], axis);
    if (std::fabs(v) < GYRO_PEAK_SUM_MIN_ABS) break;
    sum += v;
  }
  return sum;
}

void TEmotivCalibrateGyroHelper::updateOneCalibrationMeasurement(int calibrationType, int axis) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  if (calibrationType == GYRO_CALIBRATE_NONE)
    throw Exception(
        "(TEmotivCalibrateGyroHelper.updateOneCalibrationMeasurement) Invalid calbration type: "
        "(none)");
  // The half-width and drift slots are not measured; setIsValid computes them from the steps
  // accepted here.
  if (calibrationType < GYRO_CALIBRATE_START || calibrationType > GYRO_CALIBRATE_RET_FROM_RIGHT)
    throw Exception("(showCalibrateGyroForm_child) Invalid calibration type.");
  if (axis != GYRO_AXIS_X && axis != GYRO_AXIS_Y)
    throw Exception("(doUpdateOneMeasurement) Invalid axis calibration type.");
  const TGyroCalibrateMeasurementRec& peak = axis == GYRO_AXIS_X ? maxAmplitudeX_ : maxAmplitudeY_;
  // Computed before the slot is touched, so a peak that can't be found leaves the earlier
  // measurement intact.
  const double sum = sumValuesAroundMaxAmplitudePeak(peak, axis);
  // The other axis's measurement of the same step stays: both axes share the slots.
  TGyroCalibrateMeasurementRec& slot = details_.slot(calibrationType);
  // Timestamp and virtual position are shared by both axes, so the axis measured last sets them.
  slot.timestamp = peak.timestamp;
  // An end of 0 switches its zone off in isInZone until setIsValid puts -1 and 1 back.
  slot.VirtX = 0;
  slot.VirtY = 0;
  (axis == GYRO_AXIS_X ? slot.durMovAvgX : slot.durMovAvgY) = sum;
  if (axis == GYRO_AXIS_Y &&
      (calibrationType == GYRO_CALIBRATE_LEFT || calibrationType == GYRO_CALIBRATE_RIGHT))
    measuredY_ = true;
}

void TEmotivCalibrateGyroHelper::setIsValid(bool value) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  // Averages the magnitudes of two steps, so opposite signs don't cancel: left -380 and right 420
  // give 400, not 20.
  auto halfOf = [&](int a, int b, double TGyroCalibrateMeasurementRec::*field) {
    return (std::fabs(details_.slot(a).*field) + std::fabs(details_.slot(b).*field)) / 2;
  };
  using M = TGyroCalibrateMeasurementRec;
  const double halfWidthX = halfOf(GYRO_CALIBRATE_LEFT, GYRO_CALIBRATE_RIGHT, &M::durMovAvgX);
  const double halfWidthY = halfOf(GYRO_CALIBRATE_LEFT, GYRO_CALIBRATE_RIGHT, &M::durMovAvgY);
  // Both refusals come before the first write. They apply only when accepting; passing false still
  // recomputes the derived slots and scales.
  if (value && isVirtuallyZero(halfWidthX))
    throw Exception(
        "(TEmotivCalibrateGyroHelper.setIsValid) The sum of the delta Gyro values for the X axis "
        "is near or at zero.");
  if (value && measuredY_ && isVirtuallyZero(halfWidthY))
    throw Exception(
        "(TEmotivCalibrateGyroHelper.setIsValid) The sum of the delta Gyro values for the Y axis "
        "is near or at zero.");
  TGyroCalibrateMeasurementRec& halfWidth = details_.slot(GYRO_CALIBRATE_HALF_WIDTH);
  halfWidth.durMovAvgX = halfWidthX;
  halfWidth.durMovAvgY = halfWidthY;
  TGyroCalibrateMeasurementRec& drift = details_.slot(GYRO_CALIBRATE_CENTER_DRIFT);
  drift.durMovAvgX = halfOf(GYRO_CALIBRATE_RET_FROM_LEFT, GYRO_CALIBRATE_RET_FROM_RIGHT, &M::durMovAvgX);
  drift.durMovAvgY = halfOf(GYRO_CALIBRATE_RET_FROM_LEFT, GYRO_CALIBRATE_RET_FROM_RIGHT, &M::durMovAvgY);
  // An axis without a turn does not move.
  scaleX_ = isVirtuallyZero(halfWidthX) ? 0 : 1 / halfWidthX;
  scaleY_ = isVirtuallyZero(halfWidthY) ? 0 : 1 / halfWidthY;
  // The cursor range is normalised, so the ends are fixed at -1 and 1 whatever the measured width;
  // the width acts through the scale alone.
  details_.slot(GYRO_CALIBRATE_START).VirtX = 0;
  details_.slot(GYRO_CALIBRATE_LEFT).VirtX = -1;
  details_.slot(GYRO_CALIBRATE_RIGHT).VirtX = 1;
  isValid_ = value;
  postComponentDiagnosticMessage(gyroCalibrationDetailsToString(details_), HELPER_NAME);
}

void TEmotivCalibrateGyroHelper::setHalfMoveThresholdX(double value) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  // Also guards the division below, since the scales are the inverse of this value.
  if (value < VIRTUALLY_ZERO_TOLERANCE)
    throw Exception(
        "(TEmotivCalibrateGyroHelper.setHalfMoveThresholdX) The threshold is close to or below "
        "zero.");
  details_ = TGyroCalibrationDetailsRec{};
  measuredY_ = false;
  // Fills the slots as if both turns had measured exactly this value: 400 gives left -400, right
  // 400 and a scale of 0.0025 on both axes. A later setIsValid(true) derives the same half width
  // and scales from them.
  TGyroCalibrateMeasurementRec& halfWidth = details_.slot(GYRO_CALIBRATE_HALF_WIDTH);
  halfWidth.durMovAvgX = halfWidth.durMovAvgY = value;
  TGyroCalibrateMeasurementRec& left = details_.slot(GYRO_CALIBRATE_LEFT);
  left.durMovAvgX = left.durMovAvgY = -value;
  TGyroCalibrateMeasurementRec& right = details_.slot(GYRO_CALIBRATE_RIGHT);
  right.durMovAvgX = right.durMovAvgY = value;
  scaleX_ = scaleY_ = 1 / value;
  details_.slot(GYRO_CALIBRATE_START).VirtX = 0;
  left.VirtX = -1;
  right.VirtX = 1;
  // The text does not show the synthetic flag, so the prefix tells this calibration from a
  // measured one.
  postComponentDiagnosticMessage("<SYNTHETIC> " + gyroCalibrationDetailsToString(details_),
                                 HELPER_NAME);
  details_.synthetic = true;
}

double TEmotivCalibrateGyroHelper::getHalfMoveThresholdX() {
  return details_.slot(GYRO_CALIBRATE_HALF_WIDTH).durMovAvgX;
}

void TEmotivCalibrateGyroHelper::resetVirtualCursor() {
  cursorX_ = 0;
  cursorY_ = 0;
}

// Clears the slots and the Y flag only; the scales and isValid_ keep their values.
void TEmotivCalibrateGyroHelper::resetCalibrationDetails() {
  details_ = TGyroCalibrationDetailsRec{};
  measuredY_ = false;
}

// Peaks only ever grow, so they need clearing before each calibration step, or a stronger earlier
// turn would be measured again.
void TEmotivCalibrateGyroHelper::resetMaxAmplitudes() {
  maxAmplitudeX_ = TGyroCalibrateMeasurementRec{};
  maxAmplitudeY_ = TGyroCalibrateMeasurementRec{};
}

// --- activation and subscribers ---

void TEmotivCalibrateGyroHelper::setActive(bool value) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  if (!value || isApplicationClosing()) {
    deactivate();
    return;
  }
  IPtr<IEmoStatePublisher> publisher = getGlobalEmoStatePublisher();
  if (!publisher)
    throw Exception(
        "(TEmotivCalibrateGyroHelper.setActive ) The global EmoStatePublisher object is "
        "unassigned.");
  // Stored even when already active, so a repeated call refreshes the reference without
  // subscribing twice.
  publisher_ = publisher;
  if (active_) return;
  publisher_->subscribe(window_, HELPER_NAME);
  // If the worker can't be started, the subscription is undone and the exception passed on,
  // leaving the helper inactive with its timer off.
  try {
    publisher_->getWorkerThread(0);
  } catch (...) {
    publisher_->unsubscribe(window_);
    throw;
  }
  timer_->SetEnabled(true);
  active_ = true;
}

// Harmless when already inactive, which lets setActive(false) and notifyShutdown both call it
// freely.
void TEmotivCalibrateGyroHelper::deactivate() {
  if (!active_) return;
  timer_->SetEnabled(false);
  if (publisher_) publisher_->unsubscribe(window_);
  active_ = false;
}

void TEmotivCalibrateGyroHelper::notifyShutdown() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  // Must precede the release of publisher_, which it needs for unsubscribing.
  deactivate();
  publisher_.reset();
  // Refilled with blank entries rather than emptied, since handleGyroLine relies on the fixed
  // length.
  history_.assign(GYRO_HISTORY_SIZE, TGyroCalibrateHistRec{});
}

// Nothing here posts the present zone; a new subscriber that needs it at once asks getCurrentZone.
void TEmotivCalibrateGyroHelper::subscribeToZoneChanges(HWND window,
                                                        const std::string& subscriberName) {
  subscribers_->subscribe(window, subscriberName, WM_EMO_GYRO_ZONE_ENTERED);
}

void TEmotivCalibrateGyroHelper::unsubscribeFromZoneChanges(HWND window) {
  subscribers_->unsubscribe(window, WM_EMO_GYRO_ZONE_ENTERED);
}

// --- settings ---

void TEmotivCalibrateGyroHelper::setRatePercent(double& rate, double value, const char* axisName) {
  // The axis name serves only the message text. Both bounds are accepted: 0 gives no pull, 100
  // gives a step of 1, which centres any cursor in one tick unless the power rule is on.
  const std::string prefix = std::string("(TEmotivCalibrateGyroHelper.setCenterOfGravityRate") +
                             axisName + "_percent) ";
  if (value < 0) throw Exception(prefix + "The rate is negative.");
  if (value > 100)
    throw Exception(prefix + "The rate is not in the range of 0 - 100: " + FloatToStr(value));
  rate = value;
}

void TEmotivCalibrateGyroHelper::setCenterOfGravityRateX_percent(double value) {
  setRatePercent(x_.centerOfGravityRatePercent, value, "X");
}
void TEmotivCalibrateGyroHelper::setCenterOfGravityRateY_percent(double value) {
  setRatePercent(y_.centerOfGravityRatePercent, value, "Y");
}

double TEmotivCalibrateGyroHelper::getVirtualCursorX() { return cursorX_; }
double TEmotivCalibrateGyroHelper::getVirtualCursorY() { return cursorY_; }
// The helper keeps ownership; the pointer is good only while the helper lives.
TDurationBasedMovAvg* TEmotivCalibrateGyroHelper::getDurMovAvgX() { return smoothedX_.get(); }
TDurationBasedMovAvg* TEmotivCalibrateGyroHelper::getDurMovAvgY() { return smoothedY_.get(); }
TGyroCalibrationDetailsRec TEmotivCalibrateGyroHelper::getCalibrationDetails() { return details_; }
bool TEmotivCalibrateGyroHelper::getIsValid() { return isValid_; }
bool TEmotivCalibrateGyroHelper::getIsActive() { return active_; }
// Posts no notice itself. If the zone computed for the next valid line differs from this value,
// updateZone reports a change.
void TEmotivCalibrateGyroHelper::setCurrentZone(uint8_t zone) { currentZone_ = zone; }
uint8_t TEmotivCalibrateGyroHelper::getCurrentZone() { return currentZone_; }
bool TEmotivCalibrateGyroHelper::getAutoCalibrate() { return autoCalibrate_; }
void TEmotivCalibrateGyroHelper::setAutoCalibrate(bool value) { autoCalibrate_ = value; }
bool TEmotivCalibrateGyroHelper::getAttenuateX() { return x_.attenuate; }
void TEmotivCalibrateGyroHelper::setAttenuateX(bool value) { x_.attenuate = value; }
double TEmotivCalibrateGyroHelper::getAttenuateCenterX() { return x_.attenuateCenter; }
void TEmotivCalibrateGyroHelper::setAttenuateCenterX(double value) { x_.attenuateCenter = value; }
double TEmotivCalibrateGyroHelper::getAttenuateLogBaseX() { return x_.attenuateLogBase; }
void TEmotivCalibrateGyroHelper::setAttenuateLogBaseX(double value) { x_.attenuateLogBase = value; }
bool TEmotivCalibrateGyroHelper::getAttenuateY() { return y_.attenuate; }
void TEmotivCalibrateGyroHelper::setAttenuateY(bool value) { y_.attenuate = value; }
double TEmotivCalibrateGyroHelper::getAttenuateCenterY() { return y_.attenuateCenter; }
void TEmotivCalibrateGyroHelper::setAttenuateCenterY(double value) { y_.attenuateCenter = value; }
double TEmotivCalibrateGyroHelper::getAttenuateLogBaseY() { return y_.attenuateLogBase; }
void TEmotivCalibrateGyroHelper::setAttenuateLogBaseY(double value) { y_.attenuateLogBase = value; }
void TEmotivCalibrateGyroHelper::setCenterOfGravityX(bool value) { x_.centerOfGravity = value; }
bool TEmotivCalibrateGyroHelper::getCenterOfGravityX() { return x_.centerOfGravity; }
void TEmotivCalibrateGyroHelper::setCenterOfGravityY(bool value) { y_.centerOfGravity = value; }
bool TEmotivCalibrateGyroHelper::getCenterOfGravityY() { return y_.centerOfGravity; }
bool TEmotivCalibrateGyroHelper::getCenterOfGravityByPowerX() { return x_.centerOfGravityByPower; }
void TEmotivCalibrateGyroHelper::setCenterOfGravityByPowerX(bool value) {
  x_.centerOfGravityByPower = value;
}
bool TEmotivCalibrateGyroHelper::getCenterOfGravityByPowerY() { return y_.centerOfGravityByPower; }
void TEmotivCalibrateGyroHelper::setCenterOfGravityByPowerY(bool value) {
  y_.centerOfGravityByPower = value;
}
double TEmotivCalibrateGyroHelper::getCenterOfGravityRateX_percent() {
  return x_.centerOfGravityRatePercent;
}
double TEmotivCalibrateGyroHelper::getCenterOfGravityRateY_percent() {
  return y_.centerOfGravityRatePercent;
}
double TEmotivCalibrateGyroHelper::getCenterOfGravityZoneX() { return x_.centerOfGravityZone; }
// Stored without a range check. It is the largest distance from the centre at which the pull
// works: with 0.7 a cursor at 0.8 stays put, and 1 covers the whole range.
void TEmotivCalibrateGyroHelper::setCenterOfGravityZoneX(double value) {
  x_.centerOfGravityZone = value;
}
double TEmotivCalibrateGyroHelper::getCenterOfGravityZoneY() { return y_.centerOfGravityZone; }
void TEmotivCalibrateGyroHelper::setCenterOfGravityZoneY(double value) {
  y_.centerOfGravityZone = value;
}

// --- the process-wide objects ---

IPtr<IEmotivCalibrateGyroHelper> getGlobalEmotivCalibrateGyroHelper() {
  // The window and timer belong to the thread making this first call, so it has to be the GUI
  // thread.
  if (!globalHelper) globalHelper = IPtr<IEmotivCalibrateGyroHelper>(new TEmotivCalibrateGyroHelper());
  return globalHelper;
}

void initializeGlobalEmotivObjects() {
  if (globalObjectsInitialized) return;
  getGlobalEmoStatePublisher();
  getGlobalEmotivCalibrateGyroHelper()->setActive(true);
  initializeGlobalEmotivIndicatorSupport();
  // Set last, so that an exception in any step leaves it false and a later call tries again.
  globalObjectsInitialized = true;
}

void finalizeGlobalEmotivObjects() {
  finalizeGlobalEmotivIndicatorSupport();
  if (globalHelper) {
    // Moved to a local first, so the global is already empty while the shutdown runs and the
    // helper lives at least until the block ends. The explicit shutdown matters because other
    // holders may keep the object alive longer.
    IPtr<IEmotivCalibrateGyroHelper> helper = std::move(globalHelper);
    globalHelper.reset();
    IPtr<IShutdownNotification> shutdown;
    if (Supports<IShutdownNotification>(helper.get(), shutdown)) shutdown->notifyShutdown();
  }
  // Comes after the helper's shutdown, which still has to unsubscribe from the publisher.
  finalizeGlobalEmoStatePublisher();
  globalObjectsInitialized = false;
}
