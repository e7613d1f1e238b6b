/*
 * Accepts one TCP connection per listen, then reads and writes on it. BeginListening binds the
 * socket and hands a SimpleListenCore to the poller, whose onPoll accepts into a queue; Listen
 * waits on that queue, lets AcceptPeer choose, installs the connection and ends the listening. The
 * server's mutex_ guards which listener and connection are current; the core's own mutex guards
 * its descriptor and queue. Waits, reads and writes run on a shared reference without mutex_, so
 * Disconnect can get in and end them.
 */
#include "plat/simple_server.h"

#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <utility>

#include "plat/blocking_socket.h"
#include "plat/clock.h"
#include "plat/detail/errno_errors.h"
#include "plat/detail/kernel.h"
#include "plat/detail/socket_address.h"
#include "plat/detail/socket_flight.h"
#include "plat/detail/socket_poller.h"
#include "plat/errors.h"
#include "plat/socket_errors.h"

namespace plat::detail {

// The listening descriptor and the connections the poller accepted for it. The poller accepts
// (so a connect from this process is counted in flight only until then); the waiting thread
// takes the first.
struct SimpleListenCore final : PollSink {
  ~SimpleListenCore() override { closeAll(); }

  void onPoll(uint32_t events) override {
    std::lock_guard lk(mutex);
    // fd is -1 once closeAll has run, so a late event accepts nothing.
    if (fd < 0 || !(events & EPOLLIN)) return;
    for (;;) {
      const int a = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (a < 0) {
        // Neither a signal nor a connection its peer gave up before the accept ends the loop, as
        // others may wait behind it.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        break;
      }
      accepted.push_back(a);
      flightAccepted(peerEndpoint(a));
    }
    if (!accepted.empty()) plat::wakeWaiters(cv);
  }

  // Under mutex: the descriptor and what waits behind it are closed.
  void closeAll() {
    if (fd >= 0) {
      flightUnlisten(local);
      ::close(fd);
      fd = -1;
    }
    for (int a : accepted) ::close(a);
    accepted.clear();
  }

  std::mutex mutex;
  std::condition_variable_any cv;
  int fd = -1;
  uint64_t watch = 0;
  Endpoint local;
  std::deque<int> accepted;
  bool closed = false;
};

}  // namespace plat::detail

using namespace plat::detail;

namespace {

// Stops the poller's watch before the descriptor closes.
void endListening(const std::shared_ptr<SimpleListenCore>& core) {
  // closed is set first, so a Listen that wakes raises 10004 even when a connection is queued.
  // pollUnwatch runs without the core's mutex, which onPoll takes too. The descriptor closes last:
  // closed earlier, its number could pass to a new socket while the poller still watches it.
  if (!core) return;
  int fd;
  uint64_t watch;
  {
    std::lock_guard lk(core->mutex);
    core->closed = true;
    fd = core->fd;
    watch = core->watch;
    plat::wakeWaiters(core->cv);
  }
  if (fd >= 0) pollUnwatch(fd, watch);
  std::lock_guard lk(core->mutex);
  core->closeAll();
}

}  // namespace

TIdSimpleServer::TIdSimpleServer() = default;

TIdSimpleServer::~TIdSimpleServer() {
  std::shared_ptr<SimpleListenCore> listener;
  std::shared_ptr<TBlockingSocket> connection;
  {
    std::lock_guard lk(mutex_);
    listener = std::move(listener_);
    connection = std::move(connection_);
  }
  endListening(listener);
  if (connection) connection->Close();
}

void TIdSimpleServer::BeginListening() {
  std::lock_guard lk(mutex_);
  // A connection that has ended does not prevent a new listen; it is dropped below.
  if (listener_ || (connection_ && connection_->Connected()))
    plat::raiseSocketError(WSAEISCONN, "listen");
  sockaddr_in at;
  if (int e = resolveIPv4(BoundIP, std::to_string(BoundPort), &at))
    plat::raiseSocketError(e, "listen");
  const int fd = newTcpSocket();
  if (fd < 0) plat::raiseSocketError(WinsockErrorFromErrno(errno), "socket");
  if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, 4) != 0) {
    const int e = WinsockErrorFromErrno(errno);
    ::close(fd);
    plat::raiseSocketError(e, "listen");
  }
  auto core = std::make_shared<SimpleListenCore>();
  core->fd = fd;
  core->local = localEndpoint(fd);
  // When BoundPort was 0 it now holds the chosen port, so the next BeginListening asks for that
  // same port unless the caller sets 0 again.
  BoundPort = core->local.port;
  flightListen(core->local);
  connection_.reset();
  connectedOnce_ = false;
  disconnected_ = false;
  listener_ = core;
  // Still under mutex_, so a Disconnect cannot take the core before its watch is stored.
  core->watch = pollWatch(fd, core);
}

