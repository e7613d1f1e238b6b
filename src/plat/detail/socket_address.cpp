/*
 * Turns host and port text into an IPv4 address and reads end points, waiting bytes and pending
 * errors from socket descriptors. The query functions reduce failure to an empty value, zero or a
 * zero end point, so callers need no separate error path. Addresses and ports leave here in host
 * order, while sockaddr_in keeps them in network order.
 */
#include "plat/detail/socket_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "plat/detail/errno_errors.h"
#include "plat/errors.h"

namespace plat::detail {

int resolveIPv4(const std::string& host, const std::string& port, sockaddr_in* addr,
                const char* emptyAs) {
  *addr = sockaddr_in{};
  addr->sin_family = AF_INET;
  char* end = nullptr;
  const long p = std::strtol(port.c_str(), &end, 10);
  // The end pointer catches trailing text: "80x" stops at 'x' and is refused, as are "" and
  // "65536".
  if (port.empty() || *end != '\0' || p < 0 || p > 65535) return WSAEINVAL;
  addr->sin_port = htons(uint16_t(p));
  const std::string h = host.empty() ? std::string(emptyAs) : host;
  // Dotted text is settled here, without a resolver call that may block.
  if (::inet_pton(AF_INET, h.c_str(), &addr->sin_addr) == 1) return 0;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  const int rc = ::getaddrinfo(h.c_str(), nullptr, &hints, &res);
  if (rc != 0) return WinsockErrorFromGai(rc);
  // Only the first result is used; the AF_INET hint makes the cast valid.
  addr->sin_addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
  ::freeaddrinfo(res);
  return 0;
}

int newTcpSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

namespace {
Endpoint fromSockaddr(const sockaddr_in& a) {
  return Endpoint{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
}
}  // namespace

Endpoint localEndpoint(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return {};
  return fromSockaddr(a);
}

Endpoint peerEndpoint(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (fd < 0 || ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return {};
  return fromSockaddr(a);
}

std::string dottedIPv4(uint32_t hostOrderAddr) {
  return std::to_string(hostOrderAddr >> 24) + "." + std::to_string((hostOrderAddr >> 16) & 255) +
         "." + std::to_string((hostOrderAddr >> 8) & 255) + "." +
         std::to_string(hostOrderAddr & 255);
}

int pendingInput(int fd) {
  int n = 0;
  if (fd < 0 || ::ioctl(fd, FIONREAD, &n) != 0) return 0;
  return n;
}

int pendingSocketError(int fd) {
  int err = 0;
  socklen_t len = sizeof err;
  // Reading SO_ERROR also clears it, so a caller must keep the number it gets.
  if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return 0;
  return WinsockErrorFromErrno(err);
}

}  // namespace plat::detail
