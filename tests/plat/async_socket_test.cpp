// Event-driven sockets over loopback: a server and its clients, transfers both ways, the events
// of a close and a reset, refused connects, the start step and exceptions in handlers. Every test
// runs on the virtual clock with both ends on the test thread.
#include "plat/async_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/pumps.h"
#include "common/virtual_time.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "plat/socket_server.h"
#include "plat/timers.h"
#include "plat/windows.h"

namespace {

std::string pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
  return s;
}

class AsyncSocketTest : public ::testing::Test {
 protected:
  void TearDown() override {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
  }

  // Serves the test thread's queue until cond holds (false after 20 s of real time).

  // A server on 127.0.0.1 with a port the system chose.
  void startServer() {
    server.Addr = "";
    server.Port = "0";
    server.Listen();
    ASSERT_EQ(server.State(), wsListening);
    ASSERT_EQ(server.GetXAddr(), "127.0.0.1");
    ASSERT_NE(server.GetXPort(), 0);
  }
  void connectClient() {
    client.Addr = "127.0.0.1";
    client.Port = std::to_string(server.GetXPort());
    client.OnSessionConnected = [this](TWSocket*, WORD e) { connected.push_back(e); };
    client.Connect();
    ASSERT_TRUE(hubtest::serveUntil([&] { return !connected.empty() && server.ClientCount() == 1; }));
    ASSERT_EQ(connected[0], 0);
    ASSERT_EQ(client.State(), wsConnected);
  }

  hubtest::VirtualTime time_;
  TWSocketServer server;
  TWSocket client;
  std::vector<WORD> connected;
};

TEST_F(AsyncSocketTest, OneMegabyteEachWayArrivesWhole) {
  const std::string up = pattern(1 << 20, 1), down = pattern(1 << 20, 2);
  std::string gotUp, gotDown;
  int sentUp = 0, sentDown = 0;
  startServer();
  server.OnClientConnect = [&](TWSocketServer*, TWSocketClient* c, WORD) {
    c->OnDataAvailable = [&](TWSocket* s, WORD) { gotUp += s->ReceiveStr(); };
    c->OnDataSent = [&](TWSocket*, WORD) { ++sentDown; };
    EXPECT_EQ(c->SendStr(down), int(down.size()));
  };
  client.OnDataAvailable = [&](TWSocket* s, WORD) { gotDown += s->ReceiveStr(); };
  client.OnDataSent = [&](TWSocket*, WORD) { ++sentUp; };
  connectClient();
  client.SendStr(up);
  ASSERT_TRUE(hubtest::serveUntil([&] {
    return gotUp.size() >= up.size() && gotDown.size() >= down.size() && sentUp && sentDown;
  }));
  EXPECT_TRUE(gotUp == up);
  EXPECT_TRUE(gotDown == down);
  EXPECT_EQ(client.BufferedByteCount(), 0u);
  EXPECT_EQ(server.Client(0)->GetPeerPort(), client.GetXPort());
  EXPECT_EQ(client.GetPeerPort(), server.GetXPort());
}

// A 10 ms timer on the test thread may fire only when the process has nothing left to do: never
// while a round of the exchange is on its way between the two ends.
TEST_F(AsyncSocketTest, VirtualTimeStandsStillWhileBytesAreInFlight) {
  constexpr int kRounds = 300;
  constexpr size_t kChunk = 20000;
  int rounds = 0;
  std::string pending;
  startServer();
  server.OnClientConnect = [&](TWSocketServer*, TWSocketClient* c, WORD) {
    c->OnDataAvailable = [](TWSocket* s, WORD) { s->SendStr(s->ReceiveStr()); };  // echo
  };
  client.OnDataAvailable = [&](TWSocket* s, WORD) {
    pending += s->ReceiveStr();
    if (pending.size() < kChunk) return;
    pending.erase(0, kChunk);
    if (++rounds < kRounds) s->SendStr(pattern(kChunk, unsigned(rounds)));
  };
  connectClient();
  int roundsWhenTimerFired = -1;
  const plat::Ticks t0 = plat::clock().ticks();
  HWND h = CreateWindowPlat(WindowParams{"TTick", "", 0, [&](HWND hh, UINT msg, WPARAM, LPARAM) {
                                           if (msg == WM_TIMER && roundsWhenTimerFired < 0) {
                                             roundsWhenTimerFired = rounds;
                                             KillTimer(hh, 1);
                                           }
                                           return LRESULT(0);
                                         }});
  client.SendStr(pattern(kChunk, 0));
  SetTimer(h, 1, 10);
  ASSERT_TRUE(hubtest::serveUntil([&] { return roundsWhenTimerFired >= 0; }));
  EXPECT_EQ(roundsWhenTimerFired, kRounds);
  EXPECT_EQ(plat::clock().ticks() - t0, 10u);
  DestroyWindow(h);
}

