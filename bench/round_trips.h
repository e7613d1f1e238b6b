#pragma once
// What the round-trip benches share: a debug sink that drops the texts, pumping the bench's thread
// in real time until an answer has come, the 50-a-second pacing (which pumps too) and the p50/p99
// figures of the round trips measured. The bench's own thread only (the thread that owns the
// sockets); it never waits longer than it is told.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_run.h"
#include "plat/debug_output.h"
#include "plat/messages.h"

namespace benchround {

using Clock = std::chrono::steady_clock;

// Drops the debug texts (the log lines every round trip writes), so that they cost no output.
class TDroppingDebugSink final : public plat::DebugSink {
 public:
  void write(const std::string&) override {}
};

// Each round trip starts on the next 20 ms slot: 50 commands a second. The wait for the slot
// serves the thread's queue, so that what the last round trip left to do (a release's clear, a
// step's end) runs in its own time and not at the start of the next one.
class TPace {
 public:
  void next() {
    slot_ += std::chrono::milliseconds(20);
    for (;;) {
      plat::ProcessPendingMessages();
      const auto now = Clock::now();
      if (now >= slot_) return;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(slot_ - now);
      if (left.count() >= 1)
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(left.count()), QS_ALLINPUT);
      else
        std::this_thread::sleep_until(slot_);
    }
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
  state.counters[prefix + "p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

// Sets `name` to the run's p50 over a baseline's p50 of the same run, when both are there.
inline void reportP50Ratio(benchmark::State& state, double baselineP50,
                           const std::string& name = "p50_ratio") {
  if (baselineP50 > 0 && state.counters.count("p50_us"))
    state.counters[name] = state.counters["p50_us"] / baselineP50;
}

// The state's iterations as round trips of trip() (each on its own 20 ms slot when `paced`), in
// microseconds of wall time each; sets p50_us and p99_us. A trip that fails (false) ends the run
// with the error `failure`. Returns how many round trips ran.
inline size_t timeRoundTrips(benchmark::State& state, const std::function<bool()>& trip,
                             const char* failure, bool paced = false) {
  std::vector<double> micros;
  TPace pace;
  for (auto _ : state) {
    if (paced) pace.next();
    const auto start = Clock::now();
    const bool ok = trip();
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (!ok) {
      state.SkipWithError(failure);
      break;
    }
  }
  const size_t trips = micros.size();
  reportPercentiles(state, micros);
  return trips;
}

// The same, each on its own 20 ms slot.
inline void runPacedRoundTrips(benchmark::State& state, const std::function<bool()>& trip,
                               const char* failure) {
  timeRoundTrips(state, trip, failure, true);
}

// A bench program's main: with "--serve" first it is the bench's other process and runs serve()
// alone, in its parent's run; otherwise it runs the benches in a run of their own and then
// atEnd() (what they shared goes).
inline int benchMain(int argc, char** argv, const std::function<void()>& atEnd,
                     const std::function<int()>& serve = {}) {
  if (serve && argc > 1 && std::string(argv[1]) == "--serve") return serve();
  return benchrun::runBenchmarks(argc, argv, atEnd);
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
