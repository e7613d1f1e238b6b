/*
 * Turns reports of one action's power into a meter reading and into exceeded and dropped events.
 * The constructor builds the controls; the start-up message then reads the Hint and the smoothing
 * settings, so these must be set before it arrives. Without smoothing, a report goes straight to
 * the meter and the threshold test. With smoothing, a report only stores its power, the sampling
 * timer feeds that into the average and draws it, and the threshold test uses the average. The
 * remembered exceeded state turns a run of readings into single crossings.
 */
#include "headset/emo_cog_act_with_thresh_frame.h"

#include <algorithm>
#include <cmath>

#include "foundation/messaging/auto_inc_dec.h"
#include "headset/emotiv_vocabulary.h"
#include "headset/frame_registry.h"
#include "headset/vsi_emotiv_component.h"
#include "plat/debug_output.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "shellkit/zmeter_vertical_frame.h"
#include "vcl/dialogs.h"
#include "vcl/named_child.h"

namespace {

constexpr TColor LED_LIT_COLOR = 0x0000FF;   // red
constexpr TColor LED_DARK_COLOR = 0x000040;  // dark red

// The process-wide list of frames; made with the first frame, freed with the last.
TFrameRegistry<TframeEmoCogActWithThreshNoRetrigger> registry;

}  // namespace

// The small subtraction absorbs floating-point noise before rounding up: 0.07 x 100 comes out
// slightly above 7 and would otherwise show 8. A real fraction still rounds up, so 0.071 gives 8,
// and a power of 0 gives 0.
int32_t cogActPowerToMeterValue(double power) {
  return int32_t(std::ceil(power * 100.0 - 1e-6));
}

// --- TFrameEmoCognitivWithThreshold_events ---

bool TFrameEmoCognitivWithThreshold_events::acceptNonNegative(int32_t value, const char* what) {
  if (value >= 0) return true;
  vcl::applicationMessageBox(std::string("The ") + what + " property value can not be negative.",
                        "Invalid Value", MB_OK | MB_ICONWARNING);
  return false;
}

void TFrameEmoCognitivWithThreshold_events::setRetriggerPreventionMS(int32_t value) {
  if (acceptNonNegative(value, "retrigger prevention")) retriggerPreventionMS_ = value;
}

void TFrameEmoCognitivWithThreshold_events::setExpMovAvgPeriodIntervalMS(int32_t value) {
  if (acceptNonNegative(value, "exponential moving average period"))
    expMovAvgPeriodIntervalMS_ = value;
}

void TFrameEmoCognitivWithThreshold_events::setExpMovAvgSamplingIntervalMS(int32_t value) {
  if (acceptNonNegative(value, "exponential moving average sampling interval"))
    expMovAvgSamplingIntervalMS_ = value;
}

// --- TframeEmoCogActWithThreshNoRetrigger ---

