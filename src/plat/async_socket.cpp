/*
 * Runs a non-blocking TCP socket whose events arrive as window messages. The poller hands
 * readiness to onPoll, which posts notices under the core's mutex; windowProc passes them to
 * dispatch, which calls the handlers on the owner's thread. Connect, Listen and acceptCore make a
 * fresh core with its own generation, and dispatch drops core notices whose generation is not the
 * current one. A bit per event kind in pending keeps at most one notice of that kind queued. A
 * core must have its window attached before it is watched, and be detached before its descriptor
 * is closed.
 */
#include "plat/async_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "plat/detail/async_socket_core.h"
#include "plat/detail/errno_errors.h"
#include "plat/detail/message_queue.h"
#include "plat/detail/socket_address.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "plat/windows.h"

namespace plat::detail {

namespace {
// Atomic because sockets of different threads draw from it; the increment comes first, so the
// first core gets 1.
std::atomic<uint64_t> lastGeneration{0};
}  // namespace

AsyncSocketCore::AsyncSocketCore() : generation(++lastGeneration) {}

// Connections that were accepted but not taken are closed too. After closeDescriptor fd is -1 and
// is not closed twice.
AsyncSocketCore::~AsyncSocketCore() {
  closeAccepted();
  if (fd >= 0) ::close(fd);
}

void AsyncSocketCore::closeAccepted() {
  for (int a : accepted) ::close(a);
  accepted.clear();
}

// Runs under the mutex that onPoll holds. It empties the kernel's backlog until accept4 has
// nothing more or the queue is full.
void AsyncSocketCore::acceptPending() {
  std::vector<Endpoint> from;
  while (accepted.size() < kAcceptQueue) {
    const int a = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (a < 0) {
      // A peer that gave up while it waited in the backlog costs only its own entry; the loop goes
      // on to the next.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Kept for takeAccepted, which hands it out once the connections queued before it are taken.
      if (errno != EAGAIN && errno != EWOULDBLOCK) acceptError = WinsockErrorFromErrno(errno);
      break;
    }
    accepted.push_back(a);
    from.push_back(peerEndpoint(a));
  }
  // When full, the rest stays in the kernel's backlog until takeAccepted has emptied the queue and
  // rearms the poller.
  acceptFull = accepted.size() >= kAcceptQueue;
  if (!accepted.empty() || acceptError) post(seAccept);
  for (Endpoint e : from) flightAccepted(e);  // after the post: the owner has it to do
}

// Returns -1 both for an empty queue and for a failed accept; *error tells them apart. The
// exchange clears the error, so it is reported once.
int AsyncSocketCore::takeAccepted(int* error) {
  std::lock_guard lk(mutex);
  if (accepted.empty()) {
    *error = std::exchange(acceptError, 0);
    return -1;
  }
  const int a = accepted.front();
  accepted.pop_front();
  // Rearming waits for the last entry, not the first free place, so a full queue is drained
  // completely before more are accepted.
  if (acceptFull && accepted.empty()) {
    acceptFull = false;
    pollRearm(fd, watch);  // what waits in the backlog gets accepted
  }
  return a;
}

// Holds the mutex throughout: detach clears hwnd under the same lock, so no call that starts later
// touches the descriptor.
void AsyncSocketCore::onPoll(uint32_t events) {
  std::lock_guard lk(mutex);
  if (!hwnd) return;  // detached: fd may be closed
  if (counted) {
    if (events & EPOLLIN) {
      // The flight count is the stream's total so far: with 100 bytes read earlier and 40 waiting,
      // 140 is reported.
      const uint64_t waiting = uint64_t(pendingInput(fd));
      flightDelivered(local, peer, received + waiting);
    }
    if (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) flightFinSeen(local, peer);
  }
  switch (phase.load()) {
    case kListening:
      if (events & EPOLLIN) acceptPending();
      break;
    case kConnecting:
      // Success and failure post the same event; dispatch finds out which it was. The phase stays
      // kConnecting until then, so input arriving meanwhile posts nothing here.
      if (events & (EPOLLOUT | EPOLLERR | EPOLLHUP)) {
        post(seConnect);
        if (counted) flightConnectSeen(local, (events & (EPOLLERR | EPOLLHUP)) != 0);
      }
      break;
    case kConnected:
      // One wake can post all three. Read goes before close, and dispatch drains the input again
      // at the close.
      if (events & EPOLLIN) post(seRead);
      if (events & EPOLLOUT) post(seWrite);
      if (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) post(seClose);
      break;
    default: break;
  }
}

// Makes up for input or a hang-up that onPoll passed over while the phase was kConnecting. The
// phase must already be kConnected, or onPoll would take the events for a connect result.
void AsyncSocketCore::postWhatCameWithTheConnection() {
  pollfd p{fd, POLLIN | POLLRDHUP, 0};
  // The zero time-out makes this a look, not a wait; only an interrupted call is repeated.
  while (::poll(&p, 1, 0) < 0 && errno == EINTR) {
  }
  uint32_t events = 0;
  if (p.revents & POLLIN) events |= EPOLLIN;
  if (p.revents & POLLRDHUP) events |= EPOLLRDHUP;
  if (p.revents & POLLHUP) events |= EPOLLHUP;
  if (p.revents & POLLERR) events |= EPOLLERR;
  if (events) onPoll(events);
}

// Must come before pollWatch: while hwnd is 0, onPoll returns at once and the event would be lost.
void AsyncSocketCore::attach(HWND owner) {
  {
    std::lock_guard lk(mutex);
    hwnd = owner;
  }
}

void AsyncSocketCore::post(SocketEvent e) {
  const uint32_t bit = 1u << e;
  // fetch_or gives the old mask, so a bit already set means a notice is still queued and will
  // serve for this event too.
  if (pending.fetch_or(bit) & bit) return;
  // If nothing was queued the bit has to go again, or this kind of event would stay blocked for
  // the core's life.
  if (!hwnd || !postCoalescedNotice(hwnd, kSocketEventMessage, e, LPARAM(generation)))
    pending.fetch_and(~bit);
}

// dispatch calls this before it handles the event, so something new that happens during the
// handler gets a notice of its own.
void AsyncSocketCore::posted(SocketEvent e) { pending.fetch_and(~(1u << e)); }

// With hwnd cleared first, an onPoll still on its way returns at its check, and post queues
// nothing more.
void AsyncSocketCore::detach() {
  {
    std::lock_guard lk(mutex);
    hwnd = 0;
  }
  pollUnwatch(fd, watch);
  watch = 0;
}

// Can be called repeatedly: fd is -1 after the first time. With reset false, the caller flushes
// first if buffered output matters, since nothing is sent here.
void AsyncSocketCore::closeDescriptor(bool reset) {
  if (fd < 0) return;
  detach();
  if (reset) {
    // Linger on with zero seconds makes close drop unsent data and send a reset instead of a
    // normal end.
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  } else {
    // Unread input would turn the close into a reset: what is left is dropped here.
    char buf[4096];
    while (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
  }
  // The old phase decides the rest: a listener has a queue and a listening entry to remove, the
  // others a flight to end.
  const int was = phase.exchange(kClosed);
  // Before the close: the other end's poller may see it at once, and must find it counted.
  if (counted && was != kListening) flightFinSent(local, peer);
  ::close(fd);
  fd = -1;
  if (was == kListening) {
    closeAccepted();  // the poller is done with the queue (detached)
    flightUnlisten(local);
  }
  if (counted && was != kListening) flightGone(local, peer);
  counted = false;
}

// False means a hard error, kept in hardError. True does not mean all is sent: callers compare
// outOffset with out.size().
bool AsyncSocketCore::flush() {
  while (outOffset < out.size()) {
    const ssize_t n = ::send(fd, out.data() + outOffset, out.size() - outOffset, MSG_NOSIGNAL);
    if (n > 0) {
      // A partial write only moves the offset: if 4 of 10 bytes went out, the next send starts at
      // byte 4 with 6 left.
      outOffset += size_t(n);
      if (counted) flightSent(local, peer, uint64_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The kernel's buffer is full; the rest stays in out and is tried again at the next write
    // event or Send.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    hardError = WinsockErrorFromErrno(n < 0 ? errno : EPIPE);
    return false;
  }
  if (outOffset == out.size()) {
    out.clear();
    outOffset = 0;
  } else if (outOffset > (1u << 20)) {
    // Cutting the sent part off moves all that remains, so it waits until more than 1 MiB
    // (1,048,576 bytes) has been sent.
    out.erase(0, outOffset);
    outOffset = 0;
  }
  return true;
}

}  // namespace plat::detail

using plat::detail::AsyncSocketCore;
using namespace plat::detail;

TWSocket::TWSocket()
    : core_(std::make_shared<AsyncSocketCore>()), alive_(std::make_shared<bool>(true)) {
  // The lambda holds this, so the window must not outlive the object; the destructor frees it
  // first.
  hwnd_ = AllocateHWnd([this](TMessage& m) { m.Result = windowProc(m.Msg, m.WParam, m.LParam); });
}

// Makes one attempt to write what is buffered; what the kernel does not take at once is dropped.
// Clearing the alive flag tells a handler call still on the stack that the object is gone.
TWSocket::~TWSocket() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  *alive_ = false;
  if (hwnd_) DeallocateHWnd(hwnd_);
  hwnd_ = 0;
  if (core_) {
    if (core_->phase.load() == AsyncSocketCore::kConnected) core_->flush();
    core_->closeDescriptor(false);
  }
}

std::string TWSocket::LastErrorText() const { return SysErrorMessage(DWORD(lastError_)); }

std::string TWSocket::GetPeerAddr() const {
  return core_ && core_->peer.port ? dottedIPv4(core_->peer.addr) : std::string();
}
WORD TWSocket::GetPeerPort() const { return core_ ? core_->peer.port : 0; }
std::string TWSocket::GetXAddr() const {
  return core_ && core_->local.port ? dottedIPv4(core_->local.addr) : std::string();
}
WORD TWSocket::GetXPort() const { return core_ ? core_->local.port : 0; }

namespace {
// Sets LastError before raising, so it is there when the caller catches the exception.
[[noreturn]] void failSocketCall(int& lastError, int code, const char* op) {
  lastError = code;
  plat::raiseSocketError(code, op);
}
}  // namespace

void TWSocket::Connect() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  if (state_ != wsClosed && state_ != wsInvalidState)
    failSocketCall(lastError_, WSAEISCONN, "Connect");
  sockaddr_in to;
  if (Addr.empty()) failSocketCall(lastError_, WSAEDESTADDRREQ, "Connect");
  if (int e = resolveIPv4(Addr, Port, &to)) failSocketCall(lastError_, e, "Connect");
  const int fd = newTcpSocket();
  if (fd < 0) failSocketCall(lastError_, WinsockErrorFromErrno(errno), "socket");
  // The new generation makes notices still queued for the former core fail the test in dispatch.
  core_ = std::make_shared<AsyncSocketCore>();
  core_->fd = fd;
  core_->phase = AsyncSocketCore::kConnecting;
  core_->attach(hwnd_);
  closeEventDone_ = false;
  lastError_ = 0;
  core_->peer = Endpoint{ntohl(to.sin_addr.s_addr), ntohs(to.sin_port)};
  // The connect runs inside flightConnect, which gets the local end point as the result, or an
  // empty one if the connect failed at once.
  flightConnect(core_->peer, [&] {
    const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    // EINPROGRESS is the usual answer of a non-blocking connect. Any other error is not raised but
    // kept for the connect event.
    if (rc != 0 && errno != EINPROGRESS) core_->hardError = WinsockErrorFromErrno(errno);
    core_->local = localEndpoint(fd);
    return core_->hardError ? Endpoint{} : core_->local;
  });
  if (!core_->hardError) {
    flightAttach(core_->local, core_->peer);
    core_->counted = true;
  }
  state_ = wsConnecting;
  core_->watch = pollWatch(fd, core_);
  // Sends an immediate failure down the same path as a late one, so the handlers run from the
  // message loop and not inside Connect.
  if (core_->hardError) core_->post(seConnect);
}

void TWSocket::Listen() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  if (state_ != wsClosed && state_ != wsInvalidState)
    failSocketCall(lastError_, WSAEISCONN, "Listen");
  sockaddr_in at;
  if (int e = resolveIPv4(Addr, Port, &at)) failSocketCall(lastError_, e, "Listen");
  const int fd = newTcpSocket();
  if (fd < 0) failSocketCall(lastError_, WinsockErrorFromErrno(errno), "socket");
  // Allows the bind while old connections of the same port are still in TIME_WAIT, as after a
  // quick restart.
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      ::listen(fd, SOMAXCONN) != 0) {
    // Taken before the close, which may overwrite errno.
    const int e = WinsockErrorFromErrno(errno);
    ::close(fd);
    failSocketCall(lastError_, e, "Listen");
  }
  core_ = std::make_shared<AsyncSocketCore>();
  core_->fd = fd;
  // Read back from the socket, so with port "0" this holds the port the system chose.
  core_->local = localEndpoint(fd);
  core_->phase = AsyncSocketCore::kListening;
  core_->attach(hwnd_);
  flightListen(core_->local);
  closeEventDone_ = false;
  lastError_ = 0;
  state_ = wsListening;
  core_->watch = pollWatch(fd, core_);
}

