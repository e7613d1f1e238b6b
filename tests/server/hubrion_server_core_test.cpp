// The server core without its main form: a face that records what the core asks of the form,
// the state and the machines of the test's own (the machines owned by a plain component), the
// robot's streams a fake, the machines' runs on a request step manager of the tests' own, the
// shipped robot tables loaded from a data store. The simple commands answer with their designed
// texts, the menu checks refuse robot commands, a motion command pauses the sound and is queued,
// CLEAR empties the queue, and a connect run's outcome reaches the connection LED through the face.
// Time-outs run on the virtual clock.
#include "server/hubrion_server_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/virtual_time.h"
#include "foundation/csv/dataset_manager_form.h"
#include "foundation/csv/global_dataset_manager.h"
#include "foundation/records/error_objects.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "foundation/text/pipe_cipher.h"
#include "plat/messages.h"
#include "requests/request_step_component.h"
#include "requests/request_table.h"
#include "requests/support/fake_step_manager.h"
#include "requests/vsi_state_machine.h"
#include "robot/aux_command_details.h"
#include "robot/ccj_package_builder.h"
#include "robot/robosapien_commands.h"
#include "robot/robot_codes_folder.h"
#include "robot/robot_data_path.h"
#include "robot/robot_list.h"
#include "robot/shipped_robot_data.h"
#include "rtl/sysutils.h"
#include "server/hubrion_server_ports.h"
#include "server/server_sound_processing.h"
#include "server/support/requester_and_streams.h"
#include "transport/custom_command_job.h"
#include "transport/simple_results.h"
#include "transport/support/wire.h"
#include "vcl/component.h"
#include "vcl/timer.h"

namespace {

using servertest::describe;
using servertest::FakeStreams;
using servertest::PipeRequester;
using servertest::Reply;
using Lines = std::vector<std::string>;

constexpr const char* kDeviceAlias = "rovio1";

// The main form as the core sees it: every operation recorded, the menu checks the test's, the
// command frame's queue a list, the command link answered at once (or refused).
class FakeFace : public THubrionServerFace {
 public:
  std::string componentName() const override { return "frmMainHubrion"; }
  std::string componentClassName() const override { return "TfrmMainHubrion"; }
  IPtr<IRobosapienCommands> robotCommands() override { return commands; }
  void getDeviceConfig(TDeviceConfiguration_remote& config) override {
    config.ipAddress = "127.0.0.1";
    config.port = 8080;
  }
  void logMessage(const std::string& text) override { log.push_back(text); }
  void addLogLine(const std::string& text) override { log.push_back(text); }
  void addErrorsLine(const std::string& text) override { errors.push_back(text); }
  void reportError(const std::string& text, const std::string&) override { errors.push_back(text); }
  void addRemoteRequestLine(const std::string& line) override { remoteLog.push_back(line); }
  void showStatusText(const std::string& text) override { status.push_back(text); }
  bool isRobotDisabledChecked() const override { return robotDisabled; }
  bool isAuxiliaryControlsDisabledChecked() const override { return auxDisabled; }
  void setAuxiliaryControlsDisabledChecked(bool checked) override { auxDisabled = checked; }
  void showConnectedLED(bool lit) override { led.push_back(lit); }
  void showConnectionCountdown(int32_t) override {}
  void pauseAudioProcessing() override { sound.push_back("pause"); }
  void resumeAudioProcessing() override { sound.push_back("resume"); }
  void queueRobotCommand(const IPtr<ICustomCommandJob>& job, int32_t priority) override {
    queued.push_back({job->getCustomCommandJobKeyFields().commandName, priority});
    if (!answerJobs) return;
    // As the command frame does once the robot has answered: the job goes back whole.
    plat::QueueOnMainThread([job] { job->getReturnToSender()->sendCCJResult(job); });
  }
  void clearRobotCommandQueue() override { queued.clear(); }
  void openSendCommands(const IPtr<ITinySocketEasyInterface>& requester,
                        const TDeviceConfiguration_remote&, int32_t) override {
    link.push_back("open");
    const bool refuse = refuseLink;
    plat::QueueOnMainThread([requester, refuse] {
      if (refuse)
        requester->sendErrorToRemoteClient(
            IPtr<IErrorObject>(new TErrorObject("(FakeFace.openSendCommands) No robot there.")),
            false);
      else
        requester->sendSimpleResult(newSimpleResult_basic("Send commands started."));
    });
  }
  void closeSendCommands(const IPtr<ITinySocketEasyInterface>& requester) override {
    link.push_back("close");
    plat::QueueOnMainThread([requester] {
      requester->sendSimpleResult(newSimpleResult_basic("Send commands stopped."));
    });
  }
  IPtr<IManageRequestSteps> requestStepManager() override { return manager; }
  bool isRecordingSwitchOn() const override { return true; }
  void startRecordingClock() override {}
  void stopRecordingClock() override {}
  std::string callChatLogText() const override { return ""; }
  void setMovieMakerCommand(const std::string&, const std::string&) override {}
  void startMovieMaker() override {}
  bool showCallManager() override { return false; }
  bool startRemlinkSession(const IPtr<ITinySocketEasyInterface>&) override { return false; }
  void selectVideoStreamTab() override {}
  void startLocalChains() override {}
  void stopLocalChains() override {}
  bool playRovioAudioInLocally(const std::string&, const int16_t*, int) override { return false; }

