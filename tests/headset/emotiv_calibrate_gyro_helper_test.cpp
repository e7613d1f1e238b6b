#include "headset/emotiv_calibrate_gyro_helper.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/messaging/application_closing.h"
#include "foundation/stats/duration_based_averages.h"
#include "foundation/stats/statistics.h"
#include "foundation/text/numbers_dates.h"
#include "gyro_test_support.h"
#include "headset/emotiv_profile_files.h"
#include "headset_test_folder.h"
#include "vcl/application.h"
#include "vcl/forms.h"

namespace {

using hubtest::HeadsetTestFolder;
using hubtest::makeGyroLine;

class GyroHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->CreateForm(mainForm);
    std::ofstream(userProfileFileName(BLANK_USER_PROFILE_FILE_NAME)).flush();
    helper = IPtr<TEmotivCalibrateGyroHelper>(new TEmotivCalibrateGyroHelper());
    helper->subscribeToZoneChanges(zones.window, "zones");
  }
  void TearDown() override {
    helper->notifyShutdown();
    helper.reset();
    finalizeGlobalEmotivObjects();
    vcl::resetApplication();
  }

  // Posts one line stamped now to the helper, then lets `ms` pass.
  void feed(int32_t dx, int32_t dy, plat::Ticks ms = 16) {
    PostMessageWithUserDataIntf(helper->getWindowHandle(), WM_EMO_LINE, POSTED_WPARAM_INTERFACE,
                                makeGyroLine(dx, dy));
    hubtest::pumpUntilIdle();
    if (ms) clock_->advance(ms);
  }
  void feedMany(int32_t dx, int32_t dy, int count) {
    for (int i = 0; i < count; ++i) feed(dx, dy);
  }
  // A calibration of a turn of 1000 either way on both axes, accepted.
  void calibrateSynthetic() {
    helper->setHalfMoveThresholdX(1000);
    helper->setIsValid(true);
  }
  // The zone of a cursor X reached from 0 with one line (scale 1 / 1000).
  int zoneAt(double cursorX) {
    helper->resetVirtualCursor();
    helper->setCurrentZone(GYRO_ZONE_NONE);
    feed(int32_t(std::lround(cursorX * 1000)), 0);
    return helper->getCurrentZone();
  }

  hubtest::VirtualTime clock_;
  HeadsetTestFolder folder;
  hubtest::CapturedLog log;
  TForm* mainForm = nullptr;
  hubtest::ZoneWindow zones;
  IPtr<TEmotivCalibrateGyroHelper> helper;
};

