// The desktop broker client: joining the desktop (starting its broker when none runs), the IPC
// thread that reads the broker's socket, the router of posts and sends to windows of other
// processes, and the Win32-shaped enumeration, find and broadcast calls.
//
// Threads and locks. Any thread may call in; the IPC thread (a plain std::thread, never a plat
// thread) reads and writes the socket and turns what arrives into local posts, queued sends and
// window records. When the broker goes, the IPC thread joins the desktop's next broker itself
// (starting it when none runs), declares the process's registered numbers and announces its
// top-level windows again; only when that fails is the process alone. Lock order: joinMutex_,
// then kernelMutex, then m_. Queries of the broker (registered numbers, the window list) are
// answered at once by it and wait in real time, bounded, as a system call would (also through a
// rejoin); sends to other processes wait through plat::clock().
#include "plat/desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "plat/debug_output.h"
#include "plat/desktop_folder.h"
#include "plat/desktop_protocol.h"
#include "plat/detail/fail.h"
#include "plat/detail/message_queue.h"
#include "plat/errors.h"
#include "rtl/sysutils.h"

using plat::detail::fail;

extern char** environ;

namespace plat::detail {

namespace {

namespace proto = plat::desktop;
using proto::Op;
using proto::SendStatus;

constexpr auto kQueryWait = std::chrono::seconds(5);  // a broker answers at once
// A new broker is listening by then; it is asked every 2 ms, so a broker slow to start on a busy
// machine costs only its own start.
constexpr auto kStartWait = std::chrono::seconds(20);
constexpr auto kRejoinWait = 2 * kStartWait;  // a rejoin has joined or given up by then
constexpr auto kExitWait = std::chrono::milliseconds(1000);
constexpr int kJoinAttempts = 3;  // a broker closing down refuses us

bool sameClass(const std::string& a, const std::string& b) { return SameText(a, b); }

// ---- Reaching the broker ----

// A connection to the broker listening on `path`; -1 with errno set. EPERM (with `err`) when
// the listener is not a process of this user: nothing is sent to it.
int connectTo(const std::string& path, std::string& err) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  ucred peer{};
  socklen_t len = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::geteuid()) {
    err = "the process listening on " + path + " runs as user " + std::to_string(peer.uid) +
          ", not as this user (" + std::to_string(::geteuid()) + ")";
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

std::string brokerProgram() {
  if (const char* p = std::getenv("PLAT_DESKTOP_BROKER"); p && *p) return p;
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return proto::kBrokerProgram;
  return (exe.parent_path() / proto::kBrokerProgram).string();
}

// Starts the broker; it detaches itself, so the process we start ends at once.
bool spawnBroker(const std::string& folder, std::string& err) {
  const std::string program = brokerProgram();
  if (::access(program.c_str(), X_OK) != 0) {
    err = "no broker program " + program;
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  for (int fd = 0; fd <= 2; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string arg0 = program, arg1 = folder;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    err = "cannot start " + program + ": " + std::strerror(rc);
    return false;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

// A connected socket to the desktop's broker, started when none listens; -1 with `err`, or
// with `err` empty when `stop` said so while waiting for a new broker.
int connectOrStart(const std::string& folder, std::string& err,
                   const std::function<bool()>& stop = {}) {
  err = proto::prepareFolder(folder);
  if (!err.empty()) return -1;
  const std::string path = proto::pathIn(folder, proto::kSocketName);
  int fd = connectTo(path, err);
  if (fd >= 0) return fd;
  if (errno != ENOENT && errno != ECONNREFUSED) {
    if (err.empty()) err = path + ": " + std::strerror(errno);
    return -1;
  }
  // One starter at a time; whoever waited here finds the broker the other one started.
  const std::string lockPath = proto::pathIn(folder, proto::kStartLockName);
  int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) {
    err = lockPath + ": " + std::strerror(errno);
    return -1;
  }
  while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
  }
  fd = connectTo(path, err);
  if (fd < 0 && errno != EPERM && spawnBroker(folder, err)) {
    const auto until = std::chrono::steady_clock::now() + kStartWait;
    bool stopped = false;
    while ((fd = connectTo(path, err)) < 0 && errno != EPERM &&
           std::chrono::steady_clock::now() < until && !(stopped = stop && stop()))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (fd < 0 && err.empty() && !stopped) err = "the broker did not start listening on " + path;
  }
  ::close(lock);
  return fd;
}

// ---- The client ----

struct PendingSend {
  ThreadData* waiter = nullptr;
  bool done = false;
  SendStatus status = SendStatus::NoWindow;
  LRESULT result = 0;
};

// What a queued send from another process points its lParam at.
struct SentPayload {
  COPYDATASTRUCT cds;
  std::string bytes;
};

// The process's one connection to its desktop. Leaked: it serves until the very end.
class DesktopClient final : public RemoteWindowRouter {
 public:
  static DesktopClient& get() {
    static DesktopClient* c = new DesktopClient;
    return *c;
  }

  bool join();
  void leave(bool atExit = false);
  bool joined() const { return joined_.load(); }

  // Round trips to the broker; nullopt when it cannot be asked.
  std::optional<proto::Message> query(proto::Message m);

  // RemoteWindowRouter
  BOOL post(HWND h, UINT msg, WPARAM wp, LPARAM lp) override;
  bool send(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT flags, UINT timeoutMs,
            LRESULT* result) override;
  UINT registerMessage(const std::string& name) override;
  void windowCreated(const WindowRecord& w) override;
  void windowRetitled(const WindowRecord& w) override;
  void windowDestroyed(const WindowRecord& w) override;
  void syncWithDesktop() override;

 private:
  enum class Attempt { Joined, Retry, Failed };
  Attempt tryJoin(const std::string& folder, std::string& err);
  // Joins the finished IPC thread and closes its wake-up descriptor (under joinMutex_).
  void reapConnection();
  // A new connection's first words: the hello, then the registered numbers the process holds.
  // Under m_; returns the connection's generation.
  uint64_t startSessionLocked();
  // Announces every local top-level window (one announced twice meanwhile is taken once).
  void announceWindows();

  bool enqueue(const proto::Message& m);               // false when not connected
  bool enqueueFrame(std::string frame, uint64_t gen);  // gen 0: any
  void answer(uint64_t gen, uint64_t route, SendStatus status, LRESULT result);

  // The IPC thread: serves connection after connection until stopped or a rejoin fails.
  void ipcMain(int fd, int wakeFd, uint64_t gen, std::string folder);
  void ipcLoop(int fd, int wakeFd, uint64_t gen);  // one connection, until lost or stopped
  void handle(proto::Message& m, uint64_t gen);
  void deliverSend(proto::Message& m, uint64_t gen);
  // The connection went: fails its sends and forgets other processes' windows. True when the
  // IPC thread is to join the desktop again; `welcomed` tells whether the connection had been.
  bool connectionLost(bool& welcomed);
  // Connects to the desktop's broker again (starting one when none runs); -1 with `err` (empty
  // when stopped).
  int reconnect(const std::string& folder, uint64_t& gen, std::string& err);
  // The rejoin failed: the process is alone until it next needs the desktop.
  void giveUp(const std::string& folder, const std::string& err);
  // Compares the new broker's answer to a declared number with the number held here.
  void checkDeclared(const proto::Message& m);

  std::mutex joinMutex_;
  std::atomic<bool> joined_{false};
  bool joinFailed_ = false;  // under joinMutex_
  bool atExitSet_ = false;   // under joinMutex_
  std::thread ipc_;          // under joinMutex_
  int wakeFd_ = -1;          // under joinMutex_; the IPC thread has a copy
  const DWORD pid_ = currentProcessId();

  // Under m_.
  std::mutex m_;
  std::condition_variable cv_;  // replies, the welcome, the IPC thread's end
  bool connected_ = false;
  bool welcomed_ = false;
  bool stopping_ = false;
  bool ipcRunning_ = false;
  bool rejoining_ = false;  // the broker went; the IPC thread is joining the next one
  uint64_t gen_ = 0;        // connection generation
  std::string out_;
  int outWake_ = -1;  // wakeFd of the current connection
  uint64_t nextRequest_ = 1;
  std::map<uint64_t, std::optional<proto::Message>> replies_;
  std::map<std::string, UINT> atoms_;  // lower-case name -> number; kept until leave()

  // Under kernelMutex.
  std::map<uint64_t, std::shared_ptr<PendingSend>> sends_;
  std::atomic<uint64_t> nextSend_{1};

  std::set<HWND> remote_;  // the IPC thread's own: records of other processes' windows
};

void stopAtExit() { DesktopClient::get().leave(true); }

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
  proto::appendFrame(out_, hello);
  // Numbers the process got from an earlier broker stay its numbers: the desktop learns them
  // before anyone can ask it for a new one (answers come back with id 0).
  for (const auto& [key, number] : atoms_) {
    proto::Message d;
    d.op = Op::Register;
    d.text1 = key;
    d.result = number;
    proto::appendFrame(out_, d);
  }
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
  const bool wake = out_.empty();
  proto::appendFrame(out_, m);
  if (wake && outWake_ >= 0) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(outWake_, &one, sizeof one);
  }
  cv_.wait_for(lk, kQueryWait,
               [&] { return replies_[id].has_value() || !connected_ || gen_ != gen; });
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
  const bool wake = out_.empty();
  if (wake)
    out_ = std::move(frame);
  else
    out_ += frame;
  if (wake && outWake_ >= 0) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(outWake_, &one, sizeof one);
  }
  return true;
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

// ---- Router ----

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
  const Ticks deadline = timeoutMs == INFINITE ? kNever : now + timeoutMs;
  std::exception_ptr raised;
  bool timedOut;
  {
    PeerRequestScope onItsWay;  // virtual time waits for the answer
    timedOut = !waitForAnswer(
        lk, self, own, flags, deadline, [&] { return pending->done; }, raised);
  }
  sends_.erase(id);
  const SendStatus status = pending->status;
  const LRESULT result = pending->result;
  lk.unlock();
  if (raised) std::rethrow_exception(raised);
  if (timedOut || status == SendStatus::Hung) return fail(ERROR_TIMEOUT);
  if (status == SendStatus::NoWindow) return fail(ERROR_INVALID_WINDOW_HANDLE);
  *out = result;
  return true;
}

