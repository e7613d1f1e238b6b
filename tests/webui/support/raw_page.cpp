/*
 * A page on a plain blocking socket that receives only when the test calls readAvailable. Until
 * then the server's bytes stay in the kernel's buffers and, once those are full, back up on the
 * server's side. The first bytes read form the HTTP head; after a 101 the rest is decoded into
 * messages.
 */
#include "webui/support/raw_page.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace webuitest {

RawPage::RawPage(int port, int receiveBuffer) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("RawPage: no socket");
  // This has to come before connect, because the receive window offered to the server in the
  // handshake depends on the buffer size.
  if (receiveBuffer > 0)
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(uint16_t(port));
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
    throw std::runtime_error("RawPage: no connection");
}

RawPage::~RawPage() {
  if (fd_ >= 0) ::close(fd_);
}

void RawPage::sendRaw(const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a closed
    // connection into an error instead of a SIGPIPE that would end the test program.
    const ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return;  // the server closed: what the test then checks
    at += size_t(n);
  }
}

void RawPage::upgrade(const std::string& target) {
  sendRaw("GET " + target +
          " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
}

void RawPage::sendFrame(webui::WsOpcode opcode, const std::string& payload) {
  static const uint8_t mask[4] = {0x11, 0x22, 0x33, 0x44};
  sendRaw(webui::webSocketFrame(opcode, payload, mask));
}

bool RawPage::readAvailable() {
  char buf[65536];
  while (!closed_) {
    const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n < 0 && errno == EINTR) continue;
    // Zero is the server's orderly end and a negative value a real error by now; both count as
    // closed.
    if (n <= 0) {
      closed_ = true;
      break;
    }
    bytesRead_ += uint64_t(n);
    std::string bytes(buf, size_t(n));
    if (!upgraded_) {
      head_ += bytes;
      const size_t end = head_.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      upgraded_ = status() == 101;
      bytes = head_.substr(end + 4);
      // On a response other than 101 the head is cut here on each read, so a body is dropped and
      // status() keeps its answer.
      head_.resize(end + 4);
      if (!upgraded_) continue;
    }
    reader_.feed(bytes);
    webui::WsMessage m;
    while (reader_.next(m)) messages.push_back(std::move(m));
  }
  return !closed_;
}

int RawPage::status() const {
  if (head_.size() < 12 || head_.compare(0, 9, "HTTP/1.1 ") != 0) return 0;
  return std::stoi(head_.substr(9, 3));
}

}  // namespace webuitest
