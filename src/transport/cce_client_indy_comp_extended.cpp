#include "transport/cce_client_indy_comp_extended.h"

#include "rtl/exception.h"

namespace {

// The TCP client that message 1168 carries.
std::shared_ptr<TBlockingSocket> recoverTCPClient(const TMessage& message) {
  IPtr<IPostMessageUserData> posted;
  parsePostedMessageData(message, WM_CCE_CLIENT_CONNECTED, posted);
  IPtr<ITCPClientHolder> holder;
  if (!Supports(posted, holder) || !holder->getTCPClient())
    throw Exception(
        "(recoverTCPClient) The object passed in the Windows message object's long parameter is "
        "not a TIdTCPClient.");
  return holder->getTCPClient();
}

}  // namespace

bool TTCCEClientIndyCompExtended::doWndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_CCE_CLIENT_CONNECTED: {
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
