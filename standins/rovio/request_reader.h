#pragma once
// Reads HTTP and RTSP requests from the bytes of one connection as they arrive: the request
// line, the header lines as sent (in order, with their own spelling and blanks), the blank line
// and exactly Content-Length body bytes. A body longer than kMaxBody is not gathered: the
// request comes with its head only and the connection's further bytes are the caller's (the
// speaker's never-ending body). The reader is fed outside input: it never raises; a head over
// kMaxHead bytes, a request line it cannot split or a bad Content-Length is an error, after
// which it reads nothing more. Line ends are CR LF or a bare LF. One thread; no locks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rvstandin {

struct Request {
  std::string head;  // the request line and header lines as received, blank line included
  std::string method;
  std::string target;              // as sent ("/rev.cgi?x=1", "rtsp://host/webcam/track1")
  std::string version;             // "HTTP/1.0", "RTSP/1.0"
  std::vector<std::string> lines;  // header lines, without line ends
  std::vector<std::pair<std::string, std::string>> headers;  // name and value, trimmed
  std::string body;
  int64_t contentLength = 0;  // as announced (0 without the field)
  bool bodyFollows = false;   // the body was too long to gather: it follows the head

  // The trimmed value of the first header of that name (any letter case); "" when absent.
  std::string header(std::string_view name) const;
  bool hasHeader(std::string_view name) const;
};

class RequestReader {
 public:
  static constexpr size_t kMaxHead = 16384;
  static constexpr int64_t kMaxBody = 1 << 20;

  enum class Result { more, request, error };

  void feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next whole request, if the bytes fed so far hold one.
  Result next(Request& out);
  const std::string& error() const { return error_; }
  // What was fed and not yet read as a request (taken away).
  std::string takeRest();

 private:
  std::string buffer_;
  std::string error_;
  bool failed_ = false;
};

// A nav text split where the robot splits it: at each "&Cmd=", the parameters before the first
// Cmd= lost; a text without Cmd= is one sub-command (that lacks it).
std::vector<std::string> splitSubCommands(const std::string& text);

// Splits "a=1&b=2" into its pairs, in order, unescaped; an item without "=" has an empty value.
std::vector<std::pair<std::string, std::string>> splitParameters(std::string_view text);

}  // namespace rvstandin