// A connect to a server of this process and what the connector sends at once take no real
// time: one advance(0) makes the connection on both ends, each next one delivers what was sent
// (the bytes sent before the server took the connection held as well as the later ones).
TEST_F(AsyncSocketTest, AConnectHereAndItsBytesSettleInOneAdvanceEach) {
  startServer();
  std::string got;
  server.OnClientConnect = [&](TWSocketServer*, TWSocketClient* c, WORD) {
    c->OnDataAvailable = [&](TWSocket* s, WORD) { got += s->ReceiveStr(); };
  };
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    got.clear();
    TWSocket peer;
    bool up = false;
    peer.Addr = "127.0.0.1";
    peer.Port = std::to_string(server.GetXPort());
    peer.OnSessionConnected = [&](TWSocket* s, WORD e) {
      up = e == 0;
      s->SendStr(std::string(1000, 'a'));
    };
    peer.Connect();
    time_->advance(0);
    ASSERT_TRUE(up);
    ASSERT_EQ(server.ClientCount(), 1);
    time_->advance(0);
    ASSERT_EQ(got.size(), 1000u);
    peer.SendStr("0123456789");
    time_->advance(0);
    ASSERT_EQ(got.size(), 1010u);
    peer.Close();
    time_->advance(0);
    ASSERT_EQ(server.ClientCount(), 0);
  }
}

// A server that speaks first, and may close at once: what it sends reaches the connector
// within the one advance(0) that makes the connection, though it may arrive before the
// connector has seen its connect succeed.
TEST_F(AsyncSocketTest, WhatComesWithTheConnectionSettlesInTheSameAdvance) {
  startServer();
  for (const bool closeAtOnce : {false, true}) {
    bool closeServerSide = closeAtOnce;
    server.OnClientConnect = [&](TWSocketServer*, TWSocketClient* c, WORD) {
      c->SendStr("hello");
      if (closeServerSide) c->Close();
    };
    for (int i = 0; i < 200; ++i) {
      SCOPED_TRACE(std::to_string(i) + (closeAtOnce ? " closing" : ""));
      TWSocket peer;
      std::string got;
      std::vector<WORD> closed;
      bool up = false;
      peer.Addr = "127.0.0.1";
      peer.Port = std::to_string(server.GetXPort());
      peer.OnSessionConnected = [&](TWSocket*, WORD e) { up = e == 0; };
      peer.OnDataAvailable = [&](TWSocket* s, WORD) { got += s->ReceiveStr(); };
      peer.OnSessionClosed = [&](TWSocket*, WORD e) { closed.push_back(e); };
      peer.Connect();
      time_->advance(0);
      ASSERT_TRUE(up);
      ASSERT_EQ(got, "hello");
      if (closeAtOnce) {
        ASSERT_EQ(closed, std::vector<WORD>{0});
        ASSERT_EQ(server.ClientCount(), 0);
      } else {
        peer.Close();
        time_->advance(0);
        ASSERT_EQ(server.ClientCount(), 0);
      }
    }
  }
}

struct CloseCase {
  const char* name;
  bool abort;
  WORD expected;
};

class PeerEndTest : public AsyncSocketTest, public ::testing::WithParamInterface<CloseCase> {};

