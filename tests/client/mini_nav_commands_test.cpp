// The driving screen's command path against a fake server end on the call's stream: the drive
// buttons' commands and speeds, one command at a time with nothing silently lost, the 10 s
// time-out, the acknowledgement's response time and data-log line, the other answers, and the
// warnings while no session is up.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/support/mini_nav_fixture.h"
#include "common/raised.h"
#include "foundation/records/error_objects.h"
#include "foundation/text/pipe_cipher.h"
#include "requests/request_table.h"
#include "requests/support/rqs_test_helpers.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"
#include "transport/pipe_message_kinds.h"

namespace mininavtest {
namespace {

using Strings = std::vector<std::string>;

// Ends each part with a line break, so {"a", "b"} gives "a\nb\n" and an empty list gives "". The
// tests below search a whole memo with one find and print it when that fails.
std::string joined(const Strings& parts) {
  std::string text;
  for (const std::string& part : parts) text += part + "\n";
  return text;
}

// Runs with the session already marked as connected. Without that step commands end in a warning
// box instead of on the stream, which MiniNavCommandsWithoutSession checks by deriving from
// MiniNavTest directly.
class MiniNavCommands : public MiniNavTest {
 protected:
  void SetUp() override {
    MiniNavTest::SetUp();
    // A fatal assertion leaves just the function it stands in, so a failed base SetUp still
    // returns here. Connecting would then work on a form that may not exist.
    if (HasFatalFailure()) return;
    connectWithoutMachine();
  }
  TMemo* robotLog() const { return form_->memoRobotCommandsLog; }
  // The table hands the step back through the out parameter; a reference still null after the
  // search means the request has ended or was never listed.
  bool listed(const std::string& requestID) {
    IPtr<IRequestStep> step;
    getGlobalRequestTable()->find(requestID, step);
    return bool(step);
  }
  // The listed steps of the command component.
  Strings commandSteps() {
    Strings ids;
    for (const std::string& id : rqstest::listedIDs(getGlobalRequestTable())) {
      IPtr<IRequestStep> step;
      getGlobalRequestTable()->find(id, step);
      IPtr<IRQS2_MultiUseRequestStep> multiUse;
      // The interface test must come first: for a step without the multi-use interface the &&
      // stops there, and multiUse is not used while null.
      if (Supports<IRQS2_MultiUseRequestStep>(step, multiUse) &&
          multiUse->getComponentName() == "murqsSkypeSendCCJPackage")
        ids.push_back(id);
    }
    return ids;
  }
  // Must return void, because ASSERT_TRUE returns without a value. Pumping afterwards lets what
  // the click posted run before the caller looks at the written commands.
  void click(TControl* control) {
    ASSERT_TRUE(control->click()) << control->Name();
    hubtest::pumpUntilIdle();
  }
};

// The speed sent is 11 minus the slider position: position 3 gives 8, 10 gives 1 and 9 gives 2. A
// low slider position therefore means a high speed number.
TEST_F(MiniNavCommands,
       EachDriveButtonSendsItsCommandWithElevenLessThePositionAndItsReleaseClears) {
  // The rows hold pointers to members, resolved against the current form with ->*. The two rotate
  // rows read the turning slider, the other four the driving slider. At the first rotate row
  // driving still stands at 5, so a mix-up of the sliders would send speed 6 instead of 8.
  struct Case {
    TButton* TfrmMiniNav::*button;
    TTrackBar* TfrmMiniNav::*trackbar;
    int position;
    const char* command;
    const char* speed;
  } cases[] = {
      {&TfrmMiniNav::cmdUpButton, &TfrmMiniNav::trkbarFastDrivingSpeed, 3, "move_forward",
       "speed=8"},
      {&TfrmMiniNav::cmdButtonDown, &TfrmMiniNav::trkbarFastDrivingSpeed, 1, "move_backward",
       "speed=10"},
      {&TfrmMiniNav::cmdButtonLeft, &TfrmMiniNav::trkbarFastDrivingSpeed, 10, "straight_left",
       "speed=1"},
      {&TfrmMiniNav::cmdButtonRight, &TfrmMiniNav::trkbarFastDrivingSpeed, 5, "straight_right",
       "speed=6"},
      {&TfrmMiniNav::cmdArrowLeft, &TfrmMiniNav::trkbarFastTurningSpeed, 3, "rotate_left_by_speed",
       "speed=8"},
      {&TfrmMiniNav::cmdArrowRight, &TfrmMiniNav::trkbarFastTurningSpeed, 9,
       "rotate_right_by_speed", "speed=2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Emptied for each row, so that index 0 below is this row's drive command and not an earlier
    // one.
    server_->written.clear();
    (form_->*c.trackbar)->SetPosition(c.position);
    TButton* button = form_->*c.button;
    press(button);
    EXPECT_TRUE(form_->isDriveButtonHeld());
    // Fatal on purpose: the next line reads written[0], which must exist.
    ASSERT_EQ(sentCommands(), Strings{c.command});
    EXPECT_EQ(server_->written[0].parameters, c.speed);
    // clear goes out at once, while the drive command is still unanswered.
    release(button);
    EXPECT_FALSE(form_->isDriveButtonHeld());
    EXPECT_EQ(sentCommands(), (Strings{c.command, "clear"}));
    EXPECT_TRUE(form_->commands().isCommandBusy());
    // Answers the drive command at index 0, not the clear after it. This is what frees the busy
    // flag; left set, it would make the next row's press be dropped.
    acknowledge(server_->written[0]);
    EXPECT_FALSE(form_->commands().isCommandBusy());
  }
  EXPECT_TRUE(loopErrors_.empty());
}

// Each row must yield exactly one command. For the stop button this also proves that its release
// adds no clear, unlike that of a drive button.
TEST_F(MiniNavCommands, TheStopButtonsAndTheClickControlsSendTheirCommands) {
  struct Case {
    TButton* TfrmMiniNav::*button;
    bool released;  // the mouse-up sends (else a click)
    const char* command;
  } cases[] = {
      {&TfrmMiniNav::cmdButtonStop, true, "stop"},
      {&TfrmMiniNav::cmdButtonCameraDown, false, "camera_down"},
      {&TfrmMiniNav::cmdButtonCameraMiddle, false, "camera_middle"},
      {&TfrmMiniNav::cmdButtonCameraUp, false, "camera_up"},
      {&TfrmMiniNav::zledRotate_45_Left, false, "rotate_left_45_degrees"},
      {&TfrmMiniNav::zledRotate_180, false, "rotate_right_180_degrees"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    server_->written.clear();
    TButton* button = form_->*c.button;
    if (c.released) {
      press(button);
      release(button);
    } else {
      click(button);
    }
    ASSERT_EQ(sentCommands(), Strings{c.command});
    EXPECT_FALSE(form_->isDriveButtonHeld()) << "a camera click holds no drive button";
    // Ends the outstanding command, since the next row's command would be ignored while this one
    // is still busy.
    acknowledge(server_->written[0]);
  }
  // The Emotiv EPOC tab's STOP sends clear.
  form_->pagMain->SetActivePage(form_->tabEmotiv);
  // Drops the last row's entry, so the comparison below sees just what this STOP sends: clear, not
  // the "stop" of the navigation tab.
  server_->written.clear();
  press(form_->cmdStop);
  release(form_->cmdStop);
  EXPECT_EQ(sentCommands(), Strings{"clear"});
}

// The busy flag admits one drive command at a time, while clear passes it by, so the robot can be
// halted even when an answer is overdue.
TEST_F(MiniNavCommands,
       PressesWhileOneIsOutstandingAreDroppedAndLoggedAndTheNextAfterTheAnswerGoes) {
  form_->trkbarFastDrivingSpeed->SetPosition(3);
  press(form_->cmdUpButton);
  release(form_->cmdUpButton);
  // Kept as a value, because its request ID is needed again after three more commands have been
  // written.
  const Written forward = lastWritten("move_forward");
  // Two presses of Move Backward while move_forward is unanswered.
  for (int i = 0; i < 2; ++i) {
    press(form_->cmdButtonDown);
    release(form_->cmdButtonDown);
  }
  // One drive command and three clears: the first clear belongs to move_forward's own release, the
  // other two to the releases of the dropped presses.
  EXPECT_EQ(sentCommands(), (Strings{"move_forward", "clear", "clear", "clear"}))
      << "neither press went out; clear always did";
  // Counted rather than merely looked for, since each dropped press must leave its own line. The
  // prefix stops at the bracket, so the parameters do not matter.
  int dropped = 0;
  for (const std::string& line : lines(robotLog()))
    if (line.rfind("(murqs::sendCommand) Busy flag set, IGNORING : move_backward [", 0) == 0)
      ++dropped;
  EXPECT_EQ(dropped, 2);
  // The dropped steps ended, counted as no error, and left the flag with move_forward.
  EXPECT_TRUE(form_->commands().isCommandBusy());
  EXPECT_EQ(form_->commands().getErrorCount(), 0);
  EXPECT_TRUE(lines(form_->memoErrors).empty());
  // A dropped press also creates a step. If such a step did not end, its request ID would show up
  // here beside that of move_forward.
  EXPECT_EQ(commandSteps(), Strings{forward.requestID});

  acknowledge(forward);
  EXPECT_FALSE(form_->commands().isCommandBusy());
  press(form_->cmdButtonDown);
  EXPECT_EQ(sentCommands().back(), "move_backward");
  EXPECT_TRUE(loopErrors_.empty());
}

// The clock is moved to 9 s and then to 11 s after the press, one check on each side of the 10 s
// limit.
TEST_F(MiniNavCommands, AServerThatNeverAnswersTimesOutAfterTenSeconds) {
  press(form_->cmdButtonDown);
  release(form_->cmdButtonDown);
  const Written backward = lastWritten("move_backward");
  advanceSeconds(9);
  EXPECT_TRUE(form_->commands().isCommandBusy());
  EXPECT_EQ(form_->commands().getErrorCount(), 0);

  advanceSeconds(2);
  EXPECT_FALSE(form_->commands().isCommandBusy());
  EXPECT_EQ(form_->commands().getErrorCount(), 1);
  // The time-out also takes the step out of the request table, so nothing is left waiting for a
  // late answer.
  EXPECT_FALSE(listed(backward.requestID));
  const std::string report = joined(lines(robotLog()));
  EXPECT_NE(report.find("TIME-OUT error: The server did not respond to our request to execute the "
                        "following robot command : MOVE_BACKWARD"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Reported by: (murqs::OnTimeOutExtended)"), std::string::npos);
  // The failure carried the time-out error type, and the indicator blinks.
  bool timeOutError = false;
  // The request ID ties the failure to move_backward, as the release's clear was a request too. A
  // failure without an error object leaves type empty and so does not match.
  for (const rqstest::FailureCall& failure : manager_->failures) {
    std::string type;
    if (failure.errorObject) failure.errorObject->getErrorType(type);
    if (failure.requestID == backward.requestID && type == MINI_NAV_ERROR_TIME_OUT &&
        failure.isTimeOut)
      timeOutError = true;
  }
  EXPECT_TRUE(timeOutError);
  EXPECT_NE(joined(lines(form_->memoErrors)).find("MOVE_BACKWARD"), std::string::npos);
  EXPECT_TRUE(form_->ShowErrorsComponent1->errorsPending());

  // The next command goes out normally.
  press(form_->cmdUpButton);
  // Shows that the time-out gave the busy flag back; a flag still set would have dropped this
  // press.
  EXPECT_EQ(sentCommands().back(), "move_forward");
  EXPECT_TRUE(loopErrors_.empty());
}

// The button is not released, so no clear is sent and the data log holds the one line for
// move_forward.
TEST_F(MiniNavCommands, AnAcknowledgementLogsTheResponseTimeAndWritesTheDataLogLine) {
  press(form_->cmdUpButton);
  clock_->advance(1234);
  acknowledge(lastWritten("move_forward"));
  EXPECT_TRUE(hasLine(robotLog(), "(murqs::result) RESULT returned for : move_forward"));
  EXPECT_TRUE(hasLine(robotLog(), "(murqs::OnProcessResults) Robot command executed by server."));
  EXPECT_FALSE(form_->commands().isCommandBusy());
  // The clock is not advanced between the acknowledgement and this check, so the recorded update
  // time can be compared with Now() directly.
  EXPECT_DOUBLE_EQ(form_->commands().getLastRovioUpdateTime(), Now());
  EXPECT_GT(form_->commands().getResponseTimeAverage(), 0.0);
  // The average is kept in milliseconds and shown in seconds, hence the division by 1000; 1234
  // would appear as 1.234.
  EXPECT_EQ(form_->StatusBar1->Panels()->Items(1)->Text(),
            " Avg Response Time: " +
                FormatFloat("##.###", form_->commands().getResponseTimeAverage() / 1000.0));

  const std::string fileName = form_->commands().responseTimesLogFileName();
  ASSERT_NE(fileName.find(MINI_NAV_RESPONSE_TIMES_LOG), std::string::npos) << fileName;
  // Closed before it is read, so that the written line is complete in the file and the file is
  // free to open.
  form_->commands().closeResponseTimesLog();
  // Binary mode keeps the \r\n as stored; text mode on Windows would turn it into \n and the
  // comparison below would fail.
  std::ifstream file(fileName, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  // The 1234 ms waited appear as seconds with two decimals, 1.23. Comparing the whole content also
  // rules out any further line.
  EXPECT_EQ(text.str(), "[09:00:01] command, response time: move_forward , 1.23\r\n");
}

// One request gets two answers under the same ID: the progress text leaves step and busy flag in
// place, the simple result then ends them.
TEST_F(MiniNavCommands, OtherAnswersAreLoggedOrShownAndProgressKeepsTheStepWaiting) {
  std::unique_ptr<TJvVigenereCipher> cipher = newPipeMessageCipher();
  form_->showDebugTabs(true);
  form_->pagMain->SetActivePage(form_->tabComponents);
  // A progress text: logged, the step still waits.
  click(form_->cmdCheckBattery);
  const Written report = lastWritten("get_report");
  // The two bytes above 0x7F check that text outside ASCII comes through encoding, decoding and
  // the memo unchanged.
  answerFrame(report.requestID, encodePipeMessage_ProgNotifyMsgResult(
                                    cipher.get(), report.requestID, "Robot is busy \x80\xE9"));
  EXPECT_TRUE(hasLine(robotLog(), "Robot is busy \x80\xE9"));
  EXPECT_TRUE(form_->commands().isCommandBusy());
  EXPECT_TRUE(listed(report.requestID));
  // A simple result for a command without its own handling.
  answerSimple(report, "done");
  EXPECT_TRUE(hasLine(robotLog(), "The server successfully processed the command: get_report"));
  EXPECT_FALSE(form_->commands().isCommandBusy());
  EXPECT_EQ(form_->commands().getErrorCount(), 0);

  // An error object as result: shown, with its class name.
  form_->pagMain->SetActivePage(form_->tabNavigate);
  click(form_->cmdButtonCameraUp);
  const Written camera = lastWritten("camera_up");
  // An error object sent as the result is still an answer: its message and class name go to the
  // errors memo, and the busy flag is released as after a success.
  answerFrame(camera.requestID,
              encodePipeMessage_errorObjAsResult(
                  cipher.get(), camera.requestID,
                  IPtr<IErrorObject>(new TErrorObject("The camera is stuck.", "GENERAL_ERROR",
                                                      false, true, "ERovioError", nullptr))));
  const std::string errors = joined(lines(form_->memoErrors));
  EXPECT_NE(errors.find("The camera is stuck."), std::string::npos) << errors;
  EXPECT_NE(errors.find("Exception class name: ERovioError"), std::string::npos) << errors;
  EXPECT_FALSE(form_->commands().isCommandBusy());
  EXPECT_TRUE(loopErrors_.empty());
}

TEST_F(MiniNavCommands, TheMemosKeepTheirLastTwentyLines) {
  // Thirty lines are more than the memo keeps, so the oldest must go, along with whatever it held
  // before.
  for (int i = 0; i < 30; ++i) form_->commands().addRobotCommandLine("line " + std::to_string(i));
  const Strings kept = lines(robotLog());
  ASSERT_LE(kept.size(), size_t(MINI_NAV_MEMO_LINES + 1));
  EXPECT_EQ(kept.back(), "line 29");
  EXPECT_EQ(kept.front(), "line " + std::to_string(30 - kept.size()));
}

// With the box checked, neither the press nor the clear of its release reaches the stream. The
// busy flag must stay free, as no answer will come to release it.
TEST_F(MiniNavCommands, SuppressedCommandsAreLoggedButNeverWritten) {
  form_->chkSuppressRobotCmds->SetChecked(true);
  press(form_->cmdUpButton);
  release(form_->cmdUpButton);
  EXPECT_TRUE(server_->written.empty());
  EXPECT_TRUE(hasLineStarting(robotLog(), "(sendCommand) : move_forward [speed="));
  EXPECT_FALSE(form_->commands().isCommandBusy());
}

// Each call breaks one precondition and leaves those checked before it satisfied, so the message
// shows which check refused it.
TEST_F(MiniNavCommands, TheSendOperationsCheckTheirInputs) {
  // A name of blanks counts as empty.
  EXPECT_EQ(raisedMessage([&] { form_->commands().sendCommand(" ", Strings{}); }),
            "(TfrmMiniNav.sendCommand) The command name is empty.");
  // The null is given as a typed IPtr to choose the overload that takes an associative array.
  EXPECT_EQ(
      raisedMessage([&] { form_->commands().sendCommand("move", IPtr<IAssociativeArray>()); }),
      "(TfrmMiniNav.sendCommand) The associative array is unassigned.");
  EXPECT_EQ(raisedMessage(
                [&] { form_->commands().sendCommandFromStateMachine(nullptr, "x", Strings{}); }),
            "(TfrmMiniNav.sendCommandFromStateMachine) The state machine is unassigned.");
  // A real machine gets past the unassigned check, so the two calls that use it reach the later
  // ones.
  TVSI_StateMachine* machine = form_->session().statemConnectToRovio_mininav_;
  EXPECT_EQ(
      raisedMessage([&] { form_->commands().doSendCommandFromStateMachine(machine, nullptr); }),
      "(TfrmMiniNav.doSendCommandFromStateMachine) The custom command package is "
      "unassigned.");
  // From here on the stream reports itself not ready, and its reason must appear word for word,
  // the \x80 byte included, at the end of the raised message.
  server_->ready = false;
  server_->reason = "No call \x80.";
  EXPECT_EQ(raisedMessage([&] {
              form_->commands().sendCommandFromStateMachine(machine, "get_report", Strings{});
            }),
            "(TfrmMiniNav.doSendCommandFromStateMachine) Skype is not ready for data stream "
            "transmission.  Reason: No call \x80.");
  // Covers the five refused calls together: each raised before anything was written.
  EXPECT_TRUE(server_->written.empty());
}

// --- without a session ---

class MiniNavCommandsWithoutSession : public MiniNavTest {};

// Without a session the command is neither written nor kept for later, and the busy flag stays
// free. The warning depends on whether the stream is ready.
TEST_F(MiniNavCommandsWithoutSession, ACommandIsLostWithTheWarningOfTheStreamsState) {
  struct Case {
    bool streamReady;
    const char* warning;
  } cases[] = {
      {true, "Waiting for Rovio to connect, please hold for a moment."},
      {false, "Please start a remote session first."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    server_->ready = c.streamReady;
    // The expected box and its answer are set up before the command is sent, since the box may
    // open during the call or the pumping after it.
    dialogs_->expect("").withText(c.warning).answer(IDOK);
    form_->commands().sendCommand("move_forward", Strings{"speed=8"});
    hubtest::pumpUntilIdle();
  }
  EXPECT_TRUE(server_->written.empty());
  EXPECT_FALSE(form_->commands().isCommandBusy());
}

TEST_F(MiniNavCommandsWithoutSession, TheDrivingTabsAreRefusedUntilTheRovioIsConnected) {
  // The pages are shown by hand here, so that the tab can be selected at all without a connection
  // and the refusal itself is tested.
  form_->pagMain->SetVisible(true);
  form_->tabNavigate->SetTabVisible(true);
  dialogs_->expect(MINI_NAV_NOT_CONNECTED_CAPTION)
      .withText(MINI_NAV_NOT_CONNECTED_TEXT)
      .answer(IDOK);
  form_->pagMain->selectPage(form_->tabNavigate);
  hubtest::pumpUntilIdle();
  // The refusal does more than warn: it puts the user back on the connect tab.
  EXPECT_EQ(form_->pagMain->ActivePage(), form_->tabConnect);
}

}  // namespace
}  // namespace mininavtest
