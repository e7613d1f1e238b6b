/*
 * Runs a countdown on top of a timer's ticks. startTimer loads the count, a tick passes through
 * Timer into countdownStep, and that step stops the timer before it reports the end. Handlers may
 * destroy the object in mid-tick, so a shared flag, cleared by the destructor, tells the code
 * still on the stack whether its members exist.
 */
#include "foundation/threads/timer_extended.h"

#include <string>
#include <utility>

#include "plat/debug_output.h"
#include "rtl/exception.h"

TTimerExtended::TTimerExtended(TComponent* AOwner) : TTimer(AOwner) { SetEnabled(false); }

TTimerExtended::~TTimerExtended() { *alive_ = false; }

void TTimerExtended::startTimer(int32_t seconds) {
  if (Interval() == 0)
    throw Exception(
        "(TTimerExtended.startTimer) The timer is not configured properly because the timer "
        "interval is 0.");
  if (!OnTimer)
    throw Exception(
        "(TTimerExtended.startTimer) The timer is not configured properly because the OnTimer "
        "event handler is unassigned.");
  if (seconds > 0)
    countdown_ = seconds;
  else if (timeoutSeconds_ > 0)
    countdown_ = timeoutSeconds_;
  else
    throw Exception(
        "(TframeTimerCountdown.startTimer) The time-out seconds can not be less than 1.");
  SetEnabled(false);  // a restart counts its first tick from now
  SetEnabled(true);
}

void TTimerExtended::stopTimer() { SetEnabled(false); }

void TTimerExtended::Timer() {
  // This second owner keeps the flag readable after the object is gone.
  std::shared_ptr<bool> alive = alive_;
  TTimer::Timer();
  // The flag must be tested first, because Enabled() reads the object itself.
  if (!*alive || !Enabled()) return;  // OnTimer freed or stopped the timer
  if (HasState(csDesigning)) return;
  const std::string name = Name();  // the handlers may free the timer
  try {
    countdownStep();
  } catch (...) {
    OutputDebugString("Exception in TTimerExtended.Timer() for component named: " + name);
    throw;
  }
}

void TTimerExtended::countdownStep() {
  if (!CountdownCompletionCheck) {
    SetEnabled(false);
    throw Exception(
        "(TTimerExtended.OnTimerExtended) Timer activated without a valid completion check event "
        "handler.");
  }
  // Copies: a handler may free the timer, and its own closure with it.
  TCountdownCompletionCheckProc check = CountdownCompletionCheck;
  std::shared_ptr<bool> alive = alive_;
  const bool done = check(this);
  if (!*alive) return;
  // A true check wins over a spent count: with both, the handler is told false for the time-out.
  if (done || countdown_ < 1) {
    // Stopping before the handler runs lets the handler call startTimer again without being undone
    // here.
    SetEnabled(false);
    TOnTimerCompletedProc completed = OnTimerCompleted;
    if (completed) completed(this, !done);
    return;
  }
  --countdown_;
}
