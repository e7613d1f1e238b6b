/*
 * Reads one HTTP or RTSP reply from a blocking socket: the head up to its blank line, then as many
 * body bytes as Content-Length declares. parseHttpRtspResponseHead works on text alone, while the
 * helpers that judge the head's size and the body length close the connection before they raise.
 * The length is checked against the caller's maximum before the body buffer is sized.
 * getHttpRtspResponseAsString runs the same read and hands the body over as a string.
 */
#include "transport/http_rtsp_response.h"

#include <cstring>

#include "foundation/text/regexpr_holder.h"
#include "foundation/text/text_filters.h"
#include "foundation/text/vocabulary.h"
#include "plat/blocking_socket.h"
#include "plat/debug_output.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// Matched against a line already cut from its line end, hence the closing $. "RTSP/1.0 200 OK"
// gives "RTSP", "200" and "OK", so the code is sub-expression 2.
const char* const STATUS_LINE_PATTERN = "(?si)(RTSP|HTTP).*?\\s+(\\d+)\\s+(.*?)$";

// The field ends the connection's framing: the connection goes before the error does.
[[noreturn]] void refuse(TBlockingSocket* connection, const std::string& message) {
  connection->Close();
  throw EHttpReplyRefused(message);
}

// The head, up to and with its blank line, within the head limit.
std::string readHead(TBlockingSocket* connection) {
  std::string head = connection->ReadUntil("\r\n\r\n", size_t(REPLY_HEAD_LIMIT));
  // Without the blank line at its end the text is not a whole head, and the place where the body
  // starts is unknown.
  if (!head.ends_with("\r\n\r\n")) {
    OutputDebugString("Rovio GetData response: " + head);
    refuse(connection,
           "(getHttpRtspResponse_indytcpclient) The response is too large for the response "
           "buffer to receive.");
  }
  return head;
}

// The status line's pattern, compiled once for each thread that reads responses.
TRegExprHolder& statusLinePattern() {
  // exec leaves its match in the holder for getMatch to read, so threads sharing one holder would
  // mix up their results.
  thread_local const IPtr<TRegExprHolder> pattern(new TRegExprHolder(STATUS_LINE_PATTERN));
  return *pattern;
}

// The Content-Length field in any letter case, as the receive buffer finds it; false without
// one. Spellings that disagree are refused.
bool findContentLength(TBlockingSocket* connection, const IPtr<IAssociativeArray>& headerVariables,
                       std::string& value) {
  bool found = false;
  const int32_t count = headerVariables ? headerVariables->getCount() : 0;
  for (int32_t i = 0; i < count; ++i) {
    TNameVariantPair pair;
    headerVariables->getPairByIndex(i, pair);
    if (!SameText(pair.name, "Content-Length")) continue;
    const std::string v = pair.value.AsString();
    // The values are compared as text, not as numbers: "10" and "010" conflict, while two equal
    // spellings pass.
    if (found && v != value)
      refuse(connection,
             "(getHttpRtspResponse_indyclient) The reply has conflicting Content-Length fields.");
    value = v;
    found = true;
  }
  return found;
}

// The body length that the head declares (0 without the field), within the bounds.
int64_t declaredLength(TBlockingSocket* connection, const IPtr<IAssociativeArray>& headerVariables,
                       int64_t maxContentLength) {
  std::string value;
  // A reply without the field is taken to have no body; nothing more is read from the connection
  // for it.
  if (!findContentLength(connection, headerVariables, value)) return 0;
  if (!isIntegerString(value))
    refuse(connection,
           "(getHttpRtspResponse_indyclient) The header content length field has a non-numeric "
           "value: " +
               value);
  int64_t length = 0;
  // A failed conversion is not raised at once: an integer too large for 64 bits is reported below
  // as exceeding the maximum. With a maximum of 1000, "1000" is accepted and "1001" refused.
  const bool fits = TryStrToInt64(value, length);
  if (fits && length < 0)
    refuse(
        connection,
        "(getHttpRtspResponse_indyclient) The header content length field is negative: " + value);
  if (!fits || length > maxContentLength)
    refuse(connection, "(getHttpRtspResponse_indyclient) The header content length field " + value +
                           " exceeds the maximum of " + IntToStr(maxContentLength) + " bytes.");
  return length;
}

}  // namespace

