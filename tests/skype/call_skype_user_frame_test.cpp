// The frame that calls a remote server: the LED of each call status, the call monitor that
// follows its own call only, and call attempts against the client stand-in in its own process
// (a virtual partner, or a second account whose program end is a raw window): the call up and
// its "voxhub" stream connected, a refused or busy call, a second attempt while one runs, and
// an attempt nobody answers.
#include "skype/call_skype_user_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/messaging/window_messages.h"
#include "skype/skype_transactions.h"
#include "skype/support/call_frames_fixture.h"

namespace skypetest {
namespace {

struct LedState {
  bool blinking;
  int32_t color;
  int32_t speed;
};

LedState ledOf(TframeCallSkypeUser& frame) {
  return {frame.frameLEDWithStatus1->isBlinking(), frame.frameLEDWithStatus1->getLEDColor(),
          frame.frameLEDWithStatus1->getBlinkSpeed()};
}

bool startsWith(const std::string& text, const std::string& head) {
  return text.rfind(head, 0) == 0;
}

bool operator==(const LedState& a, const LedState& b) {
  return a.blinking == b.blinking && a.color == b.color && a.speed == b.speed;
}

std::ostream& operator<<(std::ostream& os, const LedState& s) {
  return os << "{blinking " << s.blinking << ", colour " << s.color << ", speed " << s.speed << "}";
}

// --- the frame alone ---

class CallFrameAlone : public ::testing::Test {
 protected:
  hubtest::VirtualTime time_;
  TframeCallSkypeUser* frame_ = new TframeCallSkypeUser(nullptr);
  void TearDown() override { frame_->Free(); }
};

TEST_F(CallFrameAlone, EachStatusShowsItsLedAndOthersLeaveItAsItWas) {
  const struct {
    const char* status;
    LedState led;
  } cases[] = {
      {"FAILED", {true, 1, 0}},    {"REFUSED", {true, 1, 0}},    {"BUSY", {true, 1, 0}},
      {"CANCELLED", {true, 1, 0}}, {"FINISHED", {false, 3, 2}},  {"ROUTING", {true, 4, 2}},
      {"RINGING", {true, 2, 1}},   {"INPROGRESS", {true, 0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    frame_->resetStatusLED();
    frame_->showCallStatus(c.status);
    EXPECT_EQ(frame_->frameLEDWithStatus1->getStatusText(), c.status);
    EXPECT_EQ(ledOf(*frame_), c.led);
    // A status outside the table changes the text only.
    frame_->showCallStatus("UNPLACED");
    EXPECT_EQ(frame_->frameLEDWithStatus1->getStatusText(), "UNPLACED");
    EXPECT_EQ(ledOf(*frame_), c.led);
  }
  // Clear: steady green, no text.
  frame_->cmdClear->Click();
  EXPECT_EQ(frame_->frameLEDWithStatus1->getStatusText(), "");
  EXPECT_FALSE(frame_->frameLEDWithStatus1->isBlinking());
  EXPECT_EQ(frame_->frameLEDWithStatus1->getLEDColor(), 3);
}

TEST_F(CallFrameAlone, DesignStartUpAndCallIDs) {
  EXPECT_EQ(frame_->cmdClear->Caption(), "Clear");
  EXPECT_EQ(frame_->cmdClear->Hint(), "Press the button to clear the current status and LED");
  EXPECT_EQ(frame_->rqsSkypeCallMsgMonitor->vsi_Description,
            "Looks for Skype call status messages for the call id we are monitoring");
  EXPECT_EQ(frame_->statemCallSkypeUser->vsi_Description, "Makes an outgoing Skype call");
  // The run is limited: its steps' limits add up to at most two minutes.
  int32_t sum = 0;
  for (int32_t i = 0; i < frame_->statemCallSkypeUser->getStepCount(); ++i) {
    EXPECT_GT(frame_->statemCallSkypeUser->getStep(i)->timeoutSeconds, 0) << i;
    sum += frame_->statemCallSkypeUser->getStep(i)->timeoutSeconds;
  }
  EXPECT_EQ(frame_->statemCallSkypeUser->vsi_TimeOutSeconds, sum);
  EXPECT_LE(sum, 120);

  EXPECT_FALSE(frame_->isStarted());
  frame_->Perform(WM_FRAMESTARTUP);
  EXPECT_TRUE(frame_->isStarted());

  for (int32_t bad : {0, -1, -100}) {
    EXPECT_EQ(raisedMessage([&] { frame_->setCallID(bad); }),
              "(TframeCallSkypeUser.setCallID) Invalid call ID: " + std::to_string(bad));
    EXPECT_EQ(frame_->monitoredCallID(), -1);
  }
  frame_->setCallID(7);
  EXPECT_EQ(frame_->monitoredCallID(), 7);
}

// --- against the stand-in ---

class CallFrame : public CallFramesTest {
 protected:
  void SetUp() override {
    CallFramesTest::SetUp();
    frame_ = new TframeCallSkypeUser(nullptr);
    frame_->SetName("frameCallSkypeUser1");
    frame_->Perform(WM_FRAMESTARTUP);
    recordRunEnds(frame_->statemCallSkypeUser, ends_);
  }
  void TearDown() override {
    frame_->Free();
    frame_ = nullptr;
    CallFramesTest::TearDown();
  }
  bool runEnded(size_t n = 1) {
    return waitFor([&] { return ends_.size() >= n; });
  }
  int32_t storedCallID() {
    return frame_->statemCallSkypeUser->getVariable(PARM_SKYPE_CALL_CALL_ID).AsInteger();
  }

  TframeCallSkypeUser* frame_ = nullptr;
  std::vector<RunEnd> ends_;
};

TEST_F(CallFrame, TheCallComesUpAndTheStreamsListOfItsStreamEndsTheRun) {
  startAlice();
  startBob({"--answer=auto"});
  frame_->callSkypeUser("bob");
  ASSERT_TRUE(runEnded());
  EXPECT_FALSE(ends_[0].failed) << ends_[0].error;
  EXPECT_TRUE(frame_->isMonitorStarted());
  EXPECT_GT(frame_->monitoredCallID(), 0);
  EXPECT_EQ(frame_->monitoredCallID(), storedCallID());
  // One stream for the pair; bob's program saw it too.
  const std::vector<std::string> lists = streamsLists();
  ASSERT_FALSE(lists.empty());
  for (const std::string& list : lists) EXPECT_EQ(list, "APPLICATION voxhub STREAMS bob:1");
  EXPECT_NE(bobProgram_->waitTextStarting(bob_->apiWindow(), "APPLICATION voxhub STREAMS alice:1"),
            "");
  EXPECT_NE(bobProgram_->waitTextStarting(bob_->apiWindow(),
                                          "CALL " + bobActiveCall() + " STATUS INPROGRESS"),
            "");
  // The monitor lives on: bob hanging up shows FINISHED.
  const std::string bobCall = bobActiveCall();
  ASSERT_EQ(bobProgram_->ask(bob_->apiWindow(), "SET CALL " + bobCall + " STATUS FINISHED"),
            "CALL " + bobCall + " STATUS FINISHED");
  EXPECT_TRUE(waitFor([&] { return frame_->frameLEDWithStatus1->getStatusText() == "FINISHED"; }));
  EXPECT_EQ(ledOf(*frame_), (LedState{false, 3, 2}));
}

TEST_F(CallFrame, TheMonitorFollowsItsOwnCallOnly) {
  startAlice();
  addVirtualPartner("server.one");
  addVirtualPartner("intruder");
  // The CALL's own answer is held back while another call rings in: the status that comes
  // first is not this attempt's call.
  alice_->fault("delay-reply match=CALL ms=1500");
  frame_->callSkypeUser("server.one");
  const std::string intruder = alice_->command("PEER-CALL from=intruder");
  ASSERT_EQ(intruder.rfind("OK ", 0), 0u) << intruder;
  const int32_t intruderCall = std::stoi(intruder.substr(3));
  ASSERT_TRUE(runEnded());
  EXPECT_FALSE(ends_[0].failed) << ends_[0].error;
  EXPECT_NE(frame_->monitoredCallID(), intruderCall);
  EXPECT_EQ(frame_->monitoredCallID(), storedCallID());
  EXPECT_EQ(eventsWithSource("CALL " + std::to_string(intruderCall) + " STATUS RINGING"), 1u);

  // The monitored call answered: red, blinking every second.
  const std::string ours = std::to_string(frame_->monitoredCallID());
  ASSERT_EQ(alice_->command("PEER-ANSWER call=" + ours), "OK");
  ASSERT_TRUE(
      waitFor([&] { return frame_->frameLEDWithStatus1->getStatusText() == "INPROGRESS"; }));
  EXPECT_EQ(ledOf(*frame_), (LedState{true, 0, 2}));
  // The other call ending leaves the LED alone.
  ASSERT_EQ(alice_->command("PEER-HANGUP call=" + std::to_string(intruderCall)), "OK");
  ASSERT_TRUE(waitFor([&] {
    return eventsWithSource("CALL " + std::to_string(intruderCall) + " STATUS FINISHED") == 1;
  }));
  EXPECT_EQ(frame_->frameLEDWithStatus1->getStatusText(), "INPROGRESS");
  EXPECT_EQ(ledOf(*frame_), (LedState{true, 0, 2}));
}

TEST_F(CallFrame, ARefusedOrBusyCallFailsTheRunWithALogLineAndABlueLed) {
  startAlice();
  startBob({}, false);
  const struct {
    const char* answer;
    const char* status;
  } cases[] = {{"refuse", "REFUSED"}, {"busy", "BUSY"}};
  size_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ASSERT_EQ(bob_->command(std::string("SET answer=") + c.answer), "OK");
    frame_->callSkypeUser("bob");
    ASSERT_TRUE(runEnded(++n));
    const std::string text =
        std::string("Outgoing call attempt to bob failed with status: ") + c.status;
    EXPECT_TRUE(ends_.back().failed);
    EXPECT_TRUE(startsWith(ends_.back().error, text)) << ends_.back().error;
    EXPECT_TRUE(waitFor([&] { return hasLogLine(text); }));
    EXPECT_EQ(frame_->frameLEDWithStatus1->getStatusText(), c.status);
    EXPECT_EQ(ledOf(*frame_), (LedState{true, 1, 0}));
  }
}

TEST_F(CallFrame, CallingAgainFailsTheRunningAttemptAndStartsANewOne) {
  startAlice();
  startBob({}, false);  // rings and is not answered; its program has no "voxhub"
  addVirtualPartner("server.two");
  frame_->callSkypeUser("bob");
  ASSERT_TRUE(waitFor([&] { return frame_->monitoredCallID() > 0; }));
  const int32_t first = frame_->monitoredCallID();
  ASSERT_TRUE(ends_.empty());
  frame_->callSkypeUser("server.two");
  ASSERT_TRUE(runEnded(2));
  EXPECT_TRUE(ends_[0].failed);
  EXPECT_TRUE(startsWith(ends_[0].error,
                         "(TVSI_StateMachine.execute) User requested failure notification to make "
                         "way for a new request.  State machine name: statemCallSkypeUser"))
      << ends_[0].error;
  EXPECT_FALSE(ends_[1].failed) << ends_[1].error;
  EXPECT_EQ(frame_->calledHandle(), "server.two");
  EXPECT_NE(frame_->monitoredCallID(), first);
  // The first call still rings; its statuses no longer reach the LED.
  const std::string shown = frame_->frameLEDWithStatus1->getStatusText();
  const std::string bobCall = bobActiveCall();
  ASSERT_EQ(bobProgram_->ask(bob_->apiWindow(), "SET CALL " + bobCall + " STATUS FINISHED"),
            "CALL " + bobCall + " STATUS FINISHED");
  ASSERT_TRUE(waitFor(
      [&] { return eventsWithSource("CALL " + std::to_string(first) + " STATUS REFUSED") == 1; }));
  EXPECT_EQ(frame_->frameLEDWithStatus1->getStatusText(), shown);
}

TEST_F(CallFrame, AnAttemptNobodyAnswersEndsAtTheRunLimit) {
  startAlice();
  startBob({}, false);
  frame_->callSkypeUser("bob");
  ASSERT_TRUE(waitFor([&] { return frame_->stepConnectAP2AP->executionCount() > 0; }));
  // The client's replies to the step's commands are in before time moves on: a reply still on
  // its way when the clock jumps past the transactions' 30 s would fail the run early.
  ASSERT_TRUE(
      waitFor([&] { return manager_->getTransactions().getTransactionsInIDOrder().empty(); }));
  // Just short of the limit of the step that waits for the stream, nothing has ended.
  (*time_)->advance((CALL_SKYPE_USER_CONNECT_SECONDS - 1) * 1000);
  EXPECT_FALSE(waitFor([&] { return !ends_.empty(); }, 300)) << ends_[0].error;
  ASSERT_TRUE(waitWhileAdvancing([&] { return !ends_.empty(); }, 1000, 30));
  EXPECT_TRUE(ends_[0].failed);
  EXPECT_TRUE(ends_[0].isTimeOut) << ends_[0].error;
}

TEST_F(CallFrame, AnEmptyHandleFailsTheRun) {
  startAlice();
  frame_->callSkypeUser("  ");
  ASSERT_TRUE(runEnded());
  EXPECT_TRUE(ends_[0].failed);
  const std::string text =
      "(TframeCallSkypeUser.stepWaitForCallStatus) The remote server call name is empty.";
  EXPECT_NE(ends_[0].error.find(text), std::string::npos) << ends_[0].error;
  EXPECT_TRUE(waitFor([&] { return hasLogLineContaining(text); }));
}

}  // namespace
}  // namespace skypetest
