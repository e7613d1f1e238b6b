// The server main form's face to its user, on the forms of the program block (the component log
// viewer, the call manager and the multi-line prompt among them): the Log and Errors boxes'
// line limit, the main menu in its order with its hidden items and its two settings, the debug
// tabs and controls, the CPU line, the exception handler (an exception reaching the loop, a
// silent abort, an exception during shut-down) and the debug report (written owner-only with
// its sections in order; cancelled). Time-outs run on the virtual clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "foundation/csv/global_dataset_manager.h"
#include "foundation/logs/errors_log.h"
#include "foundation/logs/frame_message_norm_diag_error.h"
#include "foundation/logs/rich_edit_exttext.h"
#include "foundation/logs/show_errors_component.h"
#include "foundation/records/exception_classes.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "plat/shell.h"
#include "plat/system_info.h"
#include "robot/rovio_send_commands_frame.h"
#include "robot/rovio_video_frame.h"
#include "rtl/sysutils.h"
#include "foundation/messaging/application_closing.h"
#include "server/debug_report_tool.h"
#include "server/main_hubrion_form.h"
#include "server/support/main_form_fixture.h"
#include "shellkit/check_box_extended.h"
#include "shellkit/component_logs_form.h"
#include "shellkit/prompt_for_input.h"
#include "skype/manage_skype_call_to_robot_form.h"
#include "skype/support/memo_lines.h"
#include "vcl/application.h"
#include "vcl/button_controls.h"
#include "vcl/forms.h"
#include "vcl/memo.h"
#include "vcl/menus.h"
#include "vcl/tab_controls.h"
#include "vcl/timer.h"

namespace {

using servertest::Lines;
using skypetest::memoHasLineContaining;
using skypetest::memoLines;

// Records what the shell is asked to open.
class RecordingLauncher : public plat::ShellLauncher {
 public:
  // Keeps the operation and the file joined by one space, so opening a folder is recorded as "open
  // " and its path. The unnamed arguments are dropped and no test can check them.
  intptr_t execute(const std::string& operation, const std::string& file, const std::string&,
                   const std::string&, int) override {
    opened.push_back(operation + " " + file);
    return 42;
  }
  // In the order of the calls. The report test clears it before each round, so that one round's
  // entry is not counted in the next.
  std::vector<std::string> opened;
};

class MainFormFace : public servertest::MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    launcher_ = std::make_shared<RecordingLauncher>();
    plat::setShellLauncher(launcher_);
    cpu_ = std::make_shared<plat::FixedSystemInfo>();
    plat::setSystemInfo(cpu_);
  }
  void TearDown() override {
    MainFormTest::TearDown();
    plat::setShellLauncher(nullptr);
    plat::setSystemInfo(nullptr);
  }
  // Needs main_ and rrm_ to exist already: the call manager is handed the request manager and the
  // call host that main_ gives out.
  void makeFormsAfterTheMainForm() override {
    MainFormTest::makeFormsAfterTheMainForm();
    // Made without an owner, so no other component frees these forms; freeOtherForms has to.
    logs_ = Construct<TfrmComponentLogs>(nullptr);
    callManager_ = Construct<TfrmManageSkypeCallToRobot>(nullptr);
    callManager_->setRequestResultManagerHost(rrm_);
    callManager_->setCallToRobotHost(main_->getCallToRobotHost());
  }
  void makeFormsAfterTheDataModule() override { prompt_ = Construct<TfrmPromptForInput2>(nullptr); }
  // The call manager goes before the log viewer, the reverse of the order they were made in.
  // FreeAndNil also clears the pointers, so no member is left pointing at a freed form.
  void freeOtherForms() override {
    FreeAndNil(prompt_);
    FreeAndNil(callManager_);
    FreeAndNil(logs_);
  }
  // The program started as the program block starts it, the exception handler in place.
  void start() {
    // Installed ahead of startProgram, so that start-up itself already runs under the handler.
    installMyExceptionHandler();
    deviceRows({"rovio1"});
    startProgram();
    // A fatal assertion inside a helper leaves the helper alone: when the step count is wrong the
    // test is marked failed, yet its body still goes on after start().
    ASSERT_EQ(steps(servertest::kStartUp).size(), 22u);
  }
  // Lets the posted messages (component log lines, unhandled-exception reports) arrive.
  void settle() {
    // Advancing by zero leaves the virtual time where it is, so no time-out comes nearer. Several
    // passes give a message that was posted while another was handled its turn as well.
    for (int i = 0; i < 8; ++i) (*time_)->advance(0);
  }
  // The handler runs in the loop: a timer tick of the test's own.
  void raiseInTheLoop(std::function<void()> raise) {
    // Raising straight from the test body would throw into the test instead of the loop. The timer
    // lives on the stack, which is enough because both the tick and the settling happen before
    // this method returns.
    TTimer timer(nullptr);
    timer.SetInterval(10);
    timer.OnTimer = [&](TObject*) {
      // Has to come before raise(): the exception leaves the handler at once, nothing after it
      // would run, and a timer still enabled could tick again and report twice.
      timer.SetEnabled(false);
      raise();
    };
    // Enabled last, with the interval and the handler set. The advance of 10 then matches the
    // interval of 10, which makes the tick due.
    timer.SetEnabled(true);
    (*time_)->advance(10);
    settle();
  }
  // Null is a valid answer, and tests rely on it: it shows that nothing was logged under that
  // name. A test that expects lines must check for null before it reads the frame.
  TframeMessageNormDiagError* componentLog(const std::string& name) {
    return logs_->findComponentLogFrame(name);
  }
  // The text starts empty and the result of the read is not checked, so having no log file counts
  // the same as having no entry in it.
  std::string errorsLog() {
    std::string text;
    plat::readWholeFile(errorsLogFileName(), text);
    return text;
  }
  // The two parts are joined without a separator, so the folder name has to end in one.
  std::string reportFileName() {
    return getAppDataSubFolder(DEBUG_REPORT_FOLDER) + DEBUG_REPORT_FILE;
  }

  std::shared_ptr<RecordingLauncher> launcher_;
  std::shared_ptr<plat::FixedSystemInfo> cpu_;
  // Null until the hooks above have made the forms; freeOtherForms releases them.
  TfrmComponentLogs* logs_ = nullptr;
  TfrmManageSkypeCallToRobot* callManager_ = nullptr;
  TfrmPromptForInput2* prompt_ = nullptr;
};