TEST_F(GyroHelperTest, ScriptedSweepsCalibrateTheZonesAndXAloneIsAccepted) {
  // A head turn of 25 gyro reads of 40 each way, and back, on the engine's 16 ms pace.
  folder.script(
      "user-added user=0\n"
      "at 300\ngyro dx=-40 dy=0 count=25\n"
      "at 1500\ngyro dx=40 dy=0 count=25\n"
      "at 2700\ngyro dx=40 dy=0 count=25\n"
      "at 3900\ngyro dx=-40 dy=0 count=25\n"
      // After the calibration: left, rest there, back, right.
      "at 6000\ngyro dx=-40 dy=0 count=25\n"
      "at 7500\ngyro dx=40 dy=0 count=25\n"
      "at 8700\ngyro dx=40 dy=0 count=25");
  helper->setActive(true);
  ASSERT_TRUE(helper->getIsActive());
  const plat::Ticks start = plat::clock().ticks();
  auto until = [&](plat::Ticks ms) { clock_->advanceTo(start + ms); };

  const int steps[] = {GYRO_CALIBRATE_LEFT, GYRO_CALIBRATE_RET_FROM_LEFT, GYRO_CALIBRATE_RIGHT,
                       GYRO_CALIBRATE_RET_FROM_RIGHT};
  for (int i = 0; i < 4; ++i) {
    until(200 + 1200 * plat::Ticks(i));
    helper->resetMaxAmplitudes();
    until(1400 + 1200 * plat::Ticks(i));
    helper->updateOneCalibrationMeasurement(steps[i], GYRO_AXIS_X);
  }
  EXPECT_FALSE(helper->getIsValid());
  EXPECT_TRUE(zones.records.empty());  // nothing moves before the calibration is accepted
  EXPECT_EQ(helper->getVirtualCursorX(), 0);

  // The sums around each peak hold nearly the whole turn of 1000 (the tails below 5 are left
  // out), with the sign of the turn.
  const TGyroCalibrationDetailsRec measured = helper->getCalibrationDetails();
  for (int step : steps) {
    const double v = measured.slot(step).durMovAvgX;
    const double sign = (step == GYRO_CALIBRATE_LEFT || step == GYRO_CALIBRATE_RET_FROM_RIGHT) ? -1 : 1;
    EXPECT_GT(v * sign, 950) << step;
    EXPECT_LT(v * sign, 1050) << step;
    EXPECT_EQ(measured.slot(step).durMovAvgY, 0) << step;
  }

  // No Y measurement: the X axis alone is accepted.
  ASSERT_NO_THROW(helper->setIsValid(true));
  EXPECT_TRUE(helper->getIsValid());
  const TGyroCalibrationDetailsRec details = helper->getCalibrationDetails();
  const double halfWidth = details.slot(GYRO_CALIBRATE_HALF_WIDTH).durMovAvgX;
  EXPECT_DOUBLE_EQ(halfWidth, (std::fabs(measured.slot(GYRO_CALIBRATE_LEFT).durMovAvgX) +
                               measured.slot(GYRO_CALIBRATE_RIGHT).durMovAvgX) /
                                  2);
  EXPECT_DOUBLE_EQ(helper->getHalfMoveThresholdX(), halfWidth);
  EXPECT_GT(details.slot(GYRO_CALIBRATE_CENTER_DRIFT).durMovAvgX, 950);
  EXPECT_EQ(details.slot(GYRO_CALIBRATE_HALF_WIDTH).durMovAvgY, 0);
  EXPECT_EQ(details.slot(GYRO_CALIBRATE_LEFT).VirtX, -1);
  EXPECT_EQ(details.slot(GYRO_CALIBRATE_RIGHT).VirtX, 1);
  ASSERT_FALSE(log.linesStartingWith("------------------- CALIBRATION DETAILS").empty());
  EXPECT_EQ(log.linesStartingWith("------------------- CALIBRATION DETAILS")[0].componentName,
            "TEmotivCalibrateGyroHelper");

  // The head turns left: the cursor reaches the left end and the zone follows.
  until(5900);
  EXPECT_EQ(zones.zones(), std::vector<int>{GYRO_ZONE_CENTER});
  until(6500);
  EXPECT_EQ(helper->getVirtualCursorX(), -1);
  EXPECT_EQ(zones.zones(), (std::vector<int>{GYRO_ZONE_CENTER, GYRO_ZONE_LEFT}));
  EXPECT_EQ(helper->getCurrentZone(), GYRO_ZONE_LEFT);
  // Resting there: one auto-calibration after 500 ms.
  until(7400);
  const auto autoLines = log.linesStartingWith("Auto-calibration occurred for zone: ");
  ASSERT_EQ(autoLines.size(), 1u);
  EXPECT_EQ(autoLines[0].message, "Auto-calibration occurred for zone: ttzLeft");
  EXPECT_EQ(autoLines[0].kind, COMPONENT_LOG_KIND_DIAGNOSTIC);
  // Back to the middle, then right: the records carry the calibration details.
  until(8600);
  EXPECT_NEAR(helper->getVirtualCursorX(), 0, 0.06);
  until(9300);
  EXPECT_EQ(zones.zones(),
            (std::vector<int>{GYRO_ZONE_CENTER, GYRO_ZONE_LEFT, GYRO_ZONE_CENTER, GYRO_ZONE_RIGHT}));
  EXPECT_DOUBLE_EQ(
      zones.records.back()->getCalibrationDetails().slot(GYRO_CALIBRATE_HALF_WIDTH).durMovAvgX,
      halfWidth);
  EXPECT_GT(zones.records.back()->getTimestamp(), zones.records.front()->getTimestamp());
  // The Y cursor has no scale of its own and never moved.
  EXPECT_EQ(helper->getVirtualCursorY(), 0);

  // Inactive: the lines no longer come.
  helper->setActive(false);
  EXPECT_FALSE(helper->getIsActive());
  const TGyroCalibrateHistRec newest = helper->history()[0];
  clock_->advance(300);
  EXPECT_EQ(helper->history()[0].timestamp, newest.timestamp);
}