// The new core has neither window nor watch, so it posts nothing until adoptAccepted takes it.
// lastError_ changes only when accepting failed, not when the queue is empty.
std::shared_ptr<AsyncSocketCore> TWSocket::acceptCore() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  if (state_ != wsListening) return nullptr;
  int error = 0;
  const int fd = core_->takeAccepted(&error);
  if (fd < 0) {
    if (error) lastError_ = error;
    return nullptr;
  }
  auto c = std::make_shared<AsyncSocketCore>();
  c->fd = fd;
  c->local = localEndpoint(fd);
  c->peer = peerEndpoint(fd);
  c->phase = AsyncSocketCore::kConnected;
  return c;
}

// Expects a core from acceptCore, with end points and phase already set. The socket's former core,
// if any, is closed first.
void TWSocket::adoptAccepted(std::shared_ptr<AsyncSocketCore> core) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  if (core_) core_->closeDescriptor(false);
  core_ = std::move(core);
  flightAttach(core_->local, core_->peer);
  core_->counted = true;
  core_->attach(hwnd_);
  closeEventDone_ = false;
  lastError_ = 0;
  state_ = wsConnected;
  core_->watch = pollWatch(core_->fd, core_);
}

// All of len counts as taken, even if the kernel takes less: of 10,000 bytes with 4,000 accepted,
// 10,000 is returned and 6,000 wait for write events.
int TWSocket::Send(const void* data, int len) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  if (state_ != wsConnected || !core_ || core_->fd < 0) {
    lastError_ = WSAENOTCONN;
    return -1;
  }
  if (len <= 0) return 0;
  core_->out.append(static_cast<const char*>(data), size_t(len));
  if (!core_->flush()) {
    lastError_ = core_->hardError;
    // The failure reaches the owner as a close event, so the return value here does not show it.
    core_->post(seClose);
    return len;
  }
  // Everything went out at once, so no later write event would find buffered data and report it;
  // this notice does.
  if (core_->out.empty()) core_->post(seSent);
  return len;
}

