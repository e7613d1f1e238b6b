/*
 * Builds a queue entry from a message, an operation state and an easy interface, and refuses to
 * exist without the message or the interface.
 */
#include "transport/rovio_msg_dispatcher_indy.h"

#include "rtl/exception.h"

TRovioMsgDispatcher_indy::TRovioMsgDispatcher_indy(
    const IPtr<IInterface>& messageToSend, const std::string& operationState,
    const IPtr<ITinySocketEasyInterface>& easyInterface)
    : TPostMessageUserData("TRovioMsgDispatcher_indy"),
      messageToSend_(messageToSend),
      operationState_(operationState),
      easyInterface_(easyInterface) {
  // The operation state is not tested, so it may be empty.
  if (!messageToSend_)
    throw Exception(
        "(TRovioMsgDispatcher_indy.Create) The message to send interface is unassigned.");
  if (!easyInterface_)
    throw Exception(
        "(TRovioMsgDispatcher_indy.Create) The tiny socket eay interface is unassigned.");
}
