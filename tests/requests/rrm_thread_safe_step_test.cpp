// A thread-safe request step under the request result manager: finished or failed, the manager
// deletes it and unblocks its initiator through the mutex repository; a failure reaches the
// waiting worker's parameter record; the deleted step lets go of the record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/virtual_time.h"
#include "requests/procedural_call_parms.h"
#include "requests/rqs2_thread_safe_request_step.h"
#include "requests/support/fake_mutex_repository.h"
#include "requests/support/rrm_manager_fixture.h"
#include "vcl/component.h"

namespace {

using hubtest::pumpUntilIdle;

using Strings = std::vector<std::string>;

// The step callbacks built here capture this and write to events, so the fixture must outlive the
// pumping that can still call them. Each test drains the message loop before it ends.
class ThreadSafeStepTest : public rrmtest::ManagerTest {
 protected:
  // No event is recorded for a processed result: a test's processResults callback runs as given.
  // The expected event lists therefore hold execute, failure and finalize entries alone.
  IPtr<TRQS2_ThreadSafeRequestStep> newThreadSafeStep(
      const std::string& requestID, IPtr<IRequestChainlet> chainlet = nullptr,
      TRequestStepProcessResultsProc_threadsafe processResults = nullptr) {
    return newRequestStep<TRQS2_ThreadSafeRequestStep>(
        worker, table, "call for a worker", requestID, chainlet, "COMPONENT", false,
        IPtr<IManageRequestSteps>(manager),
        [this](const IPtr<IRQS2_ThreadSafeRequestStep>&, const IPtr<IPostMessageUserData>&) {
          events.push_back("execute");
        },
        [this](const IPtr<IRQS2_ThreadSafeRequestStep>&, const IPtr<IErrorObject>&) {
          events.push_back("failure");
        },
        processResults, nullptr, nullptr, nullptr,
        [this](const IPtr<IRQS2_ThreadSafeRequestStep>& step, bool failure) {
          // The record is asked for while finalize runs, so the suffix " with record" proves that
          // the step still holds it at that moment. A step that let go too early would give a
          // plain "finalize 0" or "finalize 1".
          IPtr<ISimulateAProceduralCallParms> p;
          step->getProceduralCallParms(p);
          events.push_back(std::string(failure ? "finalize 1" : "finalize 0") +
                           (p ? " with record" : ""));
        },
        repository, parms, &component);
  }
  // The error the waiting worker reads from its record begins with `text`.
  void expectWorkerReadsError(const std::string& text) {
    // Asks the test's own reference to the record rather than the step, because the step has
    // dropped its reference by the time this is called. The match is on the beginning, so details
    // appended to the message do no harm.
    IPtr<IErrorObject> error;
    parms->getErrorObject(error);
    ASSERT_TRUE(error);
    std::string message;
    error->getErrorMessage(message);
    EXPECT_EQ(message.rfind(text, 0), 0u) << message;
  }
  void SetUp() override {
    ManagerTest::SetUp();
    // A copy of the peer's ID with its own resource name; that name is what the fake repository
    // lists in unlocked once the worker is released.
    worker = peerID;
    worker.resourceID = "worker-7";
    parms = new TSimulateAProceduralCallParms(worker, IPtr<IManageRequestSteps>(manager));
    component.SetName("tsComp");
  }
  void TearDown() override {
    parms.reset();  // it holds the manager, which the fixture frees
    ManagerTest::TearDown();
  }

  TExtendedResourceID worker;
  IPtr<ISimulateAProceduralCallParms> parms;
  IPtr<rqstest::TFakeMutexRepository> repository{new rqstest::TFakeMutexRepository()};
  TComponent component{nullptr};
  Strings events;
};

TEST_F(ThreadSafeStepTest, AFinishedStepIsDeletedAndItsWorkerUnblocked) {
  auto step = newThreadSafeStep("{TS-1}");
  step->execute(nullptr);
  step->triggerSuccess(nullptr);
  EXPECT_TRUE(repository->unlocked.empty());  // not before the manager deletes it
  pumpUntilIdle();
  EXPECT_FALSE(listed("{TS-1}"));
  EXPECT_EQ(repository->unlocked, Strings{"worker-7"});
  EXPECT_EQ(events, (Strings{"execute", "finalize 0 with record"}));
  IPtr<ISimulateAProceduralCallParms> p;
  // The test's reference keeps the step object alive after the manager has dropped it, so the
  // missing record shows a release by the step and not its destruction.
  step->getProceduralCallParms(p);
  EXPECT_FALSE(p);
  EXPECT_TRUE(loopErrors.empty());
}

TEST_F(ThreadSafeStepTest, AFailedChainletPutsTheErrorIntoTheRecordAndUnblocksTheWorker) {
  auto other = newStep("{TS-OTHER}");
  // Built in the chainlet of the other step, which is the link along which the failure reaches
  // this one.
  auto step = newThreadSafeStep("{TS-2}", other->getChainlet());
  step->execute(nullptr);
  other->triggerFailureNotification(IPtr<IErrorObject>(new TErrorObject("the robot is gone")));
  pumpUntilIdle();
  EXPECT_FALSE(listed("{TS-2}"));
  EXPECT_EQ(repository->unlocked, Strings{"worker-7"});
  EXPECT_EQ(events, (Strings{"execute", "failure", "finalize 1 with record"}));
  expectWorkerReadsError("the robot is gone");
}

TEST_F(ThreadSafeStepTest, AFailureDeclaredInsideItsResultsHandlerReachesTheWaitingWorker) {
  auto step = newThreadSafeStep(
      "{TS-3}", nullptr,
      [](const IPtr<IRQS2_ThreadSafeRequestStep>& s, const IPtr<IPostMessageUserData>&, bool&) {
        // The failure is declared while the manager is still inside processResults for this very
        // step, so deletion and unlocking must wait until the handler has returned.
        s->triggerFailureNotification(IPtr<IErrorObject>(new TErrorObject("refused by the job")));
      });
  step->execute(nullptr);
  // Called directly instead of through a posted message; the pump afterwards lets the failure and
  // the deletion run to their end.
  manager->processResults("{TS-3}", worker,
                          IPtr<IPostMessageUserData>(new TPostMessageUserData("r")));
  pumpUntilIdle();
  EXPECT_TRUE(loopErrors.empty()) << loopErrors[0];
  EXPECT_FALSE(listed("{TS-3}"));
  EXPECT_EQ(repository->unlocked, Strings{"worker-7"});
  EXPECT_EQ(events, (Strings{"execute", "failure", "finalize 1 with record"}));
  expectWorkerReadsError("refused by the job");
}

}  // namespace
