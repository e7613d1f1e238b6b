#pragma once
// What a Rovio reply says about the command: 200 is success, any other status fails the job
// with "HTTP Status Code: <code> -> <reason>"; and within a 200 reply the robot's own outcome,
// its "responses" code, where 0 is success. Pure; any thread.
#include <cstdint>
#include <string>
#include <string_view>

// "Authentication Failed." for 401, "Authentication Required." for 407, "not found" for 404 (the
// script is not there: not a time-out), "The response returned from the server indicates that
// the query failed." for any other status but 200; "" for 200.
std::string rovioReplyStatusReason(int32_t statusCode);
// "HTTP Status Code: " + code + " -> " + reason; "" for 200.
std::string rovioReplyStatusErrorMessage(int32_t statusCode);
// The status code of a text that rovioReplyStatusErrorMessage made (the error an HTTP job's
// requester is sent), true when the text begins so.
bool rovioReplyStatusCodeOfErrorMessage(std::string_view text, int32_t& statusCode);

// The outcome the robot gives in the body of a nav reply: the number of the "responses = <n>"
// line (a line of the body that begins with "responses", blanks allowed around "="), true when
// there is one. The reply is outside input, head and body as received; it never raises.
bool rovioReplyResponsesCode(std::string_view reply, int32_t& code);
// "" for a reply whose responses code is 0 or that has none; else the code's description
// (rovioErrorCodeToDescription), or for a code without one the text of its refusal.
std::string rovioReplyResponsesErrorMessage(std::string_view reply);