TEST_F(MainFormFace, LogAndErrorsBoxesKeepTheLast201Lines) {
  start();
  // Runs the same check on both boxes through a pointer to the method that fills each. The first
  // pair spells out its type because the second, written in bare braces, takes its type from it.
  for (auto [box, add] : {std::pair<TMemo*, void (TfrmMainHubrion::*)(const std::string&)>{
                              main_->memoLog, &TfrmMainHubrion::logMessage},
                          {main_->memoErrors, &TfrmMainHubrion::logErrorMessage}}) {
    SCOPED_TRACE(box->Name());
    // The bytes E9 and 80 do not form valid UTF-8 here, so the comparison below also shows that
    // text passes through the box byte for byte.
    for (int i = 1; i <= 250; ++i) (main_->*add)("line \xE9\x80 " + std::to_string(i));
    const Lines lines = memoLines(box);
    ASSERT_EQ(lines.size(), 201u);
    EXPECT_EQ(lines.front(), "line \xE9\x80 50");
    EXPECT_EQ(lines.back(), "line \xE9\x80 250");
  }
  // The Errors box reports without a blink only through reportError.
  EXPECT_FALSE(main_->ShowErrorsComponent1->errorsPending());
  // The 250 lines added through logErrorMessage left nothing pending; this single call both adds
  // its line and sets the pending state.
  main_->reportError("bad \x93thing\x94", "EWhatever");
  EXPECT_EQ(memoLines(main_->memoErrors).back(), "bad \x93thing\x94");
  EXPECT_TRUE(main_->ShowErrorsComponent1->errorsPending());
  // Viewing the errors brings the Errors tab up and stops the blinking.
  main_->ShowErrorsComponent1->Click();
  EXPECT_EQ(main_->pagMain->ActivePage(), main_->tabErrors);
  EXPECT_FALSE(main_->ShowErrorsComponent1->errorsPending());
}

