// A reply as the robot's command sender reads it off its kept connection: the bytes arrive on a
// loopback connection (the peer closes after them) and are read with the blocking socket's
// buffered reader. The read either refuses with the project's exception or gives the head up to
// its blank line and the body its Content-Length declares, as a prefix of what was sent; and the
// reads that follow get exactly the bytes after that reply, none lost and none twice.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "plat/blocking_socket.h"
#include "transport/http_rtsp_response.h"

namespace {

// A loopback listener for the whole run; the harness is its only peer.
struct Listener {
  int fd = -1;
  WORD port = 0;
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::listen(fd, 4) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len) != 0)
      std::abort();
    port = ntohs(at.sin_port);
  }
};

bool writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (put <= 0) return false;
    done += size_t(put);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Listener listener;
  const std::string sent(reinterpret_cast<const char*>(data), size);
  TBlockingSocket socket;
  socket.Connect("127.0.0.1", listener.port, 5000);
  const int peer = ::accept(listener.fd, nullptr, nullptr);
  fuzz::require(peer >= 0, "the harness accepts its own connection");
  // Everything is sent and the peer's side closed before the read: the loopback buffer holds it.
  fuzz::require(writeAll(peer, sent), "the harness writes the input");
  ::shutdown(peer, SHUT_WR);
  socket.ReadTimeoutMs = 5000;
  std::string response, body;
  int32_t status = 0;
  IPtr<IAssociativeArray> fields;
  const bool refused =
      fuzz::raises([&] { getHttpRtspResponseAsString(&socket, response, status, body, fields); });
  if (!refused) {
    fuzz::require(sent.compare(0, response.size(), response) == 0,
                  "the response is what was sent, from its start");
    const size_t headEnd = response.find("\r\n\r\n");
    fuzz::require(headEnd != std::string::npos && headEnd + 4 <= size_t(REPLY_HEAD_LIMIT),
                  "the head ends with its blank line within the limit");
    fuzz::require(response.size() == headEnd + 4 + body.size(),
                  "the response is the head and the body");
    fuzz::require(body == sent.substr(headEnd + 4, body.size()), "the body follows the head");
    std::string rest;
    for (;;) {
      const std::string more = socket.ReadAvailable();
      if (more.empty()) break;
      rest += more;
    }
    fuzz::require(rest == sent.substr(response.size()), "the bytes after the reply read in order");
  }
  ::close(peer);
  return 0;
}
