// The desktop client's joining and leaving, its sessions with the broker and its queries.
#include "plat/detail/desktop_client.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "plat/debug_output.h"
#include "plat/desktop.h"
#include "plat/desktop_folder.h"
#include "plat/detail/fail.h"
#include "plat/errors.h"
#include "rtl/sysutils.h"

namespace plat::detail {

namespace proto = plat::desktop;
using proto::Op;
using proto::SendStatus;

namespace {

void stopAtExit() { DesktopClient::get().leave(true); }

}  // namespace

bool DesktopClient::join() {
  if (joined_.load()) return true;
  std::lock_guard jl(joinMutex_);
  if (joined_.load()) return true;
  if (joinFailed_) return false;
  ensureMessagingInit();
  reapConnection();
  if (!atExitSet_) {
    atExitSet_ = true;
    std::atexit(&stopAtExit);
  }
  const std::string folder = plat::DesktopFolder();
  std::string err;
  for (int i = 0; i < kJoinAttempts; ++i) {
    Attempt a = tryJoin(folder, err);
    if (a == Attempt::Joined) return true;
    reapConnection();
    if (a == Attempt::Failed) break;
  }
  joinFailed_ = true;
  OutputDebugString("Desktop " + folder + " cannot be reached (" + err +
                    "); this process stays alone");
  return false;
}

DesktopClient::Attempt DesktopClient::tryJoin(const std::string& folder, std::string& err) {
  int fd = connectOrStart(folder, err);
  if (fd < 0) return Attempt::Failed;
  int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) {
    ::close(fd);
    err = std::string("eventfd: ") + std::strerror(errno);
    return Attempt::Failed;
  }
  wakeFd_ = wake;
  uint64_t gen;
  {
    std::lock_guard lk(m_);
    stopping_ = false;
    rejoining_ = false;
    ipcRunning_ = true;
    outWake_ = wake;
    outFd_ = fd;
    gen = startSessionLocked();
  }
  ipc_ = std::thread(&DesktopClient::ipcMain, this, fd, wake, gen, folder);
  // From here on new windows are announced as they come; the ones there already follow.
  setRemoteWindowRouter(this);
  announceWindows();
  std::unique_lock lk(m_);
  cv_.wait_for(lk, kQueryWait, [&] { return welcomed_ || !connected_ || gen_ != gen; });
  if (welcomed_ && connected_ && gen_ == gen) {
    joined_.store(true);  // under m_: the IPC thread decides on a rejoin by it
    return Attempt::Joined;
  }
  lk.unlock();
  err = "the broker closed the connection";
  return Attempt::Retry;
}

uint64_t DesktopClient::startSessionLocked() {
  connected_ = true;
  welcomed_ = false;
  out_.clear();
  proto::Message hello;
  hello.op = Op::Hello;
  hello.pid = pid_;
  hello.id = proto::kProtocolVersion;
  std::string frames;
  proto::appendFrame(frames, hello);
  // Numbers the process got from an earlier broker stay its numbers: the desktop learns them
  // before anyone can ask it for a new one (answers come back with id 0).
  for (const auto& [key, number] : atoms_) {
    proto::Message d;
    d.op = Op::Register;
    d.text1 = key;
    d.result = number;
    proto::appendFrame(frames, d);
  }
  queueOutLocked(frames);
  return ++gen_;
}

void DesktopClient::announceWindows() {
  std::lock_guard kl(kernelMutex());
  for (const WindowPtr& w : localWindows()) windowCreated(*w);
}

