/*
 * Shows a countdown as a caption, an LED and three digits, driven by a timer with one-second
 * ticks. The public setters check the calling thread, then hand the seconds to the display and to
 * the timer. The timer holds the count, and timerTick reads it back for showCount at each tick.
 * The LED begins to blink at the first tick, not when the countdown is started.
 */
#include "shellkit/timer_countdown_frame.h"

#include <string>

#include "rtl/exception.h"
#include "vcl/named_child.h"

namespace {
constexpr TColor kCream = TColor(0xF0FBFF);
constexpr int kDisplayChars = 3;
constexpr int32_t kRedLED = 0;
// The read-out sits in the bar at the bottom of a step's Test tab (a panel's 41 pixels).
constexpr int kBarHeight = 41;
constexpr int kGap = 6;
constexpr int kLEDFrameSize = 21;  // the LED's 13 pixels with the frame's margin of 4
constexpr int kDigitsWidth = 40, kDigitsHeight = 27;
constexpr int kLabelWidth = 120;
}  // namespace

TframeTimerCountdown::TframeTimerCountdown(TComponent* AOwner) : TFrame(AOwner) {
  SetColor(kCream);
  pnlCountdown = newNamedChild<TPanel>(this, this, "pnlCountdown");
  pnlCountdown->SetAlign(alRight);
  pnlCountdown->SetCaption("");
  pnlCountdown->SetColor(kCream);
  lblSecondsRemaining = newNamedChild<TLabel>(this, pnlCountdown, "lblSecondsRemaining");
  lblSecondsRemaining->SetCaption("Seconds Remaining");
  ledMain = newNamedChild<TframeLEDWithStatus>(this, pnlCountdown, "ledMain");
  ledMain->setLEDColor(kRedLED);
  ledMain->setBlinkSpeed(1);
  zsegCountdown = newNamedChild<TSegmentDisplay>(this, pnlCountdown, "zsegCountdown");
  zsegCountdown->Font().SetColor(clRed);
  // Padded to three characters, as showCount does it.
  zsegCountdown->SetText("  0");
  zsegCountdown->OnMouseUp = EventOf(this, &TframeTimerCountdown::digitsMouseUp);
  // Needs the caption, the LED and the digits to exist, as it sizes all three and then the panel
  // around them.
  arrange();
  TimerExtended1 = new TTimerExtended(this);
  TimerExtended1->SetName("TimerExtended1");
  TimerExtended1->SetInterval(1000);
  TimerExtended1->SetEnabled(false);
  TimerExtended1->OnTimer = EventOf(this, &TframeTimerCountdown::timerTick);
}

TframeTimerCountdown::~TframeTimerCountdown() = default;

void TframeTimerCountdown::arrange() {
  // Side by side and centred on the bar's height: the caption, the LED, the digits; the panel
  // as wide as they are.
  zsegCountdown->Font().SetSize(14);
  // Wide enough for the caption in the fonts a page may draw it with.
  lblSecondsRemaining->SetAutoSize(false);
  lblSecondsRemaining->SetWidth(kLabelWidth);
  const int labelWidth = kLabelWidth;
  lblSecondsRemaining->SetLeft(kGap);
  lblSecondsRemaining->SetTop((kBarHeight - lblSecondsRemaining->Height()) / 2);
  // In numbers: the LED starts at 6 + 120 + 6 = 132, the digits at 132 + 21 + 6 = 159, and the
  // panel is 159 + 40 + 6 = 205 wide. The tops are (41 - 21) / 2 = 10 and (41 - 27) / 2 = 7.
  const int ledLeft = kGap + labelWidth + kGap;
  ledMain->SetBounds(ledLeft, (kBarHeight - kLEDFrameSize) / 2, kLEDFrameSize, kLEDFrameSize);
  const int digitsLeft = ledLeft + kLEDFrameSize + kGap;
  zsegCountdown->SetBounds(digitsLeft, (kBarHeight - kDigitsHeight) / 2, kDigitsWidth,
                           kDigitsHeight);
  pnlCountdown->SetWidth(digitsLeft + kDigitsWidth + kGap);
}

void TframeTimerCountdown::showCount(int32_t seconds) {
  // The limit is on characters, so a minus sign counts: -99 to 999 fit. 5 becomes two spaces and
  // "5"; 1000 throws before the display is changed.
  std::string text = std::to_string(seconds);
  if (int(text.size()) > kDisplayChars)
    throw Exception(
        "(TframeTimerCountdown.setSecondsRemaining) The number of seconds is too large.");
  zsegCountdown->SetText(std::string(kDisplayChars - text.size(), ' ') + text);
}

void TframeTimerCountdown::setSecondsRemaining(int32_t seconds) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  // Comes before the timer call, so that a value too large to show leaves the timer's count as it
  // was.
  showCount(seconds);
  TimerExtended1->setCountdown(seconds);
}

void TframeTimerCountdown::startCountdown(int32_t seconds) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  // If this throws, the timer is not started.
  setSecondsRemaining(seconds);
  TimerExtended1->startTimer(seconds);
}

void TframeTimerCountdown::stopCountdown() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  TimerExtended1->stopTimer();
  ledMain->setBlinking(false);
}

void TframeTimerCountdown::timerTick(TObject*) {
  if (!ledMain->isBlinking()) ledMain->setBlinking(true);
  showCount(TimerExtended1->countdown());
}

void TframeTimerCountdown::digitsMouseUp(TObject*, TMouseButton, TShiftState Shift, int, int) {
  // Only the timer's count changes here; the digits follow at the next tick.
  if (Shift & ssCtrl) TimerExtended1->setCountdown(1);
}
