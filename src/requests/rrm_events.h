#pragma once
// TRRMEvents: the host's event component of a request result manager. The manager calls these
// events on the GUI thread, under its lock; the component itself only holds them and never
// calls anything.
#include <functional>

#include "foundation/records/identity_records.h"
#include "rtl/interfaces.h"
#include "transport/received_frame.h"
#include "vcl/component.h"

using TServerIsReadyProc =
    std::function<void(const TExtendedResourceID& theExtendedResourceID,
                       const IPtr<INewPipeMessageFromDataLink>& intfNewPipeMessageFromDataLink)>;
// True: accept the client.
using TOnClientIsReadyProc =
    std::function<bool(const TApplicationIdentityRec& appIDOfRemoteClient,
                       const IPtr<INewPipeMessageFromDataLink>& intfNewPipeMessageFromDataLink)>;
// True: the request is one this program handles.
using TRequestReceivedProc =
    std::function<bool(const IPtr<INewPipeMessageFromDataLink>& newPipeMessageFromDataLink)>;
using TClientMessageReceivedProc =
    std::function<void(const IPtr<INewPipeMessageFromDataLink>& newPipeMessageFromDataLink)>;
using TOnConnectionIsFinishedProc =
    std::function<void(const TExtendedResourceID& theExtendedResourceID)>;

class TRRMEvents : public TComponent {
 public:
  RTL_CLASS_NAME(TRRMEvents, TComponent)
  explicit TRRMEvents(TComponent* AOwner);

  TServerIsReadyProc OnServerIsReady;
  TOnClientIsReadyProc OnClientIsReady;
  TRequestReceivedProc OnRequestReceived;
  TClientMessageReceivedProc OnClientMessageReceived;
  TOnConnectionIsFinishedProc OnConnectionFinished;
};
