// The send-commands frame when the robot misbehaves, the robot stand-in in its own process: a
// refusal (401, 404, 407, 500), a connection closed after a reply, a robot that stops answering.
// Each failed job fails to its own submitter with its reason, the time-out runs on the virtual
// clock, the next command goes through on a new connection, and a reply or an error that comes
// after its job has ended never completes the job being sent then.
#include <gtest/gtest.h>

#include <set>

#include "support/send_commands_frame_fixture.h"

namespace {

using rovtest::SendCommandsFrameTest;

class SendCommandsFaultsTest : public SendCommandsFrameTest {
 protected:
  // The stand-in's connection of the last request.
  std::string lastConnection() { return sent().back().where; }
};

TEST_F(SendCommandsFaultsTest, ARefusedCommandFailsToItsSubmitterAndTheNextGoesOnANewConnection) {
  startUp();
  struct Case {
    int status;
    std::string error;
  } cases[] = {
      {401, "HTTP Status Code: 401 -> Authentication Failed."},
      {404, "HTTP Status Code: 404 -> not found"},
      {407, "HTTP Status Code: 407 -> Authentication Required."},
      {500,
       "HTTP Status Code: 500 -> The response returned from the server indicates that the query "
       "failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    submitter->answers.clear();
    rovio.fault("status match=rev.cgi code=" + std::to_string(c.status));
    IPtr<ICustomCommandJob_http> refused = driveJob();
    frame->doAddCCJ(refused, 1);
    ASSERT_TRUE(answered(1));
    const std::string refusedOn = lastConnection();
    frame->doAddCCJ(reportJob(), 0);
    ASSERT_TRUE(answered(2));

    ASSERT_EQ(submitter->answers.size(), 2u);
    EXPECT_EQ(submitter->answers[0].kind, "error");
    EXPECT_EQ(submitter->answers[0].text, c.error);
    EXPECT_FALSE(submitter->answers[0].isTimeOut);
    EXPECT_TRUE(refused->getResponseErrorOccurred());
    EXPECT_EQ(refused->getResponseStatusCode(), c.status);
    EXPECT_EQ(submitter->answers[1].kind, "broadcast");
    EXPECT_EQ(submitter->answers[1].text, "get_report");
    EXPECT_NE(lastConnection(), refusedOn);
    EXPECT_NE(logMemo().find(" - ERROR: " + c.error), std::string::npos);
  }
  EXPECT_TRUE(finished == std::vector<std::string>(4, "get_report"));
}

TEST_F(SendCommandsFaultsTest, AConnectionClosedAfterAReplyIsReplacedForTheNextCommand) {
  startUp();
  rovio.fault("close-after-reply match=rev.cgi");
  frame->doAddCCJ(driveJob(), 1);
  ASSERT_TRUE(answered(1));
  const std::string first = lastConnection();
  frame->doAddCCJ(driveJob("stop", 0), 1);
  // The sender finds the kept connection closed and retries after its first pause.
  ASSERT_TRUE(serveUntil([&] { return logged("will continue and retry the command(stop)"); }));
  clock_->advance(100);
  ASSERT_TRUE(answered(2));
  EXPECT_EQ(submitter->answers[0].kind, "broadcast");
  EXPECT_EQ(submitter->answers[1].kind, "broadcast");
  EXPECT_EQ(submitter->answers[1].text, "stop");
  EXPECT_NE(lastConnection(), first);
}

// The robot stops answering: 15 s of virtual time after the command went out, the job fails to
// its submitter as timed out; the next command goes out on a new connection.
TEST_F(SendCommandsFaultsTest, ASilentRobotTimesTheJobOutAfterFifteenSecondsOfVirtualTime) {
  startUp();
  const int held = rovio.fault("hold match=rev.cgi count=1");
  const plat::Ticks start = plat::clock().ticks();
  IPtr<ICustomCommandJob_http> silent = driveJob();
  frame->doAddCCJ(silent, 1);
  ASSERT_TRUE(heldAtRobot(held));
  const std::string heldOn = lastConnection();
  // The busy LED flashes while the command is out: it changes picture within each 250 ms.
  TLEDDetails* led = frame->LEDManager1->findLED("imgCommandTestInProgressLED");
  ASSERT_NE(led, nullptr);
  EXPECT_TRUE(led->flashing);
  std::set<int32_t> shown;
  for (int i = 0; i < 4; ++i) {
    const int32_t before = led->currentImageIndex();
    clock_->advance(250);
    EXPECT_NE(led->currentImageIndex(), before) << "after " << (i + 1) * 250 << " ms";
    shown.insert(led->currentImageIndex());
  }
  EXPECT_EQ(shown, (std::set<int32_t>{0, 1}));
  clock_->advance(14999 - 1000);
  EXPECT_TRUE(submitter->answers.empty());
  EXPECT_TRUE(frame->isBusyLEDLit());
  clock_->advance(1);
  ASSERT_EQ(submitter->answers.size(), 1u);
  EXPECT_EQ(submitter->answers[0].kind, "error");
  EXPECT_TRUE(submitter->answers[0].isTimeOut);
  EXPECT_EQ(submitter->answers[0].at - start, 15000);
  EXPECT_NE(submitter->answers[0].text.find("did not answer within 15 seconds"), std::string::npos)
      << submitter->answers[0].text;
  EXPECT_TRUE(silent->getResponseTimeOutOccurred());
  EXPECT_FALSE(frame->isBusyLEDLit());
  clock_->advance(50);  // the manager's next tick shows OFF
  EXPECT_FALSE(led->flashing);
  EXPECT_EQ(led->currentImageIndex(), 0);

  frame->doAddCCJ(reportJob(), 0);
  ASSERT_TRUE(answered(2));
  EXPECT_EQ(submitter->answers[1].kind, "broadcast");
  EXPECT_NE(lastConnection(), heldOn);
  rovio.release(held);
}

// A job whose own time-out is longer than the send step's is ended by the step (16 s: the
// step's 15 s counted in whole ticks) while the sender still waits; what the sender hands back
// for it afterwards (the robot's late reply, or its own time-out) is dropped and does not
// complete the job that is being sent by then, which gets its own reply.
TEST_F(SendCommandsFaultsTest, ALateReplyOrErrorNeverCompletesTheNextJob) {
  startUp();
  for (const bool release : {true, false}) {
    SCOPED_TRACE(release ? "the held reply comes late" : "the sender times out late");
    submitter->answers.clear();
    const int held = rovio.fault("hold match=rev.cgi?Cmd=nav&action=18 count=1");
    IPtr<ICustomCommandJob_http> slow = driveJob();
    slow->setTimeOutSeconds(20);
    frame->doAddCCJ(slow, 1);
    ASSERT_TRUE(heldAtRobot(held));
    IPtr<ICustomCommandJob_http> next = reportJob();
    next->setSummaryResults(false);
    frame->doAddCCJ(next, 0);
    clock_->advance(16000);
    ASSERT_EQ(submitter->answers.size(), 1u);
    EXPECT_EQ(submitter->answers[0].kind, "error");
    EXPECT_TRUE(submitter->answers[0].isTimeOut);
    EXPECT_NE(submitter->answers[0].text.find("(TVSI_StateMachineStep.OnTimeOut) Time out"),
              std::string::npos)
        << submitter->answers[0].text;
    // The next job has gone to the sender, which is still waiting for the slow one.
    ASSERT_TRUE(serveUntil([&] { return frame->currentJob() == next; }));
    if (release)
      EXPECT_EQ(rovio.release(held), 1);
    else
      clock_->advance(4000);  // the sender's own 20 s
    ASSERT_TRUE(answered(2));
    ASSERT_EQ(submitter->answers.size(), 2u);
    EXPECT_EQ(submitter->answers[1].kind, "ccj");
    EXPECT_EQ(submitter->answers[1].text, "get_report");
    EXPECT_FALSE(next->getResponseErrorOccurred());
    EXPECT_NE(next->getResponseDocument().find("|battery="), std::string::npos);
    EXPECT_EQ(slow->getResponseDocument(), "");
    EXPECT_NE(logMemo().find("A reply arrived for a command whose sending has already ended; it "
                             "was dropped.  Command name: move_forward"),
              std::string::npos);
    frame->memoLog->Lines()->Clear();
  }
}

}  // namespace