void DesktopClient::reapConnection() {
  if (ipc_.joinable()) {
    {
      std::lock_guard lk(m_);
      stopping_ = true;
    }
    if (wakeFd_ >= 0) {
      uint64_t one = 1;
      [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
    ipc_.join();
  }
  // The router goes when its connection goes (the IPC thread removes it too when it gives up).
  if (remoteWindowRouter() == this) setRemoteWindowRouter(nullptr);
  if (wakeFd_ >= 0) ::close(wakeFd_);
  wakeFd_ = -1;
  std::lock_guard lk(m_);
  outWake_ = -1;
}

void DesktopClient::leave(bool atExit) {
  std::unique_lock jl(joinMutex_, std::defer_lock);
  if (atExit) {
    if (!jl.try_lock()) return;  // a join in progress on another thread: leave it be
  } else {
    jl.lock();
  }
  joined_.store(false);
  joinFailed_ = false;
  if (atExit && ipc_.joinable()) {
    // The process ends: wait a little for the IPC thread, never forever.
    {
      std::lock_guard lk(m_);
      stopping_ = true;
    }
    if (wakeFd_ >= 0) {
      uint64_t one = 1;
      [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
    std::unique_lock lk(m_);
    if (!cv_.wait_for(lk, kExitWait, [&] { return !ipcRunning_; })) {
      lk.unlock();
      ipc_.detach();
      return;
    }
  }
  reapConnection();
  std::lock_guard lk(m_);
  atoms_.clear();
}

std::optional<proto::Message> DesktopClient::query(proto::Message m) {
  std::unique_lock lk(m_);
  cv_.wait_for(lk, kRejoinWait, [&] { return (connected_ && welcomed_) || !rejoining_; });
  if (!connected_ || !welcomed_) return std::nullopt;
  const uint64_t gen = gen_;
  const uint64_t id = nextRequest_++;
  m.id = id;
  replies_[id];
  std::string frame;
  proto::appendFrame(frame, m);
  queueOutLocked(frame);
  const auto ended = [&] { return replies_[id].has_value() || !connected_ || gen_ != gen; };
  while (!cv_.wait_for(lk, kQueryWait, ended)) {
    const auto still = std::chrono::milliseconds(steadyMs() - lastProgressMs_.load());
    if (still >= kQueryWait) break;  // nothing moved for a whole wait: the broker does not answer
  }
  std::optional<proto::Message> r = std::move(replies_[id]);
  replies_.erase(id);
  return r;
}

bool DesktopClient::enqueue(const proto::Message& m) {
  std::string frame;
  proto::appendFrame(frame, m);
  return enqueueFrame(std::move(frame), 0);
}

bool DesktopClient::enqueueFrame(std::string frame, uint64_t gen) {
  std::lock_guard lk(m_);
  if (!connected_ || (gen && gen != gen_)) return false;
  queueOutLocked(frame);
  return true;
}

void DesktopClient::queueOutLocked(const std::string& frame) {
  const bool wasEmpty = out_.empty();
  out_ += frame;
  if (!wasEmpty) return;  // the IPC thread writes it after what waits already
  writeOutLocked();
  if (!out_.empty() && outWake_ >= 0) {  // the rest, or a broken connection, is the IPC thread's
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(outWake_, &one, sizeof one);
  }
}

bool DesktopClient::writeOutLocked() {
  if (outFd_ < 0) return true;  // before the connection's loop runs, or after it ended
  size_t done = 0;
  bool ok = true;
  while (done < out_.size()) {
    ssize_t n = ::send(outFd_, out_.data() + done, out_.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      ok = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
      break;
    }
  }
  out_.erase(0, done);
  if (done) lastProgressMs_.store(steadyMs());
  return ok;
}

void DesktopClient::announceNow() {
  // The desktop holds what the socket holds: the broker takes in every connection's bytes
  // before it answers a question, so nothing waits for an answer here.
  std::unique_lock lk(m_);
  cv_.wait_for(lk, kRejoinWait, [&] { return (connected_ && welcomed_) || !rejoining_; });
  const auto until = std::chrono::steady_clock::now() + kQueryWait;
  while (connected_ && outFd_ >= 0 && !out_.empty() && writeOutLocked() && !out_.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{outFd_, POLLOUT, 0};
    ::poll(&p, 1, int(left.count()));  // the broker reads all the time: a short wait
  }
}

void DesktopClient::answer(uint64_t gen, uint64_t route, SendStatus status, LRESULT result) {
  proto::Message a;
  a.op = Op::Answer;
  a.id = route;
  a.status = status;
  a.result = result;
  std::string frame;
  proto::appendFrame(frame, a);
  enqueueFrame(std::move(frame), gen);  // a late answer for a connection that went is dropped
}

bool joinDesktop() { return DesktopClient::get().join(); }

}  // namespace plat::detail
