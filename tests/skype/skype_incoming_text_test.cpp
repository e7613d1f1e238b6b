// The comm manager's pass over incoming texts: transactions before the gauntlet, repeated
// RINGING notices, the current call, errors that answer a request, pings, and texts that only
// look like protocol.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/records/extra_template_variables.h"
#include "skype/skype_call_objects.h"
#include "skype/skype_call_parsers.h"
#include "skype/skype_chat_parsers.h"
#include "skype/skype_comm_manager.h"
#include "skype/skype_device_parsers.h"
#include "skype/skype_events.h"
#include "skype/skype_simple_parsers.h"
#include "skype/skype_stream_parsers.h"
#include "skype/skype_transactions.h"
#include "skype/skype_user_parsers.h"
#include "skype/support/comm_manager_fixture.h"

namespace skypetest {
namespace {

class IncomingTextTest : public CommManagerTest {
 protected:
  // One text through the whole pass, and what it posted.
  void feed(const std::string& text) {
    manager_->processNewData(text);
    settle();
  }
  // A transaction as a command opens it, with one step.
  void openTransaction(TSkypeData* prototype, const TDynamicStringArray& filter,
                       const std::string& commandID = "") {
    auto* transaction = new TSkypeTransaction(nextID_++);
    transaction->addStep("", 1, filter, IPtr<ISkypeData>(prototype));
    transaction->setRequester(commandID, "test", "test command");
    manager_->getTransactions().add(transaction);
  }
  size_t openTransactions() {
    return manager_->getTransactions().getTransactionsInIDOrder().size();
  }
  // A call in progress with bob, its application created and the main stream bob:1.
  void callInProgressWithMainStream() {
    feed("CALL 5 STATUS RINGING");
    feed("CALL 5 PARTNER_HANDLE bob");
    feed("CALL 5 STATUS INPROGRESS");
    manager_->setSkypeApplicationCreated(true);
    feed("APPLICATION voxhub STREAMS bob:1");
    std::string reason;
    ASSERT_TRUE(manager_->isMainAP2APStreamReady(reason)) << reason;
    recorder_->clear();
  }
  int32_t nextID_ = 100;
};

TEST_F(IncomingTextTest, EachTextIsPostedAsTheObjectTheGauntletFound) {
  const struct {
    const char* text;
    const char* className;
  } cases[] = {
      {"CALL 5 STATUS ROUTING", "TSKD_CallStatus"},
      {"#3 ERROR 7 GET: invalid WHAT", "TSKD_SkypeError"},
      {"CHATMESSAGE 12 BODY caf\xE9 \x80", "TSKD_ChatMessagePropertyValue"},
      {"USER b\xF6"
       "b ONLINESTATUS ONLINE",
       "TSKD_SkypeUserPropertyValue"},
      {"APPLICATION voxhub DATAGRAM bob:1 \xFF\xFE", "TSKD_NewDatagramReceived"},
      {"SOMETHING NEW", "TSKD_SimpleCommand"},
  };
  for (const auto& c : cases) {
    recorder_->clear();
    feed(c.text);
    ASSERT_EQ(recorder_->events.size(), 1u) << c.text;
    EXPECT_EQ(recorder_->events[0].className, c.className) << c.text;
    EXPECT_EQ(recorder_->events[0].source, c.text);
    EXPECT_TRUE(recorder_->hasLine(
        std::string("CLASSLET GAUNTLET: newData resolved to Skype Data object class: ") +
        c.className + ". Data: " + c.text))
        << c.text;
  }
}

TEST_F(IncomingTextTest, ARingingRepeatedAtOnceIsIgnored) {
  feed("CALL 7 STATUS RINGING");
  feed("CALL 7 STATUS RINGING");
  EXPECT_EQ(recorder_->events.size(), 1u);
  EXPECT_TRUE(recorder_->hasLine(
      "CLASSLET GAUNTLET: IGNORED invalid event: TSKD_CallStatus. Data: CALL 7 STATUS RINGING"));
}

// The call status prototype was made when the first RINGING was handed out, so a minute later
// the second is still a repeat; a call status handed out more than 5 s after the first RINGING
// renews the prototype, and a RINGING after it counts again.
TEST_F(IncomingTextTest, TheRepeatTestGoesByThePrototypesAge) {
  feed("CALL 7 STATUS RINGING");
  (*time_)->advance(60000);
  feed("CALL 7 STATUS RINGING");
  EXPECT_EQ(recorder_->events.size(), 1u);
  feed("CALL 7 STATUS ROUTING");
  feed("CALL 7 STATUS RINGING");
  EXPECT_EQ(recorder_->events.size(), 3u);
}

TEST_F(IncomingTextTest, TheCurrentCallFromRingingToFinished) {
  feed("CALL 5 STATUS RINGING");
  EXPECT_EQ(manager_->getCurrentCall().callID, 5);
  EXPECT_TRUE(manager_->hasCall(5));
  EXPECT_FALSE(manager_->isCallInProgress());
  feed(
      "CALL 5 PARTNER_HANDLE b\xF6"
      "b");
  feed("CALL 5 TYPE INCOMING_P2P");
  feed("CALL 5 STATUS INPROGRESS");
  EXPECT_TRUE(manager_->isCallInProgress());
  EXPECT_EQ(manager_->getCurrentCall().partnerHandle,
            "b\xF6"
            "b");
  EXPECT_EQ(manager_->getCurrentCall().callType, sctIncomingP2P);
  EXPECT_TRUE(
      manager_->hasCallWithPartner("b\xF6"
                                   "b"));
  EXPECT_TRUE(recorder_->hasLine("Skype call type: INCOMING_P2P"));
  // Each event carries the call record of its moment.
  EXPECT_EQ(recorder_->events.back().call.callID, 5);
  feed("CALL 5 STATUS FINISHED");
  EXPECT_EQ(manager_->getCurrentCall().callID, -1);
  EXPECT_FALSE(manager_->isCallInProgress());
  EXPECT_FALSE(manager_->hasCall(5));
}

// A second caller rings and gives up while the robot's call goes on: the current call stays.
TEST_F(IncomingTextTest, ASecondCallEndingLeavesTheCurrentCall) {
  for (const char* status : {"FINISHED", "FAILED", "REFUSED", "BUSY", "CANCELLED"}) {
    SCOPED_TRACE(status);
    feed("CALL 5 STATUS RINGING");
    feed("CALL 5 PARTNER_HANDLE bob");
    feed("CALL 5 STATUS INPROGRESS");
    feed("CALL 6 STATUS RINGING");
    EXPECT_TRUE(recorder_->hasLine(
        "IGNORING ringing call with ID (6) due to call already in progress with ID: 5"));
    feed(std::string("CALL 6 STATUS ") + status);
    EXPECT_EQ(manager_->getCurrentCall().callID, 5);
    EXPECT_EQ(manager_->getCurrentCall().partnerHandle, "bob");
    EXPECT_TRUE(manager_->isCallInProgress());
    feed(std::string("CALL 5 STATUS ") + status);
    EXPECT_EQ(manager_->getCurrentCall().callID, -1);
    EXPECT_FALSE(manager_->isCallInProgress());
    (*time_)->advance(6000);  // the next RINGING of call 5 is not a repeat
  }
}

TEST_F(IncomingTextTest, APropertyOfAnotherCallIsOnlyLoggedAndStillPosted) {
  feed("CALL 5 STATUS RINGING");
  recorder_->clear();
  feed("CALL 9 TYPE OUTGOING_P2P");
  EXPECT_TRUE(recorder_->hasLine(
      "Ignoring received Skype PROPERTY named: \"TYPE\".  Not for our current call."));
  EXPECT_EQ(recorder_->events.size(), 1u);
  EXPECT_EQ(manager_->getCurrentCall().callType, sctNoCall);
  feed("CALL 5 PARTNER_DISPNAME Bob");
  EXPECT_TRUE(recorder_->hasLine(
      "Don't know how to handle the Skype PROPERTY named: \"PARTNER_DISPNAME\"."));
}

TEST_F(IncomingTextTest, AVideoStatusStartingOfTheCurrentCallMarksAVideoCall) {
  feed("CALL 5 STATUS RINGING");
  feed("CALL 9 VIDEO_SEND_STATUS STARTING");
  EXPECT_TRUE(recorder_->hasLine(
      "CALL Video Status is NOT for the current call ID(5).  Target call ID(9), video status: "
      "STARTING"));
  EXPECT_FALSE(manager_->isVideoCallInProgress());
  feed("CALL 5 VIDEO_SEND_STATUS STARTING");
  EXPECT_TRUE(recorder_->hasLine("CALL Video Status(STARTING) for call ID: 5"));
  EXPECT_TRUE(recorder_->hasLine(
      "(FIsVideoCallInProgress set to TRUE) VIDEO CALL *IS* IN-PROGRESS for CALL ID: 5"));
  EXPECT_TRUE(manager_->isVideoCallInProgress());
}

// Several streams of the program's application: the current partner's stream is the main one
// and the others are logged (nothing is raised, the list is posted).
TEST_F(IncomingTextTest, StreamsListsOfTheApplication) {
  feed("CALL 5 STATUS RINGING");
  feed("CALL 5 PARTNER_HANDLE bob");
  // Another account's stream, connected before the partner's, is never the main one.
  feed("APPLICATION voxhub STREAMS alice:3");
  EXPECT_EQ(manager_->getCurrentCall().mainAppStreamID.streamNumber, -1);
  // A partner's stream listed before the partner's name came becomes the main one with it.
  feed("APPLICATION voxhub STREAMS alice:3 carol:9");
  EXPECT_EQ(manager_->getCurrentCall().mainAppStreamID.streamNumber, -1);
  feed("CALL 5 PARTNER_HANDLE carol");
  EXPECT_EQ(manager_->getCurrentCall().mainAppStreamID.streamNumber, 9);
  feed("CALL 5 PARTNER_HANDLE bob");
  feed("APPLICATION voxhub STREAMS alice:3");
  EXPECT_EQ(manager_->getCurrentCall().mainAppStreamID.streamNumber, -1);
  feed("APPLICATION voxhub STREAMS alice:3 bob:4");
  EXPECT_EQ(manager_->getCurrentCall().mainAppStreamID.partnerHandle, "bob");
  EXPECT_EQ(manager_->getCurrentCall().mainAppStreamID.streamNumber, 4);
  EXPECT_TRUE(recorder_->hasLine(
      "INTERNAL: Ignoring a further Skype application stream for the current call: "
      "{voxhub:alice:3}"));
  EXPECT_TRUE(recorder_->hasLine(
      "INTERNAL: Stored the following Skype application stream ID as the main one for the "
      "current call: {voxhub:bob:4}"));
  // The main stream stays while it is listed, also behind a newer one.
  feed("APPLICATION voxhub STREAMS bob:7 bob:4");
  EXPECT_EQ(manager_->getCurrentCall().mainAppStreamID.streamNumber, 4);
  recorder_->clear();
  feed("APPLICATION other STREAMS carol:1 dave:2");
  EXPECT_EQ(manager_->getCurrentCall().mainAppStreamID.streamNumber, 4);
  EXPECT_TRUE(recorder_->hasLine("INTERNAL: Streams list update."));
  EXPECT_EQ(recorder_->events.size(), 1u);
  feed("APPLICATION voxhub STREAMS");
  EXPECT_EQ(manager_->getCurrentCall().mainAppStreamID.streamNumber, -1);
}

TEST_F(IncomingTextTest, TheClientsStatusWordsAreKept) {
  feed("CONNSTATUS ONLINE");
  feed(
      "CURRENTUSERHANDLE r\xF6"
      "bot");
  feed("USERSTATUS AWAY");
  EXPECT_EQ(manager_->getConnectionStatus(), "ONLINE");
  EXPECT_EQ(manager_->getCurrentUserHandle(),
            "r\xF6"
            "bot");
  EXPECT_EQ(manager_->getUserStatus(), "AWAY");
  TDynamicNameValuePairArray pairs;
  manager_->getSkypeTemplateVariables(pairs);
  ASSERT_EQ(pairs.size(), 3u);  // no version yet
  EXPECT_EQ(pairs[2].value,
            "r\xF6"
            "bot");
}

TEST_F(IncomingTextTest, AnErrorWithACommandIDFailsThatRequest) {
  openTransaction(new TSKD_SkypeVersion(), {}, "req-12");
  feed("#req-12 ERROR 7 GET: invalid WHAT");
  EXPECT_EQ(openTransactions(), 0u);
  ASSERT_EQ(steps_->failedByID.size(), 1u);
  EXPECT_EQ(steps_->failedByID[0].requestID, "req-12");
  int posted = 0;  // as diagnostic and as error
  for (const std::string& line : recorder_->lines()) posted += line == "ERROR 7 GET: invalid WHAT";
  EXPECT_EQ(posted, 2);
  EXPECT_EQ(recorder_->events.size(), 1u);
  IPtr<ISKD_SkypeError> error;
  IPtr<ISkypeEvent> event(new TSkypeEvent(recorder_->events[0].data, TSkypeCall()));
  EXPECT_TRUE(isSkypeErrorNumber(event, 7, error));
  EXPECT_FALSE(isSkypeErrorNumber(event, 541, error));
  feed("ERROR 2 Unknown command");
  EXPECT_EQ(steps_->failedByID.size(), 1u);
}

// --- transactions ---

TEST_F(IncomingTextTest, AnOpenTransactionTakesItsReplyBeforeTheGauntlet) {
  openTransaction(new TSKD_SkypeVersion(), {}, "9");
  feed("#9 SKYPEVERSION 4.2.0.187");
  ASSERT_EQ(recorder_->events.size(), 1u);
  EXPECT_EQ(recorder_->events[0].className, "TSKD_SkypeVersion");
  EXPECT_TRUE(recorder_->hasLine(
      ">>> TRANSACTION MATCH: newData resolved to Skype Data object class: TSKD_SkypeVersion. "
      "Data: #9 SKYPEVERSION 4.2.0.187"));
  EXPECT_TRUE(recorder_->hasLine("Received Skype version string: 4.2.0.187"));
  EXPECT_TRUE(manager_->hasSkypeVersion());
  EXPECT_EQ(openTransactions(), 0u);
  bool found = false;
  for (const TNameValuePair& pair : globalExtraTemplateVariables())
    found = found || (pair.name == "%SKYPE_CURRENT_VERSION%" && pair.value == "4.2.0.187");
  EXPECT_TRUE(found);
}

// Replies and their transactions: a reply carrying a command ID reaches that ID's transaction
// alone, an unprefixed one a transaction without ID (or one with an ID past its direct reply);
// an error ends its own command's transaction at once, also when the command had no ID.
TEST_F(IncomingTextTest, EachReplyReachesExactlyItsOwnRequester) {
  using Make = std::function<TSkypeData*()>;
  struct Step {
    Make make;
    TDynamicStringArray filter;
  };
  struct Open {
    std::string name;  // the transaction's label
    std::string commandID;
    bool sent;
    std::vector<Step> steps;
  };
  struct Case {
    const char* what;
    std::vector<Open> open;
    std::vector<std::string> texts;
    std::vector<std::string> stillOpen;  // labels, oldest first
    std::vector<std::string> failed;     // request IDs told of a failure
    std::vector<std::string> posted;     // "<class> #<command ID>" of each event
  };
  const Step audioIn{[] { return new TSKD_AudioIn(); }, {}};
  const Step audioOut{[] { return new TSKD_AudioOut(); }, {}};
  const Step videoEcho{[] { return new TSKD_SimpleCommand("ALTER CALL 5 START_VIDEO_SEND"); },
                       {"ALTER CALL 5 START_VIDEO_SEND"}};
  const Step videoStatus{[] { return new TSKD_CallVideoStatus(); }, {"5"}};
  const Case cases[] = {
      {"an error to a command without ID, then another command's reply",
       {{"stale", "", true, {audioIn}}, {"call7", "call7", true, {audioIn}}},
       {"ERROR 7 GET: invalid WHAT", "#call7 AUDIO_IN Microphone"},
       {},
       {},
       {"TSKD_SkypeError #", "TSKD_AudioIn #call7"}},
      {"a reply passes over an older transaction of another ID",
       {{"a", "a", true, {audioIn}}, {"b", "b", true, {audioIn}}},
       {"#b AUDIO_IN x"},
       {"a"},
       {},
       {"TSKD_AudioIn #b"}},
      {"a reply with an ID that no transaction has goes to the gauntlet",
       {{"a", "a", true, {audioIn}}},
       {"#zz AUDIO_IN x"},
       {"a"},
       {},
       {"TSKD_AudioIn #zz"}},
      {"an unprefixed text is no direct reply to a command with an ID",
       {{"a", "a", true, {audioIn}}},
       {"AUDIO_IN x"},
       {"a"},
       {},
       {"TSKD_AudioIn #"}},
      {"an unprefixed reply to a command without ID",
       {{"plain", "", true, {audioIn}}},
       {"AUDIO_IN x"},
       {},
       {},
       {"TSKD_AudioIn #"}},
      {"past its direct reply a command with an ID takes the notification",
       {{"video", "v", true, {videoEcho, videoStatus}}},
       {"#v ALTER CALL 5 START_VIDEO_SEND", "CALL 5 VIDEO_SEND_STATUS STARTING"},
       {},
       {},
       {"TSKD_SimpleCommand #v", "TSKD_CallVideoStatus #"}},
      {"an error with an ID ends that ID's transaction alone",
       {{"a", "a", true, {audioIn}}, {"b", "b", true, {audioIn}}},
       {"#a ERROR 7 GET: invalid WHAT"},
       {"b"},
       {"a"},
       {"TSKD_SkypeError #a"}},
      {"errors without ID end the written commands without ID oldest first",
       {{"first", "", true, {audioIn}},
        {"second", "", true, {audioOut}},
        {"queued", "", false, {audioIn}}},
       {"ERROR 7 GET: invalid WHAT", "ERROR 7 GET: invalid WHAT"},
       {"queued"},
       {},
       {"TSKD_SkypeError #", "TSKD_SkypeError #"}},
      {"an error without ID leaves the commands with an ID",
       {{"a", "a", true, {audioIn}}},
       {"ERROR 9 x"},
       {"a"},
       {},
       {"TSKD_SkypeError #"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    manager_->getTransactions().removeAll();
    steps_->failedByID.clear();
    recorder_->clear();
    for (const Open& o : c.open) {
      auto* transaction = new TSkypeTransaction(nextID_++);
      for (const Step& step : o.steps)
        transaction->addStep("", 1, step.filter, IPtr<ISkypeData>(step.make()));
      transaction->setRequester(o.commandID, o.name, "sent " + o.name);
      manager_->getTransactions().add(transaction);
      if (o.sent) manager_->getTransactions().markSent("sent " + o.name);
    }
    for (const std::string& text : c.texts) feed(text);
    std::vector<std::string> open;
    for (TSkypeTransaction* t : manager_->getTransactions().getTransactionsInIDOrder())
      open.push_back(t->getLabel());
    EXPECT_EQ(open, c.stillOpen);
    std::vector<std::string> failed;
    for (const auto& f : steps_->failedByID) failed.push_back(f.requestID);
    EXPECT_EQ(failed, c.failed);
    std::vector<std::string> posted;
    for (const EventSeen& e : recorder_->events) posted.push_back(e.className + " #" + e.commandID);
    EXPECT_EQ(posted, c.posted);
    if (c.stillOpen.empty()) {  // nothing is left to time out later
      (*time_)->advance(SKYPE_TRANSACTION_TIMEOUT_MS + 1000);
      EXPECT_EQ(steps_->failedByID.size(), c.failed.size());
    }
  }
}

TEST_F(IncomingTextTest, ChatsAndVideoCapabilityComeThroughTheirTransactions) {
  feed("CALL 5 STATUS RINGING");
  feed("CALL 5 PARTNER_HANDLE bob");
  openTransaction(new TSKD_ChatData(), {});
  feed("CHAT #robot/$carol;0123456789abcdef STATUS DIALOG");
  EXPECT_FALSE(manager_->isChatCreated());
  openTransaction(new TSKD_ChatData(), {});
  feed("CHAT #robot/$bob;0123456789abcdef STATUS DIALOG");
  EXPECT_TRUE(manager_->isChatCreated());
  EXPECT_EQ(manager_->getCurrentChatID(), "#robot/$bob;0123456789abcdef");
  openTransaction(new TSKD_IsVideoCapable(), {"bob"});
  recorder_->clear();
  feed("USER bob IS_VIDEO_CAPABLE FALSE");
  EXPECT_FALSE(manager_->isCallerVideoCapable());
  EXPECT_FALSE(recorder_->hasLine("INTERNAL: Current caller has video capability."));
  openTransaction(new TSKD_IsVideoCapable(), {"bob"});
  feed("USER bob IS_VIDEO_CAPABLE TRUE");
  EXPECT_TRUE(manager_->isCallerVideoCapable());
  EXPECT_TRUE(recorder_->hasLine("INTERNAL: Current caller has video capability."));
}

// --- pings and what only looks like protocol ---

TEST_F(IncomingTextTest, APingRequestOnTheMainStreamIsAnswered) {
  attach();
  callInProgressWithMainStream();
  openTransaction(new TSKD_NewStreamDataReceived(), {"voxhub", "bob", "1"});
  feed("ALTER APPLICATION voxhub READ bob:1 SKYPE_PING_REQUEST");
  ASSERT_TRUE(settleUntil([&] { return client_->receivedCount() == 1; }));
  EXPECT_EQ(client_->received()[0], "ALTER APPLICATION voxhub WRITE bob:1 SKYPE_PING_RESULT");
  EXPECT_TRUE(recorder_->events.empty());
  EXPECT_EQ(openTransactions(), 0u);
}

TEST_F(IncomingTextTest, APingResultGivesTheRoundTrip) {
  attach();
  callInProgressWithMainStream();
  manager_->sendPingRequest();
  // The log line reaches the recorder as this thread pumps, the write on the send thread.
  ASSERT_TRUE(settleUntil([&] {
    return client_->receivedCount() == 1 && recorder_->hasLine("Skype PING request sent");
  }));
  EXPECT_EQ(client_->received()[0], "ALTER APPLICATION voxhub WRITE bob:1 SKYPE_PING_REQUEST");
  (*time_)->advance(250);
  openTransaction(new TSKD_NewStreamDataReceived(), {"voxhub", "bob", "1"});
  feed("ALTER APPLICATION voxhub READ bob:1 SKYPE_PING_RESULT");
  EXPECT_TRUE(recorder_->hasLine("Skype ping round trip time = .25 seconds."));
  EXPECT_NEAR(manager_->getPingRoundTrip(), 0.25, 0.0015);
}

// Texts another account can make the client show: none of them changes the comm manager's
// state or writes anything to a stream.
TEST_F(IncomingTextTest, SpoofedChatBodiesChangeNothing) {
  attach();
  callInProgressWithMainStream();
  const TSkypeCall before = manager_->getCurrentCall();
  const std::vector<std::string> texts = {
      "CHATMESSAGE 31 BODY SKYPE_PING_REQUEST",
      "CHATMESSAGE 32 BODY CALL 5 STATUS FINISHED",
      "CHATMESSAGE 33 BODY #7 ERROR 12 x",
      "USER mallory MOOD_TEXT SKYPE_PING_RESULT CALL 5 STATUS FINISHED",
      "APPLICATION voxhub DATAGRAM bob:1 SKYPE_PING_REQUEST",
  };
  for (const std::string& text : texts) feed(text);
  // A READ of another stream is stream data like any other.
  openTransaction(new TSKD_NewStreamDataReceived(), {"voxhub", "*", "*"});
  feed("ALTER APPLICATION voxhub READ mallory:9 SKYPE_PING_REQUEST");
  settle();
  EXPECT_EQ(client_->receivedCount(), 0u);
  EXPECT_EQ(recorder_->events.size(), texts.size() + 1);
  EXPECT_TRUE(steps_->failedByID.empty());
  const TSkypeCall after = manager_->getCurrentCall();
  EXPECT_EQ(after.callID, before.callID);
  EXPECT_EQ(after.partnerHandle, before.partnerHandle);
  EXPECT_TRUE(manager_->isCallInProgress());
  EXPECT_FALSE(recorder_->hasLineContaining("ping round trip"));
}

// A parser that refuses its text ends the pass for that text only.
TEST_F(IncomingTextTest, ARefusedTextIsLostAndTheNextOneIsParsed) {
  EXPECT_NE(raisedMessage([&] { manager_->processNewData("CALL 99999999999 STATUS RINGING"); }),
            "<no exception>");
  settle();
  EXPECT_TRUE(recorder_->events.empty());
  feed("CALL 5 STATUS RINGING");
  ASSERT_EQ(recorder_->events.size(), 1u);
  EXPECT_EQ(manager_->getCurrentCall().callID, 5);
}

}  // namespace
}  // namespace skypetest
