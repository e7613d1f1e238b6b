/*
 * Turns an HTTP status code, or the robot's own "responses" code inside a reply body, into the
 * text that fails a job. An empty string means success throughout, so callers test the text and
 * not the code. The error text is built in one function and read back in another, so the prefix
 * and the " -> " separator must stay the same in both.
 */
#include "robot/rovio_reply_status.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "transport/rovio_records.h"

std::string rovioReplyStatusReason(int32_t statusCode) {
  switch (statusCode) {
    case 200: return "";
    case 401: return "Authentication Failed.";
    case 404: return "not found";
    case 407: return "Authentication Required.";
    default: return "The response returned from the server indicates that the query failed.";
  }
}

std::string rovioReplyStatusErrorMessage(int32_t statusCode) {
  if (statusCode == 200) return "";
  return "HTTP Status Code: " + IntToStr(statusCode) + " -> " + rovioReplyStatusReason(statusCode);
}

bool rovioReplyStatusCodeOfErrorMessage(std::string_view text, int32_t& statusCode) {
  constexpr std::string_view kPrefix = "HTTP Status Code: ";
  if (text.substr(0, kPrefix.size()) != kPrefix) return false;
  const size_t end = text.find(" -> ", kPrefix.size());
  if (end == std::string_view::npos) return false;
  int32_t code = 0;
  if (!TryStrToInt(text.substr(kPrefix.size(), end - kPrefix.size()), code)) return false;
  // Written only once the number has parsed, so on false the caller's variable keeps its value.
  statusCode = code;
  return true;
}

bool rovioReplyResponsesCode(std::string_view reply, int32_t& code) {
  size_t bodyAt = reply.find("\r\n\r\n");
  // Without a blank line the whole text is searched as body; otherwise the search starts past the
  // four separator characters.
  bodyAt = bodyAt == std::string_view::npos ? 0 : bodyAt + 4;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  constexpr std::string_view kName = "responses";
  for (size_t line = bodyAt; line < reply.size();) {
    size_t at = line;
    while (at < reply.size() && blank(reply[at])) ++at;
    if (reply.substr(at, kName.size()) == kName) {
      at += kName.size();
      while (at < reply.size() && blank(reply[at])) ++at;
      if (at < reply.size() && reply[at] == '=') {
        ++at;
        while (at < reply.size() && blank(reply[at])) ++at;
        int64_t n = 0;
        size_t digits = 0;
        // Nine digits at most keep n within int32_t. For "responses = 12", n goes 0, 1, 12.
        while (at < reply.size() && reply[at] >= '0' && reply[at] <= '9' && digits < 9) {
          n = n * 10 + (reply[at++] - '0');
          ++digits;
        }
        if (digits > 0) {
          code = int32_t(n);
          return true;
        }
      }
    }
    const size_t nl = reply.find('\n', line);
    if (nl == std::string_view::npos) break;
    line = nl + 1;
  }
  return false;
}

std::string rovioReplyResponsesErrorMessage(std::string_view reply) {
  int32_t code = 0;
  // A reply without the code passes as success here.
  if (!rovioReplyResponsesCode(reply, code) || code == 0) return "";
  try {
    return rovioErrorCodeToDescription(code);
  } catch (const Exception& e) {
    return e.Message;
  }
}
