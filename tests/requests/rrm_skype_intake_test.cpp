// Skype intake of the result manager with a fake comm manager and connection collection: frames
// cut over READ notifications, datagrams, stream lists, data waiting, subscribers and opening an
// application stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "requests/support/rrm_manager_fixture.h"
#include "rtl/variant.h"
#include "transport/simple_results.h"

namespace {

using hubtest::pumpUntilIdle;

using rrmtest::FakeDatagramReceived;
using rrmtest::FakeSkypeEvent;
using rrmtest::FakeStreamDataAvailable;
using rrmtest::FakeStreamDataReceived;
using rrmtest::FakeStreamsListUpdate;
using rrmtest::skypeStream;

bool intakeContains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Adds one open Skype stream, pilot.one number 3, to the manager fixture. Steps made with
// streamStep wait on that stream, and postSkype plays the part of incoming Skype events.
class SkypeIntakeTest : public rrmtest::ManagerTest {
 protected:
  // The base set-up has to run first, since the fake collection used below comes from it. The
  // stream is added there so that it counts as open before any event arrives.
  void SetUp() override {
    ManagerTest::SetUp();
    stream = skypeStream("pilot.one", 3);
    skypeStreamIDToExtendedResourceID(stream, streamID);
    skype->last->addStream(stream);
  }
  // Takes over a freshly created object: the smart pointer holds it from the first line, so
  // callers pass a plain new expression. The loop is pumped before returning, so tests can check
  // the effects straight away.
  void postSkype(ISkypeData* data) {
    IPtr<ISkypeData> d(data);
    PostMessageWithUserDataIntf(manager->getWindowHandle(), WM_SKYPE_EVENT,
                                POSTED_WPARAM_INTERFACE,
                                IPtr<IPostMessageUserData>(new FakeSkypeEvent(d)));
    pumpUntilIdle();
  }
  IPtr<rqstest::TTestRequestStep> streamStep(const std::string& requestID, bool keepAlive = false) {
    auto a = stepArgs(requestID, streamID);
    a.keepAlive = keepAlive;
    return rqstest::newTestStep(a);
  }
  std::string resultFrame(const std::string& requestID) {
    TDynamicNameVariantPairArray pairs{{"x", Variant(1), {}}};
    return encodePipeMessage_simpleResult(cipher.get(), requestID, newSimpleResult(pairs));
  }

