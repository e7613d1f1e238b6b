// The Rovio send-commands frame against the robot stand-in in its own process: a job's road to
// the robot and its answer back (summary acknowledgement or the whole job), the queue's order
// and priorities, repeating commands, the connection settings' login, what reaches the robot
// and the data log, and the frame's refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/raised.h"
#include "foundation/settings/app_settings.h"
#include "robot/ccj_generic.h"
#include "rtl/sysutils.h"
#include "support/send_commands_frame_fixture.h"

namespace {

using rovtest::SendCommandsFrameTest;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

[[maybe_unused]] std::string dataLog() {
  return readFile(getAppDataSubFolder(ROVIO_SEND_COMMANDS_DATA_LOG_FOLDER) +
                  ROVIO_SEND_COMMANDS_DATA_LOG_FILE);
}

TEST_F(SendCommandsFrameTest, ADriveJobReachesTheRobotAndItsAcknowledgementComesBack) {
  startUp();
  ASSERT_EQ(starter->answers.size(), 1u);
  EXPECT_EQ(starter->answers[0].text, "startSendCommands() succeeded.");

  IPtr<ICustomCommandJob_http> job = driveJob();
  frame->doAddCCJ(job, 1);
  ASSERT_TRUE(answered(1));

  const auto requests = sent();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine, "POST /rev.cgi HTTP/1.0");
  EXPECT_EQ(requests[0].body, "Cmd=nav&action=18&drive=1&speed=3");
  EXPECT_NE(requests[0].text.find("Authorization: Basic <hidden> ok"), std::string::npos);
  ASSERT_EQ(submitter->answers.size(), 1u);
  EXPECT_EQ(submitter->answers[0].kind, "broadcast");
  EXPECT_EQ(submitter->answers[0].text, "move_forward");
  EXPECT_EQ(finished, std::vector<std::string>{"move_forward"});
  EXPECT_FALSE(job->getResultPending());
  EXPECT_EQ(job->getResponseStatusCode(), 200);
  EXPECT_FALSE(frame->isBusyLEDLit());
  EXPECT_EQ(frame->txtUrl->GetText(), url());
  EXPECT_NE(frame->memoResponseDocument->GetText().find("responses = 0"), std::string::npos);
  EXPECT_TRUE(job->getCustomCommandJobStatistics()->getIsCompleted());
  EXPECT_TRUE(logged("Successfully executed Rovio command: move_forward at: "));
  EXPECT_TRUE(appErrors.empty());
  // The data log: the command as submitted, then the reply.
  const std::string log = dataLog();
  EXPECT_NE(log.find(std::string(46, '-') +
                     "\r\n\r\n>>>>>> Submitting command to BgRovioSendCommands: move_forward\r\n"
                     "       theCommandExt: Cmd=nav&action=18&drive=1&speed=3\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("HTTP/1.0 200 OK"), std::string::npos);
}

TEST_F(SendCommandsFrameTest, WithoutSummaryTheWholeJobComesBackWithItsDocumentAndStatus) {
  startUp();
  frame->doAddCCJ(newJob("get_report", {{"Cmd", Variant("nav")}, {"action", Variant(1)}}, false),
                  0);
  ASSERT_TRUE(answered(1));
  ASSERT_EQ(submitter->answers.size(), 1u);
  const rovtest::Answer& a = submitter->answers[0];
  EXPECT_EQ(a.kind, "ccj");
  ASSERT_TRUE(a.job);
  EXPECT_EQ(a.job->getResponseStatusCode(), 200);
  EXPECT_EQ(a.job->getResponseDocument().rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
  EXPECT_NE(a.job->getResponseDocument().find("|battery="), std::string::npos);
  EXPECT_FALSE(a.job->getResponseErrorOccurred());
}

// A repeating command goes to the robot again and again (one answer, for its first sending)
// until "clear" ends it.
TEST_F(SendCommandsFrameTest, ARepeatingCommandIsResentUntilClearEndsIt) {
  startUp();
  IPtr<ICustomCommandJob_http> job = driveJob("rotate_left_by_speed", 5);
  job->setRepeatCount(-1);
  frame->doAddCCJ(job, 1);
  ASSERT_TRUE(serveUntil([&] { return sent().size() >= 3; }));
  ASSERT_TRUE(serveUntil([&] { return !frame->statemRovioSendCmds_->isBusy(); }));
  EXPECT_TRUE(frame->BgRovioSendCommands_indy1->isBusy());  // still repeating
  frame->clearCommands();
  ASSERT_TRUE(serveUntil([&] { return !frame->BgRovioSendCommands_indy1->isBusy(); }));
  const size_t count = sent().size();
  for (const std::string& body : bodies()) EXPECT_EQ(body, "Cmd=nav&action=18&drive=5&speed=3");
  // Nothing more once cleared.
  frame->doAddCCJ(reportJob(), 0);
  ASSERT_TRUE(answered(2));
  EXPECT_EQ(sent().size(), count + 1);
  EXPECT_EQ(bodies().back(), "Cmd=nav&action=1");
  ASSERT_EQ(submitter->answers.size(), 2u);
  EXPECT_EQ(submitter->answers[0].text, "rotate_left_by_speed");
  EXPECT_EQ(submitter->answers[1].text, "get_report");
}

// While one job is being sent (its reply held at the robot), three normal jobs queue and run in
// order; a priority job queued then discards the waiting ones and runs right after the current.
TEST_F(SendCommandsFrameTest, NormalJobsRunInOrderAndAPriorityJobDiscardsTheWaitingOnes) {
  startUp();
  struct Case {
    const char* what;
    bool withPriority;
    std::vector<std::string> runs;  // the command names the robot receives, in order
  } cases[] = {
      {"three normal", false, {"first", "get_report", "move_forward", "stop"}},
      {"then a priority", true, {"first", "camera_up"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    submitter->answers.clear();
    const size_t before = sent().size();
    const int held = rovio.fault("hold match=rev.cgi count=1");
    frame->doAddCCJ(newJob("first", {{"Cmd", Variant("nav")}, {"action", Variant(33)}}), 1);
    ASSERT_TRUE(heldAtRobot(held));
    frame->doAddCCJ(reportJob(), 0);
    frame->doAddCCJ(driveJob(), 0);
    frame->doAddCCJ(newJob("stop", {{"Cmd", Variant("nav")}, {"action", Variant(33)}}), 0);
    hubtest::pumpUntilIdle();
    EXPECT_EQ(frame->smcRovioSendCmds_->getQueuedTodoCount(), 3);
    if (c.withPriority) {
      frame->doAddCCJ(driveJob("camera_up", 11), 1);
      EXPECT_EQ(frame->smcRovioSendCmds_->getQueuedTodoCount(), 1);
    }
    EXPECT_EQ(rovio.release(held), 1);
    ASSERT_TRUE(answered(c.runs.size()));
    std::vector<std::string> names;
    for (const auto& a : submitter->answers) names.push_back(a.text);
    EXPECT_EQ(names, c.runs);
    EXPECT_EQ(sent().size() - before, c.runs.size());
  }
}

}  // namespace
