#pragma once
// The one clock of the system: now, tick counts, sleeps, timer deadlines and every wait of the
// layer go through plat::clock(). Programs run on RealClock; tests install a VirtualClock and
// move time with advance(), so time-outs cost nothing and fire exactly when designed.
//
// VirtualClock rules:
//  - Its "driving thread" (the thread that made it, normally the main thread) moves time:
//    advance(d) steps deadline by deadline (timers of the driving thread's queue, every waiter's
//    deadline), at each step waking the waiters that are due, letting the woken threads settle
//    (until each has blocked again in a clock wait or ended), then pumping the driving thread's
//    queue until idle.
//  - A wait or Sleep on the driving thread that is not satisfied moves time itself (after a short
//    real-time grace for other threads to answer): to the next deadline, step by step, until its
//    condition holds or its own deadline is reached. So Sleep(2000) on the GUI thread costs 2 s
//    of virtual time and no real time, and a nested loop waiting for a timer gets its ticks.
//  - Waits on other threads block until virtual time reaches their deadline (or their condition
//    holds).
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "plat/types.h"
#include "rtl/datetime.h"

namespace plat {

using Ticks = uint64_t;  // milliseconds on the clock's monotonic scale
inline constexpr Ticks kNever = UINT64_MAX;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TDateTime now() = 0;  // local date and time
  virtual Ticks ticks() = 0;    // monotonic milliseconds
  // Blocks until pred() holds (returns true) or ticks() reaches deadline (returns pred()).
  // lk is locked on entry and on return; whoever changes what pred reads notifies cv.
  virtual bool waitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable_any& cv,
                         Ticks deadline, const std::function<bool()>& pred) = 0;
  virtual void sleep(DWORD ms) = 0;
  virtual bool isVirtual() const { return false; }
};

// The current clock (RealClock until one is installed).
Clock& clock();
// Installs a clock (nullptr restores the real one) and points rtl's Now() at it. Install before
// other threads wait on the old one.
void setClock(std::shared_ptr<Clock> c);
// The deadline `ms` from now on the current clock; INFINITE gives kNever.
Ticks deadlineAfter(DWORD ms);

class RealClock final : public Clock {
 public:
  TDateTime now() override;
  Ticks ticks() override;
  bool waitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable_any& cv, Ticks deadline,
                 const std::function<bool()>& pred) override;
  void sleep(DWORD ms) override;
};

class VirtualClock final : public Clock {
 public:
  // Starts at 2026-01-05 10:00:00.000 local time unless told otherwise.
  explicit VirtualClock(TDateTime start = 0, Ticks startTicks = 1000000);
  ~VirtualClock() override;

  TDateTime now() override;
  Ticks ticks() override;
  bool waitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable_any& cv, Ticks deadline,
                 const std::function<bool()>& pred) override;
  void sleep(DWORD ms) override;
  bool isVirtual() const override { return true; }

  // From the driving thread only.
  void advance(DWORD ms);
  void advanceTo(Ticks target);
  // Moves to the next deadline not after `limit` (timer or waiter) and handles it; false if none.
  bool advanceToNextDeadline(Ticks limit = kNever);
  // Pumps the driving thread's queue until idle without moving time.
  void settle();

  // Real milliseconds a driving-thread wait gives other threads before it moves time (default 2).
  void setGraceMs(unsigned ms);
  DWORD drivingThread() const { return driver_; }

  struct Impl;  // opaque

 private:
  std::unique_ptr<Impl> impl_;
  DWORD driver_;
};

// Set by the message layer so the virtual clock can see and pump the driving thread's queue.
struct DrivingHooks {
  std::function<Ticks()> nextTimerDeadline;  // earliest timer due on the calling thread's queue
  std::function<void()> pumpUntilIdle;       // dispatch everything pending on the calling thread
};
void setDrivingHooks(DrivingHooks hooks);

}  // namespace plat

// Win32-shaped face.
DWORD GetTickCount();
uint64_t GetTickCount64();
void Sleep(DWORD ms);
