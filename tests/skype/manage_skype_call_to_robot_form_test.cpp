// The call-to-robot form on the robot server: this process is the server program (its comm
// manager, the Skype link's services, a request result manager as the Skype request step
// manager, the telepresence users table with "bob", a fake main form), attached to the stand-in
// of the robot's account (alice) in its own process. The far accounts are alice's virtual
// partners (bob calls the robot, mallory and carol also open streams to it) or, for the road
// between two accounts, bob's own stand-in in a second process. Checked: a caller's package reaches
// the main form and its answer comes back (also when the reads come in pieces); a package from
// anyone else gets an ERROR answer and never reaches the main form; the call's set-up against
// the client (devices, ports, video) and what the call's end restores; the call's sound both ways
// with the drop rule of the microphone path; the form's own refusals.
#include "skype/manage_skype_call_to_robot_form.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "common/virtual_time.h"
#include "foundation/csv/global_dataset_manager.h"
#include "foundation/records/error_objects.h"
#include "foundation/support/csv_header.h"
#include "foundation/text/pipe_cipher.h"
#include "plat/debug_output.h"
#include "plat/sync.h"
#include "requests/global_skype_rrm.h"
#include "requests/request_result_manager.h"
#include "requests/request_table.h"
#include "requests/support/rqs_test_helpers.h"
#include "rtl/variant.h"
#include "skype/call_to_robot_host.h"
#include "skype/skype_events.h"
#include "skype/skype_link_ports.h"
#include "skype/support/call_frames_fixture.h"
#include "skype/support/standin_link_fixture.h"
#include "skype/support/standin_sound_and_journal.h"
#include "transport/ccj_records.h"
#include "transport/pipe_message_kinds.h"
#include "transport/pipe_vocabulary.h"
#include "transport/pipes.h"
#include "transport/received_frame.h"
#include "transport/simple_results.h"

namespace skypetest {
namespace {

constexpr const char* ACCESS_DENIED =
    "(TfrmManageSkypeCallToRobot.processRemoteRequest) Access denied.";

// The main form as the call-to-robot form sees it: it records the packages and answers each
// with "done <command>", and keeps what reaches the robot's speaker.
class TFakeMainForm : public ICallToRobotHost {
 public:
  struct Package {
    std::string command;
    std::string requestID;
  };
  std::vector<Package> packages;  // GUI thread
  bool masterConnection = true;
  bool recording = false;
  TDateTime recordingSince = 0;
  std::atomic<bool> soundOut{true};

  void processCCJPackage(const IPtr<ICustomCommandPackage>& package,
                         const IPtr<ITinySocketEasyInterface>& requester,
                         const IPtr<IPipeMessageHeaderHelper>& header) override {
    packages.push_back({package->getCmdPkgCommandName(), header->getPipeRequestID()});
    requester->sendSimpleResult(newSimpleResult_basic("done " + package->getCmdPkgCommandName()));
  }
  bool hasMasterConnection() override { return masterConnection; }
  bool isRecording() override { return recording; }
  TDateTime recordingStartedAt() override { return recordingSince; }
  bool isSoundOutToRobotActive() override { return soundOut.load(); }
  void transmitAudioToRobot(const int16_t* samples, int byteCount) override {
    std::lock_guard<std::mutex> guard(lock_);
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples);
    speaker_.insert(speaker_.end(), bytes, bytes + byteCount);
  }
  std::vector<uint8_t> speaker() {
    std::lock_guard<std::mutex> guard(lock_);
    return speaker_;
  }

