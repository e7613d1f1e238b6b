#pragma once
// Who in the process is at work. Every thread plat knows has an activity record: whether it is
// blocked in a clock wait (and on which clock, until when) or in plat's own I/O, and the
// requests to other processes still unanswered. The virtual clock moves time only when nothing
// is at work. Internal to plat; any thread. Nothing here calls user code, and activityMutex() is
// the innermost lock: taken after kernelMutex and after any lock a clock wait is given.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "plat/ticks.h"
#include "plat/types.h"

namespace plat {
class Clock;
}  // namespace plat

namespace plat::detail {

std::mutex& activityMutex();

// One known thread's state, inside its ThreadData; changed under activityMutex.
struct ThreadActivity {
  DWORD tid = 0;
  // The clock wait the thread is in (cv null when none).
  std::condition_variable_any* cv = nullptr;
  const Clock* clock = nullptr;  // whose deadline it is
  Ticks deadline = kNever;
  bool blocked = false;  // asleep in that wait and not woken since
  bool woken = false;    // woken (by time or a notification) since it last checked its condition
  // The descriptors of the I/O wait the thread is in (count 0 when none).
  const int* ioFds = nullptr;
  size_t ioCount = 0;
};

// Adds and removes a thread's record (kernel.cpp, as the thread is first seen and as it ends).
void addThreadActivity(ThreadActivity& a);
void removeThreadActivity(ThreadActivity& a);

// The thread that moves virtual time (0: none, time is real). Set by the virtual clock.
void setTimeDriver(DWORD tid);
void clearTimeDriver(DWORD tid);  // when it is still tid

// Does no thread of the process work but `self` (and `also`, when given) (under activityMutex)?
bool othersQuiet(DWORD self, DWORD also = 0);
// Is a request to another process still unanswered (under activityMutex)?
bool peerRequestsInFlight();
// Tells whoever waits for the process to fall quiet that it may have (under activityMutex).
void activityChanged();
// What the driving thread leaves to the others while it settles inside an advance of `clock` to
// `target`: it is blocked and does nothing but wait for the process to fall quiet, so a thread
// that is about to block on that clock may move its time itself (see the virtual clock) as long
// as the driver would have nothing to do at the instants passed. The pointers are the driver's
// own queue's (it cannot change or go while the driver waits); null when it has none.
struct DriverSettling {
  const Clock* clock = nullptr;
  Ticks target = 0;
  Ticks queueTimer = kNever;                       // its queue's earliest timer
  const std::atomic<bool>* queueInput = nullptr;   // a posted or sent message waits
  std::atomic<Ticks>* queueLastPump = nullptr;     // when the queue was last pumped
};

// The virtual clock's settling: blocks until othersQuiet(self) (lk holds activityMutex). With
// `settling` the others may move time meanwhile (driverSettling() gives it to them).
void waitUntilQuiet(std::unique_lock<std::mutex>& lk, DWORD self,
                    const DriverSettling* settling = nullptr);
// The settling the driver is in, or null (under activityMutex).
const DriverSettling* driverSettling();
// A thread other than the driver moved time while the driver settled (under activityMutex): the
// driver's "at work for 20 s" report counts from here.
void noteTimeMovedWhileSettling();

// Marks the waiters of `cv` woken and notifies it (under activityMutex).
void wakeWaitersLocked(std::condition_variable_any& cv);
// Wakes the waiters of `clock` whose deadline has come (under activityMutex).
void wakeDueWaiters(const Clock* clock, Ticks now);
// The earliest deadline after `now` of the waiters of `clock` (under activityMutex).
Ticks nextWaiterDeadline(const Clock* clock, Ticks now);

// The caller's lock and activityMutex together, for a clock's condition wait: it releases both
// atomically with respect to the clock's notifications (lock order: the caller's first).
struct WaitLocks {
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

// The calling thread is in a clock wait on cv from construction to destruction.
class ClockWaitScope {
 public:
  ClockWaitScope(ThreadActivity& self, std::condition_variable_any& cv, const Clock* clock,
                 Ticks deadline);
  ~ClockWaitScope();
  ClockWaitScope(const ClockWaitScope&) = delete;
  ClockWaitScope& operator=(const ClockWaitScope&) = delete;

 private:
  ThreadActivity& self_;
};

// The calling thread blocks in plat's own I/O on these descriptors (a pipe or socket read, a
// poll) from construction to destruction: it counts as waiting while none of them has input.
// The descriptors stay open for the scope's life. Use it around the blocking call only.
class IoWaitScope {
 public:
  IoWaitScope(const int* fds, size_t count);
  ~IoWaitScope();
  IoWaitScope(const IoWaitScope&) = delete;
  IoWaitScope& operator=(const IoWaitScope&) = delete;

 private:
  ThreadActivity& self_;
};

// A request to another process is on its way from construction to destruction (until its answer
// is in, or it failed because the peer or the broker went away). The other process works in real
// time: the request holds virtual time however long it takes, unless a test moves time itself.
class PeerRequestScope {
 public:
  PeerRequestScope();
  ~PeerRequestScope();
  PeerRequestScope(const PeerRequestScope&) = delete;
  PeerRequestScope& operator=(const PeerRequestScope&) = delete;
};

// Work in flight between two parts of this process outside any queue or wait (bytes on a loopback
// connection whose both ends are here, not yet handed to the receiving end): time stands still
// while the count is above 0. Whoever adds takes it back (any thread, not under activityMutex).
void addLocalInFlight(int delta);

}  // namespace plat::detail
