// Per-thread message queues: posts, sends, the pumps (GetMessage, PeekMessage,
// MsgWaitForMultipleObjects) and the end of a thread's queue. All queue state is under
// kernelMutex; the lock is released around every call of a window procedure, and a message is
// out of the queue before its procedure runs, so handlers may pump again (nested loops).
#include "plat/detail/message_queue.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "plat/detail/fail.h"
#include "plat/errors.h"

using plat::detail::fail;

namespace plat::detail {

namespace {

// Set by queueOf when a thread asks for its own queue and cleared by endThreadQueue. Being
// thread-local, it is read without the lock.
thread_local MessageQueue* tlsQueue = nullptr;  // the calling thread's queue once it used it

// 0 and -1 pass without a lookup; any other handle must name an existing window. Called with
// kernelMutex held.
bool validFilter(HWND h) { return h == 0 || h == HWND(-1) || findWindow(h); }

// The references of the messages being dispatched on this thread, innermost last (a handler
// may pump and dispatch again): each one's handler may adopt it.
struct DispatchedReference {
  IInterface* ref;
  bool adopted = false;
};
thread_local std::vector<DispatchedReference> tlsDispatched;

// Holds a dispatched message's reference for the dispatch; gives it back unless it was adopted.
class CarriedReference {
 public:
  explicit CarriedReference(IInterface* ref) : ref_(ref) {
    if (ref_) tlsDispatched.push_back({ref_});
  }
  ~CarriedReference() {
    if (!ref_) return;
    const bool adopted = tlsDispatched.back().adopted;  // nested dispatches have ended
    // The entry goes before _Release, which may run a destructor that dispatches messages and uses
    // this stack again.
    tlsDispatched.pop_back();
    if (!adopted) ref_->_Release();
  }
  CarriedReference(const CarriedReference&) = delete;
  CarriedReference& operator=(const CarriedReference&) = delete;