TEST_F(MainFormFace, TheMainMenuInItsOrder) {
  start();
  struct Item {
    int depth;
    std::string name, caption;
    bool visible;
  };
  // After start-up: the headset items shown, the test box still hidden.
  const std::vector<Item> expected = {
      {0, "mnuMiniNav", "Vova Zurizovez", true},
      {0, "mnuEditRemoteUserList1", "Edit Remote User List", true},
      {0, "mnuDebug", "&Debug", true},
      {1, "mnuDebugReportTool1", "DEBUG REPORT TOOL", true},
      {1, "DebugScreens1", "--- Debug Screens ---", true},
      {1, "ComponentLogs2", "&Component Logs", true},
      {1, "SkypeRRM1", "Skype &RRM", true},
      {1, "DebugSettings1", "--- Debug Settings ---", true},
      {1, "mnuShowDebugTabs", "Show Debug Tabs", true},
      {1, "", "-", true},
      {1, "mnuShowSkypeCallManager", "Show Skype Call Manager", true},
      {1, "", "-", true},
      {1, "mnuShowEmotivExpressivLab1", "Show Emotiv Expressiv Lab", true},
      {1, "mnuShowTelepresenceUsers1", "Show Telepresence Users", true},
      {0, "mnuHelp", "&Help", true},
      {1, "N1", "---- Wizards ---", true},
      {1, "mnuSkypeAccountConfigWizard1", "Skype &Account Config Wizard", true},
      {1, "mnuRovioConfigWizard1", "&Rovio Config Wizard", true},
      {1, "mnuEmotivConfigWizardBasic1", "Emotiv Config Wizard (Basic)", true},
      {1, "mnuEmotivConfigWizardAdvanced1", "Emotiv Config Wizard (Advanced)", true},
      {1, "mnuEvernoteConfigWizard1", "Movie Maker Config Wizard", true},
      {1, "mnuSkypeDetectionWizard2", "&Skype Detection Wizard", true},
      {1, "", "-", true},
      {1, "mnuTechSupportForum1", "&Tech Support Forum", true},
      {0, "mnuTestModalMessageBox1", "Test Modal Message Box", false},
      {0, "mnuSettings", "Settings", true},
      {1, "mnuDisableAuxiliaryControls1", "Disable Auxiliary Controls", true},
      {1, "mnuDisableRobot1", "Disable Robot", true},
  };
  std::vector<Item> actual;
  // Walks the bar into the same flat shape as the table: a top item at depth 0, then its own items
  // at depth 1, then the next top item. An item nested deeper would not be seen.
  TMenuItem* bar = main_->MainMenu1->Items();
  for (int i = 0; i < bar->Count(); ++i) {
    TMenuItem* top = bar->Items(i);
    actual.push_back({0, top->Name(), top->Caption(), top->Visible()});
    for (int j = 0; j < top->Count(); ++j) {
      TMenuItem* sub = top->Items(j);
      actual.push_back({1, sub->Name(), sub->Caption(), sub->Visible()});
    }
  }
  // Fatal on purpose of the loop below, which indexes both lists with one counter and would run
  // past the end of a shorter one.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // The caption serves as the trace because the separators have no name.
    SCOPED_TRACE(expected[i].caption);
    EXPECT_EQ(actual[i].depth, expected[i].depth);
    EXPECT_EQ(actual[i].name, expected[i].name);
    EXPECT_EQ(actual[i].caption, expected[i].caption);
    EXPECT_EQ(actual[i].visible, expected[i].visible);
  }
}

