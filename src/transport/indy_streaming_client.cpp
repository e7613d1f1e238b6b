/*
 * Runs a connection on a background thread and makes a new one whenever it drops, until a stop or
 * an error ends the thread. startStreaming makes the thread; Execute goes through runConnections
 * and streamOneConnection, where the two event handlers do the connecting and streaming, and
 * finish reports the end. threadLock_ guards the component's thread pointers and requesters,
 * clientLock_ the thread's current connection. A stopped or replaced thread moves to retired_ and
 * is freed later, by reapEndedThreads or stopAllThreads, because it cannot free itself while
 * running.
 */
#include "transport/indy_streaming_client.h"

#include <exception>

#include "foundation/logs/component_log.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/records/exception_classes.h"
#include "plat/clock.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "plat/socket_errors.h"
#include "plat/windows.h"
#include "rtl/exception.h"
#include "transport/simple_results.h"

namespace {

// The trace line of a connection end that is followed by a new connection; nullptr for an error
// that ends the thread.
const char* quietEndText(int errorCode) {
  // These codes lead to a new connection: streamOneConnection swallows the exception when it gets
  // a text here and rethrows it on nullptr.
  switch (errorCode) {
    case 10004:  // our own close
      return "EIdClosed occurred for component: ";
    case 10101:  // the peer ended the stream
      return "EIdConnClosedGracefully occurred for component: ";
    case 10053:
    case 10060: return "EIdSocketError (WSAECONNABORTED) occurred for component: ";
    default: return nullptr;
  }
}

IPtr<IAssociativeArray> simpleResult(const std::string& text) {
  return IPtr<IAssociativeArray>(newSimpleResult_basic(text));
}

}  // namespace

// ---- the thread ----

TIndyStreamingClientThread::TIndyStreamingClientThread(TIndyStreamingClient* owner,
                                                       HWND notifyWindow)
    : TThread(true), owner_(owner), notifyWindow_(notifyWindow) {
  if (!owner_) throw Exception("(TIndyStreamingClientThread.Create) The owner is unassigned.");
  if (!notifyWindow_)
    throw Exception("(TIndyStreamingClientThread.Create) The window handle to notify is 0.");
}

TIndyStreamingClientThread::~TIndyStreamingClientThread() = default;

std::shared_ptr<TBlockingSocket> TIndyStreamingClientThread::currentClient() {
  // Returning a shared copy keeps the socket alive for the caller even if the thread replaces or
  // drops http_ right after the lock is released.
  std::lock_guard lk(clientLock_);
  return http_;
}

// A connection once closed never opens again: every connection gets a client of its own.
std::shared_ptr<TBlockingSocket> TIndyStreamingClientThread::freshClient() {
  auto made = std::make_shared<TBlockingSocket>();
  // A stop calls Terminate and then Close. If its Close looked at http_ before this swap,
  // Terminated is already true below; if it looks later, it finds the new client. Either way the
  // new socket gets closed.
  std::lock_guard lk(clientLock_);
  http_ = made;
  if (Terminated()) made->Close();  // a stop that came while the client was being made
  return made;
}

void TIndyStreamingClientThread::Close() {
  const std::shared_ptr<TBlockingSocket> http = currentClient();
  if (!http) return;
  try {
    http->Close();
  } catch (const EAccessViolation&) {
    postComponentErrorMessage(
        "(TIndyStreamingClientThread.Close) Access violation during DisconnectSocket() call on "
        "Indy component.",
        owner_->Name());
  }
}

void TIndyStreamingClientThread::Execute() {
  // An exception is kept until finish has run, so that the connection is closed, the stop
  // requester answered and the component told even when the thread fails.
  std::exception_ptr fatal;
  try {
    isFirstConnection_ = true;
    isStreaming_ = false;
    freshClient();
    if (!owner_->OnBgStreamSetup)
      throw Exception(
          "(TIndyStreamingClientThread.Execute) The stream setup event handler is unassigned.");
    if (!owner_->OnBgStreaming)
      throw Exception(
          "(TIndyStreamingClientThread.Execute) The streaming event handler is unassigned.");
    if (runConnections()) {
      IPtr<ITCPClientHolder> holder(new TTCPClientHolder(currentClient()));
      PostMessageWithUserDataIntf(notifyWindow_, WM_INDY_STREAMING_ENDED, POSTED_WPARAM_INTERFACE,
                                  holder);
    }
    isStreaming_ = false;
  } catch (Exception& e) {
    // The handler may clear raiseIt to swallow the error. If the handler itself raises, its
    // exception replaces the original.
    bool raiseIt = true;
    try {
      owner_->doBgException(&e, raiseIt);
    } catch (...) {
      fatal = std::current_exception();
    }
    if (raiseIt && !fatal) fatal = std::current_exception();
  } catch (...) {
    fatal = std::current_exception();
  }
  finish();
  if (fatal) std::rethrow_exception(fatal);
}

