#pragma once
// The settings of the gyro left/right turns frames: the X and Y sensitivities of the head
// movement (knobs 0..500), the head movement to turn ratio (track bar 1..100) and the speed
// boost, kept in the program's ini file, section "EMO_GYRO_LEFT_RIGHT_TURNS". They are read when
// the frames' shared state is made and written each time one of them changes.
// Threads: the GUI thread (the ini file is opened and closed per value). It never accepts an X
// sensitivity below 1: the cursor display divides by it.
#include <cstdint>

inline constexpr const char* EMO_GYRO_LR_TURNS_SECTION = "EMO_GYRO_LEFT_RIGHT_TURNS";
inline constexpr const char* EMO_GYRO_LR_KEY_SENSITIVITY_X = "GYROLRTURNS_KNOB_SENSITIVITY_X";
inline constexpr const char* EMO_GYRO_LR_KEY_SENSITIVITY_Y = "GYROLRTURNS_KNOB_SENSITIVITY_Y";
inline constexpr const char* EMO_GYRO_LR_KEY_TURN_RATIO = "GYROLRTURNS_DELTAGYROXTOTURNDURMSRATIO";
inline constexpr const char* EMO_GYRO_LR_KEY_SPEED_BOOST = "GYROLRTURNS_SPEEDBOOST";

inline constexpr int32_t EMO_GYRO_SENSITIVITY_MIN = 0;
inline constexpr int32_t EMO_GYRO_SENSITIVITY_MAX = 500;
inline constexpr int32_t EMO_GYRO_SENSITIVITY_STEP = 50;
inline constexpr int32_t EMO_GYRO_TURN_RATIO_MIN = 1;
inline constexpr int32_t EMO_GYRO_TURN_RATIO_MAX = 100;

struct TEmoGyroTurnSettings {
  int32_t sensitivityX = 120;
  int32_t sensitivityY = 100;
  int32_t headMovementToTurnRatio = 40;
  bool speedBoost = true;

  // Whether the X sensitivity can be used: 1..500.
  static bool isValidSensitivityX(int32_t value);
  static bool isValidSensitivityY(int32_t value);
  static bool isValidTurnRatio(int32_t value);

  // Reads the four values; a stored value outside its range gives the default.
  static TEmoGyroTurnSettings load();
  // Writes the four values.
  void save() const;
};