TEST_F(MainFormFace, TheSettingsMenuAuxiliaryControlsStoredRobotNot) {
  // Must be stored before start(), since the check is loaded during start-up.
  quickSaveIniVar_boolean(HUBRION_MAIN_FORM_SECTION, INI_KEY_DISABLE_ROVIO_AUX_CONTROLS, true);
  start();
  // Start-up loaded the stored check.
  EXPECT_TRUE(main_->mnuDisableAuxiliaryControls1->Checked());
  EXPECT_TRUE(main_->areAuxiliaryControlsDisabled());
  main_->mnuDisableAuxiliaryControls1->Click();
  EXPECT_FALSE(main_->mnuDisableAuxiliaryControls1->Checked());
  EXPECT_FALSE(main_->areAuxiliaryControlsDisabled());
  // The default passed is true, so a missing key would fail here; only a false that was really
  // written passes.
  EXPECT_FALSE(
      quickLoadIniVar_boolean(HUBRION_MAIN_FORM_SECTION, INI_KEY_DISABLE_ROVIO_AUX_CONTROLS, true));
  // Read before the clicks for comparison afterwards. The default "none" tells a key that is
  // absent from one that holds any stored state.
  const std::string iniBefore = quickLoadIniVar(HUBRION_MAIN_FORM_SECTION, "Disable Robot", "none");
  main_->mnuDisableRobot1->Click();
  EXPECT_TRUE(main_->mnuDisableRobot1->Checked());
  main_->mnuDisableRobot1->Click();
  EXPECT_FALSE(main_->mnuDisableRobot1->Checked());
  // The third click leaves the item checked, so the comparison is made while the menu differs from
  // its unchecked state.
  main_->mnuDisableRobot1->Click();
  EXPECT_EQ(quickLoadIniVar(HUBRION_MAIN_FORM_SECTION, "Disable Robot", "none"), iniBefore);
}

TEST_F(MainFormFace, MenuTargetsShownOrNamedAsNotBuilt) {
  start();
  main_->ComponentLogs2->Click();
  EXPECT_TRUE(logs_->Visible());
  main_->SkypeRRM1->Click();
  EXPECT_TRUE(rrm_->Visible());
  main_->mnuShowSkypeCallManager->Click();
  EXPECT_TRUE(callManager_->Visible());
  for (TMenuItem* item :
       {main_->mnuMiniNav, main_->mnuShowEmotivExpressivLab1,
        main_->mnuSkypeAccountConfigWizard1, main_->mnuRovioConfigWizard1,
        main_->mnuEmotivConfigWizardBasic1, main_->mnuEvernoteConfigWizard1,
        main_->mnuSkypeDetectionWizard2}) {
    SCOPED_TRACE(item->Name());
    // Counting works only while the box is below its limit of 201 lines; once full, it would drop
    // a line for each one added and the count would stand still.
    const size_t before = main_->memoLog->Lines()->Count();
    item->Click();
    ASSERT_EQ(size_t(main_->memoLog->Lines()->Count()), before + 1);
    EXPECT_NE(memoLines(main_->memoLog).back().find("is not built yet"), std::string::npos);
  }
  // The remote user list editor was not made here: the item says so.
  main_->mnuEditRemoteUserList1->Click();
  EXPECT_NE(memoLines(main_->memoLog).back().find(
                "The remote user list editor has not been made: nothing shown."),
            std::string::npos);
  // The forum's host is not set: the item says so.
  main_->mnuTechSupportForum1->Click();
  EXPECT_NE(memoLines(main_->memoLog).back().find("The support forum is not configured."),
            std::string::npos);
  // Covers every click above: the items answer in the Log box or show a form, and none opens a
  // dialog.
  EXPECT_TRUE(dialogs_->shown().empty());
}

TEST_F(MainFormFace, ShowTelepresenceUsersListsThemBetweenTheMarkers) {
  start();
  frmD->addRemoteTelepresenceUser("pilot.one", false, false);
  // The list shows this name in lower case with the byte E9 unchanged. It also comes after
  // "pilot.one", so the order is that of adding, not the alphabet.
  frmD->addRemoteTelepresenceUser("Caf\xE9Pilot", true, false);
  // Drops the start-up lines, so the count below is exact: two markers and two users make four.
  main_->memoLog->Clear();
  main_->mnuShowTelepresenceUsers1->Click();
  const Lines lines = memoLines(main_->memoLog);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "----------- BEGIN TELEPRESENCE USERS LIST -----------");
  EXPECT_EQ(Lines(lines.begin() + 1, lines.end() - 1), (Lines{"pilot.one", "caf\xE9pilot"}));
  EXPECT_EQ(lines[3], "----------- END TELEPRESENCE USERS LIST -----------");
}

