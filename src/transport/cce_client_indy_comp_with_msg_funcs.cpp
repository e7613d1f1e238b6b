/*
 * Moves replies from any thread to the main thread. The three send methods check their arguments
 * and hand over to queueReply, which wraps the reply and its requester in a dispatcher, queues it
 * and posts a message. ProcessQueue then takes one dispatcher, works out the kind of reply from
 * the interfaces it supports, and calls the matching method of the requester's easy interface.
 */
#include "transport/cce_client_indy_comp_with_msg_funcs.h"

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/name_value_pairs.h"
#include "plat/debug_output.h"
#include "rtl/exception.h"
#include "transport/rovio_msg_dispatcher_indy.h"

void TCCEClientIndyCompWithMsgFuncs::queueReply(
    const IPtr<IInterface>& message, const IPtr<ITinySocketEasyInterface>& easyInterface) {
  // The operation state is read now, on the queueing thread, so the dispatcher records the state
  // at the time of the reply and not at the time of sending.
  addToWorkQueue(IPtr<IRovioMsgDispatcher_indy>(
      new TRovioMsgDispatcher_indy(message, getOpStateAsString(), easyInterface)));
  // Posted after the item is queued, so the item is there when the message is handled. Three
  // replies give three messages, and each handling takes one item.
  PostMessageChecked(getMsgWinHandle(), WM_CCE_PROCESS_QUEUE, 0, 0);
}

void TCCEClientIndyCompWithMsgFuncs::sendErrorToRemoteClient(
    const IPtr<ITinySocketEasyInterface>& easyInterface, const IPtr<IErrorObject>& errorObject) {
  // Checked on the calling thread, so a bad argument raises at its source and not later in
  // ProcessQueue.
  if (!errorObject)
    throw Exception(
        "(TCCEClientIndyCompWithMsgFuncs.sendErrorToRemoteClient) The error object is unassigned.");
  if (!easyInterface)
    throw Exception(
        "(TCCEClientIndyCompWithMsgFuncs.sendMessageToRemoteClient) The tiny socket easy interface "
        "is unassigned.");
  queueReply(errorObject, easyInterface);
}

void TCCEClientIndyCompWithMsgFuncs::sendMessageToRemoteClient(
    const IPtr<ITinySocketEasyInterface>& easyInterface, const std::string& message) {
  if (message.empty())
    throw Exception(
        "(TCCEClientIndyCompWithMsgFuncs.sendMessageToRemoteClient) The message is empty.");
  if (!easyInterface)
    throw Exception(
        "(TCCEClientIndyCompWithMsgFuncs.sendMessageToRemoteClient) The tiny socket easy interface "
        "is unassigned.");
  // The text travels as the object's name, which ProcessQueue reads back with getName().
  queueReply(IPtr<IPostMessageUserData>(new TPostMessageUserData(message)), easyInterface);
}

void TCCEClientIndyCompWithMsgFuncs::sendSimpleResult(
    const IPtr<ITinySocketEasyInterface>& easyInterface, const IPtr<IAssociativeArray>& result) {
  if (!result)
    throw Exception(
        "(TCCEClientIndyCompWithMsgFuncs.sendSimpleResult) The associative array is unassigned.");
  if (!easyInterface)
    throw Exception(
        "(TCCEClientIndyCompWithMsgFuncs.sendSimpleResult) The tiny socket easy interface is "
        "unassigned.");
  queueReply(result, easyInterface);
}

void TCCEClientIndyCompWithMsgFuncs::ProcessQueue() {
  IPtr<IInterface> item;
  // The item leaves the queue before it is checked, so one that raises below is dropped and not
  // tried again.
  if (!takeFromWorkQueue(item)) return;
  IPtr<IRovioMsgDispatcher_indy> dispatcher;
  if (!Supports(item, dispatcher))
    throw Exception(
        "(TIndyRovio_video.ProcessQueue) The interface retrieved from the queue does not support "
        "the IRovioMsgDispatcher_indy interface.");
  const IPtr<ITinySocketEasyInterface> easy = dispatcher->getEasyTinySocketInterface();
  if (!easy)
    throw Exception(
        "(TIndyRovio_video.WMProcessQueue) The easy tiny socket interface is unassigned.");
  const IPtr<IInterface> message = dispatcher->getMessageToSend();
  // An error object is an associative array too: it is asked for first.
  IPtr<IErrorObject> error;
  IPtr<IAssociativeArray> result;
  IPtr<IPostMessageUserData> text;
  if (Supports(message, error)) {
    easy->sendErrorToRemoteClient(error, false);
  } else if (Supports(message, result)) {
    // With the constant false, this block is still compiled and checked but never runs, so it must
    // stay valid code.
    if constexpr (CCE_TRACE_SIMPLE_RESULTS) {
      TDynamicNameVariantPairArray pairs;
      result->getNameVariantPairsCopy(pairs);
      OutputDebugString(
          "(TIndyRovio_video.ProcessQueue) Command executed. SENDING <ACKNOWLEDGEMENT>.");
      OutputDebugString("(TIndyRovio_video.ProcessQueue) >>>>>>>> toUrlArguments: " +
                        nameVariantPairArrayToCommandLineToUrlArguments(pairs, false));
    }
    easy->sendSimpleResult(result);
  } else if (Supports(message, text)) {
    easy->sendMessageToRemoteClient(text->getName());
  } else {
    // Reached when the message supports none of the three interfaces, which includes a null
    // message if Supports refuses it.
    throw Exception(
        "(TIndyRovio_video.WMProcessQueue) The interface object found in the easy tiny socket "
        "interface item queue is invalid/1.");
  }
}
