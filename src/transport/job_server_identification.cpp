/*
 * Decides from a connection's direction which frames may pass before the peer is known, and builds
 * the peer labels. The frame test reads the header first and hands the body to a decoder only when
 * the header fields fit. The decoder's result is then the answer, and it is the decoder that fills
 * remoteIdentity.
 */
#include "transport/job_server_identification.h"

#include "transport/pipe_message_kinds.h"
#include "transport/pipe_vocabulary.h"

std::string connectionTypeToString(TConnectionType connectionType) {
  switch (connectionType) {
    case ctIncoming: return "Incoming";
    case ctOutgoing: return "Outgoing";
    case ctNone: return "None";
  }
  // Reached only by a value outside the three enumerators, such as a cast integer.
  return "None";
}

std::string applicationIdentityToLabel(const TApplicationIdentityRec& identity) {
  const std::string exeName =
      identity.exeFileName.empty() ? "ExeName not set yet" : identity.exeFileName;
  const std::string tempID = identity.applicationTemporaryID.empty()
                                 ? "Temp ID not set yet"
                                 : identity.applicationTemporaryID;
  return "(" + exeName + ":" + tempID + ")";
}

std::string extendedResourceIDToLabel(const TExtendedResourceID& resourceID) {
  return applicationIdentityToLabel(identityOfExtendedResourceID(resourceID)) +
         " -----> for Resource ID: " + resourceID.resourceID;
}

namespace {

// The presence test runs first, so a header without the field is a plain mismatch and its getter
// is not called.
bool messageIDIs(const IPtr<IPipeMessageHeaderHelper>& header, const char* text) {
  return header->hasPipeMessageID() && header->getPipeMessageID() == text;
}

bool requestTypeIs(const IPtr<IPipeMessageHeaderHelper>& header, const char* text) {
  return header->hasPipeRequestType() && header->getPipeRequestType() == text;
}

}  // namespace

bool acceptFrameBeforeIdentification(TJvVigenereCipher* cipher, TConnectionType connectionType,
                                     const IPtr<IPipeMessageHeaderHelper>& header,
                                     const std::string& body,
                                     TApplicationIdentityRec& remoteIdentity) {
  if (!header) return false;
  switch (connectionType) {
    case ctOutgoing:
      // Passes without decoding the body or touching remoteIdentity, so true on an outgoing
      // connection does not yet mean that the peer is known.
      if (messageIDIs(header, PIPE_MESSAGE_ID_DATA_LINK_REQUEST) &&
          requestTypeIs(header, PIPE_REQUEST_TYPE_APPLICATION_IDENTITY))
        return true;
      // Judged by the message ID alone; no request type is asked for.
      if (messageIDIs(header, PIPE_MESSAGE_ID_SERVER_IS_READY))
        return decodeServerIsReadyMessage(cipher, header, body, remoteIdentity);
      return false;
    case ctIncoming:
      if (messageIDIs(header, PIPE_MESSAGE_ID_DATA_LINK_RESULT) &&
          requestTypeIs(header, PIPE_REQUEST_TYPE_APPLICATION_IDENTITY))
        return decodeApplicationIdentityResultMessage(cipher, header, body, remoteIdentity);
      return false;
    case ctNone: return false;
  }
  return false;
}
