// Throughput of the message layer: posts served by a pump, posts from many threads, sends
// across threads, and a pump with many live timers.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "bench_run.h"
#include "plat/messages.h"

namespace {

void BM_PostAndPump(benchmark::State& state) {
  int handled = 0;
  HWND h = AllocateHWnd([&](TMessage& m) {
    ++handled;
    m.Result = 1;
  });
  const int batch = int(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) PostMessage(h, WM_USER + 1, WPARAM(i), 0);
    plat::ProcessPendingMessages();
  }
  DeallocateHWnd(h);
  state.SetItemsProcessed(int64_t(state.iterations()) * batch);
  benchmark::DoNotOptimize(handled);
}
BENCHMARK(BM_PostAndPump)->Arg(1)->Arg(100)->Arg(1000);

void BM_CrossThreadSend(benchmark::State& state) {
  std::atomic<HWND> h{0};
  std::atomic<bool> stop{false};
  std::thread server([&] {
    h = AllocateHWnd([](TMessage& m) { m.Result = LRESULT(m.WParam) + 1; });
    MSG msg;
    while (!stop) {
      if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT) == WAIT_OBJECT_0)
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    DeallocateHWnd(h);
  });
  while (!h) std::this_thread::yield();
  LRESULT sum = 0;
  for (auto _ : state) sum += SendMessage(h, WM_USER + 2, 41, 0);
  stop = true;
  server.join();
  state.SetItemsProcessed(int64_t(state.iterations()));
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_CrossThreadSend);

// Eight threads post at once to one window; the pump serves every post.
void BM_PostsFromEightThreads(benchmark::State& state) {
  constexpr int kThreads = 8;
  const int perThread = int(state.range(0));
  int handled = 0;
  HWND h = AllocateHWnd([&](TMessage& m) {
    ++handled;
    m.Result = 1;
  });
  for (auto _ : state) {
    const int target = handled + kThreads * perThread;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
      posters.emplace_back([&] {
        for (int i = 0; i < perThread; ++i)
          while (!PostMessage(h, WM_USER + 3, WPARAM(i), 0)) std::this_thread::yield();
      });
    MSG msg;
    while (handled < target)
      if (GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
    for (auto& p : posters) p.join();
  }
  DeallocateHWnd(h);
  state.SetItemsProcessed(int64_t(state.iterations()) * kThreads * perThread);
}
BENCHMARK(BM_PostsFromEightThreads)->Arg(1000)->UseRealTime();

// A pump with 1000 live timers that are not due: each round posts one message and serves it, so
// the cost of keeping the timers shows beside BM_PostAndPump/1.
void BM_PostAndPumpWithLiveTimers(benchmark::State& state) {
  const int timers = int(state.range(0));
  int handled = 0;
  HWND h = AllocateHWnd([&](TMessage& m) {
    ++handled;
    m.Result = 1;
  });
  for (int i = 0; i < timers; ++i) SetTimer(h, UINT_PTR(i + 1), 3600000 + UINT(i));
  for (auto _ : state) {
    PostMessage(h, WM_USER + 4, 0, 0);
    plat::ProcessPendingMessages();
  }
  for (int i = 0; i < timers; ++i) KillTimer(h, UINT_PTR(i + 1));
  DeallocateHWnd(h);
  state.SetItemsProcessed(int64_t(state.iterations()));
  benchmark::DoNotOptimize(handled);
}
BENCHMARK(BM_PostAndPumpWithLiveTimers)->Arg(1000);

// Setting and killing one timer among 1000 live ones.
void BM_ResetOneOfManyTimers(benchmark::State& state) {
  const int timers = int(state.range(0));
  HWND h = AllocateHWnd([](TMessage& m) { m.Result = 0; });
  for (int i = 0; i < timers; ++i) SetTimer(h, UINT_PTR(i + 1), 3600000 + UINT(i));
  UINT_PTR id = 1;
  for (auto _ : state) {
    SetTimer(h, id, 1800000);
    id = id % UINT_PTR(timers) + 1;
  }
  for (int i = 0; i < timers; ++i) KillTimer(h, UINT_PTR(i + 1));
  DeallocateHWnd(h);
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ResetOneOfManyTimers)->Arg(1000);

}  // namespace

HUB_BENCH_MAIN()
