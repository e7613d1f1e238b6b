#pragma once
// TTCCEClientIndyCompExtended: a background client whose hidden window reports its connection:
// message 1168 carries a posted holder of the connected TCP client (the message holds one
// reference, which the window takes over) and fires OnConnected; 1169 fires OnDisconnected.
// Both count as handled with or without a handler.
//
// Threads: the events run on the main thread; the holder may be made and posted on any thread.
// The client is shared: the receiver may keep using it after its thread has let it go.
#include <functional>
#include <memory>

#include "foundation/messaging/posted_objects.h"
#include "plat/blocking_socket.h"
#include "rtl/interfaces.h"
#include "transport/cce_client_indy_comp_with_msg_funcs.h"

class ITCPClientHolder : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(ITCPClientHolder, "{DBC564ED-CE2D-4B19-AA76-FB2448C254EE}")
  virtual std::shared_ptr<TBlockingSocket> getTCPClient() = 0;
};

class TTCPClientHolder : public TPostMessageUserData, public virtual ITCPClientHolder {
 public:
  RTL_CLASS_NAME(TTCPClientHolder, TPostMessageUserData)
  explicit TTCPClientHolder(std::shared_ptr<TBlockingSocket> client)
      : TPostMessageUserData("TTCPClientHolder"), client_(std::move(client)) {}
  std::shared_ptr<TBlockingSocket> getTCPClient() override { return client_; }

 protected:
  ~TTCPClientHolder() override = default;

 private:
  std::shared_ptr<TBlockingSocket> client_;
};

using TTCCEClientIndyCompExtended_OnConnected =
    std::function<void(TObject* Sender, const std::shared_ptr<TBlockingSocket>& indyTCPClient)>;
using TTCCEClientIndyCompExtended_OnDisconnected = std::function<void(TObject* Sender)>;

class TTCCEClientIndyCompExtended : public TCCEClientIndyCompWithMsgFuncs {
 public:
  RTL_CLASS_NAME(TTCCEClientIndyCompExtended, TCCEClientIndyCompWithMsgFuncs)
  explicit TTCCEClientIndyCompExtended(TComponent* AOwner)
      : TCCEClientIndyCompWithMsgFuncs(AOwner) {}

  TTCCEClientIndyCompExtended_OnConnected OnConnected;
  TTCCEClientIndyCompExtended_OnDisconnected OnDisconnected;

  bool doWndProc(TMessage& message) override;
};