// What the server side sees when the connecting side closes or resets after sending: all the
// bytes sent before a close, then OnSessionClosed and OnClientDisconnect with the error.
TEST_P(PeerEndTest, ServerSideSeesTheDesignedEvents) {
  const CloseCase& cc = GetParam();
  std::string got;
  std::vector<std::string> events;
  startServer();
  server.OnClientConnect = [&](TWSocketServer*, TWSocketClient* c, WORD) {
    c->OnDataAvailable = [&](TWSocket* s, WORD) { got += s->ReceiveStr(); };
    c->OnSessionClosed = [&](TWSocket*, WORD e) {
      events.push_back("closed " + std::to_string(e));
    };
  };
  server.OnClientDisconnect = [&](TWSocketServer* s, TWSocketClient* c, WORD e) {
    EXPECT_TRUE(s->IsClient(c));
    events.push_back("disconnect " + std::to_string(e));
  };
  std::vector<WORD> clientClosed;
  client.OnSessionClosed = [&](TWSocket*, WORD e) { clientClosed.push_back(e); };
  connectClient();
  const std::string data = pattern(100000, 3);
  if (!cc.abort) {
    client.SendStr(data);
    ASSERT_TRUE(hubtest::serveUntil([&] { return client.BufferedByteCount() == 0; }));
    client.Close();
  } else {
    client.Abort();
  }
  ASSERT_TRUE(hubtest::serveUntil([&] { return events.size() == 2 && server.ClientCount() == 0; }));
  EXPECT_EQ(events[0], "closed " + std::to_string(cc.expected));
  EXPECT_EQ(events[1], "disconnect " + std::to_string(cc.expected));
  if (!cc.abort) {
    EXPECT_TRUE(got == data);
  }
  EXPECT_EQ(client.State(), wsClosed);
  // The closing side hears of its own close; an abort is silent.
  plat::ProcessPendingMessages();
  EXPECT_EQ(clientClosed, cc.abort ? std::vector<WORD>{} : std::vector<WORD>{0});
}

INSTANTIATE_TEST_SUITE_P(Ends, PeerEndTest,
                         ::testing::Values(CloseCase{"Close", false, 0},
                                           CloseCase{"Abort", true, 10054}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AsyncSocketTest, ServerSideCloseDelayedInsideAHandlerReachesTheClient) {
  std::vector<WORD> clientClosed;
  startServer();
  server.OnClientConnect = [&](TWSocketServer*, TWSocketClient* c, WORD) {
    c->OnDataAvailable = [](TWSocket* s, WORD) {
      s->SendStr("bye:" + s->ReceiveStr());
      s->CloseDelayed();
      EXPECT_EQ(s->State(), wsConnected);  // not before the handler returns
    };
  };
  std::string got;
  client.OnDataAvailable = [&](TWSocket* s, WORD) { got += s->ReceiveStr(); };
  client.OnSessionClosed = [&](TWSocket*, WORD e) { clientClosed.push_back(e); };
  connectClient();
  client.SendStr("x");
  ASSERT_TRUE(hubtest::serveUntil([&] { return !clientClosed.empty() && server.ClientCount() == 0; }));
  EXPECT_EQ(got, "bye:x");
  EXPECT_EQ(clientClosed, std::vector<WORD>{0});
}

// A full queue does not swallow a socket's notice: bytes that arrive while the owner's queue
// holds all the posted messages it may take are still announced, behind those messages.
TEST_F(AsyncSocketTest, BytesArrivingWhileTheQueueIsFullAreStillAnnounced) {
  TWSocketClient* peer = nullptr;
  startServer();
  server.OnClientConnect = [&](TWSocketServer*, TWSocketClient* c, WORD) { peer = c; };
  std::string got;
  client.OnDataAvailable = [&](TWSocket* s, WORD) { got += s->ReceiveStr(); };
  connectClient();
  ASSERT_NE(peer, nullptr);

  int filler = 0;
  while (PostThreadMessage(GetCurrentThreadId(), WM_USER + 0x77, 0, 0)) ++filler;
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_QUOTA));
  ASSERT_GT(filler, 9000);

  ASSERT_EQ(peer->SendStr("after the flood"), 15);
  // The socket poller (another thread) queues the client's notice: wait for it to be there.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  MSG m;
  while (!PeekMessage(&m, client.Handle(), 0, 0, PM_NOREMOVE)) {
    ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the read notice was lost";
    std::this_thread::yield();
  }
  ASSERT_TRUE(hubtest::serveUntil([&] { return got == "after the flood"; })) << got;
}

