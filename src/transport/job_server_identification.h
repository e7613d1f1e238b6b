#pragma once
// Who is at the other end of a job-server connection: the connection's direction, the rule that
// decides which frames a connection may send before its peer is identified, and the labels that
// log lines use for a peer. Plain functions without state; any thread may call them.
#include <cstdint>
#include <string>

#include "foundation/records/identity_records.h"
#include "foundation/text/vigenere_cipher.h"
#include "transport/pipe_message_header.h"

// Incoming: the connection was accepted here; Outgoing: this side connected out.
enum TConnectionType : int32_t { ctIncoming = 0, ctOutgoing = 1, ctNone = 2 };

// "Incoming", "Outgoing", "None".
std::string connectionTypeToString(TConnectionType connectionType);

// "(" exe name ":" temporary ID ")", with "ExeName not set yet" / "Temp ID not set yet" for
// empty fields.
std::string applicationIdentityToLabel(const TApplicationIdentityRec& identity);
// The label of the identity + " -----> for Resource ID: " + the resource ID.
std::string extendedResourceIDToLabel(const TExtendedResourceID& resourceID);

// Whether a frame received before the peer identified itself is let through (a frame that is not
// is dropped by the caller). On an Incoming connection only an identity result whose body decodes
// to an identity; on an Outgoing one an identity request, or a "SERVER_IS_READY" whose body
// decodes to an identity. A decoded identity is stored in remoteIdentity. A body that is no
// name/variant text raises the parser's error.
bool acceptFrameBeforeIdentification(TJvVigenereCipher* cipher, TConnectionType connectionType,
                                     const IPtr<IPipeMessageHeaderHelper>& header,
                                     const std::string& body,
                                     TApplicationIdentityRec& remoteIdentity);
