/*
 * Free functions that look up the process-wide comm manager afresh at each call and pass the
 * request on to it. The two senders return the command text that the comm manager writes into an
 * out parameter, while the two application functions drop that text and report the request ID as
 * the command ID instead.
 */
#include "skype/skype_link_forwarding.h"

#include "skype/skype_comm_manager_interface.h"

namespace skypelink {

std::string currentUserHandle() { return getGlobalSkypeCommManager()->getCurrentUserHandle(); }

std::string sendAuthorizationRequest(const std::string& userName, const std::string& message,
                                     const std::string& requestIdentity) {
  std::string sent;
  getGlobalSkypeCommManager()->addSkypeUserToContactList(userName, message, requestIdentity, sent);
  return sent;
}

std::string sendChatMessage(const std::string& userName, const std::string& text,
                            const std::string& requestIdentity) {
  std::string sent;
  getGlobalSkypeCommManager()->sendChatMessage(userName, text, requestIdentity, sent);
  return sent;
}

bool hasCallWithPartner(const std::string& partnerHandle) {
  return getGlobalSkypeCommManager()->hasCallWithPartner(partnerHandle);
}

void connectToRemoteApplication(const std::string& applicationName,
                                const std::string& partnerHandle, std::string& commandID,
                                const std::string& requestID) {
  std::string sent;
  // Assigned before the send, so the caller already holds the ID if the send raises.
  commandID = requestID;
  getGlobalSkypeCommManager()->connectToRemoteApplication(applicationName, partnerHandle, requestID,
                                                          sent);
}

void readApplicationStream(const TSkypeApplicationStreamIDRec& streamID,
                           const std::string& requestID, std::string& commandID) {
  // Required by the call's signature; the text is discarded, since callers match on commandID.
  std::string sent;
  commandID = requestID;
  getGlobalSkypeCommManager()->readApplicationStream(streamID, requestID, sent);
}

}  // namespace skypelink