 private:
  std::mutex lock_;
  std::vector<uint8_t> speaker_;
};

// One frame the server wrote into a stream, read back.
struct Answer {
  std::string messageID;
  std::string requestID;
  std::string text;  // the error's message, or the simple result's user message
};

std::vector<Answer> readAnswers(const std::vector<std::string>& writes) {
  TAccumulatePipeMessage accumulator;
  TDynamicPipeMessageRecordArray frames;
  for (const std::string& piece : writes)
    accumulator.accumulateData("test", int32_t(piece.size()), piece, frames);
  std::unique_ptr<TJvVigenereCipher> cipher = newPipeMessageCipher();
  std::vector<Answer> answers;
  for (const TPipeMessageRecord& frame : frames) {
    Answer a;
    a.messageID = frame.header->getPipeMessageID();
    a.requestID = frame.header->getPipeRequestID();
    if (a.messageID == PIPE_MESSAGE_ID_ERROR) {
      IPtr<IPipeMessageErrorObject> error;
      IPtr<IPipeMessageHeaderHelper> failed;
      std::string errorText;
      if (decodeNewPipeMessageHeader(cipher.get(), frame.header, frame.body, error, errorText,
                                     failed))
        error->getErrorMessage(a.text);
      else
        a.text = errorText;
      if (failed) a.requestID = failed->getPipeRequestID();
    } else {
      const IPtr<ISimpleResult> result =
          decodePipeMessage_simpleResult(cipher.get(), frame.header, frame.body);
      Variant v;
      if (result) result->getVariable(SIMPLE_RESULT_USER_MESSAGE, v);
      a.text = VarToStr(v);
    }
    answers.push_back(a);
  }
  return answers;
}

std::string packageFrame(const std::string& requestID, const std::string& command) {
  std::unique_ptr<TJvVigenereCipher> cipher = newPipeMessageCipher();
  return encodePipeMessage_ccjPackage(requestID, cipher.get(),
                                      IPtr<IAssociativeArray>(new TCustomCommandPackage(command)));
}

// The robot server: the call frames' program (alice's stand-in, the global comm manager with a
// request result manager of the test thread), the telepresence users table with "bob", the fake
// main form and the form, started; unless told otherwise, the virtual partners bob, mallory and
// carol of alice's stand-in.
class CallToRobotForm : public CallFramesTest {
 protected:
  void SetUp() override {
    CallFramesTest::SetUp();
    if (HasFatalFailure()) return;
    startAlice({"--answer=program"});
    if (HasFatalFailure()) return;
    robot_ = alice_;
    ASSERT_TRUE(foundationtest::writeCatalogueTables({}));
    datasets_ = std::make_unique<TfrmD>(nullptr);
    datasets_->initializeDatasets();
    frmD = datasets_.get();
    frmD->addRemoteTelepresenceUser("bob", false, false);
    mainForm_ = std::make_shared<TFakeMainForm>();
    form_ = new TfrmManageSkypeCallToRobot(nullptr);
    form_->setCallToRobotHost(mainForm_);  // as the program's main hands it
    form_->vsi_HandOffRRMEvents = [this](TRRMEvents* events) { rrm_->setRRMEvents(events); };
    form_->Show();
    ASSERT_TRUE(waitFor([&] { return form_->started(); }));
    if (!withVirtualPartners_) return;
    for (const char* peer : {"bob", "mallory", "carol"})
      robot_->command(std::string("PEER name=") + peer + " online=yes");
  }
  void TearDown() override {
    releaseWriter();
    if (form_) form_->Free();
    frmD = nullptr;
    datasets_.reset();
    CallFramesTest::TearDown();
  }

