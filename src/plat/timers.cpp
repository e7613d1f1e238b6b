// SetTimer and KillTimer over the calling thread's TimerSet. Only the owner thread sets, kills
// and takes its timers.
#include <algorithm>
#include <set>

#include "plat/detail/fail.h"
#include "plat/detail/message_queue.h"
#include "plat/errors.h"

using plat::detail::fail;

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
      if (!(h || id) || !q->timers.contains(h, id)) {
        if (!h) {  // a thread timer gets a new id
          do {
            id = g.nextThreadTimerId++;
            if (g.nextThreadTimerId == 0) g.nextThreadTimerId = 1;
          } while (id == 0 || q->timers.contains(0, id));
        }
      }
      q->timers.set(h, id, interval, proc, now);
      return id ? id : 1;
    }
  }
  return fail(err);
}

BOOL KillTimer(HWND h, UINT_PTR id) {
  ensureMessagingInit();
  currentThread();
  DWORD err = 0;
  {
    std::lock_guard lk(kernelMutex());
    if (MessageQueue* q = timerQueue(h, err)) {
      if (q->timers.kill(h, id)) return TRUE;
      err = ERROR_INVALID_PARAMETER;
    }
  }
  return fail(err);
}
