// The authorization-response object: what it keeps, what it refuses, and that the main form can
// tell it among posted results by its interface.
#include "client/skype_authorization_response.h"

#include <gtest/gtest.h>

#include <string>

#include "common/raised.h"
#include "skype/skype_chat_parsers.h"

namespace {

// Each call makes a new report object, so a test can tell two reports apart by pointer even when
// their IDs are equal.
IPtr<ISKD_ChatMsgIDReceivedNotify> report(const std::string& id) {
  IPtr<ISKD_ChatMsgIDReceivedNotify> notification(new TSKD_ChatMsgIDReceivedNotify());
  notification->setChatMessageID(id);
  return notification;
}

TEST(SkypeAuthorizationResponse, KeepsWhatItWasMadeWithAndIsKnownByItsInterface) {
  const IPtr<ISKD_ChatMsgIDReceivedNotify> notification = report("412");
  // The \xE9 bytes are é in Windows-1252. Together with the two trailing blanks they show that the
  // body is neither trimmed nor converted, while the ID " 412 " comes back as "412".
  const std::string body = "authresponse{granted \xE9t\xE9} and more  ";
  IPtr<IPostMessageUserData> posted(
      new TSkypeAuthorizationResponse(" 412 ", "Bob.Server", notification, body, " granted "));
  IPtr<ISkypeAuthorizationResponse> response;
  // The query starts from the base interface, the only type a receiver of posted results has to go
  // on.
  ASSERT_TRUE(Supports<ISkypeAuthorizationResponse>(posted.get(), response));
  EXPECT_EQ(posted->getName(), "TSkypeAuthorizationResponse");
  EXPECT_EQ(response->getChatMessageID(), "412");
  // Compares pointers: the response must hand back the very report it was given, not an equal one.
  EXPECT_EQ(response->getNotification().get(), notification.get());
  EXPECT_EQ(response->getChatBody(), body);
  EXPECT_EQ(response->getResponseValue(), " granted ") << "kept as given";
  EXPECT_EQ(response->getServerName(), "Bob.Server");
  EXPECT_EQ(ISkypeAuthorizationResponse::IID,
            TGUID::Literal("{F4397238-012F-4E6B-A658-1D99907E7F35}"));

  IPtr<IPostMessageUserData> other(new TPostMessageUserData("simple result"));
  EXPECT_FALSE(Supports<ISkypeAuthorizationResponse>(other.get(), response));
}

TEST(SkypeAuthorizationResponse, RefusesABlankIDOrAMissingReport) {
  struct Case {
    const char* id;
    bool withReport;
    const char* error;
  };
  // Each row has a single fault, so the message shows which check fired: the blank IDs come with a
  // report, and the missing report comes with the usable ID "7".
  const Case cases[] = {
      {"   ", true, "(TSkypeAuthorizationResponse.Create) The chat ID is empty."},
      {"", true, "(TSkypeAuthorizationResponse.Create) The chat ID is empty."},
      {"7", false,
       "(TSkypeAuthorizationResponse.Create) The chat message notification interface is "
       "unassigned."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(raisedMessage([&] {
                IPtr<ISkypeAuthorizationResponse> made(new TSkypeAuthorizationResponse(
                    c.id, "bob", c.withReport ? report("7") : nullptr, "body", "yes"));
              }),
              c.error);
  }
}

}  // namespace