int TWSocket::SendStr(const std::string& text) { return Send(text.data(), int(text.size())); }

// Bytes before outOffset are already written but may still lie in out, so they are subtracted.
size_t TWSocket::BufferedByteCount() const {
  return core_ ? core_->out.size() - core_->outOffset : 0;
}

int TWSocket::Receive(void* buf, int len) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  if (!core_ || core_->fd < 0 || core_->phase.load() != AsyncSocketCore::kConnected) {
    lastError_ = WSAENOTCONN;
    return -1;
  }
  for (;;) {
    const ssize_t n = ::recv(core_->fd, buf, size_t(len), MSG_DONTWAIT);
    if (n > 0) {
      core_->received += uint64_t(n);
      // After the count: corrects what the poller may have reckoned while this read was on.
      if (core_->counted)
        flightDelivered(core_->local, core_->peer,
                        core_->received + uint64_t(pendingInput(core_->fd)));
      return int(n);
    }
    if (n == 0) {
      core_->eof = true;
      return 0;
    }
    if (errno == EINTR) continue;
    lastError_ = WinsockErrorFromErrno(errno);
    // An empty socket is no failure of the connection. Other errors are kept, and the close event
    // then reports them.
    if (lastError_ != WSAEWOULDBLOCK) core_->hardError = lastError_;
    return -1;
  }
}