  TSkypeApplicationStreamIDRec stream;
  // The same stream as an extended resource ID, the form in which steps and connections refer to
  // it; it has to be derived again if the stream changes.
  TExtendedResourceID streamID;
};

// A chunk boundary has no meaning for the content: the manager must collect pieces until a frame
// is whole. The step is keep-alive because it receives three messages in all.
TEST_F(SkypeIntakeTest, AFrameCutOverThreeReadsGivesOneMessageAfterTheThird) {
  std::vector<IPtr<IPostMessageUserData>> got;
  auto step = streamStep("{SK-1}", true);
  step->onProcessResults = [&](rqstest::TTestRequestStep&, const IPtr<IPostMessageUserData>& r) {
    got.push_back(r);
  };
  const std::string frame = resultFrame("{SK-1}");
  const size_t third = frame.size() / 3;
  postSkype(new FakeStreamDataReceived(stream, frame.substr(0, third)));
  postSkype(new FakeStreamDataReceived(stream, frame.substr(third, third)));
  EXPECT_TRUE(got.empty());
  // The last piece runs to the end of the frame and so takes the remainder of the division: 100
  // characters would be cut into 33, 33 and 34.
  postSkype(new FakeStreamDataReceived(stream, frame.substr(2 * third)));
  ASSERT_EQ(got.size(), 1u);
  IPtr<INewPipeMessageFromDataLink> message;
  ASSERT_TRUE(Supports(got[0], message));
  TExtendedResourceID from;
  message->getExtendedResourceID(from);
  EXPECT_EQ(from.resourceID, streamID.resourceID);

  // Two frames in one chunk give two messages, in order.
  postSkype(new FakeStreamDataReceived(stream, frame + frame));
  EXPECT_EQ(got.size(), 3u);
  EXPECT_TRUE(intakeContains(
      mainLog(), "(WMSkypeEvent) Received Skype Data object of class: TSKD_NewStreamDataReceived"));
}

// The datagram text gives the class name, the request ID in brackets, a colon and then name=value.
// The manager turns it into the same kind of message a frame gives, so the step decodes it in the
// usual way.
TEST_F(SkypeIntakeTest, ADatagramReachesItsStepAsASimpleResultWithAnIntegerValue) {
  IPtr<ISimpleResult> received;
  auto step = streamStep("ABC");
  step->onProcessResults = [&](rqstest::TTestRequestStep&, const IPtr<IPostMessageUserData>& r) {
    IPtr<INewPipeMessageFromDataLink> message;
    ASSERT_TRUE(Supports(r, message));
    // Kept outside the step, which is plain and is deleted once it has taken this result.
    received = decodePipeMessage_simpleResult(cipher.get(), message);
  };
  postSkype(new FakeDatagramReceived(stream, cipher->EncodeString("TSimpleResult_basic(ABC):x=1")));
  ASSERT_TRUE(received);
  EXPECT_EQ(received->getObjectInstance()->ClassName(), "TSimpleResult_basic");
  Variant x;
  received->getVariable("x", x);
  // The value travels as the text "1" but must arrive as an integer, not as a string.
  EXPECT_EQ(x.VType(), varInteger);
  EXPECT_EQ(x.AsInteger(), 1);
  EXPECT_FALSE(listed("ABC"));
  EXPECT_TRUE(skype->last->sent.empty());
}

TEST_F(SkypeIntakeTest, AMalformedDatagramIsAnsweredAndTheStreamDisconnected) {
  // Only the colon after the bracket is missing compared with the valid datagram above.
  postSkype(new FakeDatagramReceived(stream, cipher->EncodeString("TSimpleResult_basic(ABC)x=1")));
  const auto& sent = skype->last->sent;
  // The order matters: the error goes out first, then the disconnection, so the peer can still
  // learn the reason.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].kind, "error");
  EXPECT_TRUE(sent[0].closeConnection);
  EXPECT_EQ(sent[0].to.resourceID, streamID.resourceID);
  EXPECT_EQ(sent[0].logText,
            "(parseDatagramToSummary) Unable to parse incoming data gram from Skype.");
  IPtr<IPipeMessageHeaderHelper> header;
  std::string body;
  ASSERT_TRUE(decodePipeMessage_headerfields(cipher.get(), sent[0].frame, header, body));
  IPtr<IPipeMessageErrorObject> error;
  std::string errorText;
  IPtr<IPipeMessageHeaderHelper> failed;
  ASSERT_TRUE(decodeNewPipeMessageHeader(cipher.get(), header, body, error, errorText, failed));
  std::string text;
  error->getErrorMessage(text);
  EXPECT_TRUE(intakeContains(
      text, "(parseDatagramToSummary) Unable to parse incoming data gram from Skype."));
  ASSERT_TRUE(failed);
  // Parsing failed before a request ID was known, so the header carries this fixed text in its
  // place.
  EXPECT_EQ(failed->getPipeRequestID(), "(not parsed yet)");
  EXPECT_EQ(sent[1].kind, "disconnect");
  EXPECT_TRUE(loopErrors.empty());
}

TEST_F(SkypeIntakeTest, AStreamThatLeavesTheListEndsItsConnection) {
  std::vector<std::string> finished;
  TRRMEvents events(nullptr);
  events.OnConnectionFinished = [&](const TExtendedResourceID& id) {
    finished.push_back(id.resourceID);
  };
  manager->setRRMEvents(&events);
  auto step = streamStep("{SK-GONE}", true);
  const TSkypeApplicationStreamIDRec other = skypeStream("pilot.two", 1);
  // The new list names only pilot.two. Pilot.one is missing from it, so its connection ends and
  // its keep-alive step goes; pilot.two is new and becomes an open stream.
  postSkype(new FakeStreamsListUpdate({other}));
  EXPECT_EQ(finished, std::vector<std::string>{streamID.resourceID});
  EXPECT_FALSE(listed("{SK-GONE}"));
  std::vector<TSkypeApplicationStreamIDRec> open;
  manager->getAppStreamIDsForPartnerHandle("pilot.two", open);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].streamNumber, 1);
  manager->setRRMEvents(nullptr);
}

TEST_F(SkypeIntakeTest, WaitingDataIsReadThroughTheCommManager) {
  postSkype(new FakeStreamDataAvailable({}));
  EXPECT_TRUE(skype->commManager->commands.empty());
  // One READ command goes out per stream, in list order, written as handle:number. Only pilot.one
  // was added in SetUp, so a stream need not be known beforehand to be read.
  postSkype(new FakeStreamDataAvailable({stream, skypeStream("pilot.two", 4)}));
  EXPECT_EQ(skype->commManager->commands,
            (std::vector<std::string>{"ALTER APPLICATION voxhub READ pilot.one:3",
                                      "ALTER APPLICATION voxhub READ pilot.two:4"}));
}