 private:
  IInterface* ref_;
};

// Counts the thread as waiting in its pump for the life of the scope; isWaitingInPump reads the
// count under kernelMutex.
struct PumpWaiter {
  MessageQueue& q;
  explicit PumpWaiter(MessageQueue& queue) : q(queue) { ++q.pumpWaiters; }
  ~PumpWaiter() { --q.pumpWaiters; }
};

// With carriesRef, lp is an IInterface pointer whose reference the caller has already added. A
// successful post hands that reference to the queue; every failure gives it back here, so callers
// must not release it themselves.
BOOL postToWindow(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool carriesRef,
                  bool withinQuota = true) {
  ensureMessagingInit();
  catchUpOnWindow(h);
  const DWORD time = GetTickCount();
  DWORD err = 0;
  {
    Lock lk(kernelMutex());
    WindowPtr w = findWindow(h);
    if (!w) {
      err = ERROR_INVALID_WINDOW_HANDLE;
    } else if (w->remote) {
      RemoteWindowRouter* router = remoteWindowRouterLocked();
      lk.unlock();
      if (carriesRef) {  // an object cannot travel to another process
        err = ERROR_INVALID_PARAMETER;
      } else {
        // Returning directly loses no reference, since carriesRef is false on this branch.
        return router ? router->post(h, msg, wp, lp) : fail(ERROR_INVALID_WINDOW_HANDLE);
      }
    } else if (!w->queue) {
      err = ERROR_INVALID_WINDOW_HANDLE;
    } else {
      switch (w->queue->post(MSG{h, msg, wp, lp, time}, carriesRef, withinQuota)) {
        case MessageQueue::PostStatus::Posted: return TRUE;
        case MessageQueue::PostStatus::Closed: err = ERROR_INVALID_WINDOW_HANDLE; break;
        case MessageQueue::PostStatus::Full: err = ERROR_NOT_ENOUGH_QUOTA; break;
      }
    }
  }
  // Runs after the lock's block has ended: the last release may destroy the object, and its
  // destructor may itself post or send, which takes kernelMutex.
  if (carriesRef && lp) reinterpret_cast<IInterface*>(lp)->_Release();
  return fail(err);
}

BOOL postToThread(DWORD tid, UINT msg, WPARAM wp, LPARAM lp, bool carriesRef) {
  ensureMessagingInit();
  currentThread();
  const DWORD time = GetTickCount();
  DWORD err = 0;
  {
    Lock lk(kernelMutex());
    ThreadData* td = tid ? findThread(tid) : nullptr;
    // queueOf creates the queue if the target has none yet, so a message posted before that thread
    // first pumps is kept. It gives null for a thread that is ending without a queue.
    MessageQueue* q = td ? queueOf(*td) : nullptr;
    if (!q) {
      err = ERROR_INVALID_THREAD_ID;
    } else {
      switch (q->post(MSG{0, msg, wp, lp, time}, carriesRef)) {
        case MessageQueue::PostStatus::Posted: return TRUE;
        case MessageQueue::PostStatus::Closed: err = ERROR_INVALID_THREAD_ID; break;
        case MessageQueue::PostStatus::Full: err = ERROR_NOT_ENOUGH_QUOTA; break;
      }
    }
  }
  if (carriesRef && lp) reinterpret_cast<IInterface*>(lp)->_Release();
  return fail(err);
}

// Sends and waits; false on failure or time-out (last error set). Serves sends made to the
// calling thread while it waits (unless SMTO_BLOCK); what those handlers raise is rethrown
// once the answer is in.
bool sendAndWait(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT flags, DWORD timeoutMs,
                 LRESULT* out) {
  ensureMessagingInit();
  catchUpOnWindow(h);
  ThreadData& self = currentThread();
  *out = 0;
  Lock lk(kernelMutex());
  WindowPtr w = findWindow(h);
  if (!w) {
    lk.unlock();
    return fail(ERROR_INVALID_WINDOW_HANDLE);
  }
  if (w->remote) {
    RemoteWindowRouter* router = remoteWindowRouterLocked();
    lk.unlock();
    if (!router) return fail(ERROR_INVALID_WINDOW_HANDLE);
    return router->send(h, msg, wp, lp, flags, timeoutMs, out);
  }
  // A send to a window of the same thread is a plain call: nothing is queued, flags and time-out
  // play no part, and an exception goes straight to the caller.
  if (w->tid == self.tid) {
    lk.unlock();
    *out = callWindowProc(w, msg, wp, lp);
    return true;
  }
  MessageQueue* target = w->queue;
  if (!target || target->closed()) {
    lk.unlock();
    return fail(ERROR_INVALID_WINDOW_HANDLE);
  }
  const Ticks now = clock().ticks();
  // Tested before anything is queued, so a refused send never reaches the window later.
  if ((flags & SMTO_ABORTIFHUNG) && queueLooksHung(*target, now)) {
    lk.unlock();
    return fail(ERROR_TIMEOUT);
  }
  MessageQueue* own = queueOf(self);  // null only while this thread ends
  // Shared with the target's queue, so the record outlives this call when the sender times out and
  // the receiver handles it afterwards.
  auto rec = std::make_shared<SentMessage>();
  rec->msg = MSG{h, msg, wp, lp, DWORD(now)};
  // The structure and its bytes are copied into the record and lParam is pointed at the copy,
  // because the sender's buffer may be gone when a timed-out message is handled. Pointers in other
  // messages are passed as given and get no such protection.
  if (msg == WM_COPYDATA && lp) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    if (data->lpData) rec->copyBytes.assign(static_cast<const char*>(data->lpData), data->cbData);
    rec->copyData =
        COPYDATASTRUCT{data->dwData, data->cbData, data->lpData ? rec->copyBytes.data() : nullptr};
    rec->msg.lParam = reinterpret_cast<LPARAM>(&rec->copyData);
  }
  rec->sender = &self;
  target->queueSent(rec);