TEST_F(GyroHelperTest, BeforeTheCalibrationOnlyTheHistoryAndTheMaxAmplitudesMove) {
  feed(30, -20);
  feed(-50, 10);
  const auto& history = helper->history();
  ASSERT_EQ(history.size(), size_t(GYRO_HISTORY_SIZE));
  EXPECT_TRUE(history[0].assigned);
  EXPECT_TRUE(history[1].assigned);
  EXPECT_FALSE(history[2].assigned);
  EXPECT_DOUBLE_EQ(history[1].smoothedX, 30);
  EXPECT_DOUBLE_EQ(history[0].smoothedX, -10);  // the mean of 30 and -50
  EXPECT_DOUBLE_EQ(history[0].smoothedY, -5);
  EXPECT_GT(history[0].timestamp, history[1].timestamp);
  EXPECT_DOUBLE_EQ(helper->getDurMovAvgX()->getMovingAverage(), -10);
  // The largest smoothed X was the first line's; the largest Y too.
  EXPECT_DOUBLE_EQ(helper->getMaxAmplitudeX().durMovAvgX, 30);
  EXPECT_EQ(helper->getMaxAmplitudeX().timestamp, history[1].timestamp);
  EXPECT_DOUBLE_EQ(helper->getMaxAmplitudeY().durMovAvgY, -20);
  EXPECT_EQ(helper->getVirtualCursorX(), 0);
  EXPECT_TRUE(zones.records.empty());
  // Values older than the 500 ms window leave the average.
  clock_->advance(600);
  feed(4, 0);
  EXPECT_DOUBLE_EQ(helper->getDurMovAvgX()->getMovingAverage(), 4);
  helper->resetMaxAmplitudes();
  EXPECT_EQ(helper->getMaxAmplitudeX().timestamp, 0);
}

TEST_F(GyroHelperTest, OnlyDeltasAboveSevenAreMovementAndTheHeadIsStillAfter300ms) {
  feedMany(7, -7, 40);
  EXPECT_FALSE(helper->isHeadStill());  // never moved
  feed(8, 0, 300);
  feed(0, 0, 1);  // exactly 300 ms after the movement
  EXPECT_FALSE(helper->isHeadStill());
  feed(0, 0);  // 301 ms
  EXPECT_TRUE(helper->isHeadStill());
  feed(0, -8, 0);
  EXPECT_FALSE(helper->isHeadStill());
}

TEST_F(GyroHelperTest, ZonesLieAt27PercentOfTheTurnAndTheCursorIsClamped) {
  calibrateSynthetic();
  struct Case {
    double cursor;
    int zone;
  } cases[] = {{-0.72, GYRO_ZONE_CENTER}, {-0.74, GYRO_ZONE_LEFT}, {0.72, GYRO_ZONE_CENTER},
               {0.74, GYRO_ZONE_RIGHT},   {0, GYRO_ZONE_CENTER},    {-1, GYRO_ZONE_LEFT}};
  for (const Case& c : cases) EXPECT_EQ(zoneAt(c.cursor), c.zone) << c.cursor;
  helper->resetVirtualCursor();
  feed(1300, -2000);
  EXPECT_EQ(helper->getVirtualCursorX(), 1);
  EXPECT_EQ(helper->getVirtualCursorY(), -1);
  // Without calibrated ends (details reset) no cursor is in an outer zone.
  helper->resetCalibrationDetails();
  EXPECT_EQ(zoneAt(0.9), GYRO_ZONE_CENTER);
  EXPECT_EQ(zoneAt(-0.9), GYRO_ZONE_CENTER);
}

TEST_F(GyroHelperTest, AttenuationCompressesEachDeltaBeforeItMovesTheCursor) {
  calibrateSynthetic();
  feed(100, 20);
  EXPECT_DOUBLE_EQ(helper->getVirtualCursorX(), 0.1);
  EXPECT_DOUBLE_EQ(helper->getVirtualCursorY(), 0.02);
  helper->resetVirtualCursor();
  helper->setAttenuateX(true);
  helper->setAttenuateY(true);
  helper->setAttenuateCenterY(30);
  helper->setAttenuateLogBaseY(10);
  feed(100, 20);
  const double x = std::nearbyint(double(compressAroundCenterValue(58, 100, 2.54)));
  const double y = std::nearbyint(double(compressAroundCenterValue(30, 20, 10)));
  EXPECT_DOUBLE_EQ(helper->getVirtualCursorX(), x / 1000);
  EXPECT_DOUBLE_EQ(helper->getVirtualCursorY(), y / 1000);
  EXPECT_LT(x, 100);  // a large delta is compressed
  EXPECT_NE(y, 20);
  // Negative deltas keep their sign.
  helper->resetVirtualCursor();
  feed(-100, 0);
  EXPECT_DOUBLE_EQ(helper->getVirtualCursorX(), -x / 1000);
}

