/*
 * Turns each headset line into four emotion levels, shows them on vertical meters and reports an
 * emotion that reaches its threshold. A line comes from the owned headset component into
 * emoStateLine, which feeds the transform and then updates every meter from its short-term
 * average. Start-up enables the label timer, so the labels stay unrefreshed until WM_FRAMESTARTUP
 * has been handled. The live frames share one registry, through which a threshold moved in one
 * quartet reaches the others.
 */
#include "headset/frame_emotiv_meter_quartet_extended.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "foundation/logs/component_log.h"
#include "headset/emo_state_publisher.h"
#include "headset/emo_transform_data.h"
#include "headset/emotiv_vocabulary.h"
#include "headset/frame_registry.h"
#include "headset/round_led.h"
#include "headset/vsi_emotiv_component.h"
#include "plat/debug_output.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "shellkit/zmeter_vertical_frame.h"
#include "vcl/named_child.h"

namespace {

// One list for the whole process; it holds plain pointers, so a frame must leave it before it
// dies.
TFrameRegistry<TframeEmotivMeterQuartetExtended> registry;
// Each entry must have a case in updateMeterByEmotionID, because the loops use its result
// unchecked. Neutral is left out since it raises there.
constexpr int32_t kEmotions[] = {tcidHappy, tcidSad, tcidAnger, tcidFfear};

}  // namespace

TframeEmotivMeterQuartetExtended::TframeEmotivMeterQuartetExtended(TComponent* AOwner)
    : TFrame(AOwner) {
  SetWidth(264);
  SetHeight(220);
  pnlBottom = newNamedChild<TPanel>(this, this, "pnlBottom");
  pnlBottom->SetAlign(alBottom);
  pnlBottom->SetHeight(36);
  pnlBottom->SetCaption("");
  lblMinActivation = newNamedChild<TLabel>(this, pnlBottom, "lblMinActivation");
  lblMinActivation->SetBounds(4, 4, 100, 13);
  lblTimeInactiveMS = newNamedChild<TLabel>(this, pnlBottom, "lblTimeInactiveMS");
  lblTimeInactiveMS->SetBounds(4, 18, 120, 13);
  lblTagged = newNamedChild<TLabel>(this, pnlBottom, "lblTagged");
  lblTagged->SetCaption("Tag");
  lblTagged->SetBounds(200, 10, 24, 13);
  ledEmoTagged = newNamedChild<TRoundLED>(this, pnlBottom, "ledEmoTagged");
  ledEmoTagged->SetBounds(228, 10, 14, 14);
  ledEmoTagged->setOnOffColors(clRed, clMaroon);
  // The table holds the addresses of the member pointers, so the loop below can fill the fields
  // themselves. The hint is more than display text: setActive parses it back into the Cognitiv
  // action to activate, so changing one changes what gets activated.
  const struct {
    TframeZMeterVerticalWithTrackbar** meter;
    const char* name;
    const char* hint;
    const char* title;
  } meters[] = {
      {&frameZMeterVerticalWithTrackbar_happy, "frameZMeterVerticalWithTrackbar_happy", "COG_LIFT",
       "happy"},
      {&frameZMeterVerticalWithTrackbar_sad, "frameZMeterVerticalWithTrackbar_sad", "COG_DROP",
       "  sad"},
      {&frameZMeterVerticalWithTrackbar_anger, "frameZMeterVerticalWithTrackbar_anger",
       "COG_DISAPPEAR", "anger"},
      {&frameZMeterVerticalWithTrackbar_fear, "frameZMeterVerticalWithTrackbar_fear", "COG_PULL",
       " fear"},
  };
  // Four meters of 66 pixels fill the frame's width of 264 exactly.
  int left = 0;
  for (const auto& m : meters) {
    *m.meter = newNamedChild<TframeZMeterVerticalWithTrackbar>(this, this, m.name);
    (*m.meter)->SetBounds(left, 0, 66, 180);
    (*m.meter)->SetHint(m.hint);
    (*m.meter)->setTitle(m.title);
    (*m.meter)->trkThreshold->setVsi_Position(50);
    // The handler already on the trackbar is kept and runs first, as updateGlobalRegistry makes
    // the other quartets reload their thresholds and so must come after it. Ours is installed
    // after the position is set to 50, so that initial setting does not spread to other frames.
    TNotifyEvent chained = (*m.meter)->trkThreshold->OnChange;
    (*m.meter)->trkThreshold->OnChange = [this, chained](TObject* s) {
      if (chained) chained(s);
      updateGlobalRegistry();
    };
    left += 66;
  }
  // The callbacks are set before initializeDynamicInstance, so the component has its handlers from
  // the moment it is initialized.
  emoCompEMQFrame_ = new TVSI_EmotivComponent(this);
  emoCompEMQFrame_->SetParent(this);
  emoCompEMQFrame_->vsi_OnEmoStateLineProc =
      [this](TVSI_EmotivComponent*, const IPtr<IEmoStateLine>& line, bool&) { emoStateLine(line); };
  emoCompEMQFrame_->vsi_OnEmoCognitivInactivityProc = [this](TVSI_EmotivComponent*, TDateTime,
                                                             int32_t, double, bool) {
    lastInactivityTime_ = Now();
    log("(EmoMeter::emoCompEMQFrame_vsi_OnEmoCognitivInactivityProc) Clearing Ignore "
        "Cognitiv Flag.");
  };
  emoCompEMQFrame_->initializeDynamicInstance("emoCompEMQFrame_");
  timUpdate = new TTimer(this);
  timUpdate->SetName("timUpdate");
  timUpdate->SetEnabled(false);
  timUpdate->SetInterval(QUARTET_UPDATE_MS);
  timUpdate->OnTimer = [this](TObject*) { updateTick(); };
  // A one-shot timer: its handler switches it off again along with the LED.
  timTagLed_ = new TTimer(this);
  timTagLed_->SetName("timTagLed");
  timTagLed_->SetEnabled(false);
  timTagLed_->SetInterval(QUARTET_TAG_LED_MS);
  timTagLed_->OnTimer = [this](TObject*) {
    timTagLed_->SetEnabled(false);
    ledEmoTagged->setLit(false);
  };
  // The transform is given a bare pointer to cognitiv_, so cognitiv_ has to exist first. The
  // header declares them in the same order, which destroys transform_ before the object it points
  // to.
  cognitiv_ = std::make_unique<TEmoTransformCognitiv_hsfa>();
  transform_ = std::make_unique<TEmoTransformData>(
      std::vector<int>{emofldCognitivAction, emofldCognitivPower}, cognitiv_.get(),
      QUARTET_SHORT_MS, QUARTET_LONG_MS);
  SetMessageHandler(WM_FRAMESTARTUP, &TframeEmotivMeterQuartetExtended::WMInitialize);
  // Joining comes last, because updateGlobalRegistry in another frame walks every member and uses
  // its four meters.
  registry.add(this);
}

