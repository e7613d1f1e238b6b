/*
 * Turns WM_TIMER messages of a private window into OnTimer calls. Changes to the interval, the
 * enabled flag or the handler all go through UpdateTimer, which kills a running timer and sets a
 * new one if the conditions hold.
 */
#include "vcl/timer.h"

#include "plat/thread_checker.h"
#include "vcl/application.h"

// Restarts the interval even when the same handler is assigned again, unlike SetInterval and
// SetEnabled, which ignore an unchanged value.
TTimerEvent& TTimerEvent::operator=(TNotifyEvent fn) {
  fn_ = std::move(fn);
  owner_.UpdateTimer();
  return *this;
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  window_ = AllocateHWnd([this](TMessage& m) { wndProc(m); });
}

TTimer::~TTimer() {
  enabled_ = false;
  if (running_) KillTimer(window_, 1);
  running_ = false;
  if (window_) DeallocateHWnd(window_);
  window_ = 0;
}

void TTimer::UpdateTimer() {
  plat::checkGuiThread("TTimer::UpdateTimer");
  if (running_) {
    KillTimer(window_, 1);
    running_ = false;
  }
  if (interval_ != 0 && enabled_ && OnTimer && window_ && !HasState(csDestroying)) {
    // The flag is set only after success, so a failed SetTimer leaves Running false.
    if (SetTimer(window_, 1, interval_) == 0) throw EOutOfResources("Not enough timers available");
    running_ = true;
  }
}

void TTimer::SetInterval(UINT v) {
  if (v == interval_) return;
  interval_ = v;
  UpdateTimer();
}

void TTimer::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  UpdateTimer();
}

void TTimer::Timer() {
  TNotifyEvent fn = OnTimer.get();  // a handler that frees the timer keeps running
  if (fn) fn(this);
}

void TTimer::wndProc(TMessage& m) {
  if (m.Msg == WM_TIMER) {
    try {
      Timer();  // may free this timer: nothing of it is used afterwards
    } catch (...) {
      Application->HandleException(this);
    }
    return;
  }
  m.Result = DefWindowProc(window_, m.Msg, m.WParam, m.LParam);
}
