/*
 * Shows three emotion ratings as vertical meters and raises onEmotionTrigger when one has reached
 * its threshold and a countdown has run out. On each timUpdate tick, updateTick fetches the
 * ratings, sets the meters and offers each rating to setSelectedEmotionIDIfWinner, which keeps the
 * selection, blinks its LED and starts the countdown. countdownEnded then reports the selection.
 * The frame hooks its owner form's show and close query, so it also holds back triggers for levels
 * already high at show time and drops the selection on closing. setActive switches the whole chain
 * on or off.
 */
#include "headset/frame_emo_plimsy_meters.h"

#include <algorithm>
#include <cmath>

#include "foundation/logs/component_log.h"
#include "foundation/threads/timer_extended.h"
#include "headset/emotiv_indicator_support.h"
#include "headset/emotiv_vocabulary.h"
#include "headset/frame_registry.h"
#include "headset/round_led.h"
#include "plat/debug_output.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "shellkit/zmeter_vertical_frame.h"
#include "vcl/named_child.h"

namespace {

// Handed to isEmotionIDGreater to decide whether a new emotion may displace the selected one, so
// the order of the entries matters.
const std::vector<int> kRanking = {tcidInteresting, tcidGrin, tcidFunny};
// TColor holds blue, green, red from the high byte down, so the low byte is the red part.
constexpr TColor kLedOn = 0x0000FF;   // red
constexpr TColor kLedOff = 0x000040;  // dark red

TFrameRegistry<TframeEmoPlimsyMeters> registry;

const char* kUpdatePrefix = "(TframeEmoPlimsyMeters.emoCompPlimsyFrame_vsi_OnEmoStateLineProc::";

// Rounds up to a whole percent: 0.421 shows as 43. The tiny subtraction absorbs floating-point
// noise: 0.07 * 100 comes out just above 7 and would otherwise show as 8. The updater name only
// serves the error text.
int32_t showRating(TframeZMeterVerticalWithTrackbar* meter, const char* updater, double rating) {
  if (rating < 0 || rating > 1)
    throw Exception(std::string(kUpdatePrefix) + updater +
                    ") The value is not in the range of 0 to 1: " + FloatToStr(rating));
  const int32_t v = int32_t(std::ceil(rating * 100 - 1e-9));
  meter->setValueForMeter(v);
  return v;
}

}  // namespace

TColor emotionIDToTColor(int32_t emotionID) {
  const TEmotionColor c = emotionIDToColor(emotionID);
  return RGB(c.red, c.green, c.blue);
}