  // The partner calls the robot and the robot's program answers.
  void callFrom(const std::string& partner) {
    robot_->command("PEER-CALL from=" + partner);
    ASSERT_TRUE(waitFor([&] { return manager_->getCurrentCall().callID > 0; }));
    call_ = manager_->getCurrentCall().callID;
    manager_->cmdAnswerCall(call_, "");
    ASSERT_TRUE(waitFor([&] { return manager_->isCallInProgress(); }));
    // The partner's handle, as the ringing machine asks for it.
    std::string sent;
    manager_->cmdGetCallPartnerHandle(call_, "", sent);
    ASSERT_TRUE(waitFor([&] { return manager_->getCurrentCall().partnerHandle == partner; }));
  }
  // The partner opens a stream to the robot's application: "<partner>:<n>".
  std::string streamFrom(const std::string& partner) {
    const std::string reply = robot_->command("PEER-CONNECT from=" + partner);
    EXPECT_EQ(reply.rfind("OK ", 0), 0u) << reply;
    const std::string stream = reply.substr(3);
    TSkypeApplicationStreamIDRec id;
    id.applicationName = "voxhub";
    id.partnerHandle = partner;
    id.streamNumber = std::stoi(stream.substr(stream.find(':') + 1));
    TExtendedResourceID resource;
    skypeStreamIDToExtendedResourceID(id, resource);
    EXPECT_TRUE(
        waitFor([&] { return rrm_->getSkypeConnections()->hasConnectionForResourceID(resource); }));
    resources_[stream] = resource;
    return stream;
  }
  void writeInto(const std::string& stream, const std::string& frame) {
    robot_->command("PEER-WRITE stream=" + stream + " data=" + hubtest::controlValue(frame));
  }
  std::vector<Answer> answersIn(const std::string& stream) {
    return readAnswers(writesIntoStream(*robot_, "voxhub", stream));
  }
  bool waitForAnswers(const std::string& stream, size_t count) {
    return waitFor([&] { return answersIn(stream).size() >= count; }, 20000);
  }
  std::vector<std::string> lines(TMemo* memo) const {
    std::vector<std::string> out;
    for (int i = 0; i < memo->Lines()->Count(); ++i) out.push_back(memo->Lines()->Strings(i));
    return out;
  }
  bool hasLine(TMemo* memo, const std::string& line) const {
    for (const std::string& l : lines(memo))
      if (l == line) return true;
    return false;
  }
  bool hasLineContaining(TMemo* memo, const std::string& part) const {
    for (const std::string& l : lines(memo))
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  bool journalHas(const std::string& part) {
    for (const std::string& line : robot_->journal())
      if (line.find(" in ") != std::string::npos && line.find(part) != std::string::npos)
        return true;
    return false;
  }
  // The set-up for the requester, to its end.
  void runSetUp() {
    form_->startRemlinkSession(IPtr<ITinySocketEasyInterface>(requester_));
    ASSERT_TRUE(waitFor([&] { return !form_->statemRecordSkypeCall_->isBusy(); }, 30000));
  }
  bool setUpSucceeded() const {
    return requester_->answers.size() == 1 && !requester_->answers[0].isError &&
           requester_->answers[0].text == SKYPE_CONNECTIONS_MADE;
  }

  // The send end point's writer stops after its next round until released (it waits on an
  // event of the program's own, so the virtual clock sees it waiting).
  void holdWriterAfterNextRound() {
    writerGo_.ResetEvent();
    holdWriter_ = true;
  }
  void releaseWriter() {
    holdWriter_ = false;
    writerGo_.SetEvent();
  }
  void installWriterHold() {
    form_->IndySkypeSend1->OnBgDataSent = [this](TIdSimpleServer*) {
      if (!holdWriter_.load()) return;
      writerHeld_ = true;
      writerGo_.WaitFor(INFINITE);
      writerHeld_ = false;
    };
  }

  bool withVirtualPartners_ = true;
  hubtest::SkypeStandinProcess* robot_ = nullptr;  // the robot's account
  std::unique_ptr<TfrmD> datasets_;
  std::shared_ptr<TFakeMainForm> mainForm_;
  TfrmManageSkypeCallToRobot* form_ = nullptr;
  int32_t call_ = 0;
  std::map<std::string, TExtendedResourceID> resources_;
  TEvent writerGo_{nullptr, true, true, ""};
  std::atomic<bool> holdWriter_{false};
  std::atomic<bool> writerHeld_{false};
};

TEST_F(CallToRobotForm, CallerPackageReachesMainFormAndIsAnswered) {
  callFrom("bob");
  const std::string stream = streamFrom("bob");
  // The reads come in pieces: the accumulator joins the package again.
  robot_->fault("split-read size=61 count=always");
  writeInto(stream, packageFrame("{REMOTE-REQUEST-1}", "moveForward"));
  ASSERT_TRUE(waitFor([&] { return !mainForm_->packages.empty(); }, 20000));
  ASSERT_EQ(mainForm_->packages.size(), 1u);
  EXPECT_EQ(mainForm_->packages[0].command, "moveForward");
  EXPECT_EQ(mainForm_->packages[0].requestID, "{REMOTE-REQUEST-1}");
  EXPECT_TRUE(
      hasLineContaining(form_->memoCommandHistory, "] - Received robot command: moveForward"));

  ASSERT_TRUE(waitForAnswers(stream, 1));
  const std::vector<Answer> answers = answersIn(stream);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].requestID, "{REMOTE-REQUEST-1}");
  EXPECT_EQ(answers[0].text, "done moveForward");
}

