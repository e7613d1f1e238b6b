#pragma once
// Handing one queued reply to a requester's easy tiny-socket interface by its kind: an error
// object by sendErrorToRemoteClient (the connection stays open), an associative array by
// sendSimpleResult, any other posted object by sendMessageToRemoteClient with its name.
// Main thread only (the easy interfaces are called there).
#include <string>

#include "rtl/interfaces.h"
#include "transport/tiny_socket_interfaces.h"

// False (nothing sent) for an item that is none of the three kinds.
bool deliverReplyByKind(ITinySocketEasyInterface& requester, const IPtr<IInterface>& item);
