// Headset lines from the engine stand-in to a subscriber window: the engine library (the
// stand-in, loaded as a library) queues one EmoState event, the worker takes it on its next
// pass, builds the state line and posts it through the publisher's registry, and the window
// receives it. The baseline is one posted message carrying the same kind of line to the same
// window, in the same run. Both run on the virtual clock (the worker's 1 ms pass is one step of
// it) and report the real time per line in microseconds.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <fstream>

#include "bench_run.h"
#include "common/virtual_time.h"
#include "headset/emo_state_publisher.h"
#include "headset/emotiv_profile_files.h"
#include "headset/headset_test_folder.h"
#include "headset_bare_post.h"
#include "plat/dynamic_library.h"
#include "plat/windows.h"

namespace {

// A running worker of engine 0 with its user, and one subscriber window.
struct RunningHeadset {
  RunningHeadset() : folder("edk.so") {
    folder.script("user-added user=0");
    publisher->subscribe(counter.window, "bench");
    publisher->getWorkerThread(0);
    clock->advance(50);
  }
  ~RunningHeadset() { publisher->shutDown(); }
  hubtest::VirtualTime clock;
  hubtest::HeadsetTestFolder folder;
  LineCounter counter;
  IPtr<TEmoStatePublisher> publisher{new TEmoStatePublisher()};
};

BENCHMARK(BM_BarePostOfOneLine)->Unit(benchmark::kMicrosecond);

void BM_EngineEventThroughWorkerAndPublisher(benchmark::State& state) {
  RunningHeadset headset;
  auto command = reinterpret_cast<int (*)(const char*)>(
      GetProcAddress(emotivDllModule(), "HeadsetStandin_Command"));
  if (!command) {
    state.SkipWithError("no engine");
    return;
  }
  for (auto _ : state) {
    const int before = headset.counter.received;
    command("state signal=1");
    // The next pass takes the event; a gyro line may come in the same pass.
    while (headset.counter.received == before) headset.clock->advance(1);
  }
}
BENCHMARK(BM_EngineEventThroughWorkerAndPublisher)->Unit(benchmark::kMicrosecond);

// A hundred virtual seconds of an idle headset: 100 000 passes and 6 250 gyro lines.
void BM_HundredVirtualSecondsOfGyroLines(benchmark::State& state) {
  RunningHeadset headset;
  for (auto _ : state) headset.clock->advance(100000);
}
BENCHMARK(BM_HundredVirtualSecondsOfGyroLines)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

HUB_BENCH_MAIN()