UINT DesktopClient::registerMessage(const std::string& name) {
  const std::string key = LowerCase(name);
  {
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

void DesktopClient::syncWithDesktop() {
  proto::Message p;
  p.op = Op::Ping;
  query(p);
}

// ---- The IPC thread ----

void DesktopClient::ipcLoop(int fd, int wakeFd, uint64_t gen) {
  currentThread();  // known to the clock: at work unless it waits for input
  proto::FrameReader reader;
  std::string sending;
  char buf[65536];
  bool lost = false;
  while (!lost) {
    {
      std::lock_guard lk(m_);
      if (stopping_) break;
      if (!out_.empty()) {
        if (sending.empty())
          sending.swap(out_);
        else
          sending += out_;
        out_.clear();
      }
    }
    while (!sending.empty()) {
      ssize_t n = ::send(fd, sending.data(), sending.size(), MSG_NOSIGNAL);
      if (n > 0) {
        sending.erase(0, size_t(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) lost = true;
        break;
      }
    }
    if (lost) break;
    pollfd fds[2] = {{fd, short(POLLIN | (sending.empty() ? 0 : POLLOUT)), 0}, {wakeFd, POLLIN, 0}};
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
    case Op::Broadcasted: {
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

// ---- Lists of windows ----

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

bool joinDesktop() { return DesktopClient::get().join(); }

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
