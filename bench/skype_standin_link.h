#pragma once
// What the benches of the Skype link share: one client stand-in in its own process on a desktop
// of the bench's own, the global comm manager attached to it, and the bare command round trip
// ("FOCUS", its reply ending its transaction) that their baselines time. The bench's own thread
// only.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/joined_desktop.h"
#include "common/skype_standin_process.h"
#include "plat/desktop.h"
#include "plat/messages.h"
#include "round_trips.h"
#include "skype/skype_comm_manager.h"
#include "skype/skype_transactions.h"

namespace benchround {

struct StandinSkypeLink {
  std::optional<hubtest::JoinedDesktop> desktop;
  std::unique_ptr<hubtest::SkypeStandinProcess> standin;
  TSkypeCommManager* manager = nullptr;
  bool ready = false;

  // The stand-in for the account (with its options) on a fresh desktop named after the bench;
  // makeManager makes the global comm manager (atStandin runs first on the started stand-in
  // and may refuse); then the manager attaches to the stand-in.
  StandinSkypeLink(const std::string& bench, const std::string& account,
                   std::vector<std::string> options,
                   const std::function<bool(hubtest::SkypeStandinProcess&)>& atStandin,
                   const std::function<void()>& makeManager) {
    desktop.emplace(bench);
    if (!desktop->joined()) return;
    standin = std::make_unique<hubtest::SkypeStandinProcess>(account, desktop->folder(),
                                                             std::move(options));
    if (!standin->start()) return;
    if (atStandin && !atStandin(*standin)) return;
    makeManager();
    manager = dynamic_cast<TSkypeCommManager*>(getGlobalSkypeCommManager().get());
    if (!manager || !pumpUntil([&] { return manager->getReceiveWindow() != 0; }, 10)) return;
    manager->initiateSkype("bench");
    ready = pumpUntil(
        [&] {
          return manager->getSkypeAPIWindow() == standin->apiWindow() &&
                 manager->getUserStatus() == "ONLINE";
        },
        10);
  }

  // After the runs: the comm manager goes, then (after atEnd) the stand-in, then this process
  // leaves the desktop, so that neither the stand-in nor the desktop's broker outlives the bench.
  void tearDown(const std::function<void()>& atEnd = {}) {
    manager = nullptr;
    finalizeGlobalSkypeCommManager();
    plat::ProcessPendingMessages();
    if (atEnd) atEnd();
    standin.reset();
    if (desktop) desktop->leave(false);
  }
};

// The bare command round trip through the comm manager and the stand-in; true when it ran.
inline bool commandRoundTrips(benchmark::State& state, StandinSkypeLink& link) {
  if (!link.ready) {
    state.SkipWithError("the stand-in did not attach");
    return false;
  }
  TSkypeTransactions& transactions = link.manager->getTransactions();
  int n = 0;
  timeRoundTrips(
      state,
      [&] {
        std::string sent;
        link.manager->cmdFocus("r" + std::to_string(++n), sent);
        return waitPumping([&] { return transactions.getTransactionsInIDOrder().empty(); });
      },
      "the reply did not end the transaction");
  return true;
}

}  // namespace benchround
