/*
 * Runs one listen at a time on a port and turns its progress into events on the main thread.
 * startListening binds the port on the caller's thread, then createListenThread starts a thread
 * that waits for the peer, runs the kind's doExecute and closes the connection. Both threads share
 * the one listener, and the thread reports by posting messages to the hidden window, where
 * ourWndProc picks the event. A listen stops when Disconnect breaks its socket calls and
 * wakeListenThread breaks waits of the kind's own; the finished thread object stays until the next
 * listen or the destructor frees it.
 */
#include "skype/indy_skype.h"

#include <utility>

#include "foundation/logs/component_log.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "plat/port_tables.h"
#include "plat/socket_errors.h"
#include "plat/windows.h"
#include "rtl/sysutils.h"

namespace {

// The peer closed (10101), the connection was aborted (10053) or ended here (10004): the work
// ends quietly.
bool endsQuietly(const ESocketException& e) {
  return e.ErrorCode == 10101 || e.ErrorCode == 10053 || e.ErrorCode == 10004;
}

// A connection to a call-sound port is the client's only when its process runs as this
// program's user: any other (another user, or one whose user cannot be found) is refused with a
// line in the component log, and the wait for the client goes on. Runs in the listen thread.
bool acceptsPeer(const std::string& ownerName, const std::string& localAddr, WORD localPort,
                 const std::string& peerAddr, WORD peerPort) {
  uint32_t uid = 0;
  const bool known = plat::loopbackPeerUid(localAddr, localPort, peerAddr, peerPort, &uid);
  // The lookup's result is tested first because uid starts as 0, which is root's number: without
  // the test, a failed lookup could pass for a match when the program itself runs as root.
  if (known && uid == plat::currentUid()) return true;
  const std::string who = known ? "runs as another user (uid " + IntToStr(int64_t(uid)) + ")"
                                : "runs as a user that could not be found";
  postComponentErrorMessage(
      "(TIndySkypeListenThread.Execute) The process connecting from " + peerAddr + ":" +
          IntToStr(int32_t(peerPort)) + " to port " + IntToStr(int32_t(localPort)) + " " + who +
          "; this program runs as uid " + IntToStr(int64_t(plat::currentUid())) +
          ". Its connection was closed; the wait for the client goes on.",
      ownerName);
  return false;
}

}  // namespace

// ---- the listen thread ----

TIndySkypeListenThread::TIndySkypeListenThread(int port, HWND windowToNotify,
                                               TIdSimpleServer* server, std::string ownerName)
    : TThread(true),
      port_(port),
      window_(windowToNotify),
      server_(server),
      ownerName_(std::move(ownerName)) {
  // Port 0 is refused even for ListenOnFreePort, because startListening passes on the port really
  // bound and not the 0 it was asked for.
  if (port < 1)
    throw Exception("(TIndySkypeListenThread.Create) Invalid listen port: " + IntToStr(port));
  if (windowToNotify == 0)
    throw Exception("(TIndySkypeListenThread.Create) The window handle to notify is 0.");
}

void TIndySkypeListenThread::notify(UINT message) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Posting does not wait for the main thread, which may itself be blocked in endListenThread
  // waiting for this one. The listener goes along as LParam so that ourWndProc can check where the
  // message came from.
  PostMessage(window_, message, 0, reinterpret_cast<LPARAM>(server_));
}

void TIndySkypeListenThread::Execute() {
  // The listen thread owns the run: the checker made with the object binds to it here.
  ownerThread_.rebind(GetCurrentThreadId());
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  std::string error;
  try {
    OutputDebugString("(TIndySkypeListenThread.Execute) Listening on port number(" +
                      IntToStr(port_) + "), thread ID: " + IntToHex(ThreadID(), 1));
    OutputDebugString("(TIndySkypeListenThread.Execute) Listening on address: " + server_->BoundIP);
    // A thread terminated before it got here skips the wait and the work but still disconnects and
    // reports the end, so OnEndListening can come without OnBeginListening.
    if (!Terminated()) {
      notify(WM_INDYSKYPE_BEGIN_LISTENING);
      try {
        server_->Listen();
      } catch (const ESocketException& e) {
        // 10060 is the socket time-out. It becomes a plain Exception naming the port and the wait
        // (30000 ms gives 30 seconds); other socket errors go on to the outer handler, which drops
        // the quiet ones.
        if (e.ErrorCode != 10060) throw;
        throw Exception("(TIndySkypeListenThread.Execute) Nobody connected to port " +
                        IntToStr(port_) + " within " + IntToStr(server_->ListenTimeoutMs / 1000) +
                        " seconds.");
      }
      notify(WM_CCE_CLIENT_CONNECTED);
      doExecute(*server_);
    }
  } catch (const ESocketException& e) {
    if (!endsQuietly(e)) error = e.Message;
  } catch (const std::exception& e) {
    error = e.what();
  }
  // The connection's end (1169, from the listener's own notice) comes before the thread's.
  server_->Disconnect();
  notify(WM_INDYSKYPE_END_LISTENING);
  // The error was kept as text until now, so a failed run closes its connection and reports its
  // end just as a normal one does.
  if (!error.empty()) postComponentErrorMessage(error, ownerName_);
}

