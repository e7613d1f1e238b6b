// The remote drive end to end: the remote client's forms in this process (on the virtual clock)
// against Hubrion, the robot server, as its own process, with the two accounts' Skype client
// stand-ins and the robot stand-in each in a process of their own. Connect! calls the server,
// which answers the call of its telepresence user; the call's environment connects the robot
// (the robot stand-in's journal holds the whole connect), the driving tabs show and the meters
// show the robot's report; Move Forward held at slider position 3 drives the robot forward at
// speed 8 until its release clears it at the server, the acknowledgement's response time is
// logged and written to the data log; Hang up ends the call, and the server closes every stream
// to the robot. The other processes run on the real clock: every wait is on a condition (a
// journal line, a printed line, a form's state), with this process's clock moved by the real
// time that passed. Beside it, what the set-up's hubrion-run-helper writes into Hubrion's
// settings: the telepresence user and the robot's device row with its RTSP port.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/rovio_road.h"
#include "e2e/support/client_end.h"
#include "e2e/support/robot_end.h"
#include "skype/support/standin_link_fixture.h"
#include "standins/support/rovio_client.h"
#include "transport/rovio_records.h"
#include "vcl/dialog_script.h"

namespace {

using e2etest::ClientEnd;
using e2etest::RobotEnd;
using Lines = std::vector<std::string>;
using SteadyClock = std::chrono::steady_clock;

const std::string kDriveForwardAtEight =
    "http POST /rev.cgi HTTP/1.0 | Cmd=nav&action=18&drive=1&speed=8";
const std::string kServerClear =
    "(TfrmMainHubrion.resumeAudioProcessing) The sound to the robot is resumed.";

// A request of the robot's status report (the client asks for it while connected).
bool isReportRequest(const std::string& entry) {
  const std::string report = "Cmd=nav&action=1";
  return entry.size() >= report.size() &&
         (entry.compare(entry.size() - report.size(), report.size(), report) == 0 ||
          entry.find(report + " ") != std::string::npos);
}

// A folder of the test's own temporary root.
std::string testFolder(const std::string& name) {
  const char* tmp = std::getenv("HUB_TEST_TMP");
  return std::string(tmp ? tmp : "/tmp") + "/" + name;
}

class RemoteDriveRoad : public skypetest::StandinLinkTest {
 protected:
  void SetUp() override {
    StandinLinkTest::SetUp();
    dialogs_ = std::make_shared<vcl::DialogScript>();
    previousDialogs_ = vcl::setDialogService(dialogs_);
    robot_ = std::make_unique<RobotEnd>(testFolder("hubrion-root"), desktop_, "bob", "alice");
    std::string why;
    ASSERT_TRUE(robot_->start("battery=126 wifi_ss=9 charging=72", why)) << why;
    startStandin("alice");
    client_ = std::make_unique<ClientEnd>(
        [this](const std::function<bool()>& condition, int ms) { return runUntil(condition, ms); });
    ASSERT_TRUE(client_->start("alice", "bob", why)) << why << "\n" << clientLogs();
    nav_ = client_->nav;
  }
  void TearDown() override {
    nav_ = nullptr;
    client_.reset();
    if (robot_ && robot_->hubrion.running()) {
      EXPECT_EQ(robot_->closeHubrion(), 0) << robot_->hubrion.outputText();
    }
    robot_.reset();
    StandinLinkTest::TearDown();
    vcl::setDialogService(previousDialogs_);
  }

