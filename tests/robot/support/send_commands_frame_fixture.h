#pragma once
// The Rovio send-commands frame against the robot stand-in in its own process: the frame on the
// test's (GUI) thread on the virtual clock, started up and given the stand-in's login, HTTP
// jobs built by hand with a recording return-to-sender, and waits that serve the test thread's
// queue without moving time while the stand-in answers in real time. Test thread only.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "common/loop_errors.h"
#include "common/pumps.h"
#include "common/rovio_standin_process.h"
#include "common/virtual_time.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/records/name_value_pairs.h"
#include "plat/clock.h"
#include "requests/support/rrm_skype_fakes.h"
#include "robot/ccj_http.h"
#include "robot/rovio_send_commands_frame.h"
#include "transport/ccj_records.h"
#include "transport/pipe_message_header.h"
#include "transport/simple_results.h"

namespace rovtest {

// One answer a submitter received.
struct Answer {
  std::string kind;  // "broadcast", "ccj", "error", "simple", "message"
  std::string text;  // the command name, the error's message or the simple result's message
  bool isTimeOut = false;
  plat::Ticks at = 0;
  IPtr<ICustomCommandJob_http> job;  // "ccj": the job that came back
};

// A submitter's return-to-sender that records what it is sent.
class TRecordingReturnToSender : public TPostMessageUserData,
                                 public virtual ITinySocketEasyInterface {
 public:
  RTL_CLASS_NAME(TRecordingReturnToSender, TPostMessageUserData)
  TRecordingReturnToSender() : TPostMessageUserData("submitter") {}

  std::string getRequestStepID() override { return ""; }
  void sendErrorToRemoteClient(const IPtr<IErrorObject>& errorObject, bool) override {
    std::string message;
    errorObject->getErrorMessage(message);
    record(answer("error", message, errorObject->isTimeOut()));
  }
  void sendMessageToRemoteClient(const std::string& message) override {
    record(answer("message", message));
  }
  void sendSimpleResult(const IPtr<IAssociativeArray>& result) override {
    Variant v;
    result->getVariable(SIMPLE_RESULT_USER_MESSAGE, v);
    record(answer("simple", VarToStr(v)));
  }
  void sendBroadcastResult(const IPtr<IAssociativeArray>& result) override {
    IPtr<ICCJAcknowledged> ack;
    ASSERT_TRUE(Supports<ICCJAcknowledged>(result, ack));
    record(answer("broadcast", ack->getCmdPkgCommandName()));
  }
  void sendCCJResult(const IPtr<IInterface>& job) override {
    IPtr<ICustomCommandJob_http> http;
    ASSERT_TRUE(Supports<ICustomCommandJob_http>(job, http));
    Answer a = answer("ccj", http->getCustomCommandJobKeyFields().commandName);
    a.job = http;
    record(a);
  }

  std::vector<Answer> answers;

 private:
  static Answer answer(const std::string& kind, const std::string& text, bool isTimeOut = false) {
    Answer a;
    a.kind = kind;
    a.text = text;
    a.isTimeOut = isTimeOut;
    return a;
  }
  void record(Answer a) {
    a.at = plat::clock().ticks();
    answers.push_back(std::move(a));
  }
};

class SendCommandsFrameTest : public ::testing::Test {
 protected:
  SendCommandsFrameTest() = default;
  // The stand-in started with these options ("--password=...").
  explicit SendCommandsFrameTest(std::vector<std::string> rovioOptions)
      : rovio(std::move(rovioOptions)) {}

  void SetUp() override {
    hubtest::collectLoopErrors(appErrors);
    ASSERT_TRUE(rovio.start());
    frame = new TframeRovioSendCommands(nullptr);
    frame->SetName("frameRovioSendCommands1");
    frame->OnJobFinished = [this](const IPtr<ICustomCommandJob_http>& job) {
      finished.push_back(job->getCustomCommandJobKeyFields().commandName);
    };
  }
  void TearDown() override {
    if (frame) {
      frame->notifyShutdown();
      hubtest::pumpUntilIdle();
      frame->Free();
    }
    hubtest::pumpUntilIdle();
    hubtest::stopCollectingLoopErrors();
    // A job that came back holds the submitter as its return-to-sender.
    submitter->answers.clear();
  }

  // The main form's frame start-up, then the device configuration's login.
  void startUp(const std::string& user = "admin", const std::string& password = "admin") {
    postFrameStartUpToControlTree(frame, 0, 0);
    hubtest::pumpUntilIdle();
    ASSERT_TRUE(frame->isInitialized());
    frame->startSendCommands(starter, "127.0.0.1", std::to_string(rovio.httpPort()), "TCP", user,
                             password);
    // Time stands still here while the stand-in answers: repeats follow each other back to back
    // (the pause between them is the sender's own, tested there).
    frame->BgRovioSendCommands_indy1->setRepeatIntervalMs(0);
    hubtest::pumpUntilIdle();
  }

