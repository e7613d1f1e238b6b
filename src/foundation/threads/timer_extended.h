#pragma once
// TTimerExtended: a timer that counts its ticks down and ends either when its completion check
// answers true or when the count runs out, telling which of the two happened. GUI thread only,
// like the timer it extends.
#include <cstdint>
#include <functional>
#include <memory>

#include "vcl/extctrls.h"

using TCountdownCompletionCheckProc = std::function<bool(TObject* Sender)>;
using TOnTimerCompletedProc = std::function<void(TObject* Sender, bool bTimeoutOccurred)>;

// Each tick runs OnTimer first, then (at run time):
//  - without CountdownCompletionCheck the timer stops and raises;
//  - a check that answers true stops the timer and reports OnTimerCompleted(self, false);
//  - otherwise a count below 1 stops the timer and reports OnTimerCompleted(self, true);
//  - otherwise the count goes down by 1.
// So startTimer(3) ends on the fourth tick whose check fails. An exception of the countdown steps
// is written to the debug output with the component's name and goes on to the timer's handler.
// The timer is made disabled: it runs from startTimer until it ends or stopTimer. An OnTimer
// that stops or frees the timer ends that tick before the countdown steps.
class TTimerExtended : public TTimer {
 public:
  explicit TTimerExtended(TComponent* AOwner);
  ~TTimerExtended() override;
  RTL_CLASS_NAME(TTimerExtended, TTimer)

  // Count used by startTimer(0).
  int32_t timeoutSeconds() const { return timeoutSeconds_; }
  void setTimeoutSeconds(int32_t v) { timeoutSeconds_ = v; }

  // Ticks left before the count runs out.
  int32_t countdown() const { return countdown_; }
  // Sets the ticks left, running or not (a display that lets the user shorten a countdown).
  void setCountdown(int32_t v) { countdown_ = v; }

  TCountdownCompletionCheckProc CountdownCompletionCheck;
  TOnTimerCompletedProc OnTimerCompleted;

  // Checks the interval and OnTimer, sets the count (seconds when above 0, else timeoutSeconds
  // when above 0, else raises) and starts the timer; a running timer starts its interval again.
  void startTimer(int32_t seconds);
  void stopTimer();

 protected:
  void Timer() override;

 private:
  void countdownStep();

  int32_t timeoutSeconds_ = 0;
  int32_t countdown_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