  // Runs this process until the condition holds (false after ms of real time), its virtual
  // clock moved on by the real time that passed meanwhile: the time-outs of this process run as
  // the other processes' time does.
  bool runUntil(const std::function<bool()>& condition, int ms) {
    auto last = SteadyClock::now();
    const auto deadline = last + std::chrono::milliseconds(ms);
    for (;;) {
      const auto now = SteadyClock::now();
      const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(now - last);
      (*time_)->advance(plat::Ticks(passed.count()));
      last += passed;
      if (condition()) return true;
      if (now >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // The robot stand-in's journal lines holding the text, from line `since` on.
  int requestsLike(const std::string& entry, uint64_t since) {
    int n = 0;
    for (const std::string& e : hubtest::rovioRoad(robot_->rovio, since)) n += e == entry;
    return n;
  }
  bool robotSkypeJournalHas(const std::string& part) {
    for (const std::string& line : robot_->robotSkype.journal())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  std::string clientLogs() const {
    if (!client_ || !client_->nav) return "";
    return "robot commands:\n" + ClientEnd::text(client_->nav->memoRobotCommandsLog) +
           "session:\n" + ClientEnd::text(client_->nav->memoSessionLog) + "errors:\n" +
           ClientEnd::text(client_->nav->memoErrors);
  }
  std::string everything() {
    std::string robot = "robot stand-in:\n";
    for (const std::string& line : robot_->rovio.journal())
      if (line.find(" control ") == std::string::npos) robot += line + "\n";
    return clientLogs() + robot + "hubrion:\n" + robot_->hubrion.outputText();
  }

  // No box came up (an error reaching the application's handler shows one).
  void expectNoDialog(const std::string& stage) {
    const std::vector<vcl::ShownDialog> shown = dialogs_->shown();
    for (size_t i = dialogsSeen_; i < shown.size(); ++i)
      ADD_FAILURE() << stage << ", dialog shown: " << shown[i].request.caption << ": "
                    << shown[i].request.text;
    dialogsSeen_ = shown.size();
  }

  // Connect! to the server "bob": the server answers its telepresence user's call, and the
  // call's environment connects the robot.
  void connectToTheServer() {
    ASSERT_EQ(nav_->lstServerNames->Items()->Strings(0), "bob");
    nav_->lstServerNames->SetItemIndex(0);
    nav_->cmdConnect->Click();
    ASSERT_TRUE(runUntil([&] { return robotSkypeJournalHas(" STATUS INPROGRESS"); }, 30000))
        << everything();
    ASSERT_TRUE(runUntil([&] { return nav_->session().isConnected(); }, 60000)) << everything();
  }
  // Move Forward held at slider position 3 until the robot drives forward at speed 8; the
  // robot stand-in's journal end before the drive.
  uint64_t driveForwardUntilTheRobotDrives() {
    nav_->trkbarFastDrivingSpeed->SetPosition(3);
    nav_->pagMain->SetActivePage(nav_->tabNavigate);
    const uint64_t beforeDrive = hubtest::rovioJournalEnd(robot_->rovio);
    EXPECT_TRUE(nav_->cmdUpButton->mouseDown(mbLeft, 0, 1, 1));
    EXPECT_TRUE(
        runUntil([&] { return requestsLike(kDriveForwardAtEight, beforeDrive) > 0; }, 20000))
        << everything();
    return beforeDrive;
  }

  std::shared_ptr<vcl::DialogScript> dialogs_;
  std::shared_ptr<vcl::DialogService> previousDialogs_;
  size_t dialogsSeen_ = 0;
  std::unique_ptr<RobotEnd> robot_;
  std::unique_ptr<ClientEnd> client_;
  TfrmMiniNav* nav_ = nullptr;
};

TEST_F(RemoteDriveRoad, ConnectDriveAndHangUpFromTheClientToTheRobot) {
  const uint64_t since = hubtest::rovioJournalEnd(robot_->rovio);
  connectToTheServer();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(nav_->tabNavigate->TabVisible());
  EXPECT_TRUE(nav_->tabEmotiv->TabVisible());
  EXPECT_TRUE(nav_->cmdHangUp->Visible());
  // The robot saw the whole connect (the status reports the client asks for aside).
  Lines road;
  ASSERT_TRUE(runUntil(
      [&] {
        road.clear();
        for (const std::string& entry : hubtest::rovioRoad(robot_->rovio, since))
          if (!isReportRequest(entry)) road.push_back(entry);
        return road.size() >= hubtest::rovioConnectRoad().size();
      },
      20000))
      << everything();
  road.resize(hubtest::rovioConnectRoad().size());
  EXPECT_EQ(road, hubtest::rovioConnectRoad());
  EXPECT_EQ(robot_->openToRobot(), 4);
  expectNoDialog("after the connect");

  // The meters show the robot stand-in's report.
  ASSERT_TRUE(runUntil([&] { return nav_->peakBattery->Position() == 126; }, 20000))
      << everything();
  EXPECT_EQ(nav_->peakWiFi->Position(), 9);
  EXPECT_TRUE(nav_->ledDocked->Checked());

  // Move Forward at slider position 3: the robot drives forward at speed 8 until the release's
  // clear reaches the server.
  const int clearsBefore = robot_->printedCount(kServerClear);
  const uint64_t beforeDrive = driveForwardUntilTheRobotDrives();
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(nav_->cmdUpButton->mouseUp(mbLeft, 0, 1, 1));
  ASSERT_TRUE(runUntil([&] { return robot_->printedCount(kServerClear) > clearsBefore; }, 20000))
      << everything();
  // After the clear the robot gets no drive again: the next request it sees is a report.
  const int drives = requestsLike(kDriveForwardAtEight, beforeDrive);
  const uint64_t afterClear = hubtest::rovioJournalEnd(robot_->rovio);
  ASSERT_TRUE(runUntil(
      [&] {
        for (const std::string& entry : hubtest::rovioRoad(robot_->rovio, afterClear))
          if (isReportRequest(entry)) return true;
        return false;
      },
      20000))
      << everything();
  EXPECT_EQ(requestsLike(kDriveForwardAtEight, beforeDrive), drives);
  for (const std::string& entry : hubtest::rovioRoad(robot_->rovio, beforeDrive))
    EXPECT_TRUE(entry == kDriveForwardAtEight || isReportRequest(entry)) << entry;

  // The acknowledgement came back: the response time is logged and in the data log.
  ASSERT_TRUE(runUntil([&] { return !nav_->commands().isCommandBusy(); }, 20000)) << everything();
  EXPECT_NE(ClientEnd::lineStarting(nav_->memoRobotCommandsLog,
                                    "(murqs::result) RESULT returned for : move_forward"),
            "")
      << clientLogs();
  const std::string fileName = nav_->commands().responseTimesLogFileName();
  nav_->commands().closeResponseTimesLog();
  std::ifstream file(fileName, std::ios::binary);
  std::stringstream logged;
  logged << file.rdbuf();
  EXPECT_NE(logged.str().find("] command, response time: move_forward , "), std::string::npos)
      << fileName << ":\n"
      << logged.str();

  expectNoDialog("after the drive");

  // Hang up: the call ends, and with it every stream to the robot.
  nav_->cmdHangUp->Click();
  ASSERT_TRUE(
      runUntil([&] { return !nav_->session().isConnected() && robot_->openToRobot() == 0; }, 30000))
      << "open to the robot: " << robot_->openToRobot() << "\n"
      << everything();
  EXPECT_TRUE(runUntil([&] { return nav_->cmdConnect->Visible(); }, 10000));
  EXPECT_EQ(nav_->pagMain->ActivePage(), nav_->tabConnect);
  expectNoDialog("after the hang-up");
}

// A robot that runs a go-home (started at the robot itself) refuses a drive the way the robot
// does: HTTP 200 with responses = 2. Driven from Remlink, the refusal reaches the Errors tab
// with the robot's description of the code.
TEST_F(RemoteDriveRoad, ADriveTheBusyRobotRefusesShowsItsDescriptionOnTheErrorsTab) {
  connectToTheServer();
  if (HasFatalFailure()) return;
  ASSERT_EQ(robot_->rovio.command("MODE busy=600000"), "OK");
  ASSERT_EQ(hubtest::rovioCommand(robot_->rovio.httpPort(), "rev.cgi", "Cmd=nav&action=12").body,
            "Cmd = nav\nresponses = 0\n");
  const std::string description = rovioErrorCodeToDescription(2);
  ASSERT_EQ(ClientEnd::text(nav_->memoErrors).find(description), std::string::npos);
  driveForwardUntilTheRobotDrives();
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(runUntil(
      [&] { return ClientEnd::text(nav_->memoErrors).find(description) != std::string::npos; },
      20000))
      << everything();
  ASSERT_TRUE(nav_->cmdUpButton->mouseUp(mbLeft, 0, 1, 1));
  nav_->cmdHangUp->Click();
  EXPECT_TRUE(runUntil([&] { return !nav_->session().isConnected(); }, 30000)) << everything();
}

// The robot account's client killed while Hubrion runs and started again: Hubrion attaches to
// the new client by itself and forgets the old one, so the next call is answered, its stream
// opens and a drive reaches the robot.
TEST_F(RemoteDriveRoad, ARestartedRobotClientCarriesTheNextCall) {
  const int oldPid = robot_->robotSkype.pid();
  ASSERT_GT(oldPid, 0);
  robot_->robotSkype.kill();
  ASSERT_TRUE(robot_->robotSkype.start());
  ASSERT_NE(robot_->robotSkype.pid(), oldPid);
  ASSERT_NE(robot_->robotSkype.waitForJournal("CURRENTUSERHANDLE bob", 30000), "")
      << everything();
  // Hubrion prepares the new client's environment: the application is created anew.
  ASSERT_NE(robot_->robotSkype.waitForJournal("CREATE APPLICATION voxhub", 30000), "")
      << everything();
  connectToTheServer();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(runUntil([&] { return robotSkypeJournalHas("APPLICATION voxhub STREAMS alice:"); },
                       20000))
      << everything();
  driveForwardUntilTheRobotDrives();
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(nav_->cmdUpButton->mouseUp(mbLeft, 0, 1, 1));
  expectNoDialog("after the drive on the new client");
  nav_->cmdHangUp->Click();
  EXPECT_TRUE(runUntil([&] { return !nav_->session().isConnected(); }, 30000)) << everything();
}

}  // namespace

namespace {

// hubrion-run-helper on a settings root of Hubrion's own, as the road's set-up runs it.
class HubrionRunHelper : public hubtest::PrivateDesktopTest {
 protected:
  void SetUp() override {
    PrivateDesktopTest::SetUp();
    robot_ = std::make_unique<RobotEnd>(testFolder("helper-root"), desktop_, "bob", "alice");
  }
  std::unique_ptr<RobotEnd> robot_;
};

// The telepresence user goes in once (names in any case are one user, 8-bit names kept byte
// for byte), a second add keeps it, a blank name or another verb is refused with the usage.
TEST_F(HubrionRunHelper, AddsATelepresenceUserOnceThenKeepsIt) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string output;
  };
  const Case cases[] = {
      {{"telepresence-user", "add", "Alice"}, 0, "added alice\n"},
      {{"telepresence-user", "add", "alice"}, 0, "kept alice\n"},
      {{"telepresence-user", "add",
        "ren\xE9"
        "e"},
       0,
       "added ren\xE9"
       "e\n"},
      {{"telepresence-user", "add",
        "ren\xE9"
        "e"},
       0,
       "kept ren\xE9"
       "e\n"},
      {{"telepresence-user", "add", " "}, 2, "usage"},
      {{"telepresence-user", "remove", "alice"}, 2, "usage"},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(robot_->helper(c.args, output), c.code) << c.args.back() << ": " << output;
    if (c.code == 0)
      EXPECT_EQ(output, c.output) << c.args.back();
    else
      EXPECT_NE(output.find(c.output), std::string::npos) << c.args.back() << ": " << output;
  }
}

// The device table holds the robot's RTSP port (an optional column of the table): without it
// Hubrion would take the microphone from port 554. Set again with the same row, it is kept.
TEST_F(HubrionRunHelper, WritesAndReadsTheRtspPort) {
  const std::vector<std::string> set = {
      "device-table", "set", "--host=127.0.0.1", "--port=8123", "--rtsp-port=8554", "--user=admin"};
  std::string output;
  for (const char* first : {"written ", "kept "}) {
    ASSERT_EQ(robot_->helper(set, output, "pw\xE9"), 0) << output;
    EXPECT_EQ(output.rfind(first, 0), 0u) << output;
    ASSERT_EQ(robot_->helper({"device-table", "get"}, output), 0) << output;
    EXPECT_EQ(output, "row alias=rovio host=127.0.0.1 port=8123 rtsp-port=8554\n");
  }
}

}  // namespace
