// The access wizards' Skype round trips: a request step of the kind the server access wizard and
// the contacts wizard run sends its command through the comm manager ("SEARCH USERS robotowner",
// "GET AUTH_CONTACTS_PROFILES") to the client stand-in in its own process; the reply comes back
// through the receive thread, is parsed, reaches the request result manager as a Skype event and
// ends the step, whose handler holds the result. The baseline is the Skype-link bench's bare
// command round trip ("FOCUS", the reply ending its transaction), in the same run. Each reports
// p50 and p99 in microseconds; the steps also their p50 over the baseline's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "common/skype_standin_process.h"
#include "foundation/messaging/message_numbers.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/records/identity_records.h"
#include "plat/desktop.h"
#include "plat/messages.h"
#include "requests/global_skype_rrm.h"
#include "requests/request_result_manager.h"
#include "requests/request_step_component.h"
#include "round_trips.h"
#include "skype/skype_comm_manager.h"
#include "skype/skype_event_accessors.h"
#include "skype/skype_link_ports.h"
#include "skype/skype_parser_interfaces.h"
#include "skype/skype_transactions.h"
#include "skype_standin_link.h"

namespace {

using benchround::timeRoundTrips;
using benchround::waitPumping;

// One stand-in (the remote user's account, its directory knowing the robot's, one authorized
// contact) and one comm manager whose Skype events go to a request result manager, for the run.
TframeRequestResultManager* rrm = nullptr;
benchround::StandinSkypeLink* instance = nullptr;

benchround::StandinSkypeLink& link() {
  if (instance) return *instance;
  instance = new benchround::StandinSkypeLink(
      "access-steps-bench", "remoteuser", {"--directory=robotowner"},
      [](hubtest::SkypeStandinProcess& standin) {
        return standin.command("CONTACT handle=zed.server") == "OK";
      },
      [] {
        setSkypeLinkServices(newSkypeLinkServices());
        rrm = new TframeRequestResultManager(nullptr, "frameRRM");
        setGlobalSkypeRequestStepManager(IPtr<IInterface>(static_cast<IManageRequestSteps*>(rrm)));
        initializeGlobalSkypeCommManager(IPtr<IManageRequestSteps>(rrm));
        IPtr<ISkypeCommManager> manager = getGlobalSkypeCommManager();
        manager->setRequestResultManager(IPtr<IManageRequestSteps>(rrm));
        dynamic_cast<TSkypeCommManager*>(manager.get())
            ->getSubscriberForms()
            .subscribe(rrm->getWindowHandle(), "rrm", int32_t(WM_SKYPE_EVENT));
      });
  return *instance;
}

void tearDownLink() {
  if (!instance) return;
  instance->tearDown([] {
    setGlobalSkypeRequestStepManager(nullptr);
    if (rrm) rrm->Free();
    rrm = nullptr;
    setSkypeLinkServices(nullptr);
  });
  delete instance;
  instance = nullptr;
}

double baselineP50 = 0;

void BM_CommandRoundTrip(benchmark::State& state) {
  if (benchround::commandRoundTrips(state, link())) baselineP50 = state.counters["p50_us"];
}
BENCHMARK(BM_CommandRoundTrip)->Unit(benchmark::kMicrosecond);

// A step that sends its command and ends on the Skype event its handler accepts.
void stepRoundTrips(benchmark::State& state,
                    const std::function<void(const std::string& commandID)>& send,
                    const std::function<bool(const IPtr<ISkypeEvent>&, const std::string&)>& mine) {
  benchround::StandinSkypeLink& l = link();
  if (!l.ready) {
    state.SkipWithError("the stand-in did not attach");
    return;
  }
  TRequestStepComponent step(nullptr);
  step.SetName("rqsBench");
  step.vsi_Description = "Search for new Skype contacts";
  step.vsi_TimeOutSecs = 0;
  std::string commandID;
  bool answered = false;
  step.vsi_OnExecuteStep = [&](const IPtr<IPostMessageUserData>&) {
    commandID = createGUID();
    send(commandID);
  };
  step.vsi_OnProcessSkypeResults = [&](const IPtr<ISkypeEvent>& event, bool& finished) {
    if (answered || !event || !mine(event, commandID)) return;
    answered = true;
    finished = true;
  };
  timeRoundTrips(
      state,
      [&] {
        answered = false;
        TExtendedResourceID local;
        newLocalExtendedResourceID(local);
        step.executeSkype(local, true);
        return waitPumping([&] { return answered; });
      },
      "the step was not answered");
  benchround::reportP50Ratio(state, baselineP50);
  // The last step's end runs before the component goes.
  for (int i = 0; i < 10; ++i) plat::ProcessPendingMessages();
}

void BM_SearchStepRoundTrip(benchmark::State& state) {
  stepRoundTrips(
      state,
      [](const std::string& id) {
        std::string sent;
        getGlobalSkypeCommManager()->cmdSearchForUsers("robotowner", id, sent);
      },
      [](const IPtr<ISkypeEvent>& event, const std::string& id) {
        IPtr<ISKD_SkypeUserSearchResults> results;
        return isSkypeUserSearchResultsMine(event, id, results) && results->getUserCount() == 1;
      });
}
BENCHMARK(BM_SearchStepRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_ContactsStepRoundTrip(benchmark::State& state) {
  stepRoundTrips(
      state,
      [](const std::string&) {
        std::string sent;
        getGlobalSkypeCommManager()->getAuthorizedContactsProfiles("", sent);
      },
      [](const IPtr<ISkypeEvent>& event, const std::string&) {
        IPtr<ISKD_SkypeContactsList> list;
        return Supports<ISKD_SkypeContactsList>(event->getSkypeData().get(), list) &&
               list->getContactCount() == 1;
      });
}
BENCHMARK(BM_ContactsStepRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return benchround::benchMain(argc, argv, [] { tearDownLink(); });
}