  const Ticks deadline = timeoutMs == INFINITE ? kNever : now + timeoutMs;
  std::exception_ptr raised;
  const bool ok = waitForAnswer(
      lk, self, own, flags, deadline, [&] { return rec->done; }, raised);
  if (!ok) rec->abandoned = true;  // stays queued; its late answer is dropped
  // A time-out is reported first; an answer marked failed becomes an invalid window handle. In
  // both cases *out keeps the 0 set at the start.
  const DWORD err = !ok ? ERROR_TIMEOUT : rec->failed ? ERROR_INVALID_WINDOW_HANDLE : 0;
  if (!err) *out = rec->result;
  lk.unlock();
  // An exception from a handler served during the wait comes before this send's own outcome: it is
  // thrown even if the send succeeded, and *out is already stored by then.
  if (raised) std::rethrow_exception(raised);
  return err ? fail(err) : true;
}

}  // namespace

// Entered with lk held. Loops between serving incoming sends and sleeping until done() holds or
// the deadline passes; returns false only for the deadline. Serving is what lets two threads send
// to each other without blocking forever: each answers the other while it waits. The first
// exception from a served handler is put in raised, later ones are dropped, and the caller must
// rethrow it.
bool waitForAnswer(Lock& lk, ThreadData& self, MessageQueue* own, UINT flags, Ticks deadline,
                   const std::function<bool()>& done, std::exception_ptr& raised) {
  const bool serve = own && !(flags & SMTO_BLOCK);
  bool ok = true;
  {
    std::optional<PumpWaiter> waiting;  // serving sends while waiting: not hung
    if (serve) waiting.emplace(*own);
    for (;;) {
      // Tested before serving, so a finished answer ends the wait even when more sends are queued;
      // those stay for the next pump.
      if (done()) break;
      if (serve && own->hasSent()) {
        if (auto e = own->serveOneSent(lk); e && !raised) raised = e;
        continue;
      }
      // The predicate names the same two events the loop acts on. Leaving out the sends would let
      // a thread sleep through a message whose sender is waiting for it.
      if (!clock().waitUntil(lk, self.cv, deadline,
                             [&] { return done() || (serve && own->hasSent()); })) {
        ok = false;
        break;
      }
    }
  }
  // Renews the pump time, which may be old after a long wait.
  if (own) own->lastPump = clock().ticks();
  return ok;
}

// Gives the thread's queue, creating it on first use by any thread. Needs kernelMutex. A thread
// marked exiting gets no new queue, but one that it still has is returned until endThreadQueue
// detaches it.
MessageQueue* queueOf(ThreadData& td) {
  MessageQueue* q = td.queue;
  if (!q) {
    if (td.exiting) return nullptr;
    q = new MessageQueue(td, clock().ticks());
    td.queue = q;
  }
  // Only the owner may store the pointer: for a post to another thread, tlsQueue would be the
  // poster's variable.
  if (td.tid == currentThreadId()) tlsQueue = q;
  return q;
}

MessageQueue* currentQueueIfAny() { return tlsQueue; }

void closeCurrentThreadQueue() {
  ThreadData& td = currentThread();
  {
    std::lock_guard lk(kernelMutex());
    // Set before the queue goes, otherwise a late post could make queueOf create a new queue that
    // nobody deletes.
    td.exiting = true;  // no new queue, no more posts
  }
  endThreadQueue(td);
}

// Hands over the reference of a message this thread took from its queue, or null when the message
// has none. Forgetting it here makes this work once: dispatching the same MSG again gets no second
// reference. orphan is also true for a thread message, as hwnd 0 finds no window.
IInterface* takeCarriedReference(const MSG& m, bool& orphan) {
  orphan = false;
  MessageQueue* q = currentQueueIfAny();
  if (!q || !m.lParam) return nullptr;
  std::lock_guard lk(kernelMutex());
  if (!q->tookWithReference(m)) return nullptr;
  WindowPtr w = m.hwnd ? findWindow(m.hwnd) : nullptr;
  orphan = !w || w->destroyed;
  q->forgetTakenReference();
  return reinterpret_cast<IInterface*>(m.lParam);
}

void releaseRefs(std::vector<IInterface*>& refs) {
  for (IInterface* r : refs) r->_Release();
  refs.clear();
}

size_t pendingSentCount(DWORD tid) {
  std::lock_guard lk(kernelMutex());
  ThreadData* td = findThread(tid);
  return td && td->queue ? td->queue->sentCount() : 0;
}

