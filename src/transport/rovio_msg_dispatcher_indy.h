#pragma once
// TRovioMsgDispatcher_indy: one reply waiting in a background client's queue: the message (an
// error object, an associative array, or a posted object whose name is the text), the client's
// operation state when it was queued, and the requester's easy interface that is to send it.
// Made on any thread, read on the main thread; never changed after it is made.
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "rtl/interfaces.h"
#include "transport/tiny_socket_interfaces.h"

class IRovioMsgDispatcher_indy : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IRovioMsgDispatcher_indy, "{090A5E16-301B-4B54-93ED-C3A5C5C531DF}")
  virtual IPtr<IInterface> getMessageToSend() = 0;
  virtual std::string getOperationState() = 0;
  virtual IPtr<ITinySocketEasyInterface> getEasyTinySocketInterface() = 0;
};

class TRovioMsgDispatcher_indy : public TPostMessageUserData,
                                 public virtual IRovioMsgDispatcher_indy {
 public:
  RTL_CLASS_NAME(TRovioMsgDispatcher_indy, TPostMessageUserData)
  // Without a message or an easy interface it raises.
  TRovioMsgDispatcher_indy(const IPtr<IInterface>& messageToSend, const std::string& operationState,
                           const IPtr<ITinySocketEasyInterface>& easyInterface);

  IPtr<IInterface> getMessageToSend() override { return messageToSend_; }
  std::string getOperationState() override { return operationState_; }
  IPtr<ITinySocketEasyInterface> getEasyTinySocketInterface() override { return easyInterface_; }

 protected:
  ~TRovioMsgDispatcher_indy() override = default;

 private:
  IPtr<IInterface> messageToSend_;
  std::string operationState_;
  IPtr<ITinySocketEasyInterface> easyInterface_;
};
