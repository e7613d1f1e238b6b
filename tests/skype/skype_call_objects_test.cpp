/*
 * Tests how calls are kept as objects and how the end of a call reaches the requests waiting on
 * it. The collection holds one object per call ID in order of arrival, and each object carries a
 * resource ID of its own, which names the work the step manager is to fail. The fixture puts a
 * recording manager behind the collection, so a test can read back what was asked of it. Refusals
 * are compared as whole message texts, so a new wording, or a check moved to another method,
 * breaks a test.
 */
#include "skype/skype_call_objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/records/error_objects.h"
#include "requests/request_table.h"
#include "requests/rqs_generic.h"
#include "requests/support/fake_step_manager.h"

namespace {

using Ints = std::vector<int32_t>;

// Records the resource IDs whose chainlets it is told to fail.
class TRecordingStepManager : public rqstest::TFakeStepManager {
 public:
  std::vector<std::string> failedResources;
  // Records the ID and does not call the base class. Repeats are kept and the order is that of the
  // calls, so a test sees an unwanted second request as well as a wrong order.
  void failChainletsByExtendedResourceID(const std::string& resourceID) override {
    failedResources.push_back(resourceID);
  }
};

class SkypeCallObjectsTest : public ::testing::Test {
 protected:
  // An unknown ID leaves the result null, which is how a test checks for absence. Tests that
  // dereference the result at once must have added the call before.
  IPtr<ISkypeCallObject> call(int32_t callID) {
    IPtr<ISkypeCallObject> found;
    calls->getCallObject(callID, found);
    return found;
  }
  // The look-up raises for an ID that is not in the collection, so the resource ID has to be taken
  // before the call is deleted.
  std::string resourceOf(int32_t callID) {
    TExtendedResourceID id;
    calls->getCallExtendedResourceID(callID, id);
    return id.resourceID;
  }

