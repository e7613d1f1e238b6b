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

namespace {

using benchround::pumpUntil;
using benchround::timeRoundTrips;
using benchround::waitPumping;

// One stand-in and one attached comm manager for the whole run.
struct Link {
  std::unique_ptr<hubtest::SkypeStandinProcess> standin;
  TSkypeCommManager* manager = nullptr;
  bool ready = false;

  Link() {
    // The stand-in and the desktop broker are programs of the build folder.
    if (!std::getenv("HUB_TEST_BINARY_DIR")) ::setenv("HUB_TEST_BINARY_DIR", HUB_BUILD_DIR, 1);
    if (!std::getenv("PLAT_DESKTOP_BROKER"))
      ::setenv("PLAT_DESKTOP_BROKER", HUB_BUILD_DIR "/hub-desktop-broker", 1);
    const std::string desktop = hubtest::freshDesktopFolder("skype-link-bench");
    plat::LeaveDesktop();
    ::setenv("PLAT_DESKTOP", desktop.c_str(), 1);
    if (!plat::JoinDesktop()) return;
    standin = std::make_unique<hubtest::SkypeStandinProcess>("bob", desktop);
    if (!standin->start()) return;
    initializeGlobalSkypeCommManager(IPtr<IManageRequestSteps>(new rqstest::TFakeStepManager()));
    manager = dynamic_cast<TSkypeCommManager*>(getGlobalSkypeCommManager().get());
    if (!pumpUntil([&] { return manager->getReceiveWindow() != 0; }, 10)) return;
    manager->initiateSkype("bench");
    ready = pumpUntil(
        [&] {
          return manager->getSkypeAPIWindow() == standin->apiWindow() &&
                 manager->getUserStatus() == "ONLINE";
        },
        10);
  }
};

Link* instance = nullptr;

Link& link() {
  if (!instance) instance = new Link();
  return *instance;
}

// After the runs: the comm manager goes, then the stand-in, then this process leaves the desktop,
// so that neither the stand-in nor the desktop's broker outlives the bench.
void tearDownLink() {
  if (!instance) return;
  instance->manager = nullptr;
  finalizeGlobalSkypeCommManager();
  plat::ProcessPendingMessages();
  instance->standin.reset();
  plat::LeaveDesktop();
  delete instance;
  instance = nullptr;
}

void BM_BareCrossProcessSendMessage(benchmark::State& state) {
  Link& l = link();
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

void BM_CommandRoundTrip(benchmark::State& state) {
  Link& l = link();
  if (!l.ready) {
    state.SkipWithError("the stand-in did not attach");
    return;
  }
  TSkypeTransactions& transactions = l.manager->getTransactions();
  int n = 0;
  timeRoundTrips(
      state,
      [&] {
        std::string sent;
        l.manager->cmdFocus("r" + std::to_string(++n), sent);
        return waitPumping([&] { return transactions.getTransactionsInIDOrder().empty(); });
      },
      "the reply did not end the transaction");
}
BENCHMARK(BM_CommandRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return benchround::benchMain(argc, argv, [] { tearDownLink(); });
}