TframeEmoPlimsyMeters::TframeEmoPlimsyMeters(TComponent* AOwner) : TFrame(AOwner) {
  // The owner must be a form because its OnShow and OnCloseQuery are hooked below. A null owner
  // fails the cast too and raises with an empty name.
  auto* form = dynamic_cast<TCustomForm*>(AOwner);
  if (!form)
    throw Exception("(TframeEmoPlimsyMeters.WMInitialize) Our owner is not a form: " +
                    (AOwner ? AOwner->Name() : std::string()));
  SetWidth(200);
  SetHeight(220);
  pnlBottom = newNamedChild<TPanel>(this, this, "pnlBottom");
  pnlBottom->SetAlign(alBottom);
  pnlBottom->SetHeight(36);
  pnlBottom->SetCaption("");
  pnlBottom->OnClick = [this](TObject*) { setActive(!active_); };
  lblTimeInactiveMS = newNamedChild<TLabel>(this, pnlBottom, "lblTimeInactiveMS");
  lblTimeInactiveMS->SetBounds(4, 4, 120, 13);
  lblMinMaxActivation = newNamedChild<TLabel>(this, pnlBottom, "lblMinMaxActivation");
  lblMinMaxActivation->SetBounds(4, 18, 120, 13);
  lblMinMaxActivation->SetVisible(false);
  lblDebug = newNamedChild<TLabel>(this, pnlBottom, "lblDebug");
  lblDebug->SetVisible(false);
  // Holds the addresses of the member pointers, so the loop can create each meter with its LED and
  // store both in the frame's fields.
  const struct {
    TframeZMeterVerticalWithTrackbar** meter;
    TRoundLED** led;
    const char* name;
    const char* ledName;
  } parts[] = {
      {&frameZMeterVerticalWithTrackbar_interesting, &ledInteresting,
       "frameZMeterVerticalWithTrackbar_interesting", "ledInteresting"},
      {&frameZMeterVerticalWithTrackbar_grin, &ledGrin, "frameZMeterVerticalWithTrackbar_grin",
       "ledGrin"},
      {&frameZMeterVerticalWithTrackbar_funny, &ledFunny, "frameZMeterVerticalWithTrackbar_funny",
       "ledFunny"},
  };
  int left = 0;
  for (const auto& p : parts) {
    *p.meter = newNamedChild<TframeZMeterVerticalWithTrackbar>(this, this, p.name);
    (*p.meter)->SetBounds(left, 16, 66, 168);
    (*p.meter)->trkThreshold->setVsi_Position(50);
    *p.led = newNamedChild<TRoundLED>(this, this, p.ledName);
    (*p.led)->SetBounds(left + 26, 2, 12, 12);
    (*p.led)->setOnOffColors(kLedOn, kLedOff);
    // The meters start at 0, 66 and 132 and end at 198, inside the width of 200.
    left += 66;
  }
  timUpdate = new TTimer(this);
  timUpdate->SetName("timUpdate");
  // Stays off until WMInitialize, so no tick comes before the titles and colours are set.
  timUpdate->SetEnabled(false);
  timUpdate->SetInterval(PLIMSY_UPDATE_MS);
  timUpdate->OnTimer = [this](TObject*) { updateTick(); };
  timCountdownToTrigger = new TTimerExtended(this);
  timCountdownToTrigger->SetName("timCountdownToTrigger");
  timCountdownToTrigger->SetInterval(1000);
  // The seconds tick does nothing and the completion check always answers false; the frame's own
  // work is all in countdownEnded, which runs whatever the completion flag says.
  timCountdownToTrigger->OnTimer = [](TObject*) {};
  timCountdownToTrigger->CountdownCompletionCheck = [](TObject*) { return false; };
  timCountdownToTrigger->OnTimerCompleted = [this](TObject*, bool) { countdownEnded(); };
  timBlink_ = new TTimer(this);
  timBlink_->SetName("timBlink");
  timBlink_->SetEnabled(false);
  timBlink_->SetInterval(PLIMSY_LED_BLINK_MS);
  timBlink_->OnTimer = [this](TObject*) {
    blinkLit_ = !blinkLit_;
    // An ID of 0 means no LED is blinking, and ledFor would raise on it.
    if (blinkingID_) ledFor(blinkingID_)->setLit(blinkLit_);
  };

  // The form's show: the retrigger check first, then the form's own handler, then the layout.
  chainedShow_ = form->OnShow;
  form->OnShow = [this](TObject* sender) {
    // A level already at or above its threshold when the form appears must not trigger; the flag
    // holds until updateTick finds all three below.
    ignoreUntilBelow_ = anyAboveThreshold();
    if (chainedShow_) chainedShow_(sender);
    resizeAllframeZMeterVerticalWithTrackbar(this);
  };
  // The form's close query: LEDs and countdown stop, the selection goes, then the form's own.
  chainedCloseQuery_ = form->OnCloseQuery;
  form->OnCloseQuery = [this](TObject* sender, bool& canClose) {
    allLedsOff();
    timCountdownToTrigger->stopTimer();
    clearSelection();
    // Called last, so a handler that refuses the close does so after the selection has been
    // dropped.
    if (chainedCloseQuery_) chainedCloseQuery_(sender, canClose);
  };
  SetMessageHandler(WM_FRAMESTARTUP, &TframeEmoPlimsyMeters::WMInitialize);
  // Registered as the last step: the destructor does not run for a constructor that raised, and
  // the registry would then keep a dead pointer.
  registry.add(this);
}

TframeEmoPlimsyMeters::~TframeEmoPlimsyMeters() { registry.remove(this); }

std::vector<TframeEmoPlimsyMeters*> TframeEmoPlimsyMeters::allFrames() { return registry.all(); }

void TframeEmoPlimsyMeters::WMInitialize(TMessage& message) {
  message.Result = 1;
  frameZMeterVerticalWithTrackbar_interesting->setTitle("Intrst");
  frameZMeterVerticalWithTrackbar_grin->setTitle("Happy");
  frameZMeterVerticalWithTrackbar_funny->setTitle("Funny");
  setColors();
  for (auto* meter : findAllFrameZMeterWithTrackbarControls(this)) {
    const int t = meter->getThreshold();
    meter->setColor2Position(t);
    // The third colour begins halfway between the threshold and 100: a threshold of 50 gives 75,
    // and 55 gives 77 because the division drops the fraction.
    meter->setColor3Position(t + (100 - t) / 2);
  }
  timUpdate->SetEnabled(true);
  resizeAllframeZMeterVerticalWithTrackbar(this);
}

