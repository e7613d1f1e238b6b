#pragma once
// Internals of the message layer: window records, per-thread queues, sent-message records and
// timers. Everything here is guarded by kernelMutex() unless a comment says otherwise; no
// function here calls a window procedure while that lock is held. Internal to plat.
#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plat/clock.h"
#include "plat/detail/kernel.h"
#include "plat/messages.h"

namespace plat::detail {

using Lock = std::unique_lock<std::mutex>;

// A message posted to a queue. `carriesRef`: lParam is an IInterface* holding one reference that
// belongs to the message until it is handed out (GetMessage, PeekMessage with PM_REMOVE).
struct PostedMessage {
  MSG msg;
  bool carriesRef = false;
};

// A cross-thread send: queued in the target's queue, answered there, waited for by the sender.
struct SentMessage {
  MSG msg;
  LRESULT result = 0;
  bool done = false;
  bool failed = false;           // the target thread ended before serving it
  bool abandoned = false;        // the sender gave up (time-out); its late result is dropped
  ThreadData* sender = nullptr;  // valid while !abandoned && !done
  // A send from another process (no local sender): called under the lock once the procedure
  // returned (served, its result) or the target thread ended first (not served, 0).
  std::function<void(bool served, LRESULT result)> answered;
  // What the target's procedure raises stays with the target (its pump rethrows it); the sender
  // gets 0. The exception object is never shared between the two threads.
};
using SentPtr = std::shared_ptr<SentMessage>;

struct TimerRecord {
  HWND hwnd = 0;
  UINT_PTR id = 0;
  UINT interval = 0;
  TIMERPROC proc = nullptr;
  Ticks due = 0;  // the next tick is ready from here on
};

// One per thread, in ThreadData::queue. Made on first use (by the thread itself or by a post to
// it), freed by the thread's exit handler.
struct MessageQueue {
  ThreadData* thread = nullptr;
  DWORD tid = 0;
  std::deque<SentPtr> sent;
  std::deque<PostedMessage> posted;
  bool quit = false;
  int quitCode = 0;
  std::vector<TimerRecord> timers;            // changed by the owner thread only
  std::atomic<Ticks> nextTimerDue{kNever};    // earliest timers[].due; read by the clock hook
  int pumpWaiters = 0;                        // waits in progress that serve sent messages
  Ticks lastPump = 0;                         // clock ticks of the last pump call
  bool closed = false;                        // the thread is ending: no more posts or sends
  // The last message taken, when it carried a reference: a generic loop that dispatches it with
  // no window to adopt the reference gives it back (owner thread only).
  std::optional<MSG> takenWithRef;
  // A sent message was served since the last WaitMessage: the next one returns at once, so a
  // loop re-checks its end whichever pump ran the handler (owner thread only).
  bool servedSinceWait = false;
};

inline constexpr size_t kPostedQuota = 10000;
inline constexpr Ticks kHungAfterMs = 5000;
inline constexpr UINT kUserTimerMinimum = 10;
inline constexpr UINT kUserTimerMaximum = 0x7FFFFFFF;

// Registers the thread-exit handler and the virtual clock's hooks (once). Call without the lock.
void ensureMessagingInit();
// The thread-exit handler's work: releases waiting senders, destroys the thread's windows, drops
// its posted messages (giving their references back) and frees the queue. Without the lock.
void endThreadQueue(ThreadData& td);
// endThreadQueue for the calling thread ahead of its end: from here on it has no queue (a
// thread's last step before its handle is signalled). Without the lock.
void closeCurrentThreadQueue();
// The thread's queue, created when missing (nullptr when the thread is ending). Under the lock.
MessageQueue* queueOf(ThreadData& td);
// The calling thread's queue when it has used it, else nullptr. No lock needed.
MessageQueue* currentQueueIfAny();

// Windows of another process (the desktop broker) are records with `remote` set; posts and sends
// to them go to the router. Local windows have a queue.
struct WindowRecord {
  HWND handle = 0;
  DWORD tid = 0;
  DWORD pid = 0;
  std::string className;
  std::string title;
  HWND parent = 0;
  bool visible = false;
  std::shared_ptr<const WNDPROC> proc;  // null: DefWindowProc
  MessageQueue* queue = nullptr;        // the owner's queue; null for remote windows
  bool destroying = false;              // WM_DESTROY sent, not yet removed
  bool destroyed = false;
  bool remote = false;
};
using WindowPtr = std::shared_ptr<WindowRecord>;

// A live window (also while it is being destroyed), or nullptr. Under the lock.
WindowPtr findWindow(HWND h);
// Adds a window owned by q's thread. Under the lock.
WindowPtr createWindowLocked(MessageQueue& q, const WindowParams& params);
// Calls the window's procedure (or DefWindowProc) on the calling thread, without the lock.
LRESULT callWindowProc(const WindowPtr& w, UINT msg, WPARAM wp, LPARAM lp);
// Calls the procedure of `h` when it is a local window; 0 when it does not exist. Without lock.
LRESULT callWindowProcOf(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// Destroys a window of the calling thread: WM_DESTROY, its children, WM_NCDESTROY, then removes
// it with its timers and posted messages. Without the lock; exceptions of the procedure are
// rethrown after the window is gone.
void destroyWindowNow(const WindowPtr& w);
// The local windows of a thread. Under the lock.
std::vector<WindowPtr> windowsOfThread(DWORD tid);

// Removes the posted messages of `h` from q, appending their references to `refs`. Under lock.
void purgePostedFor(MessageQueue& q, HWND h, std::vector<IInterface*>& refs);
// Releases collected references. Without the lock.
void releaseRefs(std::vector<IInterface*>& refs);

// Timers (timers.cpp), under the lock.
// Does a filter (hwnd: 0 any, HWND(-1) thread messages only) admit a message for `hwnd`?
bool hwndMatches(HWND filter, HWND hwnd);
bool rangeMatches(UINT minMsg, UINT maxMsg, UINT msg);
// Earliest due time of the timers that pass the filter (kNever when none).
Ticks earliestTimerDue(const MessageQueue& q, HWND filter, UINT minMsg, UINT maxMsg);
// Takes a due tick that passes the filter into `out`; when `remove`, re-arms the timer.
bool takeTimerTick(MessageQueue& q, HWND filter, UINT minMsg, UINT maxMsg, bool remove,
                   Ticks now, MSG* out);
void killTimersOf(MessageQueue& q, HWND h);
void updateNextTimerDue(MessageQueue& q);
// Was `p` ever given to SetTimer? (DispatchMessage calls only such procedures.)
bool isKnownTimerProc(LPARAM p);

// The reference a message handed out by the last take carries, when DispatchMessage finds no
// window for it (a thread message, or its window gone); null otherwise. Without the lock.
IInterface* takeOrphanedReference(const MSG& m);

// Serves the first sent message of q (which must be the calling thread's queue): unlocks while
// the procedure runs. Returns what the procedure raised (the reply is complete either way).
std::exception_ptr serveOneSent(Lock& lk, MessageQueue& q);

// The wait of a send for its answer: until done() holds (true) or the deadline passes (false),
// serving the sent messages of the calling thread meanwhile unless `flags` has SMTO_BLOCK (the
// thread then counts as pumping, not hung); the first exception their handlers raise goes to
// `raised`. `own` is the calling thread's queue (null while it ends). Under the lock.
bool waitForAnswer(Lock& lk, ThreadData& self, MessageQueue* own, UINT flags, Ticks deadline,
                   const std::function<bool()>& done, std::exception_ptr& raised);

// Routes posts and sends to windows of other processes and gives desktop-wide registered
// message numbers. Installed by the desktop broker client; none until then.
class RemoteWindowRouter {
 public:
  virtual ~RemoteWindowRouter() = default;
  // Returns FALSE with the last error set on failure.
  virtual BOOL post(HWND h, UINT msg, WPARAM wp, LPARAM lp) = 0;
  // SendMessageTimeout's contract (timeoutMs INFINITE for SendMessage); false on failure or
  // time-out, with the last error set.
  virtual bool send(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT flags, UINT timeoutMs,
                    LRESULT* result) = 0;
  // 0xC000..0xFFFF, the same number for the same name in every process; 0 on failure.
  virtual UINT registerMessage(const std::string& name) = 0;
  // Local windows as they are created, retitled and destroyed: called under the lock, so they
  // must neither block nor take it.
  virtual void windowCreated(const WindowRecord& w) { (void)w; }
  virtual void windowRetitled(const WindowRecord& w) { (void)w; }
  virtual void windowDestroyed(const WindowRecord& w) { (void)w; }
  // A round trip to the desktop: returns when other processes can see what this one announced
  // before, and this one has heard what the desktop told it before. Without the lock.
  virtual void syncWithDesktop() {}
};
// Installs the router (nullptr removes it). The router outlives every call made through it.
void setRemoteWindowRouter(RemoteWindowRouter* router);
RemoteWindowRouter* remoteWindowRouter();
RemoteWindowRouter* remoteWindowRouterLocked();  // under the lock
// Records for windows of other processes, as the router learns of them.
bool addRemoteWindow(HWND h, DWORD threadId, DWORD processId, const std::string& className,
                     const std::string& title, HWND parent);
void removeRemoteWindow(HWND h);
// For a handle of another process that is not known here: waits until this process has heard
// what the desktop knows (the word about a new window may still be on its way while its handle
// came by another path). Without the lock.
void catchUpOnWindow(HWND h);
// Every local window, in creation order. Under the lock.
std::vector<WindowPtr> localWindows();
// The direct children of a window, local or remote, in creation order. Under the lock.
std::vector<WindowPtr> childWindows(HWND parent);
// Joins the desktop when the process is not on it yet (desktop.cpp); true when on it. Without
// the lock.
bool joinDesktop();

// The hung test of SMTO_ABORTIFHUNG: the thread has not pumped for kHungAfterMs and does not
// wait in a pump. Under the lock.
inline bool queueLooksHung(const MessageQueue& q, Ticks now) {
  return q.pumpWaiters == 0 && now - std::min(now, q.lastPump) >= kHungAfterMs;
}

// Number of sent messages waiting in a thread's queue (tests and diagnostics).
size_t pendingSentCount(DWORD tid);
// Whether a thread is blocked in a pump that serves sent messages (tests and diagnostics).
bool isWaitingInPump(DWORD tid);

}  // namespace plat::detail