void TIdSimpleServer::Listen() {
  currentThread();
  std::shared_ptr<SimpleListenCore> core;
  {
    std::lock_guard lk(mutex_);
    core = listener_;
    if (!core) plat::raiseSocketError(disconnected_ ? WSAEINTR : WSAEINVAL, "accept");
  }
  // One deadline covers the whole call: with a limit of 5000 ms and a peer turned away after 2000,
  // 3000 remain.
  const plat::Ticks deadline = plat::deadlineAfter(plat::timeoutTicks(ListenTimeoutMs));
  int fd = -1;
  while (fd < 0) {
    {
      std::unique_lock lk(core->mutex);
      const bool came = plat::clock().waitUntil(
          lk, core->cv, deadline, [&] { return core->closed || !core->accepted.empty(); });
      if (core->closed) plat::raiseSocketError(WSAEINTR, "accept");
      if (!came) plat::raiseSocketError(WSAETIMEDOUT, "accept");
      fd = core->accepted.front();
      core->accepted.pop_front();
    }
    // Neither mutex is held while AcceptPeer runs, so a Disconnect meanwhile is not blocked by it.
    if (AcceptPeer) {
      const Endpoint local = localEndpoint(fd);
      const Endpoint peer = peerEndpoint(fd);
      if (!AcceptPeer(dottedIPv4(local.addr), local.port, dottedIPv4(peer.addr), peer.port)) {
        ::close(fd);
        fd = -1;
      }
    }
  }
  auto connection = std::make_shared<TBlockingSocket>();
  connection->adoptAccepted(fd);
  {
    std::lock_guard lk(mutex_);
    // Comparing with core instead of null also catches a Disconnect that was followed by a new
    // BeginListening.
    if (listener_ != core) {  // disconnected meanwhile
      connection->Close();
      plat::raiseSocketError(WSAEINTR, "accept");
    }
    listener_.reset();
    connection_ = connection;
    connectedOnce_ = true;
  }
  endListening(core);  // one connection per listen: later ones are refused
}

bool TIdSimpleServer::Listening() const {
  std::lock_guard lk(mutex_);
  return listener_ != nullptr;
}

bool TIdSimpleServer::Connected() const {
  std::lock_guard lk(mutex_);
  return connection_ && connection_->Connected();
}

void TIdSimpleServer::ReadBuffer(void* buf, size_t n) {
  std::shared_ptr<TBlockingSocket> c;
  {
    std::lock_guard lk(mutex_);
    // The copy keeps the socket alive through the read, whatever happens to connection_ meanwhile.
    c = connection_;
  }
  if (!c) plat::raiseSocketError(WSAENOTCONN, "recv");
  c->ReadExactly(buf, n);
}

void TIdSimpleServer::WriteBuffer(const void* data, size_t n) {
  std::shared_ptr<TBlockingSocket> c;
  {
    std::lock_guard lk(mutex_);
    c = connection_;
  }
  if (!c) plat::raiseSocketError(WSAENOTCONN, "send");
  c->Write(data, n);
}

void TIdSimpleServer::Disconnect() {
  // Whole calls one after the other: a second caller returns only after the first one's
  // OnDisconnected, so what it does next comes after that notice.
  std::lock_guard whole(disconnectMutex_);
  std::shared_ptr<SimpleListenCore> listener;
  std::shared_ptr<TBlockingSocket> connection;
  bool report = false;
  {
    std::lock_guard lk(mutex_);
    listener = std::move(listener_);
    connection = connection_;  // kept: a read on the worker still holds its own reference
    // Taking the flag makes a second Disconnect silent; one that ended only a listen reports
    // nothing either.
    report = std::exchange(connectedOnce_, false);
    disconnected_ = true;
  }
  endListening(listener);
  if (connection) connection->Close();
  if (report && OnDisconnected) OnDisconnected(this);
}
