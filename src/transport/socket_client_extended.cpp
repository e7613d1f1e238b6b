/*
 * Turns the events of one socket into owner-ready frames and logged errors. The constructor routes
 * the socket's events and a private timer into member handlers. A connection becomes Incoming or
 * Outgoing first, which starts the countdown, and only then may data arrive. Received bytes pass
 * through the accumulator into handleFrame, which uses remoteIdentity_ and refused_ to decide
 * whether a frame goes on to postFrame. Failures end in reportSocketError, which always raises, so
 * whatever a handler must do has to come before that call.
 */
#include "transport/socket_client_extended.h"

#include "foundation/logs/errors_log.h"
#include "foundation/messaging/application_closing.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/text/pipe_cipher.h"
#include "foundation/text/vocabulary.h"
#include "plat/messages.h"
#include "plat/port_tables.h"
#include "plat/timers.h"
#include "plat/windows.h"
#include "rtl/sysutils.h"
#include "transport/pipe_message_kinds.h"
#include "transport/received_frame.h"
#include "transport/socket_error_texts.h"
#include "transport/socket_server_extended.h"

namespace {

// Stands in the report when an event hands over a bare error code and no exception was caught.
constexpr const char* NO_EXCEPTION_CLASS = "(none)";
constexpr const char* DATA_AVAILABLE_CALLER = "TSocketClientExtended.fpSocketDataAvailable";
constexpr int32_t WSAEADDRNOTAVAIL_CODE = 10049;
constexpr UINT_PTR COUNTDOWN_TIMER_ID = 1;
constexpr UINT COUNTDOWN_INTERVAL_MS = 1000;

}  // namespace

std::string socketErrorReportText(TConnectionType connectionType, const std::string& address,
                                  const std::string& port,
                                  const TApplicationIdentityRec& remoteIdentity,
                                  const std::string& message, const std::string& exceptionClassName,
                                  int32_t errorCode) {
  std::string report =
      std::string(CRLF) + "Connection Type: " + connectionTypeToString(connectionType);
  // An Incoming connection shows its address only for code 10049; an Outgoing one shows it
  // whatever the code, 0 included.
  if (errorCode == WSAEADDRNOTAVAIL_CODE || connectionType == ctOutgoing)
    report += std::string(CRLF) + "    --> Addr:Port = " + address + ":" + port;
  report += std::string(CRLF) +
            "Remote Application ID: " + applicationIdentityToLabel(remoteIdentity) +
            " Socket error.  Details below." + CRLF + CRLF;
  report += "Exception class name (if any): " + exceptionClassName + CRLF;
  report += "Error Code: " + socketErrorToString(errorCode) + CRLF;
  report += "Error Message: " + message + CRLF;
  return report;
}

TSocketClientExtended::TSocketClientExtended()
    : resourceID_(createGUID()), cipher_(newPipeMessageCipher()) {
  // Identification is judged by applicationTemporaryID being non-empty, so the record must start
  // out cleared.
  initApplicationIdentity(remoteIdentity_);
  timerWindow_ = AllocateHWnd([this](TMessage& m) {
    if (m.Msg != WM_TIMER) {
      m.Result = DefWindowProc(timerWindow_, m.Msg, m.WParam, m.LParam);
      return;
    }
    // onTimer ends in a raise when the time is up. The exception is handed to the loop's handler
    // here so that it does not travel out through the window procedure.
    try {
      onTimer();
    } catch (...) {
      plat::HandleLoopException(std::current_exception());
    }
  });
  OnDataAvailable = [this](TWSocket*, WORD error) { fpSocketDataAvailable(error); };
  OnSessionClosed = [this](TWSocket*, WORD error) { fpSessionClosed(error); };
  OnSessionConnected = [this](TWSocket*, WORD error) { fpSessionConnected(error); };
  OnDataSent = [this](TWSocket*, WORD error) { fpDataSent(error); };
  OnDnsLookupDone = [this](TWSocket*, WORD error) { fpDnsLookupDone(error); };
  OnError = [this](TWSocket*) { fpError(); };
  OnBgException = [this](TWSocket*, const Exception& e, bool& canClose) {
    fpBgException(e, canClose);
  };
}

TSocketClientExtended::~TSocketClientExtended() {
  // The timer goes before its window, and both before the members, because the window's procedure
  // holds this object's pointer and would run onTimer on it.
  KillTimer(timerWindow_, COUNTDOWN_TIMER_ID);
  DeallocateHWnd(timerWindow_);
}

// Gives null when there is no server or it is of another class, so callers test the result before
// using it.
TSocketServerExtended* TSocketClientExtended::extendedServer() const {
  return dynamic_cast<TSocketServerExtended*>(Server());
}

void TSocketClientExtended::logLine(const std::string& text) {
  if (TSocketServerExtended* server = extendedServer()) server->logLine(this, text);
}

// Before identification the identity half is still the cleared record, and only resourceID_ tells
// connections apart.
void TSocketClientExtended::getExtendedResourceID(TExtendedResourceID& resourceID) const {
  setExtendedResourceIDIdentity(resourceID, remoteIdentity_);
  resourceID.resourceID = resourceID_;
}

