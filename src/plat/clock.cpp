#include "plat/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <list>
#include <set>
#include <thread>
#include <vector>

#include "plat/detail/kernel.h"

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

Ticks deadlineAfter(DWORD ms) { return ms == INFINITE ? kNever : clock().ticks() + ms; }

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
  if (deadline == kNever) {
    cv.wait(lk, pred);
    return true;
  }
  auto tp = std::chrono::steady_clock::time_point(std::chrono::milliseconds(deadline));
  return cv.wait_until(lk, tp, pred);
}

void RealClock::sleep(DWORD ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  if (ms == INFINITE) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lk(m);
    cv.wait(lk, [] { return false; });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// ---- VirtualClock ----

struct VirtualClock::Impl {
  struct Waiter {
    std::condition_variable_any* cv;
    Ticks deadline;
    DWORD tid;
  };

  std::mutex m;  // the clock's own lock; taken after any caller lock
  Ticks now;
  Ticks startTicks;
  TDateTime startDate;
  std::list<Waiter*> waiters;
  std::set<DWORD> busy;  // woken by time, not yet blocked again or ended
  std::condition_variable settled;
  unsigned graceMs = 2;

  // Earliest waiter deadline after `now` (under m).
  Ticks nextWaiterDeadline() const {
    Ticks best = kNever;
    for (auto* w : waiters)
      if (w->deadline > now) best = std::min(best, w->deadline);
    return best;
  }

  // Moves time forward to t and wakes the waiters that are due (under m).
  void stepTo(Ticks t) {
    if (t > now) now = t;
    for (auto* w : waiters) {
      if (w->deadline <= now) {
        busy.insert(w->tid);
        w->cv->notify_all();
      }
    }
  }

  // Waits (real time, bounded) until every thread woken by time has blocked again or ended.
  void settleOthers(DWORD self) {
    std::unique_lock lk(m);
    busy.erase(self);
    settled.wait_for(lk, std::chrono::seconds(2), [&] { return busy.empty(); });
    busy.clear();
  }

  void threadBlocked(DWORD tid) {
    if (busy.erase(tid)) settled.notify_all();
  }
};

namespace {
std::mutex& activeMutex() {
  static std::mutex m;
  return m;
}
VirtualClock::Impl*& activeImpl() {
  static VirtualClock::Impl* p = nullptr;
  return p;
}
void onThreadExit(detail::ThreadData& t) {
  std::lock_guard lk(activeMutex());
  if (auto* impl = activeImpl()) {
    std::lock_guard ilk(impl->m);
    impl->threadBlocked(t.tid);
  }
}
}  // namespace

VirtualClock::VirtualClock(TDateTime start, Ticks startTicks)
    : impl_(std::make_unique<Impl>()), driver_(detail::currentThreadId()) {
  impl_->now = startTicks;
  impl_->startTicks = startTicks;
  impl_->startDate = start == 0 ? kDefaultVirtualStart : start;
  detail::currentThread();  // the driving thread's record exists before any waiter
  detail::addThreadExitHandler(&onThreadExit);
  std::lock_guard lk(activeMutex());
  activeImpl() = impl_.get();
}

VirtualClock::~VirtualClock() {
  std::lock_guard lk(activeMutex());
  if (activeImpl() == impl_.get()) activeImpl() = nullptr;
}

TDateTime VirtualClock::now() {
  std::lock_guard lk(impl_->m);
  return impl_->startDate + double(impl_->now - impl_->startTicks) / MSecsPerDay;
}

Ticks VirtualClock::ticks() {
  std::lock_guard lk(impl_->m);
  return impl_->now;
}

void VirtualClock::setGraceMs(unsigned ms) {
  std::lock_guard lk(impl_->m);
  impl_->graceMs = ms;
}

bool VirtualClock::waitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable_any& cv,
                             Ticks deadline, const std::function<bool()>& pred) {
  Impl& d = *impl_;
  detail::currentThread();  // so this thread's end is seen if time wakes it for the last time
  const DWORD self = detail::currentThreadId();
  const bool driving = self == driver_;
  Impl::Waiter w{&cv, deadline, self};
  {
    std::lock_guard clk(d.m);
    d.waiters.push_back(&w);
    d.threadBlocked(self);
  }
  auto unregister = [&] {
    std::lock_guard clk(d.m);
    d.waiters.remove(&w);
  };
  bool result = false;
  for (;;) {
    if (pred()) {
      result = true;
      break;
    }
    d.m.lock();
    if (d.now >= deadline) {
      d.m.unlock();
      result = pred();
      break;
    }
    if (!driving) {
      BothLocks both{lk, d.m};
      cv.wait(both);  // releases both; the clock notifies while holding d.m
      d.m.unlock();
      continue;
    }
    // The driving thread: give the others a moment, then move time itself.
    unsigned grace = d.graceMs;
    d.m.unlock();
    lk.unlock();
    d.settleOthers(self);
    lk.lock();
    if (pred()) {
      result = true;
      break;
    }
    cv.wait_for(lk, std::chrono::milliseconds(grace));
    if (pred()) {
      result = true;
      break;
    }
    std::lock_guard clk(d.m);
    Ticks next = std::min(deadline, d.nextWaiterDeadline());
    if (next != kNever) d.stepTo(next);
    // With nothing to move to, loop: another thread may add a deadline or satisfy pred.
  }
  unregister();
  return result;
}

void VirtualClock::sleep(DWORD ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lk(m);
  waitUntil(lk, cv, ms == INFINITE ? kNever : ticks() + ms, [] { return false; });
}

void VirtualClock::settle() {
  if (auto pump = currentHooks().pumpUntilIdle) pump();
}

bool VirtualClock::advanceToNextDeadline(Ticks limit) {
  Impl& d = *impl_;
  DrivingHooks h = currentHooks();
  if (h.pumpUntilIdle) h.pumpUntilIdle();
  d.settleOthers(driver_);
  Ticks timer = h.nextTimerDeadline ? h.nextTimerDeadline() : kNever;
  {
    std::lock_guard lk(d.m);
    Ticks next = d.nextWaiterDeadline();
    if (timer > d.now) next = std::min(next, timer);
    if (next == kNever || next > limit) return false;
    d.stepTo(next);
  }
  d.settleOthers(driver_);
  if (h.pumpUntilIdle) h.pumpUntilIdle();
  return true;
}

void VirtualClock::advanceTo(Ticks target) {
  while (advanceToNextDeadline(target)) {
  }
  Impl& d = *impl_;
  {
    std::lock_guard lk(d.m);
    d.stepTo(target);
  }
  d.settleOthers(driver_);
  settle();
}

void VirtualClock::advance(DWORD ms) { advanceTo(ticks() + ms); }

}  // namespace plat

DWORD GetTickCount() { return DWORD(plat::clock().ticks()); }
uint64_t GetTickCount64() { return plat::clock().ticks(); }
void Sleep(DWORD ms) { plat::clock().sleep(ms); }