TframeEmotivMeterQuartetExtended::~TframeEmotivMeterQuartetExtended() { registry.remove(this); }

std::vector<TframeEmotivMeterQuartetExtended*> TframeEmotivMeterQuartetExtended::allFrames() {
  return registry.all();
}

TframeZMeterVerticalWithTrackbar* TframeEmotivMeterQuartetExtended::updateMeterByEmotionID(
    int32_t emotionID) const {
  switch (emotionID) {
    case tcidNeutral:
      throw Exception(
          "(TframeEmotivMeterQuartet.updateMeterByEmotionID) There is no meter for Neutral.");
    case tcidHappy: return frameZMeterVerticalWithTrackbar_happy;
    case tcidSad: return frameZMeterVerticalWithTrackbar_sad;
    case tcidAnger: return frameZMeterVerticalWithTrackbar_anger;
    case tcidFfear: return frameZMeterVerticalWithTrackbar_fear;
  }
  throw Exception("(TframeEmotivMeterQuartet.updateMeterByEmotionID) Invalid emotion ID.");
}

// The second colour starts at the threshold and the third halfway from there to 100. A threshold
// of 50 gives 50 and 75; 75 gives 75 and 87, as the division drops the half.
void TframeEmotivMeterQuartetExtended::setColorZones() {
  for (int32_t id : kEmotions) {
    TframeZMeterVerticalWithTrackbar* m = updateMeterByEmotionID(id);
    const int32_t t = m->getThreshold();
    m->setColor2Position(t);
    m->setColor3Position(t + (100 - t) / 2);
  }
}

// Uses active_ for the colours, so a setActive call made before start-up keeps its effect. Both
// times go back to 0, meaning "not yet", so an earlier formShowRetriggerCheck is forgotten here.
void TframeEmotivMeterQuartetExtended::WMInitialize(TMessage& message) {
  message.Result = 1;
  for (int32_t id : kEmotions)
    updateMeterByEmotionID(id)->setMeterColor(active_ ? emotionIDToTColor(id)
                                                      : EMO_METER_INACTIVE_COLOR);
  setColorZones();
  formShowTime_ = 0;
  lastInactivityTime_ = 0;
  timUpdate->SetEnabled(true);
}

