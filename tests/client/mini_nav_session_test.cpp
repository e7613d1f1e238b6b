// The driving screen's session against a fake server end: the connect machine's run to the
// connected state, the Rovio's reports on the meters, the once-a-second request for a fresh
// report when the last one is stale, the end of the call and Hang up; the server list read from
// the client's datasets with its statuses in the form's collection, and its call controls coming
// back after a failed status batch.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "client/dataset_manager_remlink.h"
#include "client/support/mini_nav_fixture.h"
#include "foundation/records/error_objects.h"
#include "foundation/settings/app_settings.h"
#include "foundation/text/pipe_cipher.h"
#include "robot/rovio_command_mode_frame.h"
#include "robot/rovio_video_preview_frame.h"
#include "rtl/datetime.h"
#include "skype/skype_vocabulary.h"
#include "transport/pipe_message_kinds.h"
#include "transport/rovio_records.h"
#include "vcl/jpeg_image.h"

namespace mininavtest {
namespace {

using Strings = std::vector<std::string>;

// A report of the robot with every field ("name = value"), some of them given, some left out.
std::string reportText(const std::map<std::string, std::string>& values,
                       const std::set<std::string>& leftOut = {}) {
  std::string text = "Cmd = nav\n";
  bool first = true;
  for (size_t i = 1; i < ROVIO_REPORT_FIELD_NAMES.size(); ++i) {
    const std::string name(ROVIO_REPORT_FIELD_NAMES[i]);
    if (leftOut.count(name)) continue;
    const auto given = values.find(name);
    text += (first ? "" : "|") + name + " = " + (given == values.end() ? "0" : given->second);
    first = false;
  }
  return text;
}

class MiniNavSession : public MiniNavTest {
 protected:
  TMiniNavSession& session() { return form_->session(); }
  int fullReportRequests() const {
    int n = 0;
    for (const Written& w : server_->written) n += w.command == MINI_NAV_FULL_ROVIO_REPORT;
    return n;
  }
  // The connect machine's run up to its last step, the server answering each request.
  void connect(const std::string& ratioAnswer = "REQUEST_COMPRESS_RATIO_MB_PER_SEC: 1.5") {
    session().connectionChangeListener = [this](bool connected) {
      listenerHeard_.push_back(connected);
    };
    session().startConnectToRovio();
    hubtest::pumpUntilIdle();
    ASSERT_EQ(sentCommands(), Strings{"CONNECT_ROVIO"});
    answerSimple(lastWritten("CONNECT_ROVIO"), "Rovio connected");
    ASSERT_EQ(sentCommands().back(), "REQUEST_COMPRESS_RATIO_MB_PER_SEC");
    answerSimple(lastWritten("REQUEST_COMPRESS_RATIO_MB_PER_SEC"), ratioAnswer);
    ASSERT_TRUE(session().isConnected());
    ASSERT_EQ(sentCommands().back(), MINI_NAV_FULL_ROVIO_REPORT);
  }
  void reportFullStatus() {
    answerReport(
        lastWritten(MINI_NAV_FULL_ROVIO_REPORT),
        reportText({{"battery", "120"}, {"wifi_ss", "12"}, {"charging", "80"}, {"flags", "6"}}));
  }
  std::vector<bool> listenerHeard_;
};

TEST_F(MiniNavSession, TheConnectMachineConnectsTheRovioAndItsReportReachesTheMeters) {
  connect();
  EXPECT_TRUE(hasLine(form_->memoSessionLog, "(CONNECTING TO ROVIO) : CONNECT_ROVIO"));
  EXPECT_TRUE(hasLine(form_->memoSessionLog, "Updating Rovio's settings"));
  EXPECT_TRUE(hasLine(form_->memoSessionLog, "CONNECTED.  Waiting for Rovio status reports ..."));
  EXPECT_TRUE(hasLine(form_->memoRobotCommandsLog, "Rovio is now connected..."));
  EXPECT_EQ(listenerHeard_, std::vector<bool>{true});
  EXPECT_DOUBLE_EQ(session().compressionRatioMBperSec(), 1.5);
  EXPECT_TRUE(form_->tabNavigate->TabVisible());
  EXPECT_EQ(form_->pagMain->ActivePage(), form_->tabEmotiv);
  EXPECT_TRUE(form_->pagMain->Visible());
  EXPECT_TRUE(session().timOnceASecond->Enabled());
  // Every request of the run goes under the run's request ID.
  const std::string run = session().statemConnectToRovio_mininav_->getCurrentRequestID();
  EXPECT_EQ(lastWritten("CONNECT_ROVIO").requestID, run);
  EXPECT_EQ(lastWritten(MINI_NAV_FULL_ROVIO_REPORT).requestID, run);

  reportFullStatus();
  EXPECT_EQ(form_->peakBattery->Position(), 120);
  EXPECT_EQ(form_->peakWiFi->Position(), 12);
  EXPECT_TRUE(form_->ledDocked->Checked());
  EXPECT_TRUE(form_->ledIR->Checked());
  EXPECT_TRUE(form_->isObstacleBlinking());
  EXPECT_EQ(form_->pnlChargingStatus->Caption(), rovioChargingStatusToText(80));
  EXPECT_EQ(form_->lblLastUpdate->Caption(), "Last update: 09:00:00");
  EXPECT_DOUBLE_EQ(form_->commands().getLastRovioUpdateTime(), Now());
  EXPECT_TRUE(session().statemConnectToRovio_mininav_->isBusy()) << "the run stays for reports";
  EXPECT_TRUE(lines(form_->memoErrors).empty());
  EXPECT_TRUE(loopErrors_.empty());
}

TEST_F(MiniNavSession, AReportWithoutAFieldLeavesTheStatusAsItWasUntilTheFieldArrives) {
  connect();
  answerReport(lastWritten(MINI_NAV_FULL_ROVIO_REPORT),
               reportText({{"battery", "99"}}, {"wifi_ss"}));
  EXPECT_EQ(form_->peakBattery->Position(), 0);
  EXPECT_EQ(form_->lblLastUpdate->Caption(), "");
  EXPECT_DOUBLE_EQ(form_->commands().getLastRovioUpdateTime(), 0);
  // The next report brings the missing field; the merged report is complete.
  answerReport(lastWritten(MINI_NAV_FULL_ROVIO_REPORT), "Cmd = nav\nwifi_ss = 7");
  EXPECT_EQ(form_->peakBattery->Position(), 99);
  EXPECT_EQ(form_->peakWiFi->Position(), 7);
  EXPECT_TRUE(lines(form_->memoErrors).empty());
}

// The first firmware reports no ui_status: its report is complete with the fields it gives,
// and the meters show it at once.
TEST_F(MiniNavSession, AReportOfTheFirstFirmwareWithoutUiStatusIsShown) {
  connect();
  answerReport(lastWritten(MINI_NAV_FULL_ROVIO_REPORT),
               reportText({{"battery", "99"}, {"wifi_ss", "8"}}, {"ui_status"}));
  EXPECT_EQ(form_->peakBattery->Position(), 99);
  EXPECT_EQ(form_->peakWiFi->Position(), 8);
  EXPECT_EQ(form_->lblLastUpdate->Caption(), "Last update: 09:00:00");
  EXPECT_TRUE(lines(form_->memoErrors).empty());
}

TEST_F(MiniNavSession, AStaleStatusIsAskedForEverySecondWhileNoDriveButtonIsHeld) {
  connect();
  reportFullStatus();
  const int before = fullReportRequests();
  // 1, 2 and 3 seconds old: nothing; 4 and 5 seconds old: one request each.
  struct Step {
    int seconds;
    int requests;
  } steps[] = {{1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 2}};
  int now = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.seconds);
    advanceSeconds(s.seconds - now);
    now = s.seconds;
    EXPECT_EQ(fullReportRequests() - before, s.requests);
  }
  // A fresh report stops the requests until it is stale in its turn.
  reportFullStatus();
  const int afterReport = fullReportRequests();
  advanceSeconds(3);
  EXPECT_EQ(fullReportRequests(), afterReport);

