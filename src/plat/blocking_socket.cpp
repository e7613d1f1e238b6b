#include "plat/blocking_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <tuple>

#include "plat/clock.h"
#include "plat/detail/errno_errors.h"
#include "plat/detail/kernel.h"
#include "plat/detail/socket_address.h"
#include "plat/detail/socket_poller.h"
#include "plat/errors.h"

namespace plat::detail {

// The blocking socket's descriptor and what the poller saw for it. fd and the flags change
// under mutex; the using thread reads fd without it (only it sets fd).
struct BlockingSocketCore final : PollSink {
  ~BlockingSocketCore() override {
    if (fd >= 0) ::close(fd);
  }

  void onPoll(uint32_t events) override {
    std::lock_guard lk(mutex);
    if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
      ++inputs;
      // What has arrived is the reader's now: the thread is woken for it or finds it later.
      if (counted && fd >= 0) flightDelivered(local, peer, received + uint64_t(pendingInput(fd)));
    }
    if (counted && fd >= 0 && (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)))
      flightFinSeen(local, peer);
    if (events & (EPOLLOUT | EPOLLHUP | EPOLLERR)) {
      ++outputs;
      if (counted && fd >= 0 && !connectSeen) {
        connectSeen = true;
        flightConnectSeen(local, (events & (EPOLLHUP | EPOLLERR)) != 0);
      }
    }
    plat::wakeWaiters(cv);
  }

  // Waits until `counter` moves from `seen`, the socket is closed, or the deadline.
  void wait(const uint64_t& counter, uint64_t seen, Ticks deadline, const char* op) {
    std::unique_lock lk(mutex);
    const bool moved =
        plat::clock().waitUntil(lk, cv, deadline, [&] { return closed || counter != seen; });
    if (closed) plat::raiseSocketError(WSAEINTR, op);
    if (!moved) plat::raiseSocketError(WSAETIMEDOUT, op);
  }

  uint64_t snapshot(const uint64_t& counter, const char* op) {
    std::lock_guard lk(mutex);
    if (closed) plat::raiseSocketError(WSAEINTR, op);
    if (fd < 0) plat::raiseSocketError(WSAENOTCONN, op);
    return counter;
  }

  void goneLocked() {
    if (!counted) return;
    flightFinSent(local, peer);
    flightGone(local, peer);
    counted = false;
  }

  std::mutex mutex;
  std::condition_variable_any cv;
  int fd = -1;
  uint64_t watch = 0;
  uint64_t inputs = 0, outputs = 0;  // poller reports
  bool closed = false;
  bool connected = false;
  bool counted = false;
  bool connectSeen = false;  // the poller has reported the connect's outcome
  Endpoint local, peer;
  uint64_t received = 0;
  // The using thread's input buffer (only that thread touches it): bytes received and not yet
  // read, input[inputStart, inputEnd).
  std::unique_ptr<char[]> input;
  size_t inputStart = 0, inputEnd = 0;
};

// One receive takes up to this much into the input buffer; a read of at least this much goes
// straight into the caller's memory.
constexpr size_t kInputBufferBytes = 16384;

}  // namespace plat::detail

using namespace plat::detail;

TBlockingSocket::TBlockingSocket() : core_(std::make_shared<BlockingSocketCore>()) {
  currentThread();  // the virtual clock sees the using thread at work from here on
}

TBlockingSocket::~TBlockingSocket() {
  pollUnwatch(core_->fd, core_->watch);  // the poller lets go of the core
  std::lock_guard lk(core_->mutex);
  core_->goneLocked();
}

