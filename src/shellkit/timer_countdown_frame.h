#pragma once
// TframeTimerCountdown: the "Seconds Remaining" read-out of a wizard step: a red LED that blinks
// while counting, a three-character seven-segment display and the foundation's countdown timer
// (1000 ms ticks on plat's clock). Each tick shows the remaining count, then the timer's own rule
// applies: a completion check that answers true ends it without time-out, else the count goes
// down, and the tick that shows 0 ends it with time-out (so N seconds time out at tick N + 1).
// Ctrl held while a mouse button is released over the digits makes the count 1.
//
// GUI thread only. It never decides a step's result: the timer's callbacks (set by the wizard
// assistant) do.
#include <cstdint>

#include "foundation/threads/timer_extended.h"
#include "shellkit/led_with_status_frame.h"
#include "shellkit/segment_display.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/label.h"

class TframeTimerCountdown : public TFrame {
 public:
  RTL_CLASS_NAME(TframeTimerCountdown, TFrame)
  explicit TframeTimerCountdown(TComponent* AOwner);
  ~TframeTimerCountdown() override;

  TPanel* pnlCountdown;
  TLabel* lblSecondsRemaining;
  TframeLEDWithStatus* ledMain;
  TSegmentDisplay* zsegCountdown;
  TTimerExtended* TimerExtended1;

  // The display shows the seconds right-aligned in its 3 characters and the timer's remaining
  // count becomes the value; more than 3 digits raise "(TframeTimerCountdown.
  // setSecondsRemaining) The number of seconds is too large."
  void setSecondsRemaining(int32_t seconds);
  // setSecondsRemaining, then the timer starts with those seconds (0: its time-out seconds).
  void startCountdown(int32_t seconds);
  // Stops the timer and the LED's blinking.
  void stopCountdown();
  void stopBlinking() { ledMain->setBlinking(false); }
  bool isCounting() const { return TimerExtended1->Enabled(); }

 private:
  void timerTick(TObject* Sender);
  void digitsMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void showCount(int32_t seconds);
  void arrange();
};
