// The main form's remote command dispatch against the Rovio stand-in in its own process: the
// server's simple commands with their exact replies (one table), the bulk update's single
// reply, CLEAR without a reply, the queue's priorities, the menu checks that refuse robot
// commands, and the busy refusal while the connect machine runs (its own steps pass).
#include <gtest/gtest.h>

#include <cmath>

#include "common/raised.h"
#include "foundation/settings/app_settings.h"
#include "media/compressor_settings.h"
#include "requests/vsi_state_machine.h"
#include "robot/rovio_send_commands_frame.h"
#include "server/server_miscellany.h"
#include "server/support/dispatch_fixture.h"
#include "vcl/memo.h"
#include "vcl/menus.h"
#include "vcl/status_bar.h"

namespace {

using servertest::describe;
using servertest::DispatchTest;
using servertest::PipeRequester;
using servertest::Reply;
using Params = std::vector<std::pair<std::string, Variant>>;

// The rows run in table order against one form, so state carries from row to row. The bulk row
// sets the speaker multiplier to 0.5 and a later row sets it to 1, and the checks after the loop
// expect the last value written. Moving or inserting a row can change what those checks should
// expect.
TEST_F(DispatchTest, EverySimpleCommandIsAnsweredOnceWithItsText) {
  struct Case {
    std::string command;
    Params params;
    // The three texts are compared with the reply exactly. A "simple" reply has an empty
    // errorType, while an "error" reply carries the type the client is told.
    std::string kind, text, errorType;
  };
  // The shared start of the refusals for a missing parameter. It stops after an opening quote, so
  // a row adds the command's name, the closing quote and the first parameter found missing:
  // ADJUST_VIDEO with isBrightnessAdjusted alone is refused over brightnessBoost, though
  // contrastAsInt is absent too.
  const std::string missing = "Missing a command parameter for the \"";
  const Case cases[] = {
      {"BULK_ROVIO_SETTINGS_UPDATE",
       {{"CHANGE_SPEAKER_VOLUME_MULTIPLIER", Variant("volume=0.5,,")}},
       "simple",
       "Bulk Rovio settings update completed successfully.",
       ""},
      {"START_SENDING_UPDATES", {}, "simple", "Hubrion will now start sending updates.", ""},
      {"CONNECT_ROVIO",
       {},
       "simple",
       "The connection to Rovio has been successfully established.",
       ""},
      {"SIMPCMDNAME_FULL_ROVIO_REPORT",
       {},
       "simple",
       "Full Rovio Report request received and is in-process.",
       ""},
      {"DISCONNECT_ROVIO",
       {},
       "simple",
       "The connection to Rovio has successfully been ended.",
       ""},
      {"ADJUST_VIDEO",
       {{"isBrightnessAdjusted", Variant(true)},
        {"brightnessBoost", Variant(3)},
        {"contrastAsInt", Variant(7)}},
       "simple",
       "Video stream adjusted successfully.",
       ""},
      {"CHANGE_MICROPHONE_VOLUME_MULTIPLIER",
       {{"volume", Variant(0.25)}},
       "simple",
       "Microphone volume successfully updated.",
       ""},
      {"CHANGE_SPEAKER_VOLUME_MULTIPLIER",
       {{"volume", Variant(1)}},
       "simple",
       "Speaker volume successfully updated.",
       ""},
      {"CHANGE_AUTOMUTE_VOLUME",
       {{"volume", Variant(0)}},
       "simple",
       "Auto-mute volume successfully updated.",
       ""},
      {"CHANGE_TALK_DETECTION_THRESHOLD",
       {{"volume_threshold", Variant(12)}},
       "simple",
       "Auto-mute volume successfully updated.",
       ""},
      // No compressors chosen (the recording's own checks are movie_recording_test's).
      {"START_RECORDING_REELWRIGHT",
       {},
       "error",
       "Hubrion has not been configured for movie recording yet (compressors not selected).  "
       "Please contact the robot owner and ask them to do this.  The command to start recording "
       "a movie was not executed.",
       "GENERAL_ERROR"},
      {"STOP_RECORDING_REELWRIGHT",
       {},
       "error",
       "A movie recording is not in progress so the request to stop recording a movie was not "
       "executed.",
       "GENERAL_ERROR"},
      // Nothing measured yet: 0.
      {"REQUEST_COMPRESS_RATIO_MB_PER_SEC",
       {},
       "simple",
       "REQUEST_COMPRESS_RATIO_MB_PER_SEC: 0.000000000",
       ""},
      {"RECONNECT_ROVIO_AUDIO",
       {},
       "simple",
       "Rovio's audio channesl have successfully been reconnect.",
       ""},
      // A simple command's name is compared with its case.
      {"connect_rovio", {}, "error", "Unknown simple command: connect_rovio", "UNKNOWN_COMMAND"},
      {"ADJUST_VIDEO",
       {{"isBrightnessAdjusted", Variant(true)}},
       "error",
       missing + "ADJUST_VIDEO\".  Missing parameter name: brightnessBoost",
       "UNKNOWN_COMMAND"},
      {"CHANGE_TALK_DETECTION_THRESHOLD",
       {},
       "error",
       missing + "CHANGE_TALK_DETECTION_THRESHOLD\".  Missing parameter name: volume_threshold",
       "UNKNOWN_COMMAND"},
      {"CHANGE_AUTOMUTE_VOLUME",
       {},
       "error",
       missing + "CHANGE_AUTOMUTE_VOLUME\".  Missing parameter name: volume",
       "UNKNOWN_COMMAND"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // A new requester for each row keeps the reply count to this row's command. Were it shared,
    // the second row would already find two replies.
    PipeRequester requester;
    send(requester, c.command, c.params);
    ASSERT_TRUE(settled(requester, 1));
    const std::vector<Reply> replies = requester.replies();
    // The exact count catches a second answer as well as a missing one. As an ASSERT it ends the
    // whole test, so the rows after a failed one do not run on a state they do not expect.
    ASSERT_EQ(replies.size(), 1u) << describe(replies);
    EXPECT_EQ(replies[0].kind, c.kind);
    EXPECT_EQ(replies[0].text, c.text);
    EXPECT_EQ(replies[0].errorType, c.errorType);
  }
  // What the commands did.
  EXPECT_EQ(main_->FSpeakerVolumeMultiplier, 1.0L);
  // 0.25, like the other multipliers used here, has an exact binary form, so the value survives
  // the way from double to long double and can be compared without a tolerance. A value such as
  // 0.1 would not compare equal to its long double literal.
  EXPECT_EQ(main_->FMicVolumeMultiplier, 0.25L);
  EXPECT_EQ(main_->FAutoMuteVolumeMultiplier, 0.0L);
  // The rows that lack their parameter come after the ones that set 12 and the auto-mute volume 0.
  // These values therefore also show that a refused command leaves the earlier setting alone.
  EXPECT_EQ(main_->FTalkDetectionThreshold, 12);
  EXPECT_TRUE(main_->FSendUpdates == false);  // the disconnect stopped the updates
  // The recorded call holds the row's three parameters in order: true as 1, the brightness boost 3
  // and the contrast 7. The whole list is searched because other commands of the table leave calls
  // in it too.
  EXPECT_NE(std::find(streams.calls.begin(), streams.calls.end(), "setVideoAdjustments 1 3 7"),
            streams.calls.end());
  EXPECT_NE(std::find(streams.calls.begin(), streams.calls.end(), "restartAudioIn 500"),
            streams.calls.end());
  // The Remote Requests Log holds each request with its time.
  const std::string log = main_->memoLog_cmdrequests_->GetText();
  EXPECT_NE(log.find("] Request received: REQUEST_COMPRESS_RATIO_MB_PER_SEC"), std::string::npos)
      << log;
  // rfind with position 0 can match at index 0 alone, so this asks whether the log starts with
  // "[", the opening of the first entry's time. The search above begins with "]" for the same
  // reason: the time itself varies and is left out.
  EXPECT_EQ(log.rfind("[", 0), 0u);
  EXPECT_EQ(main_->memoLog_cmdrequests_->Name(), "memoLog_cmdrequests_");
}

// The movies' compression ratio the client's connect asks for is the stored measurement, as a
// number the client reads back after the command's name.
TEST_F(DispatchTest, TheCompressionRatioIsTheStoredMeasurement) {
  // The value is stored before the request, since the reply is made from the stored measurement.
  // 0.25 comes back with nine decimals as 0.250000000; the table above gets 0.000000000 when
  // nothing was stored.
  saveCompressionRatioMBperSec(0.25);
  PipeRequester requester;
  send(requester, "REQUEST_COMPRESS_RATIO_MB_PER_SEC", {});
  ASSERT_TRUE(settled(requester, 1));
  const std::vector<Reply> replies = requester.replies();
  ASSERT_EQ(replies.size(), 1u) << describe(replies);
  EXPECT_EQ(replies[0].kind, "simple");
  EXPECT_EQ(replies[0].text, "REQUEST_COMPRESS_RATIO_MB_PER_SEC: 0.250000000");
  EXPECT_NE(main_->memoLog_cmdrequests_->GetText().find(
                "] Notifying return-to-sender that of the current compression ratio for movies "
                "(MB per second)."),
            std::string::npos)
      << main_->memoLog_cmdrequests_->GetText();
}

// A multiplier takes only a finite number from 0 to 1; every other value is refused with an
// error that names it, and the multiplier keeps its value.
TEST_F(DispatchTest, AVolumeOutsideZeroToOneIsRefusedNamingIt) {
  const std::string at = "(TfrmMainHubrion.doChangeSpeakerVolume) ";
  // Two refusal texts are told apart: a number above 1 has its own, while a negative number, NaN
  // and text that is no number share the other. 1.0000001 lies just over the limit, which shows
  // that the limit is not rounded and that the message keeps the digits.
  const std::pair<Variant, std::string> cases[] = {
      {Variant(1.0000001),
       at + "The volume multiplier is greater than 1 (unity).  Value: 1.0000001"},
      {Variant(-0.5), at + "The volume multiplier is not a number from 0 to 1.  Value: -0.5"},
      {Variant(std::nan("")),
       at + "The volume multiplier is not a number from 0 to 1.  Value: NAN"},
      {Variant("loud"), at + "The volume multiplier is not a number from 0 to 1.  Value: loud"},
  };
  // 0.75 differs from the multiplier's starting value of 1, so a refusal that reset the multiplier
  // would be noticed and not pass for one that left it alone.
  main_->FSpeakerVolumeMultiplier = 0.75L;
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(text);
    PipeRequester requester;
    send(requester, "CHANGE_SPEAKER_VOLUME_MULTIPLIER", {{"volume", value}});
    // The replies are read without waiting, so the refusal has to be there by the time send
    // returns.
    const std::vector<Reply> replies = requester.replies();
    ASSERT_EQ(replies.size(), 1u) << describe(replies);
    EXPECT_EQ(replies[0].kind, "error");
    EXPECT_EQ(replies[0].text, text);
    // A bad value is reported under the same type as an unknown command or a missing parameter; a
    // client can tell them apart by the text alone.
    EXPECT_EQ(replies[0].errorType, "UNKNOWN_COMMAND");
    EXPECT_EQ(main_->FSpeakerVolumeMultiplier, 0.75L);
  }
}

// The bulk update runs each sub-command silently (a refused one still reports its error) and
// answers once.
TEST_F(DispatchTest, ABulkUpdateAnswersOnceItsPartsSilently) {
  PipeRequester requester;
  // Each parameter's name is a sub-command and its value holds that command's own parameters as
  // name=value text. The trailing commas of the first and the blanks around the second are there
  // on purpose: both must still be read, as 0.5 and as 2.
  send(requester, "BULK_ROVIO_SETTINGS_UPDATE",
       {{"CHANGE_MICROPHONE_VOLUME_MULTIPLIER", Variant("volume=0.5,,")},
        {"CHANGE_SPEAKER_VOLUME_MULTIPLIER", Variant(" volume=2 ")},
        {"CHANGE_TALK_DETECTION_THRESHOLD", Variant("volume_threshold=9")}});
  const std::vector<Reply> replies = requester.replies();
  // Three parts give two replies: the error for the speaker's 2, then the closing answer. The two
  // parts that succeed add none, and the closing text says "successfully" even though one part was
  // refused.
  ASSERT_EQ(replies.size(), 2u) << describe(replies);
  EXPECT_EQ(replies[0].kind, "error");
  EXPECT_EQ(replies[0].text,
            "(TfrmMainHubrion.doChangeSpeakerVolume) The volume multiplier is greater than 1 "
            "(unity).  Value: 2");
  EXPECT_EQ(replies[1].kind, "simple");
  EXPECT_EQ(replies[1].text, "Bulk Rovio settings update completed successfully.");
  EXPECT_EQ(main_->FMicVolumeMultiplier, 0.5L);
  // The refused 2 leaves the speaker at its starting 1, while the microphone and the threshold
  // take their new values. One bad part neither undoes nor stops the others.
  EXPECT_EQ(main_->FSpeakerVolumeMultiplier, 1.0L);
  EXPECT_EQ(main_->FTalkDetectionThreshold, 9);
  const std::string log = main_->memoLog_cmdrequests_->GetText();
  // Silent means without a reply, not without a trace: the log still records the new multiplier,
  // written with two decimals.
  EXPECT_NE(log.find("Change Microphone Volume command was successful.  Volume multiplier is "
                     "now: 0.50."),
            std::string::npos)
      << log;
  // A silent sub-command does not say it notified anyone.
  EXPECT_EQ(log.find("Notifying return-to-sender that the Change Microphone"), std::string::npos);
}

// While a command is held at the robot, report requests queue behind it, any other command
// discards them, and a "clear" in any case empties the queue without an answer.
TEST_F(DispatchTest, ReportsQueueOthersOvertakeClearAnswersNothing) {
  PipeRequester starter;
  // Robot commands need the sending started first. Its one answer goes to a requester of its own,
  // so the counts taken from the others are not disturbed.
  main_->startSendCommands(starter.easy());
  ASSERT_EQ(starter.replies().size(), 1u);
  TframeRovioSendCommands* frame = main_->frameRovioSendCommands1;
  const int held = rovio.fault("hold match=rev.cgi?Cmd=nav&action=18 count=1");

  PipeRequester drive, reports, clear;
  send(drive, "move_forward", {{"speed", Variant(3)}});
  // The queue counts below hold only while the machine is occupied. Once the journal shows the
  // request as held, the drive command is surely in progress, and what is sent next has to queue.
  ASSERT_TRUE(waitFor([&] {
    for (const std::string& line : rovio.journal())
      if (line.find(" held") != std::string::npos) return true;
    return false;
  }));
  // The count goes 2 for two reports, then 1 as camera_up drops both and takes their place, then 2
  // with a new report behind it, then 0 after the clear. The held move_forward is in progress and
  // is not part of the count.
  send(reports, "get_report");
  send(reports, "get_report");
  EXPECT_EQ(frame->smcRovioSendCmds_->getQueuedTodoCount(), 2);
  send(drive, "camera_up");
  EXPECT_EQ(frame->smcRovioSendCmds_->getQueuedTodoCount(), 1);
  send(reports, "get_report");
  EXPECT_EQ(frame->smcRovioSendCmds_->getQueuedTodoCount(), 2);
  send(clear, "clear");
  EXPECT_EQ(frame->smcRovioSendCmds_->getQueuedTodoCount(), 0);
  EXPECT_EQ(rovio.release(held), 1);
  ASSERT_TRUE(waitFor([&] { return machinesIdle(); }));
  // Looked at after the machines are idle, so that a late answer would be seen. The dropped
  // reports get no reply or error either: a client that waits for one is not told.
  EXPECT_TRUE(clear.replies().empty()) << describe(clear.replies());
  EXPECT_TRUE(reports.replies().empty()) << describe(reports.replies());
  EXPECT_EQ(main_->StatusBar1->SimpleText(),
            "RE-STARTING audio stream processing after receipt of CLEAR command.");
}

// The two menu checks refuse robot commands with a text that says which; a refused command
// reaches neither the robot nor the sound (no pause); "Disable Auxiliary Controls" is stored.
TEST_F(DispatchTest, TheMenuChecksRefuseRobotCommandsSayingWhy) {
  PipeRequester starter;
  main_->startSendCommands(starter.easy());
  // rotate_left_by_20_degrees is both a motion and an auxiliary command, so it is refused with the
  // robot itself enabled. camera_up is not auxiliary and passes under the same setting.
  struct Case {
    bool robotDisabled, auxDisabled;
    std::string command;
    std::string refusal;  // "" when the command goes to the robot
  } cases[] = {
      {true, false, "move_forward",
       "The robot is currently disabled.  Ignoring the command: move_forward"},
      {false, true, "infrared_off",
       "Auxiliary commands are currently disabled.  Ignoring the command: infrared_off"},
      {false, true, "rotate_left_by_20_degrees",
       "Auxiliary commands are currently disabled.  Ignoring the command: "
       "rotate_left_by_20_degrees"},
      {false, true, "camera_up", ""},
      {false, false, "infrared_off", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + (c.robotDisabled ? " robot disabled" : " aux disabled"));
    // Both switches are set for each row, on or off, so nothing stays behind from the row before.
    main_->mnuDisableRobot1->SetChecked(c.robotDisabled);
    main_->setDisableAuxiliaryControls(c.auxDisabled);
    // The default handed in is the opposite of the expected value. If the setting had not been
    // stored, the default would come back and the check would fail.
    EXPECT_EQ(quickLoadIniVar_boolean("frmMainHubrion", "Disable Rovio Auxiliary Controls",
                                      !c.auxDisabled),
              c.auxDisabled);
    // Ends a pause left by an earlier row, so that the one read below comes from this row's
    // command. The journal's mark on the next line does the same for the requests counted.
    main_->resumeAudioProcessing();
    const uint64_t since = journalEnd();
    PipeRequester requester;
    send(requester, c.command == "move_forward" ? package("move_forward", {{"speed", Variant(3)}})
                                                : package(c.command));
    // Paused as the command is queued (a single-shot one resumes when it has finished).
    const bool paused = main_->isRobotMoving();
    ASSERT_TRUE(settled(requester, 1));
    const std::vector<Reply> replies = requester.replies();
    ASSERT_EQ(replies.size(), 1u) << describe(replies);
    if (c.refusal.empty()) {
      EXPECT_EQ(replies[0].kind, "ccj") << describe(replies);
      EXPECT_EQ(commands(since).size(), 1u);
      // The expected pause is taken from the motion table: infrared_off reaches the robot but is
      // no motion, so the sound goes on.
      EXPECT_EQ(paused, TfrmMainHubrion::isMotionCommand(c.command));
    } else {
      EXPECT_EQ(replies[0].kind, "error");
      EXPECT_EQ(replies[0].text, c.refusal);
      EXPECT_EQ(main_->memoLog->Lines()->Strings(main_->memoLog->Lines()->Count() - 1), c.refusal);
      EXPECT_TRUE(commands(since).empty());
      EXPECT_FALSE(paused);
    }
  }
}

// Robot command names match in any case, unlike the simple commands, where connect_rovio is
// unknown. The two tables overlap without either containing the other: the 20-degree turn is in
// both, go_home_and_dock is auxiliary alone and move_forward is motion alone.
TEST(CommandTables, MotionAndAuxiliaryNamesIgnoreCase) {
  EXPECT_TRUE(TfrmMainHubrion::isMotionCommand("MOVE_FORWARD"));
  EXPECT_TRUE(TfrmMainHubrion::isMotionCommand("rotate_left_by_20_degrees"));
  EXPECT_TRUE(TfrmMainHubrion::isAuxiliaryCommand("Rotate_Left_By_20_Degrees"));
  EXPECT_TRUE(TfrmMainHubrion::isAuxiliaryCommand("go_home_and_dock"));
  EXPECT_FALSE(TfrmMainHubrion::isMotionCommand("Go_Home_And_Dock"));
  EXPECT_FALSE(TfrmMainHubrion::isAuxiliaryCommand("move_forward"));
  EXPECT_FALSE(TfrmMainHubrion::isMotionCommand("infrared_off"));
}

// While the connect machine waits for the robot, every other command is refused with the busy
// error naming the machine and its step; the machine's own commands pass and it completes.
TEST_F(DispatchTest, BusyWhileConnectingButItsOwnStepsPass) {
  const int held = rovio.fault("hold match=rev.cgi?Cmd=nav&action=19 count=1");
  PipeRequester connector;
  send(connector, "CONNECT_ROVIO");
  // The refusal names the machine's active step. Waiting for the held request pins the machine to
  // the obstacle detection step, without which the text below would depend on timing.
  ASSERT_TRUE(waitFor([&] {
    for (const std::string& line : rovio.journal())
      if (line.find(" held") != std::string::npos) return true;
    return false;
  }));
  // One robot command, one simple command and clear. The last gets no answer at other times, but
  // here it is refused aloud like the rest and so cannot empty the queue under the connect
  // machine.
  for (const char* command : {"move_forward", "START_SENDING_UPDATES", "clear"}) {
    SCOPED_TRACE(command);
    PipeRequester other;
    send(other, command);
    // Read at once, with no wait for idle machines: the connect machine cannot finish before the
    // release further down.
    const std::vector<Reply> replies = other.replies();
    ASSERT_EQ(replies.size(), 1u) << describe(replies);
    EXPECT_EQ(replies[0].kind, "error");
    EXPECT_EQ(replies[0].errorType, "BUSY_ERROR");
    EXPECT_EQ(replies[0].text,
              std::string("A critical state machine is busy communicating with Rovio.  Command "
                          "Ignored: ") +
                  command +
                  "\r\nState machine description: This state machine handles connections to "
                  "Rovio\r\n  >> Active Step : stepDisableObstacleDetect_conn2rovio_\r\n  >>  "
                  "Description: Disables infrared based obstacle detection");
  }
  // START_SENDING_UPDATES was among the refused commands, so the flag must still be off: the
  // refusal came before the command took effect.
  EXPECT_FALSE(main_->FSendUpdates);
  EXPECT_EQ(rovio.release(held), 1);
  ASSERT_TRUE(settled(connector, 1));
  const std::vector<Reply> replies = connector.replies();
  // The connector gets its one success and none of the busy errors, which went to the requesters
  // that caused them.
  ASSERT_EQ(replies.size(), 1u) << describe(replies);
  EXPECT_EQ(replies[0].text, "The connection to Rovio has been successfully established.");
}

}  // namespace

