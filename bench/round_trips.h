#pragma once
// What the round-trip benches share: a debug sink that drops the texts, pumping the bench's thread
// in real time until an answer has come, the 50-a-second pacing and the p50/p99 figures of the
// round trips measured. The bench's own thread only (the thread that owns the sockets); it never
// waits longer than it is told.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "plat/debug_output.h"
#include "plat/messages.h"

namespace benchround {

using Clock = std::chrono::steady_clock;

// Drops the debug texts (the log lines every round trip writes), so that they cost no output.
class TDroppingDebugSink final : public plat::DebugSink {
 public:
  void write(const std::string&) override {}
};

// Each round trip starts on the next 20 ms slot: 50 commands a second.
class TPace {
 public:
  void next() {
    slot_ += std::chrono::milliseconds(20);
    if (slot_ > Clock::now()) std::this_thread::sleep_until(slot_);
  }

 private:
  Clock::time_point slot_ = Clock::now();
};

// Sets the p50_us and p99_us counters (each name after the prefix) from round trips in
// microseconds (sorts them).
inline void reportPercentiles(benchmark::State& state, std::vector<double>& micros,
                              const std::string& prefix = "") {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters[prefix + "p50_us"] = micros[micros.size() / 2];
  state.counters[prefix + "p99_us"] =
      micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

// Pumps the thread until cond() holds; false after `seconds` of real time without it.
inline bool pumpUntil(const std::function<bool()>& cond, int seconds = 2) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (!cond()) {
    if (Clock::now() > deadline) return false;
    plat::ProcessPendingMessages();
  }
  return true;
}

// The same, but sleeping in the thread's queue between looks: for answers that come from other
// threads or processes, so that the waiting thread does not take their processor on a busy
// machine. False after `seconds` of real time without it.
inline bool waitPumping(const std::function<bool()>& cond, int seconds = 2) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    plat::ProcessPendingMessages();
    if (cond()) return true;
    if (Clock::now() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  }
}

}  // namespace benchround
