// Window records: creation, destruction, procedures, texts, registered messages and the records
// of windows of other processes. Any thread may look a window up; only its owner destroys it,
// and its procedure runs on the owner only.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <unordered_map>

#include "plat/detail/message_queue.h"
#include "plat/errors.h"
#include "rtl/sysutils.h"

namespace plat::detail {

namespace {

// State shared by all threads and guarded by kernelMutex(). Functions here that use the table
// without locking, such as findWindow and windowsOfThread, rely on the caller holding that mutex.
struct WindowTable {
  std::unordered_map<HWND, WindowPtr> windows;
  HWND next = 0x10010;  // the low half of the next handle; the high half is the process ID
  std::map<std::string, UINT> atoms;  // registered messages by lower-case name
  // Registered messages take 0xC000 to 0xFFFF, the range Win32 sets apart for them.
  UINT nextAtom = 0xC000;
  RemoteWindowRouter* router = nullptr;
};
// Leaked: threads may end (and destroy their windows) after static destruction began.
WindowTable& table() {
  static WindowTable* t = new WindowTable;
  return *t;
}

}  // namespace

// The caller holds kernelMutex(). The shared pointer keeps the record alive after the lock is
// dropped, even if the window leaves the table meanwhile; such a holder can tell by the destroyed
// flag.
WindowPtr findWindow(HWND h) {
  if (!h) return nullptr;
  auto& t = table();
  auto it = t.windows.find(h);
  return it == t.windows.end() ? nullptr : it->second;
}

// The caller holds kernelMutex(). The record is filled in before it enters the table and before
// the router hears of it. No message is sent to the procedure on creation.
WindowPtr createWindowLocked(MessageQueue& q, const WindowParams& params) {
  auto& t = table();
  auto w = std::make_shared<WindowRecord>();
  w->pid = currentProcessId();
  // In process 0x1234 the first window is 0x123400010010 and the second 0x123400010012.
  // catchUpOnWindow depends on this layout to find the process of a handle.
  w->handle = (HWND(w->pid) << 32) | t.next;  // unique on the desktop
  t.next += 2;
  w->tid = q.tid();
  w->className = params.className;
  w->title = params.title;
  w->parent = params.parent;
  w->visible = params.visible;
  w->createdNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count();
  // Held through a shared pointer so that callWindowProc can keep the function alive during a call
  // while SetWindowProc swaps in another.
  if (params.proc) w->proc = std::make_shared<const WNDPROC>(params.proc);
  w->queue = &q;
  t.windows.emplace(w->handle, w);
  if (t.router) t.router->windowCreated(*w);
  return w;
}

// The caller holds kernelMutex(). The hash map has no useful order; sorting by handle gives
// creation order, because the low half of local handles counts upwards. Remote records are left
// out, as their thread IDs belong to other processes.
std::vector<WindowPtr> windowsOfThread(DWORD tid) {
  std::vector<WindowPtr> out;
  for (auto& [h, w] : table().windows)
    if (!w->remote && w->tid == tid) out.push_back(w);
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->handle < b->handle; });
  return out;
}

// Takes its own reference to the procedure under the lock and runs it unlocked, so the procedure
// may call window functions or replace itself while it is running. Without a procedure the message
// goes to DefWindowProc.
LRESULT callWindowProc(const WindowPtr& w, UINT msg, WPARAM wp, LPARAM lp) {
  std::shared_ptr<const WNDPROC> proc;
  {
    std::lock_guard lk(kernelMutex());
    proc = w->proc;
  }
  return proc ? (*proc)(w->handle, msg, wp, lp) : DefWindowProc(w->handle, msg, wp, lp);
}

// Answers 0 without calling anything when the window is unknown, remote or owned by another
// thread, which keeps the procedure on its owner.
LRESULT callWindowProcOf(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  WindowPtr w;
  {
    std::lock_guard lk(kernelMutex());
    w = findWindow(h);
  }
  if (!w || w->remote || w->tid != currentThreadId()) return 0;
  return callWindowProc(w, msg, wp, lp);
}

