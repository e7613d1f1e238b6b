#pragma once
// Real-time polling, for the few waits a virtual clock cannot serve: another process, or a
// thread outside plat's clock, making a condition true. Test threads only.
#include <chrono>
#include <functional>
#include <thread>

namespace hubtest {

// Whether cond() becomes true within ms milliseconds of real time, asking about once a ms.
inline bool eventually(const std::function<bool()>& cond, int ms = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return cond();
}

}  // namespace hubtest
