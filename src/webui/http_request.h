#pragma once
// HttpRequestReader: reads the head of one HTTP/1.1 request (request line and header fields) as
// its bytes arrive from a connection. A request of the page has no body: what follows the head
// stays for the connection (the WebSocket frames after an upgrade). Any thread (one object per
// connection); it never raises: a head it cannot take gives an error status (400, 414, 431,
// 505) for the answer.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace webui {

struct HttpRequest {
  std::string method;
  std::string target;                                       // as sent: path and query
  std::string version;                                      // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> fields;  // names as sent, values trimmed

  // The value of the first field of this name (without regard to case), or "".
  std::string field(std::string_view name) const;
  // True when the field, a comma-separated list, holds the token (without regard to case).
  bool fieldHasToken(std::string_view name, std::string_view token) const;
  std::string path() const;  // the target up to '?'
  // The value of a query parameter (no percent-decoding: the page's own values are plain), or "".
  std::string query(std::string_view name) const;
};

class HttpRequestReader {
 public:
  enum class State { NeedMore, Done, Error };

  static constexpr size_t kMaxHead = 16 * 1024;
  static constexpr size_t kMaxTarget = 4096;
  static constexpr size_t kMaxLine = kMaxTarget + 64;  // the request line, without its CR LF
  static constexpr size_t kMaxFields = 100;

  // Takes bytes; returns the state. The outcome depends on the bytes only, not on where the reads
  // split them. After Done further bytes are not read: they stay in rest(), after the bytes past
  // the head. After Error nothing is kept: rest() is empty.
  State feed(std::string_view bytes);
  State state() const { return state_; }
  const HttpRequest& request() const { return request_; }
  int errorStatus() const { return errorStatus_; }
  // What arrived after the head (empty after an error).
  const std::string& rest() const { return rest_; }

 private:
  State parseHead(std::string_view head);
  State fail(int status);

  State state_ = State::NeedMore;
  std::string buffer_;
  size_t lineEnd_ = std::string::npos;  // where the request line's CR LF starts, once it arrived
  std::string rest_;
  HttpRequest request_;
  int errorStatus_ = 0;
};

// The text of a status ("OK", "Forbidden", ...; "" for others).
const char* httpStatusText(int status);
// A whole response: status line, Content-Type, Content-Length, Cache-Control no-store and
// Connection close, then the body.
std::string httpResponse(int status, std::string_view contentType, std::string_view body);

}  // namespace webui
