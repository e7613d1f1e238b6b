#pragma once
// The one clock of the system: now, tick counts, sleeps, timer deadlines and every wait of the
// layer go through plat::clock(). Programs run on RealClock (plat/real_clock.h); tests install
// a clock of their own and move time with it, so time-outs cost nothing and fire exactly when
// designed. Any thread may call in. A condition variable waited through the clock is notified
// with wakeWaiters, never with a bare notify, so the waiter counts as at work until it blocks
// again. Nothing here asks which clock is installed: a clock differs only in what it overrides.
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
  // Waits on an object of the system whose own wait knows only real time (a cross-process mutex
  // or event): waitFor(real ms) is that wait, ms the time-out on this clock (INFINITE: for
  // ever). Returns what waitFor returned, WAIT_TIMEOUT when this clock's time-out passed. This
  // one hands waitFor the whole time-out; a clock whose time is not real overrides it.
  virtual DWORD waitOutside(DWORD ms, const std::function<DWORD(DWORD)>& waitFor);
  // Blocks for ms on this clock (kNever: for ever; 0 yields): a wait through waitUntil that
  // nothing wakes.
  void sleep(Ticks ms);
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

}  // namespace plat

// Win32-shaped face.
DWORD GetTickCount();
uint64_t GetTickCount64();
void Sleep(DWORD ms);