TEST_F(SkypeIntakeTest, SubscribersGetEveryEventFirstAndVanishedOnesAreDropped) {
  auto step = streamStep("{SUB-1}", true);
  manager->subscribeToSkypeEvents("{SUB-1}");
  // Subscribing twice must not deliver twice: the step gets one event from the list update below.
  manager->subscribeToSkypeEvents("{SUB-1}");
  // No step has this ID. Subscribing is accepted all the same, and the entry is dropped when the
  // first event finds nobody there.
  manager->subscribeToSkypeEvents("{SUB-GONE}");
  postSkype(new FakeStreamsListUpdate({stream}));
  EXPECT_EQ(step->events, std::vector<std::string>{"result TSkypeEvent"});
  EXPECT_TRUE(manager->isSubscribedToSkypeEvents("{SUB-1}"));
  EXPECT_FALSE(manager->isSubscribedToSkypeEvents("{SUB-GONE}"));
  manager->unsubscribeFromSkypeEvents("{SUB-1}");
  // Unsubscribing an ID that was never subscribed does nothing and raises nothing.
  manager->unsubscribeFromSkypeEvents("{NEVER}");
  postSkype(new FakeStreamsListUpdate({stream}));
  EXPECT_EQ(step->events.size(), 1u);
}

// A subscribed step that is deleted leaves the subscribers with it: the next Skype event finds no
// gone step to report.
TEST_F(SkypeIntakeTest, ADeletedStepHearsNoMoreSkypeEvents) {
  auto step = streamStep("{SUB-DONE}");
  manager->subscribeToSkypeEvents("{SUB-DONE}");
  manager->deleteRequestStepWithMaintenance("{SUB-DONE}");
  EXPECT_FALSE(manager->isSubscribedToSkypeEvents("{SUB-DONE}"));
  // Taken after the deletion, which may add events of its own, so the comparison covers only what
  // the Skype event brings.
  const std::vector<std::string> beforeTheEvent = step->events;
  postSkype(new FakeStreamsListUpdate({stream}));
  EXPECT_EQ(step->events, beforeTheEvent);
  EXPECT_FALSE(intakeContains(mainLog(), "Unable to find a Request Step")) << mainLog();
}

TEST_F(SkypeIntakeTest, ConnectingToAnApplicationNeedsACallAndDefaultsToVoxhub) {
  EXPECT_EQ(raisedMessage([&] { manager->connectToSkypeApplication("pilot.one", ""); }),
            "(TframeRequestResultManager.connectToSkypeApplication) There is no active call with "
            "the partner handle: pilot.one");
  skype->commManager->activeCalls.insert("pilot.one");
  // A name of blanks counts as no name and becomes voxhub; " telemetry " is used without its
  // surrounding blanks.
  manager->connectToSkypeApplication("pilot.one", "  ");
  manager->connectToSkypeApplication("pilot.one", " telemetry ");
  EXPECT_EQ(skype->commManager->commands,
            (std::vector<std::string>{"ALTER APPLICATION voxhub CONNECT pilot.one",
                                      "ALTER APPLICATION telemetry CONNECT pilot.one"}));
  ASSERT_EQ(skype->commManager->commandRequestIDs.size(), 2u);
  // 32 hex digits, 4 hyphens and 2 braces make 38 characters.
  EXPECT_EQ(skype->commManager->commandRequestIDs[0].size(), 38u);  // a new GUID text
  EXPECT_NE(skype->commManager->commandRequestIDs[0], skype->commManager->commandRequestIDs[1]);

  // The call with pilot.one was active a moment ago, so the error below can come only from the
  // missing manager object.
  skype->dropCommManager();
  EXPECT_EQ(raisedMessage([&] { manager->connectToSkypeApplication("pilot.one", ""); }),
            "(getGlobalSkypeCommManager) The global Skype Communications Manager object is not "
            "assigned.  Did you add a Skype frame to the application?");
}

// The object is valid user data but no Skype event. The handler raises inside the message loop, so
// the text is found in loopErrors.
TEST_F(SkypeIntakeTest, AnEventThatIsNoSkypeEventIsRefused) {
  PostMessageWithUserDataIntf(manager->getWindowHandle(), WM_SKYPE_EVENT,
                              POSTED_WPARAM_INTERFACE,
                              IPtr<IPostMessageUserData>(new TPostMessageUserData("not skype")));
  pumpUntilIdle();
  EXPECT_EQ(loopErrors, std::vector<std::string>{
                            "(TframeRequestResultManager.WMSkypeEvent) Interface reference passed "
                            "to us does not support ISkypeEvent."});
}

}  // namespace
