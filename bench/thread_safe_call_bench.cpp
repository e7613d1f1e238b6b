// One thread-safe call: a simulator's worker hands a parameter record to the GUI thread, where a
// request step runs and answers at once; the result reaches the step through the result manager,
// the step is deleted and the worker wakes with the output. The baseline is a bare SendMessage
// from the same worker to a window of the GUI thread, in the same run. Both time each call on
// the worker and report p50 and p99 in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "bench_run.h"
#include "crossthread/curqs_form_interface.h"
#include "crossthread/mutex_repository_component.h"
#include "crossthread/procedural_call_simulator.h"
#include "crossthread/thread_safe_request_step_component.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "plat/sync.h"
#include "plat/windows.h"
#include "requests/procedural_call_parms_threadsafe.h"
#include "requests/request_result_manager.h"
#include "requests/request_step.h"
#include "requests/support/rrm_skype_fakes.h"
#include "transport/simple_results.h"

namespace {

using Clock = std::chrono::steady_clock;

class BenchCURQSForm : public TComponent, public virtual ICURQSForm {
 public:
  BenchCURQSForm() : TComponent(nullptr) {}
  void cleanUpProceduralCallSimulator(const std::string&, const TExtendedResourceID&) override {}
};

// Counts the debug texts and drops them, so both benchmarks time the call and not the terminal.
class CountingDebugSink final : public plat::DebugSink {
 public:
  void write(const std::string&) override { lines.fetch_add(1); }
  std::atomic<int64_t> lines{0};
};

// A worker of a simulator that runs `op` once per benchmark iteration; the GUI (benchmark)
// thread pumps meanwhile. The worker times each op.
class WorkerRig {
 public:
  explicit WorkerRig(std::function<void(TProceduralCallSimulator*)> op) : op_(std::move(op)) {
    simulator_ = new TProceduralCallSimulator(nullptr);
    simulator_->SetName("pcsBench");
    simulator_->BeginLoading();
    simulator_->EndLoading();
    simulator_->OnThreadExecute = [this](TProceduralCallSimulator* self) {
      go_.WaitFor(INFINITE);
      if (stop_.load()) {
        self->terminateWorkerThread();
        return;
      }
      const auto start = Clock::now();
      op_(self);
      micros_.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
      done_.fetch_add(1);
    };
    simulator_->start();
  }
  ~WorkerRig() {
    stop_.store(true);
    go_.SetEvent();
    simulator_->cleanUp();
    simulator_->Free();
  }
  // One op on the worker while this thread pumps; false after 2 s without an end.
  bool runOne() {
    const int target = done_.load() + 1;
    go_.SetEvent();
    simulator_->getWorkerThread()->wake();
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (done_.load() < target) {
      if (Clock::now() > deadline) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
      plat::ProcessPendingMessages();
    }
    return true;
  }
  void report(benchmark::State& state) {
    std::vector<double> micros = micros_;
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  }

 private:
  std::function<void(TProceduralCallSimulator*)> op_;
  TProceduralCallSimulator* simulator_ = nullptr;
  TEvent go_{nullptr, false, false, ""};
  std::atomic<bool> stop_{false};
  std::atomic<int> done_{0};
  std::vector<double> micros_;  // the worker's until it has stopped
};

// What both benchmarks stand on: the result manager, the mutex repository and a CURQS form.
struct World {
  World() {
    previousSink = plat::setDebugSink(sink);
    manager = new TframeRequestResultManager(nullptr, "frameBenchRRM");
    repository = new TMutexRepositoryComponent(nullptr);
    setGlobalCURQSForm(&curqs);
  }
  ~World() {
    setGlobalCURQSForm(nullptr);
    repository->Free();
    manager->Free();
    plat::setDebugSink(previousSink);
  }
  std::shared_ptr<CountingDebugSink> sink = std::make_shared<CountingDebugSink>();
  std::shared_ptr<plat::DebugSink> previousSink;
  rrmtest::SkypeLinkFakes skype;
  TframeRequestResultManager* manager = nullptr;
  TMutexRepositoryComponent* repository = nullptr;
  BenchCURQSForm curqs;
};

void BM_BareCrossThreadSend(benchmark::State& state) {
  World world;
  HWND window = AllocateHWnd([](TMessage& m) { m.Result = LRESULT(m.WParam) + 1; });
  LRESULT sum = 0;
  {
    WorkerRig rig(
        [&](TProceduralCallSimulator*) { sum += SendMessage(window, WM_USER + 2, 41, 0); });
    for (auto _ : state)
      if (!rig.runOne()) {
        state.SkipWithError("the send was not served");
        break;
      }
    rig.report(state);
  }
  DeallocateHWnd(window);
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_BareCrossThreadSend)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ThreadSafeCall(benchmark::State& state) {
  World world;
  auto* component = new TThreadSafeRequestStepComponent(nullptr);
  component->SetName("tscBench");
  component->vsi_Description = "Benchmark call";
  component->vsi_TimeOutSeconds = 10;
  component->vsi_OnExecuteStep_threadsafe = [](const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                                               const IPtr<IPostMessageUserData>&) {
    TDynamicNameVariantPairArray pairs{{"answer", Variant(1), {}, false}};
    dynamic_cast<TRequestStep*>(static_cast<IRequestStep*>(step.get()))
        ->sendSimpleResult(IPtr<IAssociativeArray>(newSimpleResult(pairs)));
  };
  component->vsi_OnProcessResults_threadsafe = [](const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                                                  const IPtr<IPostMessageUserData>&,
                                                  bool& finished) {
    IPtr<ISimulateAProceduralCallParms> parms;
    step->getProceduralCallParms(parms);
    parms->setNVP2Output("pass_back", Variant(1));
    finished = true;
  };
  bool failed = false;
  {
    WorkerRig rig([&](TProceduralCallSimulator* self) {
      IPtr<ISimulateAProceduralCallParms> parms(new TSimulateAProceduralCallParms_threadsafe(
          self->getExtendedResourceID(), 3000, IPtr<IManageRequestSteps>(world.manager)));
      try {
        component->executeRegular(self, parms, 0);
      } catch (const Exception&) {
        failed = true;
      }
    });
    for (auto _ : state)
      if (!rig.runOne() || failed) {
        state.SkipWithError("the call did not end well");
        break;
      }
    rig.report(state);
  }
  state.counters["debug_lines_per_call"] =
      double(world.sink->lines.load()) / double(std::max<int64_t>(1, state.iterations()));
  component->notifyShutdown();
  component->Free();
}
BENCHMARK(BM_ThreadSafeCall)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

HUB_BENCH_MAIN()
