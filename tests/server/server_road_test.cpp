// The robot server's road end to end, with the main form's real streams against the Rovio
// stand-in in its own process: CONNECT_ROVIO sends the designed sequence (the settings, then the
// camera GET, the microphone's RTSP exchange on the device's RTSP port and the speaker POST) and
// answers once; the camera's pictures reach the shared-memory frame buffer byte for byte and the
// microphone's sound reaches its routing; a robot whose camera refuses in the middle of a
// connect fails the run, leaves no connection to the robot open, and the next connect succeeds.
// A telepresence user's call (the Skype stand-in in its own process) is answered, and its end
// runs the disconnect machine once, which closes every stream to the robot. Time-outs run on
// the virtual clock; the stand-ins answer in real time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "common/rovio_road.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "foundation/text/pipe_cipher.h"
#include "plat/files.h"
#include "requests/request_step_component.h"
#include "requests/vsi_state_machine.h"
#include "robot/rovio_send_commands_frame.h"
#include "server/rovio_streams.h"
#include "server/server_local_chains.h"
#include "server/support/call_events_fixture.h"
#include "server/support/camera_pictures.h"
#include "server/support/dispatch_fixture.h"
#include "transport/support/wire.h"
#include "vcl/memo.h"

namespace {

using servertest::describe;
using servertest::DispatchTest;
using servertest::PipeRequester;
using servertest::Reply;
using Lines = std::vector<std::string>;

// The stand-in's camera shows these two pictures in turn.
const Lines& robotPictures() {
  static const Lines pictures = {servertest::jpegShapedPicture(2000, 'a', 5),
                                 servertest::jpegShapedPicture(2000, '\xB5', 5)};
  return pictures;
}

std::string picturesFolder() {
  const char* t = std::getenv("HUB_TEST_TMP");
  return (t ? std::string(t) + "/" : std::string("/tmp/")) + "road-pictures-" +
         std::to_string(getpid()) + "/";
}

class ServerRoadTest : public DispatchTest {
 protected:
  ServerRoadTest() : DispatchTest({"--jpeg-dir=" + picturesFolder()}) {
    useFakeStreams_ = false;
    std::filesystem::create_directories(picturesFolder());
    std::ofstream(picturesFolder() + "1.jpg", std::ios::binary) << robotPictures()[0];
    std::ofstream(picturesFolder() + "2.jpg", std::ios::binary) << robotPictures()[1];
  }
  ~ServerRoadTest() override { std::filesystem::remove_all(picturesFolder()); }

