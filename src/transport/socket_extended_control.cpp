/*
 * Routes each socket event either to the user's handler or to a default log line or error report.
 * The triggers first return if the application is closing, then clear lastError, then dispatch.
 * Handlers called through guarded have their exceptions logged and raised again after the socket
 * is closed. Default errors go through reportSocketError, which feeds the errors log, the memo,
 * lastError and the main form from one report text.
 */
#include "transport/socket_extended_control.h"

#include "foundation/logs/errors_log.h"
#include "foundation/messaging/application_closing.h"
#include "foundation/messaging/main_form_post.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/text/vocabulary.h"
#include "transport/job_server_identification.h"
#include "transport/socket_error_texts.h"

namespace {

constexpr int32_t WSAEADDRNOTAVAIL_CODE = 10049;

}  // namespace

// The cast goes by number, so reordering either enum alone would give wrong names without a
// compile error.
std::string socketExtConnTypeToString(TSocketExtConnType connectionType) {
  // The same three names, in the same order, as the job-server connections.
  return connectionTypeToString(TConnectionType(connectionType));
}

TWSocketExtendedControl::TWSocketExtendedControl() = default;

void TWSocketExtendedControl::Connect() {
  // Set before the connect starts, so an error reported while connecting already gets the
  // Addr:Port line.
  connectionType = tsecOutgoing;
  TWSocketComponent::Connect();
}

bool TWSocketExtendedControl::sendText(const std::string& text) {
  return sendBuffer(text.data(), int(text.size()));
}

bool TWSocketExtendedControl::sendBuffer(const void* data, int len) {
  // A null pointer is accepted only with a length of 0 or less. False does not prove that nothing
  // was sent: if the layer takes 3 of 5 bytes, the comparison below fails as well.
  if (State() != wsConnected || (!data && len > 0)) return false;
  return TWSocket::Send(data, len) == len;
}

std::string TWSocketExtendedControl::socketErrorReport(const std::string& message,
                                                       const std::string& exceptionClassName,
                                                       int32_t errorCode) const {
  std::string report =
      std::string(CRLF) + "Connection Type: " + socketExtConnTypeToString(connectionType);
  // Code 10049 says the address itself is not available, so the address is shown even for an
  // incoming connection. An incoming connection with code 10054, for example, gets no such line.
  if (errorCode == WSAEADDRNOTAVAIL_CODE || connectionType == tsecOutgoing)
    report += std::string(CRLF) + "    --> Addr:Port = " + Addr + ":" + Port;
  report += std::string(CRLF) + " Socket error.  Details below." + CRLF + CRLF;
  report += "Exception class name (if any): " + exceptionClassName + CRLF;
  report += "Error Code: " + socketErrorToString(errorCode) + CRLF;
  report += "Error Message: " + message + CRLF;
  return report;
}

void TWSocketExtendedControl::reportSocketError(const std::string& message,
                                                const std::string& exceptionClassName,
                                                bool closeSocket, int32_t errorCode) {
  const std::string report = socketErrorReport(message, exceptionClassName, errorCode);
  ShowErrorMessage(report, false);
  logLine(report);
  if (closeSocket) CloseDelayed();
  IPtr<IErrorObject> error(
      new TErrorObject(report, "ERROR_SOCKET", false, true, exceptionClassName, nullptr));
  // Stored only after logLine has run, because logLine resets lastError; the other way round the
  // error would be lost here before anyone could read it.
  lastError = error;
  postObjectToMainForm(WM_ERROR_TO_MAIN_FORM, error);
}

void TWSocketExtendedControl::logLine(const std::string& text) {
  if (isApplicationClosing()) return;
  lastError.reset();
  // Trimming comes before adding, so a full memo holds one line more than the maximum: with 1000,
  // a memo of 1001 lines drops to 1000 and the new text makes it 1001 again.
  if (!memoLog || maxMemoLogLines <= 0) return;
  while (memoLog->Count() > maxMemoLogLines) memoLog->Delete(0);
  memoLog->Add(text);
}

namespace {

// Runs a user handler: what it raises closes the socket at once, is logged and raised again.
template <class Fn>
void guarded(TWSocketExtendedControl& socket, const char* prefix, Fn&& handler) {
  try {
    handler();
  } catch (const Exception& e) {
    // The logLine call that follows resets lastError, so an error the handler had reported before
    // raising is no longer found there. The bare throw keeps the exception's original type for the
    // caller.
    socket.Close();
    socket.logLine(prefix + e.Message);
    throw;
  } catch (const std::exception& e) {
    socket.Close();
    socket.logLine(prefix + std::string(e.what()));
    throw;
  }
}

}  // namespace

