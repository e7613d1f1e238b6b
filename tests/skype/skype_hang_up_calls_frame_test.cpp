// The frame that hangs up a list of calls: its refusals, payloads the controller hands it that
// are not call IDs, and a batch over real calls against the client stand-in in its own process,
// where one ID is not an active call: the requester hears of that failure, the batch does not
// end as a success, and the pair's stream closes on both sides.
#include "skype/skype_hang_up_calls_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/window_messages.h"
#include "requests/global_skype_rrm.h"
#include "skype/call_skype_user_frame.h"
#include "skype/support/call_frames_fixture.h"

namespace skypetest {
namespace {

class HangUpCalls : public CallFramesTest {
 protected:
  void SetUp() override {
    CallFramesTest::SetUp();
    frame_ = new TframeSkypeHangUpCalls(nullptr);
    frame_->SetName("frameSkypeHangUpCalls1");
    frame_->Perform(WM_FRAMESTARTUP);
    frame_->smcHangUpCalls_->Perform(WM_FRAMESTARTUP);
    recordRunEnds(frame_->statemHangUpCalls_, ends_);
  }
  void TearDown() override {
    frame_->Free();
    frame_ = nullptr;
    CallFramesTest::TearDown();
  }
  // Calls the partner through a call frame of its own and waits until its stream is up.
  int32_t callAndConnect(const std::string& partner) {
    auto* caller = new TframeCallSkypeUser(nullptr);
    callers_.push_back(caller);
    std::vector<RunEnd>& ends = callerEnds_.emplace_back();
    recordRunEnds(caller->statemCallSkypeUser, ends);
    caller->callSkypeUser(partner);
    EXPECT_TRUE(waitFor([&] { return !ends.empty(); }));
    EXPECT_TRUE(!ends.empty() && !ends[0].failed);
    return caller->monitoredCallID();
  }
  void freeCallers() {
    for (TframeCallSkypeUser* caller : callers_) caller->Free();
    callers_.clear();
  }
  bool answered(size_t n) {
    return waitFor([&] { return requester_->answers.size() >= n; });
  }