bool TIndyStreamingClientThread::runConnections() {
  bool firstAttempt = true;
  while (!Terminated()) {
    // The delay is slept off in steps of 50 ms so that a stop is noticed soon: a delay of 120 goes
    // 120, 70, 20, 0 in three sleeps.
    while (owner_->reconnectDelayMs_.load() > 0) {
      if (Terminated()) return false;
      Sleep(INDY_RECONNECT_DELAY_STEP_MS);
      int32_t delay = owner_->reconnectDelayMs_.load();
      // The exchange succeeds only if the delay is still the value read. When restartStreaming
      // stores a new one in between, delay is reloaded and the step is taken from the new value,
      // so the restart's delay is not overwritten.
      while (!owner_->reconnectDelayMs_.compare_exchange_weak(
          delay, std::max(0, delay - INDY_RECONNECT_DELAY_STEP_MS))) {
      }
    }
    const std::shared_ptr<TBlockingSocket> http = firstAttempt ? currentClient() : freshClient();
    firstAttempt = false;
    streamOneConnection(http);
  }
  return true;
}

void TIndyStreamingClientThread::streamOneConnection(const std::shared_ptr<TBlockingSocket>& http) {
  opState_ = INDY_OP_STATE_SETTING_UP;
  // A stop that comes during the setup closes its connect: what that connect then raises or
  // leaves unconnected is the stop's own doing, and the thread ends as after any stop.
  try {
    owner_->OnBgStreamSetup(owner_, http);
  } catch (const ESocketException&) {
    if (Terminated()) return;
    throw;
  }
  // After a stop, an unconnected client is no error. Otherwise the exception below leaves
  // runConnections too: a failed connection attempt ends the thread, unlike a quiet drop during
  // streaming.
  if (!http->Connected() && Terminated()) return;
  if (!http->Connected())
    throw EConnectionAttemptFailed(
        "(TIndyStreamingClientThread.Execute) Connection attempt failed for component: " +
        owner_->Name());
  connectionStreams(http);
  try {
    while (!Terminated() && http->Connected()) {
      owner_->OnBgStreaming(owner_, http);
      Sleep(0);
    }
  } catch (const ESocketException& e) {
    const char* text = quietEndText(e.ErrorCode);
    if (!text) throw;
    if constexpr (INDY_STREAMING_TRACE) OutputDebugString(text + owner_->Name());
    isStreaming_ = false;
    http->Close();  // our end goes too; the next connection gets a client of its own
  }
}

void TIndyStreamingClientThread::connectionStreams(const std::shared_ptr<TBlockingSocket>& http) {
  isStreaming_ = true;
  opState_ = INDY_OP_STATE_STREAMING;  // before the reports: who hears of the start sees it
  // Only the thread's first connection answers the start requester and posts the begun message;
  // later ones answer the restart requester, if there is one.
  if (isFirstConnection_) {
    owner_->streamingBegun_ = true;  // the start time-out no longer applies
    const IPtr<ITinySocketEasyInterface> requester = owner_->getRequester(owner_->startRequester_);
    if (requester)
      owner_->sendSimpleResult(
          requester,
          simpleResult("Streaming has begun for the component named: " + owner_->Name()));
    IPtr<ITCPClientHolder> holder(new TTCPClientHolder(http));
    PostMessageWithUserDataIntf(notifyWindow_, WM_INDY_STREAMING_BEGUN, POSTED_WPARAM_INTERFACE,
                                holder);
  } else {
    const IPtr<ITinySocketEasyInterface> requester =
        owner_->getRequester(owner_->restartRequester_);
    if (requester)
      owner_->sendSimpleResult(
          requester,
          simpleResult("Streaming has re-initiated for the component named: " + owner_->Name()));
  }
  isFirstConnection_ = false;
}

