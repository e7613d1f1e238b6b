#pragma once
// TBlockingSocket: a blocking TCP client (IPv4) for worker threads: connect with a time-out,
// read exactly N bytes, read up to a terminator, read what is there, write, close. Reads go
// through an input buffer of the using thread: one receive takes what has arrived, and the
// reads that follow are served from it without a system call.
//
// Threads: one thread connects and reads (another may write); Close() may come from any thread
// and unblocks that thread's connect, read or write, which then raises ESocketException 10004.
// Never use it on a thread that must pump messages (it does not serve sent messages). From its
// first call (the constructor) the using thread is known to the virtual clock, at work except
// while it waits in a call.
// Waits are waits of plat's clock (time-outs are virtual in tests); failures raise
// ESocketException with the Winsock number (10061 refused, 10060 timed out, 10054 reset ...).
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "plat/socket_errors.h"
#include "plat/types.h"

namespace plat::detail {
struct BlockingSocketCore;
}  // namespace plat::detail

class TBlockingSocket {
 public:
  TBlockingSocket();
  ~TBlockingSocket();
  TBlockingSocket(const TBlockingSocket&) = delete;
  TBlockingSocket& operator=(const TBlockingSocket&) = delete;

  // Connects to host:port (dotted IPv4 or name) within timeoutMs (INFINITE: no limit):
  // 10060 when the time runs out.
  void Connect(const std::string& host, WORD port, DWORD timeoutMs = INFINITE);
  // Time-out of each read wait (INFINITE: none); a read that runs out raises 10060.
  DWORD ReadTimeoutMs = INFINITE;
  // Reads exactly n bytes; the end of the stream before that raises 10101 (WSAEDISCON).
  void ReadExactly(void* buf, size_t n);
  std::string ReadExactly(size_t n);
  // Reads up to and with the first `terminator` (not empty), at most `limit` bytes: the result
  // ends with the terminator, or it is the first `limit` bytes without one. Nothing past either
  // is taken from the connection's stream. The end of the stream before that raises 10101.
  std::string ReadUntil(std::string_view terminator, size_t limit);
  // Waits for data and returns what is there (at most maxBytes); "" at the end of the stream.
  std::string ReadAvailable(size_t maxBytes = 65536);
  // Writes all bytes (blocks while the connection does not take them).
  void Write(const void* data, size_t n);
  void WriteStr(const std::string& text) { Write(text.data(), text.size()); }
  // Any thread: ends the connection; a blocked call of the using thread raises 10004.
  void Close();
  bool Connected() const;
  WORD LocalPort() const;

 private:
  friend class TIdSimpleServer;
  // Takes a connected descriptor that a listener accepted (the socket must be fresh).
  void adoptAccepted(int fd);

  std::shared_ptr<plat::detail::BlockingSocketCore> core_;
};
