/*
 * Turns gyro lines into turn directions, a virtual cursor and short nudge turns, and passes them
 * to the registered views. Each line feeds time windows whose sums and slopes choose the
 * direction; moves that reach the noise threshold also shift the cursor and may start or lengthen
 * a nudge, which a timer ends. A head shake selects backward and blocks other directions until the
 * head rests or a direction is set explicitly. One host serves the process, and views must remove
 * themselves before they are destroyed.
 */
#include "headset/emo_gyro_turns_event_host.h"

#include <algorithm>
#include <cmath>

#include "foundation/stats/statistics.h"
#include "foundation/text/numbers_dates.h"
#include "headset/emotiv_data_log.h"
#include "headset/emotiv_vocabulary.h"
#include "headset/vsi_emo_expressiv_component.h"
#include "plat/debug_output.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/timer.h"

namespace {

TEmoGyroTurnsEventHost* gHost = nullptr;

int sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

int32_t roundToInt(double v) { return int32_t(std::lrint(v)); }

std::string nowText() { return formatTimeOfDay(true, Now()); }

}  // namespace

// --- the pieces ---

bool gyroSumRunSlope(const std::vector<double>& valuesOldestFirst, double& slope) {
  if (int32_t(valuesOldestFirst.size()) < EMO_GYRO_MIN_SLOPE_POINTS) return false;
  const int newestSign = sign(valuesOldestFirst.back());
  TDynamicExtendedArray positions, kept;
  // Walks back from the newest value to the first change of sign, so only the current one-sided
  // run counts. Positions number the kept values from the newest back, leaving no gap for skipped
  // ones; a positive sum that grows over time therefore gives a negative slope, and
  // isGyroXDominant compares absolute slopes only.
  for (auto it = valuesOldestFirst.rbegin(); it != valuesOldestFirst.rend(); ++it) {
    if (sign(*it) != newestSign) break;
    if (std::fabs(*it) < EMO_GYRO_SLOPE_NOISE_BAND) continue;
    kept.push_back(*it - newestSign * EMO_GYRO_SLOPE_NOISE_BAND);
    positions.push_back(static_cast<long double>(kept.size()));
  }
  if (int32_t(kept.size()) < EMO_GYRO_MIN_SLOPE_POINTS) return false;
  long double s = 0;
  if (!trySlopeLinReg(positions, kept, s)) return false;
  slope = double(s);
  return true;
}

bool isGyroXDominant(const std::vector<double>& xValues, const std::vector<double>& yValues,
                     std::string& slopeText) {
  slopeText.clear();
  double slopeX = 0, slopeY = 0;
  // Without an X slope X cannot dominate; with an X slope but no Y slope it does at once. The text
  // is filled only when both slopes exist, so the caller logs real comparisons only.
  if (!gyroSumRunSlope(xValues, slopeX)) return false;
  if (!gyroSumRunSlope(yValues, slopeY)) return true;
  slopeText = Format("Slope X: %f, Slope Y: %f, X to Y dominance ratio: %f",
                     {slopeX, slopeY, EMO_GYRO_X_TO_Y_DOMINANCE_RATIO});
  return std::fabs(slopeX) > EMO_GYRO_X_TO_Y_DOMINANCE_RATIO * std::fabs(slopeY);
}

bool isNewNudgeTurn(int32_t deltaX, int32_t nudgeDirection, int32_t nudgeRemainingMs,
                    int32_t sensitivityX) {
  if (std::abs(deltaX) < EMO_GYRO_NOISE_THRESHOLD_X)
    throw Exception("(isNewNudgeTurn) Gyro delta X value is too small.");
  // Take sensitivity 120, a running turn to the right and a noise threshold below 50: a move of
  // -50 is too weak, -130 starts a turn to the left, and 130 starts nothing because the direction
  // is the same.
  if (nudgeRemainingMs > 0 && std::abs(deltaX) < sensitivityX) return false;
  if (nudgeDirection == tdirNone) return true;
  return (deltaX > 0 && nudgeDirection == tdirLeft) || (deltaX < 0 && nudgeDirection == tdirRight);
}