  TframeSkypeHangUpCalls* frame_ = nullptr;
  std::vector<RunEnd> ends_;
  std::vector<TframeCallSkypeUser*> callers_;
  std::vector<std::vector<RunEnd>> callerEnds_;
};

TEST_F(HangUpCalls, RefusesAnEmptyListOrNoRequester) {
  EXPECT_EQ(raisedMessage([&] { frame_->hangUpCalls({}, requester_); }),
            "(TframeSkypeHangUpCalls.hangUpCalls) The call IDs array is empty.");
  EXPECT_EQ(raisedMessage([&] { frame_->hangUpCalls({100}, nullptr); }),
            "(TframeSkypeHangUpCalls.hangUpCalls) The tiny easy socket interface object is "
            "unassigned.");
  EXPECT_FALSE(frame_->requester());
  EXPECT_TRUE(frame_->isStarted());
  EXPECT_EQ(frame_->statemHangUpCalls_->vsi_TimeOutSeconds, HANG_UP_CALL_SECONDS);
}

TEST_F(HangUpCalls, APayloadThatIsNoCallIDFailsItsRunAndTheBatch) {
  startAlice();
  const std::string prefix = "(TframeSkypeHangUpCalls.stepHangUp_hangupcall_Execute) ";
  const struct {
    const char* name;
    std::string error;
  } cases[] = {
      {"12a", prefix + "The state machine controller's input parameter is not an integer (call "
                       "ID)."},
      {"\x80\xe9", prefix + "The state machine controller's input parameter is not an integer "
                            "(call ID)."},
      {"   ", prefix + "The state machine controller provided us with an empty input parameter."},
  };
  size_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // As a requester hands them over: hangUpCalls names each payload by a call ID, so the
    // batch is given to the controller here.
    TDynamicPostMessageUserDataIntfArray payloads{
        IPtr<IPostMessageUserData>(new TPostMessageUserData(c.name))};
    // The frame keeps the requester of hangUpCalls; a batch of one valid ID sets it first.
    if (n == 0) {
      frame_->hangUpCalls({1}, requester_);
      (*time_)->advance(0);
      ASSERT_TRUE(waitWhileAdvancing([&] { return requester_->answers.size() >= 2; }, 1000, 10));
      n = 2;
    }
    frame_->smcHangUpCalls_->addTodoSkype_batch(getGlobalSkypeRRM(), payloads, 0);
    ASSERT_TRUE(answered(n + 2));
    EXPECT_TRUE(requester_->answers[n].isError);
    EXPECT_EQ(requester_->answers[n].text.rfind(c.error, 0), 0u) << requester_->answers[n].text;
    EXPECT_TRUE(requester_->answers[n + 1].isError);
    n += 2;
  }
}

TEST_F(HangUpCalls, OneCallThatIsNotActiveFailsAndTheOthersAreHungUp) {
  startAlice();
  startBob({"--answer=auto"});
  addVirtualPartner("server.three");
  const int32_t bobCall = callAndConnect("bob");
  const int32_t serverCall = callAndConnect("server.three");
  ASSERT_GT(bobCall, 0);
  ASSERT_GT(serverCall, 0);
  freeCallers();
  const size_t listsBefore = streamsLists().size();
  const size_t bobListsBefore = bobTexts().size();
  const int32_t notActive = serverCall + 50;

  // The client never answers the END of the call that is not active: its run ends at its limit.
  alice_->fault("drop-reply match=SET%20CALL%20" + std::to_string(notActive));
  frame_->hangUpCalls({bobCall, notActive, serverCall}, requester_);
  ASSERT_TRUE(waitFor([&] {
    return eventsWithSource("CALL " + std::to_string(bobCall) + " STATUS FINISHED") > 0 &&
           frame_->callBeingHungUp() == notActive;
  }));
  (*time_)->advance((HANG_UP_CALL_SECONDS - 1) * 1000);
  EXPECT_FALSE(waitFor([&] { return !requester_->answers.empty(); }, 300));
  ASSERT_TRUE(waitWhileAdvancing([&] { return requester_->answers.size() >= 2; }, 1000,
                                 HANG_UP_CALL_SECONDS + 5));
  ASSERT_EQ(requester_->answers.size(), 2u);
  EXPECT_TRUE(requester_->answers[0].isError);
  EXPECT_NE(requester_->answers[0].text.find(
                "OVERALL time out occurred for state machine: statemHangUpCalls_"),
            std::string::npos)
      << requester_->answers[0].text;
  EXPECT_TRUE(requester_->answers[1].isError);
  EXPECT_EQ(requester_->answers[1].text,
            "(TframeSkypeHangUpCalls.smcHangUpCallsBatchJobFinished) 1 of 3 calls could not be "
            "hung up (call IDs: " +
                std::to_string(notActive) + ").");
  for (const auto& a : requester_->answers) EXPECT_NE(a.text, HANG_UP_CALLS_SUCCEEDED);
  ASSERT_EQ(ends_.size(), 3u);
  EXPECT_FALSE(ends_[0].failed) << ends_[0].error;
  EXPECT_TRUE(ends_[1].failed);
  EXPECT_FALSE(ends_[2].failed) << ends_[2].error;
  EXPECT_EQ(frame_->callBeingHungUp(), -1);

  // Both calls are over, and the pair's stream is gone on both sides.
  EXPECT_TRUE(waitFor([&] {
    return eventsWithSource("CALL " + std::to_string(bobCall) + " STATUS FINISHED") > 0 &&
           eventsWithSource("CALL " + std::to_string(serverCall) + " STATUS FINISHED") > 0;
  }));
  EXPECT_TRUE(waitFor([&] {
    const std::vector<std::string> lists = streamsLists();
    return lists.size() > listsBefore && lists.back().find("bob:") == std::string::npos;
  }));
  EXPECT_NE(
      bobProgram_->waitText(
          bob_->apiWindow(), [](const std::string& t) { return t == "APPLICATION voxhub STREAMS"; },
          bobListsBefore),
      "");
}

TEST_F(HangUpCalls, AllHungUpIsASuccessAndAnIDTheClientRefusesFailsAtOnce) {
  startAlice();
  addVirtualPartner("server.four");
  const int32_t call = callAndConnect("server.four");
  ASSERT_GT(call, 0);
  freeCallers();
  frame_->hangUpCalls({call}, requester_);
  ASSERT_TRUE(answered(1));
  EXPECT_FALSE(requester_->answers[0].isError);
  EXPECT_EQ(requester_->answers[0].text, HANG_UP_CALLS_SUCCEEDED);

  // A call ID the client refuses with an error fails at once, without waiting for the limit.
  const int32_t unknown = call + 50;
  frame_->hangUpCalls({unknown}, requester_);
  ASSERT_TRUE(answered(3));
  EXPECT_TRUE(requester_->answers[1].isError);
  EXPECT_FALSE(requester_->answers[1].isTimeOut);
  EXPECT_NE(requester_->answers[1].text.find("Invalid call ID"), std::string::npos)
      << requester_->answers[1].text;
  EXPECT_EQ(requester_->answers[2].text,
            "(TframeSkypeHangUpCalls.smcHangUpCallsBatchJobFinished) 1 of 1 calls could not be "
            "hung up (call IDs: " +
                std::to_string(unknown) + ").");

  frame_->clearRequester();
  EXPECT_FALSE(frame_->requester());
}

}  // namespace
}  // namespace skypetest