// Reads in pieces of up to 64 KiB until Receive gives 0 or -1. On an open connection that ends
// with LastError at WSAEWOULDBLOCK, which is normal here.
std::string TWSocket::ReceiveStr() {
  std::string s;
  char buf[65536];
  for (;;) {
    const int n = Receive(buf, int(sizeof buf));
    if (n <= 0) break;
    s.append(buf, size_t(n));
  }
  return s;
}

int TWSocket::RcvdCount() const {
  return core_ && core_->phase.load() == AsyncSocketCore::kConnected ? pendingInput(core_->fd) : 0;
}

// With output still buffered it only sets closeAfterFlush_ and leaves state_ at wsConnected;
// dispatch calls it again once the buffer is empty.
void TWSocket::Close() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  if (!core_ || core_->fd < 0) return;
  if (core_->phase.load() == AsyncSocketCore::kConnected) {
    core_->flush();
    if (core_->fd >= 0 && core_->outOffset < core_->out.size()) {
      // What is buffered still goes out: the socket closes when it has drained.
      closeAfterFlush_ = true;
      return;
    }
  }
  // Read before state_ changes. A listener gets no closed event.
  const bool wasConnection = state_ == wsConnected || state_ == wsConnecting;
  core_->closeDescriptor(false);
  state_ = wsClosed;
  // closeEventDone_ limits a connection to one closing event, whichever of Close, Abort or the
  // peer comes first.
  if (wasConnection && !closeEventDone_) {
    closeEventDone_ = true;
    localCloseError_ = 0;
    PostMessage(hwnd_, kSocketEventMessage, seLocalClosed, 0);
  }
}

