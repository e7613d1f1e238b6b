#include "robot/rovio_reply_status.h"

#include "rtl/sysutils.h"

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
