// The road of one drive command, with the robot stand-in in its own process: the client's
// package for "move_forward" becomes its job from the shipped ROVIO_V1 tables, with the device
// configuration's substitution variables and the requester as the server's main form sets them;
// the send-commands frame, started with the device configuration's login, sends it; the robot
// receives the designed request byte for byte, and its reply comes back to the requester (an
// acknowledgement, or the whole job masked). Values that came in the package reach the robot as
// the data of their one parameter, and no password reaches it but in the Authorization line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/csv/shared_records.h"
#include "robot/ccj_from_package.h"
#include "robot/ccj_package_builder.h"
#include "robot/custom_command_job_kinds.h"
#include "support/job_tables_fixture.h"
#include "support/send_commands_frame_fixture.h"

namespace {

using jobtables::kDeviceAlias;
using jobtables::kDevicePassword;
using jobtables::kDeviceUser;

// The device password as a value of a request body would carry it, percent-encoded.
const std::vector<std::string> kPasswordForms = {kDevicePassword, "R0v%E9o-pw%21", "R0v%e9o-pw%21"};

// The shipped tables under the send-commands frame; the robot stand-in's administrator login is
// the device configuration's user name and password (a byte above 0x7F in it), and the device
// configuration names the stand-in's address and port.
class DriveRoad : public jobtables::JobTablesOn<rovtest::SendCommandsFrameTest> {
 protected:
  DriveRoad() : JobTablesOn({"--user=" + kDeviceUser, "--password=" + kDevicePassword}) {}

  void SetUp() override {
    JobTablesOn::SetUp();
    if (HasFatalFailure()) return;
    registerCustomCommandJobKinds(customCommandJobKinds());
    TJvCsvDataSetExtended* device = frmD->jvdsetDeviceConfig;
    ASSERT_TRUE(device->FindByCsvKeyValues({kDeviceAlias}, false));
    device->beginEdit();
    device->FieldByName("IP_ADDRESS")->SetAsString("127.0.0.1");
    device->FieldByName("PORT_NUMBER")->SetValue(Variant(int32_t(rovio.httpPort())));
    device->Post();
    // The main form starts the link with the device configuration record.
    TDeviceConfiguration_remote config;
    frmD->getDeviceConfig(kDeviceAlias, config);
    ASSERT_EQ(config.password, kDevicePassword);
    startUp(config.userName, config.password);
  }

  // The client's package for a drive forward at the given speed ("speed=3").
  static IPtr<ICustomCommandPackage> drivePackage(const std::string& speedParameter, bool summary) {
    IPtr<ICCJPackageBuilder> builder(new TCCJPackageBuilder());
    IPtr<ICustomCommandPackage> package =
        builder->buildCCJPackage("move_forward", {speedParameter});
    package->setCmdPkgSummaryResults(summary);
    return package;
  }

  // What the server's main form makes of a requester's package: the job from the tables (no
  // time-out of its own, the placeholder names), the device configuration's substitution
  // variables, the requester with its header fields, a result pending.
  IPtr<ICustomCommandJob> packageToJob(const IPtr<ICustomCommandPackage>& package) {
    IPtr<ICustomCommandJob> job =
        buildCCJFromPackage(*tables, *repository, package, 0, 0, "SCRIPT_NAME_NULL",
                            "COMMAND_BLOCK_NAME_NULL", "AUTHOR_NAME_NULL");
    job->setSubstitutionVariables(deviceVariables());
    job->setReturnToSender(submitter);
    job->setReturnHeaderFields(requestHeaderFields());
    job->setResultPending(true);
    return job;
  }

  // Queues the job as the server queues a drive command (with priority), serves until its
  // requester is answered, then clears it (a drive command repeats until cleared) and serves
  // until the frame and the sender are idle. The requests the robot recorded meanwhile.
  std::vector<hubtest::RovioRequest> drive(const IPtr<ICustomCommandJob>& job) {
    const uint64_t since = rovio.journal().size() + 1;
    const size_t answers = submitter->answers.size();
    frame->doAddCCJ(job, 1);
    EXPECT_TRUE(serveUntil([&] { return submitter->answers.size() > answers; }));
    frame->clearCommands();
    EXPECT_TRUE(answered(answers + 1));
    return rovio.requests(since);
  }

