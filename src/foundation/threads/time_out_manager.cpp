/*
 * Runs a countdown or a plain tick from one timer, with doTimer choosing by mode at each tick. The
 * constructor accepts any mode, so an unknown one raises only when the timer fires. Stopping keeps
 * the remaining seconds, but start always reloads them, so there is no resuming.
 */
#include "foundation/threads/time_out_manager.h"

#include "rtl/exception.h"
#include "vcl/timer.h"

TTimeOutManager::TTimeOutManager(int32_t timeOutSeconds, int32_t mode)
    : timeOutSeconds_(timeOutSeconds), mode_(mode) {
  if (timeOutSeconds < 0)
    throw Exception("(TTimeOutManager.Create) Time-out seconds can not be negative.");
  timer_ = new TTimer(nullptr);
  timer_->SetEnabled(false);
  timer_->SetInterval(1000);
  timer_->OnTimer = [this](TObject* Sender) { doTimer(Sender); };
}

TTimeOutManager::~TTimeOutManager() {
  stop();
  timer_->Free();
}

void TTimeOutManager::start() {
  if (!onTimeOut)
    throw Exception("(TTimeOutManager.start) The OnTimerOut event handler is unassigned.");
  timer_->Tag = timeOutSeconds_;
  timer_->SetEnabled(true);
}

void TTimeOutManager::stop() { timer_->SetEnabled(false); }

// Neither reports nor starts anything itself; the timer must be running for the time-out to
// follow.
void TTimeOutManager::expire() { timer_->Tag = 0; }

int32_t TTimeOutManager::getRemainingSeconds() const { return int32_t(timer_->Tag); }

bool TTimeOutManager::isRunning() const { return timer_->Enabled() && timer_->Interval() != 0; }

void TTimeOutManager::doTimer(TObject* Sender) {
  // The handlers may free this manager: each is called last, from a copy.
  switch (mode_) {
    case TIME_OUT_MODE_COUNTDOWN:
      // Tested before counting down: from 2, the ticks leave 1, then 0, and the third reports.
      if (timer_->Tag <= 0) {
        // Disabled before the handler runs, so a handler that calls start again keeps its new
        // countdown.
        timer_->SetEnabled(false);
        TTimeOutManagerEvent handler = onTimeOut;
        if (handler) handler(Sender);
      } else {
        --timer_->Tag;
        TTimeOutManagerEvent handler = onTimer;
        if (handler) handler(this);
      }
      return;
    case TIME_OUT_MODE_TICKS: {
      TTimeOutManagerEvent handler = onTimer;
      if (handler) handler(this);
      return;
    }
    default: throw Exception("(TTimeOutManager.doTimer) Unknown timer mode encountered.");
  }
}