TEST_F(GyroHelperTest, TheCentrePullWorksOnlyWhileTheHeadIsStillNearTheCentreAndNeverCrossesZero) {
  helper->setActive(true);  // the timer runs; the engine has no user, so no lines come
  calibrateSynthetic();
  helper->setCenterOfGravityX(true);
  helper->setAutoCalibrate(false);
  feed(500, 0, 200);  // a movement: cursor 0.5
  feed(0, 0, 200);    // 200 ms after it: not still yet
  EXPECT_DOUBLE_EQ(helper->getVirtualCursorX(), 0.5);
  feed(0, 0, 0);  // 400 ms after it: still
  ASSERT_TRUE(helper->isHeadStill());
  clock_->advance(1000);  // ten pulls of 1 %
  EXPECT_NEAR(helper->getVirtualCursorX(), 0.4, 0.0101);

  // Beyond the pull zone (0.7) nothing pulls.
  feed(400, 0, 400);
  feed(0, 0, 0);
  const double outside = helper->getVirtualCursorX();
  ASSERT_GT(outside, 0.7);
  clock_->advance(1000);
  EXPECT_EQ(helper->getVirtualCursorX(), outside);

  // A small cursor stops at 0.
  helper->resetVirtualCursor();
  feed(8, 0);
  feed(-4, 0, 310);
  feed(0, 0, 0);
  EXPECT_DOUBLE_EQ(helper->getVirtualCursorX(), 0.004);
  clock_->advance(150);
  EXPECT_EQ(helper->getVirtualCursorX(), 0);
  clock_->advance(300);
  EXPECT_EQ(helper->getVirtualCursorX(), 0);

  // By power the pull is much weaker far from the centre; Y pulls only when asked to.
  helper->resetVirtualCursor();
  helper->setCenterOfGravityByPowerX(true);
  feed(500, 300, 310);
  feed(0, 0, 0);
  clock_->advance(1000);
  const double stepByPower = 0.01 / std::pow(50.0, 1.1);
  EXPECT_LT(0.5 - helper->getVirtualCursorX(), 11 * stepByPower);
  EXPECT_GT(0.5 - helper->getVirtualCursorX(), 9 * stepByPower);
  EXPECT_DOUBLE_EQ(helper->getVirtualCursorY(), 0.3);
  helper->setCenterOfGravityY(true);
  helper->setCenterOfGravityRateY_percent(10);
  clock_->advance(1000);  // three pulls of 0.1 reach 0, and it stays there
  EXPECT_EQ(helper->getVirtualCursorY(), 0);
}

