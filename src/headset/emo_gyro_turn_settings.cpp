/*
 * Reads and writes the gyro turn settings as separate ini values. Loading puts each number through
 * the same range test that the host applies before a change, so a bad stored value falls back to
 * its default while the others are kept. Saving performs no test and relies on valid fields.
 */
#include "headset/emo_gyro_turn_settings.h"

#include "foundation/settings/app_settings.h"
#include "plat/files.h"

namespace {

int32_t loadInRange(const char* key, int32_t defaultValue, bool (*valid)(int32_t)) {
  const int32_t value = quickLoadIniVar_integer(EMO_GYRO_LR_TURNS_SECTION, key, defaultValue);
  return valid(value) ? value : defaultValue;
}

}  // namespace

// The lower bound is 1 here but 0 for Y: with an X sensitivity of 0 the host's centre zone would
// vanish, as a cursor at 0 would already count as left.
bool TEmoGyroTurnSettings::isValidSensitivityX(int32_t value) {
  return value >= 1 && value <= EMO_GYRO_SENSITIVITY_MAX;
}

bool TEmoGyroTurnSettings::isValidSensitivityY(int32_t value) {
  return value >= EMO_GYRO_SENSITIVITY_MIN && value <= EMO_GYRO_SENSITIVITY_MAX;
}

bool TEmoGyroTurnSettings::isValidTurnRatio(int32_t value) {
  return value >= EMO_GYRO_TURN_RATIO_MIN && value <= EMO_GYRO_TURN_RATIO_MAX;
}

TEmoGyroTurnSettings TEmoGyroTurnSettings::load() {
  const TEmoGyroTurnSettings defaults;
  TEmoGyroTurnSettings s;
  s.sensitivityX = loadInRange(EMO_GYRO_LR_KEY_SENSITIVITY_X, defaults.sensitivityX,
                               &TEmoGyroTurnSettings::isValidSensitivityX);
  s.sensitivityY = loadInRange(EMO_GYRO_LR_KEY_SENSITIVITY_Y, defaults.sensitivityY,
                               &TEmoGyroTurnSettings::isValidSensitivityY);
  s.headMovementToTurnRatio =
      loadInRange(EMO_GYRO_LR_KEY_TURN_RATIO, defaults.headMovementToTurnRatio,
                  &TEmoGyroTurnSettings::isValidTurnRatio);
  s.speedBoost = quickLoadIniVar_boolean(EMO_GYRO_LR_TURNS_SECTION, EMO_GYRO_LR_KEY_SPEED_BOOST,
                                         defaults.speedBoost);
  return s;
}

void TEmoGyroTurnSettings::save() const {
  // The folder has to exist before the ini file can be written in it.
  ForceDirectories(getSettingsFolder());
  quickSaveIniVar_integer(EMO_GYRO_LR_TURNS_SECTION, EMO_GYRO_LR_KEY_SENSITIVITY_X, sensitivityX);
  quickSaveIniVar_integer(EMO_GYRO_LR_TURNS_SECTION, EMO_GYRO_LR_KEY_SENSITIVITY_Y, sensitivityY);
  quickSaveIniVar_integer(EMO_GYRO_LR_TURNS_SECTION, EMO_GYRO_LR_KEY_TURN_RATIO,
                          headMovementToTurnRatio);
  quickSaveIniVar_boolean(EMO_GYRO_LR_TURNS_SECTION, EMO_GYRO_LR_KEY_SPEED_BOOST, speedBoost);
}
