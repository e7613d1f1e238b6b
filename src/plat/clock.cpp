#include "plat/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "plat/detail/activity.h"
#include "plat/detail/kernel.h"
#include "plat/virtual_clock.h"

namespace plat {

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
constexpr int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}
constexpr double kUnixEpochDateTime = 25569.0;  // 1970-01-01 as TDateTime
constexpr TDateTime kDefaultVirtualStart =
    kUnixEpochDateTime + double(daysFromCivil(2026, 1, 5)) + 10.0 / 24.0;

struct ClockHolder {
  std::mutex m;
  std::shared_ptr<Clock> current;
  std::vector<std::shared_ptr<Clock>> retired;  // kept alive: a late waiter may still touch one
  std::atomic<Clock*> raw{nullptr};
};
ClockHolder& holder() {
  static ClockHolder* h = [] {
    auto* p = new ClockHolder;
    p->current = std::make_shared<RealClock>();
    p->raw = p->current.get();
    return p;
  }();
  return *h;
}

std::mutex& hooksMutex() {
  static std::mutex m;
  return m;
}
DrivingHooks& hooks() {
  static DrivingHooks h;
  return h;
}
DrivingHooks currentHooks() {
  std::lock_guard lk(hooksMutex());
  return hooks();
}

const bool kNowHookInstalled = [] {
  SetNowHook([] { return clock().now(); });
  return true;
}();

// Locks the caller's lock and the clock's lock together, so a condition wait releases both
// atomically with respect to the clock's notifications.
struct BothLocks {
  std::unique_lock<std::mutex>& outer;
  std::mutex& inner;
  void lock() {
    outer.lock();
    inner.lock();
  }
  void unlock() {
    inner.unlock();
    outer.unlock();
  }
};

}  // namespace

Clock& clock() { return *holder().raw.load(std::memory_order_acquire); }

void setClock(std::shared_ptr<Clock> c) {
  auto& h = holder();
  std::lock_guard lk(h.m);
  if (!c) c = std::make_shared<RealClock>();
  h.retired.push_back(h.current);
  h.current = std::move(c);
  h.raw.store(h.current.get(), std::memory_order_release);
  (void)kNowHookInstalled;
  SetNowHook([] { return clock().now(); });
}

Ticks deadlineAfter(Ticks ms) { return ms == kNever ? kNever : clock().ticks() + ms; }

void setDrivingHooks(DrivingHooks h) {
  std::lock_guard lk(hooksMutex());
  hooks() = std::move(h);
}

// ---- RealClock ----

TDateTime RealClock::now() {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  time_t secs = time_t(ms / 1000);
  struct tm local {};
  localtime_r(&secs, &local);
  double localMs = double(ms) + double(local.tm_gmtoff) * 1000.0;
  return kUnixEpochDateTime + localMs / MSecsPerDay;
}

Ticks RealClock::ticks() {
  using namespace std::chrono;
  return Ticks(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool RealClock::waitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable_any& cv,
                          Ticks deadline, const std::function<bool()>& pred) {
  detail::ThreadActivity& self = detail::currentThread().activity;
  // A real deadline is no deadline of a virtual clock's: kNever in the record.
  detail::ClockWaitScope scope(self, cv, this, kNever);
  std::mutex& am = detail::activityMutex();
  const auto tp = std::chrono::steady_clock::time_point(std::chrono::milliseconds(deadline));
  for (;;) {
    if (pred()) return true;
    am.lock();
    if (self.woken) {
      self.woken = false;
      am.unlock();
      continue;
    }
    self.blocked = true;
    detail::activityChanged();
    BothLocks both{lk, am};
    bool timedOut = false;
    if (deadline == kNever)
      cv.wait(both);
    else
      timedOut = cv.wait_until(both, tp) == std::cv_status::timeout;
    self.blocked = self.woken = false;
    am.unlock();
    if (timedOut) return pred();
  }
}

void RealClock::sleep(Ticks ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lk(m);
  waitUntil(lk, cv, ms == kNever ? kNever : ticks() + ms, [] { return false; });
}

// ---- VirtualClock ----

struct VirtualClock::Impl {
  std::atomic<Ticks> now;  // moved under activityMutex
  Ticks startTicks;
  TDateTime startDate;

  // Moves time forward to t and wakes the waiters that are due (under activityMutex).
  void stepTo(const Clock* self, Ticks t) {
    if (t > now.load()) now.store(t);
    detail::wakeDueWaiters(self, now.load());
  }
};

VirtualClock::VirtualClock(TDateTime start, Ticks startTicks)
    : impl_(std::make_unique<Impl>()), driver_(detail::currentThreadId()) {
  impl_->now = startTicks;
  impl_->startTicks = startTicks;
  impl_->startDate = start == 0 ? kDefaultVirtualStart : start;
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
    self.blocked = true;
    if (!driving) detail::activityChanged();
    BothLocks both{lk, am};
    cv.wait(both);
    self.blocked = self.woken = false;
    am.unlock();
  }
}

void VirtualClock::sleep(Ticks ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lk(m);
  waitUntil(lk, cv, ms == kNever ? kNever : ticks() + ms, [] { return false; });
}

void VirtualClock::settle() {
  if (auto pump = currentHooks().pumpUntilIdle) pump();
}

namespace {
void settleOthers(DWORD driver) {
  std::unique_lock lk(detail::activityMutex());
  detail::waitUntilQuiet(lk, driver);
}
}  // namespace

bool VirtualClock::advanceToNextDeadline(Ticks limit) {
  Impl& d = *impl_;
  DrivingHooks h = currentHooks();
  if (h.pumpUntilIdle) h.pumpUntilIdle();
  settleOthers(driver_);
  Ticks timer = h.nextTimerDeadline ? h.nextTimerDeadline() : kNever;
  {
    std::lock_guard lk(detail::activityMutex());
    Ticks next = detail::nextWaiterDeadline(this, d.now.load());
    if (timer > d.now.load()) next = std::min(next, timer);
    if (next == kNever || next > limit) return false;
    d.stepTo(this, next);
  }
  settleOthers(driver_);
  if (h.pumpUntilIdle) h.pumpUntilIdle();
  return true;
}

void VirtualClock::advanceTo(Ticks target) {
  while (advanceToNextDeadline(target)) {
  }
  {
    std::lock_guard lk(detail::activityMutex());
    impl_->stepTo(this, target);
  }
  settleOthers(driver_);
  settle();
}

void VirtualClock::advance(Ticks ms) { advanceTo(ticks() + ms); }

}  // namespace plat

DWORD GetTickCount() { return DWORD(plat::clock().ticks()); }
uint64_t GetTickCount64() { return plat::clock().ticks(); }
void Sleep(DWORD ms) { plat::clock().sleep(plat::timeoutTicks(ms)); }