// Who may drive the robot: only the current call's partner, and only a telepresence user.
TEST_F(CallToRobotForm, OnlyTheTelepresenceCallerDrives) {
  struct Case {
    const char* caller;  // the robot's current call
    const char* writer;  // who opens a stream and writes a valid package
    bool accepted;
  };
  const Case cases[] = {
      {"bob", "mallory", false},  // a third account beside the caller
      {"bob", "bob", true},       // the caller
  };
  callFrom("bob");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writer);
    const std::string stream = streamFrom(c.writer);
    const size_t before = mainForm_->packages.size();
    const std::string requestID = "{REQ-" + std::to_string(++n) + "}";
    writeInto(stream, packageFrame(requestID, "moveBackward"));
    ASSERT_TRUE(waitForAnswers(stream, 1));
    const Answer answer = answersIn(stream).back();
    EXPECT_EQ(answer.requestID, requestID);
    if (c.accepted) {
      EXPECT_EQ(mainForm_->packages.size(), before + 1);
      EXPECT_EQ(answer.text, "done moveBackward");
    } else {
      EXPECT_EQ(mainForm_->packages.size(), before);
      EXPECT_EQ(answer.messageID, PIPE_MESSAGE_ID_ERROR);
      EXPECT_EQ(answer.text, ACCESS_DENIED);
      EXPECT_TRUE(hasLineContaining(form_->memoCommandHistory,
                                    "from stream {voxhub:" + std::string(c.writer) + ":"));
    }
  }
}

TEST_F(CallToRobotForm, ACallerWhoIsNoTelepresenceUserIsRefused) {
  callFrom("carol");
  const std::string stream = streamFrom("carol");
  writeInto(stream, packageFrame("{REQ-CAROL}", "moveForward"));
  ASSERT_TRUE(waitForAnswers(stream, 1));
  const Answer answer = answersIn(stream).back();
  EXPECT_EQ(answer.messageID, PIPE_MESSAGE_ID_ERROR);
  EXPECT_EQ(answer.text, ACCESS_DENIED);
  EXPECT_TRUE(mainForm_->packages.empty());
}

TEST_F(CallToRobotForm, OtherTypesLeftAloneEmptyRequestIDIsAnError) {
  callFrom("bob");
  const std::string stream = streamFrom("bob");
  IPtr<ITinySocketInterface> carrier(rrm_->getSkypeConnections());
  const auto received = [&](const std::string& requestType, const std::string& requestID) {
    TAccumulatePipeMessage accumulator;
    TDynamicPipeMessageRecordArray frames;
    const std::string frame = packageFrame("{TEMPLATE}", "moveForward");
    accumulator.accumulateData("test", int32_t(frame.size()), frame, frames);
    EXPECT_EQ(frames.size(), 1u);
    frames[0].header->setVariable(PIPE_MESSAGE_FIELD_REQUEST_TYPE, Variant(requestType));
    frames[0].header->setVariable(PIPE_MESSAGE_FIELD_REQUEST_ID, Variant(requestID));
    return IPtr<INewPipeMessageFromDataLink>(new TNewPipeMessageFromDataLink(
        carrier, resources_[stream], frames[0].header, frames[0].body));
  };

  EXPECT_FALSE(form_->processRemoteRequest(received("GENERIC", "{NOT-A-PACKAGE}")));
  EXPECT_TRUE(form_->processRemoteRequest(received(PIPE_REQUEST_TYPE_CCJ_PACKAGE, "")));
  ASSERT_TRUE(waitForAnswers(stream, 1));
  const std::vector<Answer> answers = answersIn(stream);
  ASSERT_EQ(answers.size(), 1u);  // none for the request of another type
  EXPECT_EQ(answers[0].messageID, PIPE_MESSAGE_ID_ERROR);
  EXPECT_EQ(answers[0].text,
            "(TfrmManageSkypeCallToRobot.processRemoteRequest) The new pipe message has an empty "
            "request step ID.");
  EXPECT_TRUE(mainForm_->packages.empty());
}

