#pragma once
// The world of a cross-thread call in a test: the virtual clock, a request result manager on the
// test (GUI) thread, the mutex repository component, a stand-in CURQS form, loop exceptions
// collected, and helpers to make simulators, thread-safe components and counted parameter
// records, to answer later on the GUI thread and to pump until something holds.
#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "common/loop_errors.h"
#include "common/pumps.h"
#include "common/virtual_time.h"
#include "crossthread/curqs_form_interface.h"
#include "crossthread/mutex_repository_component.h"
#include "crossthread/procedural_call_simulator.h"
#include "crossthread/thread_safe_request_step_component.h"
#include "plat/clock.h"
#include "plat/messages.h"
#include "plat/windows.h"
#include "requests/global_skype_rrm.h"
#include "requests/procedural_call_parms_threadsafe.h"
#include "requests/request_result_manager.h"
#include "requests/request_step.h"
#include "requests/request_table.h"
#include "requests/support/rqs_test_helpers.h"
#include "requests/support/rrm_skype_fakes.h"
#include "rtl/exception.h"
#include "transport/simple_results.h"
#include "vcl/application.h"

namespace pcstest {

// The global CURQS form of the tests: it only has to exist and speak the interface.
class FakeCURQSForm : public TComponent, public virtual ICURQSForm {
 public:
  FakeCURQSForm() : TComponent(nullptr) {}
  void cleanUpProceduralCallSimulator(const std::string&, const TExtendedResourceID&) override {}
};

// A thread-safe parameter record that counts the live ones.
class TCountedParms : public TSimulateAProceduralCallParms_threadsafe {
 public:
  TCountedParms(const TExtendedResourceID& id, const IPtr<IManageRequestSteps>& manager)
      : TSimulateAProceduralCallParms_threadsafe(id, 3000, manager) {
    live.fetch_add(1);
  }
  static inline std::atomic<int> live{0};

 protected:
  ~TCountedParms() override { live.fetch_sub(1); }
};

// Calls on the GUI thread after a delay of the virtual clock.
class DelayedCalls {
 public:
  DelayedCalls() {
    window_ = AllocateHWnd([this](TMessage& message) {
      if (message.Msg != WM_TIMER) return;
      KillTimer(window_, message.WParam);
      auto it = calls_.find(message.WParam);
      if (it == calls_.end()) return;
      std::function<void()> call = std::move(it->second);
      calls_.erase(it);
      call();
    });
  }
  ~DelayedCalls() { DeallocateHWnd(window_); }
  void after(UINT ms, std::function<void()> call) {
    const UINT_PTR id = ++lastID_;
    calls_[id] = std::move(call);
    SetTimer(window_, id, ms == 0 ? 1 : ms);
  }
  size_t pending() const { return calls_.size(); }

