/*
 * Adds bookkeeping, checks and a worker-thread path to the layer's socket. Outgoing bytes end in
 * packSend, either directly or, in multi-threaded mode, by way of a posted request that the worker
 * passes to sendRequest; incoming bytes pass through noteReceive. Both feed moving averages, from
 * which getStatistics builds its record. The connection type has to be set before the first state
 * change, which Connect and Listen take care of. State-changed objects made for the socket are
 * kept until its destructor marks them invalid.
 */
#include "transport/socket_client_deluxe.h"

#include "foundation/logs/component_log.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "plat/sync.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// bytesPerSecond relies on this window being exactly one second: with another length its sum would
// have to be divided by the seconds.
constexpr int32_t RATE_DURATION_MS = 1000;
constexpr int32_t RATE_INITIAL_CAPACITY = 100;
constexpr DWORD WORKER_STOP_WAIT_MS = 3000;

// The throughput figures must never fail a send or a receive: a window that cannot take the
// value (more than it can hold within its duration) starts again with it.
void recordRate(TDurationBasedMovAvg& rate, int bytes, TDateTime when) {
  try {
    rate.addValue(double(bytes), when, true);
  } catch (const Exception&) {
    rate = TDurationBasedMovAvg(RATE_DURATION_MS, RATE_INITIAL_CAPACITY);
    rate.addValue(double(bytes), when, true);
  }
}

// Bytes per second over the window: the sum of the byte counts it holds.
double bytesPerSecond(const TDurationBasedMovAvg& rate) {
  // Average times count gives back the sum. Sends of 100, 200 and 300 bytes in the window average
  // 200, and 200 * 3 = 600 bytes per second.
  return rate.getMovingAverage() * rate.count();
}

std::string logName(const TWSocketComponent& socket) {
  return socket.Name.empty() ? socket.ClassName() : socket.Name;
}

}  // namespace

TWSocketClientDeluxe::TWSocketClientDeluxe()
    : sendRate_(RATE_DURATION_MS, RATE_INITIAL_CAPACITY),
      receiveRate_(RATE_DURATION_MS, RATE_INITIAL_CAPACITY) {
  // Manual-reset and not signalled at first: once the worker sets it, it stays set until
  // ResetEvent. The unique ID in the name keeps the events of different sockets apart.
  stopEvent_ = CreateEvent(nullptr, TRUE, FALSE, (uniqueID() + "_event").c_str());
}

TWSocketClientDeluxe::~TWSocketClientDeluxe() {
  OutputDebugString("CLIENT SOCKET DELUXE WITH ID(" + uniqueID() +
                    ") is being destroyed.  Name: " + Name);
  // Others may still hold these objects after the socket is gone, so each is told that its socket
  // reference is no longer valid.
  for (const IPtr<IInterface>& item : stateChangedObjects_) {
    IPtr<ISocketStateChanged> stateChanged;
    if (Supports<ISocketStateChanged>(item.get(), stateChanged))
      stateChanged->setIsSocketReferenceValid(false);
    else  // a destructor must not raise: the error is written instead
      OutputDebugString(
          "(TWSocketClientDeluxe.Destroy) The socket state changed interface collection contained "
          "an item "
          "that did not support ISocketStateChanged.");
  }
  stateChangedObjects_.clear();
  if (multiThreaded) stopWorkerThread();
  // Closed only after stopWorkerThread, which waits on this handle.
  if (stopEvent_) CloseHandle(stopEvent_);
}

void TWSocketClientDeluxe::stopWorkerThread() {
  // Runs inside the destructor, so an Exception is written to the debug output instead of leaving
  // it.
  try {
    // Reset before WM_QUIT is posted, since a signal left from earlier would end the wait at once.
    ResetEvent(stopEvent_);
    PostThreadMessage(workerThreadID, WM_QUIT, 0, 0);
    if (WaitForSingleObject(stopEvent_, WORKER_STOP_WAIT_MS) == WAIT_OBJECT_0)
      postComponentErrorMessage(
          "(TWSocketClientDeluxe.Destroy) The worker thread exited successfully for socket "
          "component named: " +
              Name,
          logName(*this));
    else
      postComponentErrorMessage(
          "(TWSocketClientDeluxe.Destroy) The worker thread did not exit propertly for socket "
          "component named: " +
              Name,
          logName(*this));
  } catch (const Exception& e) {
    OutputDebugString("(TWSocketClientDeluxe.Destroy) " + e.Message);
  }
}