TEST_F(CallToRobotForm, SetUpSelectsRobotCameraCallEndRestoresIt) {
  robot_->command("SET video-in=" + hubtest::controlValue("Integrated Camera"));
  callFrom("bob");
  runSetUp();
  ASSERT_TRUE(setUpSucceeded());
  EXPECT_EQ(form_->callID(), call_);
  TMemo* log = form_->memoInitialize;
  EXPECT_TRUE(hasLine(log, "Using input video device: Integrated Camera"));
  EXPECT_TRUE(hasLine(log, "Skype is now using input video device: _ Kinetrove 5"));
  EXPECT_TRUE(hasLine(log, "DirectShow not in use for audio streams, skipping."));
  EXPECT_TRUE(hasLine(log, "Video transmission started."));
  EXPECT_TRUE(journalHas("SET VIDEO_IN _ Kinetrove 5"));
  const std::string id = std::to_string(call_);
  EXPECT_TRUE(journalHas("ALTER CALL " + id + " SET_INPUT PORT=\"" +
                         std::to_string(form_->toSkypePort()) + "\""));
  EXPECT_TRUE(journalHas("ALTER CALL " + id + " SET_OUTPUT PORT=\"" +
                         std::to_string(form_->fromSkypePort()) + "\""));
  EXPECT_TRUE(journalHas("ALTER CALL " + id + " START_VIDEO_SEND"));
  EXPECT_TRUE(form_->IndySkypeSend1->isConnected());
  EXPECT_TRUE(form_->IndySkypeReceive1->isConnected());

  robot_->command("PEER-HANGUP call=" + id);
  ASSERT_TRUE(waitFor([&] { return journalHas("SET VIDEO_IN Integrated Camera"); }));
  EXPECT_TRUE(hasLine(log,
                      "Restoring Skype to its originally selected video filter: "
                      "Integrated Camera"));
  EXPECT_TRUE(waitFor([&] {
    return !form_->IndySkypeSend1->isListening() && !form_->IndySkypeReceive1->isListening();
  }));
  EXPECT_FALSE(form_->cmdRecord->Enabled());
}

TEST_F(CallToRobotForm, RobotCameraInUseNothingSelectedOrRestored) {
  robot_->command("SET video-in=" + hubtest::controlValue(ROBOT_VIDEO_DEVICE_NAME));
  callFrom("bob");
  runSetUp();
  ASSERT_TRUE(setUpSucceeded());
  EXPECT_TRUE(hasLine(form_->memoInitialize,
                      "Skype is already using our input video device: _ Kinetrove 5"));
  EXPECT_FALSE(journalHas("SET VIDEO_IN"));
  robot_->command("PEER-HANGUP call=" + std::to_string(call_));
  ASSERT_TRUE(waitFor([&] { return !form_->IndySkypeSend1->isListening(); }));
  EXPECT_FALSE(journalHas("SET VIDEO_IN"));
  EXPECT_FALSE(hasLineContaining(form_->memoInitialize, "Restoring Skype"));
}

TEST_F(CallToRobotForm, UnlinkedAudioFailsAtTheFirstListen) {
  form_->chkLinkAudioToSkype->SetChecked(false);
  callFrom("bob");
  runSetUp();
  EXPECT_TRUE(requester_->answers.empty());  // nothing is sent on failure
  EXPECT_TRUE(hasLine(form_->memoInitialize,
                      "ERROR: (TfrmManageSkypeCallToRobot.stepListenForAudioInConnect_"
                      "recskypecall_Execute) This code jumps to the wrong step."));
  EXPECT_FALSE(form_->IndySkypeSend1->isListening());
  EXPECT_FALSE(journalHas("SET_INPUT PORT"));
}

