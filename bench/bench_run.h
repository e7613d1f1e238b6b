#pragma once
// The run every benchmark program makes for itself, as the test entry point makes one for each
// test: a settings root, common data folder and desktop of its own (tests/common/temp_root.h),
// removed when the run ends, so that a bench never reads or writes the user's settings; and the
// build's helper programs found at run time (tests/common/build_folder.h), never by a path
// compiled in, so that a bench compiles to the same object in every clone of the tree. The
// bench's main thread only, before anything reads those variables; a bench's own child process
// (the same program started again) keeps its parent's run and makes none.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <functional>

#include "common/build_folder.h"
#include "common/temp_root.h"

namespace benchrun {

class TBenchRun {
 public:
  TBenchRun() {
    root_.make();
    // The stand-ins' harnesses and the desktop's first process start programs of the build.
    ::setenv("HUB_TEST_BINARY_DIR", hubtest::buildFolder().c_str(), 0);
    ::setenv("PLAT_DESKTOP_BROKER", hubtest::buildFile("hub-desktop-broker").c_str(), 0);
  }
  ~TBenchRun() { root_.remove(); }
  TBenchRun(const TBenchRun&) = delete;
  TBenchRun& operator=(const TBenchRun&) = delete;

 private:
  hubtest::TempRoot root_;
};

// A bench program's main: the benchmarks the command line chooses, in a run of their own; atEnd
// runs after them, still inside the run (what the benchmarks shared goes).
inline int runBenchmarks(int argc, char** argv, const std::function<void()>& atEnd = {}) {
  TBenchRun benchRun;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (atEnd) atEnd();
  return 0;
}

}  // namespace benchrun

// In place of BENCHMARK_MAIN().
#define HUB_BENCH_MAIN() \
  int main(int argc, char** argv) { return benchrun::runBenchmarks(argc, argv); }