TEST_F(MainFormFace, ShowDebugTabsHidesAndShowsTheDebugSurface) {
  // The camera frame's three debug tabs, found by name as the frame places them.
  start();
  TframeRovioVideo* video = main_->frameRovioVideo1;
  // The frame must be reachable by its component name as well as through the member, and both must
  // lead to the same object.
  ASSERT_EQ(main_->FindComponent("frameRovioVideo1"), video);
  const std::vector<TTabSheet*> videoTabs = {video->tabComponents, video->tabInformation,
                                             video->tabRRM};
  std::vector<TTabSheet*> debugTabs = {
      main_->tabComponents,       main_->tabSendRobotCommands, main_->tabRRM,
      main_->tabRovioAudioIn,     main_->tabRovioAudioOut,     main_->tabStateMachineStatuses,
      main_->tabRemoteRequestsLog};
  debugTabs.insert(debugTabs.end(), videoTabs.begin(), videoTabs.end());
  // Seven tabs of the main form and three of the camera frame.
  ASSERT_EQ(debugTabs.size(), 10u);
  const std::vector<TControl*> debugControls = {
      main_->chkFullMemoryScanIsActive, main_->chkMic2RovSpkrOnSgAssigned,
      main_->chkSendStatusUpdates, main_->cmdForceCloseSendCmdsConnect};
  const std::vector<TTabSheet*> alwaysShown = {main_->tabWelcome, main_->tabRovioVideoStream,
                                               main_->tabLog, main_->tabErrors};
  // Start-up turned the surface on (and the call manager's own debug tabs off).
  EXPECT_TRUE(main_->mnuShowDebugTabs->Checked());
  EXPECT_FALSE(callManager_->tabComponents->TabVisible());
  EXPECT_TRUE(video->tabDisplay->TabVisible());
  // The order matters: start-up left the item checked, so the first click hides and the second
  // shows.
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "shown" : "hidden");
    main_->mnuShowDebugTabs->Click();
    EXPECT_EQ(main_->mnuShowDebugTabs->Checked(), shown);
    for (TTabSheet* sheet : debugTabs) EXPECT_EQ(sheet->TabVisible(), shown) << sheet->Name();
    for (TControl* control : debugControls) EXPECT_EQ(control->Visible(), shown) << control->Name();
    for (TTabSheet* sheet : alwaysShown) EXPECT_TRUE(sheet->TabVisible()) << sheet->Name();
    // The call manager's tab started hidden while the item was checked. The first click therefore
    // changes nothing on it, and the second brings it in step with the rest.
    EXPECT_EQ(callManager_->tabComponents->TabVisible(), shown);
  }
}

TEST_F(MainFormFace, TheCpuLineHasTwoDecimalsAndTheTimeOfDay) {
  start();
  // The readings cover a padded decimal, zero, three digits before the point and a value with more
  // decimals than are shown.
  const struct {
    double reading;
    const char* text;
  } cases[] = {{12.5, "12.50"}, {0.0, "0.00"}, {100.0, "100.00"}, {3.14159, "3.14"}};
  for (const auto& c : cases) {
    // The handler is called directly after each reading is set, so every case gets its line
    // without waiting for the timer's interval.
    cpu_->systemUsage = c.reading;
    main_->timCpuUsageTimer(main_->timCpuUsage);
  }
  settle();
  TframeMessageNormDiagError* frame = componentLog("timCpuUsage");
  ASSERT_NE(frame, nullptr);
  const Lines lines = memoLines(frame->memoDiagnosticMessages);
  for (const auto& c : cases) {
    // The dot is escaped to match itself, turning 12.50 into 12\.50. Having "is " right before the
    // number keeps 0.00 from matching inside 100.00. The time ends in three digits of
    // milliseconds.
    const std::regex line(std::string(".*CPU usage is ") +
                          std::regex_replace(c.text, std::regex("\\."), "\\.") +
                          " at time: \\d\\d:\\d\\d:\\d\\d:\\d\\d\\d$");
    bool found = false;
    for (const std::string& l : lines) found |= std::regex_match(l, line);
    EXPECT_TRUE(found) << c.text;
  }
  // The marker keeps the line off the combined tab.
  EXPECT_FALSE(memoHasLineContaining(
      logs_->frameMessageNormDiagError_combined->memoDiagnosticMessages, "CPU usage is"));
}

