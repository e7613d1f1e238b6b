/*
 * Turns what one socket reports into results for the machine's current run. Most handlers first
 * pass a nonzero error code to the error path, which may leave by exception, and then post the
 * event to the live request step. So an error that is raised produces no result, while one that
 * the active step handles, or that the exception hook absorbs, still reaches the run with its
 * code. State changes skip the error path, and background exceptions take a path of their own that
 * posts nothing. The active step decides about raising, the live request step about posting.
 */
#include "requests/vsi_state_machine_for_socket.h"

#include "foundation/text/vocabulary.h"
#include "requests/state_machine_for_sockets_error.h"
#include "rtl/sysutils.h"
#include "transport/socket_error_texts.h"
#include "transport/socket_event_result.h"

TVSI_StateMachineForSocket::TVSI_StateMachineForSocket(TComponent* AOwner)
    : TVSI_StateMachine(AOwner),
      socket_(std::make_unique<TWSocketExtendedControl>()),
      receiveBuffer_(newReceiveBufferForClientSocket(STATE_MACHINE_SOCKET_RECEIVE_BUFFER_SIZE)) {
  socket_->isRaisingExceptions = true;
  socket_->OnSessionConnected = EventOf(this, &TVSI_StateMachineForSocket::ourOnSessionConnected);
  socket_->OnSessionClosed = EventOf(this, &TVSI_StateMachineForSocket::ourOnSessionClosed);
  socket_->OnDataAvailable = EventOf(this, &TVSI_StateMachineForSocket::ourOnDataAvailable);
  socket_->OnDataSent = EventOf(this, &TVSI_StateMachineForSocket::ourOnDataSent);
  socket_->OnDnsLookupDone = EventOf(this, &TVSI_StateMachineForSocket::ourOnDNSLookupDone);
  socket_->OnChangeState = EventOf(this, &TVSI_StateMachineForSocket::ourOnChangeState);
  socket_->OnError = EventOf(this, &TVSI_StateMachineForSocket::ourOnError);
  socket_->OnBgException = EventOf(this, &TVSI_StateMachineForSocket::ourOnBgException);
}

TVSI_StateMachineForSocket::~TVSI_StateMachineForSocket() = default;

void TVSI_StateMachineForSocket::Loaded() {
  TVSI_StateMachine::Loaded();
  // A name the socket already has is kept; only an empty one is derived, so a machine named "sm1"
  // gives "sm1_socket".
  if (socket_->Name.empty()) socket_->Name = Name() + "_socket";
}

void TVSI_StateMachineForSocket::setMemoLog(TCustomMemo* memo) {
  TVSI_StateMachine::setMemoLog(memo);
  socketMemo_ = memo;
  // The socket holds the memo's Lines, not the memo. This request makes the memo's destruction
  // reach Notification even when another component owns it, so that the pointer can be dropped in
  // time.
  if (memo) memo->FreeNotification(this);
  socket_->memoLog = memo ? memo->Lines() : nullptr;
}

void TVSI_StateMachineForSocket::Notification(TComponent* AComponent, TOperation Operation) {
  TVSI_StateMachine::Notification(AComponent, Operation);
  // Only the current memo counts: after a switch to another memo, the removal of the earlier one
  // leaves the socket's log alone.
  if (Operation == opRemove && AComponent && AComponent == socketMemo_) {
    socketMemo_ = nullptr;
    if (socket_) socket_->memoLog = nullptr;
  }
}

void TVSI_StateMachineForSocket::finalize(bool bFailureNotification) {
  TVSI_StateMachine::finalize(bFailureNotification);
  socket_->Abort();
  // Bytes of the aborted connection are no part of the next run's.
  receiveBuffer_->clear();
}

// ---------------- socket errors ----------------

TVSI_StateMachineStep* TVSI_StateMachineForSocket::stepNotHandlingSocketErrors() const {
  // nullptr covers two cases, no active step and a step that handles socket errors itself; both
  // callers then return without raising.
  TVSI_StateMachineStep* step = activeStep();
  return step && !step->isSocketErrorHandledByStep ? step : nullptr;
}

void TVSI_StateMachineForSocket::handleSocketError(const std::string& eventName, int32_t errorCode,
                                                   const std::string& message) {
  TVSI_StateMachineStep* step = stepNotHandlingSocketErrors();
  if (!step) return;
  const std::string text = "Socket error occurred for the state machine named: " + Name() + CRLF +
                           "    Active step name and description: " + step->Name() + ", " +
                           step->about() + CRLF + CRLF +
                           "Error code and message: " + IntToStr(errorCode) + ", " + message;
  IPtr<TStateMachineForSocketsErrorDetail> detail(
      new TStateMachineForSocketsErrorDetail(this, uint16_t(errorCode), message, eventName));
  EStateMachineForSockets error(text, detail);
  bool bRaise = true;
  // The hook receives the finished EStateMachineForSockets with bRaise preset to true, so a hook
  // that does nothing lets it be raised. Setting it to false returns normally, and the caller goes
  // on to post the result.
  OnBgException(error, bRaise);
  if (bRaise) error.Raise();
}

