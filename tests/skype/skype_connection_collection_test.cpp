// The stream connections against the comm manager of this process and a fake client: the list
// kept in step with the streams lists, the accumulators of each stream, the lookups, and the
// sends inside and outside a call (long messages cut at the write limit, datagrams refused
// above their limit, cutting one stream without ending the call).
#include "skype/skype_connection_collection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/logs/errors_log.h"
#include "plat/files.h"
#include "skype/support/comm_manager_fixture.h"
#include "skype/support/stream_frames.h"

namespace skypetest {
namespace {

// Builds an ID whose key has the form {application:partner:number}, so stream("pilot", 1) is
// "{voxhub:pilot:1}" in the expected texts.
TSkypeApplicationStreamIDRec stream(const std::string& partner, int32_t number,
                                    const std::string& application = "voxhub") {
  TSkypeApplicationStreamIDRec s;
  s.applicationName = application;
  s.partnerHandle = partner;
  s.streamNumber = number;
  return s;
}

// Gives the form in which the sends name a remote client: the stream's key goes into resourceID
// and the application into exeFileName.
TExtendedResourceID resourceOf(const TSkypeApplicationStreamIDRec& s) {
  TExtendedResourceID id;
  skypeStreamIDToExtendedResourceID(s, id);
  return id;
}

std::vector<std::string> keysOf(const TDynamicSkypeAppStreamIDRecArray& streams) {
  std::vector<std::string> keys;
  for (const auto& s : streams) keys.push_back(skypeStreamIDToString(s));
  return keys;
}

// A frame with bytes of 0x80 and above in its body.
std::string frameOfAbout(size_t size, const std::string& requestID = "{REQ-1}") {
  return simpleResultFrame(requestID, size, true);
}

// The manager is attached but no call is in progress, so a test that expects a send to go out must
// run startCall() first.
class StreamConnectionsTest : public CommManagerTest {
 protected:
  void SetUp() override {
    CommManagerTest::SetUp();
    attach();
  }
  // Brings call 5 up through the same notifications a client sends. A failed ASSERT_TRUE ends this
  // helper and not the calling test, which would go on without a call.
  void startCall() {
    receive("CALL 5 STATUS RINGING");
    receive("CALL 5 STATUS INPROGRESS");
    ASSERT_TRUE(manager_->isCallInProgress());
  }
  // What the client got after `from`, in order.
  std::vector<std::string> written(size_t from) {
    // Writes may still be under way, so the loop is settled before the client is asked. The bound
    // on `from` keeps the iterator inside the list when fewer lines came than were counted.
    // Calling this again with the same `from` returns the earlier lines too, not just the new
    // ones.
    settle();
    std::vector<std::string> all = client_->received();
    return std::vector<std::string>(all.begin() + std::min(from, all.size()), all.end());
  }
  // Asks for three fixed partners in a fixed order, so expected lists must follow that order, and
  // a connection of another partner would not show up here.
  std::vector<std::string> keys() {
    TDynamicSkypeAppStreamIDRecArray listed;
    std::vector<std::string> all;
    for (const char* partner : {"pilot", "remote", "third"}) {
      connections.getAppStreamIDsForPartnerHandle(partner, listed);
      for (const std::string& k : keysOf(listed)) all.push_back(k);
    }
    return all;
  }