TframeEmoCogActWithThreshNoRetrigger::TframeEmoCogActWithThreshNoRetrigger(TComponent* AOwner)
    : TFrame(AOwner) {
  SetWidth(115);
  SetHeight(261);
  pnlCheckBox = newNamedChild<TPanel>(this, this, "pnlCheckBox");
  pnlCheckBox->SetAlign(alBottom);
  pnlCheckBox->SetCaption("");
  pnlCheckBox->SetHeight(23);
  // "Act" on the left, the moving average's read-out (the panel's caption) on the right.
  pnlCheckBox->SetAlignment(taRightJustify);
  chkActive = newNamedChild<TCheckBox>(this, pnlCheckBox, "chkActive");
  chkActive->SetCaption("Act");
  chkActive->SetBounds(3, 3, 44, 17);
  chkActive->SetVisible(false);
  ledThresholdExceeded = newNamedChild<TPanel>(this, this, "ledThresholdExceeded");
  ledThresholdExceeded->SetAlign(alTop);
  ledThresholdExceeded->SetCaption("");
  frameZMeterVerticalWithTrackbar_cogact =
      newNamedChild<TframeZMeterVerticalWithTrackbar>(this, this,
                                                      "frameZMeterVerticalWithTrackbar_cogact");
  frameZMeterVerticalWithTrackbar_cogact->SetAlign(alClient);
  frameZMeterVerticalWithTrackbar_cogact->trkThreshold->setVsi_Position(50);
  // The event host is created further down; this works because the closure reads the member at the
  // double click, not now.
  frameZMeterVerticalWithTrackbar_cogact->pnlMeter->OnDblClick = [this](TObject*) {
    if (FrameEmoCognitivWithThreshold_events1->onMeterDoubleClick)
      FrameEmoCognitivWithThreshold_events1->onMeterDoubleClick(this);
  };
  // The frame owns this timer, like the other components made here, so the destructor deletes none
  // of them.
  timUpdate = new TTimer(this);
  timUpdate->SetName("timUpdate");
  timUpdate->SetEnabled(false);
  timUpdate->SetInterval(COGACT_UPDATE_TIMER_MS);
  timCognitivSampling_ema = new TTimer(this);
  timCognitivSampling_ema->SetName("timCognitivSampling_ema");
  timCognitivSampling_ema->SetEnabled(false);
  // The sampling interval is unknown until start-up; WMInitialize sets it before it enables this
  // timer.
  timCognitivSampling_ema->OnTimer = [this](TObject*) { onSamplingTick(); };
  timLedBlink = new TTimer(this);
  timLedBlink->SetName("timLedBlink");
  timLedBlink->SetEnabled(false);
  timLedBlink->SetInterval(COGACT_LED_BLINK_MS);
  timLedBlink->OnTimer = [this](TObject*) { showLed(!ledLit_); };
  FrameEmoCognitivWithThreshold_events1 = new TFrameEmoCognitivWithThreshold_events(this);
  FrameEmoCognitivWithThreshold_events1->SetName("FrameEmoCognitivWithThreshold_events1");

  emoCompCognitivActionFrame = new TVSI_EmotivComponent(this);
  emoCompCognitivActionFrame->SetParent(this);
  emoCompCognitivActionFrame->vsi_engineID = -1;
  emoCompCognitivActionFrame->vsi_userID = -1;
  emoCompCognitivActionFrame->vsi_OnEmoCognitivFieldEvent =
      [this](TVSI_EmotivComponent*, TDateTime timestamp, int32_t action, double power, bool) {
        onCognitivField(timestamp, action, power);
      };
  emoCompCognitivActionFrame->vsi_OnEmoCognitivInactivityProc =
      [this](TVSI_EmotivComponent*, TDateTime, int32_t, double, bool) { onCognitivInactivity(); };
  emoCompCognitivActionFrame->initializeDynamicInstance("emoCompCognitivActionFrame");

  showLed(false);
  SetMessageHandler(WM_FRAMESTARTUP, &TframeEmoCogActWithThreshNoRetrigger::WMInitialize);
  // Registered last: if an earlier step throws, the destructor doesn't run, and an entry made
  // before that would be left pointing at a dead frame.
  registry.add(this);
}

TframeEmoCogActWithThreshNoRetrigger::~TframeEmoCogActWithThreshNoRetrigger() {
  registry.remove(this);
}

// The vector is the caller's own, but its pointers are not: a frame in it may be destroyed later.
std::vector<TframeEmoCogActWithThreshNoRetrigger*> TframeEmoCogActWithThreshNoRetrigger::allFrames() {
  return registry.all();
}

int32_t TframeEmoCogActWithThreshNoRetrigger::getThreshold() const {
  return frameZMeterVerticalWithTrackbar_cogact->getThreshold();
}

int32_t TframeEmoCogActWithThreshNoRetrigger::getMeterValue() const {
  return frameZMeterVerticalWithTrackbar_cogact->getValueForMeter();
}

