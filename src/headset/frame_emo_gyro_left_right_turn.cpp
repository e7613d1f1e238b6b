/*
 * Shows the gyro turn state on a frame and passes the user's settings on to it. The state itself
 * (direction, virtual cursor, settings, flash phase) lives in one event host shared by the frames;
 * a frame reaches it through getEmoGyroTurnsEventHost and copes with its absence before start-up
 * and after shutdown. A changed control is stored in the host first and then copied to the other
 * frames, with gSyncingControls set so that the copies do not answer as user input. WMInitialize
 * must run before setActive(true), and the host is freed with the last started or last destroyed
 * frame.
 */
#include "headset/frame_emo_gyro_left_right_turn.h"

#include <algorithm>
#include <cmath>

#include "foundation/text/numbers_dates.h"
#include "headset/emotiv_vocabulary.h"
#include "headset/vsi_emo_expressiv_component.h"
#include "rtl/auto_reset.h"
#include "rtl/exception.h"
#include "vcl/named_child.h"
#include "vcl/timer.h"

namespace {

// The list holds plain pointers and owns no frame: the constructor adds a frame and the destructor
// takes it out, so an entry is valid as long as its frame exists. Being a local static, the list
// is created at its first use.
std::vector<TframeEmoGyroLeftRightTurn*>& frameList() {
  static std::vector<TframeEmoGyroLeftRightTurn*> frames;
  return frames;
}

// Set while code moves the controls of the frames, so that their change events do not answer.
bool gSyncingControls = false;

const char* const kUpdateUI = "(TframeEmoGyroLeftRightTurn.updateUI) ";

TTrackBar* newBar(TframeEmoGyroLeftRightTurn* owner, TWinControl* parent, const char* name, int min,
                  int max, int position, int step) {
  TTrackBar* bar = newNamedChild<TTrackBar>(owner, parent, name);
  // The range is set before the position, because a track bar keeps its position within its range.
  // One step value serves for the tick marks, the arrow keys and paging alike.
  bar->SetMin(min);
  bar->SetMax(max);
  bar->SetPosition(position);
  bar->SetFrequency(step);
  bar->SetLineSize(step);
  bar->SetPageSize(step);
  return bar;
}

}  // namespace

// Draws the cursor as a 'T' in a line of blanks with a bracket on either side of the middle. The
// cursor may run from -2 to +2 times the sensitivity, which is the range of 4 times the
// sensitivity tested first; a zero range would divide by zero below, and an even number of
// characters would have no middle cell.
std::string virtualCursorCaption(int32_t cursorX, int32_t sensitivityX, int32_t characters) {
  const double range = 4.0 * sensitivityX;
  if (range < 0)
    throw Exception(std::string(kUpdateUI) +
                    "The resulting range for the virtual X cursor indicator is negative.");
  if (isVirtuallyZero(range))
    throw Exception(std::string(kUpdateUI) +
                    "The resulting range for the virtual X cursor indicator is virtually zero.");
  if (characters % 2 == 0)
    throw Exception(std::string(kUpdateUI) +
                    "The number of segment label characters is an even number.");
  // A cursor beyond the range stays at the end of the line. The clamp needs its lower bound not
  // above its upper one, which the negative-range test has ensured.
  const double c = std::clamp<double>(cursorX, -2.0 * sensitivityX, 2.0 * sensitivityX);
  // Positions count from 1, and h is the middle one. With 9 characters, sensitivity 100 and cursor
  // 100, h is 5, the cursor stands at 100 / 200 * 4 + 5 = 7, and the brackets at 2 and 8. Cursor
  // -200 gives position 1, cursor 200 gives 9.
  const int32_t h = characters / 2 + 1;
  const int32_t cursorAt = int32_t(std::lrint(c / (2.0 * sensitivityX) * (h - 1))) + h;
  const int32_t openAt = int32_t(std::floor(h / 2.0));
  const int32_t closeAt = h + int32_t(std::ceil(h / 2.0));
  std::string text(size_t(characters), ' ');
  text[size_t(closeAt - 1)] = ']';
  text[size_t(openAt - 1)] = '[';
  // Written last, so that the cursor stays visible where it meets a bracket: in the example above,
  // cursor 150 lands on 8 and replaces the ']'.
  text[size_t(cursorAt - 1)] = 'T';
  return text;
}