// Runs on the owner thread. For a parent A with a child B the order is A WM_DESTROY, B WM_DESTROY,
// B WM_NCDESTROY, A WM_NCDESTROY. The record stays in the table until both messages are handled,
// so handlers can still look the window up. An exception does not stop the teardown: the first is
// kept and rethrown at the end.
void destroyWindowNow(const WindowPtr& w) {
  {
    std::lock_guard lk(kernelMutex());
    // A handler that destroys its own window again during WM_DESTROY ends here instead of
    // recursing.
    if (w->destroying) return;
    w->destroying = true;
  }
  std::exception_ptr first;
  auto call = [&](UINT msg) {
    try {
      callWindowProc(w, msg, 0, 0);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  };
  call(WM_DESTROY);
  // Collected after WM_DESTROY, so children the handler has already destroyed are not listed. The
  // list is a copy because each destruction changes the table and needs the lock free for its own
  // steps. Only children on the same thread are taken.
  std::vector<WindowPtr> children;
  {
    std::lock_guard lk(kernelMutex());
    for (auto& c : windowsOfThread(w->tid))
      if (c->parent == w->handle) children.push_back(c);
  }
  for (auto& c : children) {
    try {
      destroyWindowNow(c);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  call(WM_NCDESTROY);
  std::vector<IInterface*> refs;
  {
    std::lock_guard lk(kernelMutex());
    // Removal, timers and posted messages are dealt with under one lock, so another thread cannot
    // see the handle gone while its timers are still there.
    table().windows.erase(w->handle);
    w->destroyed = true;
    if (RemoteWindowRouter* r = table().router) r->windowDestroyed(*w);
    if (w->queue) {
      w->queue->timers.killWindow(w->handle);
      w->queue->purgePostedFor(w->handle, refs);
    }
  }
  // Done outside the lock because releasing an interface can run its destructor, and before the
  // rethrow so that an exception does not skip it.
  releaseRefs(refs);
  if (first) std::rethrow_exception(first);
}

// Only the bare pointer is stored. Several callers fetch it under the lock and use it after
// unlocking, so the router must outlive those calls.
void setRemoteWindowRouter(RemoteWindowRouter* router) {
  std::lock_guard lk(kernelMutex());
  table().router = router;
}

RemoteWindowRouter* remoteWindowRouter() {
  std::lock_guard lk(kernelMutex());
  return table().router;
}

// For callers that already hold kernelMutex().
RemoteWindowRouter* remoteWindowRouterLocked() { return table().router; }

// Refuses 0 and any handle already in the table, so an announcement cannot overwrite a local
// window or an earlier record. The record gets no procedure and no queue here.
bool addRemoteWindow(HWND h, DWORD threadId, DWORD processId, const std::string& className,
                     const std::string& title, HWND parent) {
  std::lock_guard lk(kernelMutex());
  auto& t = table();
  if (!h || t.windows.count(h)) return false;
  auto w = std::make_shared<WindowRecord>();
  w->handle = h;
  w->tid = threadId;
  w->pid = processId;
  w->className = className;
  w->title = title;
  w->parent = parent;
  w->remote = true;
  t.windows.emplace(h, std::move(w));
  return true;
}

// Brings in windows of other processes that this one has not heard of yet. For 0x123400010010 the
// shift gives process 0x1234; handles with no process part, of this process or already known need
// no sync. The router is called with the lock released.
void catchUpOnWindow(HWND h) {
  const HWND owner = h >> 32;  // the process of the handle
  if (!owner || owner == HWND(currentProcessId())) return;
  RemoteWindowRouter* r = nullptr;
  {
    std::lock_guard lk(kernelMutex());
    if (findWindow(h)) return;
    r = table().router;
  }
  if (r) r->syncWithDesktop();
}

std::vector<WindowPtr> localWindows() {
  std::vector<WindowPtr> out;
  for (auto& [h, w] : table().windows)
    if (!w->remote) out.push_back(w);
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->handle < b->handle; });
  return out;
}

// The caller holds kernelMutex(). Remote windows are included, and parent 0 lists the top-level
// ones. Since the process ID is the high half, the sort groups windows by process.
std::vector<WindowPtr> childWindows(HWND parent) {
  std::vector<WindowPtr> out;
  for (auto& [h, w] : table().windows)
    if (w->parent == parent) out.push_back(w);
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->handle < b->handle; });
  return out;
}

