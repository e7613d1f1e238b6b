// The Win32-shaped enumeration, find and broadcast calls over the desktop's windows (this
// process's own when it is alone), and the desktop's public face. Any thread; each call may join
// the desktop and wait for the broker's answer (bounded, real time).
#include "plat/desktop.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "plat/desktop_folder.h"
#include "plat/detail/desktop_client.h"
#include "plat/detail/fail.h"
#include "plat/errors.h"
#include "rtl/sysutils.h"

using plat::detail::fail;

namespace plat::detail {

namespace {

namespace proto = plat::desktop;
using proto::Op;

bool sameClass(const std::string& a, const std::string& b) { return SameText(a, b); }

// The top-level windows of the desktop, newest first; this process's own when alone.
std::vector<proto::WindowEntry> topLevelWindows() {
  DesktopClient& c = DesktopClient::get();
  if (c.join()) {
    proto::Message l;
    l.op = Op::List;
    if (auto r = c.query(l)) return std::move(r->windows);
  }
  std::vector<proto::WindowEntry> out;
  std::lock_guard kl(kernelMutex());
  auto local = localWindows();
  for (auto it = local.rbegin(); it != local.rend(); ++it) {
    const WindowRecord& w = **it;
    if (!w.parent && !w.remote)
      out.push_back(proto::WindowEntry{w.handle, w.pid, w.tid, w.className, w.title});
  }
  return out;
}

bool matches(const proto::WindowEntry& e, const char* className, const char* title) {
  return (!className || !*className || sameClass(e.className, className)) &&
         (!title || !*title || e.title == title);
}

// The direct children of a window (this process's or another's) in creation order; false when
// the window is unknown here.
bool childrenOf(HWND parent, std::vector<proto::WindowEntry>& out) {
  std::lock_guard kl(kernelMutex());
  if (!findWindow(parent)) return false;
  for (const WindowPtr& w : childWindows(parent))
    out.push_back(proto::WindowEntry{w->handle, w->pid, w->tid, w->className, w->title});
  return true;
}

// Whether the window is known here; for another process's window, after hearing everything the
// desktop told before (the word about its newest children).
bool knownParent(HWND parent) {
  if (DWORD(parent >> 32) != currentProcessId()) DesktopClient::get().join();  // another's
  if (!IsWindow(parent)) return false;  // catches up on a handle that came by another path
  bool remote;
  {
    std::lock_guard kl(kernelMutex());
    WindowPtr p = findWindow(parent);
    remote = p && p->remote;
  }
  if (remote) DesktopClient::get().syncWithDesktop();
  return true;
}

bool enumChildren(HWND parent, const WNDENUMPROC& proc, LPARAM lp) {
  std::vector<proto::WindowEntry> children;
  childrenOf(parent, children);
  for (const auto& c : children) {
    if (!proc(c.hwnd, lp)) return false;
    if (!enumChildren(c.hwnd, proc, lp)) return false;
  }
  return true;
}

}  // namespace

}  // namespace plat::detail

using namespace plat::detail;

BOOL EnumWindows(const WNDENUMPROC& proc, LPARAM lp) {
  if (!proc) return fail(ERROR_INVALID_PARAMETER);
  for (const auto& e : topLevelWindows())
    if (!proc(HWND(e.hwnd), lp)) return 0;
  return 1;
}

BOOL EnumChildWindows(HWND parent, const WNDENUMPROC& proc, LPARAM lp) {
  if (!proc) return fail(ERROR_INVALID_PARAMETER);
  if (!parent) return EnumWindows(proc, lp);
  if (!knownParent(parent)) return fail(ERROR_INVALID_WINDOW_HANDLE);
  return enumChildren(parent, proc, lp) ? 1 : 0;
}

HWND FindWindow(const char* className, const char* windowName) {
  for (const auto& e : topLevelWindows())
    if (matches(e, className, windowName)) return HWND(e.hwnd);
  return 0;
}

HWND FindWindowEx(HWND parent, HWND childAfter, const char* className, const char* windowName) {
  std::vector<proto::WindowEntry> list;
  if (!parent)
    list = topLevelWindows();
  else if (!knownParent(parent) || !childrenOf(parent, list))
    return fail(ERROR_INVALID_WINDOW_HANDLE);
  bool started = childAfter == 0;
  for (const auto& e : list) {
    if (!started) {
      started = e.hwnd == childAfter;
      continue;
    }
    if (matches(e, className, windowName)) return HWND(e.hwnd);
  }
  return 0;
}

long BroadcastSystemMessage(DWORD flags, DWORD* recipients, UINT msg, WPARAM wp, LPARAM lp) {
  const DWORD who = recipients ? *recipients : BSM_ALLCOMPONENTS;
  if (who != BSM_ALLCOMPONENTS && !(who & (BSM_APPLICATIONS | BSM_ALLDESKTOPS))) return 1;
  const bool toSelf = !(flags & BSF_IGNORECURRENTTASK);
  const DWORD self = GetCurrentProcessId();
  if (flags & BSF_POSTMESSAGE) {
    DesktopClient& c = DesktopClient::get();
    if (c.join()) {
      proto::Message b;
      b.op = Op::Broadcast;
      b.msg = msg;
      b.wParam = wp;
      b.lParam = lp;
      b.flags = toSelf ? proto::kBroadcastToSender : 0;
      if (c.query(b)) return 1;
      return fail(ERROR_BROKEN_PIPE, -1);
    }
    if (toSelf)
      for (const auto& e : topLevelWindows()) PostMessage(HWND(e.hwnd), msg, wp, lp);
    return 1;
  }
  const UINT smto = flags & (BSF_FORCEIFHUNG | BSF_NOHANG) ? SMTO_ABORTIFHUNG : SMTO_NORMAL;
  for (const auto& e : topLevelWindows()) {
    if (!toSelf && e.pid == self) continue;
    DWORD_PTR ignored;
    SendMessageTimeout(HWND(e.hwnd), msg, wp, lp, smto, INFINITE, &ignored);
  }
  return 1;
}

namespace plat {

HWND FindWindowByTitlePrefix(const std::string& className, const std::string& titlePrefix) {
  for (const auto& e : topLevelWindows())
    if ((className.empty() || sameClass(e.className, className)) &&
        e.title.compare(0, titlePrefix.size(), titlePrefix) == 0)
      return HWND(e.hwnd);
  return 0;
}

std::string DesktopFolder() {
  if (const char* d = std::getenv("PLAT_DESKTOP"); d && *d) return d;
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x)
    return (std::filesystem::path(x) / "hub-desktop").string();
  return "/tmp/hub-desktop-" + std::to_string(::getuid());
}

bool JoinDesktop() { return DesktopClient::get().join(); }

void LeaveDesktop() { DesktopClient::get().leave(); }

bool OnDesktop() { return DesktopClient::get().joined(); }

}  // namespace plat
