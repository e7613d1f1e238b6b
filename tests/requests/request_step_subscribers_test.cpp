// The request-step subscriber list: one result reaches every subscribed step through its own
// manager, entries and their checks, and the process-wide list's life.
#include "requests/request_step_subscribers.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "plat/messages.h"
#include "plat/support/messaging.h"
#include "requests/request_table.h"
#include "requests/support/fake_step_manager.h"
#include "requests/support/test_request_step.h"
#include "transport/simple_results.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

using hubtest::pumpUntilIdle;

using rqstest::TFakeStepManager;
using rqstest::TTestRequestStep;

// Keeps hold of the steps and managers a test makes, so that TearDown can take the steps out of
// the table by their request IDs before the managers and the table go.
class RequestStepSubscribersTest : public msgtest::MessagingTest {
 protected:
  void SetUp() override {
    MessagingTest::SetUp();
    table = IPtr<IRequestTable>(new TRequestTable());
  }
  void TearDown() override {
    for (const auto& step : steps) table->delete_(step->getRequestID());
    steps.clear();
    managers.clear();
    table.reset();
    MessagingTest::TearDown();
  }

  IPtr<TFakeStepManager> newManager() {
    IPtr<TFakeStepManager> manager(new TFakeStepManager(table));
    // With this set, the steps themselves hear the results; the fake also records them in its
    // results list, which the tests check separately.
    manager->deliverResults = true;
    managers.push_back(manager);
    return manager;
  }
  // A keep-alive step of the manager, so every result reaches it.
  IPtr<TTestRequestStep> newStep(const IPtr<TFakeStepManager>& manager) {
    rqstest::StepArgs a;
    a.resourceID = rqstest::localResource("conn");
    a.table = table;
    a.manager = manager;
    a.keepAlive = true;
    steps.push_back(rqstest::newTestStep(a));
    return steps.back();
  }

  IPtr<IRequestTable> table;
  std::vector<IPtr<TFakeStepManager>> managers;
  std::vector<IPtr<TTestRequestStep>> steps;
};

// Two managers with one subscribed step each, plus a step nobody subscribed. The result has to go
// through the manager named at subscription and arrive at the step named there.
TEST_F(RequestStepSubscribersTest, OneResultReachesEverySubscribedStepThroughItsOwnManager) {
  IPtr<IRequestStepSubscribers> subscribers(new TRequestStepSubscribers());
  auto managerA = newManager();
  auto managerB = newManager();
  auto stepA = newStep(managerA);
  auto stepB = newStep(managerB);
  // Shares managerA with a subscribed step, so it would hear the news if delivery went by manager
  // instead of by request ID.
  auto stepNot = newStep(managerA);
  subscribers->subscribe(stepA->getRequestID(), managerA);
  subscribers->subscribe("  " + stepB->getRequestID() + " ", managerB);  // trimmed

  TExtendedResourceID from = rqstest::localResource("peer");
  IPtr<IPostMessageUserData> result(new TPostMessageUserData("news"));
  subscribers->notifySubscribers(from, result);
  // The steps hear their results while messages are being processed, so the queue has to be
  // emptied before their events are checked.
  pumpUntilIdle();

  ASSERT_EQ(managerA->results.size(), 1u);
  EXPECT_EQ(managerA->results[0].requestID, stepA->getRequestID());
  EXPECT_EQ(managerA->results[0].resourceID.resourceID, "peer");
  // The subscribers get the very object that was passed in and not a copy.
  EXPECT_EQ(managerA->results[0].result.get(), result.get());
  ASSERT_EQ(managerB->results.size(), 1u);
  EXPECT_EQ(managerB->results[0].requestID, stepB->getRequestID());
  EXPECT_EQ(stepA->events, std::vector<std::string>{"result news"});
  EXPECT_EQ(stepB->events, std::vector<std::string>{"result news"});
  EXPECT_TRUE(stepNot->events.empty());

  // Unsubscribed, a step hears no more.
  subscribers->unsubscribe(stepA->getRequestID());
  // Sent after stepA left the list: stepA stays at one event while stepB gets its second, so
  // leaving affects one entry alone.
  subscribers->notifySubscribers(from,
                                 IPtr<IPostMessageUserData>(new TPostMessageUserData("more")));
  pumpUntilIdle();
  EXPECT_EQ(stepA->events, std::vector<std::string>{"result news"});
  EXPECT_EQ(stepB->events, (std::vector<std::string>{"result news", "result more"}));
}

