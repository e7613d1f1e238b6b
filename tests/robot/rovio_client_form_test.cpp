// The Rovio client audio bridge form against the robot stand-in in its own process: the
// microphone leg's RTSP conversation and its sound into the routing manager, the speaker leg's
// POST carrying the mixed sound, both legs closing when their devices close; the designed
// failures of the RTSP replies and of a garbled packet; the Skype legs' designed errors and the
// readiness watch that reports them and gives up after 5 s of the virtual clock.
#include "robot/rovio_client_form.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/loop_errors.h"
#include "common/pumps.h"
#include "common/raised.h"
#include "common/rovio_standin_process.h"
#include "common/virtual_time.h"
#include "foundation/csv/global_dataset_manager.h"
#include "foundation/settings/files_folders.h"
#include "media/audio_buffer_msg.h"
#include "media/audio_connection_manager.h"
#include "plat/files.h"
#include "requests/error_report_component.h"
#include "vcl/status_bar.h"
#include "requests/support/rrm_skype_fakes.h"
#include "robot/robot_data_path.h"
#include "robot/support/job_tables_fixture.h"

namespace {

constexpr const char* kBridgeTestListener = "LISTENER_BRIDGE_TEST";

TAudioFormatSimple bridgeTestFormat() {
  TAudioFormatSimple format;
  format.sampleRate = 8000;
  format.bitsPerSample = 16;
  format.numChannels = 1;
  return format;
}

class RovioClientFormTest : public jobtables::JobTablesOn<> {
 protected:
  void SetUp() override {
    JobTablesOn::SetUp();
    if (HasFatalFailure()) return;
    hubtest::collectLoopErrors(appErrors);
    speakerFile = tmpFolder() + "bridge-speaker.pcm";
    DeleteFile(speakerFile);
    rovio = std::make_unique<hubtest::RovioStandinProcess>(
        std::vector<std::string>{"--speaker-file=" + speakerFile});
    ASSERT_TRUE(rovio->start()) << ::testing::PrintToString(rovio->output());
    saveStringToFile("DEVICE_ALIAS,IP_ADDRESS,PORT_NUMBER,USER_NAME,PASSWORD,RTSP_PORT\n" +
                         jobtables::kDeviceAlias + ",127.0.0.1," +
                         std::to_string(rovio->httpPort()) + "," +
                         TDatasetManagerForm::encipherStoredPassword("admin") + "," +
                         TDatasetManagerForm::encipherStoredPassword("admin") + "," +
                         std::to_string(rovio->rtspPort()) + "\n",
                     robotDataPath(jobtables::kRovio) + "csv/device-config.csv");
    openDataStore();
    currentDeviceAlias = jobtables::kDeviceAlias;
    routing = std::make_unique<TAudioConnectionManager>();
    form = new TfrmRovioClient(nullptr);
    form->setAudioConnectionManager(routing.get());
    // The programs never show it; the test does, for the start-up that reads the device.
    form->Show();
    ASSERT_TRUE(serveRealTimeUntil([&] { return form->started(); }));
    ASSERT_EQ(form->deviceConfig().rtspPort, rovio->rtspPort());
  }
  void TearDown() override {
    if (form) {
      for (TDeviceComponent* d : {form->devRovioMicIn_, form->devRovioSpeakerOut_})
        if (d->device()->opened()) d->device()->close();
      serveRealTimeUntil([&] {
        return !form->statemRovioMicIn->isBusy() && !form->statemRovioSpeakerOut->isBusy();
      });
      form->frameRequestResultManager1->notifyShutdown();
      hubtest::pumpUntilIdle();
      form->Free();
      hubtest::pumpUntilIdle();
    }
    routing.reset();
    hubtest::stopCollectingLoopErrors();
    JobTablesOn::TearDown();
  }

