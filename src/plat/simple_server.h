#pragma once
// TIdSimpleServer: a TCP end point that listens for one connection and then is that connection
// (one connection per listen), with blocking reads and writes for a worker thread. The address
// is 127.0.0.1 unless told otherwise; port 0 lets the system choose, and BoundPort() tells the
// port taken, so no other program can take it between a search and the listen.
//
// Threads: BeginListening on any thread (normally the owner, so that a failed bind raises to
// it); Listen, ReadBuffer and WriteBuffer on one worker thread; Disconnect, Connected and
// Listening from any thread. Disconnect unblocks the worker's wait, read or write, which then
// raises ESocketException 10004. Never call Listen or a read on a thread that must pump
// messages. Waits are waits of plat's clock (virtual in tests); failures raise ESocketException
// with the Winsock number (10060 timed out, 10101 the peer closed, 10048 address in use ...).
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "plat/types.h"

class TBlockingSocket;
namespace plat::detail {
struct SimpleListenCore;
}  // namespace plat::detail

class TIdSimpleServer {
 public:
  TIdSimpleServer();
  ~TIdSimpleServer();  // ends the listening and the connection (no OnDisconnected)
  TIdSimpleServer(const TIdSimpleServer&) = delete;
  TIdSimpleServer& operator=(const TIdSimpleServer&) = delete;

  // Where to listen; read when listening begins.
  std::string BoundIP = "127.0.0.1";
  WORD BoundPort = 0;
  // The longest wait for the connection in Listen (INFINITE: no limit); 10060 when it runs out.
  DWORD ListenTimeoutMs = INFINITE;
  // Asked in Listen for each connection that comes, with this end's address and port and the
  // peer's (dotted); false closes that connection at once and the wait goes on, within the
  // same time-out. Unset: the first connection is taken. Runs on the thread that listens.
  std::function<bool(const std::string& localAddr, WORD localPort, const std::string& peerAddr,
                     WORD peerPort)>
      AcceptPeer;
  // Called once when a connection ends by Disconnect (on the thread that calls Disconnect);
  // a Disconnect on another thread meanwhile returns after it. It must not call Disconnect.
  std::function<void(TIdSimpleServer* sender)> OnDisconnected;

  // Binds and listens; BoundPort then holds the port bound. Raises when already listening or
  // connected (10056) and when the bind fails.
  void BeginListening();
  // Waits for one connection and stops listening once it has it. Without BeginListening it
  // raises 10022, after a Disconnect 10004.
  void Listen();
  bool Listening() const;
  bool Connected() const;

  // Reads exactly n bytes; the peer's close before that raises 10101.
  void ReadBuffer(void* buf, size_t n);
  // Writes all n bytes.
  void WriteBuffer(const void* data, size_t n);
  // Ends the listening and the connection; OnDisconnected when there was a connection.
  void Disconnect();

 private:
  std::mutex disconnectMutex_;  // held through a whole Disconnect
  mutable std::mutex mutex_;
  std::shared_ptr<plat::detail::SimpleListenCore> listener_;
  std::shared_ptr<TBlockingSocket> connection_;
  bool connectedOnce_ = false;  // the current connection has not yet been reported ended
  bool disconnected_ = false;   // Disconnect came after the last BeginListening
};