  IPtr<IRobosapienCommands> commands;
  IPtr<IManageRequestSteps> manager;
  bool robotDisabled = false;
  bool auxDisabled = false;
  bool answerJobs = true;
  bool refuseLink = false;
  Lines log, errors, remoteLog, status, sound, link;
  std::vector<bool> led;
  std::vector<std::pair<std::string, int32_t>> queued;
};

// The core's own package builder: every package it builds recorded, by name and parameters.
class RecordingPackageBuilder : public TCCJPackageBuilder {
 public:
  IPtr<ICustomCommandPackage> buildCCJPackage(const std::string& commandName,
                                              const std::vector<std::string>& parameters) override {
    built.push_back(commandName);
    for (const std::string& parameter : parameters) built.push_back(" " + parameter);
    return TCCJPackageBuilder::buildCCJPackage(commandName, parameters);
  }
  IPtr<ICustomCommandPackage> buildCCJPackageNoParms(const std::string& commandName) override {
    built.push_back(commandName);
    return TCCJPackageBuilder::buildCCJPackageNoParms(commandName);
  }
  Lines built;
};

class HubrionServerCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    // The requesters' pipe messages are enciphered with the tests' key.
    quickSaveIniVar(PIPE_KEY_SECTION, PIPE_KEY_NAME, kTestKey);
    ASSERT_TRUE(installShippedRobotList());
    loadGlobalRobotList();
    installShippedRobotTables();
    // The data store the command tables load from, one device row in it (a robot job names
    // the device's values).
    saveStringToFile("DEVICE_ALIAS,IP_ADDRESS,PORT_NUMBER,USER_NAME,PASSWORD\n" +
                         std::string(kDeviceAlias) + ",127.0.0.1,8080," +
                         TDatasetManagerForm::encipherStoredPassword("admin") + "," +
                         TDatasetManagerForm::encipherStoredPassword("pw") + "\n",
                     robotDataPath(GLOBAL_DATASET_ROBOT_NAME) + "csv/device-config.csv");
    currentDeviceAlias = kDeviceAlias;
    store = std::make_unique<TfrmD>(nullptr);
    store->initializeDatasets();
    frmD = store.get();
    initializeAuxCommandDetailsRepository();
    const std::string robot = GLOBAL_DATASET_ROBOT_NAME;
    face.commands = initializeGlobalRobosapienCommands(
        robot, robotDataPath(robot) + robotNameToCodesFilename(robot));
    auto* manager = new rqstest::TFakeStepManager(getGlobalRequestTable());
    manager->deliverResults = manager->deleteOnFinished = manager->propagateFailures = true;
    face.manager = IPtr<IManageRequestSteps>(manager);
    owner = new TComponent(nullptr);
    makeRovioConnectionMachines(owner, nullptr, machines);
    machines.timFullReportRepeat_ = new TTimer(owner);
    machines.timFullReportRepeat_->SetEnabled(false);
    // The core's ports: its own package builder, the process-wide Skype link (none here) and
    // data module (the store above).
    builder = new RecordingPackageBuilder();
    ports = processWideServerPorts(IPtr<ICCJPackageBuilder>(builder));
    core = std::make_unique<THubrionServerCore>(face, ports, state, machines, soundProcessing);
    core->setStreamOperations(&streams);
  }
  void TearDown() override {
    if (core) core->shutDownConnectionMachines();
    core.reset();
    if (owner) owner->Free();
    face.manager = nullptr;
    hubtest::pumpUntilIdle();
    frmD = nullptr;
    store.reset();
    currentDeviceAlias.clear();
  }

  // processCCJPackage as the call manager calls it for a remote user's package.
  void send(PipeRequester& requester, const std::string& command,
            const std::vector<std::pair<std::string, Variant>>& params = {}) {
    core->processCCJPackage(servertest::remotePackage(command, params), requester.easy(),
                            servertest::remoteHeader(requester));
  }
  // Lets the virtual clock run until the requester holds n answers and no machine runs.
  bool settled(PipeRequester& requester, size_t n) {
    for (int i = 0; i < 400; ++i) {
      time_->advance(10);
      if (requester.replies().size() >= n && !machines.statemConnectToRovio_->isBusy() &&
          !machines.statemDisconnectFromRovio_->isBusy())
        return true;
    }
    return false;
  }
  // The Remote Requests Log without the time in front of each line.
  Lines remoteLog() const {
    Lines out;
    for (const std::string& line : face.remoteLog)
      out.push_back(line.substr(line.find("] ") == std::string::npos ? 0 : line.find("] ") + 2));
    return out;
  }

  hubtest::VirtualTime time_;
  FakeFace face;
  THubrionServerState state;
  TRovioConnectionMachines machines;
  TServerSoundProcessing soundProcessing;
  FakeStreams streams;
  std::unique_ptr<TfrmD> store;
  TComponent* owner = nullptr;
  // Held by the ports.
  RecordingPackageBuilder* builder = nullptr;
  THubrionServerPorts ports;
  std::unique_ptr<THubrionServerCore> core;
};

