// A job server over loopback against the result manager's socket server: the chosen port, the
// identification handshake, heartbeats, refused requests, the identification countdown on the
// virtual clock, and results that reach their step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/job_server_peer.h"
#include "common/virtual_time.h"
#include "plat/port_tables.h"
#include "requests/support/other_user_port_tables.h"
#include "requests/support/rrm_manager_fixture.h"
#include "rtl/sysutils.h"
#include "transport/pipe_vocabulary.h"
#include "transport/simple_results.h"

namespace {

using hubtest::pumpUntilIdle;

using hubtest::JobServerPeer;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each test starts with a listening socket server and a host that records the request IDs it is
// given, so requests shows what got past the manager's checks.
class JobServerTest : public rrmtest::ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    // The events are attached before the server starts listening, so no peer can connect while the
    // host's handlers are still missing.
    manager->setRRMEvents(&events);
    events.OnRequestReceived = [this](const IPtr<INewPipeMessageFromDataLink>& m) {
      requests.push_back(m->getHeaderFields()->getPipeRequestID());
      return true;
    };
    // Port 0 leaves the choice to the manager. The real number is returned, and the peers must
    // connect to that one.
    port = manager->startSocketServer(0);
  }
  void TearDown() override {
    // The events object belongs to this fixture, so it is detached first. The manager then cannot
    // call into it while the base class tears things down.
    manager->setRRMEvents(nullptr);
    ManagerTest::TearDown();
  }
  std::string errorTextOf(const hubtest::PeerFrame& f) {
    IPtr<IPipeMessageErrorObject> error;
    std::string errorText;
    IPtr<IPipeMessageHeaderHelper> failed;
    // An EXPECT is used because a gtest ASSERT returns without a value and so cannot stand in a
    // function that returns a string. If the frame yields no error object, the result is an empty
    // text.
    EXPECT_TRUE(decodeNewPipeMessageHeader(cipher.get(), f.header, f.cipheredBody, error, errorText,
                                           failed));
    std::string text;
    if (error) error->getErrorMessage(text);
    return text;
  }
  // Advances the virtual clock one second at a time and lets the process settle.
  void tick() {
    clock_->advance(1000);
    pumpUntilIdle();
  }

  TRRMEvents events{nullptr};
  std::vector<std::string> requests;
  int port = 0;
};

TEST_F(JobServerTest, APeerIdentifiesGetsServerIsReadyAndItsHeartbeatEchoed) {
  EXPECT_GE(port, 10000);
  EXPECT_TRUE(contains(mainLog(),
                       "(GENERAL SOCKET MESSAGE) Port number chosen for receiving incoming "
                       "connections from Remote Job Servers is: " +
                           IntToStr(port)));
  JobServerPeer peer;
  ASSERT_TRUE(peer.connect(port));
  // The server speaks first by asking who the peer is, and reports that it is ready once the peer
  // has answered.
  ASSERT_TRUE(
      peer.waitForFrame(PIPE_MESSAGE_ID_DATA_LINK_REQUEST, PIPE_REQUEST_TYPE_APPLICATION_IDENTITY));
  ASSERT_TRUE(peer.waitForFrame(PIPE_MESSAGE_ID_SERVER_IS_READY));

  peer.sendHeartbeat("{H1}");
  ASSERT_TRUE(
      peer.waitForFrame(PIPE_MESSAGE_ID_DATA_LINK_RESULT, PIPE_REQUEST_TYPE_HEARTBEAT_CHECK));
  const auto beats =
      peer.receivedOf(PIPE_MESSAGE_ID_DATA_LINK_RESULT, PIPE_REQUEST_TYPE_HEARTBEAT_CHECK);
  // The echo carries the ID of the heartbeat that was sent, which lets a peer match the answer to
  // its question.
  EXPECT_EQ(beats[0].requestID(), "{H1}");
  EXPECT_EQ(beats[0].body, "");

  // An identified peer's request reaches the host.
  peer.sendRequest("KNOWN", "{JOB-1}");
  // The request arrives through the message loop, so the test has to pump until the host's handler
  // has run. Checking at once could find the list still empty.
  ASSERT_TRUE(hubtest::pumpUntil([&] { return !requests.empty(); }));
  EXPECT_EQ(requests, std::vector<std::string>{"{JOB-1}"});
  EXPECT_TRUE(peer.connected());
  EXPECT_TRUE(loopErrors.empty());
}

