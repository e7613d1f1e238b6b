/*
 * Keeps a snapshot of a socket's state and hands out the socket pointer only while it is marked
 * valid.
 */
#include "transport/socket_state_changed.h"

#include "rtl/exception.h"

TSocketStateChanged::TSocketStateChanged(TWSocket* socket, TSocketState state, uint16_t errorCode,
                                         std::string socketID)
    : TPostMessageUserData("TSocketStateChanged"),
      socket_(socket),
      state_(state),
      errorCode_(errorCode),
      socketID_(std::move(socketID)) {}

TWSocket* TSocketStateChanged::getSocket() {
  // Only the pointer is guarded; state, error code and ID are copies and stay readable after
  // invalidation.
  if (!valid_)
    throw Exception(
        "(TSocketStateChanged.getSocket) The socket reference is no longer valid.  Remember to "
        "check the "
        "isSocketReferenceValid property first before accessing this property.");
  return socket_;
}