void TframeEmoPlimsyMeters::setColors() {
  const struct {
    TframeZMeterVerticalWithTrackbar* meter;
    int32_t id;
  } meters[] = {{frameZMeterVerticalWithTrackbar_interesting, tcidInteresting},
                {frameZMeterVerticalWithTrackbar_grin, tcidGrin},
                {frameZMeterVerticalWithTrackbar_funny, tcidFunny}};
  for (const auto& m : meters) {
    m.meter->setMeterColor(active_ ? emotionIDToTColor(m.id) : EMO_METER_INACTIVE_COLOR);
    m.meter->setThresholdColor(active_ ? EMO_METER_THRESHOLD_COLOR
                                       : EMO_METER_INACTIVE_THRESHOLD_COLOR);
  }
}

// Switching off stops the updates, the LEDs and the countdown, so no trigger follows, but the
// selection itself is kept; clearSelection drops it.
void TframeEmoPlimsyMeters::setActive(bool value) {
  active_ = value;
  setColors();
  timUpdate->SetEnabled(value);
  if (!value) {
    allLedsOff();
    timCountdownToTrigger->stopTimer();
  }
}

bool TframeEmoPlimsyMeters::isCountdownRunning() const { return timCountdownToTrigger->Enabled(); }

// Compares what the meters show, not the raw ratings, and a value equal to its threshold counts as
// above.
bool TframeEmoPlimsyMeters::anyAboveThreshold() const {
  for (auto* m : {frameZMeterVerticalWithTrackbar_interesting, frameZMeterVerticalWithTrackbar_grin,
                  frameZMeterVerticalWithTrackbar_funny})
    if (m->getValueForMeter() >= m->getThreshold()) return true;
  return false;
}

void TframeEmoPlimsyMeters::updateTick() {
  // Start-up enables the timer without looking at active_, so the tick has to check it.
  if (!active_) return;
  IPtr<IEmoStateLine> line;
  double ratings[3] = {0, 0, 0};
  // Without a state line the meters and labels keep their last values.
  if (!takeRatings(line, ratings)) return;
  TframeZMeterVerticalWithTrackbar* meters[] = {frameZMeterVerticalWithTrackbar_interesting,
                                                frameZMeterVerticalWithTrackbar_grin,
                                                frameZMeterVerticalWithTrackbar_funny};
  const char* updaters[] = {"updateInterestingMeter", "updateHappyMeter", "updateFunnyMeter"};
  const int32_t ids[] = {tcidInteresting, tcidGrin, tcidFunny};
  int32_t values[3];
  // All three meters are set before anyAboveThreshold is asked, since it reads them back.
  for (int i = 0; i < 3; ++i) values[i] = showRating(meters[i], updaters[i], ratings[i]);
  if (!anyAboveThreshold()) {
    ignoreUntilBelow_ = false;
  } else if (!ignoreUntilBelow_) {
    for (int i = 0; i < 3; ++i) setSelectedEmotionIDIfWinner(meters[i], ids[i], line, ratings[i]);
  }
  int32_t lowestThreshold = 100;
  for (auto* m : meters) lowestThreshold = std::min(lowestThreshold, m->getThreshold());
  // A third of the lowest threshold, cut to a whole number: thresholds of 50, 60 and 70 give 16,
  // so the frame is quiet when all values are 15 or less. A lowest threshold under 3 gives 0, and
  // then nothing counts as quiet.
  const int32_t quietBelow = int32_t(lowestThreshold * (1.0 / 3.0));
  if (std::all_of(std::begin(values), std::end(values),
                  [&](int32_t v) { return v < quietBelow; })) {
    for (auto* m : meters) m->setValueForMeter(0);
    // Only the first quiet line sets the start time, so the inactive time grows until a value
    // reaches the limit again.
    if (quietSince_ == 0) quietSince_ = line->getTimeStamp();
  } else {
    quietSince_ = 0;
  }
  // The braced list makes minmax return copies rather than references to temporaries. These are
  // the values from before the quiet reset, so the label can read 3/12 while the meters stand at
  // 0.
  const auto [lo, hi] = std::minmax({values[0], values[1], values[2]});
  lblMinMaxActivation->SetCaption("Min/Max:" + IntToStr(lo) + "/" + IntToStr(hi));
  // Times are in days, so the difference is scaled to milliseconds: 0.0001 day is 8640 ms.
  const int64_t inactive =
      quietSince_ == 0 ? 0 : int64_t(std::llround((Now() - quietSince_) * MSecsPerDay));
  lblTimeInactiveMS->SetCaption("InActMS: " + IntToStr(inactive));
}

// The ratings must keep the order of the meters and ids arrays in updateTick: interesting, grin,
// funny. False means there is no state line, and the ratings are then left untouched.
bool TframeEmoPlimsyMeters::takeRatings(IPtr<IEmoStateLine>& line, double ratings[3]) {
  IPtr<IEmotivIndicatorSupport> support = getGlobalEmotivIndicatorSupport();
  line = support->getLastEmoStateLine();
  if (!line) return false;
  ratings[0] = support->getRating();
  ratings[1] = support->getSmileRating();
  ratings[2] = support->getLaughRating();
  return true;
}

