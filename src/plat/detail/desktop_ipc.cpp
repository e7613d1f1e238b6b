// The desktop client's IPC thread: reads the broker's socket, turns what arrives into local posts,
// queued sends and window records, and joins the desktop's next broker when this one goes.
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

namespace plat::detail {

namespace proto = plat::desktop;
using proto::Op;
using proto::SendStatus;

void DesktopClient::ipcLoop(int fd, int wakeFd, uint64_t gen) {
  currentThread();  // known to the clock: at work unless it waits for input
  proto::FrameReader reader;
  char buf[65536];
  bool lost = false;
  while (!lost) {
    bool pending;  // what the callers' writes left over
    {
      std::lock_guard lk(m_);
      if (stopping_) break;
      lost = !writeOutLocked();
      pending = !out_.empty();
    }
    if (lost) break;
    pollfd fds[2] = {{fd, short(POLLIN | (pending ? POLLOUT : 0)), 0}, {wakeFd, POLLIN, 0}};
    const int waitedFds[2] = {fd, wakeFd};
    int polled;
    {
      IoWaitScope waiting(waitedFds, 2);
      polled = ::poll(fds, 2, -1);
    }
    if (polled < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents & POLLIN) {
      uint64_t v;
      [[maybe_unused]] ssize_t n = ::read(wakeFd, &v, sizeof v);
    }
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    for (;;) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n > 0) {
        lastProgressMs_.store(steadyMs());
        reader.feed(buf, size_t(n));
        proto::Message m;
        proto::FrameReader::Result r;
        while ((r = reader.next(m)) == proto::FrameReader::Result::Message) handle(m, gen);
        if (r == proto::FrameReader::Result::Bad) {
          lost = true;
          break;
        }
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      lost = true;  // the broker has gone
      break;
    }
  }
  {
    std::lock_guard lk(m_);
    outFd_ = -1;  // no caller writes to it from here on
  }
  ::shutdown(fd, SHUT_RDWR);
}

void DesktopClient::handle(proto::Message& m, uint64_t gen) {
  switch (m.op) {
    case Op::Welcome: {
      std::lock_guard lk(m_);
      welcomed_ = m.id == proto::kProtocolVersion;
      if (welcomed_) rejoining_ = false;
      cv_.notify_all();
      break;
    }
    case Op::Registered:
      if (m.id == 0) {  // the answer to a number declared on joining
        checkDeclared(m);
        break;
      }
      [[fallthrough]];
    case Op::Windows:
    case Op::Pong:
    case Op::Broadcasted:
    case Op::Clipboard: {
      std::lock_guard lk(m_);
      if (auto it = replies_.find(m.id); it != replies_.end()) {
        it->second = std::move(m);
        cv_.notify_all();
      }
      break;
    }
    case Op::WindowAdded:
      if (m.pid != pid_ && addRemoteWindow(m.hwnd, m.tid, m.pid, m.text1, m.text2, m.wParam))
        remote_.insert(m.hwnd);
      break;
    case Op::WindowTextChanged: {
      std::lock_guard kl(kernelMutex());
      if (WindowPtr w = findWindow(m.hwnd); w && w->remote) w->title = m.text2;
      break;
    }
    case Op::WindowRemoved:
      if (remote_.erase(m.hwnd)) removeRemoteWindow(m.hwnd);
      break;
    case Op::Posted: {
      bool local;
      {
        std::lock_guard kl(kernelMutex());
        WindowPtr w = findWindow(m.hwnd);
        local = w && !w->remote;
      }
      if (local) PostMessage(m.hwnd, m.msg, WPARAM(m.wParam), LPARAM(m.lParam));
      break;
    }
    case Op::Sent: deliverSend(m, gen); break;
    case Op::Answered: {
      std::lock_guard kl(kernelMutex());
      if (auto it = sends_.find(m.id); it != sends_.end()) {
        PendingSend& p = *it->second;
        p.done = true;
        p.status = m.status;
        p.result = LRESULT(m.result);
        notifyThread(*p.waiter);
      }
      break;
    }
    default: break;
  }
}