void TframeEmoCogActWithThreshNoRetrigger::WMInitialize(TMessage& message) {
  message.Result = 1;
  const char* prefix = "(TframeEmoCogActWithThreshNoRetrigger.WMInitialize) ";
  // The Hint is read only here, so changing it after start-up doesn't change the watched action.
  action_ = stringEnumToCognitivAction(Hint());
  setMeterColors(active_ ? COGACT_METER_ACTIVE_COLOR : COGACT_METER_INACTIVE_COLOR);
  const int32_t t = getThreshold();
  frameZMeterVerticalWithTrackbar_cogact->setColor2Position(t);
  // The third colour starts halfway between the threshold and the top: a threshold of 50 gives 75.
  // Odd distances round down, so 51 gives 51 + 24 = 75.
  frameZMeterVerticalWithTrackbar_cogact->setColor3Position(t + (100 - t) / 2);
  timUpdate->SetEnabled(true);
  const int32_t period = FrameEmoCognitivWithThreshold_events1->expMovAvgPeriodIntervalMS();
  // With a period of 0 no average is created, and a null movingAverage_ is how the other methods
  // recognise that smoothing is off.
  if (period > 0) {
    const int32_t s = FrameEmoCognitivWithThreshold_events1->expMovAvgSamplingIntervalMS();
    if (s <= 0)
      throw Exception(std::string(prefix) +
                      "Invalid exponential moving average sampling interval: " + IntToStr(s));
    if (s < COGACT_MIN_SAMPLING_MS)
      throw Exception(std::string(prefix) +
                      "Sampling intervals less than 100 milliseconds are not reliably supported "
                      "in Windows: " +
                      IntToStr(s));
    // Whole samples in the period, rounded down: 1000 ms at 300 ms gives 3, while 500 ms at 300 ms
    // gives 1 and is refused.
    const int32_t n = period / s;
    if (n < 2)
      throw Exception(std::string(prefix) +
                      "The exponential moving average period interval must be at least 2 times "
                      "the duration of the sampling interval, current ratio: " +
                      IntToStr(n));
    timCognitivSampling_ema->SetInterval(UINT(s));
    movingAverage_ = createExpMovAvg(n);
    // A frame activated before start-up had no average yet, so setActive left this timer off and
    // it is started here.
    if (active_) timCognitivSampling_ema->SetEnabled(true);
  }
  // Reached only when the smoothing settings were accepted; an exception above leaves the box
  // hidden.
  chkActive->SetVisible(true);
}

void TframeEmoCogActWithThreshNoRetrigger::setMeterColors(TColor color) {
  for (auto* meter : findAllFrameZMeterWithTrackbarControls(this)) meter->setMeterColor(color);
}

void TframeEmoCogActWithThreshNoRetrigger::setActive(bool value) {
  if (value) {
    setMeterColors(COGACT_METER_ACTIVE_COLOR);
    emoCompCognitivActionFrame->setActive(true);
    timUpdate->SetEnabled(true);
    // Before start-up there is no average and no interval to sample with, so WMInitialize does
    // this instead.
    if (movingAverage_) timCognitivSampling_ema->SetEnabled(true);
  } else {
    setLed(false);
    setMeterColors(COGACT_METER_INACTIVE_COLOR);
    emoCompCognitivActionFrame->setActive(false);
    timUpdate->SetEnabled(false);
    timCognitivSampling_ema->SetEnabled(false);
    // Forgetting the power and the samples keeps the next activation from starting with values of
    // the previous one.
    latestPower_ = 0;
    if (movingAverage_) movingAverage_->clear();
  }
  active_ = value;
  chkActive->SetChecked(value);
}

void TframeEmoCogActWithThreshNoRetrigger::setCogActValue(double value) {
  if (value < 0 || value > 1)
    throw Exception(
        "(TframeEmoCogActWithThresh.setCogActValue) The value must be between 0 and 1.");
  // Passing the frame's own action gets the value through the action filter, so a simulated power
  // can raise the same events as a real one.
  onCognitivField(Now(), action_, value);
}

void TframeEmoCogActWithThreshNoRetrigger::onCognitivField(TDateTime, int32_t action,
                                                           double power) {
  IPtr<IAutoIncDecIntegerValue> nesting;
  newAutoIncDecIntegerValue(&nesting_, nullptr, nesting);
  // Re-entry is logged, not prevented: a nested report runs through the same steps as the outer
  // one.
  if (nesting_ > 1)
    OutputDebugString("***>>> NESTING COUNT, OnEmoCognitivFieldEvent: " + IntToStr(nesting_));
  if (action != action_) return;
  double v = power;
  // With smoothing on, the new power counts from the next sampling tick; the value tested below is
  // the average of the samples taken so far. The meter is left to onSamplingTick.
  if (movingAverage_) {
    latestPower_ = power;
    v = movingAverage_->getMovingAverage();
  } else {
    showPower(v);
  }
  callThresholdEventHandlerIfNeeded(v);
}

void TframeEmoCogActWithThreshNoRetrigger::showPower(double value) {
  if (value < 0 || value > 1)
    throw Exception(
        "(TframeEmoCognitivAction.emoCompCognitivActionFrame_vsi_OnEmoCognitivFieldEvent) The "
        "value is not in the range of 0 to 1: " +
        FloatToStr(value));
  frameZMeterVerticalWithTrackbar_cogact->setValueForMeter(cogActPowerToMeterValue(value));
}

