#pragma once
// JobServerPeer: a test job server. It connects to a port on 127.0.0.1 with the layer's
// event-driven socket, answers the identity request with its own identity, sends heartbeats,
// requests, results and raw bytes, and records every frame it receives (body deciphered).
//
// Threads: make and use it on the test's thread, the same thread that owns the server under
// test, on the virtual clock; nothing happens unless that thread pumps. pumpUntil pumps: it lets
// the process fall quiet (bytes between two sockets of the process arrive) without moving time,
// so a countdown of the server stays where the test put it. It never waits in real time.
//
//   JobServerPeer peer;                       // answers identity requests by itself
//   ASSERT_TRUE(peer.connect(port));
//   ASSERT_TRUE(peer.waitForFrame(PIPE_MESSAGE_ID_SERVER_IS_READY));
//   peer.sendHeartbeat("H1");
//   ASSERT_TRUE(peer.waitForFrame(PIPE_MESSAGE_ID_DATA_LINK_RESULT,
//   PIPE_REQUEST_TYPE_HEARTBEAT_CHECK));
#include <functional>
#include <memory>
#include <string>

#include "common/job_server_peer_protocol.h"
#include "common/virtual_clock.h"
#include "common/virtual_time.h"
#include "plat/async_socket.h"
#include "plat/clock.h"
#include "plat/messages.h"
#include "rtl/sysutils.h"

namespace hubtest {

class JobServerPeer : public JobServerPeerProtocol {
 public:
  explicit JobServerPeer(TApplicationIdentityRec identity = defaultJobServerPeerIdentity())
      : JobServerPeerProtocol(std::move(identity)), socket_(std::make_unique<TWSocket>()) {
    setSend([this](const std::string& bytes) {
      if (socket_->State() == wsConnected) socket_->SendStr(bytes);
    });
    socket_->OnSessionConnected = [this](TWSocket*, WORD error) {
      connectError_ = error;
      connectDone_ = true;
    };
    socket_->OnDataAvailable = [this](TWSocket* s, WORD) { onBytes(s->ReceiveStr()); };
    socket_->OnSessionClosed = [this](TWSocket*, WORD error) {
      closeError_ = error;
      closed_ = true;
    };
  }

  // Connects to 127.0.0.1:port and pumps until the connection is made or refused.
  bool connect(int port) {
    startConnect(port);
    pumpUntil([this] { return connectDone_; });
    return connectMade();
  }
  // Starts connecting to 127.0.0.1:port without pumping: for a caller on the real clock (a
  // benchmark), which pumps itself until connectDone().
  void startConnect(int port) {
    socket_->Addr = "127.0.0.1";
    socket_->Port = IntToStr(port);
    connectDone_ = false;
    closed_ = false;
    socket_->Connect();
  }
  // The connect has its outcome; connectMade() whether it is a connection.
  bool connectDone() const { return connectDone_; }
  bool connectMade() const {
    return connectDone_ && connectError_ == 0 && socket_->State() == wsConnected;
  }
  // Graceful close, and the server's answer to it pumped.
  void close() {
    socket_->Close();
    pumpUntil([this] { return closed_; });
  }
  void abort() { socket_->Abort(); }

  bool connected() const { return socket_->State() == wsConnected && !closed_; }
  // The session closed (by either side); closeError() is its error (0 a clean close).
  bool closed() const { return closed_; }
  WORD closeError() const { return closeError_; }
  WORD localPort() const { return socket_->GetXPort(); }
  TWSocket& socket() { return *socket_; }

  // Pumps until `count` frames with the message ID (and request type) have arrived.
  bool waitForFrame(const std::string& id, const std::string& type = "", size_t count = 1) {
    return pumpUntil([&] { return receivedOf(id, type).size() >= count; });
  }
  // Pumps until the server closed the connection.
  bool waitForClose() {
    return pumpUntil([this] { return closed_; });
  }
  // Pumps until whatever is on its way has arrived (the process is quiet). Used to show that
  // nothing more comes.
  void settle() {
    pumpUntil([] { return false; });
  }

 private:
  std::unique_ptr<TWSocket> socket_;
  bool connectDone_ = false;
  WORD connectError_ = 0;
  bool closed_ = false;
  WORD closeError_ = 0;
};

}  // namespace hubtest