  Lines road(uint64_t since) { return hubtest::rovioRoad(rovio, since); }
  // The ports of the stand-in the RTSP connections from journal line `since` on went to.
  Lines rtspConnectPorts(uint64_t since) {
    Lines out;
    for (const std::string& line : rovio.journal()) {
      const hubtest::RovioJournalLine j = hubtest::parseRovioJournalLine(line);
      if (j.seq < since || j.direction != "note" || j.where.rfind("rtsp:", 0) != 0) continue;
      if (j.text.rfind("connect port=", 0) == 0)
        out.push_back(j.text.substr(13, j.text.find(' ', 13) - 13));
    }
    return out;
  }
  int openStreamsAndCommands() { return openConnections("http:") + openConnections("rtsp:"); }
  TRovioStreams* realStreams() { return dynamic_cast<TRovioStreams*>(main_->FStreams); }
};

// The designed sequence reaches the robot with the real streams, the requester hears one
// success, the pictures in the frame buffer are the stand-in's byte for byte and the
// microphone's packets reach their routing (no call: dropped, with its line).
TEST_F(ServerRoadTest, ConnectRunsTheWholeRoadToTheRobot) {
  ASSERT_NE(realStreams(), nullptr);
  hubtest::DebugCapture debug;
  const uint64_t since = journalEnd();
  PipeRequester requester;
  ASSERT_TRUE(connect(requester));
  // The speaker's POST has no reply: the stand-in may journal it after the success came.
  EXPECT_TRUE(waitFor([&] { return road(since).size() >= hubtest::rovioConnectRoad().size(); }));
  EXPECT_EQ(road(since), hubtest::rovioConnectRoad());
  EXPECT_EQ(rtspConnectPorts(since), Lines{std::to_string(rovio.rtspPort())});
  const std::vector<Reply> replies = requester.replies();
  ASSERT_EQ(replies.size(), 1u) << describe(replies);
  EXPECT_EQ(replies[0].kind, "simple");
  EXPECT_EQ(replies[0].text, "The connection to Rovio has been successfully established.");
  EXPECT_TRUE(main_->FRovioConnected);
  EXPECT_EQ(main_->FMasterConnection.get(), requester.easy().get());

  // The camera: the pictures in the frame buffer are the stand-in's, numbered as it sent them.
  int64_t first = 0, now = 0;
  servertest::sharedFramePicture(first);
  for (int shown = 0; shown < 3; ++shown) {
    ASSERT_TRUE(waitFor([&] { return servertest::newerPicture(first, now); }));
    first = now;
    const std::string picture = servertest::sharedFramePicture(now);
    const int n = servertest::pictureNumber(picture);
    ASSERT_GE(n, 1);
    EXPECT_TRUE(picture == servertest::numberedPicture(robotPictures()[size_t(n - 1) % 2], n)) << n;
  }
  EXPECT_EQ(realStreams()->videoBoundary(), "hubframe");

  // The microphone: packets routed; with no call in progress the sound goes to the PC's
  // loudspeaker chain, or, on a machine where that chain could not start, is dropped, once said.
  ASSERT_TRUE(waitFor([&] { return realStreams()->micPacketsRouted() >= 5; }));
  EXPECT_EQ(realStreams()->micResyncs(), 0);
  int dropNotices = 0;
  for (const std::string& line : debug.lines())
    if (line.find("(sendRovioAudioInToDest::sendTheAudio) The PC's sound chain is not running") !=
        std::string::npos)
      ++dropNotices;
  EXPECT_EQ(dropNotices, main_->localChains().isSpeakerChainActive() ? 0 : 1);
  // Three streams and the command link stay open to the robot.
  EXPECT_EQ(openConnections("rtsp:"), 1);
  EXPECT_EQ(openConnections("http:"), 3);
  // One answer, however long the streams run.
  EXPECT_EQ(requester.replies().size(), 1u);
}

// The camera refuses in the middle of a connect: its error reaches the requester (the master
// connection) at once, the run fails on its 30 s and undoes itself, every connection to the
// robot closes, and the next connect succeeds over the whole road.
TEST_F(ServerRoadTest, ARobotThatFailsInTheMiddleOfAConnectLeavesNothingOpen) {
  rovio.fault("camera-status code=500");
  const std::string refused =
      "(IndyStreamingClient_videoin_BgStreamSetup) GetData request to Rovio for receiving video "
      "from its camera failed with response code: 500.";
  PipeRequester first;
  send(first, "CONNECT_ROVIO");
  ASSERT_TRUE(waitFor([&] {
    const std::vector<Reply> r = first.replies();
    return !r.empty() && r.back().text == refused;
  }));
  std::vector<Reply> replies = first.replies();
  ASSERT_EQ(replies.size(), 1u) << describe(replies);
  EXPECT_EQ(replies[0].kind, "error");
  EXPECT_EQ(replies[0].errorType, "GENERAL_ERROR");
  EXPECT_TRUE(main_->statemConnectToRovio_->isBusy());
  // The refused camera's connection is gone; the command link waits for the run's end.
  EXPECT_TRUE(waitFor([&] { return openConnections("http:") == 1; }));
  EXPECT_EQ(openConnections("rtsp:"), 0);

  (*time_)->advance(29000);
  EXPECT_TRUE(main_->statemConnectToRovio_->isBusy());
  for (int i = 0; i < 3 && main_->statemConnectToRovio_->isBusy(); ++i) (*time_)->advance(1000);
  ASSERT_TRUE(waitFor([&] { return machinesIdle() && openStreamsAndCommands() == 0; }));
  replies = first.replies();
  ASSERT_EQ(replies.size(), 2u) << describe(replies);
  EXPECT_EQ(replies[1].kind, "error");
  EXPECT_TRUE(replies[1].isTimeOut) << replies[1].text;
  EXPECT_FALSE(main_->FRovioConnected);
  EXPECT_FALSE(main_->isConnectedLEDLit());
  EXPECT_FALSE(main_->FMasterConnection);
  EXPECT_TRUE(main_->frameRovioSendCommands1->isSendingStopped());
  EXPECT_NE(main_->memoLog->GetText().find(" - ERROR: (Exception) - " + refused),
            std::string::npos);

  const uint64_t since = journalEnd();
  PipeRequester second;
  ASSERT_TRUE(connect(second));
  replies = second.replies();
  ASSERT_EQ(replies.size(), 1u) << describe(replies);
  EXPECT_EQ(replies[0].text, "The connection to Rovio has been successfully established.");
  // The speaker's POST has no reply: the stand-in may journal it after the success came.
  EXPECT_TRUE(waitFor([&] { return road(since).size() >= hubtest::rovioConnectRoad().size(); }));
  EXPECT_EQ(road(since), hubtest::rovioConnectRoad());
  EXPECT_EQ(main_->FMasterConnection.get(), second.easy().get());
}

// The main form among the program's forms with the call manager, the Skype stand-in of the
// robot's account, and the device row pointing at the robot stand-in.
class ServerRoadCallTest : public servertest::CallEventsTest {
 protected:
  void SetUp() override {
    CallEventsTest::SetUp();
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    quickSaveIniVar(PIPE_KEY_SECTION, PIPE_KEY_NAME, kTestKey);
    ASSERT_TRUE(rovio.start());
  }
  void TearDown() override {
    if (main_) waitFor([&] { return servertest::connectionMachinesIdle(*main_); }, 5000);
    CallEventsTest::TearDown();
  }
  void saveDeviceRows() override { servertest::saveRovioDeviceRow(rovio); }
  int openToRobot() {
    return hubtest::openRovioConnections(rovio, "http:") +
           hubtest::openRovioConnections(rovio, "rtsp:");
  }
  // The disconnect machine's successful runs, from the Remote Requests Log.
  int disconnectRuns() {
    int runs = 0;
    for (const std::string& line : splitLines(main_->memoLog_cmdrequests_->GetText()))
      if (line.find("Notifying return-to-sender that the Rovio *disconnection* command was "
                    "successful.") != std::string::npos)
        ++runs;
    return runs;
  }
  static std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
      lines.push_back(text.substr(from, at - from));
    if (from < text.size()) lines.push_back(text.substr(from));
    return lines;
  }