TEST_F(JobServerTest, ARequestWithoutRequestIDIsAnsweredAndThePeerDisconnected) {
  JobServerPeer peer;
  ASSERT_TRUE(peer.connect(port));
  ASSERT_TRUE(peer.waitForFrame(PIPE_MESSAGE_ID_SERVER_IS_READY));
  // The peer is identified and its request type is the one accepted elsewhere, which leaves the
  // blank ID as the reason for the refusal. The error frame is sent before the connection closes,
  // so the peer learns why.
  peer.sendRequest("KNOWN", "");
  ASSERT_TRUE(peer.waitForFrame(PIPE_MESSAGE_ID_ERROR));
  EXPECT_EQ(errorTextOf(peer.receivedOf(PIPE_MESSAGE_ID_ERROR)[0]),
            "Invalid request: Missing Request ID field.");
  EXPECT_TRUE(peer.waitForClose());
  EXPECT_TRUE(requests.empty());
}

TEST_F(JobServerTest, APeerThatNeverIdentifiesIsDroppedAtTheFourthTickAndIsNotAnswered) {
  JobServerPeer peer;
  // The peer stays connected but silent on the identity request, which leaves the countdown as the
  // thing that ends the connection.
  peer.answerIdentityRequests = false;
  ASSERT_TRUE(peer.connect(port));
  ASSERT_TRUE(
      peer.waitForFrame(PIPE_MESSAGE_ID_DATA_LINK_REQUEST, PIPE_REQUEST_TYPE_APPLICATION_IDENTITY));
  peer.sendRequest("KNOWN", "{EARLY}");
  peer.settle();
  // Three ticks of 1000 ms bring the virtual clock to 3000 ms with the peer still connected. The
  // fourth, at 4000 ms, drops it. Settling after each tick gives a premature close the chance to
  // show.
  for (int i = 0; i < 3; ++i) {
    tick();
    peer.settle();
    EXPECT_FALSE(peer.closed()) << "tick " << i + 1;
  }
  tick();
  EXPECT_TRUE(peer.waitForClose());
  EXPECT_EQ(peer.received().size(),
            1u);  // the identity request only: the early request got nothing
  EXPECT_TRUE(requests.empty());
}

TEST_F(JobServerTest, TheDisconnectOfAPeerFailsItsSteps) {
  JobServerPeer peer;
  ASSERT_TRUE(peer.connect(port));
  ASSERT_TRUE(peer.waitForFrame(PIPE_MESSAGE_ID_SERVER_IS_READY));
  std::vector<TExtendedResourceID> finished;
  // Attached after the handshake and before the close, so the first ID recorded belongs to this
  // disconnect.
  events.OnConnectionFinished = [&](const TExtendedResourceID& id) { finished.push_back(id); };
  peer.close();
  ASSERT_TRUE(hubtest::pumpUntil([&] { return !finished.empty(); }));
  EXPECT_EQ(finished[0].applicationTemporaryID, peer.identity().applicationTemporaryID);
}

TEST_F(JobServerTest, WithoutAHostCheckAPeerOfAnotherUserIsDenied) {
  // The tables are replaced before the peer connects, so that its connection already appears to
  // belong to another user when the server looks it up.
  plat::setPortTables(std::make_shared<rrmtest::OtherUserTables>());
  JobServerPeer peer;
  // The whole exchange may be over before connect returns, so its answer is not looked at.
  peer.connect(port);
  ASSERT_TRUE(peer.waitForFrame(PIPE_MESSAGE_ID_ERROR));
  EXPECT_EQ(errorTextOf(peer.receivedOf(PIPE_MESSAGE_ID_ERROR)[0]),
            "Connection denied: You are not authorized to access this server.");
  EXPECT_TRUE(peer.waitForClose());
  EXPECT_TRUE(peer.receivedOf(PIPE_MESSAGE_ID_SERVER_IS_READY).empty());
  // The entry names the peer by its file name and temporary ID, so the manager had already
  // received the identity when it denied the connection.
  EXPECT_TRUE(contains(mainLog(), "Connection attempt denied from application: (" +
                                      peer.identity().exeFileName + ":" +
                                      peer.identity().applicationTemporaryID + ")"));
  plat::setPortTables(nullptr);
}

}  // namespace