void TframeEmotivMeterQuartetExtended::setActive(bool value) {
  active_ = value;
  for (int32_t id : kEmotions)
    updateMeterByEmotionID(id)->setMeterColor(value ? emotionIDToTColor(id)
                                                    : EMO_METER_INACTIVE_COLOR);
  // Only activation asks the publisher for the four actions; deactivation recolours the meters and
  // stops the component without withdrawing them.
  if (value) {
    TDynamicCognitivActionArray actions;
    for (int32_t id : kEmotions)
      actions.push_back(stringEnumToCognitivAction(updateMeterByEmotionID(id)->Hint()));
    getGlobalEmoStatePublisher()->activateCognitivActionsIfTrained(actions, 0);
  }
  emoCompEMQFrame_->setActive(value);
}

void TframeEmotivMeterQuartetExtended::formShowRetriggerCheck() {
  formShowTime_ = Now();
  log("(EmoMeter::formShowRetriggerCheck) Setting Ignore Cognitiv Flag.");
}

void TframeEmotivMeterQuartetExtended::emoStateLine(const IPtr<IEmoStateLine>& line) {
  // The line goes into the transform before any meter is read, so the averages used below already
  // include it.
  transform_->submitNewValue(line);
  for (int32_t id : kEmotions) doUpdateOneEmoQuartetMeter(id, line);
}

void TframeEmotivMeterQuartetExtended::doUpdateOneEmoQuartetMeter(int32_t emotionID,
                                                                  const IPtr<IEmoStateLine>& line) {
  TframeZMeterVerticalWithTrackbar* meter = updateMeterByEmotionID(emotionID);
  const int32_t t = meter->getThreshold();
  TDurationMovAvgPairSnapshot snapshot;
  transform_->getOneSnapshot(emotionID, snapshot);
  // The average is held to 0..1 so that the meter gets 0..100; 0.627 shows as 62, the fraction
  // being cut.
  const double c = std::clamp(snapshot.shortTermValue, 0.0, 1.0);
  meter->setValueForMeter(int32_t(c * 100));
  // The meter has already moved by now; only the trigger is held back. TDateTime counts days,
  // hence the factor to milliseconds. With a threshold of 50, a level of 30 in the first second
  // exceeds 25 and returns here. A formShowTime_ of 0 means the check was never requested.
  if (formShowTime_ != 0 && (Now() - formShowTime_) * MSecsPerDay < 1000 && c * 100 > t / 2) {
    log("(EmoMeter::doUpdateOneEmoQuartetMeter) Setting Ignore Cognitiv Flag.");
    return;
  }
  if (c * 100 < t) return;
  ledEmoTagged->setLit(true);
  // Switching the timer off and on restarts its interval, so repeated triggers keep the LED lit
  // until 200 ms after the last one.
  timTagLed_->SetEnabled(false);
  timTagLed_->SetEnabled(true);
  // The host gets the threshold on the 0..100 scale but the level as a fraction of 1, for instance
  // 50 and 0.62.
  if (onEmotionTrigger) onEmotionTrigger(this, emotionID, line, t, c);
}

bool TframeEmotivMeterQuartetExtended::isTagLedLit() const { return ledEmoTagged->isLit(); }

// This frame skips the reload since its own trackbar is the source of the change, but its colour
// zones are still recomputed. The loop runs over a copy of the list.
void TframeEmotivMeterQuartetExtended::updateGlobalRegistry() {
  for (TframeEmotivMeterQuartetExtended* other : allFrames()) {
    if (other != this)
      for (int32_t id : kEmotions) other->updateMeterByEmotionID(id)->loadThreshold();
    other->setColorZones();
  }
}

void TframeEmotivMeterQuartetExtended::updateTick() {
  // 100 is the highest value a meter is given here, so it is a neutral start for the minimum.
  int32_t lowest = 100;
  for (int32_t id : kEmotions)
    lowest = std::min(lowest, updateMeterByEmotionID(id)->getValueForMeter());
  lblMinActivation->SetCaption("MinAct: " + IntToStr(lowest));
  // Until the component first reports inactivity the label shows INT_MAX. Afterwards the
  // difference in days becomes whole milliseconds, so half a second shows as 500.
  const int64_t inactive = lastInactivityTime_ == 0
                               ? int64_t(INT_MAX)
                               : int64_t(std::llround((Now() - lastInactivityTime_) * MSecsPerDay));
  lblTimeInactiveMS->SetCaption("InActMS: " + IntToStr(inactive));
}

void TframeEmotivMeterQuartetExtended::log(const std::string& text) const {
  postComponentDiagnosticMessage(text, Name());
}

// Stops the source of lines first, then the label refresh.
void TframeEmotivMeterQuartetExtended::notifyShutdown() {
  emoCompEMQFrame_->setActive(false);
  timUpdate->SetEnabled(false);
}