namespace {

using servertest::DispatchTest;
using servertest::PipeRequester;

// A robot command by name, in both forms, goes to the robot through the one entry.
TEST_F(DispatchTest, DirectRobotCommandsReachTheRobotInBothForms) {
  PipeRequester starter, requester;
  main_->startSendCommands(starter.easy());
  // The mark is taken after the start, so that the exact list compared below holds the two
  // commands' requests and nothing sent earlier.
  const uint64_t since = journalEnd();
  main_->sendRobotCommandToRovio_direct("change_video_brightness", requester.easy(),
                                        std::vector<std::string>{"Brightness=4"});
  // The parameters may come as a list of name=value texts, as above, or as one text, as here. Both
  // end up as the body of the POST, and the requests must reach the robot in the order of the
  // calls.
  main_->sendRobotCommandToRovio_direct("change_video_frame_rate", requester.easy(),
                                        "Framerate=10");
  ASSERT_TRUE(settled(requester, 2));
  EXPECT_EQ(commands(since),
            (std::vector<std::string>{"POST /ChangeBrightness.cgi HTTP/1.0 | Brightness=4",
                                      "POST /ChangeFramerate.cgi HTTP/1.0 | Framerate=10"}));
  const std::string log = main_->memoLog_cmdrequests_->GetText();
  EXPECT_NE(log.find("] Request received: change_video_frame_rate"), std::string::npos) << log;
}

// What the entry points refuse, with their texts.
TEST_F(DispatchTest, TheEntryPointsRefuseMissingArguments) {
  const IPtr<ITinySocketEasyInterface> none;
  PipeRequester requester;
  const IPtr<ICustomCommandPackage> report = package("get_report");
  const std::string m = "(TfrmMainHubrion.";
  // The calls are wrapped so that they run in the loop below, where the error they raise can be
  // caught. Each leaves one argument wrong and the others usable, so the message can come from one
  // check alone. The name of two blanks shows that a blank name counts as empty.
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { main_->processCCJPackage(nullptr, requester.easy(), nullptr); },
       m + "processCCJPackage) The custom command job package is unassigned."},
      {[&] { main_->processCCJPackage(report, none, nullptr); },
       m + "processCCJPackage) The tiny easy socket interface is unassigned."},
      {[&] { main_->sendRobotCommandToRovio_direct("", requester.easy(), "a=1"); },
       m + "sendRobotCommandToRovio_direct) The robot command name is empty."},
      {[&] { main_->sendRobotCommandToRovio_direct("get_report", none, "a=1"); },
       m + "sendRobotCommandToRovio_direct) The tiny easy socket interface is unassigned."},
      {[&] { main_->processSimpleCommand(package("  "), requester.easy()); },
       m + "processSimpleCommand) The command name is empty."},
      {[&] { main_->doBulkSettingsUpdate(report, requester.easy()); },
       m + "doBulkSettingsUpdate) The custom command job package is not a bulk Rovio settings "
           "update package."},
      {[&] { main_->sendCommandToRobot(nullptr); },
       m + "sendCommandToRobot) The custom command job is unassigned."},
      {[&] {
         IPtr<IErrorObject> e;
         main_->buildStateMachineErrMsg("x", nullptr, e);
       },
       "(buildStateMachineErrMsg) The state machine is unassigned."},
      {[&] { main_->connectRovio(none); },
       m + "connectRovio) The tiny easy socket interface is unassigned."},
      {[&] { main_->disconnectRovio(none); },
       m + "disconnectRovio) The tiny easy socket interface is unassigned."},
      {[&] { main_->reconnectRovioAudio(none); },
       m + "reconnectRovioAudio) The tiny easy socket interface is unassigned."},
      {[&] { main_->setMasterConnection(none); },
       m + "setMasterConnection) The tiny easy socket interface object is unassigned."},
      {[&] { main_->startSendCommands(none); },
       m + "startSendCommands) The easy tiny socket memo interface is unassigned."},
      {[&] { main_->stopSendCommands(none); },
       m + "stopSendCommands) The easy tiny socket memo interface is unassigned."},
  };
  for (const auto& [call, text] : cases) EXPECT_EQ(raisedMessage(call), text);
  // These refusals are raised to the caller and not sent as replies, even where a usable requester
  // was passed in. None of the calls may have set a state machine going before its arguments were
  // checked.
  EXPECT_TRUE(requester.replies().empty());
  EXPECT_TRUE(machinesIdle());
}

}  // namespace
