// A cross-process SendMessage of WM_COPYDATA with 700 bytes to a window of another process of
// the desktop, and its answer (the handler's result), as the programs send to each other. The
// other process is this program started again with "--serve": it joins the bench's desktop,
// makes one window whose handler answers with the byte count, and pumps until told to end.
//
// The baseline, in the same run: a bare round trip of the same 700 bytes over Unix sockets
// through a middle process to an end process and 8 bytes back the same way (two forked
// processes that only read and write). Both report p50 and p99 in microseconds, wall time;
// the send also reports its p50 against the baseline's (p50_ratio). The CPU per round trip of all
// the processes on its way (the broker's included) comes from /proc/<pid>/task/*/schedstat.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/joined_desktop.h"
#include "common/skype_standin_process.h"
#include "common/standin_process.h"
#include "plat/debug_output.h"
#include "plat/desktop.h"
#include "plat/messages.h"
#include "plat/windows.h"
#include "process_relay.h"
#include "round_trips.h"
#include "serve_self.h"

namespace {

using benchround::processCpuNanos;
using benchround::reportP50Ratio;
using benchround::TDroppingDebugSink;
using benchround::TProcessRelay;
using benchround::timeRoundTrips;
using benchround::TServerProcess;

constexpr size_t kPayload = 700;
constexpr uintptr_t kCopyRequest = 1;
constexpr uintptr_t kCopyQuit = 2;

double bareP50 = 0;

LRESULT sendCopy(HWND to, HWND from, uintptr_t kind, const std::string& bytes) {
  COPYDATASTRUCT data;
  data.dwData = kind;
  data.cbData = DWORD(bytes.size());
  data.lpData = bytes.data();
  DWORD_PTR result = 0;
  if (!SendMessageTimeout(to, WM_COPYDATA, WPARAM(from), reinterpret_cast<LPARAM>(&data),
                          SMTO_NORMAL, 5000, &result))
    return -1;
  return LRESULT(result);
}

// ---------------- the server (this program with "--serve") ----------------

int serve() {
  plat::setDebugSink(std::make_shared<TDroppingDebugSink>());
  if (!plat::JoinDesktop()) return 2;
  bool quit = false;
  const HWND window = AllocateHWnd([&](TMessage& m) {
    m.Result = 0;
    if (m.Msg != WM_COPYDATA) return;
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(m.LParam);
    if (data->dwData == kCopyQuit) quit = true;
    if (data->dwData == kCopyRequest) m.Result = LRESULT(data->cbData);
  });
  std::printf("ready window=%llx\n", static_cast<unsigned long long>(window));
  std::fflush(stdout);
  MSG msg;
  while (!quit && GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
  DeallocateHWnd(window);
  plat::LeaveDesktop();
  return 0;
}

struct Desktop {
  std::unique_ptr<TServerProcess> server;
  std::optional<hubtest::JoinedDesktop> joined;
  std::string folder;
  std::string failure;

  Desktop() {
    plat::setDebugSink(std::make_shared<TDroppingDebugSink>());
    joined.emplace("desktop-copydata-bench");
    const std::string desktop = joined->folder();
    folder = desktop;
    if (!joined->joined()) {
      failure = "the desktop could not be joined";
      return;
    }
    server = std::make_unique<TServerProcess>();
    if (!server->start(desktop) || !server->window()) failure = "the server did not get ready";
  }
  ~Desktop() {
    if (server && server->window()) {
      const HWND own = AllocateHWnd([](TMessage& m) { m.Result = 0; });
      sendCopy(server->window(), own, kCopyQuit, "quit");
      DeallocateHWnd(own);
      if (server->waitExit(10000, [] { plat::ProcessPendingMessages(); }) < 0) server->kill();
    }
    server.reset();
    if (joined) joined->leave(false);
  }
};

Desktop* instance = nullptr;

Desktop& desktop() {
  if (!instance) instance = new Desktop();
  return *instance;
}

// ---------------- the bare relay ----------------

void BM_BareUnixSocketRoundTripThroughAMiddleProcess(benchmark::State& state) {
  TProcessRelay relay(kPayload);
  if (!relay.ready()) {
    state.SkipWithError("the relay processes could not be made");
    return;
  }
  const unsigned long long cpu0 = processCpuNanos(::getpid()) + relay.cpuNanos();
  const size_t trips =
      timeRoundTrips(state, [&] { return relay.roundTrip(); }, "the relay broke");
  const unsigned long long cpu1 = processCpuNanos(::getpid()) + relay.cpuNanos();
  if (trips) state.counters["cpu_us_per_trip"] = double(cpu1 - cpu0) / 1000.0 / double(trips);
  bareP50 = state.counters["p50_us"];
}
BENCHMARK(BM_BareUnixSocketRoundTripThroughAMiddleProcess)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3000);

void BM_CrossProcessCopyDataSend(benchmark::State& state) {
  Desktop& d = desktop();
  if (!d.failure.empty()) {
    state.SkipWithError(d.failure.c_str());
    return;
  }
  const HWND own = AllocateHWnd([](TMessage& m) { m.Result = 0; });
  const std::string payload(kPayload, 'p');
  const int server = d.server->pid();
  const int broker = benchround::desktopBrokerPid(d.folder);
  const auto cpuNow = [&] {
    return processCpuNanos(::getpid()) + processCpuNanos(server) + processCpuNanos(broker);
  };
  const unsigned long long cpu0 = cpuNow();
  const size_t trips = timeRoundTrips(
      state,
      [&] {
        return sendCopy(d.server->window(), own, kCopyRequest, payload) == LRESULT(kPayload);
      },
      "the send was not answered");
  const unsigned long long cpu1 = cpuNow();
  DeallocateHWnd(own);
  if (trips) state.counters["cpu_us_per_send"] = double(cpu1 - cpu0) / 1000.0 / double(trips);
  reportP50Ratio(state, bareP50);
}
BENCHMARK(BM_CrossProcessCopyDataSend)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

int main(int argc, char** argv) {
  return benchround::benchMain(
      argc, argv, [] { delete instance; }, serve);
}