  TSkypeStreamConnections connections;
};

// --- the list and the streams lists ---

TEST_F(StreamConnectionsTest, StreamsListsAddNewStreamsOnceAndRemoveExactlyTheUnlisted) {
  // The expected lists follow the collection's order, which goes by key and not by time of adding:
  // pilot 1, remote 2, pilot 4 are removed as pilot 1, pilot 4, remote 2.
  const struct {
    const char* name;
    TDynamicSkypeAppStreamIDRecArray before;
    TDynamicSkypeAppStreamIDRecArray listed;
    std::vector<std::string> after;
    std::vector<std::string> removed;
  } cases[] = {
      {"the same stream twice adds it once",
       {},
       {stream("pilot", 1), stream("pilot", 1)},
       {"{voxhub:pilot:1}"},
       {}},
      {"an unlisted stream goes, the others stay",
       {stream("pilot", 1), stream("remote", 2)},
       {stream("remote", 2), stream("third", 3)},
       {"{voxhub:remote:2}", "{voxhub:third:3}"},
       {"{voxhub:pilot:1}"}},
      {"an empty list removes every connection",
       {stream("pilot", 1), stream("remote", 2), stream("pilot", 4)},
       {},
       {},
       {"{voxhub:pilot:1}", "{voxhub:pilot:4}", "{voxhub:remote:2}"}},
      {"another stream number of the same partner is another stream",
       {stream("pilot", 1)},
       {stream("pilot", 2)},
       {"{voxhub:pilot:2}"},
       {"{voxhub:pilot:1}"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDynamicExtendedResourceIDArray removed;
    // The cases share one collection, so the connections left by the previous case are removed
    // first. The second synchronizing call replaces the content of `removed`, so what is removed
    // here does not count in the comparison.
    connections.synchronizeWithStreamsList({}, removed);
    // Adding a stream twice this way raises, while a stream listed twice in a streams list is
    // taken once without complaint.
    for (const auto& s : c.before) connections.addConnection(s);
    connections.synchronizeWithStreamsList(c.listed, removed);
    EXPECT_EQ(keys(), c.after);
    std::vector<std::string> removedKeys;
    for (const auto& id : removed) {
      removedKeys.push_back(id.resourceID);
      // The removed resource is the one the request machinery knew the remote client by.
      EXPECT_EQ(id.exeFileName, "voxhub");
    }
    EXPECT_EQ(removedKeys, c.removed);
  }
  // The log lines reach the recorder through the message loop, so it has to run before they are
  // looked for.
  settle();
  EXPECT_TRUE(recorder_->hasLineContaining(
      "(TSkypeConnectionCollection.removeConnection) ---> REMOVING CONNECTION (KEY): "
      "{voxhub:pilot:1}"));
}

// Each misuse must raise its exact text and leave the one existing connection in place, which the
// count at the end checks.
TEST_F(StreamConnectionsTest, MisusesRaiseTheirTexts) {
  connections.addConnection(stream("pilot", 1));
  // A negative stream number makes the ID invalid. It is refused when the connection is created,
  // before anything is added to the list.
  TSkypeApplicationStreamIDRec invalid = stream("pilot", -1);
  TDynamicPipeMessageRecordArray frames;
  TDynamicSkypeAppStreamIDRecArray found;
  const struct {
    const char* text;
    std::function<void()> call;
  } cases[] = {
      {"(TSkypeConnectionCollection.addConnection) Duplicate Skype application stream ID: "
       "{voxhub:PILOT:1}",
       [&] { connections.addConnection(stream("PILOT", 1)); }},
      {"(TSkypeConnection.Create) The Skype application stream ID is invalid.",
       [&] { connections.addConnection(invalid); }},
      {"(TSkypeConnectionCollection.removeConnection) Unable to find a connection with the ID: "
       "{voxhub:pilot:2}",
       [&] { connections.removeConnection(stream("pilot", 2)); }},
      {"(TSkypeConnectionCollection.accumulateInput) Unable to find a connection with the ID: "
       "{voxhub:pilot:2}",
       [&] { connections.accumulateInput(stream("pilot", 2), "data", frames); }},
      {"(TSkypeConnectionCollection.getAppStreamIDsForPartnerHandle) The partner handle is "
       "blank",
       [&] { connections.getAppStreamIDsForPartnerHandle(" \t ", found); }},
      {"(TSkypeConnectionCollection.sendBroadcastMessageToRemoteClient) The pipe message is too "
       "long.",
       [&] {
         // No call is in progress here, and a short datagram would just return false. The raise
         // shows that the length is checked before the call.
         connections.sendBroadcastMessageToRemoteClient(resourceOf(stream("pilot", 1)),
                                                        std::string(1001, 'x'));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(raisedMessage(c.call), c.text);
  }
  EXPECT_EQ(connections.count(), 1);
}

// A stream read after its connection went (the streams list came first) names that stream.
TEST_F(StreamConnectionsTest, AReadOfARemovedStreamRaisesForItsKey) {
  connections.addConnection(stream("pilot", 1));
  TDynamicExtendedResourceIDArray removed;
  // Synchronizing with an empty list removes the connection together with its accumulator, so a
  // late read has nowhere to go and must raise instead of creating the stream again.
  connections.synchronizeWithStreamsList({}, removed);
  TDynamicPipeMessageRecordArray frames;
  EXPECT_EQ(raisedMessage(
                [&] { connections.accumulateInput(stream("pilot", 1), frameOfAbout(10), frames); }),
            "(TSkypeConnectionCollection.accumulateInput) Unable to find a connection with the "
            "ID: {voxhub:pilot:1}");
}

TEST_F(StreamConnectionsTest, StreamsOfAPartnerAreFoundWithoutRegardToCaseInListOrder) {
  connections.addConnection(stream("Pilot", 7));
  connections.addConnection(stream("remote", 3));
  connections.addConnection(stream("pilot", 2));
  TDynamicSkypeAppStreamIDRecArray found;
  // The handle is trimmed and compared without regard to case, but the keys come back in the case
  // they were added with. Number 2 comes before number 7 although it was added last.
  connections.getAppStreamIDsForPartnerHandle("  PILOT ", found);
  EXPECT_EQ(keysOf(found), (std::vector<std::string>{"{voxhub:pilot:2}", "{voxhub:Pilot:7}"}));
  // No match is not an error. The result is emptied, so streams found by the call before do not
  // remain in it.
  connections.getAppStreamIDsForPartnerHandle("nobody", found);
  EXPECT_TRUE(found.empty());
  EXPECT_NE(connections.findConnection("{VOXHUB:REMOTE:3}"), nullptr);
  EXPECT_EQ(connections.findConnection("{voxhub:remote:4}"), nullptr);
}

// --- the accumulators ---

// Each stream keeps its own partial message between reads, whatever the sizes of the pieces.
TEST_F(StreamConnectionsTest, InterleavedPiecesOfTwoStreamsComeOutWholeOnEachStream) {
  const std::string a = frameOfAbout(1500, "{A}");
  const std::string b = frameOfAbout(300, "{B}");
  connections.addConnection(stream("pilot", 1));
  connections.addConnection(stream("remote", 1));
  // The sizes run from single bytes through the write limit of 950 to the whole longer frame in
  // one read.
  for (size_t piece : {size_t(1), size_t(7), size_t(59), size_t(60), size_t(950), a.size()}) {
    SCOPED_TRACE(piece);
    // The lists are new for each size but the connections are not, so bytes left over from one
    // round would spoil the next. Each round therefore also checks that a finished frame leaves
    // nothing behind.
    std::vector<std::string> gotA, gotB;
    // Both streams use the same output array. It must hold just the frames completed by the latest
    // call; if it kept older ones, "{A}" would be counted again or appear among the frames of the
    // other stream.
    TDynamicPipeMessageRecordArray frames;
    // Runs to the end of the longer frame; the shorter one simply stops taking part once it is
    // used up.
    for (size_t at = 0; at < std::max(a.size(), b.size()); at += piece) {
      if (at < a.size()) {
        connections.accumulateInput(stream("pilot", 1), a.substr(at, piece), frames);
        for (const auto& f : frames) gotA.push_back(f.header->getPipeRequestID());
      }
      if (at < b.size()) {
        connections.accumulateInput(stream("remote", 1), b.substr(at, piece), frames);
        for (const auto& f : frames) gotB.push_back(f.header->getPipeRequestID());
      }
    }
    EXPECT_EQ(gotA, std::vector<std::string>{"{A}"});
    EXPECT_EQ(gotB, std::vector<std::string>{"{B}"});
  }
  // Two frames in one read give both, in order.
  TDynamicPipeMessageRecordArray frames;
  // B stands first in the data, so B must come out first. The accumulator has to go on with the
  // rest of the read after the first complete frame.
  connections.accumulateInput(stream("pilot", 1), b + a, frames);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].header->getPipeRequestID(), "{B}");
  EXPECT_EQ(frames[1].header->getPipeRequestID(), "{A}");
}

// --- sends ---

TEST_F(StreamConnectionsTest, OutsideACallEverySendIsRefusedAndNothingIsWritten) {
  // The stream is known, so the missing call is the one reason left for the refusal.
  connections.addConnection(stream("pilot", 1));
  const TExtendedResourceID to = resourceOf(stream("pilot", 1));
  const size_t before = client_->receivedCount();
  EXPECT_FALSE(connections.sendPipeMessageToRemoteClient(to, "frame"));
  EXPECT_FALSE(connections.sendBroadcastMessageToRemoteClient(to, "notice"));
  // written() settles the loop, so the log lines checked below have arrived by then.
  EXPECT_TRUE(written(before).empty());
  EXPECT_TRUE(recorder_->hasLine(
      "(TSkypeConnectionCollection.sendPipeMessageToRemoteClient) Attempted send occurred while "
      "there was not a Skype call in progress: \r\n -- > frame\r\n"));
  EXPECT_TRUE(recorder_->hasLine(
      "(TSkypeConnectionCollection.sendBroadcastMessageToRemoteClient) Attempted send occurred "
      "while there was not a Skype call in progress: \r\n -- > notice\r\n"));
}

TEST_F(StreamConnectionsTest, ASendToAResourceWithoutStreamIsRefusedWithItsID) {
  // With a call in progress the refusal can come from the missing stream alone, and its text
  // differs from the one logged without a call.
  startCall();
  const TExtendedResourceID to = resourceOf(stream("nobody", 9));
  const size_t before = client_->receivedCount();
  EXPECT_FALSE(connections.sendPipeMessageToRemoteClient(to, "frame"));
  EXPECT_FALSE(connections.sendBroadcastMessageToRemoteClient(to, "notice"));
  EXPECT_FALSE(connections.hasConnectionForResourceID(to));
  EXPECT_TRUE(written(before).empty());
  for (const char* op : {"sendPipeMessageToRemoteClient", "sendBroadcastMessageToRemoteClient"})
    EXPECT_TRUE(recorder_->hasLine(std::string("ERROR> (TSkypeConnectionCollection.") + op +
                                   ") Unable to find a Skype application stream ID with the ID: " +
                                   extendedResourceIDToString(to)))
        << op;
}

// The long-send warning starts at 700; up to the write limit a message is one write, above it
// pieces of at most the limit that join to the message.
TEST_F(StreamConnectionsTest, PipeMessagesGoOutInWritesOfAtMostTheLimit) {
  startCall();
  connections.addConnection(stream("pilot", 1));
  const TExtendedResourceID to = resourceOf(stream("pilot", 1));
  // Each write carries this head again. The limit applies to the message part and not to the whole
  // command, so the head is taken off before the sizes are compared.
  const std::string head = "#{voxhub:pilot:1} ALTER APPLICATION voxhub WRITE pilot:1 ";
  const struct {
    size_t length;
    bool warns;
    std::vector<size_t> writes;
  } cases[] = {
      {699, false, {699}},   {700, true, {700}},       {950, true, {950}},
      {951, true, {950, 1}}, {1900, true, {950, 950}}, {2000, true, {950, 950, 100}},
  };
  // 951 is the first length that needs a second write, of one character. 1900 fills two writes
  // exactly and must not be followed by an empty third one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::string text;
    // The running alphabet makes a lost, repeated or swapped piece visible: 950 % 26 is 14, so the
    // second piece starts with 'o' and not with 'a' like the first.
    for (size_t i = 0; i < c.length; ++i) text += char('a' + i % 26);
    recorder_->clear();
    const size_t before = client_->receivedCount();
    ASSERT_TRUE(connections.sendPipeMessageToRemoteClient(to, text));
    std::string joined;
    std::vector<size_t> sizes;
    for (const std::string& w : written(before)) {
      // Searching backwards from position 0 can match at the start alone, so this tests that the
      // write begins with the head.
      ASSERT_EQ(w.rfind(head, 0), 0u) << w;
      sizes.push_back(w.size() - head.size());
      joined += w.substr(head.size());
    }
    EXPECT_EQ(sizes, c.writes);
    EXPECT_EQ(joined, text);
    // Compares with the flag, so a warning below 700 fails as much as a missing one from 700 on.
    // The warning quotes the whole message once, not its pieces.
    EXPECT_EQ(recorder_->hasLineContaining(
                  "WARNING: Sending a long string via Skype AP2AP bridge: "
                  "\r\n" +
                  text + "\r\n  --> String length: " + std::to_string(c.length) + "\r\n"),
              c.warns);
    // None of the pieces is long enough for the comm manager's own slow-write notice.
    EXPECT_FALSE(recorder_->hasLineContaining("fast AP2AP stream transmission"));
  }
}

// A frame cut into writes arrives whole at a far side's accumulator, however the far side's
// reads cut it again.
TEST_F(StreamConnectionsTest, AFrameCutIntoWritesIsWholeAgainAtTheFarAccumulator) {
  startCall();
  connections.addConnection(stream("pilot", 1));
  const std::string frame = simpleResultFrame("{REQ-1}", 2500);
  ASSERT_EQ(frame.find('\0'), std::string::npos);
  // More than two full writes, so the frame is cut at least twice and one piece has both its
  // neighbours.
  ASSERT_GT(frame.size(), size_t(2 * SKYPE_STREAM_WRITE_LIMIT));
  const size_t before = client_->receivedCount();
  ASSERT_TRUE(connections.sendPipeMessageToRemoteClient(resourceOf(stream("pilot", 1)), frame));
  std::string carried;
  for (const std::string& w : written(before))
    carried +=
        w.substr(std::string("#{voxhub:pilot:1} ALTER APPLICATION voxhub WRITE pilot:1 ").size());
  // A second collection plays the far side. It knows the stream under its own name, and nothing
  // but the carried bytes links the two.
  TSkypeStreamConnections far;
  far.addConnection(stream("server", 1));
  TDynamicPipeMessageRecordArray frames, all;
  // Reads of 333 do not line up with writes of 950: the third read spans 666 to 999 and so crosses
  // the first cut.
  for (size_t at = 0; at < carried.size(); at += 333) {
    far.accumulateInput(stream("server", 1), carried.substr(at, 333), frames);
    // `frames` holds the result of one read, so the frames are gathered here to show that exactly
    // one comes out in total.
    all.insert(all.end(), frames.begin(), frames.end());
  }
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].header->getPipeRequestID(), "{REQ-1}");
}

TEST_F(StreamConnectionsTest, DatagramsUpToTheLimitGoOutAsOneDatagram) {
  startCall();
  connections.addConnection(stream("pilot", 1));
  const TExtendedResourceID to = resourceOf(stream("pilot", 1));
  const size_t before = client_->receivedCount();
  // Exactly the limit still goes out, and in one piece. Datagrams are not cut like pipe messages,
  // so one character more raises below and writes nothing.
  const std::string text(SKYPE_DATAGRAM_LIMIT, 'd');
  EXPECT_TRUE(connections.sendBroadcastMessageToRemoteClient(to, text));
  EXPECT_EQ(written(before), std::vector<std::string>{"#{voxhub:pilot:1} ALTER APPLICATION voxhub "
                                                      "DATAGRAM pilot:1 " +
                                                      text});
  EXPECT_THROW(connections.sendBroadcastMessageToRemoteClient(to, text + "d"), Exception);
  EXPECT_EQ(written(before).size(), 1u);
}

// Cutting a remote client closes its stream only: the call goes on, other streams too.
TEST_F(StreamConnectionsTest, DisconnectingARemoteClientClosesOnlyItsStream) {
  startCall();
  connections.addConnection(stream("pilot", 1));
  connections.addConnection(stream("third", 2));
  const size_t before = client_->receivedCount();
  connections.disconnectRemoteClient(resourceOf(stream("third", 2)));
  const std::vector<std::string> sent = written(before);
  ASSERT_EQ(sent.size(), 1u);
  // The start of the command is left unchecked and shown on failure; what matters is the stream it
  // names.
  EXPECT_NE(sent[0].find(" ALTER APPLICATION voxhub DISCONNECT third:2"), std::string::npos)
      << sent[0];
  EXPECT_TRUE(manager_->isCallInProgress());
  // An unknown resource sends nothing.
  connections.disconnectRemoteClient(resourceOf(stream("nobody", 3)));
  // Counted from the same starting point, so one line still means that the unknown resource added
  // none.
  EXPECT_EQ(written(before).size(), 1u);
}

// The order is the point: the error frame has to be written before the stream is closed, or the
// remote client would not get it.
TEST_F(StreamConnectionsTest, AnErrorIsSentThenItsStreamClosedAndTheErrorLogged) {
  startCall();
  connections.addConnection(stream("third", 2));
  const TExtendedResourceID to = resourceOf(stream("third", 2));
  const size_t before = client_->receivedCount();
  EXPECT_TRUE(
      connections.sendErrorToRemoteClient("ERRORFRAME", "Access refused \xC4\xE9", to, true));
  const std::vector<std::string> sent = written(before);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], "#{voxhub:third:2} ALTER APPLICATION voxhub WRITE third:2 ERRORFRAME");
  EXPECT_NE(sent[1].find("ALTER APPLICATION voxhub DISCONNECT third:2"), std::string::npos);
  EXPECT_TRUE(manager_->isCallInProgress());
  std::string log;
  // The error text goes to a log file on disk as well, so the file itself is read. Without it the
  // search below would mean nothing, hence the ASSERT.
  ASSERT_TRUE(plat::readWholeFile(errorsLogFileName(SKYPE_CONNECTION_COLLECTION_LOG_SUFFIX), log));
  EXPECT_NE(log.find("Access refused \xC4\xE9"), std::string::npos);

  // A failed error send says so, and nothing is written.
  EXPECT_FALSE(
      connections.sendErrorToRemoteClient("F", "Lost \xE9", resourceOf(stream("x", 1)), false));
  // Still the two lines from the first error: without a stream there is neither a write nor a
  // disconnect.
  EXPECT_EQ(written(before).size(), 2u);
  EXPECT_TRUE(recorder_->hasLineContaining(
      "(TSkypeConnectionCollection.sendErrorToRemoteClient) Error send FAILED.Lost \xE9"));
}

// The request machinery reaches the collection as a tiny-socket carrier that it never frees.
TEST_F(StreamConnectionsTest, TheCarrierInterfaceIsTheCollectionAndNotCounted) {
  {
    // The collection is a member of the fixture and not a heap object. If these pointers counted
    // references, letting the last one go would delete it; the use after the block shows that it
    // is still alive.
    IPtr<ITinySocketInterface> carrier(&connections);
    IPtr<ITinySocketInterface> again = carrier;
    EXPECT_EQ(carrier->getObjectInstance(), &connections);
  }
  connections.addConnection(stream("pilot", 1));
  EXPECT_TRUE(connections.hasConnectionForResourceID(resourceOf(stream("PILOT", 1))));
}

}  // namespace
}  // namespace skypetest
