// STOP RECORDING to the movie maker's process started: the server's session recording driven as
// the server's recording checks drive it (their fixture: the main form among the program block's
// forms, the robot's client stand-in of the guest in its own process, the call answered, fake
// robot streams, and a fake movie maker in the test's program folder, a shell script that notes
// its arguments as it starts and waits for a go). Each round starts a recording by a remote
// user's START_RECORDING_REELWRIGHT package, then times from the STOP_RECORDING_REELWRIGHT
// package's dispatch (the stores closed, the job and its companion files written, the movie
// maker launched through the form's process component) to the fake's noted start (its arguments
// file appearing, polled every 50 us); the go then lets it end and the round waits for the
// server to take its exit. The bench runs inside one GoogleTest test of that fixture, on its
// virtual clock.
//
// The baseline, in the same run: the bare start of the same fake program through plat's process
// start with the same argument, timed to the same file. Both report p50 and p99 in
// microseconds of wall time; the stop also its p50 and p99 over the baseline's (p50_ratio,
// p99_ratio). The goal is absolute: the stop's p99 at most 300 ms.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_in_test.h"
#include "bench_run.h"
#include "common/temp_root.h"
#include "plat/messages.h"
#include "plat/process.h"
#include "round_trips.h"
#include "server/main_hubrion_form.h"
#include "server/support/movie_recording_fixture.h"

namespace {

using benchround::Clock;
using benchround::reportPercentiles;

constexpr int kRounds = 100;

bool stopBenchFileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Polls for the file until it shows or the time is up; the moment it was seen, or nothing.
bool stopBenchAwaitFile(const std::string& path, Clock::time_point& seenAt, int ms = 5000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!stopBenchFileExists(path)) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  seenAt = Clock::now();
  return true;
}

void stopBenchTouch(const std::string& path) { std::ofstream(path, std::ios::trunc) << ""; }

class StopToLaunch : public servertest::MovieRecordingFixture {
 public:
  std::string failure;

  // One bare start of the fake: microseconds to its noted start, or negative on a failure.
  double bareStartOnce() {
    std::filesystem::remove(argumentsFile());
    std::filesystem::remove(goFile());
    plat::ProcessStartInfo info;
    info.applicationPath = programFolder_ + "/reelwrightmaker";
    info.commandLine = "reelwrightmaker job=" + programFolder_ + "/bare.jbx";
    const auto start = Clock::now();
    std::unique_ptr<plat::Process> process = plat::Process::start(info);
    Clock::time_point seen;
    const bool started = stopBenchAwaitFile(argumentsFile(), seen);
    stopBenchTouch(goFile());
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!process->hasExited() && Clock::now() < deadline) {
      plat::ProcessPendingMessages();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!started || !process->hasExited()) {
      failure = "the bare fake did not start or end";
      return -1;
    }
    return std::chrono::duration<double, std::micro>(seen - start).count();
  }

  // One recording started and stopped: microseconds from the stop to the movie maker's noted
  // start, or negative on a failure.
  double stopOnce() {
    std::filesystem::remove(argumentsFile());
    std::filesystem::remove(goFile());
    servertest::PipeRequester requester;
    const std::vector<servertest::Reply> began = send(requester, "START_RECORDING_REELWRIGHT");
    if (began.size() != 1 || began.front().text != "Movie recording has begun.") {
      failure = "the recording did not start: " + servertest::describe(began);
      return -1;
    }
    const auto start = Clock::now();
    const std::vector<servertest::Reply> halted = send(requester, "STOP_RECORDING_REELWRIGHT");
    Clock::time_point seen;
    const bool started = stopBenchAwaitFile(argumentsFile(), seen);
    stopBenchTouch(goFile());
    if (!waitFor([&] { return !main_->FRecordingInProgress; }, 10000) || !started ||
        halted.size() != 1) {
      failure = "the movie maker did not start or end: " + servertest::describe(halted);
      return -1;
    }
    // The program the server launched on its job, not some other start of the fake.
    std::ifstream noted(argumentsFile());
    std::string argument;
    std::getline(noted, argument);
    if (argument != "job=" + main_->FJobFileName) {
      failure = "the movie maker got " + argument;
      return -1;
    }
    return std::chrono::duration<double, std::micro>(seen - start).count();
  }

 protected:
  void SetUp() override {
    root_.make();
    MovieRecordingFixture::SetUp();
    if (HasFatalFailure()) return;
    installFakeMovieMaker(0);
    configureRecording(false);
  }
  void TearDown() override {
    MovieRecordingFixture::TearDown();
    root_.remove();
  }

 private:
  hubtest::TempRoot root_;
};

StopToLaunch* road = nullptr;
double bareP50 = 0;
double bareP99 = 0;

void runStopBenchRounds(benchmark::State& state, double (StopToLaunch::*round)()) {
  std::vector<double> micros;
  for (auto _ : state) {
    const double us = (road->*round)();
    if (us < 0) {
      state.SkipWithError(road->failure.c_str());
      break;
    }
    micros.push_back(us);
  }
  reportPercentiles(state, micros);
}

void BM_BareStartOfTheFakeMovieMaker(benchmark::State& state) {
  runStopBenchRounds(state, &StopToLaunch::bareStartOnce);
  if (state.counters.count("p50_us")) {
    bareP50 = state.counters["p50_us"];
    bareP99 = state.counters["p99_us"];
  }
}
BENCHMARK(BM_BareStartOfTheFakeMovieMaker)->Unit(benchmark::kMicrosecond)->Iterations(kRounds);

void BM_StopRecordingToMovieMakerStarted(benchmark::State& state) {
  runStopBenchRounds(state, &StopToLaunch::stopOnce);
  if (bareP50 > 0 && state.counters.count("p50_us")) {
    state.counters["p50_ratio"] = state.counters["p50_us"] / bareP50;
    state.counters["p99_ratio"] = state.counters["p99_us"] / bareP99;
  }
}
BENCHMARK(BM_StopRecordingToMovieMakerStarted)->Unit(benchmark::kMicrosecond)->Iterations(kRounds);

TEST_F(StopToLaunch, Runs) {
  road = this;
  benchmark::RunSpecifiedBenchmarks();
  road = nullptr;
}

}  // namespace

HUB_BENCH_IN_TEST_MAIN()
