#pragma once
// TframeEmoPlimsyMeters: three rating meters ("Intrst", "Happy", "Funny") fed ten times a second
// from the indicator support's ratings, each with a threshold slider. When meters are at or
// above their thresholds the highest-ranking one (5 interesting < 6 grin < 7 funny) becomes the
// selected emotion and its LED blinks; a countdown of 3 one-second ticks, started by the first
// crossing, calls the host back on its fourth tick with the selected emotion. A form shown while
// a meter is already high selects nothing until every meter has dropped below its threshold
// once. The frame must be owned by a form: it chains the form's show and close-query events.
// Threads: the GUI thread only (timers and the form's events). It never calls the engine.
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/messaging/window_messages.h"
#include "headset/emo_lines.h"
#include "rtl/datetime.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/label.h"
#include "vcl/timer.h"

class TframeZMeterVerticalWithTrackbar;
class TRoundLED;
class TTimerExtended;

// The host callback of both meter frames: (sender frame, emotion ID, the line, threshold 0..100,
// value: a meter value 0..100, or a level 0..1).
using TOnEmotionTrigger =
    std::function<void(TObject* sender, int32_t emotionID, const IPtr<IEmoStateLine>& line,
                       int32_t threshold, double value)>;

inline constexpr int32_t PLIMSY_COUNTDOWN_TO_TRIGGER = 3;
inline constexpr UINT PLIMSY_UPDATE_MS = 100;
inline constexpr UINT PLIMSY_LED_BLINK_MS = 333;
inline constexpr TColor EMO_METER_THRESHOLD_COLOR = 13998369;
inline constexpr TColor EMO_METER_INACTIVE_COLOR = 16777215;
inline constexpr TColor EMO_METER_INACTIVE_THRESHOLD_COLOR = 12632256;

// An emotion's colour (Part of the headset vocabulary) as a control colour.
TColor emotionIDToTColor(int32_t emotionID);

class TframeEmoPlimsyMeters : public TFrame, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TframeEmoPlimsyMeters, TFrame)
  // The owner must be a form; a missing or other owner raises.
  explicit TframeEmoPlimsyMeters(TComponent* AOwner);
  ~TframeEmoPlimsyMeters() override;

  // --- design-time components ---
  TframeZMeterVerticalWithTrackbar* frameZMeterVerticalWithTrackbar_interesting;
  TframeZMeterVerticalWithTrackbar* frameZMeterVerticalWithTrackbar_grin;
  TframeZMeterVerticalWithTrackbar* frameZMeterVerticalWithTrackbar_funny;
  TRoundLED* ledInteresting;
  TRoundLED* ledGrin;
  TRoundLED* ledFunny;
  TPanel* pnlBottom;
  TLabel* lblTimeInactiveMS;
  TLabel* lblMinMaxActivation;
  TLabel* lblDebug;
  TTimer* timUpdate;
  TTimerExtended* timCountdownToTrigger;

  TOnEmotionTrigger onEmotionTrigger;

  void setActive(bool value);
  bool isActive() const { return active_; }
  // The update tick (also the timer's).
  void updateTick();

  int32_t selectedEmotionID() const { return selectedID_; }
  bool ignoreUntilBelow() const { return ignoreUntilBelow_; }
  bool isCountdownRunning() const;
  // The LED of an emotion 5, 6 or 7 blinks (another ID raises).
  TRoundLED* ledFor(int32_t emotionID) const;
  bool isLedBlinking(int32_t emotionID) const;

  void WMInitialize(TMessage& message);
  // Lets the selected line go and stops the update timer.
  void notifyShutdown() override;

  static std::vector<TframeEmoPlimsyMeters*> allFrames();

 protected:
  // The indicator support's last EmoState line and its three ratings (interesting, smile,
  // laugh); false without a line.
  virtual bool takeRatings(IPtr<IEmoStateLine>& line, double ratings[3]);

 private:
  void setSelectedEmotionIDIfWinner(TframeZMeterVerticalWithTrackbar* meter, int32_t emotionID,
                                    const IPtr<IEmoStateLine>& line, double rating);
  void flashLED(int32_t emotionID);
  void allLedsOff();
  void countdownEnded();
  void clearSelection();
  void setColors();
  void log(const std::string& text) const;
  bool anyAboveThreshold() const;

  bool active_ = false;
  bool ignoreUntilBelow_ = false;
  int32_t selectedID_ = 0;
  int32_t selectedValue_ = 0;
  int32_t selectedThreshold_ = 0;
  IPtr<IEmoStateLine> selectedLine_;
  TDateTime quietSince_ = 0;
  int32_t blinkingID_ = 0;
  bool blinkLit_ = false;
  TTimer* timBlink_ = nullptr;
  TNotifyEvent chainedShow_;
  TCloseQueryEvent chainedCloseQuery_;
};
