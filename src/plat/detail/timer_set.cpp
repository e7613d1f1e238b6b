/*
 * Each timer is held twice: in a map by window and id, and in a set sorted by due time and then by
 * the order of first setting. The set holds copies of the due time, so a change of deadline takes
 * the old entry out and puts a new one in. Changes end by publishing the set's first deadline,
 * which takeDue tests before it walks the set with the filter.
 */
#include "plat/detail/timer_set.h"

namespace plat::detail {

void TimerSet::set(HWND h, UINT_PTR id, UINT interval, TIMERPROC proc, Ticks now) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  const Key key{h, id};
  auto [it, added] = timers_.try_emplace(key);
  Timer& t = it->second;
  if (added) {
    t.order = nextOrder_++;
  } else {
    // Must run before t.due changes: the old entry is found by the old deadline.
    byDue_.erase(dueKey(key, t));
  }
  t.interval = interval;
  t.proc = proc;
  t.due = now + interval;
  byDue_.insert(dueKey(key, t));
  publishNextDue();
}

bool TimerSet::kill(HWND h, UINT_PTR id) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  auto it = timers_.find({h, id});
  if (it == timers_.end()) return false;
  byDue_.erase(dueKey(it->first, it->second));
  timers_.erase(it);
  publishNextDue();
  return true;
}

void TimerSet::killWindow(HWND h) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  // Keys sort by window first, so the timers of h lie side by side from here.
  auto it = timers_.lower_bound({h, 0});
  while (it != timers_.end() && it->first.first == h) {
    byDue_.erase(dueKey(it->first, it->second));
    it = timers_.erase(it);
  }
  publishNextDue();
}

void TimerSet::clear() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  timers_.clear();
  byDue_.clear();
  publishNextDue();
}

const TimerSet::DueKey* TimerSet::firstAdmitted(const MessageFilter& filter) const {
  if (!filter.admitsNumber(WM_TIMER)) return nullptr;
  for (const DueKey& k : byDue_)
    if (filter.admitsWindow(std::get<2>(k).first)) return &k;
  return nullptr;
}

Ticks TimerSet::earliestDue(const MessageFilter& filter) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  const DueKey* k = firstAdmitted(filter);
  return k ? std::get<0>(*k) : kNever;
}

bool TimerSet::takeDue(const MessageFilter& filter, Ticks now, bool remove, MSG* out) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  if (nextDue() > now) return false;  // none is due
  // The earliest deadline may belong to a timer the filter refuses, so the admitted one is tested
  // again.
  const DueKey* k = firstAdmitted(filter);
  if (!k || std::get<0>(*k) > now) return false;
  // A copy, because the erase below destroys the entry k points to.
  const Key key = std::get<2>(*k);
  Timer& t = timers_.at(key);
  out->hwnd = key.first;
  out->message = WM_TIMER;
  out->wParam = key.second;
  out->lParam = reinterpret_cast<LPARAM>(t.proc);
  out->time = DWORD(now);
  if (remove) {
    byDue_.erase(dueKey(key, t));
    // Interval 100, due 1000, taken at 1350: next due 1450.
    t.due = now + t.interval;
    byDue_.insert(dueKey(key, t));
    publishNextDue();
  }
  return true;
}

void TimerSet::publishNextDue() {
  nextDue_.store(byDue_.empty() ? kNever : std::get<0>(*byDue_.begin()), std::memory_order_relaxed);
}

}  // namespace plat::detail
