/*
 * Builds a frame with a brightness boost level, its on/off switch and a three-way contrast choice,
 * and lets other code read or set them by number. The controls themselves hold the values, with no
 * second copy, so the getters read a control under lock_. Setters raise settingByCode_ while they
 * touch a control, and userChanged drops the event while that flag is up, which leaves user input
 * to reach OnChange. lock_ is recursive, so a thread that already holds it can call another getter
 * or setter.
 */
#include "shellkit/video_adjustments_frame.h"

#include <algorithm>

#include "foundation/messaging/object_registry.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/named_child.h"

int32_t clampBrightnessBoost(int64_t value) {
  // The clamp works in 64 bits and comes first, so the narrowing cast only sees 1 to 255.
  return int32_t(std::clamp<int64_t>(value, BRIGHTNESS_BOOST_MIN, BRIGHTNESS_BOOST_MAX));
}

TframeVideoAdjustments::TframeVideoAdjustments(TComponent* AOwner) : TFrame(AOwner) {
  grpBrightness = newNamedChild<TGroupBox>(this, this, "grpBrightness");
  grpBrightness->SetCaption("Brightness");
  lblAdjustBrightness = newNamedChild<TLabel>(this, grpBrightness, "lblAdjustBrightness");
  lblAdjustBrightness->SetCaption("Adjust Brightness");
  chkBoostBrightness = newNamedChild<TCheckBox>(this, grpBrightness, "chkBoostBrightness");
  chkBoostBrightness->SetCaption("Boost");
  trkBrightnessBoost = newNamedChild<TTrackBar>(this, grpBrightness, "trkBrightnessBoost");
  trkBrightnessBoost->SetMin(BRIGHTNESS_BOOST_MIN);
  trkBrightnessBoost->SetMax(BRIGHTNESS_BOOST_MAX);
  trkBrightnessBoost->SetPosition(BRIGHTNESS_BOOST_START);
  grpEnhanceContrast = newNamedChild<TGroupBox>(this, this, "grpEnhanceContrast");
  grpEnhanceContrast->SetCaption("Enhance Contrast");
  radbutOff = newNamedChild<TRadioButton>(this, grpEnhanceContrast, "radbutOff");
  radbutOff->SetCaption("Off");
  radbutLow = newNamedChild<TRadioButton>(this, grpEnhanceContrast, "radbutLow");
  radbutLow->SetCaption("Low");
  radbutHigh = newNamedChild<TRadioButton>(this, grpEnhanceContrast, "radbutHigh");
  radbutHigh->SetCaption("High");
  radbutLow->SetChecked(true);

  // The handlers are attached after the start values are set, so building the frame reports no
  // change.
  const auto changed = [this](TObject* Sender) { userChanged(Sender); };
  for (TRadioButton* b : {radbutOff, radbutLow, radbutHigh}) b->OnClick = changed;
  chkBoostBrightness->OnClick = changed;
  // Mouse release is used rather than position change: a drag from 100 to 180 gives one
  // notification, not one per step.
  trkBrightnessBoost->OnMouseUp = [this](TObject* Sender, TMouseButton, TShiftState, int, int) {
    userChanged(Sender);
  };
  globalRegisterFrame(this);
}

TframeVideoAdjustments::~TframeVideoAdjustments() { globalUnregisterFrame(this); }

void TframeVideoAdjustments::userChanged(TObject* Sender) {
  if (settingByCode_ || !OnChange) return;
  OnChange(Sender);
}

void TframeVideoAdjustments::setBoostLocked(int64_t value) {
  settingByCode_ = true;
  trkBrightnessBoost->SetPosition(clampBrightnessBoost(value));
  settingByCode_ = false;
}

int32_t TframeVideoAdjustments::getBrightnessBoost() {
  std::lock_guard lk(lock_);
  return trkBrightnessBoost->Position();
}

void TframeVideoAdjustments::setBrightnessBoost(int32_t value) {
  std::lock_guard lk(lock_);
  setBoostLocked(value);
}

int32_t TframeVideoAdjustments::increaseBrightnessBoost(int32_t delta) {
  std::lock_guard lk(lock_);
  // Widened before adding: 255 + 2147483647 would overflow int32_t, while here the sum clamps to
  // 255.
  setBoostLocked(int64_t(trkBrightnessBoost->Position()) + delta);
  return trkBrightnessBoost->Position();
}

int32_t TframeVideoAdjustments::decreaseBrightnessBoost(int32_t delta) {
  std::lock_guard lk(lock_);
  setBoostLocked(int64_t(trkBrightnessBoost->Position()) - delta);
  return trkBrightnessBoost->Position();
}

int32_t TframeVideoAdjustments::getContrastSetting() {
  std::lock_guard lk(lock_);
  // With neither Low nor High checked the answer is 0, so no checked button at all also reads as
  // Off.
  if (radbutLow->Checked()) return 1;
  if (radbutHigh->Checked()) return 2;
  return 0;
}

void TframeVideoAdjustments::setContrastSetting(int32_t value) {
  std::lock_guard lk(lock_);
  TRadioButton* button = value == 0 ? radbutOff : value == 1 ? radbutLow : value == 2 ? radbutHigh
                                                                                     : nullptr;
  if (!button) return;
  settingByCode_ = true;
  button->SetChecked(true);
  settingByCode_ = false;
}

void TframeVideoAdjustments::setContrastSettingAsInt(int32_t value) {
  // Checked before the call because setContrastSetting would drop a bad value without a word.
  if (value < 0 || value > 2)
    throw Exception("(TframeVideoAdjustments.setContrastSettingAsInt) Invalid contrast setting "
                    "value: " +
                    IntToStr(int64_t(value)));
  setContrastSetting(value);
}

bool TframeVideoAdjustments::isBrightnessBoostOn() {
  std::lock_guard lk(lock_);
  return chkBoostBrightness->Checked();
}

void TframeVideoAdjustments::setBrightnessBoostOn(bool value) {
  std::lock_guard lk(lock_);
  settingByCode_ = true;
  chkBoostBrightness->SetChecked(value);
  settingByCode_ = false;
}