  std::string url(const std::string& script = "rev.cgi") const {
    return "127.0.0.1:" + std::to_string(rovio.httpPort()) + "/" + script;
  }

  // The header fields of the submitter's request, as a job carries them back.
  static IPtr<IPipeMessageHeaderHelper> requestHeaderFields() {
    return IPtr<IPipeMessageHeaderHelper>(
        new TPipeMessageHeaderHelper("PIPE_MESSAGE_ID", Variant("{REQUEST}")));
  }

  // An HTTP POST job as the tables would make it, by hand: the parameters in order, each a
  // template when its name is listed in templates.
  IPtr<ICustomCommandJob_http> newJob(const std::string& commandName,
                                      const std::vector<std::pair<std::string, Variant>>& params,
                                      bool summary = true, const std::string& jobUrl = "",
                                      const std::vector<std::string>& templates = {}) {
    IPtr<ICustomCommandJob_http> job(new TCustomCommandJob_http(
        false, false, jobUrl.empty() ? url() : jobUrl, mhrtPost, "", ""));
    TCustomCommandJobKeyFields keys = job->getCustomCommandJobKeyFields();
    keys.commandName = commandName;
    job->setCustomCommandJobKeyFields(keys);
    auto input = std::make_shared<TDynamicNameVariantPairArray>();
    for (const auto& [name, value] : params) {
      TNameVariantPair pair{name, value, ""};
      for (const std::string& t : templates) pair.isTemplate = pair.isTemplate || t == name;
      input->push_back(pair);
    }
    job->setInputParameters(input);
    job->setSubstitutionVariables(std::make_shared<TDynamicNameVariantPairArray>(substitutions));
    job->setReturnToSender(submitter);
    job->setReturnHeaderFields(requestHeaderFields());
    job->setResultPending(true);
    job->setSummaryResults(summary);
    return job;
  }
  IPtr<ICustomCommandJob_http> driveJob(const std::string& name = "move_forward", int drive = 1) {
    return newJob(name, {{"Cmd", Variant("nav")},
                         {"action", Variant(18)},
                         {"drive", Variant(drive)},
                         {"speed", Variant(3)}});
  }
  IPtr<ICustomCommandJob_http> reportJob() {
    return newJob("get_report", {{"Cmd", Variant("nav")}, {"action", Variant(1)}});
  }

  // Serves the test thread's queue, without moving time, until cond holds (false after 20 s
  // of real time: the stand-in answers in real time).
  bool serveUntil(const std::function<bool()>& cond) {
    return hubtest::pumpMessagesUntil(cond, 20000);
  }
  bool answered(size_t n) {
    return serveUntil([&] {
      return submitter->answers.size() >= n && !frame->statemRovioSendCmds_->isBusy() &&
             !frame->BgRovioSendCommands_indy1->isBusy();
    });
  }
  // Serves until the robot holds a reply under the fault.
  bool heldAtRobot(int faultID) {
    const std::string mark = "hold#" + std::to_string(faultID);
    return serveUntil([&] {
      for (const std::string& line : rovio.journal())
        if (line.find(mark) != std::string::npos && line.find(" held") != std::string::npos)
          return true;
      return false;
    });
  }
  // The command requests the stand-in received (its report requests included).
  std::vector<hubtest::RovioRequest> sent() { return rovio.requests(); }
  std::vector<std::string> bodies() {
    std::vector<std::string> out;
    for (const auto& r : sent()) out.push_back(r.body);
    return out;
  }
  bool logged(const std::string& text) const {
    for (const auto& line : debug.lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::string logMemo() const { return frame->memoLog->GetText(); }

  hubtest::VirtualTime clock_{EncodeDateTime(2026, 12, 17, 9, 0, 0, 0)};
  hubtest::DebugCapture debug;
  // The result manager's Skype side: no Skype link in these tests.
  rrmtest::SkypeLinkFakes skype;
  std::vector<std::string> appErrors;
  hubtest::RovioStandinProcess rovio;
  TframeRovioSendCommands* frame = nullptr;
  IPtr<TRecordingReturnToSender> starter{new TRecordingReturnToSender()};
  IPtr<TRecordingReturnToSender> submitter{new TRecordingReturnToSender()};
  TDynamicNameVariantPairArray substitutions;
  std::vector<std::string> finished;  // OnJobFinished
};

}  // namespace rovtest