TEST_F(CallToRobotForm, CallSoundBothWaysAndMicrophoneDrops) {
  installWriterHold();
  callFrom("bob");
  runSetUp();
  ASSERT_TRUE(setUpSucceeded());

  // Two seconds of the caller's 16 kHz tone reach the robot's speaker at 8 kHz.
  robot_->command("PEER-SOUND call=" + std::to_string(call_) + " source=tone");
  std::vector<uint8_t> heard;
  ASSERT_TRUE(waitFor(
      [&] {
        const std::vector<uint8_t> all = mainForm_->speaker();
        size_t first = 0;
        while (first < all.size() && all[first] == 0) ++first;
        first &= ~size_t(1);
        if (all.size() - first < 32000) return false;
        heard.assign(all.begin() + first, all.begin() + first + 32000);  // 2 s at 8 kHz
        return true;
      },
      20000));
  const double tone = amplitudeAt(heard, 440, 8000);
  EXPECT_GT(tone, 4000);  // the stand-in's tone has an amplitude of 8000
  for (double other : {220.0, 880.0, 1000.0, 3000.0})
    EXPECT_LT(amplitudeAt(heard, other, 8000), tone / 20) << other;

  // The robot's microphone, 20 ms blocks at 8 kHz. While the writer is held after its first
  // round, the second block waits in the queue and every newer one is dropped and counted.
  std::vector<std::vector<uint8_t>> blocks;
  for (int b = 0; b < 7; ++b) {
    std::vector<uint8_t> block;
    for (int i = 0; i < 160; ++i) {
      const auto v = uint16_t(int16_t(
          std::lround(6000 * std::sin(2 * std::numbers::pi * 700 * (b * 160 + i) / 8000.0))));
      block.push_back(uint8_t(v & 0xFF));
      block.push_back(uint8_t(v >> 8));
    }
    blocks.push_back(block);
  }
  holdWriterAfterNextRound();
  form_->sendAudioToSkype_direct(blocks[0].data(), int(blocks[0].size()), 8000);
  ASSERT_TRUE(waitFor([&] { return writerHeld_.load(); }));
  for (size_t b = 1; b < blocks.size(); ++b) {
    form_->sendAudioToSkype_direct(blocks[b].data(), int(blocks[b].size()), 8000);
    EXPECT_EQ(form_->IndySkypeSend1->getBufferedByteCount(), 640);  // one block at 16 kHz
  }
  EXPECT_EQ(form_->droppedFramesToSkype(), 5);
  releaseWriter();

  // The caller hears the two blocks that were queued, in order, and nothing of the dropped.
  TAudioResample resample(1, 16);
  std::string want;
  for (size_t b = 0; b < blocks.size(); ++b) {
    std::vector<uint8_t> out;
    resample.resampleByteBuffer(blocks[b].data(), int(blocks[b].size()), 8000, 16000, out);
    if (b < 2) want.append(out.begin(), out.end());
  }
  want = withoutZeroBytes(want);
  const std::string pcmFile =
      desktop_ + "/skype-standin-alice.log.call-" + std::to_string(call_) + ".pcm";
  const std::string partnerGot = waitForPartnerToHear(pcmFile, want.size());
  EXPECT_GE(partnerGot.size(), want.size());
  EXPECT_EQ(partnerGot, want);

  // The call's end disconnects both end points; no sound reaches the robot after that.
  robot_->command("PEER-HANGUP call=" + std::to_string(call_));
  ASSERT_TRUE(waitFor([&] {
    return !form_->IndySkypeSend1->isListening() && !form_->IndySkypeReceive1->isListening();
  }));
}

TEST_F(CallToRobotForm, ChatLogShowsCallerAndOwnMessagesOnly) {
  callFrom("bob");
  mainForm_->recording = true;
  mainForm_->recordingSince = Now() - (1 + 2.0 / 60 + 3.5 / 3600) / 24;  // 1:02:03 and a half ago
  struct Case {
    const char* from;
    const char* line;  // nothing when the message is not shown
  };
  const Case cases[] = {
      {"bob", "bob: turn left \xE9 (Movie index: 01:02:03)"},  // the call's partner
      {"alice", "alice: on my way (Movie index: 01:02:03)"},   // the signed-in account
      {"mallory", nullptr},                                    // a third party
  };
  const std::string texts[] = {"turn left \xE9", "on my way", "let me drive"};
  TSkypeComponent* component = form_->SkypeComponent1;
  for (size_t i = 0; i < std::size(cases); ++i) {
    TSKDRec_ChatMessageBody rec;
    rec.fromHandle = cases[i].from;
    rec.body = texts[i];
    const size_t before = size_t(form_->memoChatLog->Lines()->Count());
    component->vsi_OnChatMsgBodyReceived(component,
                                         IPtr<ISKD_ChatMessageBody>(new TSKD_ChatMessageBody(rec)));
    const std::vector<std::string> now = lines(form_->memoChatLog);
    if (cases[i].line) {
      ASSERT_EQ(now.size(), before + 1) << cases[i].from;
      EXPECT_EQ(now.back(), cases[i].line);
    } else {
      EXPECT_EQ(now.size(), before) << cases[i].from;
    }
  }
  try {
    component->vsi_OnChatMsgBodyReceived(component, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message,
              "(TfrmManageSkypeCallToRobot.SkypeComponent1vsi_OnChatMsgBodyReceived) The chat "
              "message body interface object is unassigned.");
  }
}

// --- two accounts in their own processes: the robot's (alice, this program's) and the remote
// user's (bob), whose program is a raw program window of the test process ---

