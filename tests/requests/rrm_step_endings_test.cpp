// How a step ends when its own handlers end it: a failure declared inside a results handler
// spreads before the step goes, a deletion asked for under a handler happens once, and a failure
// for an unlisted step reported from a worker is written on the GUI thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "requests/support/rrm_manager_fixture.h"

namespace {

using rrmtest::ManagerTest;

bool endingContains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

int countOf(const std::vector<std::string>& events, const std::string& event) {
  return int(std::count(events.begin(), events.end(), event));
}

IPtr<IPostMessageUserData> result(const std::string& name) {
  return IPtr<IPostMessageUserData>(new TPostMessageUserData(name));
}

TEST_F(ManagerTest, AFailureDeclaredInsideAResultsHandlerSpreadsBeforeTheStepGoes) {
  auto step = newStep("{F-1}");
  auto partner = newStep("{F-2}", false, step->getChainlet());
  step->onProcessResults = [](rqstest::TTestRequestStep& s, const IPtr<IPostMessageUserData>&) {
    s.triggerFailureNotification(IPtr<IErrorObject>(new TErrorObject("the answer was wrong")));
  };
  manager->processResults("{F-1}", peerID, result("r"));
  hubtest::pumpUntilIdle();
  EXPECT_TRUE(loopErrors.empty()) << loopErrors[0];
  ASSERT_EQ(step->events.size(), 3u);
  EXPECT_EQ(step->events[0], "result r");
  EXPECT_EQ(step->events[1].rfind("failure the answer was wrong", 0), 0u) << step->events[1];
  EXPECT_EQ(step->events[2], "finalize 1");
  EXPECT_EQ(partner->events.size(), 2u);  // failure, then finalize
  EXPECT_FALSE(listed("{F-1}"));
  EXPECT_FALSE(listed("{F-2}"));
  EXPECT_TRUE(endingContains(mainLog(), "PROPAGATING FAILURE: "));
}

TEST_F(ManagerTest, ADeletionAskedForUnderAPlainStepsHandlerHappensOnce) {
  // The step asks for its own deletion inside its results handler.
  auto asked = newStep("{D-ASK}");
  asked->onProcessResults = [this](rqstest::TTestRequestStep& s,
                                   const IPtr<IPostMessageUserData>&) {
    manager->deleteRequestStepWithMaintenance(s.getRequestID());
  };
  // The step's chainlet fails while its results handler pumps messages.
  auto pumping = newStep("{D-PUMP}");
  auto failing = newStep("{D-FAIL}", false, pumping->getChainlet());
  pumping->onProcessResults = [&failing](rqstest::TTestRequestStep&,
                                               const IPtr<IPostMessageUserData>&) {
    failing->triggerFailureNotification(IPtr<IErrorObject>(new TErrorObject("gone meanwhile")));
    hubtest::pumpUntilIdle();
  };
  manager->processResults("{D-ASK}", peerID, result("a"));
  manager->processResults("{D-PUMP}", peerID, result("p"));
  hubtest::pumpUntilIdle();
  EXPECT_TRUE(loopErrors.empty()) << loopErrors[0];
  for (const char* id : {"{D-ASK}", "{D-PUMP}", "{D-FAIL}"}) EXPECT_FALSE(listed(id)) << id;
  EXPECT_EQ(countOf(asked->events, "finalize 0"), 1);
  EXPECT_EQ(countOf(pumping->events, "finalize 1") + countOf(pumping->events, "finalize 0"), 1);
  EXPECT_EQ(countOf(failing->events, "finalize 1"), 1);
  EXPECT_FALSE(endingContains(mainLog(), "Unable to find a Request Step"));
}

TEST_F(ManagerTest, AFailureForAnUnlistedStepFromAWorkerIsReportedOnTheGUIThread) {
  const std::string report =
      "(TframeRequestResultManager.failureNotification:1) Request step not found for ID: "
      "{W-NOBODY}";
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 20; ++i)
      manager->failureNotificationByRequestID(false, "{W-NOBODY}",
                                              IPtr<IErrorObject>(new TErrorObject("late")));
    done = true;
  });
  // The GUI thread keeps writing and reading its log meanwhile.
  while (!done) {
    manager->addMainLogLine("gui line");
    (void)mainLog();
  }
  worker.join();
  EXPECT_FALSE(endingContains(mainLog(), report));  // not written by the worker
  hubtest::pumpUntilIdle();
  EXPECT_TRUE(endingContains(mainLog(), report));
  EXPECT_TRUE(loopErrors.empty());
}

}  // namespace
