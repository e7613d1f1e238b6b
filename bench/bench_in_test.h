#pragma once
// The main of a bench whose benchmarks run inside one GoogleTest test of a test fixture (the
// fixture sets the program up as the checks do; its test calls benchmark::RunSpecifiedBenchmarks):
// a run of its own (bench_run.h), the time zone UTC unless set, the debug texts dropped, and
// GoogleTest's exit status. The bench's main thread only.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <memory>

#include "bench_run.h"
#include "plat/debug_output.h"
#include "round_trips.h"

namespace benchrun {

inline int runBenchmarksInTests(int argc, char** argv) {
  TBenchRun benchRun;
  if (!std::getenv("TZ")) ::setenv("TZ", "UTC", 1);
  plat::setDebugSink(std::make_shared<benchround::TDroppingDebugSink>());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ::testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  benchmark::Shutdown();
  return failed;
}

}  // namespace benchrun

// In place of BENCHMARK_MAIN() for a bench that runs inside a test.
#define HUB_BENCH_IN_TEST_MAIN() \
  int main(int argc, char** argv) { return benchrun::runBenchmarksInTests(argc, argv); }
