// The request table and its chainlets: membership, use counts, lookups, order and the refusals
// that must leave both untouched.
#include "requests/request_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "plat/support/messaging.h"
#include "requests/request_chainlet.h"
#include "requests/support/fake_step_manager.h"
#include "requests/support/test_request_step.h"

namespace {

using Strings = std::vector<std::string>;
using rqstest::StepArgs;
using rqstest::TFakeStepManager;
using rqstest::TTestRequestStep;

// Gives each test a fresh table and a fake manager bound to it. The steps list keeps a reference
// to each step made through makeStep, so TearDown can take them out of the table by ID.
class RequestTableTest : public msgtest::MessagingTest {
 protected:
  void SetUp() override {
    MessagingTest::SetUp();
    table = IPtr<IRequestTable>(new TRequestTable());
    manager = IPtr<TFakeStepManager>(new TFakeStepManager(table));
  }
  void TearDown() override {
    // The table holds the steps, the steps their manager, the manager the table.
    if (table)
      for (const auto& step : steps) table->delete_(step->getRequestID());
    // Delisting by ID has to come first, because it needs both the steps and the table; only then
    // are the references dropped. The check for a null table serves tests that release it
    // themselves.
    steps.clear();
    manager.reset();
    table.reset();
    MessagingTest::TearDown();
  }

  // Without a chainlet argument the step ends up in a chainlet of its own, so two plain calls give
  // two chainlets. Pass another step's getChainlet() to put both in one.
  IPtr<TTestRequestStep> makeStep(const std::string& requestID, const std::string& resource,
                                  const IPtr<IRequestChainlet>& chainlet = nullptr) {
    StepArgs args;
    args.resourceID = rqstest::localResource(resource);
    args.table = table;
    args.requestID = requestID;
    args.chainlet = chainlet;
    args.manager = manager;
    IPtr<TTestRequestStep> step = rqstest::newTestStep(args);
    // Reached only when creation succeeded, so a refused step never enters the cleanup list.
    steps.push_back(step);
    return step;
  }
  Strings requestIDsOf(const IPtr<IRequestChainlet>& chainlet) {
    Strings ids;
    chainlet->getRequestIDs(ids);
    return ids;
  }
  Strings resourceIDsOf(const IPtr<IRequestChainlet>& chainlet) {
    Strings ids;
    chainlet->getResourceIDs(ids);
    return ids;
  }
  size_t chainletCount() {
    TDynamicChainletsIntfArray all;
    table->getAllChainlets(all);
    return all.size();
  }
  // Relies on find leaving the pointer null when the ID is not in the table.
  bool listed(const std::string& requestID) {
    IPtr<IRequestStep> step;
    table->find(requestID, step);
    return bool(step);
  }

  IPtr<IRequestTable> table;
  IPtr<TFakeStepManager> manager;
  std::vector<IPtr<TTestRequestStep>> steps;
};

TEST_F(RequestTableTest, AResourceSharedByTwoStepsIsCountedAndTheLastDeletionRemovesTheChainlet) {
  // The mixed case is deliberate: a plain byte order would give {B}, {C}, {a}, whereas the order
  // checked below is {a}, {B}, {C}.
  auto first = makeStep("{B}", "conn-1");
  IPtr<IRequestChainlet> chainlet = first->getChainlet();
  auto second = makeStep("{a}", "conn-1", chainlet);
  auto third = makeStep("{C}", "conn-2", chainlet);
  EXPECT_EQ(chainletCount(), 1u);
  // Both lists are sorted without regard to case.
  EXPECT_EQ(requestIDsOf(chainlet), (Strings{"{a}", "{B}", "{C}"}));
  EXPECT_EQ(resourceIDsOf(chainlet), (Strings{"conn-1", "conn-2"}));

  // conn-2 had one user and goes with it; conn-1 still has {B} and {a}.
  manager->deleteStep("{C}");
  EXPECT_FALSE(chainlet->hasResourceID("conn-2"));
  EXPECT_TRUE(chainlet->hasResourceID("conn-1"));
  manager->deleteStep("{B}");
  EXPECT_TRUE(chainlet->hasResourceID("conn-1"));  // its use count went from 2 to 1
  EXPECT_EQ(chainletCount(), 1u);
  manager->deleteStep("{A}");  // request IDs compare without regard to case
  EXPECT_FALSE(chainlet->hasResourceID("conn-1"));
  EXPECT_TRUE(requestIDsOf(chainlet).empty());
  EXPECT_EQ(chainletCount(), 0u);
  // The manager records each ID as it was passed, hence {A} here although the step was created as
  // {a}.
  EXPECT_EQ(manager->deleted, (Strings{"{C}", "{B}", "{A}"}));
  for (const auto& step : {first, second, third}) {
    EXPECT_TRUE(step->getIsDeleted());
    // A single entry shows that each step was finalized exactly once.
    EXPECT_EQ(step->events, (Strings{"finalize 0"}));
  }
}

TEST_F(RequestTableTest, LookupsGiveExactlyTheMatchingSteps) {
  makeStep("{1}", "conn-x");
  auto second = makeStep("{2}", "conn-y");
  auto third = makeStep("{3}", "conn-y", second->getChainlet());
  makeStep("{4}", "CONN-Y");  // resource IDs of steps compare exactly

  // The array starts with one entry on purpose: a lookup that appended would return three steps,
  // so a size of 2 shows that earlier contents are discarded.
  TDynamicRequestStepsIntfArray found{IPtr<IRequestStep>(second)};
  table->getRequestStepsByExtendedResourceID(rqstest::localResource("conn-y"), found);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]->getRequestID(), "{2}");
  EXPECT_EQ(found[1]->getRequestID(), "{3}");
  table->getRequestStepsByExtendedResourceID(rqstest::localResource("conn-z"), found);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(
      raisedMessage(
          [&] { table->getRequestStepsByExtendedResourceID(rqstest::localResource(""), found); }),
      "(TRequestTable.getRequestStepsByExtendedResourceID) The resource ID provided was empty.");

  IPtr<IRequestStep> step;
  table->find("{3}", step);
  EXPECT_EQ(step.get(), static_cast<IRequestStep*>(third.get()));
  // The pointer still holds {3} from the lookup before, so a miss must clear it and not merely
  // leave it alone.
  table->find("{9}", step);
  EXPECT_FALSE(step);

  TDynamicChainletsIntfArray chainlets;
  // This lookup ignores case, unlike the one by extended resource ID above: conn-y also finds the
  // chainlet holding CONN-Y.
  table->getChainletsByApplicationID("conn-y", chainlets);
  ASSERT_EQ(chainlets.size(), 2u);  // the chainlet of {2} and {3}, and the one of {4}
  table->getChainletsByApplicationID("conn-x", chainlets);
  ASSERT_EQ(chainlets.size(), 1u);
  EXPECT_EQ(requestIDsOf(chainlets[0]), (Strings{"{1}"}));
  table->getChainletsByApplicationID("conn-none", chainlets);
  EXPECT_TRUE(chainlets.empty());
}

