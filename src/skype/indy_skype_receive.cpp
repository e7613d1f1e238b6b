/*
 * Supplies the receiving kind's thread, which fills one fixed-size buffer again and again and
 * passes each full block to the callback taken when the listen began.
 */
#include "skype/indy_skype_receive.h"

#include <utility>

namespace {

TIndySkypeReceive* checked(TIndySkypeReceive* owner) {
  if (!owner)
    throw Exception(
        "(TIndySkypeListenThread_receive.Create) The TIndySkypeReceive component is unassigned.");
  return owner;
}

}  // namespace

TIndySkypeReceive::~TIndySkypeReceive() { endListenThread(); }

TIndySkypeListenThread* TIndySkypeReceive::makeListenThread(int port, HWND window) {
  // The size and the callback are handed over here, so changing either on the control affects the
  // next listen and not the running one.
  return new TIndySkypeListenThread_receive(
      this, port, window, readDeliverySize > 0 ? readDeliverySize : kDefaultDeliverySize,
      OnBgDataAvailable);
}

TIndySkypeListenThread_receive::TIndySkypeListenThread_receive(TIndySkypeReceive* owner, int port,
                                                               HWND windowToNotify,
                                                               int readDeliverySize,
                                                               TIndySkypeDataEvent onData)
    : TIndySkypeListenThread(port, windowToNotify, checked(owner)->simpleServer(),
                             checked(owner)->name()),
      onData_(std::move(onData)) {
  if (readDeliverySize < 1)
    throw Exception(
        "(TIndySkypeListenThread_receive.Create) The read delivery size is zero or less.");
  buffer_.resize(size_t(readDeliverySize));
}

void TIndySkypeListenThread_receive::doExecute(TIdSimpleServer& server) {
  while (server.Connected() && !Terminated()) {
    server.ReadBuffer(buffer_.data(), buffer_.size());
    // The same buffer is refilled by the next read, so a callback that needs the bytes later must
    // copy them. While it runs, nothing more is read.
    if (onData_) onData_(&server, buffer_.data(), int(buffer_.size()));
  }
}
