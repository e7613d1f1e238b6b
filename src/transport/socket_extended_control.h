#pragma once
// TWSocketExtendedControl: a socket for forms and state machines that turns every socket event
// into a logged, reported and exception-safe event: without a user handler an error is reported
// (errors log, memo log, lastError, the main form) and a success is logged; an exception of a
// user handler is logged, closes the socket at once and is raised again.
//
// Threads: the owner thread of the socket only, like every TWSocket. While the application is
// closing every trigger returns at once. It never blocks.
#include <cstdint>
#include <string>

#include "foundation/records/error_objects.h"
#include "rtl/interfaces.h"
#include "rtl/strings.h"
#include "transport/socket_component.h"

enum TSocketExtConnType : int32_t { tsecIncoming = 0, tsecOutgoing = 1, tsecNone = 2 };

// "Incoming", "Outgoing", "None".
std::string socketExtConnTypeToString(TSocketExtConnType connectionType);

class TWSocketExtendedControl : public TWSocketComponent {
 public:
  TWSocketExtendedControl();
  RTL_CLASS_NAME(TWSocketExtendedControl, TWSocketComponent)

  bool isRaisingExceptions = false;
  // The memo's lines (a memo control's Lines()), or none.
  TStrings* memoLog = nullptr;
  int32_t maxMemoLogLines = 1000;
  TSocketExtConnType connectionType = tsecIncoming;
  // Cleared at the start of every event.
  IPtr<IErrorObject> lastError;

  // connectionType := outgoing, then the layer's Connect.
  void Connect();
  // True when connected and the layer took exactly all bytes.
  bool sendText(const std::string& text);
  bool sendBuffer(const void* data, int len);

  // Builds the report, appends it to the errors log and the memo log, closes after the current
  // event when closeSocket, stores it in lastError and posts that to the main form (1038).
  virtual void reportSocketError(const std::string& message, const std::string& exceptionClassName,
                                 bool closeSocket, int32_t errorCode);
  // Unless the application is closing: clears lastError; when there is a memo log and
  // maxMemoLogLines > 0, drops the oldest lines until at most maxMemoLogLines remain, then adds
  // the text.
  void logLine(const std::string& text);

  // The report text of reportSocketError.
  std::string socketErrorReport(const std::string& message, const std::string& exceptionClassName,
                                int32_t errorCode) const;

 protected:
  void TriggerSessionConnected(WORD error) override;
  void TriggerSessionClosed(WORD error) override;
  void TriggerDataAvailable(WORD error) override;
  void TriggerDataSent(WORD error) override;
  void TriggerDnsLookupDone(WORD error) override;
  void TriggerError() override;
  void TriggerChangeState(TSocketState oldState, TSocketState newState) override;
  void HandleBackgroundException(const Exception& e) override;
};