void TframeEmoPlimsyMeters::setSelectedEmotionIDIfWinner(TframeZMeterVerticalWithTrackbar* meter,
                                                         int32_t emotionID,
                                                         const IPtr<IEmoStateLine>& line,
                                                         double rating) {
  const std::string prefix = std::string(kUpdatePrefix) + "callThresholdEventHandlerIfNeeded) ";
  if (!line) throw Exception(prefix + "The IEmoStateLine object is unassigned.");
  if (!meter) throw Exception(prefix + "The frame with trackbar object is unassigned.");
  // Computed afresh from the rating and rounded to the nearest percent: 0.634 gives 63. This
  // value, not the meter's, is compared with the threshold and later reported.
  const int32_t v = int32_t(std::lround(rating * 100));
  if (v < 0 || v > 100)
    throw Exception(prefix + "The value for the meter is out of range: " + IntToStr(v));
  const int32_t t = meter->getThreshold();
  if (v < t) return;
  const std::string text = emotionIDToStringEnum(emotionID);
  log("(setSelectedEmotionIDIfWinner) Threshold exceeded for emotion(" + text +
      ") value, threshold: " + IntToStr(v) + ", " + IntToStr(t));
  // The first emotion over its threshold is taken at once; a later one must win the ranking.
  // Value, threshold and line are stored together, so the event describes the moment of selection.
  if (selectedID_ == 0 || isEmotionIDGreater(emotionID, selectedID_, kRanking, true)) {
    log("(setSelectedEmotionIDIfWinner) New emotion selected: " + text);
    selectedID_ = emotionID;
    selectedValue_ = v;
    selectedThreshold_ = t;
    selectedLine_ = line;
    // Clears the LED of the displaced emotion, so that only one blinks at a time.
    allLedsOff();
    flashLED(emotionID);
  }
  // A running countdown is not restarted when another emotion takes over, so the winner is
  // reported when the first one's countdown ends.
  if (!isCountdownRunning()) {
    timCountdownToTrigger->startTimer(PLIMSY_COUNTDOWN_TO_TRIGGER);
    log("(setSelectedEmotionIDIfWinner) Countdown timer started for emotion: " + text);
  }
}

// Raises on an ID without an LED, 0 included, so callers must rule out "none" first.
TRoundLED* TframeEmoPlimsyMeters::ledFor(int32_t emotionID) const {
  switch (emotionID) {
    case tcidInteresting: return ledInteresting;
    case tcidGrin: return ledGrin;
    case tcidFunny: return ledFunny;
  }
  throw Exception("(TframeEmoPlimsyMeters.flashLED) Invalid emotion ID: " +
                  emotionIDToStringEnum(emotionID));
}

bool TframeEmoPlimsyMeters::isLedBlinking(int32_t emotionID) const {
  return timBlink_->Enabled() && blinkingID_ == emotionID;
}

void TframeEmoPlimsyMeters::flashLED(int32_t emotionID) {
  TRoundLED* led = ledFor(emotionID);
  blinkingID_ = emotionID;
  // Lit at once instead of after the first blink interval; the first timer tick then turns it
  // dark.
  blinkLit_ = true;
  led->setLit(true);
  timBlink_->SetEnabled(true);
}

void TframeEmoPlimsyMeters::allLedsOff() {
  timBlink_->SetEnabled(false);
  blinkingID_ = 0;
  for (TRoundLED* led : {ledInteresting, ledGrin, ledFunny}) led->setLit(false);
}

void TframeEmoPlimsyMeters::countdownEnded() {
  // The handler is called while the LED still blinks, and nothing is reported if the selection was
  // cleared meanwhile. The selection outlives the event until clearSelection.
  if (onEmotionTrigger && selectedID_ != 0)
    onEmotionTrigger(this, selectedID_, selectedLine_, selectedThreshold_, selectedValue_);
  allLedsOff();
}

void TframeEmoPlimsyMeters::clearSelection() {
  selectedID_ = selectedValue_ = selectedThreshold_ = 0;
  // Releases this frame's hold on the state line.
  selectedLine_.reset();
}

void TframeEmoPlimsyMeters::log(const std::string& text) const {
  postComponentDiagnosticMessage(text, Name());
}

void TframeEmoPlimsyMeters::notifyShutdown() {
  // The held line is let go here rather than at destruction; with the timer off, no further tick
  // can select and hold another.
  selectedLine_.reset();
  timUpdate->SetEnabled(false);
}