  // While a drive button is held nothing is asked for; a camera click holds nothing.
  form_->pagMain->SetActivePage(form_->tabNavigate);
  press(form_->cmdUpButton);
  const int held = fullReportRequests();
  advanceSeconds(3);
  EXPECT_EQ(fullReportRequests(), held);
  release(form_->cmdUpButton);
  acknowledge(lastWritten("move_forward"));
  ASSERT_TRUE(form_->cmdButtonCameraUp->click());
  hubtest::pumpUntilIdle();
  EXPECT_FALSE(form_->isDriveButtonHeld());
  advanceSeconds(5);
  EXPECT_GT(fullReportRequests(), held) << "the requests go on after a camera button";
}

TEST_F(MiniNavSession, AWrongCompressionRatioIsShownAndTheRunStillConnects) {
  struct Case {
    const char* answer;
    const char* error;
  } cases[] = {
      {"OTHER_COMMAND: 1.5",
       "Wrong command name received in the result.  Expected(REQUEST_COMPRESS_RATIO_MB_PER_SEC), "
       "received: OTHER_COMMAND"},
      {"REQUEST_COMPRESS_RATIO_MB_PER_SEC: fast",
       "The string result received is not a number: fast"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    server_->written.clear();
    form_->memoErrors->Lines()->Clear();
    connect(c.answer);
    EXPECT_TRUE(hasLine(form_->memoErrors,
                        std::string("The result of the movie compression ratio request failed "
                                    "with the error message: ") +
                            c.error));
    form_->cmdHangUpClick();
    hubtest::pumpUntilIdle();
    session().setRovioConnected(false);
  }
}

TEST_F(MiniNavSession, TheEndOfTheCallSwitchesTheSessionOff) {
  connect();
  reportFullStatus();
  form_->cmdConnect->SetVisible(false);
  form_->cmdHangUp->SetVisible(true);
  session().frameCallSkypeUser1->setCallID(7);
  // Another call's end is not ours.
  session().callStatusChanged(TSKDRec_CallStatus{8, "FINISHED"});
  EXPECT_TRUE(session().isConnected());

  session().callStatusChanged(TSKDRec_CallStatus{7, "FINISHED"});
  EXPECT_FALSE(session().isConnected());
  EXPECT_EQ(listenerHeard_, (std::vector<bool>{true, false}));
  EXPECT_EQ(form_->StatusBar1->Panels()->Items(2)->Text(), " Offline");
  EXPECT_TRUE(form_->cmdConnect->Visible());
  EXPECT_FALSE(form_->cmdHangUp->Visible());

  session().callFinished();
  EXPECT_FALSE(session().timOnceASecond->Enabled());
  EXPECT_DOUBLE_EQ(form_->commands().getLastRovioUpdateTime(), 0);
  EXPECT_EQ(form_->pagMain->ActivePage(), form_->tabConnect);
  EXPECT_TRUE(hasLine(form_->memoSessionLog, "Skype video call has ended."));
  // Commands are refused now.
  dialogs_->expect("").withText(MINI_NAV_WARN_WAIT_FOR_ROVIO).answer(IDOK);
  form_->commands().sendClearCommand();
}

// Hang up does not wait for the end of its call: when Connect! is clicked again at once, the
// old call's end arrives while the new call is on its way and must leave Hang up showing; the
// connection made shows Hang up whatever came before.
TEST_F(MiniNavSession, TheLateEndOfTheCallHungUpLeavesHangUpToTheNextCall) {
  connect();
  EXPECT_TRUE(form_->cmdHangUp->Visible());
  EXPECT_FALSE(form_->cmdConnect->Visible());
  session().frameCallSkypeUser1->setCallID(7);
  form_->cmdHangUpClick();
  hubtest::pumpUntilIdle();
  EXPECT_TRUE(form_->cmdConnect->Visible());

  session().placeCall("bob");
  hubtest::pumpUntilIdle();
  ASSERT_TRUE(form_->cmdHangUp->Visible());
  session().callStatusChanged(TSKDRec_CallStatus{7, "FINISHED"});
  EXPECT_TRUE(form_->cmdHangUp->Visible());
  EXPECT_TRUE(form_->cmdHangUp->Enabled());
  EXPECT_FALSE(form_->cmdConnect->Visible());
  EXPECT_FALSE(session().isConnected());

  // The new call's own end gives Connect! back.
  session().frameCallSkypeUser1->setCallID(8);
  session().callStatusChanged(TSKDRec_CallStatus{8, "REFUSED"});
  EXPECT_TRUE(form_->cmdConnect->Visible());
  EXPECT_FALSE(form_->cmdHangUp->Visible());
}

// The server could not reach its robot: its error answers CONNECT_ROVIO. The run fails at once
// (not at the step's time-out 40 s later): the Errors tab has the error once, the Session Log
// and an error box say why, and Connect! is back.
TEST_F(MiniNavSession, AServerThatCannotReachItsRobotEndsTheRunWithABoxAndConnectBack) {
  const std::string refused =
      "No connection could be made because the target machine actively refused it. (#10061 in "
      "connect)";
  form_->cmdConnect->SetVisible(false);
  form_->cmdHangUp->SetVisible(true);
  session().startConnectToRovio();
  hubtest::pumpUntilIdle();
  ASSERT_EQ(sentCommands(), Strings{"CONNECT_ROVIO"});
  dialogs_->expect(MINI_NAV_ROVIO_CONNECT_FAILED_CAPTION)
      .withText(MINI_NAV_ROVIO_CONNECT_FAILED + refused)
      .answer(IDOK);
  std::unique_ptr<TJvVigenereCipher> cipher = newPipeMessageCipher();
  const Written connect = lastWritten("CONNECT_ROVIO");
  answerFrame(connect.requestID,
              encodePipeMessage_errorObjAsResult(
                  cipher.get(), connect.requestID,
                  IPtr<IErrorObject>(new TErrorObject(refused, GENERAL_ERROR, false, true,
                                                      "EIdSocketError", nullptr))));
  hubtest::pumpUntilIdle();
  EXPECT_FALSE(session().isConnected());
  EXPECT_TRUE(form_->cmdConnect->Visible());
  EXPECT_FALSE(form_->cmdHangUp->Visible());
  EXPECT_TRUE(hasLine(form_->memoSessionLog, MINI_NAV_ROVIO_CONNECT_FAILED + refused));
  int entries = 0;
  for (const std::string& line : lines(form_->memoErrors))
    entries += line.find(refused) != std::string::npos;
  EXPECT_EQ(entries, 1) << ::testing::PrintToString(lines(form_->memoErrors));
}

// No answer within the step's 40 s: the time-out says so the same way.
TEST_F(MiniNavSession, AConnectStepThatTimesOutEndsTheRunWithABoxAndConnectBack) {
  form_->cmdConnect->SetVisible(false);
  form_->cmdHangUp->SetVisible(true);
  session().startConnectToRovio();
  hubtest::pumpUntilIdle();
  ASSERT_EQ(sentCommands(), Strings{"CONNECT_ROVIO"});
  advanceSeconds(39);
  EXPECT_FALSE(form_->cmdConnect->Visible());
  dialogs_->expect(MINI_NAV_ROVIO_CONNECT_FAILED_CAPTION)
      .withText(std::string(MINI_NAV_ROVIO_CONNECT_FAILED) +
                "(TVSI_StateMachineStep.OnTimeOut) Time out occurred while processing a STATE "
                "MACHINE step.")
      .answer(IDOK);
  advanceSeconds(2);
  hubtest::pumpUntilIdle();
  EXPECT_TRUE(form_->cmdConnect->Visible());
  EXPECT_FALSE(form_->cmdHangUp->Visible());
  EXPECT_TRUE(hasLineStarting(form_->memoSessionLog, MINI_NAV_ROVIO_CONNECT_FAILED));
}

TEST_F(MiniNavSession, HangUpEndsTheConnectRunAndReleasesTheBusyFlag) {
  connect();
  form_->pagMain->SetActivePage(form_->tabNavigate);
  press(form_->cmdUpButton);
  ASSERT_TRUE(form_->commands().isCommandBusy());
  form_->cmdHangUpClick();
  hubtest::pumpUntilIdle();
  EXPECT_TRUE(hasLine(form_->memoSessionLog, "Disconnecting from Rovio."));
  EXPECT_FALSE(form_->commands().isCommandBusy());
  EXPECT_FALSE(session().statemConnectToRovio_mininav_->isBusy());
  EXPECT_TRUE(form_->cmdConnect->Visible());
}

// Between Hang up and the end of the call the session is still connected, but the connect run
// has ended: a status that goes stale meanwhile asks for nothing (there is no run to answer),
// and nothing fails for want of a request ID.
TEST_F(MiniNavSession, AfterHangUpAStaleStatusAsksForNothingWhileTheCallEnds) {
  connect();
  reportFullStatus();
  form_->cmdHangUpClick();
  hubtest::pumpUntilIdle();
  ASSERT_TRUE(session().isConnected());  // until the call's end is heard
  const int before = fullReportRequests();
  advanceSeconds(6);
  EXPECT_EQ(fullReportRequests(), before);
  EXPECT_TRUE(lines(form_->memoErrors).empty());
  EXPECT_TRUE(loopErrors_.empty());
}

// The connection made shows WEBCAM and starts the local preview of the frame buffer the
// server's camera stream writes; Hang up stops the preview, the end of the call shows
// DISCONNECTED.
TEST_F(MiniNavSession, TheConnectionStartsThePreviewInWebcamModeAndHangUpStopsIt) {
  EXPECT_EQ(TframeRovioCommandMode::getGlobalCommandMode(), ROVIO_COMMAND_MODE_DISCONNECTED);
  TframeRovioVideoPreview* preview = form_->frameRovioVideoPreview1;
  EXPECT_EQ(preview->Parent(), form_->tabEmotiv);
  EXPECT_EQ(form_->frameRovioCommandMode1->Parent(), form_->tabEmotiv);
  EXPECT_TRUE(preview->isInitialized());
  EXPECT_FALSE(preview->isPreviewActive());
  connect();
  EXPECT_TRUE(preview->isPreviewActive());
  EXPECT_EQ(TframeRovioCommandMode::getGlobalCommandMode(), ROVIO_COMMAND_MODE_WEBCAM);
  EXPECT_EQ(form_->frameRovioCommandMode1->segCommandMode->Text(), "WEBCAM");

  const std::string picture = std::string("\xFF\xD8\xFF\xC0\x00\x0B\x08\x00\x90\x00\xB0\x01\x01\x11\x00", 15) +
                              "scan \x80\xFE" + "\xFF\xD9";
  ASSERT_TRUE(cameraFrameBuffer_->lock(5000));
  cameraFrameBuffer_->saveBuffer_jpeg(picture.data(), int64_t(picture.size()), false, 0, 0);
  cameraFrameBuffer_->unlock();
  clock_->advance(ROVIO_PREVIEW_INTERVAL_MS);
  auto* shown = dynamic_cast<TJPEGImage*>(preview->VideoWindow->Picture()->Graphic());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Bytes(), picture);

  form_->cmdHangUpClick();
  hubtest::pumpUntilIdle();
  EXPECT_FALSE(preview->isPreviewActive());
  session().frameCallSkypeUser1->setCallID(7);
  session().callStatusChanged(TSKDRec_CallStatus{7, "FINISHED"});
  EXPECT_EQ(TframeRovioCommandMode::getGlobalCommandMode(), ROVIO_COMMAND_MODE_DISCONNECTED);
  EXPECT_EQ(form_->frameRovioCommandMode1->segCommandMode->Text(), "DISCONNECTED");
}

