/*
 * Turns two window messages into the OnConnected and OnDisconnected events and passes all others
 * to the base class.
 */
#include "transport/cce_client_indy_comp_extended.h"

#include "rtl/exception.h"

namespace {

// The TCP client that message 1168 carries.
std::shared_ptr<TBlockingSocket> recoverTCPClient(const TMessage& message) {
  static constexpr const char* kNotAClient =
      "(recoverTCPClient) The object passed in the Windows message object's long parameter is "
      "not a TIdTCPClient.";
  const IPtr<ITCPClientHolder> holder =
      takePostedInterface<ITCPClientHolder>(message, WM_CCE_CLIENT_CONNECTED, kNotAClient);
  // A genuine holder can still carry a null client, so OnConnected is spared that case.
  if (!holder->getTCPClient()) raisePostedObjectError(kNotAClient);
  return holder->getTCPClient();
}

}  // namespace

bool TTCCEClientIndyCompExtended::doWndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_CCE_CLIENT_CONNECTED: {
      // Done before looking for a handler, so the reference carried by the message is taken over
      // even when OnConnected is unset.
      const std::shared_ptr<TBlockingSocket> client = recoverTCPClient(message);
      if (OnConnected) OnConnected(this, client);
      return true;
    }
    case WM_CCE_CLIENT_DISCONNECTED:
      if (OnDisconnected) OnDisconnected(this);
      return true;
    default: return TCCEClientIndyCompWithMsgFuncs::doWndProc(message);
  }
}
