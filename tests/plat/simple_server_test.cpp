// The one-connection listener: the port the system chose, the bytes both ways, one connection
// per listen, the peer's close, a disconnect from another thread that unblocks each wait, the
// wait for the connection that runs out on the virtual clock, and the address it listens on.
#include "plat/simple_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "common/fn_thread.h"
#include "common/pumps.h"
#include "common/virtual_time.h"
#include "plat/blocking_socket.h"
#include "plat/host_addresses.h"
#include "plat/socket_errors.h"

namespace {

// The Winsock code that f raises (0: none).
template <class F>
int socketError(F&& f) {
  try {
    f();
  } catch (const ESocketException& e) {
    return e.ErrorCode;
  }
  return 0;
}

class SimpleServerTest : public ::testing::Test {
 protected:
  // Runs fn on a plat thread (seen by the virtual clock) and serves the test thread until it
  // ends; returns what it raised.
  static std::string onWorker(hubtest::TFnThread& t) {
    t.Start();
    EXPECT_TRUE(hubtest::serveUntil([&] { return t.Finished(); }, 10));
    t.WaitFor();
    return t.raised();
  }
  hubtest::VirtualTime time_;
};

TEST_F(SimpleServerTest, TheChosenPortCarriesBytesBothWaysAndTakesOneConnection) {
  TIdSimpleServer server;
  server.BeginListening();
  ASSERT_GT(server.BoundPort, 0);
  EXPECT_TRUE(server.Listening());
  const WORD port = server.BoundPort;
  TBlockingSocket peer;
  std::string got;
  hubtest::TFnThread worker([&] {
    server.Listen();
    char buf[4];
    server.ReadBuffer(buf, 4);
    got.assign(buf, 4);
    server.WriteBuffer("\x80\xFF\x00z", 4);
  });
  worker.Start();
  peer.Connect("127.0.0.1", port, 5000);
  peer.WriteStr(std::string("\x81\x00\xFEq", 4));
  EXPECT_EQ(peer.ReadExactly(4), std::string("\x80\xFF\x00z", 4));
  ASSERT_TRUE(hubtest::serveUntil([&] { return worker.Finished(); }, 10));
  worker.WaitFor();
  EXPECT_EQ(worker.raised(), "<no exception>");
  EXPECT_EQ(got, std::string("\x81\x00\xFEq", 4));
  EXPECT_TRUE(server.Connected());
  EXPECT_FALSE(server.Listening());
  // One connection per listen: the port no longer takes another.
  TBlockingSocket second;
  EXPECT_EQ(socketError([&] { second.Connect("127.0.0.1", port, 5000); }), 10061);
  // Listening again while connected is refused.
  EXPECT_EQ(socketError([&] { server.BeginListening(); }), 10056);
  // A listen that never began has nothing to wait for.
  TIdSimpleServer idle;
  EXPECT_EQ(socketError([&] { idle.Listen(); }), 10022);
}

TEST_F(SimpleServerTest, ThePeersCloseEndsAReadWith10101AndDisconnectReportsOnce) {
  TIdSimpleServer server;
  int reported = 0;
  server.OnDisconnected = [&](TIdSimpleServer* s) {
    EXPECT_EQ(s, &server);
    ++reported;
  };
  server.BeginListening();
  int code = 0;
  hubtest::TFnThread worker([&] {
    server.Listen();
    char b;
    code = socketError([&] { server.ReadBuffer(&b, 1); });
  });
  worker.Start();
  {
    TBlockingSocket peer;
    peer.Connect("127.0.0.1", server.BoundPort, 5000);
    peer.Close();
  }
  ASSERT_TRUE(hubtest::serveUntil([&] { return worker.Finished(); }, 10));
  worker.WaitFor();
  EXPECT_EQ(code, 10101);
  server.Disconnect();
  server.Disconnect();
  EXPECT_EQ(reported, 1);
  EXPECT_FALSE(server.Connected());
}

TEST_F(SimpleServerTest, DisconnectFromAnotherThreadUnblocksTheWaitAndTheRead) {
  for (bool connectFirst : {false, true}) {
    SCOPED_TRACE(connectFirst ? "blocked in a read" : "blocked waiting for the connection");
    TIdSimpleServer server;
    int reported = 0;
    server.OnDisconnected = [&](TIdSimpleServer*) { ++reported; };
    server.BeginListening();
    std::atomic<bool> accepted{false};
    int code = 0;
    hubtest::TFnThread worker([&] {
      code = socketError([&] {
        server.Listen();
        accepted = true;
        char b;
        server.ReadBuffer(&b, 1);
      });
    });
    worker.Start();
    TBlockingSocket peer;
    if (connectFirst) {
      peer.Connect("127.0.0.1", server.BoundPort, 5000);
      ASSERT_TRUE(hubtest::serveUntil([&] { return accepted.load(); }, 10));
    }
    // Virtual time stands still while the worker waits: the disconnect alone ends the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the worker block
    time_->settle();
    EXPECT_FALSE(worker.Finished());
    server.Disconnect();
    ASSERT_TRUE(hubtest::serveUntil([&] { return worker.Finished(); }, 10));
    worker.WaitFor();
    EXPECT_EQ(code, 10004);
    EXPECT_EQ(reported, connectFirst ? 1 : 0);
    EXPECT_FALSE(server.Listening());
  }
}

TEST_F(SimpleServerTest, TheWaitForTheConnectionRunsOutOnTheVirtualClock) {
  TIdSimpleServer server;
  server.ListenTimeoutMs = 30000;
  server.BeginListening();
  plat::Ticks started = 0, ended = 0;
  int code = 0;
  hubtest::TFnThread worker([&] {
    started = plat::clock().ticks();
    code = socketError([&] { server.Listen(); });
    ended = plat::clock().ticks();
  });
  worker.Start();
  time_->advance(29999);
  EXPECT_FALSE(worker.Finished());
  time_->advance(1);
  ASSERT_TRUE(hubtest::serveUntil([&] { return worker.Finished(); }, 0));
  worker.WaitFor();
  EXPECT_EQ(code, 10060);
  EXPECT_EQ(ended - started, 30000u);
}

TEST_F(SimpleServerTest, ItListensOnLoopbackOnlyUnlessToldOtherwise) {
  TIdSimpleServer server;
  EXPECT_EQ(server.BoundIP, "127.0.0.1");
  server.BeginListening();
  for (const std::string& address : plat::hostIpAddresses()) {
    if (address.rfind("127.", 0) == 0) continue;
    SCOPED_TRACE(address);
    TBlockingSocket other;
    EXPECT_EQ(socketError([&] { other.Connect(address, server.BoundPort, 5000); }), 10061);
  }
  TIdSimpleServer taken;
  taken.BoundPort = server.BoundPort;
  EXPECT_EQ(socketError([&] { taken.BeginListening(); }), 10048);
}

}  // namespace
