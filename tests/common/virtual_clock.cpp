#include "common/virtual_clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>

#include "plat/detail/activity.h"
#include "plat/detail/kernel.h"
#include "plat/detail/message_queue.h"
#include "plat/messages.h"

namespace hubtest {

namespace detail = plat::detail;
using plat::kNever;
using plat::Ticks;

namespace {

// 2026-01-05 10:00 local time.
const TDateTime kDefaultStart = EncodeDate(2026, 1, 5) + 10.0 / 24.0;

// The earliest timer due on the calling thread's queue.
Ticks nextTimerHere() {
  detail::MessageQueue* q = detail::currentQueueIfAny();
  return q ? q->timers.nextDue() : kNever;
}

// Has the calling thread's queue a message or a due timer its pump would run at `now`?
bool workHere(Ticks now) {
  detail::MessageQueue* q = detail::currentQueueIfAny();
  return q && (q->inputWaiting().load() || q->timers.nextDue() <= now);
}

// Lets every thread but the driver fall quiet. With a target (inside advanceTo) the others may
// move time meanwhile, up to the target, while the driver's queue has nothing to do.
void settleOthers(const plat::Clock* clock, DWORD driver, Ticks target = kNever) {
  std::unique_lock lk(detail::activityMutex());
  detail::MessageQueue* q = detail::currentQueueIfAny();
  if (target == kNever || !q) {
    detail::waitUntilQuiet(lk, driver);
    return;
  }
  const detail::DriverSettling settling{clock, target, q->timers.nextDue(), &q->inputWaiting(),
                                        &q->lastPump};
  detail::waitUntilQuiet(lk, driver, &settling);
}

}  // namespace

struct VirtualClock::Impl {
  std::atomic<Ticks> now;  // moved under activityMutex
  Ticks startTicks;
  TDateTime startDate;

  // Moves time forward to t and wakes the waiters that are due (under activityMutex).
  void stepTo(const plat::Clock* self, Ticks t) {
    if (t > now.load()) now.store(t);
    detail::wakeDueWaiters(self, now.load());
  }

  // May thread `self`, about to block until `deadline`, move time there itself (under
  // activityMutex)? Only while the driver settles in an advance that reaches the deadline, and
  // only when the driver's step would do the same: no other thread works, nothing is in flight,
  // the deadline is the earliest of the clock (every waiter's and the driver's timers), and the
  // driver's queue has nothing it would run at this instant.
  const detail::DriverSettling* mayStepAlone(const plat::Clock* clock, DWORD self, DWORD driver,
                                             Ticks deadline) const {
    const detail::DriverSettling* s = detail::driverSettling();
    if (!s || s->clock != clock || deadline > s->target) return nullptr;
    const Ticks t = now.load();
    if (s->queueInput->load() || s->queueTimer <= t) return nullptr;
    if (detail::peerRequestsInFlight() || !detail::othersQuiet(self, driver)) return nullptr;
    return std::min(s->queueTimer, detail::nextWaiterDeadline(clock, t)) == deadline ? s : nullptr;
  }
};

VirtualClock::VirtualClock(TDateTime start, Ticks startTicks)
    : impl_(std::make_unique<Impl>()), driver_(detail::currentThreadId()) {
  impl_->now = startTicks;
  impl_->startTicks = startTicks;
  impl_->startDate = start == 0 ? kDefaultStart : start;
  detail::currentThread();  // the driving thread's record exists before any waiter
  detail::setTimeDriver(driver_);
}

VirtualClock::~VirtualClock() { detail::clearTimeDriver(driver_); }

TDateTime VirtualClock::now() {
  return impl_->startDate + double(impl_->now.load() - impl_->startTicks) / MSecsPerDay;
}

Ticks VirtualClock::ticks() { return impl_->now.load(); }

bool VirtualClock::waitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable_any& cv,
                             Ticks deadline, const std::function<bool()>& pred) {
  return waitUntil(lk, cv, deadline, pred, std::nullopt);
}

