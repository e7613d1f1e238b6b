// The driving screen across two accounts' Skype stand-ins, each in its own process: the client's
// account (alice, the process's comm manager) calls the robot server's account (bob), whose
// program end is a raw window of the test process standing in for the server's dispatch. It
// answers on the call's application stream as the dispatch does: CONNECT_ROVIO and the
// compression ratio with simple results, the full report with a Rovio report, a drive command
// with an acknowledgement, clear not at all.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/mini_nav_form.h"
#include "client/support/mini_nav_ports.h"
#include "foundation/text/pipe_cipher.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "requests/request_table.h"
#include "requests/support/rqs_test_helpers.h"
#include "skype/skype_events.h"
#include "skype/support/call_frames_fixture.h"
#include "transport/ccj_records.h"
#include "transport/pipe_message_kinds.h"
#include "transport/pipes.h"
#include "transport/rovio_records.h"
#include "transport/simple_results.h"

namespace skypetest {
namespace {

// A package that reached the server end.
struct Received {
  std::string requestID;
  std::string command;
  std::string speed;  // the speed field, "" without
};

class MiniNavCall : public CallFramesTest {
 protected:
  void SetUp() override {
    CallFramesTest::SetUp();
    if (HasFatalFailure()) return;
    startAlice();
    if (HasFatalFailure()) return;
    startBob({"--answer=auto"});
    if (HasFatalFailure()) return;
    form_ = new TfrmMiniNav(nullptr);
    form_->setPorts(mininavtest::miniNavTestPorts());
    form_->Show();
    ASSERT_TRUE(waitFor([&] { return form_->started(); }));
  }
  void TearDown() override {
    // Steps still running (the start-up barrier's wait, the call-status monitor) go before the
    // form whose managers they hold.
    const IPtr<IRequestTable> table = getGlobalRequestTable();
    for (const std::string& id : rqstest::listedIDs(table)) table->delete_(id);
    if (form_) {
      form_->setProgramShuttingDown(true);
      form_->Free();
    }
    // The headset objects the form's start-up made, while the test's clock still runs.
    finalizeGlobalEmotivObjects();
    CallFramesTest::TearDown();
  }

  // The server end reads what reached bob's stream and answers each package.
  void serve() {
    if (bobStream_.empty()) {
      const std::vector<std::string> texts = bobTexts();
      for (const std::string& text : texts)
        if (text.rfind("APPLICATION voxhub STREAMS alice:", 0) == 0)
          bobStream_ = text.substr(std::string("APPLICATION voxhub STREAMS ").size());
      const size_t blank = bobStream_.find(' ');
      if (blank != std::string::npos) bobStream_.resize(blank);
      if (bobStream_.empty()) return;
    }
    const std::string head = "ALTER APPLICATION voxhub READ " + bobStream_;
    const std::string read = bobProgram_->ask(bob_->apiWindow(), head, 2000);
    if (read.size() <= head.size() + 1) return;
    TDynamicPipeMessageRecordArray frames;
    accumulator_.accumulateData("bob", int32_t(read.size() - head.size() - 1),
                                read.substr(head.size() + 1), frames);
    for (const TPipeMessageRecord& frame : frames) {
      IPtr<IPipeMessageHeaderHelper> header;
      IPtr<ICustomCommandPackage> package;
      decodeCCJPackage(cipher_.get(), frame.header, frame.body, header, package);
      Received r{frame.header->getPipeRequestID(), package->getCmdPkgCommandName(), ""};
      Variant speed;
      if (package->variableExists("speed")) {
        package->getVariable("speed", speed);
        r.speed = VarToStr(speed);
      }
      received_.push_back(r);
      answer(r);
    }
  }
  void answer(const Received& r) {
    IPtr<IAssociativeArray> result;
    if (r.command == "CONNECT_ROVIO")
      result = newSimpleResult_basic("Connected to Rovio.");
    else if (r.command == "REQUEST_COMPRESS_RATIO_MB_PER_SEC")
      result = newSimpleResult_basic("REQUEST_COMPRESS_RATIO_MB_PER_SEC: 0.25");
    else if (r.command == MINI_NAV_FULL_ROVIO_REPORT)
      result = IPtr<IAssociativeArray>(new TRovioReport(report()));
    else if (r.command != "clear")
      result = IPtr<IAssociativeArray>(new TCCJAcknowledged(r.command));
    if (!result) return;
    bobProgram_->ask(bob_->apiWindow(),
                     "ALTER APPLICATION voxhub WRITE " + bobStream_ + " " +
                         encodePipeMessage_simpleResult(cipher_.get(), r.requestID, result));
  }
  static std::string report() {
    std::string text = "Cmd = nav\n";
    for (size_t i = 1; i < ROVIO_REPORT_FIELD_NAMES.size(); ++i) {
      const std::string name(ROVIO_REPORT_FIELD_NAMES[i]);
      const std::string value = name == "battery"    ? "126"
                                : name == "wifi_ss"  ? "9"
                                : name == "charging" ? "72"
                                                     : "0";
      text += (i > 1 ? "|" : "") + name + " = " + value;
    }
    return text;
  }
  // Serves the stream until the condition holds (real time, at most about ms).
  bool serveUntil(const std::function<bool()>& condition, int ms = 30000) {
    for (int waited = 0; waited < ms; waited += 100) {
      if (waitFor(condition, 100)) return true;
      serve();
    }
    return condition();
  }
  std::vector<std::string> commands() const {
    std::vector<std::string> names;
    for (const Received& r : received_) names.push_back(r.command);
    return names;
  }
  static std::string memoText(TMemo* memo) {
    std::string text;
    for (int i = 0; i < memo->Lines()->Count(); ++i) text += memo->Lines()->Strings(i) + "\n";
    return text;
  }
  bool robotLogHas(const std::string& start) const {
    for (int i = 0; i < form_->memoRobotCommandsLog->Lines()->Count(); ++i)
      if (form_->memoRobotCommandsLog->Lines()->Strings(i).rfind(start, 0) == 0) return true;
    return false;
  }