// --- the frame ---

const std::vector<TframeEmoGyroLeftRightTurn*>& TframeEmoGyroLeftRightTurn::allFrames() {
  return frameList();
}

TframeEmoGyroLeftRightTurn::TframeEmoGyroLeftRightTurn(TComponent* AOwner) : TFrame(AOwner) {
  makeComponents();
  SetMessageHandler(WM_FRAMESTARTUP, &TframeEmoGyroLeftRightTurn::WMInitialize);
  frameList().push_back(this);
}

// The frame leaves the list before the list is tested for being empty, and leaves the host's views
// before the host can be freed. After a shutdown the host may be gone already, and then only the
// list changes.
TframeEmoGyroLeftRightTurn::~TframeEmoGyroLeftRightTurn() {
  auto& frames = frameList();
  frames.erase(std::remove(frames.begin(), frames.end(), this), frames.end());
  if (TEmoGyroTurnsEventHost* host = getEmoGyroTurnsEventHost()) {
    host->removeView(this);
    // Nothing is left to show the shared state.
    if (frames.empty()) freeEmoGyroTurnsEventHost();
  }
}

void TframeEmoGyroLeftRightTurn::makeComponents() {
  pagMain = newNamedChild<TPageControl>(this, this, "pagMain");
  pagMain->SetAlign(alClient);
  tabComponents = newTabSheet(this, pagMain, "tabComponents", "Components");
  tabDisplay = newTabSheet(this, pagMain, "tabDisplay", "Display");
  // Both tabs are hidden, so the page control shows the display page without a tab strip to switch
  // by.
  tabComponents->SetTabVisible(false);
  tabDisplay->SetTabVisible(false);
  pagMain->SetActivePage(tabDisplay);

  cmdForwardButton = newNamedChild<TColorButton>(this, tabDisplay, "cmdForwardButton");
  cmdForwardButton->SetCaption("Fwd");
  cmdArrowLeft = newNamedChild<TColorButton>(this, tabDisplay, "cmdArrowLeft");
  cmdArrowRight = newNamedChild<TColorButton>(this, tabDisplay, "cmdArrowRight");
  cmdCameraUp = newNamedChild<TColorButton>(this, tabDisplay, "cmdCameraUp");
  cmdCameraDown = newNamedChild<TColorButton>(this, tabDisplay, "cmdCameraDown");
  paintButtonsWhite();

  // Start values come from a default settings record, so the controls show something sensible
  // until WMInitialize replaces them with the host's settings.
  const TEmoGyroTurnSettings defaults;
  knobGyroXSensitivity =
      newBar(this, tabDisplay, "knobGyroXSensitivity", EMO_GYRO_SENSITIVITY_MIN,
             EMO_GYRO_SENSITIVITY_MAX, defaults.sensitivityX, EMO_GYRO_SENSITIVITY_STEP);
  knobGyroYSensitivity =
      newBar(this, tabDisplay, "knobGyroYSensitivity", EMO_GYRO_SENSITIVITY_MIN,
             EMO_GYRO_SENSITIVITY_MAX, defaults.sensitivityY, EMO_GYRO_SENSITIVITY_STEP);
  lblGyroYSensitivity = newNamedChild<TLabel>(this, tabDisplay, "lblGyroYSensitivity");
  lblGyroYSensitivity->SetCaption("Camera Up/ Down");
  trkbarHeadMovementRatio =
      newBar(this, tabDisplay, "trkbarHeadMovementRatio", EMO_GYRO_TURN_RATIO_MIN,
             EMO_GYRO_TURN_RATIO_MAX, defaults.headMovementToTurnRatio, 1);
  lblHeadMovementRatio = newNamedChild<TLabel>(this, tabDisplay, "lblHeadMovementRatio");
  lblHeadMovementRatio->SetCaption("Head Movement to Turn Ratio");

  segVirtualCursorX = new TSegmentDisplay(this);
  segVirtualCursorX->SetName("segVirtualCursorX");
  segVirtualCursorX->SetParent(tabDisplay);
  segVirtualCursorX->SetText(std::string(size_t(EMO_GYRO_CURSOR_CHARACTERS), ' '));
  ledIgnoreUpDown = newNamedChild<TPanel>(this, tabDisplay, "ledIgnoreUpDown");
  ledIgnoreUpDown->SetColor(EMO_GYRO_LED_OFF_COLOR);
  lblIgnoreUpDown = newNamedChild<TLabel>(this, tabDisplay, "lblIgnoreUpDown");
  lblIgnoreUpDown->SetCaption("Ignore U/D");

  chkBreakpoint = newNamedChild<TCheckBox>(this, tabDisplay, "chkBreakpoint");
  chkBreakpoint->SetCaption("Breakpoint");
  chkSpeedBoost = newNamedChild<TCheckBox>(this, tabDisplay, "chkSpeedBoost");
  chkSpeedBoost->SetCaption("Speed Boost");
  chkSpeedBoost->SetChecked(defaults.speedBoost);
  chkActive = newNamedChild<TCheckBox>(this, tabDisplay, "chkActive");
  chkActive->SetCaption("Act");
  chkActive->SetVisible(false);

  layOutDisplay();

  events = new TFrameEmoGyroLeftRightTurn_events(this);
  events->SetName("FrameEmoGyroLeftRightTurn_events1");
  // The handlers start out doing nothing. The fire methods also test for an empty handler, so an
  // owner may either replace or clear them.
  events->OnGyroTurnDirChanged = [](TObject*, int32_t) {};
  events->OnGyroNudgeTurn_begin = [](TObject*, int32_t, int32_t) {};
  events->OnGyroNudgeTurn_end = [](TObject*, int32_t) {};

  // Connected last, after the start positions and check marks are set, so that building the frame
  // triggers none of these handlers.
  knobGyroXSensitivity->OnChange = [this](TObject* s) { knobGyroXSensitivityChange(s); };
  knobGyroYSensitivity->OnChange = [this](TObject* s) { knobGyroYSensitivityChange(s); };
  trkbarHeadMovementRatio->OnChange = [this](TObject* s) { trkbarHeadMovementRatioChange(s); };
  chkSpeedBoost->OnClick = [this](TObject* s) { chkSpeedBoostClick(s); };
  chkBreakpoint->OnClick = [this](TObject* s) { chkBreakpointClick(s); };
  segVirtualCursorX->OnClick = [this](TObject* s) { segVirtualCursorXClick(s); };
}