bool isBounce(const TGyroXSample& previous, const TGyroXSample& current,
              const std::vector<TTimestampedValueRec>& window) {
  if (std::abs(roundToInt(previous.x)) < EMO_GYRO_NOISE_THRESHOLD_X) return false;
  if (std::abs(roundToInt(current.x)) < EMO_GYRO_NOISE_THRESHOLD_X)
    throw Exception("(isBounce) The current gyro Delta X value is not above the noise threshold.");
  if (sign(previous.x) == sign(current.x))
    throw Exception(
        "(isBounce) The pair of points that make up the inflection point have the "
        "same sign.");
  if (window.empty()) return false;
  TDynamicExtendedArray times, magnitudes;
  // Times are offsets in milliseconds from the front entry, and magnitudes drop the sign, so the
  // slope shows how the strength of the movement changes, whatever its direction.
  for (const TTimestampedValueRec& r : window) {
    times.push_back(
        static_cast<long double>(signedDiffMilliseconds(window.front().timestamp, r.timestamp)));
    magnitudes.push_back(std::fabs(r.value));
  }
  long double slope = 0;
  if (!trySlopeLinReg(times, magnitudes, slope)) return false;
  if (std::abs(roundToInt(double(slope))) >= EMO_GYRO_NOISE_THRESHOLD_X) return false;
  // Half the mean strength of the two moves must exceed the window's mean. For 40 and then -30
  // that is 17.5, which beats the mean of 15.2 from a window of 2, 2, 2, 40 and -30.
  return (std::fabs(previous.x) + std::fabs(current.x)) * 0.5 * 0.5 >
         double(meanOfArray(magnitudes));
}

// --- the host ---

TEmoGyroTurnsEventHost::TEmoGyroTurnsEventHost()
    : TComponent(nullptr),
      sumX_(EMO_GYRO_TURNS_SUM_WINDOW_MS, EMO_GYRO_TURNS_SUM_CAPACITY),
      sumY_(EMO_GYRO_TURNS_SUM_WINDOW_MS, EMO_GYRO_TURNS_SUM_CAPACITY),
      shortSumX_(EMO_GYRO_TURNS_SHORT_SUM_WINDOW_MS, EMO_GYRO_TURNS_SUM_CAPACITY),
      bounce_(EMO_GYRO_TURNS_BOUNCE_WINDOW_MS, EMO_GYRO_TURNS_SUM_CAPACITY) {
  SetName(EMO_GYRO_TURNS_EVENT_HOST_NAME);
  // Created without an owner, so the destructor has to free it. The handlers below capture this
  // and must not run after the host is gone.
  component_ = createDynamicExpressivComponent(nullptr, EMO_GYRO_TURNS_COMPONENT_NAME);
  component_->vsi_OnEmoGyroLineProc = [this](TVSI_EmotivComponent*, const IPtr<IEmoGyroLine>& line,
                                             bool&) { onGyroLine(line); };
  component_->vsi_OnEmoGyroInactivityProc = [this](TVSI_EmotivComponent*, double) { onGyroRest(); };
  component_->vsi_OnHeadshakeNO = [this](TVSI_EmotivComponent*) { onHeadshakeNo(); };
  settings_ = TEmoGyroTurnSettings::load();
  flashTimer_ = std::make_unique<TTimer>(nullptr);
  flashTimer_->SetName(EMO_GYRO_TURNS_FLASH_TIMER_NAME);
  flashTimer_->SetEnabled(false);
  flashTimer_->SetInterval(EMO_GYRO_FLASH_MS);
  flashTimer_->OnTimer = [this](TObject*) { onFlashTimer(); };
  nudgeTimer_ = std::make_unique<TTimer>(nullptr);
  nudgeTimer_->SetName(EMO_GYRO_TURNS_NUDGE_TIMER_NAME);
  nudgeTimer_->SetEnabled(false);
  nudgeTimer_->SetInterval(EMO_GYRO_NUDGE_TIMER_MS);
  nudgeTimer_->OnTimer = [this](TObject*) { onNudgeTimer(); };
  direction_ = tdirForward;
  dataLog_ = TEmotivDataLog::openWhenSwitchedOn(EMO_GYRO_TURNS_DATA_LOG_CLASS,
                                                EMO_GYRO_TURNS_COMPONENT_NAME);
}

