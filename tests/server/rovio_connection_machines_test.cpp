// The main form's Rovio connection machines against the Rovio stand-in in its own process and
// fake streams: the designed connect sequence and its single answer, a connect that fails and
// undoes itself, a connect over a connection, the "Disable Auxiliary Controls" check during a
// connect, the reconnect machine's time-out, and the full report that asks until every field
// has a value. Time-outs run on the virtual clock.
#include <gtest/gtest.h>

#include "requests/request_step_component.h"
#include "requests/vsi_state_machine.h"
#include "robot/rovio_send_commands_frame.h"
#include "server/support/dispatch_fixture.h"
#include "shellkit/segment_display.h"
#include "transport/rovio_records.h"
#include "vcl/memo.h"
#include "vcl/timer.h"

namespace {

using servertest::describe;
using servertest::DispatchTest;
using servertest::PipeRequester;
using servertest::Reply;
using Lines = std::vector<std::string>;

const Lines kConnectCommands = {
    "POST /rev.cgi HTTP/1.0 | Cmd=nav&action=19&IR=0",
    "POST /ChangeMicVolume.cgi HTTP/1.0 | MicVolume=31",
    "POST /ChangeSpeakerVolume.cgi HTTP/1.0 | SpeakerVolume=31",
    "POST /ChangeResolution.cgi HTTP/1.0 | ResType=1",
    "POST /ChangeFramerate.cgi HTTP/1.0 | Framerate=15",
    "POST /ChangeCompressRatio.cgi HTTP/1.0 | Ratio=2",
    "POST /ChangeBrightness.cgi HTTP/1.0 | Brightness=6",
};
const Lines kStreamStarts = {"startVideo", "startAudioIn local", "startAudioOut local"};
const Lines kStreamStops = {"stopVideo", "stopAudioIn local", "stopAudioOut local"};

// The designed sequence reaches the robot, the streams start in order, the requester hears one
// success and becomes the master connection; with "Disable Auxiliary Controls" checked the
// infrared command still goes and the check is back afterwards.
TEST_F(DispatchTest, ConnectSendsTheDesignedSequenceAndAnswersOnce) {
  for (const bool auxDisabled : {false, true}) {
    SCOPED_TRACE(auxDisabled ? "auxiliary controls disabled" : "auxiliary controls enabled");
    main_->setDisableAuxiliaryControls(auxDisabled);
    if (main_->FRovioConnected) {
      PipeRequester leaver;
      send(leaver, "DISCONNECT_ROVIO");
      ASSERT_TRUE(settled(leaver, 1));
    }
    streams.calls.clear();
    const uint64_t since = journalEnd();
    PipeRequester requester;
    ASSERT_TRUE(connect(requester));
    EXPECT_EQ(commands(since), kConnectCommands);
    EXPECT_EQ(streams.calls, kStreamStarts);
    const std::vector<Reply> replies = requester.replies();
    ASSERT_EQ(replies.size(), 1u) << describe(replies);
    EXPECT_EQ(replies[0].kind, "simple");
    EXPECT_EQ(replies[0].text, "The connection to Rovio has been successfully established.");
    EXPECT_TRUE(main_->FRovioConnected);
    EXPECT_TRUE(main_->isConnectedLEDLit());
    EXPECT_EQ(main_->FMasterConnection.get(), requester.easy().get());
    EXPECT_EQ(main_->areAuxiliaryControlsDisabled(), auxDisabled);
    EXPECT_NE(main_->memoLog->GetText().find("Rovio connection finalized."), std::string::npos);
  }
}

// A connect whose camera start fails answers the error, runs the disconnect sequence (the
// streams stop, the command link closes at the robot, no master connection stays), and the
// next connect succeeds.
TEST_F(DispatchTest, AFailedConnectUndoesItselfAndTheNextOneSucceeds) {
  streams.failing = {"startVideo"};
  PipeRequester first;
  ASSERT_TRUE(connect(first));
  ASSERT_TRUE(waitFor([&] { return machinesIdle() && openHttpConnections() == 0; }));
  std::vector<Reply> replies = first.replies();
  ASSERT_EQ(replies.size(), 1u) << describe(replies);
  EXPECT_EQ(replies[0].kind, "error");
  EXPECT_EQ(replies[0].text, "(FakeStreams.startVideo) The robot refused.");
  EXPECT_EQ(streams.calls,
            (Lines{"startVideo", "stopVideo", "stopAudioIn local", "stopAudioOut local"}));
  EXPECT_FALSE(main_->FRovioConnected);
  EXPECT_FALSE(main_->isConnectedLEDLit());
  EXPECT_FALSE(main_->FMasterConnection);
  EXPECT_TRUE(main_->frameRovioSendCommands1->isSendingStopped());
  EXPECT_EQ(openHttpConnections(), 0);
  EXPECT_NE(main_->memoErrors->GetText().find("(FakeStreams.startVideo) The robot refused."),
            std::string::npos);

  streams.failing.clear();
  streams.calls.clear();
  const uint64_t since = journalEnd();
  PipeRequester second;
  ASSERT_TRUE(connect(second));
  replies = second.replies();
  ASSERT_EQ(replies.size(), 1u) << describe(replies);
  EXPECT_EQ(replies[0].text, "The connection to Rovio has been successfully established.");
  EXPECT_EQ(commands(since), kConnectCommands);
  EXPECT_EQ(streams.calls, kStreamStarts);
  EXPECT_EQ(main_->FMasterConnection.get(), second.easy().get());
}

// A dropped microphone connection reported during the connect run is shown and discarded; the
// run goes on to its success.
TEST_F(DispatchTest, ADroppedMicrophoneDuringConnectIsDiscarded) {
  streams.droppingFirst = {"startAudioIn"};
  PipeRequester requester;
  ASSERT_TRUE(connect(requester));
  const std::vector<Reply> replies = requester.replies();
  ASSERT_EQ(replies.size(), 1u) << describe(replies);
  EXPECT_EQ(replies[0].text, "The connection to Rovio has been successfully established.");
  EXPECT_EQ(streams.calls, kStreamStarts);
  EXPECT_NE(main_->memoErrors->GetText().find("(FakeStreams.startAudioIn) The connection dropped."),
            std::string::npos);
  EXPECT_TRUE(main_->FRovioConnected);
}

// A connect over a connection disconnects first, inside its own run, and ends with its
// requester as the master connection and one answer.
TEST_F(DispatchTest, AConnectOverAConnectionEndsWithAMasterConnection) {
  PipeRequester first, second;
  ASSERT_TRUE(connect(first));
  streams.calls.clear();
  ASSERT_TRUE(connect(second));
  const std::vector<Reply> replies = second.replies();
  ASSERT_EQ(replies.size(), 1u) << describe(replies);
  EXPECT_EQ(replies[0].text, "The connection to Rovio has been successfully established.");
  Lines expected = kStreamStops;
  expected.insert(expected.end(), kStreamStarts.begin(), kStreamStarts.end());
  EXPECT_EQ(streams.calls, expected);
  EXPECT_TRUE(main_->FRovioConnected);
  EXPECT_EQ(main_->FMasterConnection.get(), second.easy().get());
  EXPECT_EQ(first.replies().size(), 1u);
}

// The disconnect of a call's end: the request step runs the disconnect machine and finishes on
// its answer.
TEST_F(DispatchTest, TheCallEndDisconnectStepRunsTheDisconnectMachine) {
  PipeRequester requester;
  ASSERT_TRUE(connect(requester));
  streams.calls.clear();
  ASSERT_TRUE(main_->RQS_DisconnectRovio_);
  TExtendedResourceID local;
  getLocalExtendedResourceID(local);
  main_->RQS_DisconnectRovio_->executeRegular(
      IPtr<IManageRequestSteps>(main_->frameRequestResultManager_sendrobotcmds), local, false,
      false);
  ASSERT_TRUE(waitFor([&] {
    const IPtr<IRequestStep2> step = main_->RQS_DisconnectRovio_->getCurrentRequestStep();
    return machinesIdle() && (!step || step->getIsDeleted());
  }));
  EXPECT_EQ(streams.calls, kStreamStops);
  EXPECT_FALSE(main_->FRovioConnected);
  EXPECT_FALSE(main_->FMasterConnection);
}

// A sound restart that never answers does not keep the reconnect machine, and so every other
// command, busy for ever: after 15 s of virtual time the run fails to its requester.
TEST_F(DispatchTest, TheReconnectMachineTimesOut) {
  streams.hanging = {"restartAudioIn"};
  PipeRequester requester;
  send(requester, "RECONNECT_ROVIO_AUDIO");
  (*time_)->advance(0);
  ASSERT_TRUE(main_->statemReconnectAudio_->isBusy());
  (*time_)->advance(14000);
  EXPECT_TRUE(main_->statemReconnectAudio_->isBusy());
  for (int i = 0; i < 3 && main_->statemReconnectAudio_->isBusy(); ++i) (*time_)->advance(1000);
  ASSERT_TRUE(waitFor([&] { return !main_->statemReconnectAudio_->isBusy(); }));
  const std::vector<Reply> replies = requester.replies();
  ASSERT_EQ(replies.size(), 1u) << describe(replies);
  EXPECT_EQ(replies[0].kind, "error");
  PipeRequester next;
  send(next, "START_SENDING_UPDATES");
  ASSERT_EQ(next.replies().size(), 1u);
  EXPECT_EQ(next.replies()[0].text, "Hubrion will now start sending updates.");
}

// A connect that waits longer than its 30 s (the camera start never answers) fails to its
// requester as timed out, having shown the seconds left, and undoes itself.
TEST_F(DispatchTest, AConnectThatHangsTimesOutAfterThirtySeconds) {
  streams.hanging = {"startVideo"};
  PipeRequester requester;
  send(requester, "CONNECT_ROVIO");
  ASSERT_TRUE(waitFor([&] { return !streams.calls.empty(); }));
  (*time_)->advance(1000);
  EXPECT_EQ(main_->segRovioConnectionCountdown->Text(), "29");
  (*time_)->advance(28000);
  EXPECT_TRUE(main_->statemConnectToRovio_->isBusy());
  EXPECT_TRUE(requester.replies().empty());
  for (int i = 0; i < 3 && main_->statemConnectToRovio_->isBusy(); ++i) (*time_)->advance(1000);
  ASSERT_TRUE(waitFor([&] { return machinesIdle(); }));
  const std::vector<Reply> replies = requester.replies();
  ASSERT_EQ(replies.size(), 1u) << describe(replies);
  EXPECT_EQ(replies[0].kind, "error");
  EXPECT_TRUE(replies[0].isTimeOut) << replies[0].text;
  EXPECT_EQ(streams.calls,
            (Lines{"startVideo", "stopVideo", "stopAudioIn local", "stopAudioOut local"}));
  EXPECT_FALSE(main_->FRovioConnected);
  EXPECT_FALSE(main_->FMasterConnection);
}

const char* const kReportRequest = "POST /rev.cgi HTTP/1.0 | Cmd=nav&action=1";

// The full report asks the robot again until every field has a value, each time one report
// interval after the last (never sooner), and sends the merged report to the master
// connection; while the robot moves it is ignored and nothing is asked.
TEST_F(DispatchTest, TheFullReportAsksAgainUntilEveryFieldHasAValue) {
  PipeRequester master;
  ASSERT_TRUE(connect(master));
  rovio.fault("partial-report fields=10 count=2");
  const uint64_t since = journalEnd();
  auto reportsAsked = [&] {
    size_t n = 0;
    for (const std::string& c : commands(since)) n += c == kReportRequest;
    return n;
  };
  PipeRequester requester;
  send(requester, "SIMPCMDNAME_FULL_ROVIO_REPORT");
  for (size_t asked = 1; asked <= 2; ++asked) {
    // The partial report is in; the next request waits for the interval.
    ASSERT_TRUE(waitFor([&] { return main_->timFullReportRepeat_->Enabled(); }));
    EXPECT_EQ(reportsAsked(), asked);
    (*time_)->advance(ROVIO_REPORT_INTERVAL_MS - 1);
    EXPECT_EQ(reportsAsked(), asked);
    (*time_)->advance(1);
    ASSERT_TRUE(waitFor([&] { return reportsAsked() == asked + 1; }));
  }
  ASSERT_TRUE(settled(master, 2));
  EXPECT_EQ(reportsAsked(), 3u);
  const std::vector<Reply> replies = requester.replies();
  ASSERT_EQ(replies.size(), 1u) << describe(replies);
  EXPECT_EQ(replies[0].text, "Full Rovio Report request received and is in-process.");
  const std::vector<Reply> toMaster = master.replies();
  ASSERT_EQ(toMaster.size(), 2u) << describe(toMaster);
  EXPECT_EQ(toMaster[1].kind, "broadcast");
  EXPECT_EQ(toMaster[1].text.rfind("TRovioReport(", 0), 0u) << toMaster[1].text;
  EXPECT_NE(toMaster[1].text.find("battery="), std::string::npos) << toMaster[1].text;

  main_->FIsRobotMoving = true;
  const uint64_t later = journalEnd();
  PipeRequester moving;
  send(moving, "SIMPCMDNAME_FULL_ROVIO_REPORT");
  ASSERT_TRUE(settled(moving, 1));
  ASSERT_EQ(moving.replies().size(), 1u);
  EXPECT_EQ(moving.replies()[0].text,
            "Full Rovio Report request received IGNORED due to the robot being in motion.");
  EXPECT_TRUE(commands(later).empty());
  EXPECT_EQ(master.replies().size(), 2u);
}

// A robot of the first firmware gives no ui_status: its report is complete with the fields it
// gives. Asked as often as the driving screen may (once a report interval) for 60 s of virtual
// time, each request has its report at the master connection within the interval, and the robot
// is asked at most once an interval.
class OldFirmwareRobot : public DispatchTest {
 protected:
  OldFirmwareRobot() : DispatchTest({"--old-firmware"}) {}
};

TEST_F(OldFirmwareRobot, ItsReportIsCompleteAndAskedAtMostOnceAnInterval) {
  PipeRequester master;
  ASSERT_TRUE(connect(master));
  size_t reports = master.replies().size();
  for (int interval = 0; interval < 60; ++interval) {
    SCOPED_TRACE("interval " + std::to_string(interval));
    const uint64_t from = journalEnd();
    PipeRequester requester;
    send(requester, "SIMPCMDNAME_FULL_ROVIO_REPORT");
    ASSERT_TRUE(settled(master, reports + 1));
    const std::vector<Reply> toMaster = master.replies();
    ASSERT_EQ(toMaster.size(), reports + 1) << describe(toMaster);
    reports = toMaster.size();
    EXPECT_EQ(toMaster.back().kind, "broadcast");
    EXPECT_NE(toMaster.back().text.find("battery="), std::string::npos) << toMaster.back().text;
    size_t asked = 0;
    for (const std::string& c : commands(from)) asked += c == kReportRequest;
    EXPECT_EQ(asked, 1u);
    (*time_)->advance(ROVIO_REPORT_INTERVAL_MS);
  }
}

// A busy robot (going home) answers a drive with HTTP 200 and responses 2: the drive fails to
// its requester with the code's description, and the frame's log shows it.
class BusyRobot : public DispatchTest {
 protected:
  BusyRobot() : DispatchTest({"--busy=60000"}) {}
};

TEST_F(BusyRobot, ADriveIsRefusedWithTheDescriptionOfTheRobotsCode) {
  PipeRequester master;
  ASSERT_TRUE(connect(master));
  PipeRequester home;
  send(home, "Go_Home");
  ASSERT_TRUE(settled(home, 1));
  ASSERT_NE(home.replies()[0].kind, "error") << describe(home.replies());
  PipeRequester drive;
  send(drive, "move_forward", {{"speed", Variant(3)}});
  ASSERT_TRUE(settled(drive, 1));
  const std::vector<Reply> replies = drive.replies();
  ASSERT_EQ(replies.size(), 1u) << describe(replies);
  EXPECT_EQ(replies[0].kind, "error");
  EXPECT_NE(replies[0].text.find(rovioErrorCodeToDescription(2)), std::string::npos)
      << replies[0].text;
  const std::string log = main_->frameRovioSendCommands1->memoLog->Text();
  EXPECT_NE(log.find("- ERROR: "), std::string::npos) << log;
  EXPECT_NE(log.find("Robot is executing autonomous"), std::string::npos) << log;
}

}  // namespace