void TIndyStreamingClientThread::finish() {
  std::shared_ptr<TBlockingSocket> http;
  {
    // Taking http_ out under the lock means a Close from another thread finds nothing afterwards.
    // clientLock_ is released before takeStopRequester takes threadLock_, since the component
    // takes the two in the opposite order when it calls Close with threadLock_ held.
    std::lock_guard lk(clientLock_);
    http = std::move(http_);
  }
  if (http) http->Close();
  opState_ = INDY_OP_STATE_COMPLETED;
  try {
    const IPtr<ITinySocketEasyInterface> requester = owner_->takeStopRequester();
    if (requester)
      owner_->sendSimpleResult(
          requester,
          simpleResult("Streaming has ended for the component named: " + owner_->Name()));
  } catch (const Exception& e) {
    postComponentErrorMessage(e.Message, owner_->Name());
  }
  owner_->threadEnded(this);
}

// ---- the component ----

TIndyStreamingClient::TIndyStreamingClient(TComponent* AOwner)
    : TTCCEClientIndyCompExtended(AOwner) {
  TCCEClientIndyComp::OnBgException = [this](TObject* Sender, bool background, Exception* E,
                                             bool& raiseIt) {
    OurBgExceptionRedirect(Sender, background, E, raiseIt);
  };
}

TIndyStreamingClient::~TIndyStreamingClient() { stopAllThreads(); }

void TIndyStreamingClient::OurBgExceptionRedirect(TObject* Sender, bool bIsBackgroundThread,
                                                  Exception* E, bool& bRaiseException) {
  if (Sender != this)
    throw Exception("(TIndyStreamingClient.OurBgExceptionRedirect) The sender is not us.");
  if (OnBgException) OnBgException(this, bIsBackgroundThread, E, bRaiseException);
}

IPtr<ITinySocketEasyInterface> TIndyStreamingClient::getRequester(
    const IPtr<ITinySocketEasyInterface>& which) {
  // The parameter refers to a member such as startRequester_, so it is read only here, under the
  // lock, and the caller gets a counted reference of its own.
  std::lock_guard lk(threadLock_);
  return which;
}

IPtr<ITinySocketEasyInterface> TIndyStreamingClient::takeStopRequester() {
  std::lock_guard lk(threadLock_);
  // Taking the requester out empties the field, so a thread that ends later does not answer the
  // same request again.
  return std::exchange(stopRequester_, nullptr);
}

TIndyStreamingClientThread* TIndyStreamingClient::runningThread() {
  std::lock_guard lk(threadLock_);
  return thread_.get();
}

TIndyStreamingClientThread* TIndyStreamingClient::callingThread() {
  const DWORD me = GetCurrentThreadId();
  std::lock_guard lk(threadLock_);
  if (thread_ && thread_->ThreadID() == me) return thread_.get();
  for (const auto& thread : retired_)
    if (thread->ThreadID() == me) return thread.get();
  return nullptr;
}

TIndyStreamingClientThread* TIndyStreamingClient::requireThread(const char* operation) {
  TIndyStreamingClientThread* thread = runningThread();
  if (thread && !thread->Terminated()) return thread;
  // The streaming handler asks on the thread itself, which a stop may have told to end while
  // the handler was at work: it still answers for its own thread.
  if (TIndyStreamingClientThread* own = callingThread()) return own;
  throw Exception(std::string("(TIndyStreamingClient.") + operation +
                  ") The client thread is not assigned or is terminated.");
}

void TIndyStreamingClient::threadEnded(TIndyStreamingClientThread* thread) {
  std::lock_guard lk(threadLock_);
  // After a stop or a replacement the thread is already in retired_ and nothing moves. The thread
  // only changes lists here; it is still running its own code, so freeing it is left to the
  // component.
  if (thread_.get() == thread) retired_.push_back(std::move(thread_));
}