// ---- the control ----

TIndySkype::TIndySkype(std::string name)
    : name_(std::move(name)), server_(std::make_unique<TIdSimpleServer>()) {
  window_ = AllocateHWnd([this](TMessage& m) { ourWndProc(m); });
  server_->ListenTimeoutMs = kConnectTimeoutMs;
  server_->AcceptPeer = [this](const std::string& localAddr, WORD localPort,
                               const std::string& peerAddr, WORD peerPort) {
    return acceptsPeer(name_, localAddr, localPort, peerAddr, peerPort);
  };
  const HWND window = window_;
  // Captures the window handle by value and not the control, since Disconnect is called from the
  // listen thread as well as the main thread.
  server_->OnDisconnected = [window](TIdSimpleServer* s) {
    PostMessage(window, WM_CCE_CLIENT_DISCONNECTED, 0, reinterpret_cast<LPARAM>(s));
  };
}

TIndySkype::~TIndySkype() {
  // The thread uses both the window and the listener, so it must have ended before either goes. A
  // virtual call from here would reach only the base's empty wakeListenThread, which is why a
  // kind's destructor ends the thread earlier; this call then returns at once.
  endListenThread();
  DeallocateHWnd(window_);
}

void TIndySkype::endListenThread() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!thread_) return;
  // The handler is removed first, so listenThreadTerminated does not run for a thread ended here.
  // The terminate flag is set before the disconnect and the wake-up, so that the thread finds it
  // when its wait breaks.
  thread_->SetOnTerminate(nullptr);
  thread_->Terminate();
  server_->Disconnect();
  wakeListenThread();
  // A thread that was never resumed would not finish, so it is not waited for.
  if (!thread_->Suspended()) thread_->WaitFor();
  thread_.reset();
  listening_ = false;
}

TThread* TIndySkype::Listen(int port) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (port < 1) throw Exception("(TIndySkype.Listen) The port to listen on is 0 or less.");
  return startListening(port);
}

int TIndySkype::ListenOnFreePort() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  startListening(0);
  return port_;
}

TThread* TIndySkype::startListening(int port) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (listening_) throw Exception("(TIndySkype.Listen) The component is already listening.");
  endListenThread();  // the last listen's thread has ended: it goes now
  server_->BoundPort = WORD(port);
  // If binding raises, listening_ is still false and no thread is held, so the caller can try
  // another port.
  server_->BeginListening();
  port_ = server_->BoundPort;
  return createListenThread(port_, window_);
}

TIndySkypeListenThread* TIndySkype::createListenThread(int port, HWND window) {
  std::unique_ptr<TIndySkypeListenThread> thread(makeListenThread(port, window));
  if (!thread->Suspended())
    throw Exception(
        "(TIndySkype.createListenThread) The listen thread is not in the suspended state.");
  // The handler, thread_ and listening_ are all set before Resume, because the thread may end at
  // once and listenThreadTerminated compares it with thread_.
  thread->SetOnTerminate([this](TThread* t) { listenThreadTerminated(t); });
  thread_ = std::move(thread);
  listening_ = true;
  thread_->Resume();
  return thread_.get();
}

bool TIndySkype::isConnected() const { return listening_ && server_->Connected(); }

void TIndySkype::disconnect() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!listening_) return;
  // Only asks for the end. listening_ stays true until listenThreadTerminated runs, so a new
  // Listen right after this call still raises.
  server_->Disconnect();
  wakeListenThread();
}

void TIndySkype::listenThreadTerminated(TThread* thread) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Ignores a notice from a thread that the control no longer holds.
  if (thread != thread_.get()) return;
  onListenThreadTerminated();
  server_->Disconnect();  // closes a connection still open and stops the listening
  // Cleared last, so the kind's hook above still sees the control as listening. The thread object
  // is kept, as this call is made on its behalf.
  listening_ = false;
}

void TIndySkype::ourWndProc(TMessage& m) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (m.Msg == 74) return;  // swallowed
  // The range test needs the four numbers to stay consecutive, 1168 to 1171. A new number placed
  // between them would fall through the choice below to OnEndListening.
  if (m.Msg < WM_CCE_CLIENT_CONNECTED || m.Msg > WM_INDYSKYPE_END_LISTENING) {
    m.Result = DefWindowProc(window_, m.Msg, m.WParam, m.LParam);
    return;
  }
  if (m.LParam == 0) throw Exception("(TIndySkype.ourWndProc() The LParam parameter is 0.");
  auto* server = reinterpret_cast<TIdSimpleServer*>(m.LParam);
  if (server != server_.get())
    throw Exception("(TIndySkype.ourWndProc() The LParam parameter is not a TIdSimpleServer.");
  const TIndySkypeEvent* event = m.Msg == WM_CCE_CLIENT_CONNECTED         ? &OnConnected
                                 : m.Msg == WM_CCE_CLIENT_DISCONNECTED    ? &OnDisconnected
                                 : m.Msg == WM_INDYSKYPE_BEGIN_LISTENING ? &OnBeginListening
                                                                         : &OnEndListening;
  if (*event) (*event)(this, server);
}
