#pragma once
// What the drive-command benches share (with the pace of round_trips.h): the baseline they
// measure against, a bare POST of a drive request to the robot stand-in over a kept-open
// loopback connection, read back by a plain buffered reader of its own (one receive into a
// buffer, the head found in it, the body by its Content-Length), not by the programs' reader.
// The bench's own thread only.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "robot/rovio_command_request.h"
#include "round_trips.h"

namespace benchround {

// A kept-open loopback connection with a plain input buffer; every failure is "false".
class TPlainHttpConnection {
 public:
  ~TPlainHttpConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool connect(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  bool write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (put <= 0) return false;
      done += size_t(put);
    }
    return true;
  }
  // One reply: its status code (0 on a failure).
  int readReply() {
    size_t headEnd;
    while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos)
      if (!fill()) return 0;
    headEnd += 4;
    size_t length = 0;
    for (size_t at = buffer_.find('\n'); at < headEnd; at = buffer_.find('\n', at + 1)) {
      static const char kField[] = "Content-Length:";
      if (::strncasecmp(buffer_.c_str() + at + 1, kField, sizeof kField - 1) == 0)
        length = size_t(std::strtoul(buffer_.c_str() + at + sizeof kField, nullptr, 10));
    }
    while (buffer_.size() < headEnd + length)
      if (!fill()) return 0;
    const int status = std::atoi(buffer_.c_str() + buffer_.find(' ') + 1);
    buffer_.erase(0, headEnd + length);
    return status;
  }

 private:
  bool fill() {
    char chunk[16384];
    const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    buffer_.append(chunk, size_t(got));
    return true;
  }

  int fd_ = -1;
  std::string buffer_;
};

// The drive request of a body to rev.cgi of the stand-in on 127.0.0.1:port (the
// administrator's login), posted again and again over one kept-open connection.
class TBareRovioPost {
 public:
  TBareRovioPost(int port, const std::string& body) {
    TRovioCommandUrl url;
    url.host = "127.0.0.1";
    url.port = port;
    url.cgiPath = "rev.cgi";
    request_ = buildRovioCommandRequest(url, "admin", "admin", body);
    connected_ = connection_.connect(port);
  }
  bool connected() const { return connected_; }
  // One POST and its reply: the reply's status code (0 on a failure).
  int post() { return connection_.write(request_) ? connection_.readReply() : 0; }

 private:
  TPlainHttpConnection connection_;
  std::string request_;
  bool connected_ = false;
};

// The state's iterations as bare POSTs, paced; sets p50_us and p99_us. Skips with an error when
// the robot refuses.
inline void runBareRovioPosts(benchmark::State& state, int port, const std::string& body) {
  TBareRovioPost bare(port, body);
  if (!bare.connected()) {
    state.SkipWithError("the robot cannot be reached");
    return;
  }
  runPacedRoundTrips(
      state, [&] { return bare.post() == 200; }, "the robot refused the command");
}

}  // namespace benchround
