// The desktop client as the router of posts and sends to windows of other processes, and of the
// window records it announces to the broker.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "plat/debug_output.h"
#include "plat/detail/desktop_client.h"
#include "plat/detail/fail.h"
#include "plat/errors.h"
#include "rtl/sysutils.h"

using plat::detail::fail;

namespace plat::detail {

namespace proto = plat::desktop;
using proto::Op;
using proto::SendStatus;

// Turns calls on windows of other processes into protocol messages for the broker. A post is
// queued without waiting for a reply, while a send leaves a PendingSend in sends_ under a fresh id
// and waits until the IPC thread marks it done, with an answer or because the connection was lost.
// Registered message numbers come from a round trip and are then kept in atoms_. Window
// announcements are made with the kernel lock held, so they only enqueue. kernelMutex guards
// sends_; m_ guards atoms_.
BOOL DesktopClient::post(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Their data travels with a send only.
  if (msg == WM_COPYDATA || msg == WM_SETTEXT || msg == WM_GETTEXT)
    return fail(ERROR_INVALID_PARAMETER);
  proto::Message p;
  p.op = Op::Post;
  p.hwnd = h;
  p.msg = msg;
  p.wParam = wp;
  p.lParam = lp;
  return enqueue(p) ? 1 : fail(ERROR_INVALID_WINDOW_HANDLE);
}

bool DesktopClient::send(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT flags, UINT timeoutMs,
                         LRESULT* out) {
  *out = 0;
  if (msg == WM_GETTEXT || msg == WM_GETTEXTLENGTH) {  // from the window's record
    *out = DefWindowProc(h, msg, wp, lp);
    return true;
  }
  proto::Message s;
  s.op = Op::Send;
  s.hwnd = h;
  s.msg = msg;
  s.wParam = wp;
  s.lParam = lp;
  s.flags = flags;
  if (msg == WM_COPYDATA && lp) {
    auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    if (cds->cbData > proto::kMaxCopyDataBytes || (cds->cbData && !cds->lpData))
      return fail(ERROR_INVALID_PARAMETER);
    s.dataKind = proto::DataKind::CopyData;
    s.dwData = cds->dwData;
    s.data.assign(static_cast<const char*>(cds->lpData), cds->cbData);
    // The sender's pointer means nothing in the receiving process; deliverSend there points lParam
    // at its own copy of the bytes.
    s.lParam = 0;
  } else if (msg == WM_SETTEXT && lp) {
    s.dataKind = proto::DataKind::Text;
    s.data = reinterpret_cast<const char*>(lp);
    s.lParam = 0;
  }
  const uint64_t id = nextSend_.fetch_add(1);
  s.id = id;
  std::string frame;
  proto::appendFrame(frame, s);

  ThreadData& self = currentThread();
  auto pending = std::make_shared<PendingSend>();
  pending->waiter = &self;
  {
    // The entry goes in before the frame goes out: an answer can arrive at once, and handle()
    // drops one whose id it cannot find.
    std::lock_guard kl(kernelMutex());
    sends_.emplace(id, pending);
  }
  // A connection lost after this fails every pending send, this one included.
  if (!enqueueFrame(std::move(frame), 0)) {
    std::lock_guard kl(kernelMutex());
    sends_.erase(id);
    return fail(ERROR_INVALID_WINDOW_HANDLE);
  }

  Lock lk(kernelMutex());
  MessageQueue* own = queueOf(self);  // null only while this thread ends
  const Ticks now = clock().ticks();
  // At tick 1000 a timeout of 250 gives deadline 1250; INFINITE never expires.
  const Ticks deadline = timeoutMs == INFINITE ? kNever : now + timeoutMs;
  std::exception_ptr raised;
  bool timedOut;
  {
    PeerRequestScope onItsWay;  // virtual time waits for the answer
    timedOut = !waitForAnswer(
        lk, self, own, flags, deadline, [&] { return pending->done; }, raised);
  }
  // Erased under the same lock that ended the wait, so an answer arriving after a time-out finds
  // no entry and is dropped.
  sends_.erase(id);
  const SendStatus status = pending->status;
  const LRESULT result = pending->result;
  lk.unlock();
  // An exception from a message served during the wait takes precedence over the answer, and
  // leaves only once the entry and the lock are gone.
  if (raised) std::rethrow_exception(raised);
  if (timedOut || status == SendStatus::Hung) return fail(ERROR_TIMEOUT);
  if (status == SendStatus::NoWindow) return fail(ERROR_INVALID_WINDOW_HANDLE);
  *out = result;
  return true;
}

UINT DesktopClient::registerMessage(const std::string& name) {
  const std::string key = LowerCase(name);
  {
    // Released before the query, because handle() needs m_ to hand over the reply.
    std::lock_guard lk(m_);
    if (auto it = atoms_.find(key); it != atoms_.end()) return it->second;
  }
  proto::Message r;
  r.op = Op::Register;
  r.text1 = name;
  auto reply = query(r);
  if (!reply) return fail(ERROR_BROKEN_PIPE);
  if (reply->result < proto::kFirstAtom || reply->result > proto::kLastAtom)
    return fail(ERROR_NOT_ENOUGH_QUOTA);  // 0: none left
  const UINT id = UINT(reply->result);
  std::lock_guard lk(m_);
  // Two threads may ask for the same new name at once; emplace keeps the number stored first.
  atoms_.emplace(key, id);
  return id;
}

void DesktopClient::windowCreated(const WindowRecord& w) {
  if (w.remote) return;
  proto::Message a;
  a.op = Op::WindowAdd;
  a.hwnd = w.handle;
  a.tid = w.tid;
  a.wParam = w.parent;
  a.lParam = w.createdNs;
  a.text1 = w.className;
  a.text2 = w.title;
  enqueue(a);
}

void DesktopClient::windowRetitled(const WindowRecord& w) {
  if (w.remote) return;
  proto::Message t;
  t.op = Op::WindowText;
  t.hwnd = w.handle;
  t.text2 = w.title;
  enqueue(t);
}

void DesktopClient::windowDestroyed(const WindowRecord& w) {
  if (w.remote) return;
  proto::Message t;
  t.op = Op::WindowRemove;
  t.hwnd = w.handle;
  enqueue(t);
}

// The reply's content is unused. The IPC thread handles messages in arrival order, so once the
// Pong is in, what the broker sent before it has been handled.
void DesktopClient::syncWithDesktop() {
  proto::Message p;
  p.op = Op::Ping;
  query(p);
}
}  // namespace plat::detail
