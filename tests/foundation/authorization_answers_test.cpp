// The reading of a server's "authresponse" answer: only the texts the server sends when it
// grants access grant it; anything else, a near miss included, refuses.
#include "foundation/telepresence/authorization_answers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AuthorizationAnswers, OnlyTheServersGrantingAnswersGrantAccess) {
  struct Case {
    std::string value;
    bool grants;
  };
  const Case cases[] = {
      {AUTH_ANSWER_ALREADY_ADMINISTRATOR, true},
      {AUTH_ANSWER_UPGRADED_TO_ADMINISTRATOR, true},
      {AUTH_ANSWER_NEW_ADMINISTRATOR, true},
      {std::string("  ") + AUTH_ANSWER_NEW_ADMINISTRATOR + "\r\n", true},
      {"", false},
      {"   ", false},
      {"denied", false},
      {"Access request received and denied due to an INVALID key", false},
      {"you have now have access to this server with administrator status", false},
      {std::string(AUTH_ANSWER_NEW_ADMINISTRATOR) + ".", false},
      {"You have now have access to this server with administrator status\xE9", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(authorizationAnswerGrantsAccess(c.value), c.grants) << '"' << c.value << '"';
}

}  // namespace