TEST_F(RequestStepSubscribersTest,
       EntriesAreCheckedSortedAndASecondSubscriptionKeepsTheFirstManager) {
  IPtr<IRequestStepSubscribers> subscribers(new TRequestStepSubscribers());
  auto first = newManager();
  auto second = newManager();
  // A request ID of blanks counts as empty, which fits the trimming of IDs on subscription.
  EXPECT_EQ(raisedMessage([&] { subscribers->subscribe("   ", first); }),
            "(TRequestStepSubscriberObj.Create) The request ID is empty.");
  EXPECT_EQ(raisedMessage([&] { subscribers->subscribe("{B}", nullptr); }),
            "(TRequestStepSubscriberObj.Create) The request step manager interface is unassigned.");

  subscribers->subscribe("{B}", first);
  subscribers->subscribe("{A}", first);
  // The same ID with another manager. It neither raises an error nor replaces the entry, as the
  // results below show: first receives two and second none.
  subscribers->subscribe("{B}", second);
  TDynamicStringArray ids;
  subscribers->getSubscribedRequestIDs(ids);
  // Subscribed as B, then A, and returned as A, then B.
  EXPECT_EQ(ids, (TDynamicStringArray{"{A}", "{B}"}));
  EXPECT_TRUE(subscribers->isSubscribed("{B}"));
  EXPECT_FALSE(subscribers->isSubscribed("{C}"));

  subscribers->notifySubscribers(rqstest::localResource("peer"),
                                 IPtr<IPostMessageUserData>(new TPostMessageUserData("r")));
  // The managers have recorded the results before any message is processed, in the order of the
  // IDs. No steps with these IDs exist, so what is checked here is the list and not the delivery.
  ASSERT_EQ(first->results.size(), 2u);
  EXPECT_EQ(first->results[0].requestID, "{A}");
  EXPECT_EQ(first->results[1].requestID, "{B}");
  EXPECT_TRUE(second->results.empty());

  subscribers->unsubscribe("{C}");  // absent: nothing happens
  subscribers->unsubscribe("{A}");
  subscribers->getSubscribedRequestIDs(ids);
  EXPECT_EQ(ids, TDynamicStringArray{"{B}"});
  // Empties the message queue before TearDown releases the managers and the table.
  pumpUntilIdle();
}

// The worker only subscribes and notifies. The steps hear the result when this thread processes
// its messages after the worker has ended.
TEST_F(RequestStepSubscribersTest, AWorkerThreadNotifiesAndTheStepsHearOnTheGuiThread) {
  auto manager = newManager();
  auto stepA = newStep(manager);
  auto stepB = newStep(manager);
  IPtr<IRequestStepSubscribers> subscribers = getGlobalRequestStepSubscribers();
  subscribers->subscribe(stepA->getRequestID(), manager);
  std::thread worker([&] {
    getGlobalRequestStepSubscribers()->subscribe(stepB->getRequestID(), manager);
    getGlobalRequestStepSubscribers()->notifySubscribers(
        rqstest::localResource("peer"), IPtr<IPostMessageUserData>(new TPostMessageUserData("w")));
  });
  // Joining first makes sure that the notification has been sent before the queue is emptied, and
  // that the worker no longer uses the test's variables.
  worker.join();
  pumpUntilIdle();
  EXPECT_EQ(stepA->events, std::vector<std::string>{"result w"});
  EXPECT_EQ(stepB->events, std::vector<std::string>{"result w"});
  // The list belongs to the process, so it is cleared here; otherwise its two entries would stay
  // for the tests that follow.
  subscribers.reset();
  clearSingletons();
}

TEST(RequestStepSubscribersSingleton, ClearSingletonsReleasesTheListAndTheNextUseMakesANewOne) {
  // No table is needed, since no step is ever delivered to. The manager's reference count is what
  // shows whether the list still holds its entry.
  IPtr<TFakeStepManager> manager(new TFakeStepManager());
  IPtr<IRequestStepSubscribers> first = getGlobalRequestStepSubscribers();
  EXPECT_EQ(getGlobalRequestStepSubscribers().get(), first.get());
  EXPECT_EQ(first->getName(), "TRequestStepSubscribers");
  first->subscribe("{A}", manager);
  // Gives up the test's own hold on the list, so that clearing the singletons can really free it.
  first.reset();
  EXPECT_EQ(manager->RefCount(), 2);  // ours and the list's entry

  clearSingletons();
  EXPECT_EQ(manager->RefCount(), 1);  // the list is gone with its entries
  TDynamicStringArray ids;
  // Asking for the list again creates one, and it starts without the old entry. It must be cleared
  // once more, or the end-of-program check below would report it.
  getGlobalRequestStepSubscribers()->getSubscribedRequestIDs(ids);
  EXPECT_TRUE(ids.empty());
  clearSingletons();

  // Cleared at shut-down: the end of the program has nothing to say.
  vcl::ScopedDialogScript dialogs;
  finalizeRequestStepSubscribers();
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST(RequestStepSubscribersSingleton, TheEndOfTheProgramReportsAListThatWasNotCleared) {
  // Creates the list and deliberately leaves it uncleared.
  getGlobalRequestStepSubscribers();
  vcl::ScopedDialogScript dialogs;
  // The script must be in place before the finalization runs, because the message is shown from
  // there.
  dialogs.expect(vcl::applicationTitle())
      .kind(vcl::DialogKind::ShowMessage)
      .withText(
          "(RequestStepSubscribers::finalization) One or more of the singleton variables was not "
          "cleared.  Remember to call clearSingletons() from the main form's Shutdown() method.");
  finalizeRequestStepSubscribers();
  // Released: a second end says nothing more.
  finalizeRequestStepSubscribers();
  // Two calls but one message: the first call released the list after reporting it.
  EXPECT_EQ(dialogs.shown().size(), 1u);
}

}  // namespace
