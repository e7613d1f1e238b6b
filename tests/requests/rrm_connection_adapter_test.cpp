// The send side of the result manager: the first carrier that knows a peer gets the call, and
// a peer no carrier knows is reported once to the "connection-collection" errors log.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "common/raised.h"
#include "foundation/logs/errors_log.h"
#include "plat/files.h"
#include "requests/connection_collection_adapter.h"
#include "requests/support/rrm_carrier_fake.h"
#include "requests/support/rrm_skype_fakes.h"
#include "vcl/application.h"

namespace {

using rrmtest::FakeCarrier;
using rrmtest::FakeSkypeConnectionCollection;

// Gives peers that differ only in their resource ID, which is the value the fake carriers list in
// known.
TExtendedResourceID peer(const std::string& resourceID) {
  TExtendedResourceID id;
  id.applicationTemporaryID = "{PEER-APP}";
  id.exeFileName = "peer.exe";
  id.processID = 42;
  id.resourceID = resourceID;
  return id;
}

// The search resumes one character after each hit, so overlapping matches count as well: "aa" in
// "aaa" is found at 0 and at 1 and gives 2.
int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class AdapterTest : public ::testing::Test {
 protected:
  // The application object is shared by the whole process, so it is reset before and after each
  // test to keep state from passing between tests.
  void SetUp() override { vcl::resetApplication(); }
  void TearDown() override { vcl::resetApplication(); }
  hubtest::DebugCapture debug_;  // the main-form line goes to the debug output here
  FakeCarrier server{"server"};
  FakeSkypeConnectionCollection skype;
  FakeCarrier localSocket{"local"};  // outlives the collection that holds it
  TLocalConnectionCollection local;
  // Declared last because it receives the addresses of the three carriers above. It is therefore
  // built after them and destroyed before them.
  TConnectionCollectionAdapter adapter{nullptr, &server, &local, &skype};
};

// Each call supplies one more carrier, so each message shows which check comes next. The order is
// server, Skype, local, although the constructor takes the local collection before the Skype one.
TEST_F(AdapterTest, CreationRefusesEachMissingCarrierInTheDesignedOrder) {
  EXPECT_EQ(
      raisedMessage([&] { TConnectionCollectionAdapter a(nullptr, nullptr, nullptr, nullptr); }),
      "(TConnectionCollectionAdapter.Create) The socket server is unassigned.");
  // Both collections are missing here, and the Skype text wins, which shows that it is checked
  // before the local one.
  EXPECT_EQ(
      raisedMessage([&] { TConnectionCollectionAdapter a(nullptr, &server, nullptr, nullptr); }),
      "(TConnectionCollectionAdapter.Create) The Skype connection collection is unassigned.");
  EXPECT_EQ(
      raisedMessage([&] { TConnectionCollectionAdapter a(nullptr, &server, nullptr, &skype); }),
      "(TConnectionCollectionAdapter.Create) The Local connection collection is unassigned.");
}

TEST_F(AdapterTest, TheFirstCarrierThatKnowsThePeerIsUsed) {
  server.known = {"SHARED", "SRV"};
  skype.addStream(rrmtest::skypeStream("pilot.one", 3));
  TExtendedResourceID stream;
  // The peer is derived from a stream with the same name and number as the one added to the Skype
  // collection, so the collection can recognise it from the converted ID.
  skypeStreamIDToExtendedResourceID(rrmtest::skypeStream("pilot.one", 3), stream);
  localSocket.known = {"LOC"};
  local.Add("LOC", IPtr<IInterface>(static_cast<ITinySocketInterface*>(&localSocket)));

  EXPECT_TRUE(adapter.sendPipeMessageToRemoteClient(peer("SHARED"), "f1"));
  EXPECT_TRUE(adapter.sendPipeMessageToRemoteClient(stream, "f2"));
  EXPECT_TRUE(adapter.sendErrorToRemoteClient("f3", "why", peer("LOC"), true));
  EXPECT_TRUE(adapter.sendBroadcastMessageToRemoteClient(peer("SRV"), "f4"));
  adapter.disconnectRemoteClient(peer("LOC"));
  // The whole list is compared, so it also proves that f2, f3 and the disconnect did not reach the
  // server. f1 and f4 went to the server, f2 to Skype, and f3 and the disconnect to the local
  // socket.
  EXPECT_EQ(server.calls, (std::vector<std::string>{"server pipe SHARED", "server broadcast SRV"}));
  ASSERT_EQ(skype.sent.size(), 1u);
  EXPECT_EQ(skype.sent[0].frame, "f2");
  EXPECT_EQ(localSocket.calls,
            (std::vector<std::string>{"local error LOC close", "local disconnect LOC"}));
  EXPECT_TRUE(adapter.hasConnectionForResourceID(peer("LOC")));
  // The instance handed out is the adapter itself, not a wrapper or one of its carriers.
  EXPECT_EQ(adapter.getObjectInstance(), &adapter);
}

TEST_F(AdapterTest, AnUnknownPeerWritesOneEntryPerCallAndAnswersFalse) {
  struct Case {
    // Serves twice: it makes the resource ID unique to the case and is the method name expected in
    // brackets at the start of the log entry.
    std::string operation;
    std::function<bool(TConnectionCollectionAdapter&, const TExtendedResourceID&)> call;
  };
  const std::vector<Case> cases = {
      {"TConnectionCollectionAdapter.disconnectRemoteClient",
       [](auto& a, const auto& id) {
         // The lambda supplies the false itself, so that the disconnect fits the same check as the
         // three sends. Its real test is the log entry.
         a.disconnectRemoteClient(id);
         return false;
       }},
      {"TConnectionCollectionAdapter.sendErrorToRemoteClient",
       [](auto& a, const auto& id) { return a.sendErrorToRemoteClient("f", "t", id, true); }},
      {"TConnectionCollectionAdapter.sendPipeMessageToRemoteClient",
       [](auto& a, const auto& id) { return a.sendPipeMessageToRemoteClient(id, "f"); }},
      {"TConnectionCollectionAdapter.sendBroadcastMessageToRemoteClient",
       [](auto& a, const auto& id) { return a.sendBroadcastMessageToRemoteClient(id, "f"); }},
  };
  for (const Case& c : cases) {
    // All cases write to one log file. A resource ID of its own for each operation keeps the count
    // of 1 from picking up another case's entry.
    const std::string resource = "NOBODY-" + c.operation;
    EXPECT_FALSE(c.call(adapter, peer(resource))) << c.operation;
    std::string log;
    // Read again in every round, because each call adds its entry to the file.
    ASSERT_TRUE(plat::readWholeFile(errorsLogFileName("connection-collection"), log));
    const std::string expected =
        "(" + c.operation +
        ") The following extended resource ID did not existing in any of the connection "
        "collections: " +
        extendedResourceIDToString(peer(resource));
    EXPECT_EQ(countOf(log, expected), 1) << c.operation;
  }
  EXPECT_FALSE(adapter.hasConnectionForResourceID(peer("NOBODY")));
  std::string log;
  ASSERT_TRUE(plat::readWholeFile(errorsLogFileName("connection-collection"), log));
  // Four operations with one entry each make 4, and the lookup just above must not raise that to
  // 5. The total also relies on the file holding no such entries from before this test.
  EXPECT_EQ(countOf(log, "did not existing"), 4);  // hasConnectionForResourceID reports nothing
  // The server does not know these peers, so no send or disconnect may have been passed to it.
  EXPECT_TRUE(server.calls.empty());
}

}  // namespace
