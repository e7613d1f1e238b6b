// Blocking sockets on worker threads against an event-driven server on the test thread: whole
// reads and writes, the end of the stream, time-outs on the virtual clock, a close from another
// thread that unblocks a read, a refused connect, and a connect to a listener here that holds
// virtual time until its accept is seen.
#include "plat/blocking_socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "common/pumps.h"
#include "common/virtual_time.h"
#include "plat/detail/socket_flight.h"
#include "plat/messages.h"
#include "plat/socket_server.h"

namespace {

class BlockingSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Port = "0";
    server.Listen();
    port = server.GetXPort();
  }
  void TearDown() override {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
  }
  // Runs fn on a worker thread and serves the test thread's queue until it ends; returns the
  // code of the ESocketException it raised (0: none).
  int onWorker(const std::function<void()>& fn) {
    std::atomic<bool> done{false};
    int code = 0;
    std::thread t([&] {
      try {
        fn();
      } catch (const ESocketException& e) {
        code = e.ErrorCode;
      }
      done = true;
    });
    EXPECT_TRUE(hubtest::serveUntil([&] { return done.load(); }));
    t.join();
    return code;
  }

  hubtest::VirtualTime time_;
  TWSocketServer server;
  WORD port = 0;
};

TEST_F(BlockingSocketTest, WritesAndReadsAMegabyteThroughAnEchoServer) {
  server.OnClientConnect = [](TWSocketServer*, TWSocketClient* c, WORD) {
    c->OnDataAvailable = [](TWSocket* s, WORD) { s->SendStr(s->ReceiveStr()); };
  };
  std::string data(1 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 + (i >> 11));
  std::string back;
  EXPECT_EQ(onWorker([&] {
              TBlockingSocket s;
              s.Connect("127.0.0.1", port, 5000);
              EXPECT_TRUE(s.Connected());
              s.Write(data.data(), data.size());  // the server buffers what it echoes
              back = s.ReadExactly(data.size());
            }),
            0);
  EXPECT_TRUE(back == data);
}

TEST_F(BlockingSocketTest, ReadAvailableGivesWhatIsThereAndEmptyAtTheEnd) {
  server.OnClientConnect = [](TWSocketServer*, TWSocketClient* c, WORD) {
    c->SendStr("abc");
    c->CloseDelayed();
  };
  std::string first, second;
  int endCode = 0;
  EXPECT_EQ(onWorker([&] {
              TBlockingSocket s;
              s.Connect("127.0.0.1", port);
              while (first.size() < 3) first += s.ReadAvailable();
              second = s.ReadAvailable();
              try {
                s.ReadExactly(1);
              } catch (const ESocketException& e) {
                endCode = e.ErrorCode;
              }
            }),
            0);
  EXPECT_EQ(first, "abc");
  EXPECT_EQ(second, "");
  EXPECT_EQ(endCode, 10101);
}

// The input buffer takes what has arrived at once; ReadUntil stops at its terminator (or its
// limit) and every byte after it is still read, in order, by the reads that follow.
TEST_F(BlockingSocketTest, ReadUntilTakesNothingPastItsTerminatorOrItsLimit) {
  server.OnClientConnect = [](TWSocketServer*, TWSocketClient* c, WORD) {
    c->SendStr("HTTP/1.1 200 OK\r\nA: 1\r\n\r\nbody!0123456789");
    c->OnDataAvailable = [](TWSocket* s, WORD) {
      // Each line that comes in is answered in two parts, split inside the terminator.
      if (s->ReceiveStr().empty()) return;
      s->SendStr("second head\r\n\r");
      s->SendStr("\nrest");
      s->CloseDelayed();
    };
  };
  std::string head, body, limited, after, second, rest;
  int endCode = 0;
  EXPECT_EQ(onWorker([&] {
              TBlockingSocket s;
              s.Connect("127.0.0.1", port);
              head = s.ReadUntil("\r\n\r\n", 10000);
              body = s.ReadExactly(5);
              limited = s.ReadUntil("never", 4);
              after = s.ReadExactly(6);
              s.WriteStr("go\r\n");
              second = s.ReadUntil("\r\n\r\n", 10000);
              rest = s.ReadExactly(4);
              try {
                s.ReadUntil("\r\n", 100);
              } catch (const ESocketException& e) {
                endCode = e.ErrorCode;
              }
            }),
            0);
  EXPECT_EQ(head, "HTTP/1.1 200 OK\r\nA: 1\r\n\r\n");
  EXPECT_EQ(body, "body!");
  EXPECT_EQ(limited, "0123");
  EXPECT_EQ(after, "456789");
  EXPECT_EQ(second, "second head\r\n\r\n");
  EXPECT_EQ(rest, "rest");
  EXPECT_EQ(endCode, 10101);
}

