#pragma once
// Internals of the message layer: window records, the per-thread queues (thread_queue.h), the
// remote window router and the end of a thread's queue. Everything here is guarded by
// kernelMutex() unless a comment says otherwise; no function here calls a window procedure while
// that lock is held. Internal to plat.
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plat/clock.h"
#include "plat/detail/kernel.h"
#include "plat/detail/message_filter.h"
#include "plat/detail/thread_queue.h"
#include "plat/detail/timer_set.h"
#include "plat/messages.h"

namespace plat::detail {

inline constexpr Ticks kHungAfterMs = 5000;
inline constexpr UINT kUserTimerMinimum = 10;
inline constexpr UINT kUserTimerMaximum = 0x7FFFFFFF;

// Posts to a window of this process beyond the posted-message quota: for event notices that
// their sender coalesces (at most one of each kind waits per source), so a full queue cannot
// lose the one notice that tells its owner to act. Fails only for a window that is gone.
// Without the lock.
BOOL postCoalescedNotice(HWND h, UINT msg, WPARAM wp, LPARAM lp);

// Registers the thread-exit handler (once). Call without the lock.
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
  // When it was made (the host's steady clock, ns: one clock for every process on the desktop),
  // which places it among the desktop's windows, whenever the broker hears of it.
  int64_t createdNs = 0;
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

// Releases collected references. Without the lock.
void releaseRefs(std::vector<IInterface*>& refs);

// Was `p` ever given to SetTimer? (DispatchMessage calls only such procedures.)
bool isKnownTimerProc(LPARAM p);

// The reference a message handed out by the last take carries, taken from the queue (null when
// it carries none, or it was already dispatched): `orphan` tells that no window will see it (a
// thread message, or its window gone). Without the lock.
IInterface* takeCarriedReference(const MSG& m, bool& orphan);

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
  // Returns when what this process announced before (windows made, retitled, destroyed) is in
  // the desktop's hands: other processes' later questions see it. No round trip. Without the
  // lock.
  virtual void announceNow() {}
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
  return q.pumpWaiters == 0 && now - std::min(now, q.lastPump.load()) >= kHungAfterMs;
}

// Number of sent messages waiting in a thread's queue (tests and diagnostics).
size_t pendingSentCount(DWORD tid);
// Whether a thread is blocked in a pump that serves sent messages (tests and diagnostics).
bool isWaitingInPump(DWORD tid);

}  // namespace plat::detail
