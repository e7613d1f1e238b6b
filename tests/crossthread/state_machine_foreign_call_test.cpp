// A worker thread calls a state machine: the machine runs on the GUI thread under the request
// result manager and the worker wakes when the run has completed; a disabled machine and a call
// from the GUI thread do not hang anyone.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "crossthread/state_machine_thread_safe_component.h"
#include "crossthread/support/procsim_fixture.h"
#include "foundation/records/error_objects.h"
#include "requests/vsi_state_machine.h"

namespace pcstest {

using hubtest::pumpUntilIdle;
namespace {

using Result = IPtr<IStateMachineStepResult>;

class StateMachineForeignCallTest : public ProcSimTest {
 protected:
  void SetUp() override {
    ProcSimTest::SetUp();
    setStateMachineThreadSafeComponentFactory(newStateMachineThreadSafeRequestStepComponent);
    machine = new TVSI_StateMachine(nullptr);
    machine->BeginLoading();
    machine->SetName("smWorker");
    machine->vsi_Description = "called from a worker";
    for (const char* name : {"stepAsk", "stepAnswer"}) {
      auto* step = new TVSI_StateMachineStep(nullptr);
      step->SetName(name);
      step->SetParent(machine);
    }
    machine->getStep(0)->OnExecute = [this](TObject*) -> Result {
      ranOnMainThread = IsMainThread();
      machine->nextStep();
      return nullptr;
    };
    machine->getStep(1)->OnExecute = [](TObject* sender) -> Result {
      return static_cast<TVSI_StateMachineStep*>(sender)->buildStepResult(
          IPtr<IPostMessageUserData>(nullptr));
    };
    machine->vsi_OnCompleted = [this](TObject*, bool bErrorOccurred, TStateMachineStepStatus,
                                      const IPtr<IPostMessageUserData>&,
                                      const IPtr<IErrorObject>&) {
      completedWithError.push_back(bErrorOccurred);
    };
    machine->EndLoading();
  }
  void TearDown() override {
    pumpUntilIdle();
    machine->Free();
    setStateMachineThreadSafeComponentFactory(nullptr);
    ProcSimTest::TearDown();
  }

  // One call from a worker; its error message, "" when none.
  std::string callFromWorker() {
    std::string failure = "<not called>";
    std::atomic<bool> done{false};
    TProceduralCallSimulator* simulator =
        newSimulator("pcsSmCaller", [&](TProceduralCallSimulator* self) {
          self->terminateWorkerThread();
          try {
            machine->callFromForeignThread(self, newParms(self), 30);
            failure = "";
          } catch (const Exception& E) {
            failure = E.Message;
          }
          done.store(true);
        });
    simulator->start();
    EXPECT_TRUE(hubtest::pumpUntil([&] { return done.load(); }, kPumpLimitMs));
    pumpUntilIdle();
    return failure;
  }

  TVSI_StateMachine* machine = nullptr;
  bool ranOnMainThread = false;
  std::vector<bool> completedWithError;
};

TEST_F(StateMachineForeignCallTest, TheWorkerWakesWhenTheRunOnTheGuiThreadHasCompleted) {
  EXPECT_EQ(callFromWorker(), "");
  EXPECT_TRUE(ranOnMainThread);
  EXPECT_EQ(completedWithError, std::vector<bool>{false});
  EXPECT_FALSE(machine->isBusy());
  EXPECT_EQ(machine->getIntfThreadSafeRequestStep(), nullptr);
  EXPECT_EQ(machine->FindComponent("smWorker_tsreqstep") != nullptr, true);
  // A second call works the same way.
  EXPECT_EQ(callFromWorker(), "");
  EXPECT_EQ(completedWithError, (std::vector<bool>{false, false}));
}

TEST_F(StateMachineForeignCallTest, ADisabledMachineReleasesTheWorkerWithItsFailure) {
  machine->SetEnabled(false);
  EXPECT_NE(callFromWorker().find("(TVSI_StateMachine.doExecute) The state machine is DISABLED."),
            std::string::npos);
  EXPECT_EQ(completedWithError, std::vector<bool>{true});
  EXPECT_FALSE(ranOnMainThread);
}

// A run that fails, by its final step or by a failure notification, wakes the worker with the
// run's error; the next call works again.
TEST_F(StateMachineForeignCallTest, AFailedRunWakesTheWorkerWithTheRunsError) {
  for (const bool byStep : {true, false}) {
    SCOPED_TRACE(byStep ? "final step Failed" : "failure notification");
    machine->getStep(1)->OnExecute = [&](TObject* sender) -> Result {
      auto* step = static_cast<TVSI_StateMachineStep*>(sender);
      IPtr<IErrorObject> error(new TErrorObject("the robot said no"));
      if (byStep) return step->buildStepResult(error);
      machine->triggerFailureNotification(error);
      return nullptr;
    };
    const std::string failure = callFromWorker();
    EXPECT_NE(failure.find("the robot said no"), std::string::npos) << failure;
    EXPECT_FALSE(machine->isBusy());
    EXPECT_EQ(machine->getIntfThreadSafeRequestStep(), nullptr);
  }
  machine->getStep(1)->OnExecute = [](TObject* sender) -> Result {
    return static_cast<TVSI_StateMachineStep*>(sender)->buildStepResult(
        IPtr<IPostMessageUserData>(nullptr));
  };
  EXPECT_EQ(callFromWorker(), "");
}

// The manager fails the run's chainlet from outside (here: the peer is lost) while the worker
// waits: the worker wakes at once with that failure, not with its own time-out, and the machine
// lets the caller go, so that the next call runs.
TEST_F(StateMachineForeignCallTest, ARunFailedThroughItsChainletWakesTheWorkerWithThatFailure) {
  machine->getStep(1)->OnExecute = [this](TObject*) -> Result {
    later.after(200, [this] {
      ASSERT_TRUE(machine->isBusy());
      manager->failureNotificationForChainlet(
          true, machine->getIntfRequestStep()->getChainlet(),
          IPtr<IErrorObject>(new TErrorObject("the robot went away \xe9\x80")));
    });
    return nullptr;  // waits for an answer that never comes
  };
  const plat::Ticks start = now();
  const std::string failure = callFromWorker();
  EXPECT_NE(failure.find("the robot went away \xe9\x80"), std::string::npos) << failure;
  EXPECT_LT(now() - start, 5000) << "the failure, not the worker's time-out, ends the call";
  EXPECT_EQ(completedWithError, std::vector<bool>{true});
  EXPECT_FALSE(machine->isBusy());
  EXPECT_EQ(machine->getIntfThreadSafeRequestStep(), nullptr);

  machine->getStep(1)->OnExecute = [](TObject* sender) -> Result {
    return static_cast<TVSI_StateMachineStep*>(sender)->buildStepResult(
        IPtr<IPostMessageUserData>(nullptr));
  };
  EXPECT_EQ(callFromWorker(), "");
  EXPECT_EQ(completedWithError, (std::vector<bool>{true, false}));
  EXPECT_TRUE(loopErrors().empty()) << loopErrors().front();
}

TEST_F(StateMachineForeignCallTest, TheGuiThreadMayNotCall) {
  EXPECT_EQ(raisedMessage([&] { machine->callFromForeignThread(nullptr, nullptr); }),
            "(TVSI_StateMachine.callFromForeignThread) This method must only be called from "
            "threads that are not the main thread.");
}

}  // namespace
}  // namespace pcstest