void TWSocket::CloseDelayed() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  PostMessage(hwnd_, kSocketEventMessage, seCloseDelayed, 0);
}

void TWSocket::Abort() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  if (!core_ || core_->fd < 0) return;
  const bool wasConnection = state_ == wsConnected || state_ == wsConnecting;
  // Buffered output is not flushed, unlike in Close.
  core_->closeDescriptor(true);
  state_ = wsClosed;
  closeAfterFlush_ = false;
  if (wasConnection && !closeEventDone_) {
    closeEventDone_ = true;
    PostMessage(hwnd_, kSocketEventMessage, seAborted, 0);
  }
}

// The name is resolved here, blocking the caller; only the answer is delivered later through the
// message queue.
void TWSocket::DnsLookup(const std::string& hostName) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  sockaddr_in a;
  const int e = resolveIPv4(hostName, "0", &a, "");
  dnsError_ = e;
  dnsAnswer_ = e ? std::string() : dottedIPv4(ntohl(a.sin_addr.s_addr));
  PostMessage(hwnd_, kSocketEventMessage, seDns, 0);
}

LRESULT TWSocket::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != kSocketEventMessage) return DefWindowProc(hwnd_, msg, wp, lp);
  dispatch(unsigned(wp), lp);
  return 0;
}

void TWSocket::runHandler(const std::function<void()>& fn) {
  // A copy of the pointer keeps the flag readable after fn has deleted the socket; no member may
  // be touched before it is checked.
  const std::shared_ptr<bool> alive = alive_;
  try {
    fn();
  } catch (const Exception& e) {
    if (*alive) HandleBackgroundException(e);
  } catch (const std::exception& e) {
    if (*alive) HandleBackgroundException(Exception(e.what()));
  }
}

