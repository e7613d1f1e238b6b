#pragma once
// The answers a server writes into the "authresponse" field of its chat reply to an access
// request, and the one reading of them both programs share: the server's dataset manager sends
// one of these texts when it grants access; the client adds a server only when the text it got
// is one of them. Any thread: constants and a pure function. It never logs or sends anything.
#include <string>

// The chat data field that carries the answer.
inline constexpr const char* AUTH_RESPONSE_FIELD_NAME = "authresponse";
// A user who is already an administrator of the server.
inline constexpr const char* AUTH_ANSWER_ALREADY_ADMINISTRATOR =
    "You are already authorized as an administrator for this server";
// A telepresence user raised to administrator.
inline constexpr const char* AUTH_ANSWER_UPGRADED_TO_ADMINISTRATOR =
    "You are now upgraded to administrator status for this server";
// A new user, added as administrator.
inline constexpr const char* AUTH_ANSWER_NEW_ADMINISTRATOR =
    "You have now have access to this server with administrator status";

// True exactly when the value (blanks around it ignored) is one of the granting answers above;
// any other text, the empty one included, refuses.
bool authorizationAnswerGrantsAccess(const std::string& value);
