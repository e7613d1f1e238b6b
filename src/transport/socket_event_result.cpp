/*
 * Names event kinds, checks the arguments of a new event result and takes the received text out of
 * a posted one. The constructor rejects bad input once, but the setters can change the fields
 * later without those checks, so getDataFromSocketEventResult tests kind and buffer again.
 */
#include "transport/socket_event_result.h"

std::string socketEventResultTypeToString(uint8_t eventKind) {
  switch (eventKind) {
    case SOCKET_EVENT_NONE: return "(none)";
    case SOCKET_EVENT_SESSION_CONNECTED: return "Session Connected";
    case SOCKET_EVENT_SESSION_CLOSED: return "Session Closed";
    case SOCKET_EVENT_DATA_AVAILABLE: return "Data Available";
    case SOCKET_EVENT_DATA_SENT: return "Data Sent";
    case SOCKET_EVENT_DNS_LOOKUP_DONE: return "DNS Lookup Done";
    case SOCKET_EVENT_CHANGE_STATE: return "Change State";
    case SOCKET_EVENT_ERROR: return "Error";
    // Kind 2 has no constant, so it lands here like anything above 8; the constructor accepts such
    // a kind.
    default: return "Unknown socket event result type";
  }
}

TSocketEventResult::TSocketEventResult(TWSocketExtendedControl* sender, int32_t errorCode,
                                       uint8_t eventKind,
                                       const IPtr<IReceiveBufferForClientSocket>& receiveBuffer,
                                       uint8_t oldState, uint8_t newState)
    : TPostMessageUserData("TSocketEventResult"),
      errorCode_(errorCode),
      eventKind_(eventKind),
      sender_(sender),
      receiveBuffer_(receiveBuffer),
      oldState_(oldState),
      newState_(newState) {
  if (!sender) throw Exception("(TSocketEventResult.Create) Invalid sender, unassigned.");
  if (eventKind == SOCKET_EVENT_NONE)
    throw Exception("(TSocketEventResult.Create) Invalid socket event result type(none).");
  if (eventKind == SOCKET_EVENT_DATA_AVAILABLE && !receiveBuffer)
    throw Exception(
        "(TSocketEventResult.Create) New data socket event created without any new data.");
}

void getDataFromSocketEventResult(IPostMessageUserData* posted, bool clearBuffer,
                                  std::string& text) {
  // Cleared first, so each early return below leaves the caller with empty text, not with
  // leftovers from a previous call.
  text.clear();
  IPtr<ISocketEventResult> result;
  if (!posted || !Supports(posted, result)) return;
  if (result->getEventKind() != SOCKET_EVENT_DATA_AVAILABLE) return;
  IPtr<IReceiveBufferForClientSocket> buffer = result->getReceiveBuffer();
  if (!buffer || buffer->getByteCount() <= 0) return;
  buffer->getAsString(text);
  // The result still refers to this same buffer, so text cleared here is gone for later readers of
  // the result too.
  if (clearBuffer) buffer->clear();
}
