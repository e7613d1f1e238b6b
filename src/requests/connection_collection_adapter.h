#pragma once
// TConnectionCollectionAdapter: one carrier over the three carriers of a request result manager
// (the job-server socket server, the Skype connections, the local connections), so a sender
// names only the extended resource ID of the peer. It holds the carriers without owning them
// and has no lock of its own (the carriers lock themselves); it never raises for a peer that no
// carrier knows: it reports and answers False.
#include <string>

#include "foundation/records/identity_records.h"
#include "rtl/interfaces.h"
#include "transport/local_connection_collection.h"
#include "transport/skype_interfaces.h"
#include "transport/tiny_socket_interfaces.h"
#include "vcl/component.h"

class TConnectionCollectionAdapter : public TComponent, public virtual ITinySocketInterface {
 public:
  RTL_CLASS_NAME(TConnectionCollectionAdapter, TComponent)
  // Raises for a missing socket server, then Skype collection, then local collection.
  TConnectionCollectionAdapter(TComponent* AOwner, ITinySocketInterface* socketServer,
                               TLocalConnectionCollection* localConnections,
                               TSkypeConnectionCollection* skypeConnections);

  // Each operation goes to the first carrier that knows the peer.
  HUB_TINY_SOCKET_CARRIER_OPERATIONS

  // The first carrier (socket server, Skype, local) that knows the peer, or nil.
  IPtr<ITinySocketInterface> findCarrier(const TExtendedResourceID& resourceID);

 private:
  // To the main form and the "connection-collection" errors log, without a dialog.
  void reportNoCarrier(const std::string& operation, const TExtendedResourceID& resourceID);

  ITinySocketInterface* socketServer_;
  TSkypeConnectionCollection* skypeConnections_;
  TLocalConnectionCollection* localConnections_;
};
