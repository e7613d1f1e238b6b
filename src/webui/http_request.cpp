#include "webui/http_request.h"

namespace webui {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// RFC 7230 tchar.
bool isTokenChar(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

std::string HttpRequest::field(std::string_view name) const {
  for (const auto& [n, v] : fields)
    if (sameText(n, name)) return v;
  return {};
}

bool HttpRequest::fieldHasToken(std::string_view name, std::string_view token) const {
  for (const auto& [n, v] : fields) {
    if (!sameText(n, name)) continue;
    std::string_view rest = v;
    while (!rest.empty()) {
      size_t comma = rest.find(',');
      if (sameText(trim(rest.substr(0, comma)), token)) return true;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return false;
}

std::string HttpRequest::path() const { return target.substr(0, target.find('?')); }

std::string HttpRequest::query(std::string_view name) const {
  size_t q = target.find('?');
  if (q == std::string::npos) return {};
  std::string_view rest = std::string_view(target).substr(q + 1);
  while (!rest.empty()) {
    size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    size_t eq = pair.find('=');
    if (pair.substr(0, eq) == name)
      return eq == std::string_view::npos ? std::string() : std::string(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return {};
}

HttpRequestReader::State HttpRequestReader::fail(int status) {
  errorStatus_ = status;
  state_ = State::Error;
  buffer_.clear();
  rest_.clear();
  return state_;
}

// Every limit is decided on the request's bytes, never on how many of them one read brought, so
// the outcome is the same wherever the reads split the stream: the request line's length counts
// up to its CR LF, the head's up to its blank line, and a limit is tested once the bytes seen
// show it broken (or, when the line or the head has ended, at once), the line's before the head's.
HttpRequestReader::State HttpRequestReader::feed(std::string_view bytes) {
  if (state_ == State::Done) {
    rest_.append(bytes);
    return state_;
  }
  // After an error the connection only answers it: nothing more is kept.
  if (state_ == State::Error) return state_;
  const size_t before = buffer_.size();
  buffer_.append(bytes);
  if (lineEnd_ == std::string::npos) lineEnd_ = buffer_.find("\r\n", before ? before - 1 : 0);
  // Without its CR LF yet, the line is at least as long as what arrived but a last CR.
  const size_t lineAtLeast = lineEnd_ != std::string::npos ? lineEnd_
                             : buffer_.empty()             ? 0
                                                           : buffer_.size() - 1;
  // The request line alone too long is a long target; the head too long is too many fields.
  if (lineAtLeast > kMaxLine) return fail(414);
  size_t end = buffer_.find("\r\n\r\n", before >= 3 ? before - 3 : 0);
  if (end == std::string::npos) {
    // Without its blank line yet, the head is longer than what arrived but its last three bytes.
    if (buffer_.size() + 1 > kMaxHead) return fail(431);
    return state_;
  }
  if (end + 4 > kMaxHead) return fail(431);
  rest_ = buffer_.substr(end + 4);
  std::string head = buffer_.substr(0, end);
  buffer_.clear();
  return parseHead(head);
}

HttpRequestReader::State HttpRequestReader::parseHead(std::string_view head) {
  size_t lineEnd = head.find("\r\n");
  std::string_view line = head.substr(0, lineEnd);
  size_t sp1 = line.find(' ');
  size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
    return fail(400);
  std::string_view method = line.substr(0, sp1);
  std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  std::string_view version = line.substr(sp2 + 1);
  if (method.empty() || target.empty()) return fail(400);
  for (char c : method)
    if (!isTokenChar(c)) return fail(400);
  if (target.size() > kMaxTarget) return fail(414);
  if (target.front() != '/') return fail(400);
  for (unsigned char c : target)
    if (c <= 0x20 || c >= 0x7F) return fail(400);
  if (version.size() != 8 || version.substr(0, 7) != "HTTP/1." || version[7] < '0' ||
      version[7] > '9')
    return version.substr(0, 5) == "HTTP/" ? fail(505) : fail(400);
  request_.method = method;
  request_.target = target;
  request_.version = version;
  std::string_view rest =
      lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
  while (!rest.empty()) {
    size_t e = rest.find("\r\n");
    std::string_view f = rest.substr(0, e);
    rest = e == std::string_view::npos ? std::string_view() : rest.substr(e + 2);
    size_t colon = f.find(':');
    if (colon == 0 || colon == std::string_view::npos) return fail(400);
    std::string_view name = f.substr(0, colon);
    for (char c : name)
      if (!isTokenChar(c)) return fail(400);  // also refuses white space before the colon
    std::string_view value = trim(f.substr(colon + 1));
    for (unsigned char c : value)
      if ((c < 0x20 && c != '\t') || c == 0x7F) return fail(400);
    if (request_.fields.size() == kMaxFields) return fail(431);
    request_.fields.emplace_back(std::string(name), std::string(value));
  }
  state_ = State::Done;
  return state_;
}

const char* httpStatusText(int status) {
  switch (status) {
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 414: return "URI Too Long";
    case 426: return "Upgrade Required";
    case 431: return "Request Header Fields Too Large";
    case 505: return "HTTP Version Not Supported";
  }
  return "";
}

std::string httpResponse(int status, std::string_view contentType, std::string_view body) {
  std::string r = "HTTP/1.1 " + std::to_string(status) + " " + httpStatusText(status) + "\r\n";
  r += "Content-Type: ";
  r += contentType;
  r += "\r\nContent-Length: " + std::to_string(body.size()) +
       "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  r += body;
  return r;
}

}  // namespace webui
