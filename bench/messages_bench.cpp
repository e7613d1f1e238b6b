// Throughput of the message layer: posts served by a pump, and sends across threads.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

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

}  // namespace

BENCHMARK_MAIN();