void TframeEmoCogActWithThreshNoRetrigger::callThresholdEventHandlerIfNeeded(double value) {
  // The value the meter shows is the value tested.
  const int32_t m = cogActPowerToMeterValue(value);
  // The range is checked here as well because a smoothed value reaches this test without passing
  // through showPower.
  if (m < 0 || m > 100)
    throw Exception(
        "(TframeEmoCogActWithThreshNoRetrigger.callThresholdEventHandlerIfNeeded) The value for "
        "the meter is out of range: " +
        IntToStr(m) + ".");
  const int32_t t = getThreshold();
  TFrameEmoCognitivWithThreshold_events& events = *FrameEmoCognitivWithThreshold_events1;
  // A reading equal to the threshold counts as exceeded. With a threshold of 50, the readings 49,
  // 50, 70, 49 raise exceeded at 50, nothing at 70 and dropped at the last 49.
  if (m < t) {
    // The old state is saved, then cleared before the handler runs, so a handler that submits
    // another low value doesn't get a second drop event.
    const bool dropped = thresholdExceeded_;
    thresholdExceeded_ = false;
    setLed(false);
    if (dropped) {
      OutputDebugString("*** THRESHOLD: Just DROPPED below.");
      if (events.onCogActDropBelowThresh) events.onCogActDropBelowThresh(this, t, m);
    }
    return;
  }
  if (thresholdExceeded_) return;
  OutputDebugString("^^^ THRESHOLD: Just EXCEEDED threshold.");
  setLed(true);
  // Set before the handler is called, for the same reason: a high value submitted from inside it
  // returns at the test above.
  thresholdExceeded_ = true;
  if (events.onCogActThreshExceeded) events.onCogActThreshExceeded(this, t, m);
}

void TframeEmoCogActWithThreshNoRetrigger::onSamplingTick() {
  if (!movingAverage_) return;
  // The last reported power is sampled again on each tick until a new one arrives, so a steady
  // power weighs by how long it lasts, not by how many reports carried it.
  const double average = movingAverage_->addValue(latestPower_);
  showPower(average);
  pnlCheckBox->SetCaption(Format("EMA: %4.2f", {average}));
}

void TframeEmoCogActWithThreshNoRetrigger::onCognitivInactivity() {
  latestPower_ = 0;
  // With smoothing the meter isn't forced down: the zero stored above enters the average tick by
  // tick, and the reading falls with it.
  if (!movingAverage_) frameZMeterVerticalWithTrackbar_cogact->setValueForMeter(0);
}

// Turning it on lights the LED at once, and the timer then inverts ledLit_ on each tick. Turning
// it off always ends dark, whichever half of the blink was showing.
void TframeEmoCogActWithThreshNoRetrigger::setLed(bool blinking) {
  timLedBlink->SetEnabled(blinking);
  showLed(blinking);
}

void TframeEmoCogActWithThreshNoRetrigger::showLed(bool lit) {
  ledLit_ = lit;
  ledThresholdExceeded->SetColor(lit ? LED_LIT_COLOR : LED_DARK_COLOR);
}

void TframeEmoCogActWithThreshNoRetrigger::resetSimulatedCogActValue() {
  frameZMeterVerticalWithTrackbar_cogact->setValueForMeter(0);
  frameZMeterVerticalWithTrackbar_cogact->Repaint();
  setLed(false);
}

void TframeEmoCogActWithThreshNoRetrigger::resetCogActMovingAverage() {
  // Only the samples go; the average object stays, so smoothing remains on.
  if (movingAverage_) movingAverage_->clear();
}

void TframeEmoCogActWithThreshNoRetrigger::clearAllMeters() {
  frameZMeterVerticalWithTrackbar_cogact->setValueForMeter(0);
}

void TframeEmoCogActWithThreshNoRetrigger::notifyShutdown() {
  emoCompCognitivActionFrame->setActive(false);
  timUpdate->SetEnabled(false);
  timCognitivSampling_ema->SetEnabled(false);
  // Released after the sampling timer stops. The methods that use the average test for null, so a
  // later call to them doesn't reach a released object.
  movingAverage_.reset();
}