void TWSocket::HandleBackgroundException(const Exception& e) {
  const std::shared_ptr<bool> alive = alive_;
  bool canClose = true;
  if (OnBgException) {
    try {
      OnBgException(this, e, canClose);
    } catch (...) {
      plat::HandleLoopException(std::current_exception());
    }
  } else if (!IsAbortException(e)) {
    try {
      // Raised again only so that current_exception has something to pass on.
      e.Raise();
    } catch (...) {
      plat::HandleLoopException(std::current_exception());
    }
  }
  if (*alive && canClose) Abort();
}

void TWSocket::dispatch(unsigned event, LPARAM generation) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  const std::shared_ptr<bool> alive = alive_;
  // Holds the core while handlers run, since one of them may connect anew and replace core_.
  const std::shared_ptr<AsyncSocketCore> core = core_;
  // The socket's own notices, such as seLocalClosed, are posted with 0 in place of a generation
  // and skip this test.
  if (event >= seAccept && event <= seSent) {  // posted by the core
    if (LPARAM(core->generation) != generation) return;
    core->posted(SocketEvent(event));
  }
  switch (event) {
    case seAccept:
      if (state_ == wsListening) runHandler([&] { TriggerSessionAvailable(0); });
      break;
    case seConnect: {
      if (state_ != wsConnecting || core->phase.load() != AsyncSocketCore::kConnecting) break;
      int err = core->hardError ? core->hardError : pendingSocketError(core->fd);
      // No error but also no peer means the connection was not made; it counts as refused.
      if (!err && peerEndpoint(core->fd).port == 0) err = WSAECONNREFUSED;
      if (err) {
        lastError_ = err;
        core->closeDescriptor(false);
        state_ = wsClosed;
        // Set before the handlers run, so a Close or Abort inside them does not post a second
        // closing event.
        closeEventDone_ = true;
        runHandler([&] { TriggerSessionConnected(WORD(err)); });
        if (*alive) runHandler([&] { TriggerSessionClosed(WORD(err)); });
        break;
      }
      // The phase changes before the rearm and the extra look, because onPoll judges events by it.
      core->phase = AsyncSocketCore::kConnected;
      state_ = wsConnected;
      pollRearm(core->fd, core->watch);
      core->postWhatCameWithTheConnection();
      runHandler([&] { TriggerSessionConnected(0); });
      break;
    }
    case seRead:
      if (state_ == wsConnected && core->phase.load() == AsyncSocketCore::kConnected)
        deliverInput(false);
      break;
    case seWrite:
    case seSent: {
      if (core->phase.load() != AsyncSocketCore::kConnected || core->fd < 0) break;
      // A write event with nothing buffered only says the socket is writable, so OnDataSent stays
      // silent; seSent reports in either case.
      const bool hadBuffered = core->outOffset < core->out.size();
      if (!core->flush()) {
        core->post(seClose);
        break;
      }
      if (core->outOffset < core->out.size()) break;
      if (closeAfterFlush_) {
        closeAfterFlush_ = false;
        // The buffer is empty now, so this call goes through to the actual close.
        Close();
        break;
      }
      if (hadBuffered || event == seSent) runHandler([&] { TriggerDataSent(0); });
      break;
    }
    case seClose: {
      if (state_ != wsConnected || core->fd < 0) break;
      // Output that can no longer be delivered is reported through OnError, ahead of the closing
      // event.
      if (core->hardError && core->outOffset < core->out.size()) {
        lastError_ = core->hardError;
        runHandler([&] { TriggerError(); });
        if (!*alive || core_ != core) break;
      }
      // Input that came before the peer's close is offered to the handler first, as closing the
      // descriptor would discard it.
      deliverInput(true);
      // The handler may have deleted the socket, closed it or begun another connection; then this
      // close is no longer its concern.
      if (!*alive || core_ != core || core->fd < 0) break;
      int err = core->hardError ? core->hardError : pendingSocketError(core->fd);
      // Both are reported as a reset: 10053 becomes 10054.
      if (err == WSAECONNABORTED) err = WSAECONNRESET;
      handleClose(WORD(err));
      break;
    }
    case seLocalClosed: runHandler([&] { TriggerSessionClosed(WORD(localCloseError_)); }); break;
    case seCloseDelayed: Close(); break;
    case seAborted: runHandler([&] { TriggerAborted(); }); break;
    case seDns:
      DnsResult = dnsAnswer_;
      runHandler([&] { TriggerDnsLookupDone(WORD(dnsError_)); });
      break;
    default: break;
  }
}