TEST_F(GyroHelperTest, AutoCalibrationOncePerZoneEntryAfter500ms) {
  calibrateSynthetic();
  feed(800, 0);  // right at once
  EXPECT_EQ(zones.zones(), std::vector<int>{GYRO_ZONE_RIGHT});
  feedMany(0, 0, 30);  // 480 ms: not yet
  EXPECT_DOUBLE_EQ(helper->getVirtualCursorX(), 0.8);
  feedMany(0, 0, 8);  // past 500 ms
  EXPECT_EQ(helper->getVirtualCursorX(), 1);
  feed(-50, 0);
  feedMany(0, 0, 60);  // resting longer: nothing more
  EXPECT_DOUBLE_EQ(helper->getVirtualCursorX(), 0.95);
  EXPECT_EQ(log.linesStartingWith("Auto-calibration occurred for zone: ").size(), 1u);

  // Out to the centre and back in: a new entry calibrates again.
  feed(-600, 0);
  feed(500, 0);
  EXPECT_EQ(zones.zones(), (std::vector<int>{GYRO_ZONE_RIGHT, GYRO_ZONE_CENTER, GYRO_ZONE_RIGHT}));
  feedMany(0, 0, 40);
  EXPECT_EQ(helper->getVirtualCursorX(), 1);
  EXPECT_EQ(log.linesStartingWith("Auto-calibration occurred for zone: ttzRight").size(), 2u);

  // Off: the cursor stays where the head put it.
  helper->setAutoCalibrate(false);
  feed(-1800, 0);
  EXPECT_EQ(helper->getCurrentZone(), GYRO_ZONE_LEFT);
  feedMany(0, 0, 40);
  EXPECT_DOUBLE_EQ(helper->getVirtualCursorX(), -0.8);
  EXPECT_EQ(log.linesStartingWith("Auto-calibration occurred").size(), 2u);
  // The centre never calibrates.
  helper->setAutoCalibrate(true);
  feed(500, 0);
  EXPECT_EQ(helper->getCurrentZone(), GYRO_ZONE_CENTER);
  feedMany(0, 0, 40);
  EXPECT_DOUBLE_EQ(helper->getVirtualCursorX(), -0.3);
  EXPECT_EQ(log.linesStartingWith("Auto-calibration occurred").size(), 2u);
  // Unsubscribed windows get no more records.
  const size_t had = zones.records.size();
  helper->unsubscribeFromZoneChanges(zones.window);
  feed(-500, 0);
  EXPECT_EQ(helper->getCurrentZone(), GYRO_ZONE_LEFT);
  EXPECT_EQ(zones.records.size(), had);
}

TEST_F(GyroHelperTest, AcceptingRefusesOnlyAnAxisInUseWithoutATurn) {
  // A left and a right turn measured on X.
  feedMany(-40, 0, 20);
  feedMany(0, 0, 40);
  helper->updateOneCalibrationMeasurement(GYRO_CALIBRATE_LEFT, GYRO_AXIS_X);
  helper->resetMaxAmplitudes();
  feedMany(40, 30, 20);
  feedMany(0, 0, 40);
  helper->updateOneCalibrationMeasurement(GYRO_CALIBRATE_RIGHT, GYRO_AXIS_X);
  const double right = helper->getCalibrationDetails().slot(GYRO_CALIBRATE_RIGHT).durMovAvgX;
  EXPECT_GT(right, 700);
  EXPECT_NO_THROW(helper->setIsValid(true));  // X alone

  // Y measured in the same step keeps the X measurement; a Y without a turn is refused.
  helper->setIsValid(false);
  helper->updateOneCalibrationMeasurement(GYRO_CALIBRATE_RIGHT, GYRO_AXIS_Y);
  const TGyroCalibrateMeasurementRec rightSlot =
      helper->getCalibrationDetails().slot(GYRO_CALIBRATE_RIGHT);
  EXPECT_EQ(rightSlot.durMovAvgX, right);
  EXPECT_GT(rightSlot.durMovAvgY, 500);
  EXPECT_NO_THROW(helper->setIsValid(true));
  helper->resetCalibrationDetails();
  helper->resetMaxAmplitudes();
  feedMany(-40, 0, 20);
  helper->updateOneCalibrationMeasurement(GYRO_CALIBRATE_LEFT, GYRO_AXIS_X);
  helper->resetMaxAmplitudes();
  feedMany(0, 3, 40);  // Y never leaves the dead band
  helper->updateOneCalibrationMeasurement(GYRO_CALIBRATE_LEFT, GYRO_AXIS_Y);
  helper->setIsValid(false);
  EXPECT_EQ(raisedMessage([&] { helper->setIsValid(true); }),
            "(TEmotivCalibrateGyroHelper.setIsValid) The sum of the delta Gyro values for the Y "
            "axis is near or at zero.");
  EXPECT_FALSE(helper->getIsValid());

  // Without X nothing is accepted, and the refusal leaves the helper as it was.
  helper->resetCalibrationDetails();
  EXPECT_EQ(raisedMessage([&] { helper->setIsValid(true); }),
            "(TEmotivCalibrateGyroHelper.setIsValid) The sum of the delta Gyro values for the X "
            "axis is near or at zero.");
  EXPECT_FALSE(helper->getIsValid());
  EXPECT_NO_THROW(helper->setIsValid(false));  // switching off always works
}

