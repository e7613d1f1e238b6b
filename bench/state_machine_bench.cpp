// The state machine under the request result manager: one step change (a result posted to the
// run, the step change it asks for, the next step's execute) and one whole run of five steps
// (execute to completion and deletion of the run's request step). The baseline, measured in the
// same run, is one posted message: a posted object sent to a window and handled there. Each
// benchmark reports its cost per operation and its ratio to the posted message.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench_run.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/records/identity_records.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "plat/windows.h"
#include "requests/request_result_manager.h"
#include "requests/support/rrm_skype_fakes.h"
#include "requests/vsi_state_machine.h"
#include "vcl/application.h"

namespace {

using Clock = std::chrono::steady_clock;
using Result = IPtr<IStateMachineStepResult>;

double microsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The cost of one posted message: an object posted to a window, adopted by its handler.
double postedMessageMicros() {
  constexpr int kMessages = 20000;
  int handled = 0;
  HWND window = AllocateHWnd([&](TMessage& m) {
    IPtr<IPostMessageUserData> payload;
    parsePostedMessageData(m, WM_USER + 1, payload);
    ++handled;
    m.Result = 1;
  });
  const auto start = Clock::now();
  for (int i = 0; i < kMessages; ++i) {
    PostMessageWithUserDataIntf(window, WM_USER + 1, POSTED_WPARAM_INTERFACE,
                                IPtr<IPostMessageUserData>(new TPostMessageUserData("bench")));
    plat::ProcessPendingMessages();
  }
  const double micros = microsSince(start) / kMessages;
  DeallocateHWnd(window);
  return handled == kMessages ? micros : -1;
}

// A machine of `stepCount` steps, loaded as from a form.
TVSI_StateMachine* newMachine(int stepCount) {
  auto* machine = new TVSI_StateMachine(nullptr);
  machine->BeginLoading();
  machine->SetName("smBench");
  machine->vsi_Description = "bench run";
  for (int i = 0; i < stepCount; ++i) {
    auto* step = new TVSI_StateMachineStep(nullptr);
    step->SetName("step" + std::to_string(i));
    step->SetParent(machine);
  }
  machine->EndLoading();
  return machine;
}

// The component log has no window here: its lines would go to stderr. A program's log window
// takes them as posted messages instead; the bench drops them.
class TDiscardingDebugSink final : public plat::DebugSink {
 public:
  void write(const std::string&) override {}
};

struct World {
  World() : previousSink(plat::setDebugSink(std::make_shared<TDiscardingDebugSink>())) {
    vcl::resetApplication();
    manager = new TframeRequestResultManager(nullptr, "frameBenchRRM");
    getLocalExtendedResourceID(resource);
  }
  ~World() {
    manager->Free();
    vcl::resetApplication();
    plat::setDebugSink(previousSink);
  }
  std::shared_ptr<plat::DebugSink> previousSink;
  rrmtest::SkypeLinkFakes skype;
  TframeRequestResultManager* manager = nullptr;
  TExtendedResourceID resource;
};

void reportAgainstPostedMessage(benchmark::State& state, double micros, double postMicros) {
  state.counters["op_us"] = micros;
  state.counters["posted_message_us"] = postMicros;
  state.counters["ratio_to_posted_message"] = postMicros > 0 ? micros / postMicros : 0;
}

// Two steps that hand the run to each other on every result.
void BM_StepChange(benchmark::State& state) {
  World world;
  const double postMicros = postedMessageMicros();
  TVSI_StateMachine* machine = newMachine(2);
  int executions = 0;
  for (int i = 0; i < 2; ++i) {
    TVSI_StateMachineStep* step = machine->getStep(i);
    TVSI_StateMachineStep* other = machine->getStep(1 - i);
    step->OnExecute = [&executions](TObject*) -> Result {
      ++executions;
      return nullptr;
    };
    step->OnProcessResults = [machine, other](TObject*, const IPtr<IPostMessageUserData>&,
                                              TStateMachineStepStatus&, IPtr<IPostMessageUserData>&,
                                              IPtr<IErrorObject>&) {
      machine->setActiveStep(other);
    };
  }
  machine->executeRegular(IPtr<IManageRequestSteps>(world.manager), world.resource, false);
  plat::ProcessPendingMessages();
  const std::string requestID = machine->getCurrentRequestID();
  double total = 0;
  int64_t changes = 0;
  for (auto _ : state) {
    const int before = executions;
    const auto start = Clock::now();
    world.manager->processResults(requestID, world.resource,
                                  IPtr<IPostMessageUserData>(new TPostMessageUserData("go")));
    while (executions == before) plat::ProcessPendingMessages();
    total += microsSince(start);
    ++changes;
  }
  machine->triggerSuccess(nullptr);
  for (int i = 0; i < 10; ++i) plat::ProcessPendingMessages();
  machine->Free();
  reportAgainstPostedMessage(state, changes ? total / double(changes) : 0, postMicros);
}
BENCHMARK(BM_StepChange)->Unit(benchmark::kMicrosecond);

// A run of five steps: each executes and moves on, the last one succeeds.
void BM_FiveStepRun(benchmark::State& state) {
  World world;
  const double postMicros = postedMessageMicros();
  TVSI_StateMachine* machine = newMachine(5);
  for (int i = 0; i < 4; ++i)
    machine->getStep(i)->OnExecute = [machine](TObject*) -> Result {
      machine->nextStep();
      return nullptr;
    };
  machine->getStep(4)->OnExecute = [](TObject* sender) -> Result {
    return static_cast<TVSI_StateMachineStep*>(sender)->buildStepResult(
        IPtr<IPostMessageUserData>(nullptr));
  };
  int completed = 0;
  machine->vsi_OnCompleted = [&completed](TObject*, bool, TStateMachineStepStatus,
                                          const IPtr<IPostMessageUserData>&,
                                          const IPtr<IErrorObject>&) { ++completed; };
  double total = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const int before = completed;
    const auto start = Clock::now();
    machine->executeRegular(IPtr<IManageRequestSteps>(world.manager), world.resource, false);
    while (completed == before || machine->isBusy()) plat::ProcessPendingMessages();
    total += microsSince(start);
    ++runs;
  }
  machine->Free();
  reportAgainstPostedMessage(state, runs ? total / double(runs) : 0, postMicros);
}
BENCHMARK(BM_FiveStepRun)->Unit(benchmark::kMicrosecond);

}  // namespace

HUB_BENCH_MAIN()