TEST_F(RequestTableTest, DeletingAnUnlistedRequestIDChangesNothing) {
  auto step = makeStep("{1}", "conn");
  // The return value tells whether something was removed: false for the unlisted {2}, true for {1}
  // below.
  EXPECT_FALSE(table->delete_("{2}"));
  EXPECT_TRUE(listed("{1}"));
  EXPECT_FALSE(step->getIsDeleted());
  EXPECT_TRUE(table->delete_("{1}"));
  EXPECT_TRUE(step->getIsDeleted());
  // Deletion marks the step's socket interface as well as the step itself.
  EXPECT_TRUE(step->getEasyTinySocketInterface()->getIsDeleted());
  EXPECT_FALSE(listed("{1}"));
}

TEST_F(RequestTableTest, RefusedAdditionsLeaveTheChainletAndTheTableUntouched) {
  auto step = makeStep("{1}", "conn");
  IPtr<IRequestChainlet> chainlet = step->getChainlet();

  // A step already marked deleted.
  step->setIsDeleted(true);
  // Filled beforehand so that the check below can show that even a refused add clears its output
  // ID.
  std::string id = "stale";
  EXPECT_EQ(raisedMessage([&] { table->add(IPtr<IRequestStep>(step), id); }),
            "(TRequestTable.add) Adding a deleted request step is not allowed.");
  EXPECT_EQ(id, "");
  // With the flag left on, the later add would be refused as deleted and never reach the duplicate
  // check.
  step->setIsDeleted(false);

  // The same request ID again, with its chainlet and with none.
  EXPECT_EQ(
      raisedMessage([&] { makeStep("{1}", "conn-2", chainlet); }),
      "(TRequestStep.Create) Our Request ID is already in the specified Request Chainlet: {1}");
  // With no chainlet to search, the duplicate is found in the table itself, hence the different
  // message.
  EXPECT_EQ(raisedMessage([&] { makeStep("{1}", "conn-2"); }),
            "(TRequestStep.Create) Our Request ID is already in the Request Table: {1}");
  // Straight to the table, through another chainlet.
  auto other = makeStep("{2}", "conn-3");
  EXPECT_EQ(raisedMessage([&] { table->add(IPtr<IRequestStep>(step), id); }),
            "(TRequestTable.add) A request step with this request ID is already listed: {1}");

  EXPECT_EQ(requestIDsOf(chainlet), (Strings{"{1}"}));
  // conn-2 is missing, so the refused creation left no resource behind in the chainlet.
  EXPECT_EQ(resourceIDsOf(chainlet), (Strings{"conn"}));
  EXPECT_EQ(requestIDsOf(other->getChainlet()), (Strings{"{2}"}));
  // One chainlet for {1} and one for {2}. A third would mean that the refused creation without a
  // chainlet had left its own in the table.
  EXPECT_EQ(chainletCount(), 2u);
}

