#pragma once
// The few comm manager operations that the request machinery's view of the Skype link reaches,
// as plain functions on the process-wide comm manager. They exist because that view and the
// comm manager's own interface share one name and cannot be seen from one source file; only
// the link's registration (skype_link_registration.cpp) calls them.
// GUI thread (the comm manager's sends refuse other threads); each raises the comm manager's
// errors, and "not assigned" while there is none. Nothing here keeps a reference.
#include <string>

#include "foundation/records/identity_records.h"

namespace skypelink {

std::string currentUserHandle();
// "SET USER <user> BUDDYSTATUS 2 <message>"; both trimmed, a blank one raises. The sent text.
std::string sendAuthorizationRequest(const std::string& userName, const std::string& message,
                                     const std::string& requestIdentity);
// "MESSAGE <user> <text>"; the sent text.
std::string sendChatMessage(const std::string& userName, const std::string& text,
                            const std::string& requestIdentity);
bool hasCallWithPartner(const std::string& partnerHandle);
// The command ID is the request ID.
void connectToRemoteApplication(const std::string& applicationName,
                                const std::string& partnerHandle, std::string& commandID,
                                const std::string& requestID);
void readApplicationStream(const TSkypeApplicationStreamIDRec& streamID,
                           const std::string& requestID, std::string& commandID);

}  // namespace skypelink