// Without the frame buffer the connection still goes on; the preview's error box says why there
// is no picture.
TEST_F(MiniNavSession, WithoutTheFrameBufferTheConnectionGoesOnAfterThePreviewsErrorBox) {
  cameraFrameBuffer_.reset();
  dialogs_->expect(ROVIO_PREVIEW_ERROR_CAPTION)
      .textContains("Unable to find the Kinetrove video stream device using the device name: _ Kinetrove 5")
      .answer(IDOK);
  connect();
  EXPECT_FALSE(form_->frameRovioVideoPreview1->isPreviewActive());
  EXPECT_TRUE(session().statemConnectToRovio_mininav_->isBusy());
  EXPECT_TRUE(session().timOnceASecond->Enabled());
}

// The command mode after a change of `connected`: WEBCAM and COMMAND MODE take turns while
// connected, DISCONNECTED otherwise.
TEST_F(MiniNavSession, AdjustingTheCommandModeTakesTurnsWhileConnected) {
  session().adjustRovioCommandMode();
  EXPECT_EQ(TframeRovioCommandMode::getGlobalCommandMode(), ROVIO_COMMAND_MODE_DISCONNECTED);
  session().setRovioConnected(true);
  EXPECT_EQ(TframeRovioCommandMode::getGlobalCommandMode(), ROVIO_COMMAND_MODE_WEBCAM);
  session().adjustRovioCommandMode();
  EXPECT_EQ(TframeRovioCommandMode::getGlobalCommandMode(), ROVIO_COMMAND_MODE_COMMAND);
  EXPECT_TRUE(form_->frameRovioCommandMode1->ledRed->isBlinking());
  session().adjustRovioCommandMode();
  EXPECT_EQ(TframeRovioCommandMode::getGlobalCommandMode(), ROVIO_COMMAND_MODE_WEBCAM);
  EXPECT_THROW(TframeRovioCommandMode::setGlobalCommandMode(7), Exception);  // the frame's paint
  EXPECT_THROW(session().adjustRovioCommandMode(), Exception);
  session().setRovioConnected(false);
  EXPECT_EQ(TframeRovioCommandMode::getGlobalCommandMode(), ROVIO_COMMAND_MODE_DISCONNECTED);
}

