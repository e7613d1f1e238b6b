#include "client/skype_authorization_response.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"

TSkypeAuthorizationResponse::TSkypeAuthorizationResponse(
    const std::string& chatMessageID, const std::string& serverName,
    const IPtr<ISKD_ChatMsgIDReceivedNotify>& notification, const std::string& chatBody,
    const std::string& responseValue)
    : TPostMessageUserData("TSkypeAuthorizationResponse"),
      chatMessageID_(Trim(chatMessageID)),
      notification_(notification),
      chatBody_(chatBody),
      responseValue_(responseValue),
      serverName_(serverName) {
  if (chatMessageID_.empty())
    throw Exception("(TSkypeAuthorizationResponse.Create) The chat ID is empty.");
  if (!notification_)
    throw Exception(
        "(TSkypeAuthorizationResponse.Create) The chat message notification interface is "
        "unassigned.");
}
