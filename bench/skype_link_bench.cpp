// One Skype command round trip: the comm manager queues "#<id> FOCUS", its send thread writes
// it to the client stand-in in its own process, the stand-in's reply comes back through the
// receive thread, is parsed by the command's transaction and the transaction ends. The baseline
// is a bare cross-process SendMessage (WM_COPYDATA) of the same text to the stand-in's API
// window from a window of the bench, in the same run. Both report p50 and p99 in microseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/skype_standin_process.h"
#include "plat/desktop.h"
#include "plat/messages.h"
#include "plat/windows.h"
#include "requests/support/fake_step_manager.h"
#include "round_trips.h"
#include "skype/skype_comm_manager.h"
#include "skype/skype_transactions.h"
#include "skype_standin_link.h"

namespace {

using benchround::timeRoundTrips;

// One stand-in and one attached comm manager for the whole run.
benchround::StandinSkypeLink* instance = nullptr;

benchround::StandinSkypeLink& link() {
  if (!instance)
    instance = new benchround::StandinSkypeLink("skype-link-bench", "bob", {}, nullptr, [] {
      initializeGlobalSkypeCommManager(IPtr<IManageRequestSteps>(new rqstest::TFakeStepManager()));
    });
  return *instance;
}

void tearDownLink() {
  if (!instance) return;
  instance->tearDown();
  delete instance;
  instance = nullptr;
}

void BM_BareCrossProcessSendMessage(benchmark::State& state) {
  benchround::StandinSkypeLink& l = link();
  if (!l.ready) {
    state.SkipWithError("the stand-in did not attach");
    return;
  }
  const HWND own = AllocateHWnd([](TMessage& m) { m.Result = 0; });
  const std::string text = "#b1 FOCUS";
  COPYDATASTRUCT data;
  data.cbData = DWORD(text.size() + 1);
  data.lpData = text.c_str();
  timeRoundTrips(
      state,
      [&] {
        return SendMessageTimeout(l.standin->apiWindow(), WM_COPYDATA, WPARAM(own),
                                  reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 3000,
                                  nullptr) != 0;
      },
      "the send failed");
  DeallocateHWnd(own);
}
BENCHMARK(BM_BareCrossProcessSendMessage)->Unit(benchmark::kMicrosecond);

void BM_CommandRoundTrip(benchmark::State& state) { benchround::commandRoundTrips(state, link()); }
BENCHMARK(BM_CommandRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return benchround::benchMain(argc, argv, [] { tearDownLink(); });
}