// Hands what has arrived to OnDataAvailable until the handler stops reading; at the peer's close
// (draining) the loop runs here, else a new event comes for what is left.
void TWSocket::deliverInput(bool draining) {
  const std::shared_ptr<bool> alive = alive_;
  const std::shared_ptr<AsyncSocketCore> core = core_;
  for (;;) {
    if (pendingInput(core->fd) == 0) return;
    // Comparing received before and after shows whether the handler read anything; without that
    // test a handler that reads nothing would loop forever when draining.
    const uint64_t before = core->received;
    runHandler([&] { TriggerDataAvailable(0); });
    if (!*alive || core_ != core || core->fd < 0) return;
    if (core->received == before) return;  // the handler leaves it: the next arrival tells again
    if (!draining) {
      // With 10 bytes waiting and a handler that reads 4 a call, the first call leaves 6 and a new
      // notice, letting other messages in between. Draining calls it three times in a row: 4, 4
      // and 2.
      if (pendingInput(core->fd) > 0) core->post(seRead);
      return;
    }
  }
}

void TWSocket::handleClose(WORD error) {
  lastError_ = error;
  // Closed and marked so before the handler runs, which may therefore call Connect again at once.
  core_->closeDescriptor(false);
  state_ = wsClosed;
  closeAfterFlush_ = false;
  if (closeEventDone_) return;
  closeEventDone_ = true;
  runHandler([&] { TriggerSessionClosed(error); });
}

void TWSocket::TriggerSessionConnected(WORD error) {
  if (OnSessionConnected) OnSessionConnected(this, error);
}
void TWSocket::TriggerSessionClosed(WORD error) {
  if (OnSessionClosed) OnSessionClosed(this, error);
}
void TWSocket::TriggerDataAvailable(WORD error) {
  if (OnDataAvailable) OnDataAvailable(this, error);
}
void TWSocket::TriggerDataSent(WORD error) {
  if (OnDataSent) OnDataSent(this, error);
}
void TWSocket::TriggerDnsLookupDone(WORD error) {
  if (OnDnsLookupDone) OnDnsLookupDone(this, error);
}
void TWSocket::TriggerError() {
  if (OnError) OnError(this);
}
void TWSocket::TriggerAborted() {}

// Looping until nullptr empties the queue, which is also what makes takeAccepted rearm the poller
// after a full one.
void TWSocket::TriggerSessionAvailable(WORD) {
  // A plain listener has no one to hand connections to: they are closed.
  while (auto c = acceptCore()) c->closeDescriptor(false);
}