void TframeEmoGyroLeftRightTurn::layOutDisplay() {
  // The five direction buttons as a cross, the head's cursor and the Ignore U/D LED below them,
  // the two sensitivity knobs side by side, the turn ratio with its label, the check boxes.
  constexpr int w = 75, h = 25, gap = 4, left = 8;
  // Each row is placed from the one above it, so a changed height moves all that follows. The
  // button columns start at 8, 87 and 166 and the rows at 4, 33 and 62; the cursor then sits at
  // 95, the knobs at 122, the ratio label at 169 and the check boxes at 216.
  const int mid = left + w + gap;
  cmdCameraUp->SetBounds(mid, 4, w, h);
  cmdArrowLeft->SetBounds(left, 4 + h + gap, w, h);
  cmdForwardButton->SetBounds(mid, 4 + h + gap, w, h);
  cmdArrowRight->SetBounds(mid + w + gap, 4 + h + gap, w, h);
  cmdCameraDown->SetBounds(mid, 4 + 2 * (h + gap), w, h);
  const int cursorTop = 4 + 3 * (h + gap) + 4;
  segVirtualCursorX->SetBounds(left, cursorTop, 150, 21);
  ledIgnoreUpDown->SetBounds(left + 150 + 8, cursorTop + 4, 13, 13);
  lblIgnoreUpDown->SetBounds(left + 150 + 8 + 13 + 4, cursorTop + 4, 80, 13);
  const int knobs = cursorTop + 21 + 6;
  knobGyroXSensitivity->SetBounds(left, knobs, 138, 30);
  knobGyroYSensitivity->SetBounds(left + 138 + 8, knobs, 138, 30);
  lblGyroYSensitivity->SetBounds(left + 138 + 8, knobs + 30, 138, 13);
  const int ratio = knobs + 30 + 13 + 4;
  lblHeadMovementRatio->SetBounds(left, ratio, 284, 13);
  trkbarHeadMovementRatio->SetBounds(left, ratio + 13, 284, 30);
  const int checks = ratio + 13 + 30 + 4;
  chkBreakpoint->SetBounds(left, checks, 96, 17);
  chkSpeedBoost->SetBounds(left + 96 + 8, checks, 110, 17);
  chkActive->SetBounds(left + 96 + 8 + 110 + 8, checks, 54, 17);
}

