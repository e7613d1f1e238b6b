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
#include "robot/client_thread_roviosendcmd.h"
#include "robot/job_time_out.h"
#include "robot/rovio_reply_status.h"
#include "rtl/sysutils.h"
#include "support/send_commands_frame_fixture.h"
#include "transport/rovio_records.h"

namespace {

using rovtest::SendCommandsFrameTest;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string dataLog() {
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

// The robot closes a kept connection that stays idle (after 10 s of its own time, or at once
// under the fault): the next command finds it closed and goes out at once on a new one, with no
// retry pause (time stands still here), and is answered as usual.
TEST_F(SendCommandsFrameTest, ACommandOnAConnectionTheRobotClosedGoesOutAtOnceOnANewOne) {
  startUp();
  rovio.fault("close-after-reply count=1 match=rev.cgi?Cmd=nav&action=1");
  frame->doAddCCJ(reportJob(), 0);
  ASSERT_TRUE(answered(1));
  frame->doAddCCJ(driveJob(), 0);
  ASSERT_TRUE(answered(2));
  ASSERT_EQ(submitter->answers.size(), 2u);
  EXPECT_EQ(submitter->answers[1].kind, "broadcast");
  EXPECT_EQ(submitter->answers[1].text, "move_forward");
  EXPECT_EQ(bodies(), (std::vector<std::string>{"Cmd=nav&action=1",
                                                "Cmd=nav&action=18&drive=1&speed=3"}));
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

namespace {

using rovtest::SendCommandsFrameTest;

TEST_F(SendCommandsFrameTest, TheFrameRefusesWhatItCannotRunWithItsTexts) {
  const std::string at = "(TframeRovioSendCommands.doAddCCJ) ";
  EXPECT_EQ(raisedMessage([&] { frame->doAddCCJ(driveJob(), 0); }),
            at + "This frame was not initialized (WMInitialize).");
  const IPtr<ITinySocketEasyInterface> none;
  EXPECT_EQ(raisedMessage([&] { frame->startSendCommands(starter, "", "", "", "", ""); }),
            "(TFrameRovioSendCommands.startSendCommands) This module was never initialized "
            "(WMInitialize never called).");
  EXPECT_EQ(raisedMessage([&] { frame->stopSendCommands(starter); }),
            "(TFrameRovioSendCommands.stopSendCommands) This module was never initialized "
            "(WMInitialize never called).");
  startUp();
  EXPECT_EQ(raisedMessage([&] { frame->startSendCommands(none, "", "", "", "", ""); }),
            "(TFrameRovioSendCommands.startSendCommands) The easy tiny socket memo interface "
            "object is unassigned.");
  EXPECT_EQ(raisedMessage([&] { frame->stopSendCommands(none); }),
            "(TFrameRovioSendCommands.stopSendCommands) The easy tiny socket memo interface "
            "object is unassigned.");
  frame->stopSendCommands(starter);
  EXPECT_TRUE(frame->isSendingStopped());
  EXPECT_EQ(starter->answers.back().text, "stopSendCommands() call succeeded.");

  IPtr<ICustomCommandJob> generic(new TCustomCommandJob_generic("INC", nullptr, false, false));
  IPtr<ICustomCommandJob_http> noReturn = driveJob(), noHeader = driveJob();
  noReturn->setReturnToSender(nullptr);
  noHeader->setReturnHeaderFields(nullptr);
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { frame->doAddCCJ(nullptr, 0); }, at + "The custom command job is unassigned."},
      {[&] { frame->doAddCCJ(generic, 0); }, at + "The custom command job is not an HTTP job."},
      {[&] { frame->doAddCCJ(noReturn, 0); },
       at + "The return to sender interface was unassigned."},
      {[&] { frame->doAddCCJ(noHeader, 0); },
       at + "The return to sender header fields interface was unassigned."},
      {[&] { frame->doAddCCJ(driveJob(), 2); }, at + "Unknown todo priority."},
  };
  for (const auto& [call, text] : cases) EXPECT_EQ(raisedMessage(call), text);
  hubtest::pumpUntilIdle();
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(submitter->answers.empty());
}

// A job that cannot be sent fails to its submitter with the reason, and nothing reaches the
// robot; the credentials checked are those of the connection settings, not the job's.
TEST_F(SendCommandsFrameTest, AJobThatCannotBeSentFailsToItsSubmitter) {
  struct Case {
    const char* what;
    std::string user, password;
    std::function<IPtr<ICustomCommandJob_http>()> job;
    std::string error;
  };
  const std::string at = "(TframeRovioSendCommands.runJob) ";
  const Case cases[] = {
      {"a GET job", "admin", "admin",
       [&] {
         auto j = driveJob();
         j->setRequestType(mhrtGet);
         return j;
       },
       at + "Rovio only accepts POST commands for robot commands.  Command name: move_forward"},
      {"no CGI script", "admin", "admin",
       [&] {
         return newJob("x", {{"a", Variant(1)}}, true, url("rev.html"));
       },
       at + "Unable to extract the Rovio CGI script name from the given command URL: " +
           url("rev.html")},
      {"no user name", "", "admin", [&] { return driveJob(); },
       at + "The user name for logging into Rovio is missing."},
      {"no password", "admin", "", [&] { return driveJob(); },
       at + "The password for logging into Rovio is missing."},
      {"no parameters", "admin", "admin", [&] { return newJob("x", {}); },
       at + "Empty command string for the command named: x"},
  };
  postFrameStartUpToControlTree(frame, 0, 0);
  hubtest::pumpUntilIdle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    submitter->answers.clear();
    frame->startSendCommands(starter, "127.0.0.1", "80", "TCP", c.user, c.password);
    frame->doAddCCJ(c.job(), 1);
    ASSERT_TRUE(answered(1));
    EXPECT_EQ(submitter->answers[0].kind, "error");
    // The machine adds its step's details after the reason.
    EXPECT_EQ(submitter->answers[0].text.rfind(c.error + "\r\n", 0), 0u)
        << submitter->answers[0].text;
    EXPECT_FALSE(frame->isBusyLEDLit());
  }
  EXPECT_TRUE(sent().empty());
}

// The robot answers a refused command with HTTP 200 and a non-zero responses code: the job
// fails to its submitter with the code's description (a busy robot going home: 2; a code
// without one names the code), and the frame's log shows the error; code 0 succeeds.
TEST_F(SendCommandsFrameTest, ANonZeroResponsesCodeFailsTheCommandWithItsDescription) {
  startUp();
  EXPECT_EQ(rovio.command("MODE busy=60000"), "OK");
  frame->doAddCCJ(newJob("Go_Home", {{"Cmd", Variant("nav")}, {"action", Variant(12)}}), 1);
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(submitter->answers[0].kind, "broadcast");
  struct Case {
    const char* what;
    IPtr<ICustomCommandJob_http> job;
    std::string error;  // "" for success
  };
  const Case cases[] = {
      {"a drive while going home", driveJob(), rovioErrorCodeToDescription(2)},
      {"a missing parameter", newJob("x", {{"Cmd", Variant("nav")}, {"action", Variant(19)}}),
       rovioErrorCodeToDescription(23)},
      {"an unknown action", newJob("x", {{"Cmd", Variant("nav")}, {"action", Variant(77)}}),
       rovioErrorCodeToDescription(3)},
      {"stop", newJob("stop", {{"Cmd", Variant("nav")}, {"action", Variant(33)}}), ""},
      {"the report", reportJob(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    submitter->answers.clear();
    frame->doAddCCJ(c.job, 1);
    ASSERT_TRUE(answered(1));
    const rovtest::Answer& a = submitter->answers[0];
    if (c.error.empty()) {
      EXPECT_NE(a.kind, "error") << a.text;
      EXPECT_FALSE(c.job->getResponseErrorOccurred());
      continue;
    }
    EXPECT_EQ(a.kind, "error");
    EXPECT_EQ(a.text, c.error);
    EXPECT_TRUE(c.job->getResponseErrorOccurred());
    EXPECT_EQ(c.job->getResponseErrorMessage(), c.error);
    EXPECT_EQ(c.job->getResponseStatusCode(), 200);
    EXPECT_NE(frame->memoLog->GetText().find(" - ERROR: " + c.error), std::string::npos);
  }
}

// What a reply's responses code says: the body's "responses" line, blanks around "=" or none,
// CR LF or LF; a head or a body without one is no code; a code without a description is
// refused by name.
TEST(RovioReplyResponses, TheCodeOfTheBodyAndItsDescription) {
  const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\n";
  struct Case {
    std::string reply;
    bool found;
    int32_t code;
    std::string message;
  };
  const Case cases[] = {
      {head + "Cmd = nav\nresponses = 0\n", true, 0, ""},
      {head + "Cmd = nav\nresponses = 2\n", true, 2, rovioErrorCodeToDescription(2)},
      {head + "Cmd = nav\r\nresponses=23", true, 23, rovioErrorCodeToDescription(23)},
      {head + "Cmd = nav\nresponses = 0|x=0|y=0\n|state=0", true, 0, ""},
      {head + "Cmd = nav\n  responses\t=\t5|x=1", true, 5, rovioErrorCodeToDescription(5)},
      {head + "Cmd = nav\nresponses = 4\n", true, 4,
       "(rovioErrorCodeToDescription) Invalid Rovio response code:4"},
      {head, false, 0, ""},
      {head + "Cmd = nav\nresponses = \n", false, 0, ""},
      {head + "Cmd = nav\nx = 1|responses = 2", false, 0, ""},
      {"HTTP/1.0 200 OK\r\nresponses: 2\r\n\r\n", false, 0, ""},
      {"", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    int32_t code = -1;
    EXPECT_EQ(rovioReplyResponsesCode(c.reply, code), c.found);
    if (c.found) {
      EXPECT_EQ(code, c.code);
    }
    EXPECT_EQ(rovioReplyResponsesErrorMessage(c.reply), c.message);
  }
}

// The body is the parameters in order, each value URL-encoded; "[$name$]" is filled in in the
// URL and in the definition's own (template) values only, so a value from outside reaches the
// robot as the literal data of its one parameter. A secret value never shows in clear in the
// data log or on the screen.
TEST_F(SendCommandsFrameTest, ValuesAreDataAndSecretsStayOutOfTheLogAndTheScreen) {
  const std::string secret = "s3cr\xE9t";  // an 8-bit byte
  substitutions.push_back(TNameVariantPair{"ROVIO_HOST", Variant("127.0.0.1"), ""});
  TNameVariantPair password{"PASSWORD", Variant(secret), ""};
  password.secret = true;
  substitutions.push_back(password);
  startUp();
  const std::string jobUrl = "[$ROVIO_HOST$]:" + std::to_string(rovio.httpPort()) + "/rev.cgi";
  frame->doAddCCJ(newJob("speed_and_drive",
                         {{"speed", Variant(5)},
                          {"drive", Variant(1)},
                          {"remote", Variant("5&action=18")},
                          {"literal", Variant("[$PASSWORD$]")},
                          {"static", Variant("pw=[$PASSWORD$]")}},
                         true, jobUrl, {"static"}),
                  1);
  ASSERT_TRUE(answered(1));
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].body,
            "speed=5&drive=1&remote=5%26action%3D18&literal=%5B%24PASSWORD%24%5D&static=pw%3Ds3cr%"
            "E9t");
  EXPECT_EQ(frame->txtUrl->GetText(), url());
  const std::string log = dataLog();
  EXPECT_NE(log.find("theCommandExt: speed=5&drive=1&remote=5%26action%3D18&literal=%5B%24PASSWORD%"
                     "24%5D&static=pw%3D%2A%2A%2A%2A%2A%2A%2A%2A\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("s3cr"), std::string::npos);

  // A secret in the URL is masked on the screen.
  submitter->answers.clear();
  frame->doAddCCJ(newJob("get_report", {{"Cmd", Variant("nav")}, {"action", Variant(1)}}, true,
                         url("rev.cgi?k=[$PASSWORD$]")),
                  1);
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(frame->txtUrl->GetText(), url("rev.cgi?k=********"));
}

TEST_F(SendCommandsFrameTest, AReplyWithAnEmptyBodySucceedsWithItsHeadAsTheDocument) {
  hubtest::RovioStandinProcess anyCgi({"--accept-any-cgi"});
  ASSERT_TRUE(anyCgi.start());
  startUp();
  IPtr<ICustomCommandJob_http> job =
      newJob("change_nothing", {{"a", Variant(1)}}, false,
             "127.0.0.1:" + std::to_string(anyCgi.httpPort()) + "/Nothing.cgi");
  frame->doAddCCJ(job, 1);
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(submitter->answers[0].kind, "ccj");
  EXPECT_FALSE(job->getResponseErrorOccurred());
  EXPECT_EQ(job->getResponseDocument().rfind("HTTP/1.0 200 OK", 0), 0u);
}

TEST_F(SendCommandsFrameTest, StartUpShowsTheDisplayAndTheUpdateButtonSetsTheReconnectTimeOut) {
  startUp();
  EXPECT_EQ(frame->pagMain->ActivePage(), frame->tabDisplay);
  EXPECT_EQ(frame->txtReconnectTimeOut->GetText(), "10");
  EXPECT_TRUE(frame->dataLogger()->isLoggingOn());
  EXPECT_EQ(frame->dataLogger()->fileName(),
            getAppDataSubFolder("cmdReplies") + "rovio-send-command-replies.log");
  frame->txtReconnectTimeOut->SetText("7");
  frame->cmdUpdateReconnectTimeOut->Click();
  EXPECT_EQ(frame->stepReconnectCheck_sendroviocmd_->timeoutSeconds, 7);
}

TEST_F(SendCommandsFrameTest, TheLogKeepsItsLastHundredLines) {
  startUp();
  // Each refused job writes one error line.
  frame->startSendCommands(starter, "127.0.0.1", "80", "TCP", "admin", "");
  for (int i = 0; i < 105; ++i) {
    frame->doAddCCJ(driveJob("drive_" + std::to_string(i)), 0);
    hubtest::pumpUntilIdle();
  }
  ASSERT_TRUE(answered(105));
  EXPECT_EQ(frame->memoLog->Lines()->Count(), 100);
  EXPECT_NE(frame->memoLog->Lines()->Strings(0).find("ERROR"), std::string::npos);
}

TEST_F(SendCommandsFrameTest, ShutDownEndsTheSenderThreadAndTheDataLog) {
  startUp();
  frame->notifyShutdown();
  frame->BgRovioSendCommands_indy1->thread()->WaitFor();
  EXPECT_EQ(frame->dataLogger(), nullptr);
  EXPECT_FALSE(frame->currentJob());
  EXPECT_TRUE(logged("Send commands thread is exiting now"));
}

TEST(JobTimeOut, TheJobsOwnThenTheStepsThenTheMachines) {
  hubtest::VirtualTime time;
  TVSI_StateMachine machine(nullptr);
  TVSI_StateMachineStep step(nullptr);
  step.setStateMachine(&machine);
  IPtr<ICustomCommandJob> job(new TCustomCommandJob_http(false, false, "", mhrtPost, "", ""));
  struct Case {
    int32_t jobs, steps, machines, expected;
  } cases[] = {{30, 15, 40, 30}, {0, 15, 40, 15}, {-1, 15, 40, 15}, {0, 0, 40, 40}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    job->setTimeOutSeconds(c.jobs);
    step.timeoutSeconds = c.steps;
    machine.vsi_TimeOutSeconds = c.machines;
    EXPECT_EQ(interpolateTimeOutValues(job, &step), c.expected);
  }
  EXPECT_EQ(raisedMessage([&] { interpolateTimeOutValues(nullptr, &step); }),
            "(interpolateTimeOutValues) The custom command job is unassigned.");
  EXPECT_EQ(raisedMessage([&] { interpolateTimeOutValues(job, nullptr); }),
            "(interpolateTimeOutValues) The state machine step is unassigned.");
  step.setStateMachine(nullptr);
}

}  // namespace