TEST_F(MainFormFace, AnExceptionInTheLoopIsReportedWithoutADialog) {
  start();
  // Emptied first, so that the comparison below can demand exactly one line in the whole box.
  main_->memoErrors->Clear();
  raiseInTheLoop([&] { main_->raiseExceptionNow(); });
  const std::string message = "(TfrmMainHubrion.raiseExceptionNow) An Exception has been raised.";
  // One exception has to show in four places: the Errors box, the pending state, the errors log on
  // disk and the component log under the handler's name.
  EXPECT_EQ(memoLines(main_->memoErrors), (Lines{"UNHANDLED EXCEPTION: " + message}));
  EXPECT_TRUE(main_->ShowErrorsComponent1->errorsPending());
  EXPECT_NE(errorsLog().find(message), std::string::npos);
  TframeMessageNormDiagError* frame = componentLog("myExceptionHandler");
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(memoHasLineContaining(frame->memoErrorMessages, message));
  EXPECT_TRUE(dialogs_->shown().empty());
}

TEST_F(MainFormFace, SilentAbortsAndShutDownLeaveNoTrace) {
  start();
  main_->memoErrors->Clear();
  // This exception class is the silent kind: it passes through the same loop and handler as the
  // one in the test before, yet must leave the box empty and no component log frame.
  raiseInTheLoop([] {
    throw ETinySockIntfInvalidated_direct("requester", "TTinySocket", "the peer has gone");
  });
  EXPECT_TRUE(memoLines(main_->memoErrors).empty());
  EXPECT_EQ(componentLog("myExceptionHandler"), nullptr);

  ASSERT_TRUE(completeBarrier());
  main_->Close();
  // Fatal, because the rest depends on it: without the closing state the same exception is
  // reported, as the test before shows, and the checks below would have no meaning.
  ASSERT_TRUE(isApplicationClosing());
  raiseInTheLoop([&] { main_->raiseExceptionNow(); });
  EXPECT_TRUE(memoLines(main_->memoErrors).empty());
  EXPECT_FALSE(main_->ShowErrorsComponent1->errorsPending());
  // Looks for the method's name rather than for an empty file, so unrelated entries in the log do
  // not matter.
  EXPECT_EQ(errorsLog().find("raiseExceptionNow"), std::string::npos);
  EXPECT_EQ(componentLog("myExceptionHandler"), nullptr);
  EXPECT_TRUE(dialogs_->shown().empty());
}

