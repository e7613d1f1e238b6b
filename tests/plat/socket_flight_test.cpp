// The in-flight accounting of loopback connections inside the process: virtual time waits for
// what one end sent until the other end has it, and ignores connections to ends elsewhere.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/virtual_time.h"
#include "plat/clock.h"
#include "plat/detail/socket_flight.h"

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

}  // namespace