TEST_F(AsyncSocketTest, ConnectToAClosedPortIsRefusedWith10061) {
  startServer();
  const std::string port = std::to_string(server.GetXPort());
  server.Close();
  std::vector<WORD> closed;
  client.Addr = "127.0.0.1";
  client.Port = port;
  client.OnSessionConnected = [&](TWSocket*, WORD e) { connected.push_back(e); };
  client.OnSessionClosed = [&](TWSocket*, WORD e) { closed.push_back(e); };
  client.Connect();
  EXPECT_EQ(client.State(), wsConnecting);
  ASSERT_TRUE(hubtest::serveUntil([&] { return !closed.empty(); }));
  EXPECT_EQ(connected, std::vector<WORD>{10061});
  EXPECT_EQ(closed, std::vector<WORD>{10061});
  EXPECT_EQ(client.LastError(), 10061);
  EXPECT_EQ(client.State(), wsClosed);
}

TEST_F(AsyncSocketTest, ListeningOnATakenPortRaises10048) {
  startServer();
  TWSocket second;
  second.Addr = "127.0.0.1";
  second.Port = std::to_string(server.GetXPort());
  try {
    second.Listen();
    FAIL() << "no exception";
  } catch (const ESocketException& e) {
    EXPECT_EQ(e.ErrorCode, 10048);
    EXPECT_EQ(e.ClassName(), "ESocketException");
  }
  EXPECT_EQ(second.LastError(), 10048);
}

// The server's steps for an accepted connection, in order, with a client class of its own whose
// start step sends the first bytes.
TEST_F(AsyncSocketTest, AcceptMakesAClientOfTheFactoryAndRunsItsStartStep) {
  struct Greeter : TWSocketClient {
    explicit Greeter(std::vector<std::string>* log) : log_(log) {}
    void StartConnection() override {
      log_->push_back("start " + std::to_string(State()));
      SendStr("HELLO");
    }
    std::vector<std::string>* log_;
  };
  std::vector<std::string> log;
  server.ClientFactory = [&](TWSocketServer*) {
    log.push_back("factory");
    return std::make_unique<Greeter>(&log);
  };
  server.OnClientCreate = [&](TWSocketServer* s, TWSocketClient* c) {
    log.push_back("create " + std::to_string(s->ClientCount()) + " " +
                  std::to_string(c->Server() == s));
  };
  server.OnClientConnect = [&](TWSocketServer*, TWSocketClient* c, WORD e) {
    log.push_back("connect " + std::to_string(e) + " " + c->ClassName());
  };
  startServer();
  std::string got;
  client.OnDataAvailable = [&](TWSocket* s, WORD) { got += s->ReceiveStr(); };
  connectClient();
  TWSocket second;
  second.Addr = "127.0.0.1";
  second.Port = client.Port;
  second.Connect();
  ASSERT_TRUE(hubtest::serveUntil([&] { return got == "HELLO" && server.ClientCount() == 2; }));
  EXPECT_EQ(log, (std::vector<std::string>{"factory", "create 1 1", "start 5",
                                           "connect 0 TWSocketClient", "factory", "create 2 1",
                                           "start 5", "connect 0 TWSocketClient"}));
  // Index order is accept order.
  EXPECT_EQ(server.Client(0)->GetPeerPort(), client.GetXPort());
  EXPECT_EQ(server.Client(1)->GetPeerPort(), second.GetXPort());
  EXPECT_EQ(server.Client(2), nullptr);
}

TEST_F(AsyncSocketTest, AnExceptionInAHandlerGoesToOnBgExceptionAndClosesWhenAllowed) {
  for (bool allowClose : {false, true}) {
    TWSocketServer srv;
    srv.Port = "0";
    srv.Listen();
    std::vector<std::string> seen;
    srv.OnClientConnect = [&](TWSocketServer*, TWSocketClient* c, WORD) {
      c->OnDataAvailable = [](TWSocket* s, WORD) {
        s->ReceiveStr();
        throw Exception("(Test.handler) broken");
      };
      c->OnBgException = [&, allowClose](TWSocket*, const Exception& e, bool& canClose) {
        EXPECT_TRUE(canClose);
        seen.push_back(e.Message);
        canClose = allowClose;
      };
    };
    std::vector<WORD> disconnects;
    srv.OnClientDisconnect = [&](TWSocketServer*, TWSocketClient*, WORD e) {
      disconnects.push_back(e);
    };
    TWSocket c;
    c.Addr = "127.0.0.1";
    c.Port = std::to_string(srv.GetXPort());
    c.OnSessionConnected = [](TWSocket* s, WORD) { s->SendStr("x"); };
    c.Connect();
    ASSERT_TRUE(hubtest::serveUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, std::vector<std::string>{"(Test.handler) broken"});
    if (allowClose) {
      ASSERT_TRUE(hubtest::serveUntil([&] { return srv.ClientCount() == 0; }));
      EXPECT_EQ(disconnects, std::vector<WORD>{10053});
    } else {
      plat::ProcessPendingMessages();
      EXPECT_EQ(srv.ClientCount(), 1);
      EXPECT_EQ(srv.Client(0)->State(), wsConnected);
    }
  }
}

