/*
 * Finds a status line in a reply by regular expression and keeps its code and text for the
 * getters. isValid_ describes the latest parse, while parsedOnce_ stays true after the first
 * success, so the getters still answer with older values after a failed parse.
 */
#include "transport/http_reply_parser.h"

#include "foundation/text/regexpr_holder.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

// The reason runs up to a line end, which must be present: "HTTP/1.1 200 OK" followed by CR LF and
// a header gives "200" and "OK".
TRegExpr_ParseHTTPReply::TRegExpr_ParseHTTPReply()
    : pattern_(new TRegExprHolder("(?si)HTTP.*?\\s+(\\d+)\\s+(.*?)\\r?\\n")) {}

TRegExpr_ParseHTTPReply::~TRegExpr_ParseHTTPReply() = default;

int32_t TRegExpr_ParseHTTPReply::getStatusCode() {
  if (!parsedOnce_)
    throw Exception(
        "(TRegExpr_ParseHTTPReply.getStatusCode) Need to parse an HTTP reply before calling this "
        "property.");
  return statusCode_;
}

std::string TRegExpr_ParseHTTPReply::getStatus() {
  if (!parsedOnce_)
    throw Exception(
        "(TRegExpr_ParseHTTPReply.getStatus) Need to parse an HTTP reply before calling this "
        "property.");
  return status_;
}

bool TRegExpr_ParseHTTPReply::parse(const std::string& reply) {
  isValid_ = false;
  const std::string trimmed = Trim(reply);
  if (trimmed.empty()) throw Exception("(TRegExpr_ParseHTTPReply.parse) The HTTP reply is empty.");
  if (!pattern_->exec(trimmed) || pattern_->getHighestMatchedSubExpr() != 2) return false;
  std::string code, status;
  pattern_->getMatch(1, code);
  pattern_->getMatch(2, status);
  int32_t value = 0;
  // Digits alone do not ensure a fit: 99999999999 exceeds 32 bits and fails here, before any
  // stored value changes.
  if (!TryStrToInt(code, value)) return false;
  statusCode_ = value;
  status_ = Trim(status);
  isValid_ = true;
  parsedOnce_ = true;
  return true;
}

IPtr<IRegExpr_ParseHTTPReply> newRegExprParseHTTPReply() {
  return IPtr<IRegExpr_ParseHTTPReply>(new TRegExpr_ParseHTTPReply());
}