  // Every request, and every line the robot journalled, is free of the password in any form.
  void expectNoPasswordAtTheRobot() {
    for (const std::string& line : rovio.journal()) {
      const std::string text = hubtest::parseRovioJournalLine(line).text;
      for (const std::string& form : kPasswordForms)
        EXPECT_EQ(text.find(form), std::string::npos) << line;
    }
  }
};

TEST_F(DriveRoad, ADrivePackageReachesTheRobotAsTheDesignedRequestAndIsAcknowledged) {
  const std::vector<hubtest::RovioRequest> requests =
      drive(packageToJob(drivePackage(buildSpeedDynamicParm(3), true)));

  // The stand-in journals the Authorization line with its value hidden, and "ok" only when the
  // value is "Basic " + Base64 of its administrator's "user:password": the device's.
  const std::string expected =
      "POST /rev.cgi HTTP/1.0\r\n"
      "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
      "Connection: keep-alive\r\n"
      "Keep-Alive: timeout=30, max=3 header\r\n"
      "Content-Type: application/xml; charset=UTF-8\r\n"
      "User-Agent: Kinetrove\r\n"
      "Host: 127.0.0.1\r\n"
      "Cache-Control: no-cache\r\n"
      "Authorization: Basic <hidden> ok\r\n"
      "Content-Length: 33\r\n"
      "\r\n"
      "Cmd=nav&action=18&drive=1&speed=3";
  ASSERT_FALSE(requests.empty());
  // A drive command repeats until cleared: every sending is the same bytes on one connection.
  for (const hubtest::RovioRequest& r : requests) {
    EXPECT_EQ(r.text, expected);
    EXPECT_EQ(r.where, requests[0].where);
    EXPECT_EQ(r.fault, "");
  }

  ASSERT_EQ(submitter->answers.size(), 1u);
  EXPECT_EQ(submitter->answers[0].kind, "broadcast");
  EXPECT_EQ(submitter->answers[0].text, "move_forward");
  EXPECT_EQ(finished, std::vector<std::string>{"move_forward"});
  EXPECT_TRUE(appErrors.empty());
  expectNoPasswordAtTheRobot();
}

TEST_F(DriveRoad, WithoutSummaryTheMaskedJobComesBackWithTheRobotsReply) {
  IPtr<ICustomCommandJob> job = packageToJob(drivePackage(buildSpeedDynamicParm(3), false));
  const std::vector<hubtest::RovioRequest> requests = drive(job);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].body, "Cmd=nav&action=18&drive=1&speed=3");

  ASSERT_EQ(submitter->answers.size(), 1u);
  const rovtest::Answer& answer = submitter->answers[0];
  EXPECT_EQ(answer.kind, "ccj");
  EXPECT_EQ(answer.text, "move_forward");
  ASSERT_TRUE(answer.job);
  EXPECT_EQ(answer.job.get(), dynamic_cast<ICustomCommandJob_http*>(job.get()));
  EXPECT_EQ(answer.job->getResponseStatusCode(), 200);
  const std::string document = answer.job->getResponseDocument();
  EXPECT_EQ(document.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << document;
  EXPECT_NE(document.find("\r\n\r\nCmd = nav\nresponses = 0"), std::string::npos) << document;
  EXPECT_FALSE(answer.job->getResultPending());

  // The job's text, as it goes back to a remote requester: no password in any form, the
  // robot's reply and its status code in it.
  const std::string text = answer.job->getObjectAsString();
  for (const std::string& form : kPasswordForms)
    EXPECT_EQ(text.find(form), std::string::npos) << form;
  IPtr<ICustomCommandJob> back =
      createCustomCommandJobByType("decodeCCJFromMBE", answer.job->getCustomCommandJobType());
  back->setObjectFromString(text);
  IPtr<ICustomCommandJob_http> http;
  ASSERT_TRUE(Supports<ICustomCommandJob_http>(back, http));
  EXPECT_EQ(http->getResponseStatusCode(), 200);
  EXPECT_EQ(http->getResponseDocument(), document);
  EXPECT_EQ(http->getCustomCommandJobKeyFields().commandName, "move_forward");
  EXPECT_TRUE(http->isSecretSubstitutionVariable("PASSWORD"));
  EXPECT_TRUE(appErrors.empty());
  expectNoPasswordAtTheRobot();
}

TEST_F(DriveRoad, PackageValuesReachTheRobotAsTheDataOfTheirOneParameter) {
  struct Case {
    std::string speed;
    std::string body;
  };
  const Case cases[] = {
      {"5&action=18", "Cmd=nav&action=18&drive=1&speed=5%26action%3D18"},
      {"[$PASSWORD$]", "Cmd=nav&action=18&drive=1&speed=%5B%24PASSWORD%24%5D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    const std::vector<hubtest::RovioRequest> requests =
        drive(packageToJob(drivePackage("speed=" + c.speed, true)));
    ASSERT_FALSE(requests.empty());
    for (const hubtest::RovioRequest& r : requests) {
      EXPECT_EQ(r.body, c.body);
      // Four parameters, the value one of them, encoded; nothing written into the head.
      EXPECT_EQ(std::count(r.body.begin(), r.body.end(), '&'), 3);
      EXPECT_EQ(r.headers.size(), 9u);
      EXPECT_EQ(r.headers.at(8), "Content-Length: " + std::to_string(c.body.size()));
      // The login is there, in its own line only (the stand-in checked its value).
      EXPECT_EQ(r.headers.at(7), "Authorization: Basic <hidden> ok");
    }
  }
  EXPECT_EQ(submitter->answers.size(), 2u);
  for (const rovtest::Answer& a : submitter->answers) EXPECT_EQ(a.kind, "broadcast");
  EXPECT_TRUE(appErrors.empty());
  expectNoPasswordAtTheRobot();
}

}  // namespace
