/*
 * Integrates gyro deltas into a position between -1 and 1 and converts that position to and from
 * pixels. A delta enters through update, directly or by way of updateCursor, becomes a step in
 * calcCursorDeltaPercent, and getPixelCoordinate reads the result. The last timestamp doubles as a
 * state flag: 0 means that the next delta only sets the time base.
 */
#include "headset/virtual_cursor.h"

#include <cmath>

#include "foundation/stats/statistics.h"
#include "foundation/text/numbers_dates.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

TVirtualCursor::TVirtualCursor(double constantK, double centerValue, double headSnapThreshold)
    : constantK_(constantK), centerValue_(centerValue), headSnapThreshold_(headSnapThreshold) {
  if (constantK < 0) throw Exception("(TVirtualCursor.Create) The constant K is less than 0.");
  if (centerValue < 0)
    throw Exception("(TVirtualCursor.Create) The center value for compression is less than 0.");
  if (headSnapThreshold < 0 && headSnapThreshold != DEFAULT_HEADSNAP_MAGNITUDE)
    throw Exception(
        "(TVirtualCursor.Create) The threshold for detecting calibration requests via a head snap "
        "is less than 0 and was not the default headsnap magnitude.");
}

double TVirtualCursor::calcCursorDeltaPercent(double gyroDelta, TDateTime timestamp) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The constructor accepts a K of 0, so such a cursor can exist, but its first step raises here.
  if (constantK_ <= 0.0001)
    throw Exception("(calcCursorDeltaPercent) The scale constant K is unreasonably small: " +
                    FloatToStr(constantK_));
  if (timestamp < lastTimestamp_)
    throw Exception(
        "(calcCursorDeltaPercent) The timestamps used in calculating the duration between Emotiv "
        "state object events are out of sequence.");
  return double(compressAroundCenterValue(centerValue_, gyroDelta, compressionLogBase_)) *
         constantK_ / 100.0;
}

void TVirtualCursor::update(double gyroDelta, TDateTime timestamp, bool& headSnap) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  headSnap = false;
  if (lastTimestamp_ != 0) {
    // The product is negative only when delta and position have opposite signs, so a cursor at
    // exactly 0 cannot snap. With threshold 50 and position 0.4, a delta of -60 snaps while +60 is
    // an ordinary step.
    if (headSnapThreshold_ > DEFAULT_HEADSNAP_MAGNITUDE &&
        std::fabs(gyroDelta) >= headSnapThreshold_ && gyroDelta * position_ < 0) {
      headSnap = true;
      reset();
    } else {
      position_ = rangeLimit(position_ + calcCursorDeltaPercent(gyroDelta, timestamp), -1, 1);
    }
  }
  // Also runs after a snap, replacing the 0 that reset stored, so the next delta already moves the
  // cursor from the centre.
  lastTimestamp_ = timestamp;
}

int32_t TVirtualCursor::getPixelCoordinate(int32_t low, int32_t range) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return int32_t(std::nearbyint(((position_ + 1) / 2) * range + low));
}

void TVirtualCursor::setVirtualCursorToCoordinate(int32_t low, int32_t range, int32_t pixel) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (pixel < low)
    throw Exception(
        "(TVirtualCursor.setVirtualCursorToCoordinate) The pixel coordinate is below the range "
        "given.");
  // Compared in 64 bits because low + range may exceed int32_t.
  if (int64_t(pixel) > int64_t(low) + range) pixel = low + range;
  if (isVirtuallyZero(range))
    throw Exception("(TVirtualCursor.setVirtualCursorToCoordinate) The range is virtually zero.");
  // Inverse of getPixelCoordinate: with low 100 and range 200, pixel 250 gives 2 * 150 / 200 - 1 =
  // 0.5.
  position_ = 2.0 * double(pixel - low) / double(range) - 1;
}

void TVirtualCursor::reset() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  position_ = 0;
  lastTimestamp_ = 0;
}

void TEmotivCursorAxisX::updateCursor(const IPtr<IEmoGyroLine>& line, bool& headSnap) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!line)
    throw Exception("(TEmotivCursorAxisX.updateCursor) The Emotiv state object is unassigned.");
  TEmoGyroFields fields;
  line->getGyroFields(fields);
  update(fields.deltaX, line->getTimeStamp(), headSnap);
}