// Bytes already buffered do not outlive a close: a read after Close raises 10004.
TEST_F(BlockingSocketTest, AReadAfterACloseRaises10004EvenWithBytesBuffered) {
  server.OnClientConnect = [](TWSocketServer*, TWSocketClient* c, WORD) { c->SendStr("abcdef"); };
  std::string first;
  EXPECT_EQ(onWorker([&] {
              TBlockingSocket s;
              s.Connect("127.0.0.1", port);
              first = s.ReadExactly(1);
              s.Close();
              s.ReadExactly(1);
            }),
            10004);
  EXPECT_EQ(first, "a");
}

TEST_F(BlockingSocketTest, AReadTimesOutOnTheVirtualClock) {
  plat::Ticks t0 = 0, raisedAt = 0;
  EXPECT_EQ(onWorker([&] {
              TBlockingSocket s;
              s.Connect("127.0.0.1", port);
              s.ReadTimeoutMs = 3000;
              t0 = plat::clock().ticks();
              try {
                s.ReadExactly(1);
              } catch (const ESocketException&) {
                raisedAt = plat::clock().ticks();
                throw;
              }
            }),
            10060);
  EXPECT_EQ(raisedAt - t0, 3000u);
}

TEST_F(BlockingSocketTest, ACloseFromAnotherThreadUnblocksARead) {
  TBlockingSocket s;
  std::atomic<bool> connected{false};
  std::promise<int> code;
  std::thread reader([&] {
    try {
      s.Connect("127.0.0.1", port);
      connected = true;
      s.ReadAvailable();
      code.set_value(0);
    } catch (const ESocketException& e) {
      code.set_value(e.ErrorCode);
    }
  });
  ASSERT_TRUE(hubtest::serveUntil([&] { return connected.load() && server.ClientCount() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the reader block
  s.Close();
  auto f = code.get_future();
  ASSERT_TRUE(
      hubtest::serveUntil([&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(f.get(), 10004);
  reader.join();
  EXPECT_FALSE(s.Connected());
}

TEST_F(BlockingSocketTest, AConnectToAClosedPortIsRefusedWith10061) {
  server.Close();
  EXPECT_EQ(onWorker([&] {
              TBlockingSocket s;
              s.Connect("127.0.0.1", port, 5000);
            }),
            10061);
}

// The handshake of a loopback connect may finish at the connector before the listener here has
// the connection to accept; the connect holds time until the accept is reported, so a wait
// that follows cannot run out meanwhile. The listener is a bare one that the poller does not
// watch: the test reports its accept itself, after a real pause, from a thread the clock does
// not see.
TEST_F(BlockingSocketTest, AConnectToAListenerHereHoldsTimeUntilItsAcceptIsSeen) {
  using plat::detail::Endpoint;
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof at;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &len), 0);
  const Endpoint listening{INADDR_LOOPBACK, ntohs(at.sin_port)};
  plat::detail::flightListen(listening);

  TBlockingSocket s;
  s.Connect("127.0.0.1", listening.port, 5000);
  ASSERT_TRUE(s.Connected());
  std::atomic<bool> accepted{false};
  std::thread acceptor([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const int a = ::accept(listener, nullptr, nullptr);
    accepted = a >= 0;
    plat::detail::flightAccepted(Endpoint{INADDR_LOOPBACK, s.LocalPort()});
    if (a >= 0) ::close(a);
  });
  const plat::Ticks t0 = plat::clock().ticks();
  Sleep(1000);
  EXPECT_TRUE(accepted.load());
  EXPECT_EQ(plat::clock().ticks() - t0, 1000u);
  acceptor.join();
  plat::detail::flightUnlisten(listening);
  ::close(listener);
}

}  // namespace
