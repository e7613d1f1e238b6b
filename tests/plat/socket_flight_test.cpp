// The in-flight accounting of loopback connections inside the process: virtual time waits for
// what one end sent until the other end has it, and ignores connections to ends elsewhere.
#include "plat/detail/socket_flight.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "common/virtual_time.h"
#include "plat/clock.h"

namespace {

using plat::detail::Endpoint;

const Endpoint kClient{0x7F000001, 40000};
const Endpoint kServer{0x7F000001, 10000};

// From a thread that the clock does not see, after a real pause: the sleep on the driving thread
// may end only after `release` ran.
void expectSleepWaitsFor(const std::function<void()>& release) {
  std::atomic<bool> released{false};
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    released = true;
    release();
  });
  Sleep(1000);
  EXPECT_TRUE(released.load());
  t.join();
}

TEST(SocketFlightTest, TimeWaitsForBytesAndACloseUntilTheOtherEndHasThem) {
  hubtest::VirtualTime time;
  plat::detail::flightAttach(kClient, kServer);
  plat::detail::flightAttach(kServer, kClient);
  plat::detail::flightSent(kClient, kServer, 100);
  plat::detail::flightDelivered(kServer, kClient, 60);  // part of it
  expectSleepWaitsFor([] { plat::detail::flightDelivered(kServer, kClient, 100); });
  plat::detail::flightFinSent(kServer, kClient);
  plat::detail::flightGone(kServer, kClient);
  expectSleepWaitsFor([] { plat::detail::flightFinSeen(kClient, kServer); });
  plat::detail::flightGone(kClient, kServer);
  const plat::Ticks t0 = plat::clock().ticks();
  Sleep(500);  // nothing in flight: time moves at once
  EXPECT_EQ(plat::clock().ticks() - t0, 500u);
}

TEST(SocketFlightTest, WhatGoesToAnEndElsewhereOrToAGoneEndIsNotHeld) {
  hubtest::VirtualTime time;
  const Endpoint remote{0x7F000001, 55555};
  plat::detail::flightAttach(kClient, remote);
  plat::detail::flightSent(kClient, remote, 1000);  // no end of ours reads it
  plat::detail::flightAttach(kServer, kClient);
  plat::detail::flightAttach(kClient, kServer);
  plat::detail::flightSent(kServer, kClient, 10);
  plat::detail::flightGone(kClient, kServer);  // the reader went away unread
  const plat::Ticks t0 = plat::clock().ticks();
  Sleep(200);
  EXPECT_EQ(plat::clock().ticks() - t0, 200u);
  plat::detail::flightGone(kServer, kClient);
  plat::detail::flightGone(kClient, remote);
}

// A loopback connect to a listener here is held until the poller has seen its outcome and the
// listener's accept; a failed connect, a closed connector or a listener gone releases it.
TEST(SocketFlightTest, ALoopbackConnectIsHeldUntilItsOutcomeAndItsAcceptAreSeen) {
  hubtest::VirtualTime time;
  using namespace plat::detail;
  const Endpoint anyPort{0, 10000};  // a listener on every address
  struct Case {
    const char* name;
    Endpoint listener;
    std::function<void()> first, second;  // first alone leaves the connect held
  };
  const Case cases[] = {
      {"outcome, then accept", kServer, [] { flightConnectSeen(kClient, false); },
       [] { flightAccepted(kClient); }},
      {"accept, then outcome", anyPort, [] { flightAccepted(kClient); },
       [] { flightConnectSeen(kClient, false); }},
      {"outcome, then the listener closes", kServer, [] { flightConnectSeen(kClient, false); },
       [] { flightUnlisten(kServer); }},
      {"outcome, then the connector closes", kServer, [] { flightConnectSeen(kClient, false); },
       [] { flightGone(kClient, kServer); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flightListen(c.listener);
    flightConnect(kServer, [] { return kClient; });
    c.first();
    expectSleepWaitsFor(c.second);
    flightUnlisten(c.listener);
  }
  // Refused: the outcome alone releases it, the listener sees nothing.
  flightListen(kServer);
  flightConnect(kServer, [] { return kClient; });
  expectSleepWaitsFor([] { flightConnectSeen(kClient, true); });
  flightUnlisten(kServer);
  // No listener here: the outcome alone. A connect elsewhere or one that failed at once: nothing.
  flightConnect(kServer, [] { return kClient; });
  expectSleepWaitsFor([] { flightConnectSeen(kClient, false); });
  flightConnect(Endpoint{0x0A000001, 80}, [] { return kClient; });
  flightConnect(kServer, [] { return Endpoint{}; });
  const plat::Ticks t0 = plat::clock().ticks();
  Sleep(300);
  EXPECT_EQ(plat::clock().ticks() - t0, 300u);
}

// Bytes sent before the other end (a connection the listener accepted, not yet adopted) is
// watched are held from the moment it is watched until it has them all, not just the later ones.
TEST(SocketFlightTest, BytesSentBeforeTheReceiverIsWatchedAreHeldOnceItIs) {
  hubtest::VirtualTime time;
  using namespace plat::detail;
  flightAttach(kClient, kServer);
  flightSent(kClient, kServer, 100);
  flightAttach(kServer, kClient);
  expectSleepWaitsFor([] { flightDelivered(kServer, kClient, 100); });
  flightSent(kClient, kServer, 50);
  expectSleepWaitsFor([] { flightDelivered(kServer, kClient, 150); });
  flightGone(kServer, kClient);
  flightGone(kClient, kServer);
}

}  // namespace
