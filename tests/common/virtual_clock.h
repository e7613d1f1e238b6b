#pragma once
// The tests' clock: time stands still until the process has nothing left to do, then jumps to the
// next deadline. Tests install it with plat::setClock (VirtualTime in common/virtual_time.h does
// it for a test's life); programs never do. It lives in the test-support library plat_testing,
// beside the tests, and reads plat's own record of which threads are at work.
//
// Rules:
//  - Its "driving thread" (the thread that made it, normally the main thread) moves time; other
//    threads wait on it (and may take a step of an advance for it, below).
//  - Time moves only when every other thread plat knows is blocked in a wait of the clock (or in
//    plat's own I/O with no input for it, or has ended) and no request to another process is on
//    its way. A thread woken for any reason (by time, a post, a send, an event) is at work until
//    it blocks again. A thread plat does not know (a bare std::thread that never called plat) is
//    not seen: keep such threads out of tests on this clock.
//  - A request to another process holds time until it is answered or failed (the peer or the
//    broker gone), however long the peer takes in real time.
//  - advance(d) steps deadline by deadline (timers of the driving thread's queue, every waiter's
//    deadline), at each step waking the waiters that are due, letting the process's threads fall
//    quiet, then pumping the driving thread's queue until idle; what the others leave in that
//    queue as they fall quiet (a post, a send, a timer come due) is pumped before the next step.
//    It does not wait for other processes: a test whose peer is another process moves time past
//    a hung peer this way.
//  - While advance waits for the others to fall quiet, the last thread at work that is about to
//    block until the clock's earliest deadline (within the advance) takes that step itself,
//    without waking the driver, when the driver would have nothing to do at this instant: no
//    posted or sent message waits in its queue and none of its timers is due. The step is
//    the driver's own (the due waiters are woken; its queue counts as pumped), so a thread that
//    polls every millisecond costs no hand-over per millisecond. advanceToNextDeadline takes one
//    step only; the driving thread's own waits are unchanged.
//  - A wait or Sleep on the driving thread that is not satisfied moves time itself, to the next
//    deadline, as soon as the process is quiet: Sleep(2000) on the GUI thread costs 2 s of
//    virtual time and no real time, and a nested loop waiting for a timer gets its ticks.
//  - Waits on other threads block until virtual time reaches their deadline (or their condition
//    holds). A wait on a cross-process object (waitOutside) looks at it in real time now and
//    then and sleeps on this clock between looks; on a thread other than the driver a sleep
//    between looks also ends after 2 ms of real time, so a release is seen while time stands.
#include <chrono>
#include <memory>
#include <optional>

#include "plat/clock.h"

namespace hubtest {

class VirtualClock final : public plat::Clock {
 public:
  // Starts at 2026-01-05 10:00:00.000 local time unless told otherwise.
  explicit VirtualClock(TDateTime start = 0, plat::Ticks startTicks = 1000000);
  ~VirtualClock() override;

  TDateTime now() override;
  plat::Ticks ticks() override;
  bool waitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable_any& cv,
                 plat::Ticks deadline, const std::function<bool()>& pred) override;
  DWORD waitOutside(DWORD ms, const std::function<DWORD(DWORD)>& waitFor) override;

  // From the driving thread only.
  void advance(plat::Ticks ms);
  void advanceTo(plat::Ticks target);
  // Moves to the next deadline not after `limit` (timer or waiter) and handles it; false if none.
  bool advanceToNextDeadline(plat::Ticks limit = plat::kNever);
  // Pumps the driving thread's queue until idle without moving time.
  void settle();

  DWORD drivingThread() const { return driver_; }

  struct Impl;  // opaque

 private:
  // waitUntil that also ends once real time reaches `realBy` (false unless pred holds then).
  bool waitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable_any& cv,
                 plat::Ticks deadline, const std::function<bool()>& pred,
                 std::optional<std::chrono::steady_clock::time_point> realBy);
  // One step of advanceToNextDeadline; with othersMayStep (advanceTo) the other threads may move
  // time on up to `limit` while the driver waits for them to fall quiet.
  bool stepOnce(plat::Ticks limit, bool othersMayStep);

  std::unique_ptr<Impl> impl_;
  DWORD driver_;
};

}  // namespace hubtest
