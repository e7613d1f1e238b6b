/*
 * Owns one client socket and keeps the latest statistics posted to its window. Replacing the
 * socket or destroying the component closes and frees the one held.
 */
#include "transport/cce_client_sock_deluxe_comp.h"

#include "foundation/messaging/posted_objects.h"
#include "rtl/exception.h"

TCCEClientSockDeluxeComp::TCCEClientSockDeluxeComp(TComponent* AOwner)
    : TCustomControlExtended(AOwner) {
  clearSocketStatistics(lastStatistics_);
}

TCCEClientSockDeluxeComp::~TCCEClientSockDeluxeComp() { closeSocket(); }

void TCCEClientSockDeluxeComp::setSocket(TWSocketClientDeluxe* socket) {
  // Setting the same socket again must do nothing, since closeSocket would free the very object
  // being set.
  if (socket == socket_) return;
  closeSocket();
  socket_ = socket;
}

void TCCEClientSockDeluxeComp::closeSocket() {
  TWSocket* held = socket_;
  // Cleared before closing, so code that runs during the close finds no socket here and cannot
  // free it twice.
  socket_ = nullptr;
  closeAndFreeSocket(held, true);
}

bool TCCEClientSockDeluxeComp::doWndProc(TMessage& message) {
  if (message.Msg != WM_SOCKET_STATISTICS) return TCustomControlExtended::doWndProc(message);
  const IPtr<ISocketStatistics> statistics = takePostedInterface<ISocketStatistics>(
      message, WM_SOCKET_STATISTICS,
      "(TCustomControlExtended.WndProc) The socket statistics interface object posted was "
      "unassigned.",
      "(TCustomControlExtended.WndProc) The interface object posted was not a socket statistics "
      "object.");
  // Overwrites the previous figures, so lastStatistics_ holds the newest report and not a sum.
  statistics->getStatistics(lastStatistics_);
  return true;
}