bool isWaitingInPump(DWORD tid) {
  std::lock_guard lk(kernelMutex());
  ThreadData* td = findThread(tid);
  return td && td->queue && td->queue->pumpWaiters > 0;
}

// Takes the queue down in a fixed order: close it so that posts are refused, destroy the thread's
// windows, drop what is left and detach the queue, then release the dropped references and delete
// it. The windows go while the queue still exists, because their handlers may use it. A second
// call finds no queue and does nothing.
void endThreadQueue(ThreadData& td) {
  MessageQueue* q = nullptr;
  std::vector<WindowPtr> windows;
  {
    std::lock_guard lk(kernelMutex());
    q = td.queue;
    if (!q) return;
    q->close();
    // A list of its own, since the windows are destroyed with the lock released and the thread's
    // set of windows changes meanwhile.
    windows = windowsOfThread(td.tid);
  }
  for (auto& w : windows) {
    try {
      destroyWindowNow(w);
    } catch (...) {
      // nobody is left to handle it
    }
  }
  std::vector<IInterface*> refs;
  {
    std::lock_guard lk(kernelMutex());
    // References are only collected under the lock; releaseRefs runs after it, as a release can
    // run foreign code.
    q->drop(refs);
    td.queue = nullptr;
  }
  if (tlsQueue == q) tlsQueue = nullptr;
  releaseRefs(refs);
  delete q;
}

BOOL postCoalescedNotice(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return postToWindow(h, msg, wp, lp, false, false);
}

}  // namespace plat::detail

using namespace plat::detail;
using plat::kNever;
using plat::Ticks;

BOOL PostMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return postToWindow(h, msg, wp, lp, false);
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wp, LPARAM lp) {
  return postToThread(threadId, msg, wp, lp, false);
}

BOOL PostMessageWithReference(HWND h, UINT msg, WPARAM wp, IInterface* obj) {
  if (!obj) return fail(ERROR_INVALID_PARAMETER);
  // Added before the post, because the receiver may take the message and release its reference
  // before the post returns. The caller keeps its own reference either way.
  obj->_AddRef();
  return postToWindow(h, msg, wp, reinterpret_cast<LPARAM>(obj), true);
}

BOOL PostThreadMessageWithReference(DWORD threadId, UINT msg, WPARAM wp, IInterface* obj) {
  if (!obj) return fail(ERROR_INVALID_PARAMETER);
  obj->_AddRef();
  return postToThread(threadId, msg, wp, reinterpret_cast<LPARAM>(obj), true);
}

LRESULT SendMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  // The outcome is not passed on: a failed send gives 0, just like a handler that answers 0.
  // SendMessageTimeout tells the two apart.
  sendAndWait(h, msg, wp, lp, SMTO_NORMAL, INFINITE, &r);
  return r;
}

LRESULT SendMessageTimeout(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT flags, UINT timeoutMs,
                           DWORD_PTR* result) {
  LRESULT r = 0;
  const bool ok = sendAndWait(h, msg, wp, lp, flags, timeoutMs, &r);
  if (result) *result = ok ? DWORD_PTR(r) : 0;
  return ok ? 1 : 0;
}

// Returns -1 on failure, 0 for WM_QUIT and 1 for other messages, so a loop that only tests for
// non-zero keeps running on an error. Each pass serves sends, then tries to take a message, then
// sleeps.
BOOL GetMessage(MSG* msg, HWND h, UINT minMsg, UINT maxMsg) {
  if (!msg) {
    return fail(ERROR_INVALID_PARAMETER, -1);
  }
  ensureMessagingInit();
  ThreadData& self = currentThread();
  const MessageFilter filter{h, minMsg, maxMsg};
  Lock lk(kernelMutex());
  MessageQueue* q = queueOf(self);
  for (;;) {
    // Checked again on every pass: handlers run by serveAllSent, or other threads during the
    // sleep, may have destroyed the window or closed the queue.
    if (!q || q->closed() || !validFilter(h)) {  // a closed queue gets nothing more: never wait
      lk.unlock();
      return fail(q && !q->closed() ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER, -1);
    }
    Ticks now = plat::clock().ticks();
    q->lastPump = now;
    if (q->hasSent()) {
      q->serveAllSent(lk);
      continue;
    }
    if (q->take(filter, true, now, msg)) return msg->message != WM_QUIT;
    // The sleep ends at the next timer that passes the filter. The result of waitUntil is not
    // needed, as the next pass looks at sends, messages and timers afresh.
    const Ticks deadline = q->timers.earliestDue(filter);
    PumpWaiter waiting(*q);
    plat::clock().waitUntil(lk, self.cv, deadline,
                            [&] { return q->hasSent() || q->hasPosted(filter); });
  }
}