  // Serves the test thread's queue without moving the virtual clock until cond holds (false
  // after 20 s of real time): the stand-in answers in real time, and the legs' step time-outs
  // must not run out while it does.
  static bool serveRealTimeUntil(const std::function<bool()>& cond) {
    return hubtest::pumpMessagesUntil(cond, 20000);
  }
  static std::string tmpFolder() {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/";
  }
  // The memo's lines joined by their line ends: a text of several lines is found whole.
  bool memoHas(const std::string& text) {
    std::string all;
    for (const std::string& line : form->memoLines()) all += line + "\r\n";
    return all.find(text) != std::string::npos;
  }
  // The RTSP requests the stand-in received, as "<method> CSeq <n>".
  std::vector<std::string> rtspRequests() {
    std::vector<std::string> out;
    for (const hubtest::RovioRequest& r : rovio->requests()) {
      if (r.where.rfind("rtsp:", 0) != 0) continue;
      std::string cseq;
      for (const std::string& h : r.headers)
        if (h.rfind("CSeq : ", 0) == 0) cseq = h.substr(7);
      out.push_back(r.requestLine.substr(0, r.requestLine.find(' ')) + " CSeq " + cseq);
    }
    return out;
  }
  bool journalHas(const std::string& direction, const std::string& wherePrefix,
                  const std::string& textPrefix) {
    for (const std::string& line : rovio->journal()) {
      const hubtest::RovioJournalLine j = hubtest::parseRovioJournalLine(line);
      if (j.direction == direction && j.where.rfind(wherePrefix, 0) == 0 &&
          j.text.rfind(textPrefix, 0) == 0)
        return true;
    }
    return false;
  }

  hubtest::VirtualTime clock_{EncodeDateTime(2026, 12, 20, 9, 0, 0, 0)};
  rrmtest::SkypeLinkFakes skype;
  std::vector<std::string> appErrors;
  std::string speakerFile;
  std::unique_ptr<hubtest::RovioStandinProcess> rovio;
  std::unique_ptr<TAudioConnectionManager> routing;
  TfrmRovioClient* form = nullptr;
};

// Check of the bridge: the microphone leg asks DESCRIBE, SETUP, PLAY numbered 1, 2, 3 and hands
// the decoded sound to the routing manager; the speaker leg's one POST carries, after its empty
// line, exactly the bytes fed to its listener; closing the devices tears both connections down.
TEST_F(RovioClientFormTest, RovioLegsRunAgainstTheStandIn) {
  routing->addListener(kBridgeTestListener, bridgeTestFormat(), 50, 100);
  form->devRovioMicIn_->device()->open();
  form->devRovioSpeakerOut_->device()->open();
  ASSERT_TRUE(serveRealTimeUntil([&] {
    return form->isRovioMicInReady() && form->isRovioSpeakerOutReady();
  })) << ::testing::PrintToString(form->memoLines());
  EXPECT_EQ(rtspRequests(),
            (std::vector<std::string>{"DESCRIBE CSeq 1", "SETUP CSeq 2", "PLAY CSeq 3"}));
  EXPECT_FALSE(form->rtspSessionID().empty());
  EXPECT_TRUE(memoHas("Sending RTSP message: DESCRIBE rtsp://127.0.0.1/webcam RTSP/1.0"));

  // The robot's microphone reaches a listener joined to its broadcaster: 160 samples a packet.
  routing->addConnection(BROADCASTER_ROVIO_MICROPHONE, kBridgeTestListener);
  std::vector<uint8_t> heard;
  bool overflowed = false;
  ASSERT_TRUE(serveRealTimeUntil([&] {
    std::vector<uint8_t> block;
    while (routing->getBuffer(kBridgeTestListener, block, overflowed))
      heard.insert(heard.end(), block.begin(), block.end());
    return heard.size() >= 3 * 320;
  }));
  bool anySound = false;
  for (uint8_t b : heard) anySound = anySound || b != 0;
  EXPECT_TRUE(anySound);
  EXPECT_GE(form->micPacketsPosted(), 3);

  // Eight blocks of 100 ms for the speaker: the first POST goes at 500 ms, the rest at 800.
  routing->addStreamingBroadcaster(BROADCASTER_AUDIO_FROM_SKYPE_CALLER, bridgeTestFormat());
  routing->addConnection(BROADCASTER_AUDIO_FROM_SKYPE_CALLER, LISTENER_ROVIO_SPEAKER);
  std::string fed;
  for (int block = 0; block < 8; ++block) {
    std::vector<uint8_t> bytes(1600);
    for (size_t i = 0; i < bytes.size(); i += 2) {
      const auto sample = uint16_t(int16_t((block * 800 + int(i / 2)) % 4000 - 2000));
      bytes[i] = uint8_t(sample & 0xFF);
      bytes[i + 1] = uint8_t(sample >> 8);
    }
    fed.append(bytes.begin(), bytes.end());
    routing->addBuffer(BROADCASTER_AUDIO_FROM_SKYPE_CALLER, bytes);
    hubtest::pumpUntilIdle();
    if (block == 3) {
      EXPECT_FALSE(journalHas("in", "http:", "POST /GetAudio.cgi")) << "nothing before 500 ms";
    }
  }
  ASSERT_TRUE(serveRealTimeUntil([&] { return rovio->speakerBytes() >= fed.size(); }));
  const std::string received = loadStringFromFile(speakerFile);
  EXPECT_EQ(received.size(), fed.size());
  EXPECT_TRUE(received == fed) << "the speaker received other bytes than were fed";
  std::vector<hubtest::RovioRequest> posts;
  for (const hubtest::RovioRequest& r : rovio->requests())
    if (r.requestLine == "POST /GetAudio.cgi HTTP/1.1") posts.push_back(r);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].headers,
            (std::vector<std::string>{"User-Agent: Kinetrove", "Host: 127.0.0.1",
                                      "Content-Length: 2147483647", "Cache-Control: no-cache",
                                      "Authorization: Basic <hidden> ok"}));

  // Stop: TEARDOWN (CSeq 4) and both connections closed.
  form->devRovioMicIn_->device()->close();
  form->devRovioSpeakerOut_->device()->close();
  ASSERT_TRUE(serveRealTimeUntil(
      [&] { return !form->statemRovioMicIn->isBusy() && !form->statemRovioSpeakerOut->isBusy(); }));
  ASSERT_TRUE(serveRealTimeUntil([&] {
    return journalHas("note", "rtsp:", "closed") && journalHas("note", "http:", "closed");
  })) << ::testing::PrintToString(rovio->journal());
  EXPECT_EQ(rtspRequests().back(), "TEARDOWN CSeq 4");
  EXPECT_FALSE(form->isRovioMicInReady());
  EXPECT_FALSE(form->isRovioSpeakerOutReady());
  EXPECT_TRUE(appErrors.empty()) << ::testing::PrintToString(appErrors);
}

