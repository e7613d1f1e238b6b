#pragma once
// TimerSet: the timers of one thread's queue, kept in deadline order. A timer is a due time, not
// a message: a pump that finds nothing posted takes the first due timer that passes its filter
// as one WM_TIMER, and the timer is re-armed one interval after that moment, so a thread that
// did not pump for a while gets one tick, not a burst (coalescing). Among timers due at the same
// moment the one set first comes first.
//
// Changed and taken by the owner thread only (checked: on another thread the program ends), under
// the kernel lock; nextDue(), contains() and empty() may be read by any thread (nextDue() without
// the lock: the clock asks when the thread's next timer comes due). Never calls out.
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "plat/detail/message_filter.h"
#include "plat/thread_checker.h"
#include "plat/ticks.h"
#include "plat/timers.h"

namespace plat::detail {

class TimerSet {
 public:
  // The timers of the calling thread, or of thread `owner`.
  TimerSet() = default;
  explicit TimerSet(DWORD owner) : owner_(owner) {}
  TimerSet(const TimerSet&) = delete;
  TimerSet& operator=(const TimerSet&) = delete;

  // Sets the timer (h, id), due `interval` after `now`; an existing one keeps its place among
  // equal deadlines and takes the new interval and procedure.
  void set(HWND h, UINT_PTR id, UINT interval, TIMERPROC proc, Ticks now);
  // false when there is no such timer.
  bool kill(HWND h, UINT_PTR id);
  void killWindow(HWND h);
  void clear();
  bool contains(HWND h, UINT_PTR id) const { return timers_.count({h, id}) != 0; }
  bool empty() const { return timers_.empty(); }

  // The earliest deadline of all timers (kNever when none). Any thread.
  Ticks nextDue() const { return nextDue_.load(std::memory_order_relaxed); }
  // The earliest deadline of the timers that pass the filter (kNever when none).
  Ticks earliestDue(const MessageFilter& filter) const;
  // The first timer due by `now` that passes the filter, as a WM_TIMER in `out`; with `remove`
  // it is re-armed one interval after `now`.
  bool takeDue(const MessageFilter& filter, Ticks now, bool remove, MSG* out);

 private:
  using Key = std::pair<HWND, UINT_PTR>;
  struct Timer {
    UINT interval = 0;
    TIMERPROC proc = nullptr;
    Ticks due = 0;
    uint64_t order = 0;  // when it was first set: breaks ties between equal deadlines
  };
  using DueKey = std::tuple<Ticks, uint64_t, Key>;

  static DueKey dueKey(const Key& k, const Timer& t) { return {t.due, t.order, k}; }
  // The first timer in deadline order that passes the filter, or nullptr.
  const DueKey* firstAdmitted(const MessageFilter& filter) const;
  void publishNextDue();

  ThreadChecker owner_;
  std::map<Key, Timer> timers_;
  std::set<DueKey> byDue_;
  uint64_t nextOrder_ = 0;
  std::atomic<Ticks> nextDue_{kNever};
};

}  // namespace plat::detail