void TVSI_StateMachineForSocket::raiseSocketErrorIfNotHandledByStep(const std::string& eventName,
                                                                    const Exception* E) {
  // Checked before the step, so a missing exception is reported even when the active step handles
  // socket errors.
  if (!E)
    throw Exception(
        "(TVSI_StateMachineForSocket.raiseSocketErrorIfNotHandledByStep) The exception object is "
        "unassigned.");
  TVSI_StateMachineStep* step = stepNotHandlingSocketErrors();
  if (!step) return;
  bool bRaise = true;
  // Here the hook sees the socket's original exception; the EStateMachineForSockets is built only
  // once it is certain to be raised.
  OnBgException(*E, bRaise);
  if (!bRaise) return;
  // A background exception brings no socket error code, hence 0 and "(none)"; its class name and
  // message go into the text below.
  IPtr<TStateMachineForSocketsErrorDetail> detail(
      new TStateMachineForSocketsErrorDetail(this, 0, "(none)", eventName));
  EStateMachineForSockets error(E, detail);
  error.Message =
      "Background Exception occurred raised by socket for the state machine named: " + Name() +
      CRLF + "    Active step name and description: " + step->Name() + ", " + step->about() + CRLF +
      CRLF + "Exception class name and error message: " + E->ClassName() + ", " + E->Message;
  error.Raise();
}

// ---------------- results ----------------

IPtr<IRQS2_StateMachine> TVSI_StateMachineForSocket::liveRunStep() const {
  IPtr<IRQS2_StateMachine> step = getIntfRequestStep();
  // A deleted step counts as no run. Only the local reference is cleared, not the one the machine
  // holds.
  if (step && step->getIsDeleted()) step.reset();
  return step;
}

void TVSI_StateMachineForSocket::postSocketEventResult(
    uint8_t eventKind, int32_t errorCode, const IPtr<IReceiveBufferForClientSocket>& receiveBuffer,
    uint8_t oldState, uint8_t newState) {
  IPtr<IRQS2_StateMachine> step = liveRunStep();
  if (!step) return;
  step->sendResult(IPtr<IPostMessageUserData>(new TSocketEventResult(
      socket_.get(), errorCode, eventKind, receiveBuffer, oldState, newState)));
}

// ---------------- the socket's events ----------------

void TVSI_StateMachineForSocket::socketEvent(const char* eventName, uint8_t eventKind,
                                             WORD ErrCode) {
  // Must precede the post: with code 10061 and a step that leaves errors to the machine, the
  // exception skips the next line unless the hook absorbs it; with a step that handles errors, the
  // result carries 10061.
  if (ErrCode != 0) handleSocketError(eventName, ErrCode, socketErrorToString(ErrCode));
  postSocketEventResult(eventKind, ErrCode);
}

void TVSI_StateMachineForSocket::ourOnSessionConnected(TWSocket*, WORD ErrCode) {
  socketEvent("ourOnSessionConnected", SOCKET_EVENT_SESSION_CONNECTED, ErrCode);
}

void TVSI_StateMachineForSocket::ourOnSessionClosed(TWSocket*, WORD ErrCode) {
  socketEvent("ourOnSessionClosed", SOCKET_EVENT_SESSION_CLOSED, ErrCode);
}

void TVSI_StateMachineForSocket::ourOnDataAvailable(TWSocket*, WORD ErrCode) {
  if (ErrCode != 0) handleSocketError("ourOnDataAvailable", ErrCode, socketErrorToString(ErrCode));
  // Reading comes first because the byte count decides: zero or a negative count posts nothing.
  // The result is given the machine's one receive buffer, not a new one for each event.
  if (receiveBuffer_->getBytesFromSocket(socket_.get()) > 0)
    postSocketEventResult(SOCKET_EVENT_DATA_AVAILABLE, ErrCode, receiveBuffer_);
}

void TVSI_StateMachineForSocket::ourOnDataSent(TWSocket*, WORD ErrCode) {
  socketEvent("ourOnDataSent", SOCKET_EVENT_DATA_SENT, ErrCode);
}

void TVSI_StateMachineForSocket::ourOnDNSLookupDone(TWSocket*, WORD ErrCode) {
  socketEvent("ourOnDNSLookupDone", SOCKET_EVENT_DNS_LOOKUP_DONE, ErrCode);
}

void TVSI_StateMachineForSocket::ourOnChangeState(TWSocket*, TSocketState OldState,
                                                  TSocketState NewState) {
  // The only event that fills in the two states; in other results they stay at their default 0 and
  // say nothing about the socket.
  postSocketEventResult(SOCKET_EVENT_CHANGE_STATE, 0, nullptr, uint8_t(OldState),
                        uint8_t(NewState));
}

void TVSI_StateMachineForSocket::ourOnError(TWSocket*) {
  // Outside a run this returns before the error path, so nothing is raised here even if a step is
  // active.
  if (!liveRunStep()) return;
  // Read once, so that the exception and the result report the same code.
  const int32_t code = socket_->LastError();
  handleSocketError("ourOnError", code, socket_->LastErrorText());
  postSocketEventResult(SOCKET_EVENT_ERROR, code);
}

void TVSI_StateMachineForSocket::ourOnBgException(TWSocket*, const Exception& E, bool& CanClose) {
  // Raised on, the socket may close; handled, it stays as it is.
  CanClose = true;
  // Returns normally when no step is active, the step handles socket errors or the hook cleared
  // bRaise; otherwise the exception leaves with CanClose still true.
  raiseSocketErrorIfNotHandledByStep("ourOnBgException", &E);
  CanClose = false;
}