BOOL WaitMessage() {
  ensureMessagingInit();
  ThreadData& self = currentThread();
  Lock lk(kernelMutex());
  MessageQueue* q = queueOf(self);
  if (!q || q->closed()) {  // a closed queue gets nothing more: never wait
    lk.unlock();
    return fail(ERROR_INVALID_PARAMETER);
  }
  for (;;) {
    const Ticks now = plat::clock().ticks();
    q->lastPump = now;
    if (q->hasSent()) q->serveAllSent(lk);
    // Having served sends is reason enough to return, even with nothing posted. The flag is
    // cleared as it is used, so one round of serving does not end later waits too.
    if (q->servedSinceWait) {
      q->servedSinceWait = false;
      q->lastPump = plat::clock().ticks();
      return TRUE;
    }
    // Only looks: the message or due timer stays for the caller to fetch with GetMessage or
    // PeekMessage.
    if (q->inputKinds(now) & (kPostedKinds | QS_TIMER)) return TRUE;
    const Ticks deadline = q->timers.nextDue();
    PumpWaiter waiting(*q);
    plat::clock().waitUntil(lk, self.cv, deadline,
                            [&] { return q->hasSent() || q->hasPosted(MessageFilter{}); });
  }
}

BOOL PeekMessage(MSG* msg, HWND h, UINT minMsg, UINT maxMsg, UINT removeFlags) {
  if (!msg) return fail(ERROR_INVALID_PARAMETER);
  ensureMessagingInit();
  ThreadData& self = currentThread();
  Lock lk(kernelMutex());
  MessageQueue* q = queueOf(self);
  if (!q) return FALSE;
  q->lastPump = plat::clock().ticks();
  // Sends are served whatever the filter says, and before the filter is checked, because a handler
  // may destroy the window it names.
  q->serveAllSent(lk);
  if (!validFilter(h)) {
    lk.unlock();
    return fail(ERROR_INVALID_WINDOW_HANDLE);
  }
  // The clock is read again, since serving sends may have taken long enough for a timer to come
  // due.
  return q->take(MessageFilter{h, minMsg, maxMsg}, removeFlags & PM_REMOVE, plat::clock().ticks(),
                 msg);
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  // lParam of a WM_TIMER can be any number, so it is called as a procedure only when it is
  // registered as one. Otherwise the message goes to the window procedure.
  if (msg->message == WM_TIMER && msg->lParam && isKnownTimerProc(msg->lParam)) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  bool orphan = false;
  IInterface* carried = takeCarriedReference(*msg, orphan);
  if (carried && orphan) {  // nobody to adopt it
    carried->_Release();
    return 0;
  }
  // The reference is the message's until a handler adopts it; when the dispatch ends without
  // that (the message went to the default procedure, or its handler raised first), it goes.
  CarriedReference held(carried);
  return callWindowProcOf(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Lets a handler keep the reference of the message it is handling; it must run on the dispatching
// thread before the dispatch ends. The search goes from the innermost dispatch outwards and skips
// adopted entries, so with the same object in two nested dispatches, two calls adopt one reference
// each. Without a match the pointer still comes back, but no reference comes with it.
IInterface* AdoptMessageReference(LPARAM lParam) {
  auto* ref = reinterpret_cast<IInterface*>(lParam);
  for (auto it = tlsDispatched.rbegin(); it != tlsDispatched.rend(); ++it) {
    if (it->ref == ref && !it->adopted) {
      it->adopted = true;
      break;
    }
  }
  return ref;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

void PostQuitMessage(int exitCode) {
  ensureMessagingInit();
  ThreadData& self = currentThread();
  std::lock_guard lk(kernelMutex());
  if (MessageQueue* q = queueOf(self)) {
    q->postQuit(exitCode);
  }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms,
                                DWORD wakeMask) {
  // Count must stay below the maximum, as the index after the last handle is the result for queue
  // input.
  if (count >= MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
    return fail(ERROR_INVALID_PARAMETER, WAIT_FAILED);
  }
  ensureMessagingInit();
  ThreadData& self = currentThread();
  // With 2 handles, results 0 and 1 are the objects and 2 means input.
  const DWORD input = WAIT_OBJECT_0 + count;
  // An absolute time, fixed once, so passes of the loop that end early for a timer do not lengthen
  // the whole wait.
  const Ticks deadline = plat::deadlineAfter(plat::timeoutTicks(ms));
  // QS_SENDMESSAGE is left out because sends are served during the wait and are gone from the
  // queue afterwards; the served flag stands in for them.
  const DWORD waitedKinds = wakeMask & (kPostedKinds | QS_TIMER);
  Lock lk(kernelMutex());
  MessageQueue* q = queueOf(self);
  if (!q) {
    lk.unlock();
    // A thread that is ending has no input to wait for, so only the objects count; with no handles
    // it returns at once.
    return count ? waitForObjects(handles, count, waitAll, ms) : WAIT_TIMEOUT;
  }
  // Sent messages are served inside the wait (whileWaiting); they end it when the mask asks for
  // them. Objects come before queue input, as their indexes are lower.
  bool served = false;
  std::exception_ptr raised;
  auto extraReady = [&] {
    return raised || (served && (wakeMask & QS_SENDMESSAGE)) ||
           (q->inputKinds(plat::clock().ticks()) & waitedKinds);
  };
  // Takes the mutex itself, so it must be called with it free. Stops at the first exception, which
  // extraReady then reports as a reason to end the wait.
  auto whileWaiting = [&] {
    Lock l2(kernelMutex());
    bool did = false;
    while (q->hasSent() && !raised) {
      did = served = true;
      raised = q->serveOneSent(l2);
    }
    return did;
  };
  for (;;) {
    const Ticks now = plat::clock().ticks();
    q->lastPump = now;
    Ticks waitEnd = deadline;
    if (wakeMask & QS_TIMER) waitEnd = std::min(waitEnd, q->timers.nextDue());
    // Capped at INFINITE - 1, as a long finite wait must not turn into an endless one.
    const DWORD waitMs = waitEnd == kNever ? INFINITE
                         : waitEnd <= now  ? 0
                                           : DWORD(std::min<Ticks>(waitEnd - now, INFINITE - 1));
    DWORD r;
    {
      PumpWaiter waiting(*q);
      // Released for the wait, since whileWaiting locks the same mutex; taken again before the
      // waiter count goes down.
      lk.unlock();
      r = waitForObjects(handles, count, waitAll, waitMs, extraReady, whileWaiting);
      lk.lock();
    }
    q->lastPump = plat::clock().ticks();
    if (raised) std::rethrow_exception(raised);
    // With 1000 ms allowed and a timer due in 200, the wait times out at 200 and loops; the next
    // pass has a wait of 0 and finds the timer as input. Only the caller's own deadline gives
    // WAIT_TIMEOUT.
    if (r == WAIT_TIMEOUT && waitEnd < deadline) continue;  // a timer came due: input now
    if (r == input) q->serveAllSent(lk);
    return r;
  }
}

DWORD GetQueueStatus(UINT flags) {
  ensureMessagingInit();
  ThreadData& self = currentThread();
  const Ticks now = plat::clock().ticks();
  std::lock_guard lk(kernelMutex());
  MessageQueue* q = queueOf(self);
  DWORD kinds = q ? q->inputKinds(now) & flags : 0;
  // Both halves hold the same kinds, with no separate record of what is new since the last call:
  // 0x0010 gives 0x00100010.
  return (kinds << 16) | kinds;
}