TEST_F(MainFormFace, TheDebugReportIsWrittenOwnerOnlyWithItsSectionsInOrder) {
  start();
  // The expected sections want these two lines directly under the headings of their boxes. Their
  // bytes above 7F must reach the report unchanged.
  main_->logMessage("log line \xE9");
  main_->logErrorMessage("error line \x80");
  for (const std::string address : {"", "help@example.test"}) {
    SCOPED_TRACE(address);
    quickSaveIniVar(INI_SECTION_MAIN_CONFIGURATION, INI_KEY_PROBLEM_REPORT_EMAIL, address);
    // Both dialogs are scripted before the click, since the click runs the whole exchange and
    // returns after the last one.
    dialogs_->expect("Problem Report")
        .kind(vcl::DialogKind::Prompt)
        .withText("Enter a brief description of the problem you are having in the box below:")
        .answerText("The robot stops at the caf\xE9");
    // With an address set the dialog names the recipient; without one it names the report file
    // instead.
    dialogs_->expect("Send Problem Report via E-mail")
        .textContains(address.empty() ? "debug-report.txt" : "to " + address);
    launcher_->opened.clear();
    main_->mnuDebugReportTool1->Click();
    EXPECT_TRUE(dialogs_->verify().empty());

    std::string report;
    ASSERT_TRUE(plat::readWholeFile(reportFileName(), report));
    struct stat info {};
    ASSERT_EQ(::stat(reportFileName().c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions; 0600 is read and write for the
    // owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The folder is opened, not the report itself, and exactly once per round.
    EXPECT_EQ(launcher_->opened,
              (std::vector<std::string>{"open " + getAppDataSubFolder(DEBUG_REPORT_FOLDER)}));

    // The sections and the blocks in their order.
    const std::vector<std::string> order = {
        ">>>>>>>>>>>>>>>>>>>>>>>>> DEBUG REPORT TOOL <<<<<<<<<<<<<<<<<<<<<<<<<",
        "USER COMMENTS: The robot stops at the caf\xE9",
        "Operating System Information",
        std::string("\r\n") + DEBUG_REPORT_AUDIO_INPUT_DEVICES + "\r\n\r\n\r\n" +
            DEBUG_REPORT_COMPONENT_LOGS + "\r\n\r\n",
        "~~~BEGIN: TfrmComponentLogs ====",  // the component log viewer's tabs
        "~~~BEGIN: frameRovioSendCommands1-> TframeRequestResultManager::"
        "frameRequestResultManager1",
        "~~~BEGIN: frameRovioSendCommands1-> TRichEdit::memoResponseDocument",
        "~~~BEGIN: frameRovioSendCommands1-> TRichEdit::memoLog",
        "~~~BEGIN: frmMainHubrion-> TMemo::memoLog ========================\r\n\r\n"
        "log line \xE9",
        "~~~BEGIN: frmMainHubrion-> TMemo::memoErrors ========================\r\n\r\n"
        "error line \x80",
        "~~~BEGIN: frmManageSkypeCallToRobot-> TMemo::memoInitialize",
        "~~~BEGIN: frmManageSkypeCallToRobot-> TMemo::memoRecording",
        "~~~BEGIN: frmManageSkypeCallToRobot-> TMemo::memoChatLog",
        "~~~BEGIN: frmManageSkypeCallToRobot-> TMemo::memoCommandHistory",
        "~~~BEGIN: frmManageSkypeCallToRobot-> TMemo::memoErrors",
        "~~~END: frmManageSkypeCallToRobot-> TMemo::memoErrors",
    };
    // Each part is searched from one character past the start of the previous match: a part found
    // at 100 makes the next search begin at 101. The parts must start in the listed order, while
    // other text may stand between them.
    size_t at = 0;
    for (const std::string& part : order) {
      const size_t found = report.find(part, at);
      ASSERT_NE(found, std::string::npos) << part;
      at = found + 1;
    }
  }
  EXPECT_TRUE(dialogs_->failures().empty());
}

TEST_F(MainFormFace, ACancelledReportWritesNothing) {
  start();
  // Two dialogs for each of the two runs, queued in order: the first run is cancelled at the
  // prompt, the second answers it with no text, and both must end in the same notice.
  dialogs_->expect("Problem Report").kind(vcl::DialogKind::Prompt).cancel();
  dialogs_->expect("Report Cancelled").withText("Debug report cancelled.'");
  dialogs_->expect("Problem Report").kind(vcl::DialogKind::Prompt).answerText("");
  dialogs_->expect("Report Cancelled").withText("Debug report cancelled.'");
  main_->runDebugReportTool();
  main_->runDebugReportTool();
  EXPECT_TRUE(dialogs_->verify().empty());
  // Even the folder must be absent, so a cancelled run has to stop before it prepares anything on
  // disk.
  EXPECT_FALSE(DirectoryExists(getAppDataSubFolder(DEBUG_REPORT_FOLDER)));
  EXPECT_TRUE(launcher_->opened.empty());
}

TEST_F(MainFormFace, TheButtonsAndTheErrorRepliesToACaller) {
  start();
  main_->cmdForceCloseSendCmdsConnect->Click();
  EXPECT_NE(memoLines(main_->memoLog).back().find("send commands connection"), std::string::npos);
  EXPECT_FALSE(main_->chkSendStatusUpdates->Checked());
  // Each entry pairs a call with the full message it must raise, so the class and method prefix is
  // checked too.
  const struct {
    std::function<void()> call;
    const char* message;
  } raising[] = {
      {[&] { main_->sendPlainTextErrorToCaller("x"); },
       "(TfrmMainHubrion.sendPlainTextErrorToCaller) Not implemented yet."},
      {[&] { main_->sendRichErrorDocumentToCaller("x", "{\\rtf1 x}"); },
       "(TfrmMainHubrion.sendRichErrorDocumentToCaller) Not implemented yet."},
      {[&] { main_->raiseExceptionNow(); },
       "(TfrmMainHubrion.raiseExceptionNow) An Exception has been raised."},
  };
  for (const auto& r : raising) {
    try {
      r.call();
      // Reached only when the call returned normally. It is not fatal, so the remaining entries
      // are still tried.
      ADD_FAILURE() << "no exception: " << r.message;
    } catch (const Exception& e) {
      // An exception of a type not derived from Exception is not caught here and fails the test by
      // leaving its body.
      EXPECT_EQ(e.Message, r.message);
    }
  }
}

}  // namespace