// A simple command answers the requester with its designed text or error, logs its designed
// lines and leaves its value in the state (and a gain in the sound processing).
TEST_F(HubrionServerCoreTest, SimpleCommandsAnswerWithTheirDesignedTexts) {
  struct Case {
    const char* command;
    std::vector<std::pair<std::string, Variant>> params;
    const char* kind;
    std::string text;
    Lines logAfterReceipt;
  };
  const Case cases[] = {
      {"START_SENDING_UPDATES",
       {},
       "simple",
       "Hubrion will now start sending updates.",
       {"Notifying return-to-sender that send updates command was successful."}},
      {"CHANGE_SPEAKER_VOLUME_MULTIPLIER",
       {{"volume", Variant(0.75)}},
       "simple",
       "Speaker volume successfully updated.",
       {"Change Speaker Volume command was successful.  Volume multiplier is now: 0.75.",
        "Notifying return-to-sender that the Change Speaker Volume command was successful.  "
        "Volume multiplier is now: 0.75."}},
      {"CHANGE_MICROPHONE_VOLUME_MULTIPLIER",
       {{"volume", Variant(2)}},
       "error",
       "(TfrmMainHubrion.doChangeMicrophoneVolume) The volume multiplier is greater than 1 "
       "(unity).  Value: 2",
       {}},
      {"NO_SUCH_COMMAND", {}, "error", "Unknown simple command: NO_SUCH_COMMAND", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    face.remoteLog.clear();
    const std::string stamp = "[" + FormatDateTime("hh:nn:ss", Now()) + "] ";
    PipeRequester requester;
    send(requester, c.command, c.params);
    ASSERT_TRUE(settled(requester, 1));
    const std::vector<Reply> replies = requester.replies();
    ASSERT_EQ(replies.size(), 1u) << describe(replies);
    EXPECT_EQ(replies[0].kind, c.kind);
    EXPECT_EQ(replies[0].text, c.text);
    Lines expected = {std::string("Request received: ") + c.command};
    expected.insert(expected.end(), c.logAfterReceipt.begin(), c.logAfterReceipt.end());
    EXPECT_EQ(remoteLog(), expected);
    // The line's time is the receipt's.
    EXPECT_EQ(face.remoteLog[0], stamp + "Request received: " + c.command);
  }
  EXPECT_TRUE(state.FSendUpdates);
  EXPECT_EQ(state.FSpeakerVolumeMultiplier, 0.75L);
  EXPECT_EQ(soundProcessing.gains().speakerVolumeMultiplier, 0.75L);
  // The refused microphone value changed nothing.
  EXPECT_EQ(state.FMicVolumeMultiplier, 1.0L);
  EXPECT_TRUE(face.queued.empty());
}

// A robot command the menu checks refuse reaches neither the queue nor the sound; the refusal
// goes to the status bar, the Log and the requester. A motion command that passes pauses the
// sound and is queued behind get_report's priority; CLEAR resumes the sound and empties the
// queue.
TEST_F(HubrionServerCoreTest, TheMenuChecksRefuseRobotCommandsAndTheRestIsQueued) {
  struct Case {
    bool robotDisabled;
    bool auxDisabled;
    const char* command;
    std::string refusal;  // empty: the command passes
    int32_t priority;
    Lines sound;
    std::string status;
  };
  const Case cases[] = {
      {true,
       false,
       "move_forward",
       "The robot is currently disabled.  Ignoring the command: move_forward",
       0,
       {},
       ""},
      {true,
       false,
       "get_report",
       "The robot is currently disabled.  Ignoring the command: get_report",
       0,
       {},
       ""},
      {false,
       true,
       "infrared_on",
       "Auxiliary commands are currently disabled.  Ignoring the command: infrared_on",
       0,
       {},
       ""},
      {false, true, "move_forward", "", 1, {"pause"}, "STOPPING audio stream processing..."},
      {false, false, "get_report", "", 0, {}, ""},
      {false, false, "infrared_on", "", 1, {}, ""},
  };
  const std::vector<std::pair<std::string, Variant>> kSpeed = {{"speed", Variant(3)}}, kNone;
  face.answerJobs = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + (c.robotDisabled ? " robot disabled" : "") +
                 (c.auxDisabled ? " auxiliary controls disabled" : ""));
    face.robotDisabled = c.robotDisabled;
    face.auxDisabled = c.auxDisabled;
    face.queued.clear();
    face.sound.clear();
    face.status.clear();
    face.log.clear();
    PipeRequester requester;
    send(requester, c.command, c.command == std::string("move_forward") ? kSpeed : kNone);
    time_->advance(10);
    const std::vector<Reply> replies = requester.replies();
    if (!c.refusal.empty()) {
      ASSERT_EQ(replies.size(), 1u) << describe(replies);
      EXPECT_EQ(replies[0].kind, "error");
      EXPECT_EQ(replies[0].text, c.refusal);
      EXPECT_EQ(face.status, Lines{c.refusal});
      EXPECT_EQ(face.log, Lines{c.refusal});
      EXPECT_TRUE(face.queued.empty());
      EXPECT_TRUE(face.sound.empty());
      continue;
    }
    EXPECT_TRUE(replies.empty()) << describe(replies);
    ASSERT_EQ(face.queued.size(), 1u);
    EXPECT_EQ(face.queued[0].first, c.command);
    EXPECT_EQ(face.queued[0].second, c.priority);
    EXPECT_EQ(face.sound, c.sound);
    EXPECT_EQ(face.status, c.status.empty() ? Lines{} : Lines{c.status});
  }
  face.sound.clear();
  face.status.clear();
  PipeRequester requester;
  send(requester, "CLEAR");
  EXPECT_TRUE(face.queued.empty());
  EXPECT_EQ(face.sound, Lines{"resume"});
  EXPECT_EQ(face.status,
            Lines{"RE-STARTING audio stream processing after receipt of CLEAR command."});
}