void TSocketClientExtended::getProcessIDOfRemoteClient(TApplicationIdentityRec& identity) const {
  identity = remoteIdentity_;
}

void TSocketClientExtended::sendText(const std::string& text) { SendStr(text); }

void TSocketClientExtended::setTimerEnabled(bool enabled) {
  if (enabled)
    SetTimer(timerWindow_, COUNTDOWN_TIMER_ID, COUNTDOWN_INTERVAL_MS);
  else
    KillTimer(timerWindow_, COUNTDOWN_TIMER_ID);
}

// The count is the number of ticks let pass, not the tick that fails: with countdownStart at 5 the
// ticks take it 5, 4, 3, 2, 1, 0 and the sixth reports, after about six seconds. With 0 the first
// tick reports.
void TSocketClientExtended::startCountdown() {
  countdown_ = countdownStart;
  setTimerEnabled(true);
}

void TSocketClientExtended::stopCountdown() {
  setTimerEnabled(false);
  countdown_ = 0;
}

// Compares the peer's uid with this program's and keeps the answer for handleFrame. A failed
// lookup counts as a different user, so sameUser_ is true only on a positive match. remoteUid_ is
// then 0, which is also a real uid, and remoteUidKnown_ is what tells the two apart. A mismatch is
// only logged here; refusing the peer is left to the caller.
void TSocketClientExtended::checkRemoteUser() {
  uint32_t uid = 0;
  remoteUidKnown_ =
      plat::loopbackPeerUid(GetXAddr(), GetXPort(), GetPeerAddr(), GetPeerPort(), &uid);
  remoteUid_ = remoteUidKnown_ ? uid : 0;
  sameUser_ = remoteUidKnown_ && uid == plat::currentUid();
  if (sameUser_) return;
  const std::string who = remoteUidKnown_
                              ? "runs as another user (uid " + IntToStr(int64_t(uid)) + ")"
                              : "runs as a user that could not be found";
  const std::string text =
      "(TSocketClientExtended.fpSocketDataAvailable) The process connecting from " + GetPeerAddr() +
      ":" + IntToStr(int32_t(GetPeerPort())) + " " + who + "; this program runs as uid " +
      IntToStr(int64_t(plat::currentUid())) + ". Its connection will not be accepted.";
  if (TSocketServerExtended* server = extendedServer()) server->logError(text);
  logLine(text);
}

void TSocketClientExtended::StartConnection() {
  if (isApplicationClosing()) return;
  // Set ahead of any data event, because fpSocketDataAvailable raises while the type is ctNone,
  // and handleFrame checks the user only for ctIncoming.
  connectionType_ = ctIncoming;
  sendText(encodePipeMessage_applicationIdentityRequest(cipher_.get()));
  startCountdown();
}

void TSocketClientExtended::onTimer() {
  if (isApplicationClosing()) return;
  // A refused peer is identified too, yet must fall through to the count below, or its connection
  // would never time out.
  if (isIdentified() && !refused_) {
    stopCountdown();
    return;
  }
  if (countdown_ > 0) {
    --countdown_;
    return;
  }
  // The timer is stopped first because the report raises and does not return; left running, it
  // would report again a second later.
  setTimerEnabled(false);
  reportSocketError(
      "(TSocketClientExtended.onTimer) Remote Application failed to identify itself in the alloted "
      "time.",
      "", true, 0);
}

void TSocketClientExtended::postFrame(const IPtr<IPipeMessageHeaderHelper>& header,
                                      const std::string& body) {
  // The ID is built afresh for each frame, so the frame that identifies the peer already carries
  // the new identity: handleFrame fills remoteIdentity_ before it calls here.
  TExtendedResourceID resourceID;
  getExtendedResourceID(resourceID);
  TSocketServerExtended* server = extendedServer();
  IPtr<INewPipeMessageFromDataLink> frame(new TNewPipeMessageFromDataLink(
      server ? server->carrier() : IPtr<ITinySocketInterface>(), resourceID, header, body));
  if (onFrame)
    onFrame(frame);
  else
    PostMessageWithUserDataIntf(windowHandle, WM_NEW_PIPE_MESSAGE, POSTED_WPARAM_INTERFACE, frame);
}

// Works in two phases, split by isIdentified(). Once the peer is identified, frames are passed on
// or, for a refused peer, discarded. Before that, acceptFrameBeforeIdentification picks the frames
// that may pass and receives remoteIdentity_ to fill in.
void TSocketClientExtended::handleFrame(TPipeMessageRecord& record) {
  if (isIdentified()) {
    // A peer of another user: its identity went on to be refused; nothing after it does.
    if (refused_) return;
    if (onFrame || windowHandle != 0) postFrame(record.header, record.body);
    return;
  }
  if (!acceptFrameBeforeIdentification(cipher_.get(), connectionType_, record.header, record.body,
                                       remoteIdentity_))
    return;  // dropped without notice
  // Tested a second time because the call above may just have set the identity. This block
  // therefore runs once per connection, on the frame that completes identification; an accepted
  // frame that leaves the identity empty skips it and the countdown goes on.
  if (isIdentified()) {
    // Asked once, of the socket at the other end, before anything of the peer goes on.
    if (connectionType_ == ctIncoming) {
      checkRemoteUser();
      refused_ = !sameUser_;
    }
    // A refused peer keeps its countdown: it is dropped when it ends, unless closed before.
    if (!refused_) stopCountdown();
  }
  postFrame(record.header, record.body);
}