 private:
  HWND window_ = 0;
  UINT_PTR lastID_ = 0;
  std::map<UINT_PTR, std::function<void()>> calls_;
};

class ProcSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hubtest::collectLoopErrors(loopErrors_, &errorsLock_);
    skype = std::make_unique<rrmtest::SkypeLinkFakes>();
    manager = new TframeRequestResultManager(nullptr, "frameRRM");
    repository = new TMutexRepositoryComponent(nullptr);
    curqs = std::make_unique<FakeCURQSForm>();
    setGlobalCURQSForm(curqs.get());
    table = getGlobalRequestTable();
  }

  void TearDown() override {
    for (TProceduralCallSimulator* simulator : simulators_) {
      try {
        simulator->cleanUp();
      } catch (const Exception& E) {
        ADD_FAILURE() << E.Message;
      }
    }
    hubtest::pumpUntilIdle();
    for (TThreadSafeRequestStepComponent* component : components_) component->notifyShutdown();
    for (TProceduralCallSimulator* simulator : simulators_) simulator->Free();
    for (TThreadSafeRequestStepComponent* component : components_) component->Free();
    for (const std::string& id : rqstest::listedIDs(table)) table->delete_(id);
    setGlobalSkypeRequestStepManager(nullptr);
    setGlobalCURQSForm(nullptr);
    repository->Free();
    manager->Free();
    skype.reset();
    hubtest::stopCollectingLoopErrors();
  }

  TProceduralCallSimulator* newSimulator(const std::string& name,
                                         TProceduralCallSimulator_ThreadExecuteProc work,
                                         bool doNotCallMe = false) {
    auto* simulator = new TProceduralCallSimulator(nullptr);
    simulator->SetName(name);
    simulator->OnThreadExecute = std::move(work);
    simulator->vsi_DoNotCallMe = doNotCallMe;
    simulator->BeginLoading();
    simulator->EndLoading();
    simulators_.push_back(simulator);
    return simulator;
  }

  TThreadSafeRequestStepComponent* newComponent(const std::string& name, int32_t timeOutSeconds) {
    auto* component = new TThreadSafeRequestStepComponent(nullptr);
    component->SetName(name);
    component->vsi_Description = "Test call of " + name;
    component->vsi_TimeOutSeconds = timeOutSeconds;
    components_.push_back(component);
    return component;
  }

  // Runs work once on the worker thread of a new simulator and pumps the GUI thread until it
  // has ended; the message of what it raised, "" when it returned.
  std::string runOnWorker(const std::string& simulatorName,
                          const std::function<void(TProceduralCallSimulator*)>& work) {
    std::string error = "<not run>";
    std::atomic<bool> done{false};
    TProceduralCallSimulator* simulator =
        newSimulator(simulatorName, [&](TProceduralCallSimulator* self) {
          self->terminateWorkerThread();
          try {
            work(self);
            error = "";
          } catch (const Exception& E) {
            error = E.Message;
          }
          done.store(true);
        });
    simulator->start();
    EXPECT_TRUE(hubtest::pumpUntil([&] { return done.load(); }, kPumpLimitMs));
    hubtest::pumpUntilIdle();
    return error;
  }

  IPtr<ISimulateAProceduralCallParms> newParms(TProceduralCallSimulator* simulator) {
    return IPtr<ISimulateAProceduralCallParms>(
        new TCountedParms(simulator->getExtendedResourceID(), IPtr<IManageRequestSteps>(manager)));
  }

  // Pumps the GUI thread, letting virtual time run, until cond holds or limitMs have passed.
  // How long a pump of these tests lets the virtual clock run at the most.
  static constexpr plat::Ticks kPumpLimitMs = 120000;
  plat::Ticks now() const { return plat::clock().ticks(); }

  std::vector<std::string> loopErrors() {
    std::lock_guard hold(errorsLock_);
    return loopErrors_;
  }
  bool loopErrorContains(const std::string& text) {
    for (const std::string& line : loopErrors())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  // The step of a handler as the request step it is, for its send operations.
  static TRequestStep* asStep(const IPtr<IRQS2_ThreadSafeRequestStep>& step) {
    return dynamic_cast<TRequestStep*>(static_cast<IRequestStep*>(step.get()));
  }
  static IPtr<ISimulateAProceduralCallParms> parmsOf(
      const IPtr<IRQS2_ThreadSafeRequestStep>& step) {
    IPtr<ISimulateAProceduralCallParms> parms;
    step->getProceduralCallParms(parms);
    return parms;
  }
  // A results handler that copies the result's "answer" to the output "pass_back", sets the
  // return value 42 and finishes the step.
  static TRequestStepProcessResultsProc_threadsafe passBackResults() {
    return [](const IPtr<IRQS2_ThreadSafeRequestStep>& step,
              const IPtr<IPostMessageUserData>& result, bool& finished) {
      IPtr<IAssociativeArray> answer;
      ASSERT_TRUE(Supports<IAssociativeArray>(result.get(), answer));
      Variant value;
      answer->getVariable("answer", value);
      parmsOf(step)->setNVP2Output("pass_back", value);
      parmsOf(step)->setNVP2ReturnValue(Variant(42));
      finished = true;
    };
  }
  static IPtr<IAssociativeArray> simpleResult(const std::string& name, const Variant& value) {
    TDynamicNameVariantPairArray pairs;
    pairs.push_back({name, value, "", false});
    return IPtr<IAssociativeArray>(newSimpleResult(pairs));
  }

  hubtest::VirtualTime clock_{EncodeDateTime(2026, 12, 17, 10, 0, 0, 0)};
  hubtest::DebugCapture debug_;
  std::unique_ptr<rrmtest::SkypeLinkFakes> skype;
  TframeRequestResultManager* manager = nullptr;
  TMutexRepositoryComponent* repository = nullptr;
  std::unique_ptr<FakeCURQSForm> curqs;
  IPtr<IRequestTable> table;
  DelayedCalls later;

 private:
  std::vector<TProceduralCallSimulator*> simulators_;
  std::vector<TThreadSafeRequestStepComponent*> components_;
  std::mutex errorsLock_;
  std::vector<std::string> loopErrors_;
};

}  // namespace pcstest