// Leaves local windows alone; those go through destroyWindowNow. The flag is set for threads that
// still hold the record.
void removeRemoteWindow(HWND h) {
  std::lock_guard lk(kernelMutex());
  auto& t = table();
  auto it = t.windows.find(h);
  if (it != t.windows.end() && it->second->remote) {
    it->second->destroyed = true;
    t.windows.erase(it);
  }
}

}  // namespace plat::detail

using namespace plat::detail;

// Needs an open message queue on the calling thread, which becomes the owner. A parent must
// already be in the table, though it may be remote. The error is noted under the lock and set
// after it.
HWND CreateWindowPlat(const WindowParams& params) {
  ensureMessagingInit();
  ThreadData& self = currentThread();
  DWORD err = 0;
  HWND h = 0;
  RemoteWindowRouter* router = nullptr;
  {
    std::lock_guard lk(kernelMutex());
    MessageQueue* q = queueOf(self);
    if (!q || q->closed())
      err = ERROR_INVALID_PARAMETER;
    else if (params.parent && !findWindow(params.parent))
      err = ERROR_INVALID_WINDOW_HANDLE;
    else {
      h = createWindowLocked(*q, params)->handle;
      router = table().router;
    }
  }
  if (h) {
    if (router) router->announceNow();  // other processes see it from here on
    return h;
  }
  SetLastError(err);
  return 0;
}

// An unknown handle and a window of another thread or process get different last errors. An
// exception from a procedure reaches the caller, with the window already removed.
BOOL DestroyWindow(HWND h) {
  WindowPtr w;
  {
    std::lock_guard lk(kernelMutex());
    w = findWindow(h);
  }
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->remote || w->tid != currentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  destroyWindowNow(w);
  if (RemoteWindowRouter* r = remoteWindowRouter()) r->announceNow();  // gone for all
  return TRUE;
}

// The catch-up comes before the lock and the lookup, so a window just made by another process can
// be found.
BOOL IsWindow(HWND h) {
  catchUpOnWindow(h);
  std::lock_guard lk(kernelMutex());
  return findWindow(h) ? TRUE : FALSE;
}

// Allowed from any thread. A call already running finishes on the old procedure; the next one
// takes the new. A remote window is refused as an invalid handle.
BOOL SetWindowProc(HWND h, WNDPROC proc) {
  {
    std::lock_guard lk(kernelMutex());
    if (WindowPtr w = findWindow(h); w && !w->remote) {
      w->proc = proc ? std::make_shared<const WNDPROC>(std::move(proc)) : nullptr;
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Other messages leave here without taking the lock.
  if (msg != WM_GETTEXT && msg != WM_SETTEXT && msg != WM_GETTEXTLENGTH) return 0;
  std::lock_guard lk(kernelMutex());
  WindowPtr w = findWindow(h);
  if (!w) return 0;
  switch (msg) {
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lp);
      w->title = text ? text : "";
      if (RemoteWindowRouter* r = table().router) r->windowRetitled(*w);
      return TRUE;
    }
    case WM_GETTEXTLENGTH: return LRESULT(w->title.size());
    default: {  // WM_GETTEXT: wp = buffer size in characters, with room for the NUL
      char* buf = reinterpret_cast<char*>(lp);
      if (!buf || wp == 0) return 0;
      // With the title "Status" and wp = 4, three characters and the NUL are written and 3 is
      // returned. The check for wp == 0 above keeps the subtraction from wrapping.
      size_t n = std::min<size_t>(w->title.size(), size_t(wp) - 1);
      std::memcpy(buf, w->title.data(), n);
      buf[n] = '\0';
      return LRESULT(n);
    }
  }
}