void TWSocketClientDeluxe::Connect() {
  // Set before the layer's call, because a state change during it reaches TriggerChangeState,
  // which raises while the type is sdctNotSet.
  connectionType_ = sdctOutgoing;
  TWSocketComponent::Connect();
}

void TWSocketClientDeluxe::Listen() {
  connectionType_ = sdctListening;
  TWSocketComponent::Listen();
}

// The common end of the send paths. Only a positive result changes the figures; zero or a negative
// result goes back unchanged, and the caller decides whether it is an error.
int TWSocketClientDeluxe::packSend(const void* data, int len) {
  const int sent = TWSocket::Send(data, len);
  if (sent > 0) {
    const TDateTime now = Now();
    recordRate(sendRate_, sent, now);
    ++sendOperations_;
    lastSendTime_ = now;
  }
  return sent;
}

int TWSocketClientDeluxe::Send(const void* data, int len) {
  if (State() != wsConnected) return 0;
  if (!data) throw Exception("(TWSocketClientDeluxe.Send) Pointer is unassigned.");
  if (len <= 0) throw Exception("(TWSocketClientDeluxe.Send) Length is zero or less.");
  if (multiThreaded) {
    IPtr<IClientSocketSendDataRequest> request(new TClientSocketSendDataRequest(data, len));
    // Returning len means that the bytes were handed over, not that they were sent. The send
    // figures change later, when the worker's sendRequest reaches packSend.
    PostThreadMessageWithUserDataIntf(workerThreadID, WM_SOCKET_SEND_DATA_REQUEST,
                                      POSTED_WPARAM_INTERFACE, request);
    return len;
  }
  const int sent = packSend(data, len);
  if (sent < 0) throw Exception("(TWSocketClientDeluxe.Send) Send attempt failed with an error.");
  if (sent == 0)
    throw Exception("(TWSocketClientDeluxe.Send) Send attempt failed, zero bytes were sent.");
  return sent;
}

// Unlike Send, this looks at neither State() nor multiThreaded: the bytes go to packSend on the
// calling thread.
int TWSocketClientDeluxe::SendStr(const std::string& text) {
  if (text.empty()) throw Exception("(TWSocketClientDeluxe.SendStr) The string to send is empty.");
  const int sent = packSend(text.data(), int(text.size()));
  if (sent < 0)
    throw Exception("(TWSocketClientDeluxe.SendStr) Send attempt failed with an error.");
  if (sent == 0)
    throw Exception("(TWSocketClientDeluxe.SendStr) Send attempt failed, zero bytes were sent.");
  return sent;
}

int TWSocketClientDeluxe::sendRequest(const IPtr<IClientSocketSendDataRequest>& request) {
  if (!request)
    throw Exception("(TWSocketClientDeluxe.sendRequest) The send request is unassigned.");
  // A failed send does not raise here, so the worker has to check for a result of zero or less.
  return packSend(request->getData(), request->getLength());
}

void TWSocketClientDeluxe::noteReceive(int bytes) {
  const TDateTime now = Now();
  // Counts calls that failed or brought nothing too, while the rate and the time of last receipt
  // change only when bytes arrived.
  ++receiveCalls_;
  if (bytes > 0) {
    recordRate(receiveRate_, bytes, now);
    lastReceiveTime_ = now;
  }
}

int TWSocketClientDeluxe::Receive(void* buf, int len) {
  const int received = TWSocket::Receive(buf, len);
  noteReceive(received);
  return received;
}

std::string TWSocketClientDeluxe::ReceiveStr() {
  std::string text = TWSocket::ReceiveStr();
  noteReceive(int(text.size()));
  return text;
}

void TWSocketClientDeluxe::getStatistics(TClientSocketDeluxeStatisticsRec& statistics) {
  statistics.name = Name;
  statistics.socketID = uniqueID();
  statistics.state = State();
  statistics.bufferedByteCountToSend = int64_t(BufferedByteCount());
  statistics.avgSendThroughput = bytesPerSecond(sendRate_);
  statistics.pendingByteCountToReceive = RcvdCount();
  statistics.avgReceiveThroughput = bytesPerSecond(receiveRate_);
  // Both times are 0 until a first transfer has moved bytes.
  statistics.timeOfLastSend = lastSendTime_;
  statistics.timeOfLastReceipt = lastReceiveTime_;
  statistics.numSendOperations = sendOperations_;
  statistics.numReceiveCalls = receiveCalls_;
}