TEST_F(GyroHelperTest, MeasurementErrors) {
  struct Case {
    int type, axis;
    const char* message;
  } cases[] = {
      {0, 0, "(TEmotivCalibrateGyroHelper.updateOneCalibrationMeasurement) Invalid calbration "
             "type: (none)"},
      {6, 0, "(showCalibrateGyroForm_child) Invalid calibration type."},
      {-1, 0, "(showCalibrateGyroForm_child) Invalid calibration type."},
      {1, 2, "(doUpdateOneMeasurement) Invalid axis calibration type."},
      // No line yet: the max-amplitude record points at an empty history record.
      {1, 0, "(sumValuesAroundMaxAmplitudePeak) The history array appears to be corrupt."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(raisedMessage([&] { helper->updateOneCalibrationMeasurement(c.type, c.axis); }),
              c.message)
        << c.type << "/" << c.axis;

  // A peak that has left the history of 500 records is not found.
  feed(100, 0);
  feedMany(0, 0, GYRO_HISTORY_SIZE);
  EXPECT_EQ(raisedMessage([&] {
              helper->updateOneCalibrationMeasurement(GYRO_CALIBRATE_LEFT, GYRO_AXIS_X);
            }),
            "(sumValuesAroundMaxAmplitudePeak) Unable to find the IEmoGyroLine object that is "
            "tied to the maximum amplitude record.");
  // After a shut-down the history is empty again.
  helper->resetMaxAmplitudes();
  feed(100, 0);
  helper->notifyShutdown();
  EXPECT_FALSE(helper->history()[0].assigned);
}

TEST_F(GyroHelperTest, TheSyntheticCalibrationAndTheSettingChecks) {
  EXPECT_EQ(raisedMessage([&] { helper->setHalfMoveThresholdX(0); }),
            "(TEmotivCalibrateGyroHelper.setHalfMoveThresholdX) The threshold is close to or "
            "below zero.");
  helper->setHalfMoveThresholdX(250);
  const TGyroCalibrationDetailsRec d = helper->getCalibrationDetails();
  EXPECT_TRUE(d.synthetic);
  EXPECT_FALSE(helper->getIsValid());
  EXPECT_EQ(helper->getHalfMoveThresholdX(), 250);
  EXPECT_EQ(d.slot(GYRO_CALIBRATE_HALF_WIDTH).durMovAvgY, 250);
  EXPECT_EQ(d.slot(GYRO_CALIBRATE_LEFT).durMovAvgX, -250);
  EXPECT_EQ(d.slot(GYRO_CALIBRATE_RIGHT).durMovAvgY, 250);
  EXPECT_EQ(d.slot(GYRO_CALIBRATE_LEFT).VirtX, -1);
  EXPECT_EQ(d.slot(GYRO_CALIBRATE_RIGHT).VirtX, 1);
  EXPECT_EQ(log.linesStartingWith("<SYNTHETIC> ------------------- CALIBRATION DETAILS").size(),
            1u);
  // Its scale works once accepted: 25 is a tenth of the turn.
  helper->setIsValid(true);
  feed(25, -25);
  EXPECT_DOUBLE_EQ(helper->getVirtualCursorX(), 0.1);
  EXPECT_DOUBLE_EQ(helper->getVirtualCursorY(), -0.1);

  helper->setCenterOfGravityRateX_percent(100);
  EXPECT_EQ(helper->getCenterOfGravityRateX_percent(), 100);
  EXPECT_EQ(raisedMessage([&] { helper->setCenterOfGravityRateX_percent(100.5); }),
            "(TEmotivCalibrateGyroHelper.setCenterOfGravityRateX_percent) The rate is not in the "
            "range of 0 - 100: 100.5");
  EXPECT_EQ(raisedMessage([&] { helper->setCenterOfGravityRateY_percent(-1); }),
            "(TEmotivCalibrateGyroHelper.setCenterOfGravityRateY_percent) The rate is negative.");
  EXPECT_EQ(helper->getCenterOfGravityRateX_percent(), 100);
  EXPECT_EQ(helper->getCenterOfGravityRateY_percent(), 1);
  // The designed defaults.
  EXPECT_TRUE(helper->getAutoCalibrate());
  EXPECT_EQ(helper->getAttenuateLogBaseX(), 2.54);
  EXPECT_EQ(helper->getAttenuateCenterY(), 58);
  EXPECT_EQ(helper->getCenterOfGravityZoneX(), 0.7);
  EXPECT_FALSE(helper->getCenterOfGravityY());
}

TEST_F(GyroHelperTest, TheGlobalObjectsStartOnceAndIgnoreActivationWhileClosing) {
  initializeGlobalEmotivObjects();
  initializeGlobalEmotivObjects();
  IPtr<IEmotivCalibrateGyroHelper> global = getGlobalEmotivCalibrateGyroHelper();
  EXPECT_EQ(global.get(), getGlobalEmotivCalibrateGyroHelper().get());
  EXPECT_TRUE(global->getIsActive());
  auto* publisher =
      dynamic_cast<TEmoStatePublisher*>(getGlobalEmoStatePublisher()->getObjectInstance());
  ASSERT_NE(publisher, nullptr);
  auto* globalHelper = dynamic_cast<TEmotivCalibrateGyroHelper*>(global->getObjectInstance());
  ASSERT_NE(globalHelper, nullptr);
  EXPECT_EQ(publisher->subscribers().subscribers().size(), 1u);
  EXPECT_GE(publisher->subscribers().findSubscriber(globalHelper->getWindowHandle(), WM_EMO_LINE),
            0);

  // While the application closes, activation only deactivates.
  applicationClosing = true;
  global->setActive(true);
  EXPECT_FALSE(global->getIsActive());
  EXPECT_TRUE(publisher->subscribers().subscribers().empty());
  helper->setActive(true);
  EXPECT_FALSE(helper->getIsActive());
  applicationClosing = false;
  global.reset();
  finalizeGlobalEmotivObjects();
  // A new start after the end makes new objects.
  initializeGlobalEmotivObjects();
  EXPECT_TRUE(getGlobalEmotivCalibrateGyroHelper()->getIsActive());
}

TEST(GyroZoneRecord, CarriesItsValuesAndRefusesNoTimeOrNoZone) {
  TGyroCalibrationDetailsRec details;
  details.slot(GYRO_CALIBRATE_HALF_WIDTH).durMovAvgX = 12;
  IPtr<IEmoGyroZoneEntered> zone(new TEmoGyroZoneEntered(GYRO_ZONE_LEFT, details, 46000.5));
  EXPECT_EQ(zone->getZoneType(), GYRO_ZONE_LEFT);
  EXPECT_EQ(zone->getTimestamp(), 46000.5);
  EXPECT_EQ(zone->getCalibrationDetails().slot(GYRO_CALIBRATE_HALF_WIDTH).durMovAvgX, 12);
  EXPECT_EQ(zone->getName(), "TEmoGyroZoneEntered");
  EXPECT_EQ(raisedMessage([&] { IPtr<IEmoGyroZoneEntered>(new TEmoGyroZoneEntered(1, details, 0)); }),
            "(TEmoGyroZoneEntered.Create) The creation date time is 0.");
  EXPECT_EQ(raisedMessage([&] {
              IPtr<IEmoGyroZoneEntered>(new TEmoGyroZoneEntered(GYRO_ZONE_NONE, details, 1));
            }),
            "(TEmoGyroZoneEntered.Create) The zone is set to none.");
}

TEST(GyroCalibrationText, PrintsSixSlotsUnderTheHeading) {
  TGyroCalibrationDetailsRec details;
  details.slot(GYRO_CALIBRATE_START).VirtX = 7;  // never printed
  TGyroCalibrateMeasurementRec& left = details.slot(GYRO_CALIBRATE_LEFT);
  left.timestamp = millisecondsToDateTime(123456);
  left.VirtX = -1;
  left.durMovAvgX = -985.5;
  left.durMovAvgY = 3.14159;
  EXPECT_EQ(gyroCalibrateMeasurementToString(left),
            "[         123456] - VirtX/Y(-1.00,  0.00), durMovAvgX/Y(-985.50,  3.14)");
  const std::string zero = "[              0] - VirtX/Y( 0.00,  0.00), durMovAvgX/Y( 0.00,  0.00)";
  EXPECT_EQ(gyroCalibrationDetailsToString(details),
            "------------------- CALIBRATION DETAILS ------------------\r\n"
            "LEFT        : " + gyroCalibrateMeasurementToString(left) + "\r\n" +
            "RETFROMLEFT : " + zero + "\r\n" + "RIGHT       : " + zero + "\r\n" +
            "RETFROMRIGHT: " + zero + "\r\n" + "HALF WIDTH  : " + zero + "\r\n" +
            "CENTER DRIFT: " + zero);
}

}  // namespace
