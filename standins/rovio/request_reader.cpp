/*
 * Cuts a connection's byte stream into requests, and splits the parameter texts they carry. Fed
 * bytes collect in one buffer; next() looks for a whole head, parses it, then takes the announced
 * body, and removes from the buffer only what it hands out. An incomplete request is therefore
 * parsed again from its start at the next call. Errors are sticky: once failed_ is set, next()
 * does not look at the buffer again.
 */
#include "request_reader.h"

namespace rvstandin {

namespace {

// ASCII letters only, so the locale has no influence.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The end of the head (the index after its blank line), or npos.
size_t headEnd(const std::string& buffer) {
  // Looks for an LF followed by LF or CR LF. For "A\r\n\r\n" the LF at 2 is followed by CR LF,
  // giving 5.
  for (size_t nl = buffer.find('\n'); nl != std::string::npos; nl = buffer.find('\n', nl + 1)) {
    if (nl + 1 < buffer.size() && buffer[nl + 1] == '\n') return nl + 2;
    if (nl + 2 < buffer.size() && buffer[nl + 1] == '\r' && buffer[nl + 2] == '\n') return nl + 3;
  }
  return std::string::npos;
}

// Eighteen digits always fit an int64_t. A sign or blank is refused.
bool readLength(std::string_view text, int64_t& out) {
  if (text.empty() || text.size() > 18) return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return true;
}

}  // namespace

std::string Request::header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (sameText(n, name)) return v;
  return "";
}

bool Request::hasHeader(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (sameText(n, name)) return true;
  return false;
}

// `out` is written only when the result is Result::request.
RequestReader::Result RequestReader::next(Request& out) {
  if (failed_) return Result::error;
  // Blank lines between requests are passed over.
  size_t skip = 0;
  while (skip < buffer_.size() && (buffer_[skip] == '\r' || buffer_[skip] == '\n')) ++skip;
  buffer_.erase(0, skip);
  const size_t end = headEnd(buffer_);
  if (end == std::string::npos) {
    // An unfinished head may wait until the buffer passes kMaxHead, which bounds what a client can
    // make it hold.
    if (buffer_.size() <= kMaxHead) return Result::more;
    failed_ = true;
    error_ = "request head over " + std::to_string(kMaxHead) + " bytes";
    return Result::error;
  }
  // A complete head can arrive in one feed and still be too long.
  if (end > kMaxHead) {
    failed_ = true;
    error_ = "request head over " + std::to_string(kMaxHead) + " bytes";
    return Result::error;
  }
  Request r;
  r.head = buffer_.substr(0, end);
  std::vector<std::string_view> lines;
  // The lines are views into r.head, so r must not be moved before they are copied.
  std::string_view text(r.head);
  for (size_t start = 0; start < text.size();) {
    size_t nl = text.find('\n', start);
    // The head ends with LF, so find succeeds for each line.
    std::string_view line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = nl + 1;
    if (line.empty()) break;
    lines.push_back(line);
  }
  const std::string_view first = lines.empty() ? std::string_view() : lines[0];
  const size_t a = first.find(' ');
  const size_t b = a == std::string_view::npos ? a : first.find(' ', a + 1);
  // Refuses a missing second blank and an empty method, target or version. "GET /x HTTP/1.0" has a
  // = 3 and b = 6.
  if (b == std::string_view::npos || a == 0 || b == a + 1 || b + 1 >= first.size()) {
    failed_ = true;
    error_ = "unreadable request line";
    return Result::error;
  }
  r.method = first.substr(0, a);
  r.target = first.substr(a + 1, b - a - 1);
  r.version = trim(first.substr(b + 1));
  // lines and headers grow together: the same index means the same header, which journalRequest
  // relies on.
  for (size_t i = 1; i < lines.size(); ++i) {
    r.lines.emplace_back(lines[i]);
    const size_t colon = lines[i].find(':');
    if (colon == std::string_view::npos)
      r.headers.emplace_back(std::string(trim(lines[i])), "");
    else
      r.headers.emplace_back(std::string(trim(lines[i].substr(0, colon))),
                             std::string(trim(lines[i].substr(colon + 1))));
  }
  // With repeated fields the first one counts, as header() returns that.
  if (r.hasHeader("Content-Length") && !readLength(r.header("Content-Length"), r.contentLength)) {
    failed_ = true;
    error_ = "bad Content-Length";
    return Result::error;
  }
  if (r.contentLength > kMaxBody) {
    r.bodyFollows = true;
    // Only the head is removed; body bytes already here stay for takeRest().
    buffer_.erase(0, end);
    out = std::move(r);
    return Result::request;
  }
  // Nothing has been consumed yet, so the caller can feed more and ask again.
  if (buffer_.size() - end < size_t(r.contentLength)) return Result::more;
  r.body = buffer_.substr(end, size_t(r.contentLength));
  // What remains is the start of the next request.
  buffer_.erase(0, end + size_t(r.contentLength));
  out = std::move(r);
  return Result::request;
}

std::string RequestReader::takeRest() {
  std::string rest;
  rest.swap(buffer_);
  return rest;
}

// "x=1&Cmd=nav&action=1&Cmd=nav&action=17" gives "Cmd=nav&action=1" and "Cmd=nav&action=17".
std::vector<std::string> splitSubCommands(const std::string& text) {
  std::vector<size_t> starts;
  if (text.compare(0, 4, "Cmd=") == 0) starts.push_back(0);
  for (size_t at = text.find("&Cmd="); at != std::string::npos; at = text.find("&Cmd=", at + 1))
    starts.push_back(at + 1);
  if (starts.empty()) return {text};
  std::vector<std::string> out;
  for (size_t i = 0; i < starts.size(); ++i) {
    // The - 1 leaves out the "&" before the next Cmd=.
    const size_t end = i + 1 < starts.size() ? starts[i + 1] - 1 : text.size();
    out.push_back(text.substr(starts[i], end - starts[i]));
  }
  return out;
}

// Empty items vanish and only the first "=" splits: "a=1&&b=2=3" gives (a, 1) and (b, 2=3).
std::vector<std::pair<std::string, std::string>> splitParameters(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t amp = text.find('&', start);
    if (amp == std::string_view::npos) amp = text.size();
    const std::string_view item = text.substr(start, amp - start);
    if (!item.empty()) {
      const size_t eq = item.find('=');
      if (eq == std::string_view::npos)
        out.emplace_back(std::string(item), "");
      else
        out.emplace_back(std::string(item.substr(0, eq)), std::string(item.substr(eq + 1)));
    }
    // After the last item this is size + 1, which ends the loop.
    start = amp + 1;
  }
  return out;
}

}  // namespace rvstandin
