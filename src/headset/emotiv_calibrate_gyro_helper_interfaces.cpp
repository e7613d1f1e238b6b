/*
 * Formats calibration records as text for diagnostics and builds the zone-change record that the
 * helper posts. The details text is assembled from one measurement line per listed slot, and the
 * record's constructor refuses values that no real zone change has.
 */
#include "headset/emotiv_calibrate_gyro_helper_interfaces.h"

#include "foundation/text/numbers_dates.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

std::string gyroCalibrateMeasurementToString(const TGyroCalibrateMeasurementRec& measurement) {
  // Fixed widths keep the columns aligned below one another; the timestamp is shown in
  // milliseconds.
  return Format("[%15d] - VirtX/Y(%5.2f, %5.2f), durMovAvgX/Y(%5.2f, %5.2f)",
                {dateTimeToMilliseconds(measurement.timestamp), measurement.VirtX,
                 measurement.VirtY, measurement.durMovAvgX, measurement.durMovAvgY});
}

std::string gyroCalibrationDetailsToString(const TGyroCalibrationDetailsRec& details) {
  struct Line {
    const char* label;
    int calibrationType;
  };
  // Sets the printing order. The start step has no row, so its measurement does not appear in the
  // text.
  static constexpr Line lines[] = {
      {"LEFT        : ", GYRO_CALIBRATE_LEFT},
      {"RETFROMLEFT : ", GYRO_CALIBRATE_RET_FROM_LEFT},
      {"RIGHT       : ", GYRO_CALIBRATE_RIGHT},
      {"RETFROMRIGHT: ", GYRO_CALIBRATE_RET_FROM_RIGHT},
      {"HALF WIDTH  : ", GYRO_CALIBRATE_HALF_WIDTH},
      {"CENTER DRIFT: ", GYRO_CALIBRATE_CENTER_DRIFT},
  };
  std::string text = "------------------- CALIBRATION DETAILS ------------------";
  for (const Line& line : lines)
    text += "\r\n" + std::string(line.label) +
            gyroCalibrateMeasurementToString(details.slot(line.calibrationType));
  return text;
}

TEmoGyroZoneEntered::TEmoGyroZoneEntered(uint8_t zoneType, const TGyroCalibrationDetailsRec& details,
                                         TDateTime timestamp)
    : TPostMessageUserData("TEmoGyroZoneEntered"),
      timestamp_(timestamp),
      zoneType_(zoneType),
      details_(details) {
  // Throwing from the constructor means no half-valid record can be posted. The helper meets the
  // zone rule because updateZone passes only left, right or centre.
  if (timestamp == 0)
    throw Exception("(TEmoGyroZoneEntered.Create) The creation date time is 0.");
  if (zoneType == GYRO_ZONE_NONE)
    throw Exception("(TEmoGyroZoneEntered.Create) The zone is set to none.");
}