// --- the server list ---

TEST_F(MiniNavTest, AFailedServerStatusBatchGivesTheCallControlsBack) {
  std::vector<std::string> statuses;
  form_->serverList().readServerNames = [] { return std::vector<std::string>{"bob", "b\xF6rje"}; };
  // Without a Skype link each status query fails.
  form_->serverList().refreshServerList();
  EXPECT_FALSE(form_->pnlCallControls->Enabled());
  advanceSeconds(1);
  EXPECT_TRUE(form_->pnlCallControls->Enabled());
  ASSERT_EQ(form_->lstServerNames->Items()->Count(), 2);
  EXPECT_EQ(form_->lstServerNames->Items()->Strings(1), "b\xF6rje");
  // A refresh afterwards runs again.
  form_->serverList().refreshServerList();
  advanceSeconds(1);
  EXPECT_TRUE(form_->pnlCallControls->Enabled());
}

// Connect! with no server runs the access wizard; once it completed, the call waits for the
// refreshed list, selects the server the wizard added and calls it. A cancelled wizard, or Add,
// calls nobody.
TEST_F(MiniNavSession, ConnectAfterTheWizardCallsTheServerItAdded) {
  Strings listed;
  int wizardResult = mrOk;
  int shown = 0;
  form_->serverList().readServerNames = [&] { return listed; };
  form_->vsi_RunSelectRemoteServerWizard = [&] {
    ++shown;
    if (wizardResult == mrOk) listed = {"Zed", "RobotOwner"};
    return wizardResult;
  };
  form_->vsi_SelectedRemoteServerName = [] { return "robotowner"; };

  wizardResult = mrCancel;
  form_->cmdConnectClick();
  advanceSeconds(1);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(session().currentServerName(), "");
  EXPECT_TRUE(form_->cmdConnect->Visible());

  wizardResult = mrOk;
  form_->cmdConnectClick();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(session().currentServerName(), "") << "not before the list is refreshed";
  // The status batch ends (without a Skype link each query fails): the list shows the names.
  advanceSeconds(1);
  ASSERT_EQ(form_->lstServerNames->Items()->Count(), 2);
  EXPECT_EQ(form_->lstServerNames->ItemIndex(), 1);
  EXPECT_EQ(session().currentServerName(), "RobotOwner");
  EXPECT_TRUE(form_->cmdHangUp->Visible());

  // Add refreshes the list and calls nobody.
  form_->cmdHangUpClick();
  hubtest::pumpUntilIdle();
  form_->cmdAddClick();
  advanceSeconds(1);
  EXPECT_EQ(shown, 3);
  EXPECT_TRUE(form_->cmdConnect->Visible());
}