void TWSocketExtendedControl::TriggerSessionConnected(WORD error) {
  if (isApplicationClosing()) return;
  lastError.reset();
  noteStateChange();
  // A handler replaces the default completely: a nonzero error is then only passed to it, and
  // neither a report nor a close happens here unless the handler raises.
  if (OnSessionConnected)
    guarded(*this, "(TriggerSessionConnected) Unhandled Exception: ", [&] {
      OnSessionConnected(this, error);
    });
  else if (error != 0)
    reportSocketError("Error during session connected event", "(none)", true, error);
  else
    logLine("OUTGOING session connected");
}

void TWSocketExtendedControl::TriggerSessionClosed(WORD error) {
  if (isApplicationClosing()) return;
  lastError.reset();
  if (OnSessionClosed) {
    // The layer's handling calls the handler.
    guarded(*this, "(TriggerSessionClosed) Unhandled Exception: ", [&] {
      TWSocketComponent::TriggerSessionClosed(error);
    });
    return;
  }
  // The layer's own handling of a close has to run without a handler too. The other triggers
  // differ: they call their handler directly and do not go through the layer.
  TWSocketComponent::TriggerSessionClosed(error);
  if (error != 0)
    reportSocketError("Error during session closed event", "(none)", true, error);
  else
    logLine("Session closed");
}

void TWSocketExtendedControl::TriggerDataAvailable(WORD error) {
  if (isApplicationClosing()) return;
  lastError.reset();
  noteStateChange();
  // There is no default action here: without a handler nothing is read or logged.
  if (OnDataAvailable)
    guarded(*this,
            "(TriggerDataAvailable) Unhandled Exception: ", [&] { OnDataAvailable(this, error); });
}

void TWSocketExtendedControl::TriggerDataSent(WORD error) {
  if (isApplicationClosing()) return;
  lastError.reset();
  noteStateChange();
  if (OnDataSent)
    guarded(*this, "(TriggerDataSent) Unhandled Exception: ", [&] { OnDataSent(this, error); });
  else if (error != 0)
    reportSocketError("Error during data sent event", "(none)", true, error);
}

void TWSocketExtendedControl::TriggerDnsLookupDone(WORD error) {
  if (isApplicationClosing()) return;
  lastError.reset();
  noteStateChange();
  if (OnDnsLookupDone)
    guarded(*this,
            "(TriggerDNSLookupDone) Unhandled Exception: ", [&] { OnDnsLookupDone(this, error); });
  else if (error != 0)
    reportSocketError("Error DNS lookup done event", "(none)", true, error);
  else
    logLine("Result of DNS lookup for host name(" + Addr + ") is : " + DnsResult);
}

void TWSocketExtendedControl::TriggerError() {
  if (isApplicationClosing()) return;
  lastError.reset();
  noteStateChange();
  if (OnError)
    guarded(*this, "(TriggerError) Unhandled Exception: ", [&] { OnError(this); });
  else
    reportSocketError(LastErrorText(), "ESocketException", true, LastError());
}

void TWSocketExtendedControl::TriggerChangeState(TSocketState oldState, TSocketState newState) {
  if (isApplicationClosing()) return;
  lastError.reset();
  if (OnChangeState)
    guarded(*this, "(TriggerChangeState) Unhandled Exception: ", [&] {
      OnChangeState(this, oldState, newState);
    });
}

void TWSocketExtendedControl::HandleBackgroundException(const Exception& e) {
  if (isApplicationClosing()) return;
  lastError.reset();
  // Starts true, so the default path always aborts; a handler that sets it to false keeps the
  // socket.
  bool canClose = true;
  if (OnBgException)
    OnBgException(this, e, canClose);
  else
    reportSocketError(e.Message, e.ClassName(), true, LastError());
  if (canClose) {
    try {
      Abort();
    } catch (...) {
      // An abort that fails has nothing left to close.
    }
  }
  // Raised last, so the abort has already been tried when the caller sees the exception. With
  // isRaisingExceptions false, the exception ends here.
  if (isRaisingExceptions) e.Raise();
}
