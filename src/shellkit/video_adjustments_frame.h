#pragma once
// TframeVideoAdjustments: the user's picture adjustments of the robot's camera stream: contrast
// enhancement Off, Low or High and a brightness boost switch with its level (1 to 255). The
// settings sit behind the frame's lock so that any thread may read and change them; the owner's
// change notification runs after the user clicks a contrast button or the boost check box, or
// releases the mouse on the boost track bar (never for a change made by code).
//
// Threads: made and freed on the GUI thread; the get/set/increase/decrease operations on any
// thread (each holds the frame's lock); the notification runs on the GUI thread. Never shows a
// dialog.
#include <cstdint>
#include <functional>
#include <mutex>

#include "vcl/button_controls.h"
#include "vcl/forms.h"
#include "vcl/group_box.h"
#include "vcl/label.h"
#include "vcl/track_bar.h"

inline constexpr int32_t BRIGHTNESS_BOOST_MIN = 1;
inline constexpr int32_t BRIGHTNESS_BOOST_MAX = 255;
inline constexpr int32_t BRIGHTNESS_BOOST_START = 100;

// The value within 1..255.
int32_t clampBrightnessBoost(int64_t value);

class TframeVideoAdjustments : public TFrame {
 public:
  RTL_CLASS_NAME(TframeVideoAdjustments, TFrame)
  // Registers itself in the global frame registry; the destructor unregisters it.
  explicit TframeVideoAdjustments(TComponent* AOwner);
  ~TframeVideoAdjustments() override;

  // --- design-time components ---
  TGroupBox* grpBrightness;      // "Brightness"
  TLabel* lblAdjustBrightness;   // "Adjust Brightness"
  TCheckBox* chkBoostBrightness;  // "Boost"
  TTrackBar* trkBrightnessBoost;  // 1..255, 100 at start
  TGroupBox* grpEnhanceContrast;  // "Enhance Contrast"
  TRadioButton* radbutOff;
  TRadioButton* radbutLow;  // checked at start
  TRadioButton* radbutHigh;

  // The owner's change notification (GUI thread).
  std::function<void(TObject* Sender)> OnChange;

  int32_t getBrightnessBoost();
  void setBrightnessBoost(int32_t value);  // clamped to 1..255
  // The new position: position +/- delta, clamped to 1..255.
  int32_t increaseBrightnessBoost(int32_t delta);
  int32_t decreaseBrightnessBoost(int32_t delta);
  // 0 Off, 1 Low, 2 High; setContrastSetting ignores any other value.
  int32_t getContrastSetting();
  void setContrastSetting(int32_t value);
  int32_t getContrastSettingAsInt() { return getContrastSetting(); }
  // Another value raises "(TframeVideoAdjustments.setContrastSettingAsInt) Invalid contrast
  // setting value: " + value.
  void setContrastSettingAsInt(int32_t value);
  bool isBrightnessBoostOn();
  void setBrightnessBoostOn(bool value);

 private:
  void userChanged(TObject* Sender);
  void setBoostLocked(int64_t value);

  std::recursive_mutex lock_;
  bool settingByCode_ = false;
};
