#pragma once
// The three pumps of the tests; a test calls one of them and writes no loop of its own.
//  1. On the virtual clock (virtual_time.h): pumpUntilIdle() dispatches everything pending
//     without moving time; pumpUntil(cond) does so round by round until cond() holds;
//     pumpUntil(cond, limitMs) lets the test thread wait as the program's loop does, so that the
//     clock moves to each next deadline, until cond() holds or limitMs of virtual time passed.
//  2. pumpMessagesUntil(cond, ms): the calling thread's real messages until cond() holds or ms
//     of real time passed, for what another thread or process makes true.
//  3. serveUntil(cond): the calling thread's queue served while a peer (a socket of the process,
//     a worker thread) works, until cond() holds; 20 s of real time guard against a hang.
// Test threads only; each pump returns whether cond() held.
#include <chrono>
#include <functional>
#include <thread>

#include "common/virtual_time.h"
#include "plat/clock.h"
#include "plat/messages.h"

namespace hubtest {

inline bool pumpUntil(const std::function<bool()>& cond, plat::Ticks limitMs) {
  const plat::Ticks end = plat::clock().ticks() + limitMs;
  while (!cond()) {
    if (plat::clock().ticks() >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    plat::ProcessPendingMessages();
  }
  return true;
}

// Between rounds the thread waits up to waitMs for input (0: a pause of 1 ms of real time, for
// input the queue does not see coming). On the virtual clock a round settles the queue without
// moving time.
inline bool pumpMessagesUntil(const std::function<bool()>& cond, int ms = 5000, DWORD waitMs = 0) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  auto* virtualClock = dynamic_cast<VirtualClock*>(&plat::clock());
  for (;;) {
    if (virtualClock)
      virtualClock->settle();
    else
      plat::ProcessPendingMessages();
    if (cond()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return cond();
    if (waitMs && !virtualClock)
      MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Between rounds the thread waits up to waitMs for input (on the virtual clock that wait moves
// time to the next deadline within it when everything else is quiet).
inline bool serveUntil(const std::function<bool()>& cond, DWORD waitMs = 10) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    plat::ProcessPendingMessages();
    if (cond()) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT);
  }
  return true;
}

}  // namespace hubtest