TEST_F(RequestTableTest, ChainletBroadcastReachesEveryMemberButTheOneSkipped) {
  auto a = makeStep("{A}", "conn");
  auto b = makeStep("{B}", "conn", a->getChainlet());
  auto c = makeStep("{C}", "conn", a->getChainlet());
  IPtr<IPostMessageUserData> result(new TPostMessageUserData("news"));
  IPtr<IRequestChainlet> chainlet = a->getChainlet();

  // The skipped ID also compares without regard to case: {b} leaves out {B}, and the other two get
  // the result in list order.
  chainlet->broadcast(result, "{b}");
  ASSERT_EQ(manager->results.size(), 2u);
  EXPECT_EQ(manager->results[0].requestID, "{A}");
  EXPECT_EQ(manager->results[1].requestID, "{C}");
  EXPECT_EQ(manager->results[1].result, result);

  manager->results.clear();
  // No step is named to be skipped, so all three members are reached.
  chainlet->broadcast(result, "");
  EXPECT_EQ(manager->results.size(), 3u);

  EXPECT_EQ(
      raisedMessage([&] { chainlet->broadcast(result, "{Z}"); }),
      "(TRequestChainlet.broadcast) The following Request ID {ignoreThisRequestStepID} is not "
      "a member of this chainlet: {Z}");
}

// Works on a bare chainlet, with IDs that belong to no step, so the two lists can be driven apart
// on purpose.
TEST_F(RequestTableTest, ChainletDeleteChecksItsResourceIDs) {
  IPtr<IRequestChainlet> chainlet = TRequestChainlet::create(table);
  chainlet->add("{1}", "conn");
  chainlet->add("{2}", "conn");
  // The duplicate request ID is refused before the resource is counted; otherwise "other" would
  // appear in the list below.
  EXPECT_EQ(raisedMessage([&] { chainlet->add("{1}", "other"); }),
            "String list does not allow duplicates");
  EXPECT_EQ(resourceIDsOf(chainlet), (Strings{"conn"}));  // untouched by the refused add
  // An absent request ID is no error; the resource's use count drops all the same.
  chainlet->delete_("{9}", "conn");
  // Two adds made the count 2, and the first delete brought it to 1. The next one brings it to 0
  // and removes the resource, so a third has nothing to find and raises.
  EXPECT_TRUE(chainlet->hasResourceID("conn"));
  chainlet->delete_("{9}", "conn");
  EXPECT_FALSE(chainlet->hasResourceID("conn"));
  EXPECT_EQ(raisedMessage([&] { chainlet->delete_("{9}", "conn"); }),
            "(TRequestChainlet.delete) Unable to find the given application temporary ID in the ID "
            "list: conn");
  EXPECT_EQ(requestIDsOf(chainlet), (Strings{"{1}", "{2}"}));
  EXPECT_EQ(chainlet->getID(), chainlet->getChainletID());
  // The chainlet is listed in the table although no step was ever added there.
  EXPECT_EQ(chainletCount(), 1u);

  EXPECT_EQ(raisedMessage([&] { TRequestChainlet::create(nullptr); }),
            "(TRequestChainlet.Create) The request step manager reference is unassigned");
  // The chainlet can be taken out while it still has members {1} and {2}; a second attempt raises.
  table->deleteChainlet(chainlet);
  EXPECT_EQ(chainletCount(), 0u);
  EXPECT_EQ(
      raisedMessage([&] { table->deleteChainlet(chainlet); }),
      "(TRequestTable.deleteChainlet) There is no chainlet in the chainlet list with the ID: " +
          chainlet->getChainletID());
}

TEST_F(RequestTableTest, AChainletOutlivingItsTableHoldsNoReferenceToIt) {
  IPtr<IRequestChainlet> chainlet = TRequestChainlet::create(table);
  chainlet->add("{1}", "conn");
  // getRequestTable is reached through the concrete class, hence the cast.
  auto* raw = dynamic_cast<TRequestChainlet*>(chainlet.get());
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->getRequestTable(), table.get());
  // The manager holds a reference to the table, so it has to go first or the reset below would not
  // destroy the table.
  manager.reset();
  table.reset();  // the chainlet's link did not keep the table alive
  EXPECT_EQ(raw->getRequestTable(), nullptr);
  // The result passed is null too, yet the missing table is what gets reported.
  EXPECT_EQ(raisedMessage([&] { chainlet->broadcast(IPtr<IPostMessageUserData>(), ""); }),
            "(TRequestChainlet.broadcast) The request table is unassigned.");
  chainlet->delete_("{1}", "conn");  // its last member leaves without a table to tell
  EXPECT_TRUE(requestIDsOf(chainlet).empty());
}

TEST(GlobalRequestTable, IsOneTableForTheProcess) {
  IPtr<IRequestTable> first = getGlobalRequestTable();
  ASSERT_TRUE(first);
  EXPECT_EQ(first, getGlobalRequestTable());
}

}  // namespace
