#pragma once
// The one clock of the system: now, tick counts, sleeps, timer deadlines and every wait of the
// layer go through plat::clock(). Programs run on RealClock; tests install a VirtualClock
// (plat/virtual_clock.h) and move time with it, so time-outs cost nothing and fire exactly when
// designed. Any thread may call in. A condition variable waited through the clock is notified
// with wakeWaiters, never with a bare notify, so the waiter counts as at work until it blocks
// again.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "plat/ticks.h"
#include "plat/types.h"
#include "rtl/datetime.h"

namespace plat {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TDateTime now() = 0;  // local date and time
  virtual Ticks ticks() = 0;    // monotonic milliseconds
  // Blocks until pred() holds (returns true) or ticks() reaches deadline (returns pred()).
  // lk is locked on entry and on return; whoever changes what pred reads calls wakeWaiters(cv).
  virtual bool waitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable_any& cv,
                         Ticks deadline, const std::function<bool()>& pred) = 0;
  virtual void sleep(Ticks ms) = 0;  // kNever: for ever
  virtual bool isVirtual() const { return false; }
};

// The current clock (RealClock until one is installed).
Clock& clock();
// Installs a clock (nullptr restores the real one) and points rtl's Now() at it. Install before
// other threads wait on the old one.
void setClock(std::shared_ptr<Clock> c);
// The deadline `ms` from now on the current clock; kNever stays kNever.
Ticks deadlineAfter(Ticks ms);
// A Win32 time-out in milliseconds as ticks: INFINITE gives kNever.
constexpr Ticks timeoutTicks(DWORD ms) { return ms == INFINITE ? kNever : Ticks(ms); }

// Wakes every thread waiting through the clock on cv (they re-check their conditions). Call
// after changing what their conditions read; any lock may be held.
void wakeWaiters(std::condition_variable_any& cv);

class RealClock final : public Clock {
 public:
  TDateTime now() override;
  Ticks ticks() override;
  bool waitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable_any& cv, Ticks deadline,
                 const std::function<bool()>& pred) override;
  void sleep(Ticks ms) override;
};

}  // namespace plat

// Win32-shaped face.
DWORD GetTickCount();
uint64_t GetTickCount64();
void Sleep(DWORD ms);