// A robot command by name is built by the package builder the core was handed (never the
// program-wide one) and queued for the robot as built.
TEST_F(HubrionServerCoreTest, ARobotCommandByNameIsBuiltByTheHandedInBuilder) {
  face.answerJobs = false;
  PipeRequester requester;
  core->sendRobotCommandToRovio_direct("move_forward", requester.easy(), {"speed=3"});
  EXPECT_EQ(builder->built, (Lines{"move_forward", " speed=3"}));
  ASSERT_EQ(face.queued.size(), 1u);
  EXPECT_EQ(face.queued[0].first, "move_forward");
}

// A connect run that succeeds lights the LED through the face, answers once and makes the
// requester the master connection; one whose command link is refused answers the refusal,
// undoes itself and leaves the LED dark. Either way the "Disable Auxiliary Controls" check is
// back as it was.
TEST_F(HubrionServerCoreTest, AConnectRunsOutcomeReachesTheLEDThroughTheFace) {
  struct Case {
    bool refuseLink;
    const char* kind;
    const char* text;
    bool connected;
    std::vector<bool> led;
    Lines link;
    Lines streams;
  };
  const Case cases[] = {
      {false,
       "simple",
       "The connection to Rovio has been successfully established.",
       true,
       {true},
       {"open"},
       {"startVideo", "startAudioIn local", "startAudioOut local"}},
      {true,
       "error",
       "(FakeFace.openSendCommands) No robot there.",
       false,
       {false},
       {"open", "close"},
       {"stopVideo", "stopAudioIn local", "stopAudioOut local"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refuseLink ? "command link refused" : "command link opened");
    face.refuseLink = c.refuseLink;
    face.auxDisabled = true;
    face.led.clear();
    face.link.clear();
    face.log.clear();
    streams.calls.clear();
    PipeRequester requester;
    send(requester, "CONNECT_ROVIO");
    ASSERT_TRUE(settled(requester, 1));
    const std::vector<Reply> replies = requester.replies();
    ASSERT_EQ(replies.size(), 1u) << describe(replies);
    EXPECT_EQ(replies[0].kind, c.kind);
    EXPECT_EQ(replies[0].text, c.text);
    EXPECT_EQ(state.FRovioConnected, c.connected);
    EXPECT_EQ(core->isConnectedLEDLit(), c.connected);
    EXPECT_EQ(face.led, c.led);
    EXPECT_EQ(face.link, c.link);
    EXPECT_EQ(streams.calls, c.streams);
    EXPECT_TRUE(face.auxDisabled);
    if (c.connected) {
      EXPECT_EQ(state.FMasterConnection.get(), requester.easy().get());
      EXPECT_EQ(face.queued.size(), 7u);
    } else {
      EXPECT_EQ(state.FMasterConnection.get(), nullptr);
      EXPECT_NE(std::find(face.log.begin(), face.log.end(),
                          "The failed Rovio connection has been undone."),
                face.log.end());
    }
    if (c.connected) {
      // Disconnected again for the next case.
      PipeRequester leaver;
      send(leaver, "DISCONNECT_ROVIO");
      ASSERT_TRUE(settled(leaver, 1));
      EXPECT_EQ(leaver.replies()[0].text, "The connection to Rovio has successfully been ended.");
      EXPECT_EQ(face.led, (std::vector<bool>{true, false}));
    }
  }
}

// A call's end with no recording running says so, runs the disconnect through its request step
// (the streams and the command link closed, the LED dark) and clears the app-to-app stream
// flag; without the request step it says that nothing was disconnected.
TEST_F(HubrionServerCoreTest, ACallsEndDisconnectsTheRobotThroughItsRequestStep) {
  const std::string at = "(TfrmMainHubrion.SkypeComponent1vsi_OnCallIsFinished) ";
  struct Case {
    bool withRequestStep;
    Lines log;
    Lines link;
    Lines streams;
    std::vector<bool> led;
  };
  const Case cases[] = {
      {true,
       {at + "No recording is running: none stopped."},
       {"close"},
       {"stopVideo", "stopAudioIn local", "stopAudioOut local"},
       {false}},
      {false,
       {at + "No recording is running: none stopped.",
        at + "The Rovio disconnect machine has not been made: nothing disconnected."},
       {},
       {},
       {}},
  };
  TRequestStepComponent* const disconnect = machines.RQS_DisconnectRovio_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.withRequestStep ? "with the request step" : "without the request step");
    machines.RQS_DisconnectRovio_ = c.withRequestStep ? disconnect : nullptr;
    face.log.clear();
    face.link.clear();
    face.led.clear();
    streams.calls.clear();
    state.FAP2APStreamReady = true;
    core->callIsFinished();
    EXPECT_FALSE(state.FAP2APStreamReady);
    for (int i = 0; i < 100; ++i) time_->advance(10);
    EXPECT_FALSE(machines.statemDisconnectFromRovio_->isBusy());
    Lines log;
    for (const std::string& line : face.log)
      if (line.rfind(at, 0) == 0) log.push_back(line);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(face.link, c.link);
    EXPECT_EQ(streams.calls, c.streams);
    EXPECT_EQ(face.led, c.led);
  }
  machines.RQS_DisconnectRovio_ = disconnect;
}

}  // namespace