// Joins the frame to the shared host. The controls take the host's current settings, not the other
// way round, so starting another frame does not overwrite what is set. From here on started_
// counts this frame among those that keep the host alive in notifyShutdown.
void TframeEmoGyroLeftRightTurn::WMInitialize(TMessage&) {
  TEmoGyroTurnsEventHost* host = createEmoGyroTurnsEventHost();
  host->addView(this);
  showSettings(host->settings());
  refreshCursorDisplay();
  chkActive->SetVisible(true);
  started_ = true;
}

void TframeEmoGyroLeftRightTurn::showSettings(const TEmoGyroTurnSettings& settings) {
  // Moving the controls fires their change events; without the guard each one would store its
  // value in the host again and start another round of copying.
  TAutoReset<bool> guard(gSyncingControls, true);
  knobGyroXSensitivity->SetPosition(settings.sensitivityX);
  knobGyroYSensitivity->SetPosition(settings.sensitivityY);
  trkbarHeadMovementRatio->SetPosition(settings.headMovementToTurnRatio);
  chkSpeedBoost->SetChecked(settings.speedBoost);
}

void TframeEmoGyroLeftRightTurn::showSettingsOnOtherFrames() {
  TEmoGyroTurnsEventHost* host = getEmoGyroTurnsEventHost();
  if (!host) return;
  for (TframeEmoGyroLeftRightTurn* frame : frameList())
    if (frame != this) frame->showSettings(host->settings());
}

void TframeEmoGyroLeftRightTurn::setActive(bool value) {
  // An unchanged value returns before the host is looked up, so switching off an inactive frame
  // works even without a host.
  if (value == active_) return;
  TEmoGyroTurnsEventHost* host = getEmoGyroTurnsEventHost();
  if (!host || !host->component())
    throw Exception(
        "(TframeEmoGyroLeftRightTurn.setActive) The global Emotiv component was never assigned.");
  if (value) {
    if (!host->component()->isActive()) host->component()->setActive(true);
    host->flashTimer()->SetEnabled(true);
  } else {
    // Only this frame's active_ is cleared. The component and the flash timer keep running, as
    // they belong to the host that other frames use; the white paint reaches the buttons of every
    // frame, and an active frame gets its colour back at its next repaint.
    host->setFlashPhase(true);
    for (TframeEmoGyroLeftRightTurn* frame : frameList()) frame->paintButtonsWhite();
  }
  active_ = value;
  chkActive->SetChecked(value);
}

int32_t TframeEmoGyroLeftRightTurn::getTurnDirection() const {
  TEmoGyroTurnsEventHost* host = getEmoGyroTurnsEventHost();
  return host ? host->direction() : tdirNone;
}

void TframeEmoGyroLeftRightTurn::setTurnDirection(int32_t direction) {
  if (TEmoGyroTurnsEventHost* host = getEmoGyroTurnsEventHost()) host->setTurnDirection(direction);
}