TEmoGyroTurnsEventHost::~TEmoGyroTurnsEventHost() {
  // The timers stop before the log goes, since the nudge handler writes to it. The component is
  // shut down while the other members still exist, so an event raised meanwhile finds them intact.
  flashTimer_->SetEnabled(false);
  nudgeTimer_->SetEnabled(false);
  dataLog_.reset();
  if (component_) {
    component_->setActive(false);
    component_->notifyShutdown();
    component_->Free();
    component_ = nullptr;
  }
}

void TEmoGyroTurnsEventHost::addView(IEmoGyroTurnsView* view) {
  if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void TEmoGyroTurnsEventHost::removeView(IEmoGyroTurnsView* view) {
  views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

template <class F>
void TEmoGyroTurnsEventHost::forActiveViews(F&& f) {
  // A handler may add or remove frames: walk a copy, skipping those gone meanwhile.
  const std::vector<IEmoGyroTurnsView*> views = views_;
  // The lookup comes first because a view removed meanwhile may already be destroyed and must not
  // be called.
  for (IEmoGyroTurnsView* v : views)
    if (std::find(views_.begin(), views_.end(), v) != views_.end() && v->isTurnsViewActive()) f(v);
}

void TEmoGyroTurnsEventHost::logData(const std::string& text) {
  if (dataLog_) dataLog_->addLogData(text + "\r\n");
}

// --- settings ---

bool TEmoGyroTurnsEventHost::storeSetting(int32_t TEmoGyroTurnSettings::*field, int32_t value,
                                          bool (*valid)(int32_t)) {
  if (!valid(value)) return false;
  // An unchanged value counts as success but does not write the ini file again.
  if (settings_.*field == value) return true;
  settings_.*field = value;
  settings_.save();
  return true;
}

bool TEmoGyroTurnsEventHost::setSensitivityX(int32_t value) {
  return storeSetting(&TEmoGyroTurnSettings::sensitivityX, value,
                      &TEmoGyroTurnSettings::isValidSensitivityX);
}

bool TEmoGyroTurnsEventHost::setSensitivityY(int32_t value) {
  return storeSetting(&TEmoGyroTurnSettings::sensitivityY, value,
                      &TEmoGyroTurnSettings::isValidSensitivityY);
}

bool TEmoGyroTurnsEventHost::setHeadMovementToTurnRatio(int32_t value) {
  return storeSetting(&TEmoGyroTurnSettings::headMovementToTurnRatio, value,
                      &TEmoGyroTurnSettings::isValidTurnRatio);
}

void TEmoGyroTurnsEventHost::setSpeedBoost(bool value) {
  if (settings_.speedBoost == value) return;
  settings_.speedBoost = value;
  settings_.save();
}

// --- direction and cursor ---

void TEmoGyroTurnsEventHost::repaintAll() {
  const std::vector<IEmoGyroTurnsView*> views = views_;
  for (IEmoGyroTurnsView* v : views) v->repaintTurnButtons();
}

void TEmoGyroTurnsEventHost::setTurnDirection(int32_t direction) {
  // An explicit choice lifts the block left by a head shake; otherwise changeDirection would
  // ignore it.
  directionBlocked_ = false;
  changeDirection(direction);
}

void TEmoGyroTurnsEventHost::changeDirection(int32_t direction) {
  if (directionBlocked_ || direction == direction_) return;
  logData(Format(">>> Dir. change: %s to %s.",
                 {turnDirToString(direction_), turnDirToString(direction)}));
  logData(Format(">>> Gyro X is dominant: %s.", {BoolToStr(xDominant_, true)}));
  // This reset is why onHeadshakeNo sets the flag only after calling this method.
  headShakeSeen_ = false;
  if (direction == tdirCameraUp || direction == tdirCameraDown) leftStart_ = rightStart_ = 0;
  direction_ = direction;
  if (direction == tdirLeft) leftStart_ = Now();
  if (direction == tdirRight) rightStart_ = Now();
  flashPhase_ = true;
  repaintAll();
  // Switching off and on restarts the interval, so the first flash phase of the new direction
  // lasts a full period.
  flashTimer_->SetEnabled(false);
  flashTimer_->SetEnabled(true);
  forActiveViews([&](IEmoGyroTurnsView* v) { v->fireGyroTurnDirChanged(direction_); });
}

int32_t TEmoGyroTurnsEventHost::zoneOfCursor() const {
  // Both limits belong to the outer zones: at sensitivity 120, -120 is left, -119 to 119 is centre
  // and 120 is right.
  if (cursorX_ <= -settings_.sensitivityX) return EMO_GYRO_CURSOR_ZONE_LEFT;
  if (cursorX_ < settings_.sensitivityX) return EMO_GYRO_CURSOR_ZONE_CENTER;
  return EMO_GYRO_CURSOR_ZONE_RIGHT;
}

void TEmoGyroTurnsEventHost::resetVirtualCursor() {
  cursorX_ = 0;
  cursorZone_ = EMO_GYRO_CURSOR_ZONE_CENTER;
  repaintAll();
}

// --- the component's events ---

void TEmoGyroTurnsEventHost::onGyroLine(const IPtr<IEmoGyroLine>& line) {
  TEmoGyroFields f;
  line->getGyroFields(f);
  const TDateTime t = line->getTimeStamp();
  const int32_t x = f.deltaX, y = f.deltaY;

  // 1. The bounce window keeps the last 100 ms of X.
  bounce_.addValue(x, t, true);
  const TDynamicTimestampedValueRecArray window = bounce_.getTimestampedValues();
  if (window.empty() || window.back().timestamp <= 0) return;
  const TGyroXSample current{window.back().timestamp, window.back().value};

  // 2. The sums of the last 500 ms.
  sumX_.addValue(x, t, true);
  shortSumX_.addValue(x, t, true);
  sumY_.addValue(y, t, true);
  const int32_t xs = roundToInt(sumX_.getSum());
  const int32_t ys = roundToInt(sumY_.getSum());

  // 3. Which axis dominates.
  std::string slopeText;
  xDominant_ = isGyroXDominant(sumX_.getValues(), sumY_.getValues(), slopeText);
  if (!slopeText.empty()) logData(slopeText);

  // 4. The direction.
  const int32_t sx = settings_.sensitivityX, sy = settings_.sensitivityY;
  // X decides when it dominates or Y is within its sensitivity. With limits 120 and 100, sums of X
  // 130 and Y -90 give right; X 130 and Y 140 without dominance give camera up. Sums within both
  // limits keep the current direction: the return to forward is left to onGyroRest.
  if (xDominant_ || std::abs(ys) <= sy) {
    if (xs > sx)
      changeDirection(tdirRight);
    else if (xs < -sx)
      changeDirection(tdirLeft);
  } else if (ys > sy) {
    changeDirection(tdirCameraUp);
  } else if (ys < -sy) {
    changeDirection(tdirCameraDown);
  }

  // 5. Noise moves neither the cursor nor a nudge.
  if (std::abs(x) < EMO_GYRO_NOISE_THRESHOLD_X) return;

  // 6. The debugging aid.
  if (breakpoint_) {
    OutputDebugString("Here");
    breakpoint_ = false;
    const std::vector<IEmoGyroTurnsView*> views = views_;
    for (IEmoGyroTurnsView* v : views) v->clearBreakpointCheck();
  }

  // 7.
  logData(Format("[%s] > %d, %d", {nowText(), x, y}));

  // 8. The virtual cursor.
  cursorX_ += x;
  cursorZone_ = zoneOfCursor();
  {
    const std::vector<IEmoGyroTurnsView*> views = views_;
    for (IEmoGyroTurnsView* v : views) v->refreshCursorDisplay();
  }

  // 9. A new nudge turn, unless the head only bounces back.
  if (isNewNudgeTurn(x, nudge_, nudgeRemainingMs_, sx)) {
    // isBounce throws on equal signs, so a first move or one in the same direction has to be
    // sorted out here.
    if (previous_.x == 0 || sign(previous_.x) == sign(x)) {
      startNudgeTurn(x);
    } else if (isBounce(previous_, current, window)) {
      // The window starts afresh, so this swing does not weigh on the next bounce test. A nudge
      // already running is still lengthened below.
      bounce_.clear();
      logData(">>> BOUNCE <<<.  Nudge turn IGNORED.");
    } else {
      startNudgeTurn(x);
    }
  }

  // 10. A running nudge lasts longer with each move.
  if (nudge_ != tdirNone)
    nudgeRemainingMs_ = (nudgeRemainingMs_ == 0 ? EMO_GYRO_NUDGE_BASE_MS : nudgeRemainingMs_) +
                        roundToInt(std::abs(x) * double(settings_.headMovementToTurnRatio) / 50.0);

  // 11.
  previous_ = TGyroXSample{t, double(x)};
}

void TEmoGyroTurnsEventHost::startNudgeTurn(int32_t deltaX) {
  nudge_ = deltaX < 1 ? tdirLeft : tdirRight;
  // Zero makes onGyroLine begin from the base time later in the same pass. A move of 30 at ratio
  // 40 then adds 30 * 40 / 50 = 24 ms.
  nudgeRemainingMs_ = 0;
  nudgeStart_ = Now();
  logData(Format("[%s] ->>> %s", {nowText(), "BEGIN: Nudge turn > " + turnDirToString(nudge_)}));
  const int32_t nudge = nudge_;
  forActiveViews(
      [&](IEmoGyroTurnsView* v) { v->fireGyroNudgeTurnBegin(nudge, EMO_GYRO_NUDGE_SPEED); });
  nudgeTimer_->SetEnabled(true);
}

void TEmoGyroTurnsEventHost::onNudgeTimer() {
  if (nudge_ == tdirNone || nudgeStart_ <= 0) return;
  // The value compared is the whole length of the nudge counted from its start: moves make it
  // grow, and nothing counts it down.
  if (signedDiffMilliseconds(nudgeStart_, Now()) < nudgeRemainingMs_) return;
  // The copy keeps the direction for the event, because the state is cleared before the views hear
  // of the end and a handler then sees no running nudge.
  const int32_t nudge = nudge_;
  logData(Format("[%s] ->>> %s", {nowText(), "END: Nudge turn > " + turnDirToString(nudge)}));
  nudge_ = tdirNone;
  nudgeRemainingMs_ = 0;
  nudgeTimer_->SetEnabled(false);
  forActiveViews([&](IEmoGyroTurnsView* v) { v->fireGyroNudgeTurnEnd(nudge); });
}

void TEmoGyroTurnsEventHost::onGyroRest() {
  // The block has to go first, or the change to forward below would be ignored.
  directionBlocked_ = false;
  if (headShakeSeen_) {
    // The shake is answered once: the next rest in the centre selects forward again.
    headShakeSeen_ = false;
    resetVirtualCursor();
    return;
  }
  cursorZone_ = zoneOfCursor();
  const int32_t sx = settings_.sensitivityX;
  if (cursorZone_ == EMO_GYRO_CURSOR_ZONE_LEFT) {
    // Outside the centre the cursor is parked at one and a half times the sensitivity. At 120 that
    // is -180, so a move of 61 to the right leaves the left zone, however far the cursor had
    // drifted before.
    cursorX_ = roundToInt(-1.5 * sx);
  } else if (cursorZone_ == EMO_GYRO_CURSOR_ZONE_RIGHT) {
    cursorX_ = roundToInt(1.5 * sx);
  } else {
    cursorX_ = 0;
    // Camera up stays selected through a rest, while the other directions, camera down included,
    // give way to forward.
    if (direction_ != tdirCameraUp) changeDirection(tdirForward);
    repaintAll();
  }
  const std::vector<IEmoGyroTurnsView*> views = views_;
  for (IEmoGyroTurnsView* v : views) v->refreshCursorDisplay();
}

void TEmoGyroTurnsEventHost::onHeadshakeNo() {
  // The order matters: changeDirection clears headShakeSeen_ and does nothing once
  // directionBlocked_ is set, so both flags follow it. They are set even if backward was already
  // selected.
  changeDirection(tdirBackward);
  headShakeSeen_ = true;
  directionBlocked_ = true;
}

void TEmoGyroTurnsEventHost::onFlashTimer() {
  flashPhase_ = !flashPhase_;
  repaintAll();
}

// --- the process-wide host ---

TEmoGyroTurnsEventHost* getEmoGyroTurnsEventHost() { return gHost; }

TEmoGyroTurnsEventHost* createEmoGyroTurnsEventHost() {
  // There is no lock around this test, so calls must not overlap between threads.
  if (!gHost) gHost = new TEmoGyroTurnsEventHost();
  return gHost;
}

void freeEmoGyroTurnsEventHost() {
  TEmoGyroTurnsEventHost* host = gHost;
  // The pointer is cleared before the host is destroyed, so code that runs during the destruction
  // gets null from getEmoGyroTurnsEventHost, and a later create builds a new host.
  gHost = nullptr;
  if (host) host->Free();
}