void TSocketClientExtended::fpSocketDataAvailable(WORD error) {
  if (isApplicationClosing()) return;
  if (connectionType_ == ctNone)
    throw Exception(
        "(TSocketClientExtended.fpSocketDataAvailable) Data received while the connection type "
        "still has not been established.");
  // Raises, so nothing is read from the socket after an event that came with an error.
  if (error != 0)
    reportSocketError("Error during data available event", NO_EXCEPTION_CLASS, true, error);
  // Both kinds of exception leave their text here, so that one report after the try block serves
  // them both.
  std::string failure;
  std::string failureClass;
  try {
    const std::string data = ReceiveStr();
    TDynamicPipeMessageRecordArray records;
    try {
      // One read may complete several frames, or none. The accumulator is a member, so it lasts
      // from one data event to the next, while records belongs to this event alone.
      accumulator_.accumulateData(DATA_AVAILABLE_CALLER, int32_t(data.size()), data, records);
    } catch (...) {
      // Frames cut before the bad one still go on; then the error is reported.
      for (auto& record : records) handleFrame(record);
      // Passes the accumulator's error to the outer handlers. Should handleFrame raise in the loop
      // above, that newer exception takes its place.
      throw;
    }
    for (auto& record : records) handleFrame(record);
    return;
  } catch (const Exception& e) {
    failure = e.Message;
    failureClass = e.ClassName();
  } catch (const std::exception& e) {
    failure = e.what();
    failureClass = "std::exception";
  }
  reportSocketError(failure, failureClass, true, 0);
}

void TSocketClientExtended::fpSessionClosed(WORD error) {
  if (isApplicationClosing()) return;
  // Comes before the error test because the report raises, and the countdown has to end on either
  // path.
  stopCountdown();
  if (error != 0)
    reportSocketError("Error during session closed event", NO_EXCEPTION_CLASS, true, error);
  logLine("Session closed");
}

void TSocketClientExtended::fpSessionConnected(WORD error) {
  if (isApplicationClosing()) return;
  if (error != 0)
    reportSocketError("Error during session connected event", NO_EXCEPTION_CLASS, true, error);
  logLine("OUTGOING session connected");
  // Reached only without an error. From here data is accepted, and handleFrame leaves out the user
  // check, which is for Incoming connections.
  connectionType_ = ctOutgoing;
  startCountdown();
}

void TSocketClientExtended::fpDataSent(WORD error) {
  if (isApplicationClosing()) return;
  if (error != 0)
    reportSocketError("Error during data sent event", NO_EXCEPTION_CLASS, true, error);
}

void TSocketClientExtended::fpDnsLookupDone(WORD error) {
  if (isApplicationClosing()) return;
  // On failure the raise skips the result line below, so the log gets the report instead.
  if (error != 0) reportSocketError("Error DNS lookup done event", NO_EXCEPTION_CLASS, true, error);
  logLine("Result of DNS lookup for host name(" + Addr + ") is : " + DnsResult);
}

void TSocketClientExtended::fpError() {
  if (isApplicationClosing()) return;
  reportSocketError(LastErrorText(), "ESocketException", true, LastError());
}

void TSocketClientExtended::fpBgException(const Exception& e, bool& canClose) {
  if (isApplicationClosing()) return;
  // A report of ours already went to both logs and asked for the close it needed: reporting the
  // report again, or aborting, would only lose the orderly close and its disconnect event.
  if (dynamic_cast<const ESocketExtendedError*>(&e)) {
    canClose = false;
    return;
  }
  // Must be set before the report, which raises and would leave the caller's value unchanged.
  canClose = true;
  reportSocketError(e.Message, e.ClassName(), true, LastError());
}

// Logs first, then asks for the close, then raises, since nothing can run after the throw. The
// close is the delayed kind because the socket's own event is usually still on the stack. The
// raised exception carries the full report as its message, and fpBgException recognises its class
// so that it is not reported twice.
void TSocketClientExtended::reportSocketError(const std::string& message,
                                              const std::string& exceptionClassName,
                                              bool closeSocket, int32_t errorCode) {
  const std::string report = socketErrorReportText(connectionType_, Addr, Port, remoteIdentity_,
                                                   message, exceptionClassName, errorCode);
  ShowErrorMessage(report, false);
  logLine(report);
  if (closeSocket) CloseDelayed();
  throw ESocketExtendedError(exceptionClassName, report, errorCode);
}
