/*
 * Fills in the posted result in one go: the message ID is checked first, so an empty ID or a nil
 * report throws before the other fields are copied and no half-built result is ever posted.
 */
#include "client/skype_authorization_response.h"

#include "client/chat_msg_received_notify_collection.h"

TSkypeAuthorizationResponse::TSkypeAuthorizationResponse(
    const std::string& chatMessageID, const std::string& serverName,
    const IPtr<ISKD_ChatMsgIDReceivedNotify>& notification, const std::string& chatBody,
    const std::string& responseValue)
    : TPostMessageUserData("TSkypeAuthorizationResponse"),
      chatMessageID_(
          checkedChatMessageID("TSkypeAuthorizationResponse", chatMessageID, notification)),
      notification_(notification),
      chatBody_(chatBody),
      responseValue_(responseValue),
      serverName_(serverName) {}