bool VirtualClock::waitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable_any& cv,
                             Ticks deadline, const std::function<bool()>& pred,
                             std::optional<std::chrono::steady_clock::time_point> realBy) {
  Impl& d = *impl_;
  detail::ThreadActivity& self = detail::currentThread().activity;
  const bool driving = self.tid == driver_;
  detail::ClockWaitScope scope(self, cv, this, deadline);
  std::mutex& am = detail::activityMutex();
  for (;;) {
    if (pred()) return true;
    am.lock();
    if (d.now.load() >= deadline) {
      am.unlock();
      return pred();
    }
    if (self.woken) {
      self.woken = false;
      am.unlock();
      continue;
    }
    if (driving && !detail::peerRequestsInFlight() && detail::othersQuiet(self.tid)) {
      // Nothing else can happen before the next deadline: go there.
      const Ticks next = std::min(deadline, detail::nextWaiterDeadline(this, d.now.load()));
      if (next != kNever) {
        d.stepTo(this, next);
        am.unlock();
        continue;
      }
    }
    if (!driving) {
      if (const detail::DriverSettling* s = d.mayStepAlone(this, self.tid, driver_, deadline)) {
        // The driver would step here, wake the due waiters (this one among them) and pump its
        // queue, finding nothing: do the same without handing over to it and back.
        s->queueLastPump->store(d.now.load());
        d.stepTo(this, deadline);
        detail::noteTimeMovedWhileSettling();
        am.unlock();
        continue;
      }
    }
    self.blocked = true;
    if (!driving) detail::activityChanged();
    detail::WaitLocks both{lk, am};
    const bool realTimeUp =
        realBy && cv.wait_until(both, *realBy) == std::cv_status::timeout;
    if (!realBy) cv.wait(both);
    self.blocked = self.woken = false;
    am.unlock();
    if (realTimeUp) return pred();
  }
}

DWORD VirtualClock::waitOutside(DWORD ms, const std::function<DWORD(DWORD)>& waitFor) {
  // The object is signalled in real time (by another process, or by a thread of this one that
  // the clock does not see waiting for it): look briefly, then let this clock's time move a
  // step, until its time-out has passed here. A thread other than the driver looks again after
  // a moment of real time too, so that a release while the clock stands still (the test only
  // pumps, or waits for this very thread) is seen; the driver's own pause moves time itself
  // once the process is quiet.
  constexpr DWORD kRealLookMs = 1;
  constexpr Ticks kVirtualStepMs = 20;
  constexpr std::chrono::milliseconds kRealPause{2};
  if (ms == 0 || ms == INFINITE) return waitFor(ms);
  const Ticks deadline = ticks() + ms;
  const bool driving = detail::currentThreadId() == driver_;
  for (;;) {
    const DWORD r = waitFor(kRealLookMs);
    if (r != WAIT_TIMEOUT) return r;
    const Ticks now = ticks();
    if (now >= deadline) return WAIT_TIMEOUT;
    const Ticks until = now + std::min(kVirtualStepMs, deadline - now);
    if (driving) {
      sleep(until - now);
      continue;
    }
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lk(m);
    waitUntil(lk, cv, until, [] { return false; }, std::chrono::steady_clock::now() + kRealPause);
  }
}

void VirtualClock::settle() { plat::ProcessPendingMessages(); }

bool VirtualClock::advanceToNextDeadline(Ticks limit) { return stepOnce(limit, false); }

bool VirtualClock::stepOnce(Ticks limit, bool othersMayStep) {
  Impl& d = *impl_;
  const Ticks target = othersMayStep ? limit : kNever;
  settle();
  for (;;) {
    settleOthers(this, driver_, target);
    // What the others left here (meanwhile they may have moved time) runs at this instant; a
    // quit request stops the pump (the timers behind it stay due), as it stops a loop.
    if (!workHere(d.now.load()) || !plat::ProcessPendingMessages()) break;
  }
  const Ticks timer = nextTimerHere();
  {
    std::lock_guard lk(detail::activityMutex());
    Ticks next = detail::nextWaiterDeadline(this, d.now.load());
    if (timer > d.now.load()) next = std::min(next, timer);
    if (next == kNever || next > limit) return false;
    d.stepTo(this, next);
  }
  settleOthers(this, driver_, target);
  settle();
  return true;
}

void VirtualClock::advanceTo(Ticks target) {
  while (stepOnce(target, true)) {
  }
  {
    std::lock_guard lk(detail::activityMutex());
    impl_->stepTo(this, target);
  }
  settleOthers(this, driver_);
  settle();
}

void VirtualClock::advance(Ticks ms) { advanceTo(ticks() + ms); }

}  // namespace hubtest