class CallToRobotAcrossAccounts : public CallToRobotForm {
 protected:
  void SetUp() override {
    withVirtualPartners_ = false;
    CallToRobotForm::SetUp();
    if (HasFatalFailure()) return;
    startBob();
  }
  HWND bobClient() const { return bob_->apiWindow(); }
};

TEST_F(CallToRobotAcrossAccounts, BobsPackageAndItsAnswerCrossTwoAccounts) {
  // bob calls the robot's account; the robot's program answers and learns its partner.
  ASSERT_EQ(bobProgram_->ask(bobClient(), "CALL alice").rfind("CALL ", 0), 0u);
  ASSERT_TRUE(waitFor([&] { return manager_->getCurrentCall().callID > 0; }));
  const int32_t call = manager_->getCurrentCall().callID;
  manager_->cmdAnswerCall(call, "");
  std::string sent;
  manager_->cmdGetCallPartnerHandle(call, "", sent);
  ASSERT_TRUE(waitFor([&] { return manager_->getCurrentCall().partnerHandle == "bob"; }));

  // bob's program opens its stream to the robot's application and writes a package.
  bobProgram_->ask(bobClient(), "ALTER APPLICATION voxhub CONNECT alice");
  const std::string list =
      bobProgram_->waitTextStarting(bobClient(), "APPLICATION voxhub STREAMS alice:");
  ASSERT_NE(list, "");
  const std::string bobStream = list.substr(list.find("alice:"));
  std::vector<TSkypeApplicationStreamIDRec> atRobot;
  ASSERT_TRUE(waitFor([&] {
    rrm_->getAppStreamIDsForPartnerHandle("bob", atRobot);
    return !atRobot.empty();
  }));
  bobProgram_->ask(bobClient(), "ALTER APPLICATION voxhub WRITE " + bobStream + " " +
                                    packageFrame("{ACROSS-1}", "moveLeft"));
  ASSERT_TRUE(waitFor([&] { return !mainForm_->packages.empty(); }, 20000));
  EXPECT_EQ(mainForm_->packages[0].command, "moveLeft");
  EXPECT_EQ(mainForm_->packages[0].requestID, "{ACROSS-1}");

  // bob's client announces the answer; bob's program reads it until it is whole.
  const std::string head = "ALTER APPLICATION voxhub READ " + bobStream;
  std::vector<std::string> pieces;
  std::vector<Answer> answers;
  ASSERT_TRUE(waitFor(
      [&] {
        const std::string read = bobProgram_->ask(bobClient(), head, 2000);
        if (read.size() > head.size() + 1) pieces.push_back(read.substr(head.size() + 1));
        answers = readAnswers(pieces);
        return !answers.empty();
      },
      20000));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].requestID, "{ACROSS-1}");
  EXPECT_EQ(answers[0].text, "done moveLeft");
}

// --- the form's own refusals, without a call ---

class CallToRobotFormAlone : public ::testing::Test {
 protected:
  void SetUp() override {
    time_.emplace();
    mainForm_ = std::make_shared<TFakeMainForm>();
    form_ = new TfrmManageSkypeCallToRobot(nullptr);
    form_->setCallToRobotHost(mainForm_);
  }
  void TearDown() override {
    form_->Free();
    time_.reset();
  }
  std::optional<hubtest::VirtualTime> time_;
  std::shared_ptr<TFakeMainForm> mainForm_;
  TfrmManageSkypeCallToRobot* form_ = nullptr;
};