// On failure *processId is left untouched; a null pointer is accepted when only the thread is
// wanted.
DWORD GetWindowThreadProcessId(HWND h, DWORD* processId) {
  {
    std::lock_guard lk(kernelMutex());
    if (WindowPtr w = findWindow(h)) {
      if (processId) *processId = w->pid;
      return w->tid;
    }
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

std::string GetWindowTextPlat(HWND h) {
  std::lock_guard lk(kernelMutex());
  WindowPtr w = findWindow(h);
  return w ? w->title : std::string();
}

// Changes the record directly, without sending WM_SETTEXT to the procedure.
BOOL SetWindowTextPlat(HWND h, const std::string& text) {
  DWORD err = ERROR_INVALID_WINDOW_HANDLE;
  RemoteWindowRouter* router = nullptr;
  {
    std::lock_guard lk(kernelMutex());
    if (WindowPtr w = findWindow(h); w && w->remote) {
      err = ERROR_ACCESS_DENIED;  // another process's window
    } else if (w) {
      w->title = text;
      router = table().router;
      if (router) router->windowRetitled(*w);
      // The router is told of each new title, but only a top-level window is worth an immediate
      // announcement.
      if (w->parent) router = nullptr;
      err = 0;
    }
  }
  if (!err) {
    if (router) router->announceNow();
    return TRUE;
  }
  SetLastError(err);
  return FALSE;
}

std::string GetClassNamePlat(HWND h) {
  std::lock_guard lk(kernelMutex());
  WindowPtr w = findWindow(h);
  return w ? w->className : std::string();
}

HWND GetParent(HWND h) {
  std::lock_guard lk(kernelMutex());
  WindowPtr w = findWindow(h);
  return w ? w->parent : 0;
}

BOOL IsWindowVisible(HWND h) {
  std::lock_guard lk(kernelMutex());
  WindowPtr w = findWindow(h);
  return w && w->visible ? TRUE : FALSE;
}

// Returns whether the window was visible before, not whether the call worked: FALSE also comes
// back for an unknown handle, then with the last error set.
BOOL ShowWindow(HWND h, int cmdShow) {
  {
    std::lock_guard lk(kernelMutex());
    if (WindowPtr w = findWindow(h)) {
      bool was = w->visible;
      w->visible = cmdShow != 0;
      return was ? TRUE : FALSE;
    }
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

// Wraps the method in a procedure that packs the parameters into a TMessage and returns its
// Result. With an empty method the procedure stays empty and DefWindowProc answers. The calling
// thread becomes the owner.
HWND AllocateHWnd(TWndMethod method) {
  WindowParams params;
  params.className = "TPUtilWindow";
  if (method) {
    params.proc = [method = std::move(method)](HWND, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
      TMessage m;
      m.Msg = msg;
      m.WParam = wp;
      m.LParam = lp;
      method(m);
      return m.Result;
    };
  }
  return CreateWindowPlat(params);
}

void DeallocateHWnd(HWND h) {
  // The method's object is usually being destroyed: it gets no WM_DESTROY.
  SetWindowProc(h, nullptr);
  // Must run on the owner thread, or the window is refused here with its procedure already
  // removed.
  DestroyWindow(h);
}

UINT RegisterWindowMessage(const std::string& name) {
  if (name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  joinDesktop();  // the desktop's numbers; this process's own table only when alone
  // With a router, numbers come from the desktop, so processes agree on them; the local table is
  // then not used.
  if (RemoteWindowRouter* r = remoteWindowRouter()) return r->registerMessage(name);
  {
    std::lock_guard lk(kernelMutex());
    auto& t = table();
    // Names differing only in case share a number: "Refresh" and then "REFRESH" both give 0xC000
    // in a fresh table.
    std::string key = LowerCase(name);
    if (auto it = t.atoms.find(key); it != t.atoms.end()) return it->second;
    // Leaves room for 16384 names. Numbers are not given back, so once they run out only known
    // names succeed.
    if (t.nextAtom <= 0xFFFF) {
      UINT id = t.nextAtom++;
      t.atoms.emplace(std::move(key), id);
      return id;
    }
  }
  SetLastError(ERROR_NOT_ENOUGH_QUOTA);
  return 0;
}
