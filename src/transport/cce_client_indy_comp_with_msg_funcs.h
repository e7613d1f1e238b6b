#pragma once
// TCCEClientIndyCompWithMsgFuncs: a background client whose replies to remote requesters are
// queued by any thread (an error object, a text or a simple result, each with the requester's
// easy interface) and sent on the main thread, one per message 1174, first in first out.
//
// Threads: the three send operations from any thread; ProcessQueue on the main thread only (the
// hidden window's procedure). Nothing reaches an easy interface off the main thread.
#include <string>

#include "foundation/records/associative_array.h"
#include "foundation/records/error_objects.h"
#include "rtl/interfaces.h"
#include "transport/cce_client_indy_comp.h"
#include "transport/tiny_socket_interfaces.h"

// Whether ProcessQueue traces the simple results it sends to the debug output.
inline constexpr bool CCE_TRACE_SIMPLE_RESULTS = false;

class TCCEClientIndyCompWithMsgFuncs : public TCCEClientIndyComp {
 public:
  RTL_CLASS_NAME(TCCEClientIndyCompWithMsgFuncs, TCCEClientIndyComp)
  explicit TCCEClientIndyCompWithMsgFuncs(TComponent* AOwner) : TCCEClientIndyComp(AOwner) {}

  // Any thread: check the arguments, queue the reply, post 1174 to the hidden window.
  virtual void sendErrorToRemoteClient(const IPtr<ITinySocketEasyInterface>& easyInterface,
                                       const IPtr<IErrorObject>& errorObject);
  virtual void sendMessageToRemoteClient(const IPtr<ITinySocketEasyInterface>& easyInterface,
                                         const std::string& message);
  virtual void sendSimpleResult(const IPtr<ITinySocketEasyInterface>& easyInterface,
                                const IPtr<IAssociativeArray>& result);

  // One queued reply to its requester; an empty queue does nothing.
  void ProcessQueue() override;

 private:
  void queueReply(const IPtr<IInterface>& message,
                  const IPtr<ITinySocketEasyInterface>& easyInterface);
};