TEST_F(CallToRobotFormAlone, RefusesWhatItCannotWorkWith) {
  const int16_t samples[2] = {1, 2};
  const IPtr<ITinySocketEasyInterface> requester(new TRecordingRequester());
  struct Case {
    const char* what;
    std::function<void()> act;
    const char* message;
  };
  const Case cases[] = {
      {"no requester", [&] { form_->startRemlinkSession(nullptr); },
       "(TfrmManageSkypeCallToRobot.startRemlinkSession) The tiny easy socket interface object is "
       "unassigned."},
      {"no master connection",
       [&] {
         mainForm_->masterConnection = false;
         form_->startRemlinkSession(requester);
       },
       "(TfrmManageSkypeCallToRobot.startRemlinkSession) The master connection is not assigned."},
      {"no buffer", [&] { form_->sendAudioToSkype_direct(nullptr, 4, 8000); },
       "(TfrmManageSkypeCallToRobot.sendAudioToSkype_direct) The buffer parameter is unassigned."},
      {"empty buffer", [&] { form_->sendAudioToSkype_direct(samples, 0, 8000); },
       "(TfrmManageSkypeCallToRobot.sendAudioToSkype_direct) The buffer length is less than 1."},
      {"chains started", [&] { form_->doStartStopDirectShowFilterChains(true); },
       "(TfrmManageSkypeCallToRobot.doStartStopDirectShowFilterChains) This method should never "
       "have been called because DirectShow has been disabled currently for Skype sessions."},
      {"no pipe message", [&] { form_->processRemoteRequest(nullptr); },
       "(TfrmManageSkypeCallToRobot.processRemoteRequest) The pipe message object is unassignd."},
      {"no header",
       [&] {
         form_->returnErrorToRequester("origin", nullptr, "E", true, false, "", "text", nullptr);
       },
       "(TfrmManageSkypeCallToRobot.returnErrorToRequester) The original header fields array is "
       "unassigned."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.act();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message, c.message);
    }
  }
  EXPECT_FALSE(form_->statemRecordSkypeCall_->isBusy());
}

TEST_F(CallToRobotFormAlone, StoppingTheChainsStopsTheCaptureFilterFirst) {
  auto sink = std::make_shared<plat::CapturingDebugSink>();
  auto previous = plat::setDebugSink(sink);
  form_->doStartStopDirectShowFilterChains(false);
  plat::setDebugSink(previous);
  std::vector<std::string> traces;
  for (const std::string& line : sink->lines())
    if (line.rfind("> DX", 0) == 0) traces.push_back(line);
  EXPECT_EQ(traces, (std::vector<std::string>{
                        "> DXCaptureFilterComponent1", "> DXCaptureFilterComponent1 succeeded",
                        "> DXChainComp_mic2skype", "> DXChainComp_mic2skype succeeded",
                        "> DXChainComp_skype2spkr", "> DXChainComp_skype2spkr succeeded"}));
  EXPECT_FALSE(form_->DXCaptureFilterComponent1->isActive());
  EXPECT_FALSE(form_->DXChainComp_mic2skype->isActive());
}

TEST_F(CallToRobotFormAlone, DisplayTextsGoToTheActiveLogTabOnly) {
  struct Case {
    TTabSheet* active;
    TMemo* shows;  // none: dropped
  };
  const Case cases[] = {{form_->tabInitialize, form_->memoInitialize},
                        {form_->tabRecording, form_->memoRecording},
                        {form_->tabErrors, nullptr}};
  int n = 0;
  for (const Case& c : cases) {
    form_->pagMain->SetActivePage(c.active);
    const std::string text = "display " + std::to_string(++n) + " \x93quoted\x94";
    form_->postMsgForDisplay(text);
    hubtest::pumpUntilIdle();
    for (TMemo* memo : {form_->memoInitialize, form_->memoRecording}) {
      const int count = memo->Lines()->Count();
      const bool shown = count > 0 && memo->Lines()->Strings(count - 1) == text;
      EXPECT_EQ(shown, memo == c.shows) << n << " " << memo->Name();
    }
  }
}

TEST_F(CallToRobotFormAlone, TheDebugTabsComeAndGoWithTheMenuItem) {
  const std::vector<TTabSheet*> debugTabs = {form_->tabComponents, form_->tabRecording,
                                             form_->tabEvernote,   form_->tabCommandHistory,
                                             form_->tabSkype,      form_->tabStateMachineStatuses};
  const std::vector<TTabSheet*> alwaysShown = {form_->tabInitialize, form_->tabChatLog,
                                               form_->tabErrors};
  for (bool show : {true, false}) {
    form_->mnuShowDebugTabs->Click();
    EXPECT_EQ(form_->mnuShowDebugTabs->Checked(), show);
    for (TTabSheet* tab : debugTabs) EXPECT_EQ(tab->TabVisible(), show) << tab->Name();
    for (TTabSheet* tab : alwaysShown) EXPECT_TRUE(tab->TabVisible()) << tab->Name();
    EXPECT_EQ(form_->chkLinkAudioToSkype->Visible(), show);
    EXPECT_EQ(form_->chkLockRobot->Visible(), show);
  }
}

}  // namespace
}  // namespace skypetest