  hubtest::VirtualTime time;
  IPtr<TRecordingStepManager> manager{new TRecordingStepManager()};
  // Must stay declared after the manager it is built from: members are initialised in order of
  // declaration and released in reverse.
  IPtr<TSkypeCallObjectCollection> calls{new TSkypeCallObjectCollection(manager)};
};

TEST(SkypeCallObject, IdentityPortsAndPartnerHandle) {
  IPtr<TSkypeCallObject> call(new TSkypeCallObject(42));
  TExtendedResourceID id;
  call->getExtendedResourceID(id);
  EXPECT_EQ(id.processID, 42);
  EXPECT_EQ(id.exeFileName, "SKYPE_CALL");
  EXPECT_EQ(id.resourceID.size(), 38u) << id.resourceID;  // a GUID text
  EXPECT_EQ(id.applicationTemporaryID, id.resourceID);
  EXPECT_TRUE(id.launchRequestID.empty());
  // A second object for the same call ID 42 gets another resource ID, so the identity belongs to
  // the object and not to the number of the call.
  IPtr<TSkypeCallObject> other(new TSkypeCallObject(42));
  TExtendedResourceID otherID;
  other->getExtendedResourceID(otherID);
  EXPECT_NE(otherID.resourceID, id.resourceID);

  IPtr<IRequestChainlet> chainlet;
  call->getRequestChainlet(chainlet);
  EXPECT_TRUE(chainlet);
  call->notifyShutdown();
  // The variable still holds the chainlet from before the shut-down, so this also shows that the
  // getter clears its output instead of leaving it alone.
  call->getRequestChainlet(chainlet);
  EXPECT_FALSE(chainlet);

  EXPECT_EQ(call->getPortNumber_incomingaudio(), 0);
  EXPECT_EQ(raisedMessage([&] { call->setPortNumber_incomingaudio(-1); }),
            "(TSkypeCallObject.setPortNumber_incomingaudio) The port number is less than 0.");
  EXPECT_EQ(raisedMessage([&] { call->setPortNumber_outgoingaudio(-1); }),
            "(TSkypeCallObject.setPortNumber_outgoingaudio) The port number is less than 0.");
  call->setPortNumber_incomingaudio(40001);
  call->setPortNumber_outgoingaudio(40002);
  EXPECT_EQ(call->getPortNumber_incomingaudio(), 40001);
  EXPECT_EQ(call->getPortNumber_outgoingaudio(), 40002);
  call->setPortNumber_outgoingaudio(0);  // back to the default sound card
  EXPECT_EQ(call->getPortNumber_outgoingaudio(), 0);

  std::string handle;
  EXPECT_FALSE(call->hasPartnerHandle());
  EXPECT_EQ(raisedMessage([&] { call->getPartnerHandle(handle); }),
            "(TSkypeCallObject.getPartnerHandle) The partner handle has not been retrieved yet.");
  EXPECT_EQ(raisedMessage([&] { call->setPartnerHandle(" \t "); }),
            "(TSkypeCallObject.setPartnerHandle) The partner handle is blank.");
  // Blanks around the handle are cut off before it is stored, while the byte above 127 comes back
  // unchanged.
  call->setPartnerHandle("  Ren\xE9 ");
  call->getPartnerHandle(handle);
  EXPECT_EQ(handle, "Ren\xE9");
  EXPECT_TRUE(call->hasPartnerHandle());
}

TEST(SkypeCallObjectCollectionCreate, NeedsARequestStepManager) {
  EXPECT_EQ(raisedMessage([] {
              IPtr<TSkypeCallObjectCollection> c(new TSkypeCallObjectCollection(nullptr));
            }),
            "(TSkypeCallObjectCollection.Create) The request step manager is unassigned.");
}

TEST_F(SkypeCallObjectsTest, CallsKeepTheirOrderOfArrivalAndOneObjectPerID) {
  calls->addCall(7);
  calls->addCall(3);
  calls->addCall(9);
  call(3)->setPartnerHandle("bob");
  call(3)->setPortNumber_incomingaudio(5000);
  // If this made a new object, the port 5000 and the handle set above would be lost, and a
  // duplicate 3 would show up in the list of IDs.
  calls->addCall(3);  // present: nothing changes
  EXPECT_EQ(calls->getCallIDs(), (Ints{7, 3, 9}));
  EXPECT_EQ(call(3)->getPortNumber_incomingaudio(), 5000);
  std::string handle;
  calls->getPartnerHandleForCall(3, handle);
  EXPECT_EQ(handle, "bob");
  EXPECT_TRUE(calls->isCallMember(9));
  EXPECT_FALSE(calls->isCallMember(8));
  EXPECT_FALSE(call(8));

  const std::string resource3 = resourceOf(3);
  calls->deleteCall(3);
  EXPECT_EQ(calls->getCallIDs(), (Ints{7, 9}));
  EXPECT_EQ(manager->failedResources, (std::vector<std::string>{resource3}));
  calls->deleteCall(3);  // absent: nothing, the manager is not asked
  // A negative ID is treated as merely absent here and raises nothing, unlike in
  // getPartnerHandleForCall.
  calls->deleteCall(-1);
  EXPECT_EQ(manager->failedResources.size(), 1u);
  EXPECT_EQ(calls->getCallIDs(), (Ints{7, 9}));
}

TEST_F(SkypeCallObjectsTest, PartnerLookUpsPassOverCallsWithoutAHandle) {
  // Stands first so that the search meets it before any match. Asking this call for its handle
  // would raise, so the search has to test for a handle first.
  calls->addCall(1);  // no partner handle yet
  calls->addCall(2);
  calls->addCall(3);
  calls->updateCallPartnerHandle(2, "bob");
  calls->updateCallPartnerHandle(3, "Ren\xE9");
  struct HandleCase {
    std::string handle;
    bool member;
  };
  // The handle asked for is trimmed, then compared whole and by case: "  bob\t" matches "bob", but
  // "BOB", the shorter "bo" and the longer "bobby" do not. The same holds for bytes above 127,
  // where \xC9 does not match \xE9.
  const HandleCase cases[] = {
      {"bob", true},       {"  bob\t", true}, {"BOB", false},     {"bo", false},
      {"bobby", false},    {"Ren\xE9", true}, {"REN\xC9", false}, {"Ren\xC9", false},
      {"Ren\xE9x", false}, {"carol", false},
  };
  for (const HandleCase& c : cases)
    EXPECT_EQ(calls->getIsMemberPartnerHandle(c.handle), c.member) << c.handle;
  EXPECT_EQ(raisedMessage([&] { calls->getIsMemberPartnerHandle("  "); }),
            "(TSkypeCallObjectCollection.getIsMemberPartnerHandle) The partner handle is blank.");

  calls->deleteCall(2);
  calls->deleteCall(3);
  EXPECT_FALSE(calls->getIsMemberPartnerHandle("bob")) << "only a call without a handle left";
}

TEST_F(SkypeCallObjectsTest, LookUpsOfOneCallAndTheirRefusals) {
  calls->addCall(5);
  std::string handle;
  // Zero and negative IDs are refused as invalid before any search. The positive but absent 6
  // below gets a different text, which names the ID.
  for (int32_t id : {0, -3})
    EXPECT_EQ(raisedMessage([&] { calls->getPartnerHandleForCall(id, handle); }),
              "(TSkypeCallObjectCollection.getPartnerHandleForCall) Invalid call ID.");
  EXPECT_EQ(raisedMessage([&] { calls->getPartnerHandleForCall(6, handle); }),
            "(TSkypeCallObjectCollection.getPartnerHandleForCall) There is no call in the "
            "collection with the ID: 6.");
  // The call exists but has no handle, so the error of the call object itself passes through the
  // collection unchanged.
  EXPECT_EQ(raisedMessage([&] { calls->getPartnerHandleForCall(5, handle); }),
            "(TSkypeCallObject.getPartnerHandle) The partner handle has not been retrieved yet.");
  EXPECT_EQ(raisedMessage([&] { calls->updateCallPartnerHandle(6, "bob"); }),
            "(TSkypeCallObjectCollection.updateCallPartnerHandle) Invalid call ID: 6");
  EXPECT_EQ(raisedMessage([&] { calls->updateCallPartnerHandle(5, ""); }),
            "(TSkypeCallObject.setPartnerHandle) The partner handle is blank.");

  TExtendedResourceID id;
  EXPECT_EQ(raisedMessage([&] { calls->getCallExtendedResourceID(6, id); }),
            "(TSkypeCallObjectCollection.setLastCallObjectToGiven) Invalid call ID: 6");
  TExtendedResourceID own;
  call(5)->getExtendedResourceID(own);
  // Makes the collection remember call 5 as the last one looked up, which sets up the check after
  // the deletion below.
  calls->getCallExtendedResourceID(5, id);
  EXPECT_EQ(id.resourceID, own.resourceID);
  EXPECT_EQ(id.processID, 5);
  calls->deleteCall(5);
  calls->addCall(5);  // a new call under the same ID: the remembered one is not used
  calls->getCallExtendedResourceID(5, id);
  EXPECT_NE(id.resourceID, own.resourceID);
}

TEST_F(SkypeCallObjectsTest, RemovalByIndexRefusesWhatIsNotThere) {
  // Emptiness is tested before the range, so index 0 gets the text about the empty array and not
  // "Invalid index."
  EXPECT_EQ(raisedMessage([&] { calls->deleteCallObjectByNdx(0); }),
            "(TSkypeCallObjectCollection.deleteCallObjectByNdx) The Skype call object array is "
            "empty.");
  calls->addCall(1);
  // With one call, 0 is the sole valid index; -1 and 1 are its nearest neighbours on both sides.
  for (int32_t index : {-1, 1})
    EXPECT_EQ(raisedMessage([&] { calls->deleteCallObjectByNdx(index); }),
              "(TSkypeCallObjectCollection.deleteCallObjectByNdx) Invalid index.");
  calls->deleteCallObjectByNdx(0);
  EXPECT_EQ(calls->getCallCount(), 0);
}

TEST_F(SkypeCallObjectsTest, FailingTheRequestsOfAllCallsReachesOnlyTheirSteps) {
  calls->addCall(11);
  calls->addCall(12);
  TExtendedResourceID ofCall11;
  calls->getCallExtendedResourceID(11, ofCall11);
  // A copy that differs in the resource ID alone. The process ID is still 11, so a match on that
  // field would wrongly fail this step too.
  TExtendedResourceID elsewhere = ofCall11;
  elsewhere.resourceID = "{not-a-call}";
  IPtr<IRequestTable> table = getGlobalRequestTable();
  auto makeStep = [&](const TExtendedResourceID& resource, const std::string& requestID) {
    newRequestStep<TRQS_Generic>(
        resource, table, "call step", requestID, nullptr, 0, "GENERIC", false, manager,
        [](const IPtr<IRequestStep>&, const IPtr<IPostMessageUserData>&, bool) {});
  };
  makeStep(ofCall11, "req-call-11");
  makeStep(elsewhere, "req-elsewhere");

  IPtr<IErrorObject> error(new TErrorObject("the call went away"));
  calls->failRequestsOfAllCalls(error);
  // Call 12 has no step and adds no failure, and the step made for the other resource is left out,
  // so one failure remains of two calls and two steps.
  ASSERT_EQ(manager->failures.size(), 1u);
  EXPECT_EQ(manager->failures[0].requestID, "req-call-11");
  EXPECT_EQ(manager->failures[0].errorObject.get(), error.get());
  EXPECT_FALSE(manager->failures[0].deleteKeepAliveSteps);

  // The request table is global and outlives the fixture, so the test takes its two entries out
  // again.
  table->delete_("req-call-11");
  table->delete_("req-elsewhere");
}

TEST_F(SkypeCallObjectsTest, DestructionDeletesEveryCallWithItsChainlets) {
  calls->addCall(1);
  calls->addCall(2);
  // Read while the collection still exists; after the reset there is nothing left to ask.
  const std::vector<std::string> resources{resourceOf(1), resourceOf(2)};
  calls.reset();
  // The comparison covers the order too: the calls are deleted in their order of arrival.
  EXPECT_EQ(manager->failedResources, resources);

  // After the shut-down notification the manager is not asked any more.
  IPtr<TSkypeCallObjectCollection> more(new TSkypeCallObjectCollection(manager));
  more->addCall(3);
  more->notifyShutdown();
  more->failRequestsOfAllCalls(IPtr<IErrorObject>(new TErrorObject("late")));
  more.reset();
  // Still the two IDs of the first collection: call 3 was dropped without a request to the
  // manager.
  EXPECT_EQ(manager->failedResources, resources);
  EXPECT_TRUE(manager->failures.empty());
}

}  // namespace