  TfrmMiniNav* form_ = nullptr;
  std::string bobStream_;
  TAccumulatePipeMessage accumulator_;
  std::unique_ptr<TJvVigenereCipher> cipher_ = newPipeMessageCipher();
  std::vector<Received> received_;
};

TEST_F(MiniNavCall, TheCallConnectsTheRovioAndAPressDrivesItAcrossTheStream) {
  manager_->setSkypeApplicationCreated(true);
  form_->session().placeCall("bob");
  // The call's environment is ready once the main stream is: the Skype link's call-environment
  // frame tells its subscribers so; here the test does.
  std::string reason;
  ASSERT_TRUE(waitFor([&] { return manager_->isMainAP2APStreamReady(reason); }, 30000)) << reason;
  manager_->notifySubscribers(
      "test", IPtr<ISkypeEvent>(new TSkypeCallEnvironmentIsReady(manager_->getCurrentCall())));
  ASSERT_TRUE(serveUntil([&] { return form_->session().isConnected(); }))
      << "commands seen: " << commands().size() << ", bob's stream: " << bobStream_ << "\n"
      << memoText(form_->memoRobotCommandsLog) << memoText(form_->memoSessionLog)
      << memoText(form_->memoErrors);
  // The report reaches the meters.
  ASSERT_TRUE(serveUntil([&] { return form_->peakBattery->Position() == 126; }));
  EXPECT_EQ(commands(),
            (std::vector<std::string>{"CONNECT_ROVIO", "REQUEST_COMPRESS_RATIO_MB_PER_SEC",
                                      MINI_NAV_FULL_ROVIO_REPORT}));
  EXPECT_DOUBLE_EQ(form_->session().compressionRatioMBperSec(), 0.25);
  EXPECT_EQ(form_->peakWiFi->Position(), 9);
  EXPECT_TRUE(form_->ledDocked->Checked());

  // Move Forward at slider position 3: move_forward with speed 8, its release clear.
  form_->trkbarFastDrivingSpeed->SetPosition(3);
  form_->pagMain->SetActivePage(form_->tabNavigate);
  ASSERT_TRUE(form_->cmdUpButton->mouseDown(mbLeft, 0, 1, 1));
  ASSERT_TRUE(form_->cmdUpButton->mouseUp(mbLeft, 0, 1, 1));
  ASSERT_TRUE(serveUntil([&] { return received_.size() >= 5; }));
  EXPECT_EQ(received_[3].command, "move_forward");
  EXPECT_EQ(received_[3].speed, "8");
  EXPECT_EQ(received_[4].command, "clear");
  // The acknowledgement comes back: the response time is logged.
  ASSERT_TRUE(serveUntil([&] { return !form_->commands().isCommandBusy(); }));
  EXPECT_TRUE(robotLogHas("(murqs::result) RESULT returned for : move_forward"));
  const std::string fileName = form_->commands().responseTimesLogFileName();
  form_->commands().closeResponseTimesLog();
  std::ifstream file(fileName, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("] command, response time: move_forward , "), std::string::npos)
      << fileName;
}

}  // namespace
}  // namespace skypetest
