#pragma once
// TSkypeAuthorizationResponse: what the client's chat watcher hands its main thread when a
// server with a pending access request wrote a chat message carrying an "authresponse" field:
// the message's ID and report, its whole body, the field's value and the server's Skype name
// (the message's author). The main form's live-response step recognises such a result by
// asking it for ISkypeAuthorizationResponse.
// Any thread: every field is set once at creation, so the object may be read anywhere. It
// decides nothing about the value: whether it grants access is the reader's call.
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "skype/skype_parser_interfaces.h"

class ISkypeAuthorizationResponse : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(ISkypeAuthorizationResponse, "{F4397238-012F-4E6B-A658-1D99907E7F35}")
  virtual std::string getChatMessageID() = 0;
  virtual IPtr<ISKD_ChatMsgIDReceivedNotify> getNotification() = 0;
  virtual std::string getChatBody() = 0;
  virtual std::string getResponseValue() = 0;
  virtual std::string getServerName() = 0;
};

class TSkypeAuthorizationResponse : public TPostMessageUserData,
                                    public virtual ISkypeAuthorizationResponse {
 public:
  RTL_CLASS_NAME(TSkypeAuthorizationResponse, TPostMessageUserData)
  // The ID is trimmed: empty raises "(TSkypeAuthorizationResponse.Create) The chat ID is
  // empty."; a nil report raises "(TSkypeAuthorizationResponse.Create) The chat message
  // notification interface is unassigned.". The other texts are kept as given.
  TSkypeAuthorizationResponse(const std::string& chatMessageID, const std::string& serverName,
                              const IPtr<ISKD_ChatMsgIDReceivedNotify>& notification,
                              const std::string& chatBody, const std::string& responseValue);

  std::string getChatMessageID() override { return chatMessageID_; }
  IPtr<ISKD_ChatMsgIDReceivedNotify> getNotification() override { return notification_; }
  std::string getChatBody() override { return chatBody_; }
  std::string getResponseValue() override { return responseValue_; }
  std::string getServerName() override { return serverName_; }

 protected:
  ~TSkypeAuthorizationResponse() override = default;

 private:
  const std::string chatMessageID_;
  const IPtr<ISKD_ChatMsgIDReceivedNotify> notification_;
  const std::string chatBody_;
  const std::string responseValue_;
  const std::string serverName_;
};
