#pragma once
// Serves the calling thread's queue until a condition holds, waiting for input between rounds
// (false after 20 s of real time: a guard against a hang, not a time-out of the test).
#include <chrono>
#include <functional>

#include "plat/messages.h"

namespace sockettest {

inline bool serveUntil(const std::function<bool()>& cond, DWORD waitMs) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    plat::ProcessPendingMessages();
    if (cond()) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT);
  }
  return true;
}

}  // namespace sockettest
