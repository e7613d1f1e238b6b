/*
 * Checks which pipe frames a connection lets through before it knows who its peer is, and what it
 * learns from them. Small builder functions have a JobServerPeerProtocol encode a frame, cut()
 * passes the bytes through a second one to get the header and the still ciphered body, and
 * acceptFrameBeforeIdentification judges the result for a given connection type. A frame that
 * identifies the peer must also fill the remote identity, while a refused one must leave it empty.
 * The last test covers the peer helper itself, since the frames judged in the other tests come
 * from it.
 */
#include "transport/job_server_identification.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/job_server_peer_protocol.h"
#include "foundation/text/pipe_cipher.h"
#include "transport/pipe_message_kinds.h"
#include "transport/pipe_vocabulary.h"

namespace {

using hubtest::JobServerPeerProtocol;
using hubtest::PeerFrame;

TEST(ConnectionLabels, TypeNamesAndIdentityLabels) {
  EXPECT_EQ(connectionTypeToString(ctIncoming), "Incoming");
  EXPECT_EQ(connectionTypeToString(ctOutgoing), "Outgoing");
  EXPECT_EQ(connectionTypeToString(ctNone), "None");

  TApplicationIdentityRec identity;
  EXPECT_EQ(applicationIdentityToLabel(identity), "(ExeName not set yet:Temp ID not set yet)");
  // The byte above 0x7F must pass into the label unchanged. The hex escape ends at the dot, which
  // is not a hex digit.
  identity.exeFileName = "jobs\xE9.exe";
  identity.applicationTemporaryID = "{T}";
  EXPECT_EQ(applicationIdentityToLabel(identity), "(jobs\xE9.exe:{T})");

  TExtendedResourceID id;
  setExtendedResourceIDIdentity(id, identity);
  id.resourceID = "{R}";
  EXPECT_EQ(extendedResourceIDToLabel(id), "(jobs\xE9.exe:{T}) -----> for Resource ID: {R}");
}

// The frames a peer may send, each with the connections that let it through before identification.
struct Case {
  const char* name;
  // Takes the peer by non-const reference because a builder may change it, as
  // identityResultWithoutPid does.
  std::string (*frame)(JobServerPeerProtocol&);
  bool incoming;
  bool outgoing;
  // Separate from acceptance: an identity request passes on an Outgoing connection yet says
  // nothing about who sent it.
  bool identifies;  // an accepted frame fills the remote identity
};

std::string identityResult(JobServerPeerProtocol& p) { return p.identityResultFrame("R1"); }
std::string identityRequest(JobServerPeerProtocol& p) { return p.identityRequestFrame(); }
std::string serverIsReady(JobServerPeerProtocol& p) {
  return p.frame(JobServerPeerProtocol::newHeader(PIPE_MESSAGE_ID_SERVER_IS_READY),
                 encodeApplicationIdentity(p.identity()));
}
std::string normalRequest(JobServerPeerProtocol& p) { return p.requestFrame("GENERIC", "R2"); }
std::string heartbeat(JobServerPeerProtocol& p) { return p.heartbeatFrame("R3"); }
// Carries a full identity under the request message ID. It passes as a request on Outgoing, but
// its body must not be taken as the peer's identity.
std::string identityResultAsRequest(JobServerPeerProtocol& p) {
  auto header = JobServerPeerProtocol::newHeader(PIPE_MESSAGE_ID_DATA_LINK_REQUEST);
  header->setPipeRequestType(PIPE_REQUEST_TYPE_APPLICATION_IDENTITY);
  return p.frame(header, encodeApplicationIdentity(p.identity()));
}
// Complete except for the process ID; a zero there is enough to have the result refused even on
// Incoming.
std::string identityResultWithoutPid(JobServerPeerProtocol& p) {
  TApplicationIdentityRec identity = p.identity();
  identity.processID = 0;
  p.setIdentity(identity);
  return p.identityResultFrame();
}
// The body would decode as an identity, but the request type is wrong, so the header alone must
// rule it out.
std::string identityBodyAsGenericResult(JobServerPeerProtocol& p) {
  auto header = JobServerPeerProtocol::newHeader(PIPE_MESSAGE_ID_DATA_LINK_RESULT);
  header->setPipeRequestType(PIPE_REQUEST_TYPE_GENERIC);
  return p.frame(header, encodeApplicationIdentity(p.identity()));
}

// The frame as the receiving side cuts it from the stream.
PeerFrame cut(const std::string& bytes) {
  JobServerPeerProtocol receiver;
  // This receiver has no send function set and is there only to split the stream, so it must not
  // try to answer the identity request frame.
  receiver.answerIdentityRequests = false;
  receiver.onBytes(bytes);
  EXPECT_EQ(receiver.received().size(), 1u);
  EXPECT_TRUE(receiver.errors().empty());
  // If no frame came out, at() throws instead of reading past the end. The frame is returned by
  // value because the receiver ends with this function.
  return receiver.received().at(0);
}

TEST(IdentificationRule, FramesLetThroughBeforeIdentification) {
  const std::vector<Case> cases = {
      {"identity result", identityResult, true, false, true},
      {"identity request", identityRequest, false, true, false},
      {"server is ready", serverIsReady, false, true, true},
      {"normal request", normalRequest, false, false, false},
      {"heartbeat", heartbeat, false, false, false},
      {"identity as request", identityResultAsRequest, false, true, false},
      {"identity without pid", identityResultWithoutPid, false, false, false},
      {"generic result", identityBodyAsGenericResult, false, false, false},
  };
  auto cipher = newPipeMessageCipher();
  for (const auto& c : cases) {
    // A new peer for each case keeps the zeroed process ID of one builder out of the cases after
    // it.
    JobServerPeerProtocol peer;
    const PeerFrame f = cut(c.frame(peer));
    // The same frame is judged three times, so the rule must leave the header and the ciphered
    // body as they were. With ctNone no frame is let through.
    for (TConnectionType type : {ctIncoming, ctOutgoing, ctNone}) {
      const bool expected = type == ctIncoming   ? c.incoming
                            : type == ctOutgoing ? c.outgoing
                                                 : false;
      // Starts empty for each call, so an identity left from an earlier type cannot hide a missing
      // or unwanted fill.
      TApplicationIdentityRec remote;
      EXPECT_EQ(
          acceptFrameBeforeIdentification(cipher.get(), type, f.header, f.cipheredBody, remote),
          expected)
          << c.name << " on " << connectionTypeToString(type);
      const bool filled = expected && c.identifies;
      EXPECT_EQ(remote.applicationTemporaryID, filled ? peer.identity().applicationTemporaryID : "")
          << c.name << " on " << connectionTypeToString(type);
      if (filled) {
        EXPECT_EQ(remote.processID, peer.identity().processID);
        EXPECT_EQ(remote.exeFileName, peer.identity().exeFileName);
      }
    }
  }
}

// The header is one that Incoming accepts, so the body does get decoded. A body that cannot be
// decoded raises instead of answering false, and the remote identity stays empty.
TEST(IdentificationRule, IdentityBodyThatIsNoRecordRaises) {
  JobServerPeerProtocol peer;
  auto header = JobServerPeerProtocol::newHeader(PIPE_MESSAGE_ID_DATA_LINK_RESULT);
  header->setPipeRequestType(PIPE_REQUEST_TYPE_APPLICATION_IDENTITY);
  const PeerFrame f = cut(peer.frame(header, "not a record"));
  auto cipher = newPipeMessageCipher();
  TApplicationIdentityRec remote;
  EXPECT_THROW(
      acceptFrameBeforeIdentification(cipher.get(), ctIncoming, f.header, f.cipheredBody, remote),
      Exception);
  EXPECT_TRUE(remote.applicationTemporaryID.empty());
}

TEST(JobServerPeerProtocol, AnswersIdentityRequestsAndRecordsFrames) {
  JobServerPeerProtocol peer;
  std::vector<std::string> sent;
  peer.setSend([&](const std::string& bytes) { sent.push_back(bytes); });

  auto cipher = newPipeMessageCipher();
  const std::string request = encodePipeMessage_applicationIdentityRequest(cipher.get());
  const std::string ready = encodePipeMessage_serverIsReady(cipher.get());
  const std::string both = request + ready;
  // Split across calls at an awkward place: one record per completed frame.
  peer.onBytes(both.substr(0, 37));
  EXPECT_TRUE(peer.received().empty());
  // This slice ends five bytes into the second frame: the first frame completes and is answered,
  // and the five bytes must be kept until the rest arrives.
  peer.onBytes(both.substr(37, request.size() + 5 - 37));
  ASSERT_EQ(peer.received().size(), 1u);
  ASSERT_EQ(sent.size(), 1u);
  peer.onBytes(both.substr(request.size() + 5));
  ASSERT_EQ(peer.received().size(), 2u);
  EXPECT_TRUE(peer.received()[1].is(PIPE_MESSAGE_ID_SERVER_IS_READY));
  TApplicationIdentityRec local;
  getLocalApplicationIdentity(local);
  // The ready frame was encoded by the production function, so its body is this process's own
  // identity and not the peer helper's.
  EXPECT_EQ(peer.received()[1].body, encodeApplicationIdentity(local));

  // The answer is an identity result that an Incoming connection accepts.
  const PeerFrame answer = cut(sent[0]);
  EXPECT_TRUE(answer.is(PIPE_MESSAGE_ID_DATA_LINK_RESULT, PIPE_REQUEST_TYPE_APPLICATION_IDENTITY));
  TApplicationIdentityRec remote;
  EXPECT_TRUE(acceptFrameBeforeIdentification(cipher.get(), ctIncoming, answer.header,
                                              answer.cipheredBody, remote));
  EXPECT_EQ(remote.exeFileName, "jobserver-peer");

  // Garbage is recorded as an error, and the next frame is read afresh.
  peer.onBytes(std::string(70, 'x'));
  // All 70 bytes together count as one error, and none of them may remain in front of the
  // heartbeat that follows.
  ASSERT_EQ(peer.errors().size(), 1u);
  peer.onBytes(encodeHeartbeatCheckResult(cipher.get(), "H1"));
  ASSERT_EQ(peer.received().size(), 3u);
  EXPECT_EQ(peer.received()[2].requestID(), "H1");
  // Filters by message ID and request type, so the two earlier frames are left out of the count.
  EXPECT_EQ(
      peer.receivedOf(PIPE_MESSAGE_ID_DATA_LINK_RESULT, PIPE_REQUEST_TYPE_HEARTBEAT_CHECK).size(),
      1u);
}

}  // namespace
