/*
 * Keeps one process-wide list of thread records and works out from it whether any thread but the
 * driver is still at work, which is what holds virtual time back. The wait scopes and counters
 * change that state and, where the process may have fallen quiet, call activityChanged, which
 * wakes the driver in its clock wait or in waitUntilQuiet. One mutex guards the registry and the
 * records, and the functions that do not take it themselves expect the caller to hold it.
 */
#include "plat/detail/activity.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "plat/detail/kernel.h"

namespace plat::detail {

namespace {

using RealTime = std::chrono::steady_clock;

struct Registry {
  std::vector<ThreadActivity*> threads;
  size_t peerRequests = 0;  // unanswered requests to other processes
  DWORD driver = 0;
  int settling = 0;  // the driver waits in waitUntilQuiet
  int localInFlight = 0;
  std::condition_variable settled;
  const DriverSettling* settlingWindow = nullptr;  // the driver's, while it settles in an advance
  uint64_t movesWhileSettling = 0;
};
Registry& registry() {
  static Registry* r = new Registry;  // outlives thread-exit handlers at process end
  return *r;
}

// Has any of the descriptors input (or an error or hang-up)?
bool hasInput(const ThreadActivity& a) {
  pollfd fds[8];
  const size_t n = std::min<size_t>(a.ioCount, 8);
  for (size_t i = 0; i < n; ++i) fds[i] = pollfd{a.ioFds[i], POLLIN, 0};
  return ::poll(fds, nfds_t(n), 0) != 0;  // an error counts as input: the thread will see it
}

// A thread in a clock wait counts as waiting only while blocked is set, so one that was woken but
// has not run yet is at work. Descriptors, when given, decide alone.
bool isWaiting(const ThreadActivity& a) {
  if (a.ioCount > 0) return !hasInput(a);
  return a.cv && a.blocked;
}

ThreadActivity* findActivity(DWORD tid) {
  for (ThreadActivity* a : registry().threads)
    if (a->tid == tid) return a;
  return nullptr;
}

}  // namespace

std::mutex& activityMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

void addThreadActivity(ThreadActivity& a) {
  std::lock_guard lk(activityMutex());
  registry().threads.push_back(&a);
}

void removeThreadActivity(ThreadActivity& a) {
  std::lock_guard lk(activityMutex());
  std::erase(registry().threads, &a);
  activityChanged();
}

void setTimeDriver(DWORD tid) {
  std::lock_guard lk(activityMutex());
  registry().driver = tid;
}

void clearTimeDriver(DWORD tid) {
  std::lock_guard lk(activityMutex());
  if (registry().driver == tid) registry().driver = 0;
}

bool othersQuiet(DWORD self, DWORD also) {
  Registry& r = registry();
  if (r.localInFlight > 0) return false;
  return std::all_of(r.threads.begin(), r.threads.end(), [&](const ThreadActivity* a) {
    return a->tid == self || (also && a->tid == also) || isWaiting(*a);
  });
}

bool peerRequestsInFlight() { return registry().peerRequests > 0; }

void activityChanged() {
  Registry& r = registry();
  if (!r.driver) return;
  ThreadActivity* d = findActivity(r.driver);
  const bool driverWaits = d && d->cv && d->blocked;
  if (!driverWaits && r.settling == 0) return;
  if (!othersQuiet(r.driver)) return;
  if (r.settling) r.settled.notify_all();
  // An unanswered peer request holds back the driver's clock wait but not a settling thread, which
  // was notified above and rechecks othersQuiet alone.
  if (driverWaits && r.peerRequests == 0) d->cv->notify_all();
}

void waitUntilQuiet(std::unique_lock<std::mutex>& lk, DWORD self,
                    const DriverSettling* settling) {
  Registry& r = registry();
  ++r.settling;
  if (settling && self == r.driver) r.settlingWindow = settling;
  auto reportAt = RealTime::now() + std::chrono::seconds(20);
  uint64_t moves = r.movesWhileSettling;
  bool reported = false;
  while (!othersQuiet(self)) {
    if (reported) {
      r.settled.wait(lk);
      continue;
    }
    if (r.movesWhileSettling != moves) {  // time moved: the threads are not stuck
      moves = r.movesWhileSettling;
      reportAt = RealTime::now() + std::chrono::seconds(20);
    }
    // The mutex is released during the wait, so moves is compared again after a timeout. Starting
    // at 0 s, with time moved at 5 s and no notification, the wait ends at 20 s without a report
    // and the next limit becomes 40 s.
    if (r.settled.wait_until(lk, reportAt) == std::cv_status::timeout &&
        RealTime::now() >= reportAt && r.movesWhileSettling == moves) {
      // A thread that never waits on the clock keeps virtual time still: name it once.
      reported = true;
      for (const ThreadActivity* a : r.threads)
        if (a->tid != self && !isWaiting(*a))
          std::fprintf(stderr, "virtual clock: thread %u has been at work for 20 s\n", a->tid);
    }
  }
  if (r.settlingWindow == settling) r.settlingWindow = nullptr;
  --r.settling;
}

const DriverSettling* driverSettling() { return registry().settlingWindow; }

void noteTimeMovedWhileSettling() { ++registry().movesWhileSettling; }

void wakeWaitersLocked(std::condition_variable_any& cv) {
  for (ThreadActivity* a : registry().threads) {
    if (a->cv == &cv) {
      // Clearing blocked here, before the thread runs, makes it count as at work at once;
      // otherwise the driver could find the process quiet and move time past it.
      a->woken = true;
      a->blocked = false;
    }
  }
  cv.notify_all();
}

void wakeDueWaiters(const Clock* clock, Ticks now) {
  for (ThreadActivity* a : registry().threads) {
    if (a->cv && a->clock == clock && a->deadline <= now) {
      a->woken = true;
      a->blocked = false;
      a->cv->notify_all();
    }
  }
}

Ticks nextWaiterDeadline(const Clock* clock, Ticks now) {
  // Deadlines already reached are left out: with now 100 and deadlines 100, 130 and 180 the result
  // is 130, and kNever when nothing lies after now.
  Ticks best = kNever;
  for (const ThreadActivity* a : registry().threads)
    if (a->cv && a->clock == clock && a->deadline > now) best = std::min(best, a->deadline);
  return best;
}

ClockWaitScope::ClockWaitScope(ThreadActivity& self, std::condition_variable_any& cv,
                               const Clock* clock, Ticks deadline)
    : self_(self) {
  std::lock_guard lk(activityMutex());
  self_.cv = &cv;
  self_.clock = clock;
  self_.deadline = deadline;
  // Being in the scope is not yet waiting: isWaiting needs blocked too, so the thread counts as at
  // work until it is marked asleep.
  self_.blocked = self_.woken = false;
}

ClockWaitScope::~ClockWaitScope() {
  std::lock_guard lk(activityMutex());
  self_.cv = nullptr;
  self_.clock = nullptr;
  self_.blocked = self_.woken = false;
}

IoWaitScope::IoWaitScope(const int* fds, size_t count) : self_(currentThread().activity) {
  std::lock_guard lk(activityMutex());
  self_.ioFds = fds;
  self_.ioCount = count;
  activityChanged();
}

IoWaitScope::~IoWaitScope() {
  std::lock_guard lk(activityMutex());
  self_.ioFds = nullptr;
  self_.ioCount = 0;
}

PeerRequestScope::PeerRequestScope() {
  std::lock_guard lk(activityMutex());
  ++registry().peerRequests;
}

PeerRequestScope::~PeerRequestScope() {
  std::lock_guard lk(activityMutex());
  --registry().peerRequests;
  // The count must drop first, because activityChanged does not wake the driver's clock wait while
  // peerRequests is above 0.
  activityChanged();
}

void addLocalInFlight(int delta) {
  std::lock_guard lk(activityMutex());
  registry().localInFlight += delta;
  // Above 0 othersQuiet is false whatever the threads do: after +300, a -100 leaves 200 and tells
  // nobody, and -200 reaches 0 and does.
  if (registry().localInFlight == 0) activityChanged();
}

}  // namespace plat::detail

namespace plat {

// Takes activityMutex, which is not recursive; code that already holds it must call
// wakeWaitersLocked instead.
void wakeWaiters(std::condition_variable_any& cv) {
  std::lock_guard lk(detail::activityMutex());
  detail::wakeWaitersLocked(cv);
}

}  // namespace plat