void TframeEmoGyroLeftRightTurn::resetVirtualCursor() {
  if (TEmoGyroTurnsEventHost* host = getEmoGyroTurnsEventHost()) host->resetVirtualCursor();
}

bool TframeEmoGyroLeftRightTurn::isSpeedBoostOn() const {
  TEmoGyroTurnsEventHost* host = getEmoGyroTurnsEventHost();
  // Without a host the answer is the default setting, the same value the check box was built with.
  return host ? host->settings().speedBoost : TEmoGyroTurnSettings{}.speedBoost;
}

void TframeEmoGyroLeftRightTurn::notifyShutdown() {
  // Both flags are cleared before the scan below, so this frame no longer counts as started and
  // the last one to be notified frees the host.
  active_ = false;
  started_ = false;
  // Frames stay in the list until they are destroyed, after every frame was notified: the
  // shared state goes with the last started frame.
  const auto& frames = frameList();
  const bool anyStarted = std::any_of(frames.begin(), frames.end(),
                                      [](TframeEmoGyroLeftRightTurn* f) { return f->started_; });
  if (!anyStarted && getEmoGyroTurnsEventHost()) freeEmoGyroTurnsEventHost();
}

// --- painting ---

void TframeEmoGyroLeftRightTurn::paintButtonsWhite() {
  for (TColorButton* b :
       {cmdForwardButton, cmdArrowLeft, cmdArrowRight, cmdCameraUp, cmdCameraDown})
    b->SetBackColor(EMO_GYRO_RESTING_COLOR);
}

TColorButton* TframeEmoGyroLeftRightTurn::buttonOfDirection(int32_t direction) const {
  // Forward and backward share one button; repaintTurnButtons tells them apart by its caption.
  // Other values, tdirNone included, raise.
  switch (direction) {
    case tdirForward:
    case tdirBackward: return cmdForwardButton;
    case tdirLeft: return cmdArrowLeft;
    case tdirRight: return cmdArrowRight;
    case tdirCameraUp: return cmdCameraUp;
    case tdirCameraDown: return cmdCameraDown;
    default: throw Exception(std::string(kUpdateUI) + "Invalid turn direction.");
  }
}

void TframeEmoGyroLeftRightTurn::repaintTurnButtons() {
  TEmoGyroTurnsEventHost* host = getEmoGyroTurnsEventHost();
  if (!active_ || !host) return;
  const int32_t direction = host->direction();
  // Looked up before anything is painted, so a direction without a button raises while the old
  // picture is still whole.
  TColorButton* current = buttonOfDirection(direction);
  cmdForwardButton->SetCaption(direction == tdirBackward ? "Back" : "Fwd");
  // All five buttons go back to the resting colour first, which clears the button of the previous
  // direction; only the current one then follows the flash phase.
  paintButtonsWhite();
  current->SetBackColor(host->flashPhase() ? EMO_GYRO_FLASH_COLOR : EMO_GYRO_RESTING_COLOR);
  ledIgnoreUpDown->SetColor(host->isXDominant() ? EMO_GYRO_LED_ON_COLOR : EMO_GYRO_LED_OFF_COLOR);
  refreshCursorDisplay();
}

void TframeEmoGyroLeftRightTurn::refreshCursorDisplay() {
  TEmoGyroTurnsEventHost* host = getEmoGyroTurnsEventHost();
  if (!host) return;
  // The range of the indicator depends on the X sensitivity, so the same cursor value moves
  // towards the middle when the sensitivity grows.
  segVirtualCursorX->SetText(virtualCursorCaption(
      host->virtualCursorX(), host->settings().sensitivityX, EMO_GYRO_CURSOR_CHARACTERS));
}

// --- events ---

void TframeEmoGyroLeftRightTurn::fireGyroTurnDirChanged(int32_t direction) {
  if (events->OnGyroTurnDirChanged) events->OnGyroTurnDirChanged(this, direction);
}