// A reply the robot refuses fails its step with the reply in brackets; a SETUP reply without a
// session and a packet that does not start with "$" fail with their designed texts.
TEST_F(RovioClientFormTest, FailedRepliesAndGarbledPacketsEndTheMicrophoneLeg) {
  struct Case {
    const char* fault;
    std::string text;
    std::string inReply;  // part of the bracketed reply ("" when the text has none)
  } cases[] = {
      {"rtsp-status method=DESCRIBE code=401",
       "(TfrmRovioClient.stepDescribeRequest_rovioMicInProcessResults) Connect failed during RTSP "
       "DESCRIBE request.  Did not receive a valid SUCCESS reply.\r\nReply Received: [",
       "RTSP/1.0 401 Unauthorized"},
      {"rtsp-status method=SETUP code=454",
       "(TfrmRovioClient.stepRequestAudio_rovioMicInProcessResults) Connect failed during RTSP "
       "SETUP request.  Did not receive a valid SUCCESS reply.\r\nReply Received: [",
       "RTSP/1.0 454"},
      {"rtsp-no-session",
       "(TRovioSocketReceiveAudioSM.connectSM) Connect failed during RTSP SETUP request.  We did "
       "not receive a valid SESSION ID in the reply.\r\nReply Received: [",
       "RTSP/1.0 200 OK"},
      {"rtsp-status method=PLAY code=500",
       "(TfrmRovioClient.stepRequestAudio_rovioMicInProcessResults) Connect failed during RTSP "
       "PLAY request.  Did not receive a valid SUCCESS reply.\r\nReply Received: [",
       "RTSP/1.0 500"},
      {"mic-bad-packet",
       "(TfrmRovioClient.stepProcessAudio_rovioMicInProcessResults) First byte of buffer "
       "signature was not $24",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    rovio->command("CLEAR-FAULTS");
    rovio->fault(c.fault);
    form->frameRequestResultManager1->memoLog->Lines()->Clear();
    form->devRovioMicIn_->device()->open();
    ASSERT_TRUE(serveRealTimeUntil([&] { return memoHas(c.text); }))
        << ::testing::PrintToString(form->memoLines());
    ASSERT_TRUE(serveRealTimeUntil([&] { return !form->statemRovioMicIn->isBusy(); }));
    if (!c.inReply.empty()) {
      EXPECT_TRUE(memoHas("Reply Received: [" + c.inReply));
    }
    form->devRovioMicIn_->device()->close();
  }
}

// The Skype legs end with their designed errors; the readiness watch reports each tick and gives
// up after its 5 s, telling the waiting request.
TEST_F(RovioClientFormTest, SkypeLegsEndWithTheirDesignedErrorsAndTheWatchGivesUp) {
  EXPECT_EQ(raisedMessage([&] { form->devSkypeAudioIn_->device()->open(); }),
            "(TfrmRovioClient.devSkypeAudioIn_startDeviceProc) The line below is commented out "
            "because the location of the Skype audio port has changed.");
  form->devSkypeAudioOut_->device()->open();
  ASSERT_TRUE(serveRealTimeUntil([&] {
    return memoHas(
        "(TfrmRovioClient.stepSetAudioOutPort_skypeAudioOutExecute) sendOutgoingAudioToUs(), in "
        "the line below, has been changed.");
  })) << ::testing::PrintToString(form->memoLines());
  ASSERT_TRUE(serveRealTimeUntil([&] { return !form->statemSkypeAudioOut_->isBusy(); }));
  form->devSkypeAudioOut_->device()->close();
  // The Skype-in machine run by itself meets its own step's error.
  TExtendedResourceID resourceID;
  getLocalExtendedResourceID(resourceID);
  form->statemSkypeAudioIn_->executeRegular(
      IPtr<IManageRequestSteps>(form->frameRequestResultManager1), resourceID, true);
  ASSERT_TRUE(serveRealTimeUntil([&] {
    return memoHas(
        "(TfrmRovioClient.stepSetAudioInPort_skypeAudioInExecute) sendIncomingAudioToUs(), in the "
        "line below, has been changed.");
  }));

  form->startReadinessWatch("");
  for (int second = 0; second < 7; ++second) {
    clock_->advance(1000);
    hubtest::pumpUntilIdle();
  }
  EXPECT_TRUE(
      memoHas("Readiness report:  Rovio Mic In ( false),  Rovio Speaker Out ( false),  "
              "Audio FROM Skype ( false),  Audio TO Skype ( false)"));
  EXPECT_TRUE(memoHas("The attempt to establish Skype/Rovio communication FAILED."));
  EXPECT_FALSE(memoHas("All audio devices are now ready"));
}

// A sound notice for the speaker while its device is closed raises the designed text; a
// connection error reported to the form reaches its memo and status bar, and while the
// microphone leg runs it is reported as the microphone's.
TEST_F(RovioClientFormTest, StrayNoticesAndConnectionErrorsAreReported) {
  IPtr<IPostMessageUserData> notice(
      new TAudioBufferRecordedMsg("BROADCASTER_X", false, "notice", LISTENER_ROVIO_SPEAKER));
  std::string raised = raisedMessage(
      [&] { SendMessageWithUserDataIntf(form->Handle(), WM_AUDIO_BUFFER_NOTICE, notice); });
  hubtest::pumpUntilIdle();
  for (const std::string& e : appErrors) raised += e;
  EXPECT_NE(raised.find("(TfrmRovioClient.WMAudioBufferRecorded) Received audio for the state "
                        "machine (statemRovioSpeakerOut) when it was not expecting any.  --> "
                        "Listener ID: LISTENER_ROVIO_SPEAKER"),
            std::string::npos)
      << raised;
  appErrors.clear();

  form->devRovioMicIn_->device()->open();
  ASSERT_TRUE(serveRealTimeUntil([&] { return form->isRovioMicInReady(); }));
  postUnhandledException("the robot went away", form->errConnectionError_, nullptr);
  ASSERT_TRUE(serveRealTimeUntil([&] {
    return memoHas("A connection error occurred concerning Rovio's microphone input: the robot "
                   "went away");
  })) << ::testing::PrintToString(form->memoLines());
  EXPECT_TRUE(memoHas("the robot went away\r\nA connection error occurred"));
  EXPECT_EQ(form->StatusBar1->SimpleText(), "the robot went away");
}

}  // namespace
