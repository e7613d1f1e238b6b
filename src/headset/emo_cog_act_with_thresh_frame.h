#pragma once
// The Cognitiv action meter with threshold: a frame that shows the power of one trained
// Cognitiv action (named by its enumerator text in the frame's Hint, e.g. "COG_PUSH") on a
// vertical meter beside a threshold slider, and raises one event when the power reaches the
// threshold and one when it falls below it again: a new "exceeded" needs a drop first. The
// power may be smoothed by an exponential moving average sampled on a timer. The events live
// on a small host component inside the frame, TFrameEmoCognitivWithThreshold_events.
// The meter shows ceil(power x 100), and the threshold test uses that same value.
// Threads: the GUI thread only (the headset component delivers its events from posted
// messages, the timers tick there). It never calls the engine and never blocks; a failure is
// an exception with the designed text, a negative property value a warning box.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/messaging/window_messages.h"
#include "foundation/stats/exp_mov_avg.h"
#include "vcl/button_controls.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/timer.h"

class TVSI_EmotivComponent;
class TframeZMeterVerticalWithTrackbar;
class TframeEmoCogActWithThreshNoRetrigger;

// The meter's colour while active (0x00BBGGRR) and while inactive.
inline constexpr TColor COGACT_METER_ACTIVE_COLOR = 13998369;  // 0xD59921
inline constexpr TColor COGACT_METER_INACTIVE_COLOR = 16777215;
inline constexpr UINT COGACT_LED_BLINK_MS = 333;
inline constexpr UINT COGACT_UPDATE_TIMER_MS = 250;
inline constexpr int32_t COGACT_MIN_SAMPLING_MS = 100;

// The value a power shows on the meter and meets the threshold with: ceil(power x 100), read
// to a millionth of a percent so that 0.07 shows 7.
int32_t cogActPowerToMeterValue(double power);

using TOnCogActThreshold =
    std::function<void(TframeEmoCogActWithThreshNoRetrigger* Sender, int32_t threshold,
                       int32_t value)>;
using TOnCogActMeterDoubleClick = std::function<void(TframeEmoCogActWithThreshNoRetrigger* Sender)>;

// The frame's event host: the settings and handlers the embedding form binds.
class TFrameEmoCognitivWithThreshold_events : public TComponent {
 public:
  RTL_CLASS_NAME(TFrameEmoCognitivWithThreshold_events, TComponent)
  explicit TFrameEmoCognitivWithThreshold_events(TComponent* AOwner) : TComponent(AOwner) {}

  // Kept for the host form; the frame re-arms by crossing alone. A negative value is refused
  // with a warning box and the old value stays (so for the two below).
  int32_t retriggerPreventionMS() const { return retriggerPreventionMS_; }
  void setRetriggerPreventionMS(int32_t value);
  // The smoothing period; 0 turns smoothing off.
  int32_t expMovAvgPeriodIntervalMS() const { return expMovAvgPeriodIntervalMS_; }
  void setExpMovAvgPeriodIntervalMS(int32_t value);
  int32_t expMovAvgSamplingIntervalMS() const { return expMovAvgSamplingIntervalMS_; }
  void setExpMovAvgSamplingIntervalMS(int32_t value);

  TOnCogActThreshold onCogActThreshExceeded;
  TOnCogActThreshold onCogActDropBelowThresh;
  TOnCogActMeterDoubleClick onMeterDoubleClick;

 private:
  // False (after the warning box) for a negative value.
  static bool acceptNonNegative(int32_t value, const char* what);

  int32_t retriggerPreventionMS_ = 0;
  int32_t expMovAvgPeriodIntervalMS_ = 0;
  int32_t expMovAvgSamplingIntervalMS_ = 0;
};

class TframeEmoCogActWithThreshNoRetrigger : public TFrame, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TframeEmoCogActWithThreshNoRetrigger, TFrame)
  // Inactive; enters the process-wide list of such frames.
  explicit TframeEmoCogActWithThreshNoRetrigger(TComponent* AOwner);
  ~TframeEmoCogActWithThreshNoRetrigger() override;

  // --- design-time components ---
  TVSI_EmotivComponent* emoCompCognitivActionFrame;
  TframeZMeterVerticalWithTrackbar* frameZMeterVerticalWithTrackbar_cogact;
  TPanel* ledThresholdExceeded;  // red while lit, dark while off
  TCheckBox* chkActive;          // "Act", hidden until start-up
  TPanel* pnlCheckBox;
  TTimer* timUpdate;
  TTimer* timCognitivSampling_ema;
  TTimer* timLedBlink;
  TFrameEmoCognitivWithThreshold_events* FrameEmoCognitivWithThreshold_events1;

  // The frame start-up message (0x40B): the action from the Hint, the colours, the timers and
  // the moving average. Invalid smoothing settings raise.
  void WMInitialize(TMessage& message);

  void setActive(bool value);
  bool isActive() const { return active_; }
  // A Cognitiv report of the frame's own action with this power, now (0 to 1).
  void setCogActValue(double value);
  // Meter to 0, LED off.
  void resetSimulatedCogActValue();
  void resetCogActMovingAverage();
  void clearAllMeters();
  // Deactivates the component, stops the update timer and lets the moving average go.
  void notifyShutdown() override;

  int32_t action() const { return action_; }
  bool isThresholdExceeded() const { return thresholdExceeded_; }
  double latestPower() const { return latestPower_; }
  const IPtr<IExpMovAvg>& movingAverage() const { return movingAverage_; }
  int32_t getThreshold() const;
  int32_t getMeterValue() const;
  bool isLedBlinking() const { return timLedBlink->Enabled(); }
  bool isLedLit() const { return ledLit_; }

  // Every such frame alive, in creation order.
  static std::vector<TframeEmoCogActWithThreshNoRetrigger*> allFrames();

 private:
  // The component's Cognitiv field event (and setCogActValue's).
  void onCognitivField(TDateTime timestamp, int32_t action, double power);
  void onCognitivInactivity();
  void onSamplingTick();
  void callThresholdEventHandlerIfNeeded(double value);
  // Shows a power (0 to 1) on the meter; another value raises.
  void showPower(double value);
  void setLed(bool blinking);
  void showLed(bool lit);
  void setMeterColors(TColor color);

  int32_t action_ = 0;
  bool active_ = false;
  bool thresholdExceeded_ = false;
  double latestPower_ = 0;
  IPtr<IExpMovAvg> movingAverage_;
  int32_t nesting_ = 0;
  bool ledLit_ = false;
};
