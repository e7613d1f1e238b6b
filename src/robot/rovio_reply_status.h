#pragma once
// What a Rovio reply's HTTP status says about the command: 200 is success; any other status
// fails the job with "HTTP Status Code: <code> -> <reason>". Pure; any thread.
#include <cstdint>
#include <string>

// "Authentication Failed." for 401, "Authentication Required." for 407, "not found" for 404 (the
// script is not there: not a time-out), "The response returned from the server indicates that
// the query failed." for any other status but 200; "" for 200.
std::string rovioReplyStatusReason(int32_t statusCode);
// "HTTP Status Code: " + code + " -> " + reason; "" for 200.
std::string rovioReplyStatusErrorMessage(int32_t statusCode);
