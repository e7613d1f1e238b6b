#pragma once
// The test clock: time stands still until the process has nothing left to do, then jumps to the
// next deadline. Tests install it with plat::setClock; programs never do.
//
// Rules:
//  - Its "driving thread" (the thread that made it, normally the main thread) moves time; other
//    threads only wait on it.
//  - Time moves only when every other thread plat knows is blocked in a wait of the clock (or in
//    plat's own I/O with no input for it, or has ended) and no request to another process is on
//    its way. A thread woken for any reason (by time, a post, a send, an event) is at work until
//    it blocks again. A thread plat does not know (a bare std::thread that never called plat) is
//    not seen: keep such threads out of tests on this clock.
//  - A request to another process holds time until it is answered or failed (the peer or the
//    broker gone), however long the peer takes in real time.
//  - advance(d) steps deadline by deadline (timers of the driving thread's queue, every waiter's
//    deadline), at each step waking the waiters that are due, letting the process's threads fall
//    quiet, then pumping the driving thread's queue until idle. It does not wait for other
//    processes: a test whose peer is another process moves time past a hung peer this way.
//  - A wait or Sleep on the driving thread that is not satisfied moves time itself, to the next
//    deadline, as soon as the process is quiet: Sleep(2000) on the GUI thread costs 2 s of
//    virtual time and no real time, and a nested loop waiting for a timer gets its ticks.
//  - Waits on other threads block until virtual time reaches their deadline (or their condition
//    holds).
#include <memory>

#include "plat/clock.h"

namespace plat {

class VirtualClock final : public Clock {
 public:
  // Starts at 2026-01-05 10:00:00.000 local time unless told otherwise.
  explicit VirtualClock(TDateTime start = 0, Ticks startTicks = 1000000);
  ~VirtualClock() override;

  TDateTime now() override;
  Ticks ticks() override;
  bool waitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable_any& cv, Ticks deadline,
                 const std::function<bool()>& pred) override;
  void sleep(Ticks ms) override;
  bool isVirtual() const override { return true; }

  // From the driving thread only.
  void advance(Ticks ms);
  void advanceTo(Ticks target);
  // Moves to the next deadline not after `limit` (timer or waiter) and handles it; false if none.
  bool advanceToNextDeadline(Ticks limit = kNever);
  // Pumps the driving thread's queue until idle without moving time.
  void settle();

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