// Queues a send from another process in the target thread's sent messages, where every pump of
// that thread (a waiting send included) serves it; the answer goes back when the procedure
// returns.
void DesktopClient::deliverSend(proto::Message& m, uint64_t gen) {
  const HWND h = HWND(m.hwnd);
  LPARAM lp = LPARAM(m.lParam);
  std::shared_ptr<SentPayload> payload;
  if (m.dataKind != proto::DataKind::None) {
    payload = std::make_shared<SentPayload>();
    payload->bytes = std::move(m.data);
    if (m.dataKind == proto::DataKind::CopyData) {
      payload->cds.dwData = uintptr_t(m.dwData);
      payload->cds.cbData = DWORD(payload->bytes.size());
      payload->cds.lpData = payload->bytes.empty() ? nullptr : payload->bytes.data();
      lp = reinterpret_cast<LPARAM>(&payload->cds);
    } else {
      lp = reinterpret_cast<LPARAM>(payload->bytes.c_str());
    }
  }
  std::lock_guard kl(kernelMutex());
  WindowPtr w = findWindow(h);
  MessageQueue* q = w && !w->remote ? w->queue : nullptr;
  if (!q || q->closed() || w->destroyed) {
    answer(gen, m.id, SendStatus::NoWindow, 0);
    return;
  }
  const Ticks now = clock().ticks();
  if ((m.flags & SMTO_ABORTIFHUNG) && queueLooksHung(*q, now)) {
    answer(gen, m.id, SendStatus::Hung, 0);
    return;
  }
  auto rec = std::make_shared<SentMessage>();
  rec->msg = MSG{h, m.msg, WPARAM(m.wParam), lp, DWORD(now)};
  const uint64_t route = m.id;
  // Runs under kernelMutex when the procedure has returned (or the thread ended); the payload
  // lives until then.
  rec->answered = [this, gen, route, payload](bool served, LRESULT result) {
    answer(gen, route, served ? SendStatus::Answered : SendStatus::NoWindow, result);
  };
  q->queueSent(std::move(rec));
}

void DesktopClient::ipcMain(int fd, int wakeFd, uint64_t gen, std::string folder) {
  int unwelcomed = 0;  // connections in a row that closed before the welcome
  for (;;) {
    ipcLoop(fd, wakeFd, gen);
    ::close(fd);
    bool welcomed = false;
    if (!connectionLost(welcomed)) break;
    unwelcomed = welcomed ? 0 : unwelcomed + 1;
    std::string err;
    if (unwelcomed >= kJoinAttempts) {
      err = "the broker closed the connection";
      fd = -1;
    } else {
      fd = reconnect(folder, gen, err);
    }
    if (fd < 0) {
      giveUp(folder, err);
      break;
    }
  }
  std::lock_guard lk(m_);
  ipcRunning_ = false;
  cv_.notify_all();
}

bool DesktopClient::connectionLost(bool& welcomed) {
  bool rejoin;
  {
    std::lock_guard lk(m_);
    welcomed = welcomed_;
    connected_ = false;
    rejoin = !stopping_ && joined_.load();
    rejoining_ = rejoin;
    cv_.notify_all();
  }
  // Every send waiting for this connection fails.
  {
    std::lock_guard kl(kernelMutex());
    for (auto& [id, p] : sends_) {
      if (p->done) continue;
      p->done = true;
      p->status = SendStatus::NoWindow;
      notifyThread(*p->waiter);
    }
  }
  for (HWND h : remote_) removeRemoteWindow(h);
  remote_.clear();
  return rejoin;
}

int DesktopClient::reconnect(const std::string& folder, uint64_t& gen, std::string& err) {
  auto stopped = [this] {
    std::lock_guard lk(m_);
    return stopping_;
  };
  int fd = connectOrStart(folder, err, stopped);
  if (fd < 0) return -1;
  {
    std::lock_guard lk(m_);
    if (stopping_) {
      ::close(fd);
      err.clear();
      return -1;
    }
    outFd_ = fd;
    gen = startSessionLocked();
  }
  announceWindows();  // the router stayed installed: windows made meanwhile are among them
  return fd;
}

void DesktopClient::giveUp(const std::string& folder, const std::string& err) {
  {
    std::lock_guard lk(m_);
    rejoining_ = false;
    joined_.store(false);  // first: a join from here on waits for this thread to end
    cv_.notify_all();
  }
  if (remoteWindowRouter() == this) setRemoteWindowRouter(nullptr);
  if (!err.empty())
    OutputDebugString("Desktop " + folder + " lost its broker and cannot be reached again (" + err +
                      "); this process is alone until it needs the desktop");
}

void DesktopClient::checkDeclared(const proto::Message& m) {
  UINT held = 0;
  {
    std::lock_guard lk(m_);
    if (auto it = atoms_.find(LowerCase(m.text1)); it != atoms_.end()) held = it->second;
  }
  if (held && int64_t(held) != m.result)
    OutputDebugString("Registered message \"" + m.text1 + "\" is " + std::to_string(m.result) +
                      " on the desktop's new broker; this process keeps " + std::to_string(held));
}
}  // namespace plat::detail
