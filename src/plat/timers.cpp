// Timers of a queue. A timer is a due time, not a message: when its thread pumps and finds
// nothing posted, a due timer gives one WM_TIMER and is re-armed one interval after that moment,
// so a thread that did not pump for a while gets one tick, not a burst. Only the owner thread
// sets, kills and takes its timers.
#include <algorithm>
#include <set>

#include "plat/detail/message_queue.h"
#include "plat/errors.h"

namespace plat::detail {

namespace {

struct TimerGlobals {
  UINT_PTR nextThreadTimerId = 0x7FF0;
  std::set<LPARAM> procs;  // every TIMERPROC ever given to SetTimer
};
TimerGlobals& globals() {
  static TimerGlobals* g = new TimerGlobals;
  return *g;
}

bool timerMatches(const TimerRecord& t, HWND filter, UINT minMsg, UINT maxMsg) {
  return hwndMatches(filter, t.hwnd) && rangeMatches(minMsg, maxMsg, WM_TIMER);
}

// The queue that keeps timers for h on the calling thread; nullptr with `err` set otherwise.
MessageQueue* timerQueue(HWND h, DWORD& err) {
  if (!h) {
    MessageQueue* q = queueOf(currentThread());
    if (!q) err = ERROR_INVALID_PARAMETER;
    return q;
  }
  WindowPtr w = findWindow(h);
  if (!w) {
    err = ERROR_INVALID_WINDOW_HANDLE;
    return nullptr;
  }
  if (w->remote || w->tid != currentThreadId()) {
    err = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  return w->queue;
}

}  // namespace

bool hwndMatches(HWND filter, HWND hwnd) {
  if (filter == 0) return true;
  if (filter == HWND(-1)) return hwnd == 0;
  return hwnd == filter;
}

bool rangeMatches(UINT minMsg, UINT maxMsg, UINT msg) {
  return (minMsg == 0 && maxMsg == 0) || (msg >= minMsg && msg <= maxMsg);
}

void updateNextTimerDue(MessageQueue& q) {
  Ticks best = kNever;
  for (auto& t : q.timers) best = std::min(best, t.due);
  q.nextTimerDue.store(best, std::memory_order_relaxed);
}

Ticks earliestTimerDue(const MessageQueue& q, HWND filter, UINT minMsg, UINT maxMsg) {
  Ticks best = kNever;
  for (auto& t : q.timers)
    if (timerMatches(t, filter, minMsg, maxMsg)) best = std::min(best, t.due);
  return best;
}

bool takeTimerTick(MessageQueue& q, HWND filter, UINT minMsg, UINT maxMsg, bool remove,
                   Ticks now, MSG* out) {
  if (q.nextTimerDue.load(std::memory_order_relaxed) > now) return false;  // none is due
  TimerRecord* pick = nullptr;
  for (auto& t : q.timers)
    if (t.due <= now && timerMatches(t, filter, minMsg, maxMsg) && (!pick || t.due < pick->due))
      pick = &t;
  if (!pick) return false;
  out->hwnd = pick->hwnd;
  out->message = WM_TIMER;
  out->wParam = pick->id;
  out->lParam = reinterpret_cast<LPARAM>(pick->proc);
  out->time = DWORD(now);
  if (remove) {
    pick->due = now + pick->interval;
    updateNextTimerDue(q);
  }
  return true;
}

void killTimersOf(MessageQueue& q, HWND h) {
  std::erase_if(q.timers, [&](const TimerRecord& t) { return t.hwnd == h; });
  updateNextTimerDue(q);
}

bool isKnownTimerProc(LPARAM p) {
  std::lock_guard lk(kernelMutex());
  return globals().procs.count(p) != 0;
}

}  // namespace plat::detail

using namespace plat::detail;

UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  ensureMessagingInit();
  currentThread();  // before the lock: the first call takes it
  const plat::Ticks now = plat::clock().ticks();
  DWORD err = 0;
  {
    std::lock_guard lk(kernelMutex());
    if (MessageQueue* q = timerQueue(h, err)) {
      UINT interval = std::clamp(elapseMs, kUserTimerMinimum, kUserTimerMaximum);
      auto& g = globals();
      if (proc) g.procs.insert(reinterpret_cast<LPARAM>(proc));
      auto it = std::find_if(q->timers.begin(), q->timers.end(), [&](const TimerRecord& t) {
        return t.hwnd == h && t.id == id && (h || id);
      });
      if (it == q->timers.end()) {
        if (!h) {  // a thread timer gets a new id
          do {
            id = g.nextThreadTimerId++;
            if (g.nextThreadTimerId == 0) g.nextThreadTimerId = 1;
          } while (id == 0 || std::any_of(q->timers.begin(), q->timers.end(), [&](auto& t) {
                     return t.hwnd == 0 && t.id == id;
                   }));
        }
        q->timers.push_back(TimerRecord{h, id, interval, proc, now + interval});
      } else {
        it->interval = interval;
        it->proc = proc;
        it->due = now + interval;
      }
      updateNextTimerDue(*q);
      return id ? id : 1;
    }
  }
  SetLastError(err);
  return 0;
}

BOOL KillTimer(HWND h, UINT_PTR id) {
  ensureMessagingInit();
  currentThread();
  DWORD err = 0;
  {
    std::lock_guard lk(kernelMutex());
    if (MessageQueue* q = timerQueue(h, err)) {
      auto it = std::find_if(q->timers.begin(), q->timers.end(),
                             [&](const TimerRecord& t) { return t.hwnd == h && t.id == id; });
      if (it != q->timers.end()) {
        q->timers.erase(it);
        updateNextTimerDue(*q);
        return TRUE;
      }
      err = ERROR_INVALID_PARAMETER;
    }
  }
  SetLastError(err);
  return FALSE;
}