void TframeEmoGyroLeftRightTurn::fireGyroNudgeTurnBegin(int32_t direction, int32_t speed) {
  if (events->OnGyroNudgeTurn_begin) events->OnGyroNudgeTurn_begin(this, direction, speed);
}

void TframeEmoGyroLeftRightTurn::fireGyroNudgeTurnEnd(int32_t direction) {
  if (events->OnGyroNudgeTurn_end) events->OnGyroNudgeTurn_end(this, direction);
}

void TframeEmoGyroLeftRightTurn::clearBreakpointCheck() {
  // The guard makes chkBreakpointClick return early, so clearing the mark here is not reported to
  // the host.
  TAutoReset<bool> guard(gSyncingControls, true);
  chkBreakpoint->SetChecked(false);
}

// --- the controls ---

void TframeEmoGyroLeftRightTurn::settingControlChange(
    TTrackBar* control, bool (TEmoGyroTurnsEventHost::*store)(int32_t),
    int32_t TEmoGyroTurnSettings::*field) {
  // Common path of the three track bars: store is the host's setter and field the matching member
  // of the settings record, and the two must name the same setting, since field supplies the value
  // to go back to when store returns false.
  TEmoGyroTurnsEventHost* host = getEmoGyroTurnsEventHost();
  if (gSyncingControls || !host) return;
  if (!(host->*store)(control->Position())) {
    // Refused (an X sensitivity of 0 would leave the cursor without a range): the control goes
    // back.
    TAutoReset<bool> guard(gSyncingControls, true);
    control->SetPosition(host->settings().*field);
    return;
  }
  showSettingsOnOtherFrames();
  // This frame is included: a new X sensitivity changes the cursor's place in the line on each
  // frame, even though the cursor itself has not moved.
  for (TframeEmoGyroLeftRightTurn* frame : frameList()) frame->refreshCursorDisplay();
}

void TframeEmoGyroLeftRightTurn::knobGyroXSensitivityChange(TObject*) {
  settingControlChange(knobGyroXSensitivity, &TEmoGyroTurnsEventHost::setSensitivityX,
                       &TEmoGyroTurnSettings::sensitivityX);
}

void TframeEmoGyroLeftRightTurn::knobGyroYSensitivityChange(TObject*) {
  settingControlChange(knobGyroYSensitivity, &TEmoGyroTurnsEventHost::setSensitivityY,
                       &TEmoGyroTurnSettings::sensitivityY);
}

void TframeEmoGyroLeftRightTurn::trkbarHeadMovementRatioChange(TObject*) {
  settingControlChange(trkbarHeadMovementRatio, &TEmoGyroTurnsEventHost::setHeadMovementToTurnRatio,
                       &TEmoGyroTurnSettings::headMovementToTurnRatio);
}

void TframeEmoGyroLeftRightTurn::chkSpeedBoostClick(TObject*) {
  TEmoGyroTurnsEventHost* host = getEmoGyroTurnsEventHost();
  if (gSyncingControls || !host) return;
  // The host is updated before the other frames, because they read the new value from its
  // settings.
  host->setSpeedBoost(chkSpeedBoost->Checked());
  showSettingsOnOtherFrames();
}

void TframeEmoGyroLeftRightTurn::chkBreakpointClick(TObject*) {
  TEmoGyroTurnsEventHost* host = getEmoGyroTurnsEventHost();
  if (gSyncingControls || !host) return;
  // Goes to the host alone: showSettings does not cover the breakpoint, so the check boxes of
  // other frames are not changed from here.
  host->setBreakpoint(chkBreakpoint->Checked());
}

void TframeEmoGyroLeftRightTurn::segVirtualCursorXClick(TObject*) {
  // Puts a row of 55 carets into the host's data log, which makes the moment of the click easy to
  // find among the logged lines.
  if (TEmoGyroTurnsEventHost* host = getEmoGyroTurnsEventHost())
    host->logData(std::string(55, '^'));
}