void TWSocketClientDeluxe::addStateChangedObject(const IPtr<IInterface>& stateChanged) {
  // The reference is held until the destructor, so the object lives at least as long as the
  // socket. Its type is checked only there.
  stateChangedObjects_.push_back(stateChanged);
}

void TWSocketClientDeluxe::TriggerChangeState(TSocketState oldState, TSocketState newState) {
  // The layer goes first, so its handling of the change is complete even when the check below
  // raises.
  TWSocketComponent::TriggerChangeState(oldState, newState);
  if (connectionType_ == sdctNotSet)
    throw Exception(
        "(TWSocketClientDeluxe.TriggerChangeState) The socket connection type has not been set "
        "yet.");
  if (connectionType_ == sdctListening && newState == wsConnected && !sessionConnectedFired_) {
    // Set before the trigger, so that a state change caused by a handler cannot fire the event a
    // second time.
    sessionConnectedFired_ = true;
    TriggerSessionConnected(0);
  }
}

void TWSocketClientDeluxe::TriggerSessionClosed(WORD error) {
  if (SOCKET_DELUXE_SESSION_CLOSED_DIAGNOSTICS) {
    const std::string name = logName(*this);
    postComponentDiagnosticMessage(
        Format("Triggering a session closed event: ErrCode(%d), Addr(%s), Port(%d), Proto(%s) from "
               "thread(%x)",
               {int(error), Addr, StrToIntDef(Port, 0), "tcp", unsigned(GetCurrentThreadId())}),
        name);
    // No call stack is available to the program.
    postComponentDiagnosticMessage(
        Format("(%s) STACK LIST: <stacklist>*Stack list is not available*</stacklist>.",
               {"TWSocketClientDeluxe.TriggerSessionClosed"}),
        name);
  }
  TWSocketComponent::TriggerSessionClosed(error);
}

void TWSocketClientDeluxe::TriggerDataSent(WORD error) {
  // Only events without an error count, but the layer is told of every one.
  if (error == 0) ++dataSentEvents_;
  TWSocketComponent::TriggerDataSent(error);
}

void TWSocketClientDeluxe::TriggerSessionAvailable(WORD error) {
  if (State() == wsListening) {
    // One connection per listen: the first connection replaces the listening descriptor.
    if (auto core = acceptCore()) {
      adoptAccepted(std::move(core));
      noteStateChange();
      return;
    }
  }
  TWSocketComponent::TriggerSessionAvailable(error);
}

std::string socketStateToString(int state) {
  static const char* const names[] = {
      "Invalid state", "Opened",    "Bound",     "Connecting", "(SOCKS) Connected",
      "Connected",     "Accepting", "Listening", "Closed"};
  // The index is the numeric socket state, for example 5 for "Connected" and 7 for "Listening". A
  // further state needs both a new name at its position and a higher bound here.
  if (state < 0 || state > 8) return "(Socket state could not be translated";
  return names[state];
}

TWSocketClientDeluxe* isSocketClientDeluxeOrDie(const std::string& callerName, TObject* sender) {
  (void)callerName;
  if (!sender) throw Exception("(isSocketClientDeluxeOrDie) The Sender object is unassigned.");
  auto* socket = dynamic_cast<TWSocketClientDeluxe*>(sender);
  if (!socket)
    throw Exception(
        "(isSocketClientDeluxeOrDie) The Sender object is not a TWSocketClientDeluxe object.");
  return socket;
}

IPtr<ISocketStateChanged> newSocketStateChanged(TWSocket* socket, uint16_t errorCode) {
  if (!socket) throw Exception("(newSocketStateChanged) The socket is unassigned.");
  // A socket of another class gets an empty ID and is not asked to keep the object.
  auto* deluxe = dynamic_cast<TWSocketClientDeluxe*>(socket);
  IPtr<ISocketStateChanged> stateChanged(new TSocketStateChanged(
      socket, socket->State(), errorCode, deluxe ? deluxe->uniqueID() : std::string()));
  if (deluxe) deluxe->addStateChangedObject(stateChanged);
  return stateChanged;
}

void closeAndFreeSocket(TWSocket*& socket, bool freeIt) {
  if (!socket) return;
  // Only a connected socket is closed explicitly; in another state, such as listening, it is left
  // as it is unless freeIt deletes it.
  if (socket->State() == wsConnected) socket->Close();
  if (freeIt) {
    TWSocket* gone = socket;
    // The caller's variable is cleared before the delete, so code that runs during the destructor
    // finds null there rather than a half-destroyed socket.
    socket = nullptr;
    delete gone;
  }
}
