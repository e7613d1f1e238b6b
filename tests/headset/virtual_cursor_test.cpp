/*
 * Checks a cursor that adds up head movements into a position from -1 to 1 and turns that position
 * into pixels and back. Each update takes a delta and a time: the first after creation or a reset
 * only stores the time, and later ones add the compressed delta times K / 100, clamped at both
 * ends. Times may not run backwards between updates. A strong movement against the side the cursor
 * is on puts it back to the centre and sets the snap flag. The X-axis cursor does the same with
 * the deltas and times taken from gyro lines.
 */
#include "headset/virtual_cursor.h"

#include <gtest/gtest.h>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/stats/statistics.h"
#include "gyro_test_support.h"

namespace {

// A fixed day plus milliseconds, so the times do not depend on any clock.
TDateTime at(int64_t ms) { return IncMilliSecond(46000.0, ms); }

TEST(VirtualCursor, CreationRefusesNegativeConstants) {
  EXPECT_EQ(raisedMessage([] { TVirtualCursor(-0.1, 10, 5); }),
            "(TVirtualCursor.Create) The constant K is less than 0.");
  EXPECT_EQ(raisedMessage([] { TVirtualCursor(1, -1, 5); }),
            "(TVirtualCursor.Create) The center value for compression is less than 0.");
  EXPECT_EQ(raisedMessage([] { TVirtualCursor(1, 10, -2); }),
            "(TVirtualCursor.Create) The threshold for detecting calibration requests via a head "
            "snap is less than 0 and was not the default headsnap magnitude.");
  // Zero is allowed for K and the centre, and the default magnitude is accepted as the value that
  // turns head snaps off.
  EXPECT_NO_THROW(TVirtualCursor(0, 0, DEFAULT_HEADSNAP_MAGNITUDE));
}

TEST(VirtualCursor, IntegratesCompressedDeltasAfterTheFirstAndClamps) {
  TVirtualCursor cursor(2, 10, DEFAULT_HEADSNAP_MAGNITUDE);
  // Starts as true to show that update writes the flag even when there is no snap.
  bool snap = true;
  cursor.update(30, at(0), snap);  // the first only stores its time
  EXPECT_FALSE(snap);
  EXPECT_EQ(cursor.getPosition(), 0);
  cursor.update(30, at(16), snap);
  // The time between updates is checked for order but does not scale the step. Uncompressed, it
  // would be 30 * 2 / 100 = 0.6.
  const double step = double(compressAroundCenterValue(10, 30, 0)) * 2 / 100;
  EXPECT_DOUBLE_EQ(cursor.getPosition(), step);
  EXPECT_LT(step, 30 * 2 / 100.0);  // compressed above the centre
  // The new base applies to later deltas only; the step already added stays as it was.
  cursor.setCompressionLogBase(10);
  cursor.update(-5, at(32), snap);
  EXPECT_DOUBLE_EQ(cursor.getPosition(),
                   step + double(compressAroundCenterValue(10, -5, 10)) * 2 / 100);
  for (int i = 0; i < 200; ++i) cursor.update(400, at(48 + i), snap);
  EXPECT_EQ(cursor.getPosition(), 1);
  EXPECT_FALSE(snap);  // head snaps are off
  // The loop before ended at 247 ms, so 300 keeps the times rising.
  for (int i = 0; i < 400; ++i) cursor.update(-400, at(300 + i), snap);
  EXPECT_EQ(cursor.getPosition(), -1);

  EXPECT_EQ(raisedMessage([&] { cursor.update(1, at(10), snap); }),
            "(calcCursorDeltaPercent) The timestamps used in calculating the duration between "
            "Emotiv state object events are out of sequence.");
  cursor.setConstantK(0.0001);
  // The setter takes the small K without complaint and the update refuses it. The time of 800 is
  // later than the last, 699, so the check of the order is passed first.
  EXPECT_EQ(raisedMessage([&] { cursor.update(1, at(800), snap); }),
            "(calcCursorDeltaPercent) The scale constant K is unreasonably small: 0.0001");
  // A reset starts again: the next update only stores its time (even an earlier one).
  cursor.setConstantK(2);
  cursor.reset();
  cursor.update(50, at(5), snap);
  EXPECT_EQ(cursor.getPosition(), 0);
}

TEST(VirtualCursor, AHeadSnapAgainstTheCursorsSideResetsIt) {
  TVirtualCursor cursor(5, 0, 40);
  bool snap = false;
  cursor.update(0, at(0), snap);
  cursor.update(20, at(16), snap);
  const double right = cursor.getPosition();
  ASSERT_GT(right, 0);
  cursor.update(60, at(32), snap);  // large, but towards the cursor's side
  EXPECT_FALSE(snap);
  EXPECT_GT(cursor.getPosition(), right);
  // The threshold is 40 and counts as reached when met: -39 only moves the cursor, -40 snaps it.
  cursor.update(-39, at(48), snap);  // away, but below the threshold
  EXPECT_FALSE(snap);
  cursor.update(-40, at(64), snap);
  EXPECT_TRUE(snap);
  EXPECT_EQ(cursor.getPosition(), 0);
  // The snap's time is kept: the next update moves at once.
  cursor.update(-20, at(80), snap);
  EXPECT_FALSE(snap);
  EXPECT_LT(cursor.getPosition(), 0);
}

TEST(VirtualCursor, PixelsBothWays) {
  TVirtualCursor cursor(1, 0, DEFAULT_HEADSNAP_MAGNITUDE);
  // The pixel is low + (position + 1) / 2 * range: position 0 gives 100 + 400 / 2 = 300. The other
  // way, pixel 200 gives 100 / 400 * 2 - 1 = -0.5.
  EXPECT_EQ(cursor.getPixelCoordinate(100, 400), 300);
  cursor.setVirtualCursorToCoordinate(100, 400, 200);
  EXPECT_DOUBLE_EQ(cursor.getPosition(), -0.5);
  EXPECT_EQ(cursor.getPixelCoordinate(100, 400), 200);
  cursor.setVirtualCursorToCoordinate(100, 400, 900);  // beyond the top: the top
  EXPECT_EQ(cursor.getPosition(), 1);
  EXPECT_EQ(cursor.getPixelCoordinate(100, 400), 500);
  cursor.setVirtualCursorToCoordinate(100, 400, 100);
  EXPECT_EQ(cursor.getPixelCoordinate(0, 3), 0);
  EXPECT_EQ(raisedMessage([&] { cursor.setVirtualCursorToCoordinate(100, 400, 99); }),
            "(TVirtualCursor.setVirtualCursorToCoordinate) The pixel coordinate is below the "
            "range given.");
  EXPECT_EQ(raisedMessage([&] { cursor.setVirtualCursorToCoordinate(100, 0, 100); }),
            "(TVirtualCursor.setVirtualCursorToCoordinate) The range is virtually zero.");
  // The position is still -1 from pixel 100, so the two refused calls changed nothing.
  EXPECT_EQ(cursor.getPosition(), -1);
}

TEST(EmotivCursorAxisX, FollowsTheXDeltasOfGyroLines) {
  hubtest::VirtualTime clock;
  TEmotivCursorAxisX cursor(10, 0, DEFAULT_HEADSNAP_MAGNITUDE);
  bool snap = false;
  EXPECT_EQ(raisedMessage([&] { cursor.updateCursor(nullptr, snap); }),
            "(TEmotivCursorAxisX.updateCursor) The Emotiv state object is unassigned.");
  // The first line only stores its time. The Y delta of 50 is there to show up in the position if
  // the wrong axis were read.
  cursor.updateCursor(hubtest::makeGyroLine(3, 50), snap);
  clock->advance(16);
  cursor.updateCursor(hubtest::makeGyroLine(3, 50), snap);
  // X only, at the lines' own times.
  EXPECT_DOUBLE_EQ(cursor.getPosition(), double(compressAroundCenterValue(0, 3, 0)) * 10 / 100);
  clock->advance(16);
  // Made before the line at the end of the next step but submitted after it, so its own time is
  // the older one. The error shows that the cursor goes by the line's time, not by the moment of
  // the call.
  const IPtr<IEmoGyroLine> later = hubtest::makeGyroLine(-3, 0);
  clock->advance(16);
  cursor.updateCursor(hubtest::makeGyroLine(0, 0), snap);
  EXPECT_EQ(raisedMessage([&] { cursor.updateCursor(later, snap); }),
            "(calcCursorDeltaPercent) The timestamps used in calculating the duration between "
            "Emotiv state object events are out of sequence.");
}

}  // namespace
