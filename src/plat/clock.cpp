/*
 * Holds the process's current clock and serves the Win32-style tick and sleep calls from it.
 * Readers load a raw atomic pointer without locking, while setClock swaps the owning pointer under
 * a mutex. Sleeps go through the clock's own waitUntil, so they last as long as that clock says.
 */
#include "plat/clock.h"

#include <atomic>
#include <thread>
#include <vector>

#include "plat/real_clock.h"

namespace plat {

namespace {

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

const bool kNowHookInstalled = [] {
  SetNowHook([] { return clock().now(); });
  return true;
}();

}  // namespace

Clock& clock() { return *holder().raw.load(std::memory_order_acquire); }

void setClock(std::shared_ptr<Clock> c) {
  auto& h = holder();
  std::lock_guard lk(h.m);
  if (!c) c = std::make_shared<RealClock>();
  // clock() hands out plain references, so a replaced clock must stay owned here: another thread
  // may still be inside one of its calls.
  h.retired.push_back(h.current);
  h.current = std::move(c);
  h.raw.store(h.current.get(), std::memory_order_release);
  (void)kNowHookInstalled;
  SetNowHook([] { return clock().now(); });
}

Ticks deadlineAfter(Ticks ms) { return ms == kNever ? kNever : clock().ticks() + ms; }

DWORD Clock::waitOutside(DWORD ms, const std::function<DWORD(DWORD)>& waitFor) {
  return waitFor(ms);
}

void Clock::sleep(Ticks ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lk(m);
  // The mutex and condition variable are local and the condition stays false, so only the deadline
  // ends the wait.
  waitUntil(lk, cv, ms == kNever ? kNever : ticks() + ms, [] { return false; });
}

}  // namespace plat

// Keeps the low 32 bits: the count wraps to 0 after 2^32 ms, about 49.7 days.
DWORD GetTickCount() { return DWORD(plat::clock().ticks()); }
uint64_t GetTickCount64() { return plat::clock().ticks(); }
void Sleep(DWORD ms) { plat::clock().sleep(plat::timeoutTicks(ms)); }