TEST_F(MiniNavTest, TheServerListIsTheClientDatasetsRemoteServersWithTheirStatuses) {
  // Before the client's datasets exist (or are open) there is nothing to list.
  ASSERT_EQ(frmD_remlink, nullptr);
  form_->serverList().refreshServerList();
  EXPECT_TRUE(form_->serverList().serverNames().empty());

  setProgramFilePathOverride("/opt/veltrane/bin/Remlink.exe");
  auto* datasets = new TfrmD_remlink(nullptr);
  frmD_remlink = datasets;
  form_->serverList().refreshServerList();
  EXPECT_TRUE(form_->serverList().serverNames().empty());
  datasets->initializeDatasets();
  datasets->AddRemoteServer(Strings{"HubRobot", "B\xD6rje"}, false);

  // Without a Skype link each status query fails: the names are shown all the same.
  form_->serverList().refreshServerList();
  EXPECT_EQ(form_->serverList().serverNames(), (Strings{"HubRobot", "B\xD6rje"}));
  EXPECT_EQ(form_->serverInfo().serverNames(), (Strings{"HubRobot", "B\xD6rje"}));
  advanceSeconds(1);
  ASSERT_EQ(form_->lstServerNames->Items()->Count(), 2);
  EXPECT_EQ(form_->lstServerNames->Items()->Strings(0), "HubRobot");
  EXPECT_EQ(form_->serverInfo().getOnlineStatus("hubrobot"), 0);

  // A status as the link words it, kept as its code; a word it does not know, as unknown.
  form_->serverList().serverInfo.setOnlineStatus("hubrobot", "AWAY");
  EXPECT_EQ(form_->serverInfo().getOnlineStatus("hubrobot"), uint8_t(suosAway));
  form_->serverList().serverInfo.setOnlineStatus("hubrobot", "NAPPING");
  EXPECT_EQ(form_->serverInfo().getOnlineStatus("hubrobot"), 0);

  // A refresh reads the table afresh: a server gone from it is gone from the list.
  ASSERT_TRUE(datasets->findRemoteServer("b\xF6rje"));
  datasets->jvdsetRemoteServerList->Delete();
  form_->serverList().refreshServerList();
  EXPECT_EQ(form_->serverInfo().serverNames(), (Strings{"HubRobot"}));
  advanceSeconds(1);

  for (TThreadSafeRequestStepComponent* step :
       {datasets->thdsafeCheckForPendingAuthReqs, datasets->thdsafeAddPendingAuthReq,
        datasets->thdsafeAddRemoteServer})
    step->notifyShutdown();
  hubtest::pumpUntilIdle();
  datasets->Free();
  EXPECT_EQ(frmD_remlink, nullptr);
  setProgramFilePathOverride("");
}

}  // namespace
// The session belongs to the driving screen's GUI thread: another thread's call stops the
// program, naming the operation.
TEST_F(MiniNavSession, AnOperationOffTheGuiThreadStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        std::thread other([&] { session().onceASecond(); });
        other.join();
      },
      "onceASecond called on thread [0-9]+, not on its owner thread");
}

}  // namespace mininavtest
