#pragma once
// TframeEmoExpressivSensitivities: one slider per Expressiv detection (0 to 1000, the slider's
// hint naming its algorithm) kept in step with the engine's Expressiv thresholds: moving a
// slider sends the new threshold to the headset publisher (engine 0) and saves the user profile
// once, 2.5 s after the last of a series of moves; a training line from the engine (the answer
// to a profile change included) reloads the sliders from the engine's thresholds and cancels a
// pending save.
// Threads: the GUI thread only: lines arrive through the frame's headset component, the save
// timer ticks there. It never calls the engine itself and never saves while loading sliders.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/messaging/window_messages.h"
#include "rtl/datetime.h"
#include "vcl/forms.h"
#include "vcl/label.h"

class TJvTrackBarExtended;
class TTimer;
class TVSI_EmoExpressivComponent;

inline constexpr UINT EXPRESSIV_PROFILE_SAVE_DELAY_MS = 2500;
inline constexpr int EXPRESSIV_SLIDER_MAX = 1000;
inline constexpr int EXPRESSIV_SLIDER_DEFAULT = 500;

class TframeEmoExpressivSensitivities : public TFrame, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TframeEmoExpressivSensitivities, TFrame)
  explicit TframeEmoExpressivSensitivities(TComponent* AOwner);

  // --- design-time components ---
  // In the order of the design: Clench, Furrow Brow, Laugh, Raise Brow, Smile, Blink, Right
  // Wink, Left Wink, Look Left/Right, Right Smirk, Left Smirk.
  std::vector<TJvTrackBarExtended*> sliders;
  std::vector<TLabel*> captions;
  std::vector<TLabel*> values;
  TTimer* timSaveUserProfile_;
  TVSI_EmoExpressivComponent* emoExpressivComp1;

  // Switches the headset component.
  void setActive(bool value);
  bool isActive() const;
  // The slider of an algorithm's hint ("EXP_SMILE"); none raises.
  TJvTrackBarExtended* sliderFor(const std::string& hint) const;

  bool thresholdsChanged() const { return thresholdsChanged_; }
  TDateTime lastChangeTime() const { return lastChangeTime_; }
  bool isLoadingSliders() const { return loadingSliders_; }

  // A slider moved (its OnChange): the threshold to the engine and the save timer restarted.
  void trkbarSensitivityChange(TObject* Sender);
  // Reloads the sliders from the engine's thresholds (engine 0), a pending save cancelled.
  void reloadSliders();

  // Frame start-up (1035, once): nothing changed yet.
  void WMInitialize(TMessage& message);
  void notifyShutdown() override;

 private:
  void saveUserProfileTick();

  bool loadingSliders_ = false;
  bool thresholdsChanged_ = false;
  bool startedUp_ = false;
  TDateTime lastChangeTime_ = 0;
};