void TIndyStreamingClient::reapEndedThreads() {
  std::vector<std::unique_ptr<TIndyStreamingClientThread>> ended;
  {
    std::lock_guard lk(threadLock_);
    for (auto it = retired_.begin(); it != retired_.end();) {
      if ((*it)->Finished()) {
        ended.push_back(std::move(*it));
        it = retired_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& thread : ended) thread->WaitFor();
}

void TIndyStreamingClient::retireRunningThread() {
  std::lock_guard lk(threadLock_);
  if (!thread_) return;
  // Terminate has to come before Close: the thread takes a closed connection as a drop and would
  // connect again if it were not yet told to end.
  thread_->Terminate();
  thread_->Close();
  retired_.push_back(std::move(thread_));
}

void TIndyStreamingClient::stopAllThreads() {
  // The threads stay among the retired until they have ended: a handler still at work on one
  // finds its own thread there (callingThread).
  std::vector<TIndyStreamingClientThread*> all;
  {
    std::lock_guard lk(threadLock_);
    if (thread_) retired_.push_back(std::move(thread_));
    for (const auto& thread : retired_) all.push_back(thread.get());
  }
  for (TIndyStreamingClientThread* thread : all) {
    thread->Terminate();
    thread->Close();
  }
  // Wakes a streaming handler that waits on something other than its socket, as a derived class
  // may arrange. It comes after the closes, so the woken thread sees them.
  wakeThread();
  // The waits run without threadLock_, because an ending thread needs it in takeStopRequester and
  // threadEnded; holding it here would deadlock.
  for (TIndyStreamingClientThread* thread : all) thread->WaitFor();
  std::vector<std::unique_ptr<TIndyStreamingClientThread>> ended;
  {
    std::lock_guard lk(threadLock_);
    ended.swap(retired_);
  }
}

void TIndyStreamingClient::startStreaming(const IPtr<ITinySocketEasyInterface>& requester) {
  if (!OnBgStreamSetup)
    throw Exception(
        "(TIndyStreamingClient.startStreaming) The stream setup event handler is unassigned.");
  if (!OnBgStreaming)
    throw Exception(
        "(TIndyStreamingClient.startStreaming) The streaming event handler is unassigned.");
  if (!requester)
    throw Exception(
        "(TIndyStreamingClient.startStreaming) The easy tiny socket memo interface object is "
        "unassigned.");
  reapEndedThreads();
  stopRequested_ = false;
  // Cleared before the time-out manager starts, since onStartTimeOut would take a true left from
  // the last session as proof that this one had begun.
  streamingBegun_ = false;
  {
    std::lock_guard lk(threadLock_);
    startRequester_ = requester;
  }
  if (timeOutSeconds() < 1) setTimeOutSeconds(INDY_DEFAULT_TIME_OUT_SECONDS);
  if (TTimeOutManager* manager = timeOutManager()) {
    manager->onTimeOut = [this](TObject* Sender) { onStartTimeOut(Sender); };
    manager->start();
  }
  // Made suspended and started only after thread_ holds it, so a handler that asks for the video
  // adjustments finds its thread through requireThread.
  auto thread = std::make_unique<TIndyStreamingClientThread>(this, getMsgWinHandle());
  TIndyStreamingClientThread* started = thread.get();
  {
    std::lock_guard lk(threadLock_);
    if (thread_) retired_.push_back(std::move(thread_));  // a running thread runs on
    thread_ = std::move(thread);
  }
  started->Start();
}

void TIndyStreamingClient::onStartTimeOut(TObject* Sender) {
  // doWndProc stops the manager when the begun message arrives; this catches a time-out that fires
  // before the message is handled.
  if (streamingBegun_) {
    if (TTimeOutManager* manager = timeOutManager()) manager->stop();
    return;
  }
  ourOnTimeOut_disconnect(Sender);
}

void TIndyStreamingClient::stopStreaming(const IPtr<ITinySocketEasyInterface>& requester) {
  if (!requester)
    throw Exception(
        "(TIndyStreamingClient.stopStreaming) The tiny easy socket interface is not assigned.");
  {
    // Stored before the thread is told to end, because finish takes it from there to send the
    // final report.
    std::lock_guard lk(threadLock_);
    stopRequester_ = requester;
  }
  reapEndedThreads();
  if (!runningThread()) {
    {
      // With no thread left to answer, the field is emptied and the requester is answered
      // directly.
      std::lock_guard lk(threadLock_);
      stopRequester_.reset();
    }
    requester->sendSimpleResult(simpleResult("Streaming is not in progress.  Nothing to stop."));
    return;
  }
  stopRequested_ = true;
  if (TTimeOutManager* manager = timeOutManager()) manager->stop();
  // Told to end and its connection closed before it is woken: a thread that wakes finds both.
  retireRunningThread();
  wakeThread();
}

void TIndyStreamingClient::restartStreaming(const IPtr<ITinySocketEasyInterface>& requester,
                                            int32_t delayMs) {
  {
    std::lock_guard lk(threadLock_);
    restartRequester_ = requester;
  }
  // Set before the close, so that the thread finds the delay when the drop brings it back to
  // runConnections. With no thread running, the value stays for the next one.
  reconnectDelayMs_ = delayMs;
  {
    std::lock_guard lk(threadLock_);
    if (thread_) thread_->Close();
  }
  wakeThread();
}

void TIndyStreamingClient::disconnect() {
  {
    std::lock_guard lk(threadLock_);
    // Without Terminate this is only a drop: the thread connects again, after whatever remains of
    // a reconnect delay.
    if (thread_) thread_->Close();
  }
  wakeThread();
}

void TIndyStreamingClient::clearSession() {
  TTCCEClientIndyCompExtended::clearSession();
  std::lock_guard lk(threadLock_);
  startRequester_.reset();
  stopRequester_.reset();
  restartRequester_.reset();
}

std::string TIndyStreamingClient::getOpStateAsString() {
  std::lock_guard lk(threadLock_);
  if (!thread_) return "(none)";
  // The completed state shows only briefly: once threadEnded has moved the thread out, the answer
  // is "(none)".
  switch (thread_->opState()) {
    case INDY_OP_STATE_WAITING_FOR_CONNECTION: return "waiting for connection";
    case INDY_OP_STATE_SETTING_UP: return "setting up streaming session";
    case INDY_OP_STATE_STREAMING: return "streaming";
    case INDY_OP_STATE_COMPLETED: return "completed";
    default: throw Exception("(TIndyStreamingClient.getOpStateAsString) Invalid operation state.");
  }
}

bool TIndyStreamingClient::isStreaming() {
  std::lock_guard lk(threadLock_);
  return thread_ && !thread_->Terminated() && thread_->isStreaming();
}

bool TIndyStreamingClient::getVideoAdjustments_adjust() {
  // The adjustments live in the thread object, so they begin at false and 0 again with each
  // startStreaming.
  return requireThread("getVideoAdjustments_adjust")->getAdjust();
}
void TIndyStreamingClient::setVideoAdjustments_adjust(bool value) {
  requireThread("setVideoAdjustments_adjust")->setAdjust(value);
}
int32_t TIndyStreamingClient::getVideoAdjustments_contrastAsInt() {
  return requireThread("getVideoAdjustments_contrastAsInt")->getContrast();
}
void TIndyStreamingClient::setVideoAdjustments_contrastAsInt(int32_t value) {
  requireThread("setVideoAdjustments_contrastAsInt")->setContrast(value);
}
int32_t TIndyStreamingClient::getVideoAdjustments_brightnessBoost() {
  return requireThread("getVideoAdjustments_brightnessBoost")->getBrightnessBoost();
}
void TIndyStreamingClient::setVideoAdjustments_brightnessBoost(int32_t value) {
  requireThread("setVideoAdjustments_brightnessBoost")->setBrightnessBoost(value);
}

bool TIndyStreamingClient::doWndProc(TMessage& message) {
  if (message.Msg == WM_INDY_STREAMING_BEGUN || message.Msg == WM_INDY_STREAMING_ENDED) {
    IPtr<IPostMessageUserData> holder;
    parsePostedMessageData(message, message.Msg, holder);  // the reference is ours now
    // The flag is tested as well because a begun message from an earlier thread may arrive after a
    // new start has cleared it, and must not end the new start's time-out.
    if (message.Msg == WM_INDY_STREAMING_BEGUN && streamingBegun_)
      if (TTimeOutManager* manager = timeOutManager()) manager->stop();
    return false;
  }
  return TTCCEClientIndyCompExtended::doWndProc(message);
}