TEST_F(AsyncSocketTest, WithoutOnBgExceptionTheLoopHandlerGetsTheException) {
  std::vector<std::string> reached;
  plat::SetLoopExceptionHandler([&](std::exception_ptr p) {
    try {
      std::rethrow_exception(p);
    } catch (const Exception& e) {
      reached.push_back(e.ClassName() + ": " + e.Message);
    }
  });
  startServer();
  server.OnClientConnect = [](TWSocketServer*, TWSocketClient* c, WORD) {
    c->OnDataAvailable = [](TWSocket*, WORD) { throw EConvertError("bad data"); };
  };
  connectClient();
  client.SendStr("x");
  ASSERT_TRUE(hubtest::serveUntil([&] { return server.ClientCount() == 0; }));
  plat::SetLoopExceptionHandler(nullptr);
  EXPECT_EQ(reached, std::vector<std::string>{"EConvertError: bad data"});
}

TEST_F(AsyncSocketTest, SendAndReceiveOutsideAConnectionFailWith10057) {
  char buf[4];
  EXPECT_EQ(client.Send("x", 1), -1);
  EXPECT_EQ(client.LastError(), 10057);
  EXPECT_EQ(client.Receive(buf, 4), -1);
  EXPECT_EQ(client.State(), wsClosed);
}

TEST_F(AsyncSocketTest, DnsLookupOfTheLoopbackNameAndOfANumber) {
  std::vector<std::string> results;
  client.OnDnsLookupDone = [&](TWSocket* s, WORD e) {
    results.push_back(std::to_string(e) + " " + s->DnsResult);
  };
  client.DnsLookup("127.0.0.1");
  ASSERT_TRUE(hubtest::serveUntil([&] { return results.size() == 1; }));
  EXPECT_EQ(results[0], "0 127.0.0.1");
}

// A socket belongs to the thread that made it: its operations on another thread end the
// program, naming the operation; the poller thread only posts, so the connection above works.
using AsyncSocketDeathTest = AsyncSocketTest;

TEST_F(AsyncSocketDeathTest, OperationsOnAnotherThreadEndTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  startServer();
  connectClient();
  struct Case {
    const char* operation;
    std::function<void(TWSocket&)> call;
  };
  const std::vector<Case> cases = {
      {"Send", [](TWSocket& s) { s.SendStr("x"); }},
      {"Receive", [](TWSocket& s) { s.ReceiveStr(); }},
      {"Close", [](TWSocket& s) { s.Close(); }},
      {"CloseDelayed", [](TWSocket& s) { s.CloseDelayed(); }},
      {"Abort", [](TWSocket& s) { s.Abort(); }},
      {"DnsLookup", [](TWSocket& s) { s.DnsLookup("127.0.0.1"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    EXPECT_DEATH(
        std::thread([&] { c.call(client); }).join(),
        std::string(": ") + c.operation + " called on thread [0-9]+, not on its owner thread");
  }
  EXPECT_EQ(client.State(), wsConnected);  // nothing of it happened here

  TWSocket fresh;
  fresh.Addr = "127.0.0.1";
  fresh.Port = std::to_string(server.GetXPort());
  EXPECT_DEATH(std::thread([&] { fresh.Connect(); }).join(), ": Connect called on thread");
  auto* doomed = new TWSocket;
  EXPECT_DEATH(std::thread([&] { delete doomed; }).join(), ": ~TWSocket called on thread");
  delete doomed;
}

}  // namespace