  hubtest::RovioStandinProcess rovio;
};

TEST_F(ServerRoadCallTest, TheEndOfAnAnsweredCallDisconnectsTheRobotOnce) {
  startRobot("alice", "alice");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(completeBarrier());
  PipeRequester requester;
  servertest::sendAsRemoteUser(*main_, requester, servertest::remotePackage("CONNECT_ROVIO"));
  ASSERT_TRUE(waitFor(
      [&] { return servertest::connectionMachinesIdle(*main_) && !requester.replies().empty(); },
      20000));
  std::vector<Reply> replies = requester.replies();
  ASSERT_EQ(replies.size(), 1u) << describe(replies);
  EXPECT_EQ(replies[0].text, "The connection to Rovio has been successfully established.");
  ASSERT_TRUE(main_->FRovioConnected);
  // The command link, the camera, the speaker and the microphone are open to the robot.
  EXPECT_TRUE(waitFor([&] { return openToRobot() == 4; }));

  const int32_t callID = ringToReady("alice");
  ASSERT_GT(callID, 0);
  ASSERT_TRUE(waitFor([&] { return answered(callID); }));
  ASSERT_TRUE(waitFor([&] { return main_->FAP2APStreamReady; }));
  EXPECT_EQ(disconnectRuns(), 0);
  EXPECT_EQ(openToRobot(), 4);

  robot_->command("PEER-HANGUP call=" + std::to_string(callID));
  ASSERT_TRUE(waitFor([&] { return !main_->FAP2APStreamReady; }));
  ASSERT_TRUE(waitFor([&] {
    (*time_)->advance(0);
    const IPtr<IRequestStep2> step = main_->RQS_DisconnectRovio_->getCurrentRequestStep();
    return servertest::connectionMachinesIdle(*main_) && (!step || step->getIsDeleted()) &&
           openToRobot() == 0;
  }));
  for (int i = 0; i < 8; ++i) (*time_)->advance(0);
  EXPECT_EQ(disconnectRuns(), 1);
  EXPECT_FALSE(main_->FRovioConnected);
  EXPECT_FALSE(main_->isConnectedLEDLit());
  EXPECT_FALSE(main_->FMasterConnection);
  EXPECT_EQ(openToRobot(), 0);
  EXPECT_TRUE(main_->memoErrors->GetText().empty()) << main_->memoErrors->GetText();
  // The requester heard nothing more: the call's end is the server's own disconnect.
  EXPECT_EQ(requester.replies().size(), 1u) << describe(requester.replies());
  EXPECT_TRUE(dialogs_->shown().empty());
}

}  // namespace