void parseHttpRtspResponseHead(const std::string& head, int32_t& statusCode,
                               IPtr<IAssociativeArray>& headerVariables) {
  // Both outputs are reset before anything can raise, so a caller never sees the values of an
  // earlier reply.
  statusCode = -1;
  headerVariables.reset();
  // With no line end, the whole text is the status line and rest is empty.
  const size_t lineEnd = head.find(CRLF);
  const std::string line = head.substr(0, lineEnd);
  const std::string rest = lineEnd == std::string::npos ? "" : head.substr(lineEnd + 2);
  if (line.empty())
    throw Exception("(getHttpRtspResponse_indyclient) Could not find the response code line.");
  TRegExprHolder* pattern = &statusLinePattern();
  if (!pattern->exec(line))
    throw Exception(
        "(getHttpRtspResponse_indyclient) The response code line did not parse "
        "properly: " +
        line);
  if (pattern->getHighestMatchedSubExpr() != 3)
    throw Exception(
        "(getHttpRtspResponse_indyclient) The response code line did not have 3 "
        "sub-expressions: " +
        line);
  std::string code;
  pattern->getMatch(2, code);
  int32_t value = 0;
  if (!TryStrToInt(code, value))
    throw Exception(
        "(getHttpRtspResponse_indyclient) The response code lines' second "
        "sub-expression was not an integer, original line: " +
        line);
  statusCode = value;
  // headerVariables stays null here. A head from readHead still has its blank line in rest, so it
  // gets an array, even if an empty one.
  if (rest.empty()) return;

  IPtr<IAssociativeArray> fields(new TAssociativeArray("Header Variables"));
  fields->setName("Header Variables");
  size_t start = 0;
  // Lines are split at LF and the trim removes the CR. "CSeq: 3" gives the name "CSeq" and the
  // value "3".
  while (start < rest.size()) {
    size_t end = rest.find('\n', start);
    if (end == std::string::npos) end = rest.size();
    const std::string fieldLine = Trim(std::string_view(rest).substr(start, end - start));
    // For a last line without LF this passes the end of rest, which stops the loop.
    start = end + 1;
    if (fieldLine.empty()) continue;
    // Only the first colon separates, so "Host: a:80" keeps "a:80" as its value.
    const size_t colon = fieldLine.find(':');
    // A line without a colon ends the reading; the fields found before it are kept.
    if (colon == std::string::npos) break;
    fields->addOrReplaceVariable(Trim(std::string_view(fieldLine).substr(0, colon)),
                                 Variant(Trim(std::string_view(fieldLine).substr(colon + 1))));
  }
  headerVariables = fields;
}

void getHttpRtspResponse_indyclient(TBlockingSocket* connection, std::string& responseText,
                                    int32_t& statusCode, std::vector<uint8_t>& body,
                                    IPtr<IAssociativeArray>& headerVariables,
                                    int64_t maxContentLength) {
  responseText.clear();
  body.clear();
  headerVariables.reset();
  statusCode = -1;
  if (!connection)
    throw Exception("(getHttpRtspResponse_indyclient) The TCP client is unassigned.");
  const std::string head = readHead(connection);
  // Set before parsing, so the caller has the head text even when the parse raises.
  responseText = head;
  parseHttpRtspResponseHead(head, statusCode, headerVariables);
  const int64_t length = declaredLength(connection, headerVariables, maxContentLength);
  // The length has passed its bounds by now, so this allocation cannot exceed maxContentLength.
  body.resize(size_t(length));
  if (length > 0) connection->ReadExactly(body.data(), body.size());
  // Appended by length, so zero bytes in a binary body are kept.
  responseText.append(reinterpret_cast<const char*>(body.data()), body.size());
}

void getHttpRtspResponseAsString(TBlockingSocket* connection, std::string& responseText,
                                 int32_t& statusCode, std::string& body,
                                 IPtr<IAssociativeArray>& headerVariables,
                                 int64_t maxContentLength) {
  std::vector<uint8_t> bytes;
  // Cleared before the read, so body is empty if the read raises.
  body.clear();
  getHttpRtspResponse_indyclient(connection, responseText, statusCode, bytes, headerVariables,
                                 maxContentLength);
  body.assign(bytes.begin(), bytes.end());
}

// Takes the boundary without its leading dashes: "frame" becomes "--frame". The blank line at the
// end closes the part's header, so the image bytes must follow directly. The line break that
// precedes the next boundary is not part of this text.
std::string buildMultipartJpegPartHeader(const std::string& boundary) {
  return std::string("--") + boundary + CRLF + "Content-Type: image/jpeg" + CRLF + CRLF;
}
