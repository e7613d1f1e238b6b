#pragma once
// The texts of two small value kinds of the job texts: the HTTP request type and the category
// of a Python error. Pure functions; any thread.
#include <cstdint>
#include <string>
#include <string_view>

enum TMyHttpRequestType : int32_t { mhrtPost = 0, mhrtGet = 1 };

// "POST" or "GET"; another value raises "(myHttpRequestTypeToString) Unknown HTTP request type.".
std::string myHttpRequestTypeToString(int32_t requestType);
// "POST" or "GET" in any case; anything else raises.
TMyHttpRequestType stringToMyHttpRequestType(std::string_view text);

// Python error categories.
inline constexpr int32_t PY_ERR_UNDEFINED_VARIABLE = 0;
inline constexpr int32_t PY_ERR_GLOBAL_AND_LOCAL = 1;
inline constexpr int32_t PY_ERR_UNKNOWN = 2;

// The category's text; "Invalid pyerrValue" for a value outside 0..2.
std::string pyErrorCategoryToString(int32_t category);
// One of the three texts exactly; anything else raises.
int32_t stringToPyErrorCategory(std::string_view text);