void TBlockingSocket::Connect(const std::string& host, WORD port, DWORD timeoutMs) {
  currentThread();
  BlockingSocketCore& c = *core_;
  const plat::Ticks deadline = plat::deadlineAfter(plat::timeoutTicks(timeoutMs));
  sockaddr_in to;
  if (int e = resolveIPv4(host, std::to_string(port), &to)) plat::raiseSocketError(e, "connect");
  {
    std::lock_guard lk(c.mutex);
    if (c.closed) plat::raiseSocketError(WSAEINTR, "connect");
    if (c.fd >= 0) plat::raiseSocketError(WSAEISCONN, "connect");
    c.fd = newTcpSocket();
    if (c.fd < 0) plat::raiseSocketError(WinsockErrorFromErrno(errno), "socket");
    c.peer = Endpoint{ntohl(to.sin_addr.s_addr), ntohs(to.sin_port)};
    int error = 0;
    // Counted until the poller has seen the outcome and a listener here the accept.
    flightConnect(c.peer, [&] {
      if (::connect(c.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)
        error = WinsockErrorFromErrno(errno);
      c.local = localEndpoint(c.fd);
      return error ? Endpoint{} : c.local;
    });
    if (error) plat::raiseSocketError(error, "connect");
    flightAttach(c.local, c.peer);
    c.counted = true;
  }
  c.watch = pollWatch(c.fd, core_);
  for (;;) {
    const uint64_t seen = c.snapshot(c.outputs, "connect");
    if (int e = pendingSocketError(c.fd)) {
      std::lock_guard lk(c.mutex);
      c.goneLocked();
      plat::raiseSocketError(e, "connect");
    }
    if (peerEndpoint(c.fd).port != 0) break;
    c.wait(c.outputs, seen, deadline, "connect");
  }
  std::lock_guard lk(c.mutex);
  c.connected = true;
}

void TBlockingSocket::adoptAccepted(int fd) {
  currentThread();
  BlockingSocketCore& c = *core_;
  {
    std::lock_guard lk(c.mutex);
    if (c.fd >= 0 || c.closed) {
      ::close(fd);
      plat::raiseSocketError(WSAEISCONN, "accept");
    }
    c.fd = fd;
    c.local = localEndpoint(fd);
    c.peer = peerEndpoint(fd);
    flightAttach(c.local, c.peer);
    c.counted = true;
    c.connected = true;
  }
  c.watch = pollWatch(fd, core_);
}

// Receives at most n bytes into buf, waiting for some; 0 at the end of the stream.
static size_t receiveSome(BlockingSocketCore& c, void* buf, size_t n, plat::Ticks deadline) {
  for (;;) {
    const uint64_t seen = c.snapshot(c.inputs, "recv");
    const ssize_t got = ::recv(c.fd, buf, n, MSG_DONTWAIT);
    if (got > 0) {
      std::lock_guard lk(c.mutex);
      c.received += uint64_t(got);
      // After the count: corrects what the poller may have reckoned while this read was on.
      if (c.counted) flightDelivered(c.local, c.peer, c.received + uint64_t(pendingInput(c.fd)));
      return size_t(got);
    }
    if (got == 0) {
      std::lock_guard lk(c.mutex);
      if (c.closed) plat::raiseSocketError(WSAEINTR, "recv");
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      const int e = WinsockErrorFromErrno(errno);
      std::lock_guard lk(c.mutex);
      if (c.closed) plat::raiseSocketError(WSAEINTR, "recv");
      plat::raiseSocketError(e, "recv");
    }
    c.wait(c.inputs, seen, deadline, "recv");
  }
}

// Makes sure the input buffer holds bytes, receiving what has arrived when it is empty (the
// wait within timeoutMs); false at the end of the stream. A closed socket raises 10004 even with
// bytes buffered, as a read without the buffer would.
static bool fillInput(BlockingSocketCore& c, DWORD timeoutMs) {
  std::ignore = c.snapshot(c.inputs, "recv");
  if (c.inputStart < c.inputEnd) return true;
  if (!c.input) c.input.reset(new char[kInputBufferBytes]);
  c.inputStart = 0;
  c.inputEnd = receiveSome(c, c.input.get(), kInputBufferBytes,
                           plat::deadlineAfter(plat::timeoutTicks(timeoutMs)));
  return c.inputEnd > 0;
}

// Reads at most n bytes, waiting for some; 0 at the end of the stream. Served from the input
// buffer first; a large read with the buffer empty goes straight into buf.
static size_t readSome(BlockingSocketCore& c, void* buf, size_t n, DWORD timeoutMs) {
  if (c.inputStart == c.inputEnd && n >= kInputBufferBytes) {
    std::ignore = c.snapshot(c.inputs, "recv");
    return receiveSome(c, buf, n, plat::deadlineAfter(plat::timeoutTicks(timeoutMs)));
  }
  if (!fillInput(c, timeoutMs)) return 0;
  const size_t take = std::min(n, c.inputEnd - c.inputStart);
  std::memcpy(buf, c.input.get() + c.inputStart, take);
  c.inputStart += take;
  return take;
}

void TBlockingSocket::ReadExactly(void* buf, size_t n) {
  currentThread();
  char* p = static_cast<char*>(buf);
  size_t done = 0;
  while (done < n) {
    const size_t got = readSome(*core_, p + done, n - done, ReadTimeoutMs);
    if (got == 0) plat::raiseSocketError(WSAEDISCON, "recv");
    done += got;
  }
}

std::string TBlockingSocket::ReadExactly(size_t n) {
  std::string s(n, '\0');
  ReadExactly(s.data(), n);
  return s;
}

std::string TBlockingSocket::ReadUntil(std::string_view terminator, size_t limit) {
  currentThread();
  BlockingSocketCore& c = *core_;
  std::string s;
  if (terminator.empty()) return s;
  while (s.size() < limit) {
    if (!fillInput(c, ReadTimeoutMs)) plat::raiseSocketError(WSAEDISCON, "recv");
    const size_t have = std::min(c.inputEnd - c.inputStart, limit - s.size());
    const size_t before = s.size();
    s.append(c.input.get() + c.inputStart, have);
    // The terminator may begin in what was read before.
    const size_t overlap = std::min(before, terminator.size() - 1);
    const size_t at = s.find(terminator, before - overlap);
    if (at != std::string::npos) {
      const size_t end = at + terminator.size();
      c.inputStart += end - before;
      s.resize(end);
      return s;
    }
    c.inputStart += have;
  }
  return s;
}

std::string TBlockingSocket::ReadAvailable(size_t maxBytes) {
  currentThread();
  std::string s(maxBytes, '\0');
  s.resize(readSome(*core_, s.data(), maxBytes, ReadTimeoutMs));
  return s;
}

void TBlockingSocket::Write(const void* data, size_t n) {
  currentThread();
  BlockingSocketCore& c = *core_;
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  while (done < n) {
    const uint64_t seen = c.snapshot(c.outputs, "send");
    const ssize_t put = ::send(c.fd, p + done, n - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (put > 0) {
      done += size_t(put);
      std::lock_guard lk(c.mutex);
      if (c.counted) flightSent(c.local, c.peer, uint64_t(put));
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      c.wait(c.outputs, seen, plat::kNever, "send");
      continue;
    }
    const int e = WinsockErrorFromErrno(put < 0 ? errno : EPIPE);
    std::lock_guard lk(c.mutex);
    if (c.closed) plat::raiseSocketError(WSAEINTR, "send");
    plat::raiseSocketError(e, "send");
  }
}

void TBlockingSocket::Close() {
  BlockingSocketCore& c = *core_;
  std::lock_guard lk(c.mutex);
  if (c.closed) return;
  c.closed = true;
  c.connected = false;
  c.goneLocked();  // before the shutdown: the other end's poller may see it at once
  if (c.fd >= 0) ::shutdown(c.fd, SHUT_RDWR);
  plat::wakeWaiters(c.cv);
}

bool TBlockingSocket::Connected() const {
  std::lock_guard lk(core_->mutex);
  return core_->connected && !core_->closed;
}

WORD TBlockingSocket::LocalPort() const {
  std::lock_guard lk(core_->mutex);
  return core_->local.port;
}
