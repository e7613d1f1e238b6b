// The Rovio configuration wizard against the robot stand-in in its own process, on the virtual
// clock: the typed configuration is stored (address as typed, the login enciphered), the test
// command and "Camera_Down" after the 2000 ms, a partial report asked again until complete, the
// administrator check (privilege 0), the home location saved on a docked robot and checked on a
// fresh report; the refusals: 401/404/407 on their tabs, an address part of 256 and an empty
// field each warned once, a robot that is not docked, a save the fresh report does not show,
// a second report run that cannot lean on the first one's fields, the report machine's 30 s.
#include <gtest/gtest.h>

#include <functional>

#include "common/raised.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "requests/request_table.h"
#include "robot/rovio_report_fields.h"
#include "support/rovio_wizard_fixture.h"
#include "vcl/rich_edit.h"
#include "vcl/tab_controls.h"
#include "foundation/text/vigenere_cipher.h"
#include "robot/ccj_pyscript.h"
#include "transport/ccj_messages.h"
#include "transport/pipe_message_header.h"

namespace {

using rovtest::kCameraDown;
using rovtest::kCameraUp;
using rovtest::kReport;
using rovtest::kSaveHome;
using rovtest::kWizardPassword;
using rovtest::RovioWizardTest;

TEST_F(RovioWizardTest, ADockedRobotWithoutHomeIsConfiguredEndToEnd) {
  rovio.setReport("charging=80 flags=0000");
  openConfigurationPage();
  fillEditor();
  {
    // An address part of 256 is refused with the one warning; nothing is stored.
    editor()->txtIPAddress_4->SetText("256");
    vcl::ScopedDialogScript dialogs;
    dialogs.expect("Warning").withText(DEVICE_CONFIG_FIELDS_WARNING).answer(mrOk);
    wiz()->clickNext();
    EXPECT_EQ(dialogs.shown().size(), 1u);
  }
  ASSERT_EQ(wiz()->ActivePage(), wizard->wizPageEditConfiguration);
  ASSERT_TRUE(frmD->jvdsetDeviceConfig->FindByCsvKeyValues({jobtables::kDeviceAlias}, false));
  EXPECT_EQ(frmD->jvdsetDeviceConfig->FieldByName("PORT_NUMBER")->AsInteger(), 8080);

  editor()->txtIPAddress_4->SetText("1");
  wiz()->clickNext();
  ASSERT_EQ(wiz()->ActivePage(), wizard->wizPageTestYourSettings.page);
  EXPECT_EQ(currentDeviceAlias, "MYROVIO");
  EXPECT_EQ(wizard->testCommandName(), "camera_up");

  // The test command, then "Camera_Down" only once the 2000 ms have passed.
  ASSERT_TRUE(serveUntil([&] { return hasBody("drive=11"); }));
  ASSERT_TRUE(serveUntil([&] {
    return wizard->statemDoRobotCommand_->activeStep() == wizard->stepUntestCommand_dorobotcmd_;
  }));
  (*clock_).advance(ROVIO_UNTEST_WAIT_MS - 1);
  hubtest::pumpMessagesUntil([] { return false; }, 200);
  EXPECT_FALSE(hasBody("drive=12")) << "before the 2000 ms";
  (*clock_).advance(1);
  ASSERT_TRUE(tested(wizard->wizPageTestYourSettings.page));
  EXPECT_EQ(wizard->wizPageTestYourSettings.page->CompletionStatus(), twiSuccess)
      << errorText(wizard->wizPageTestYourSettings);
  EXPECT_EQ(bodies(), (std::vector<std::string>{kCameraUp, kCameraDown}));

  // A partial report first: the report is asked again until it is complete.
  wiz()->clickNext();
  ASSERT_EQ(wiz()->ActivePage(), wizard->wizpageValidateSettings_.page);
  rovio.fault("partial-report fields=12 match=rev.cgi?Cmd=nav&action=1");
  const uint64_t beforeValidation = rovio.journal().size() + 1;
  ASSERT_TRUE(runStepPage(wizard->wizpageValidateSettings_));
  EXPECT_EQ(wizard->wizpageValidateSettings_.page->CompletionStatus(), twiSuccess)
      << errorText(wizard->wizpageValidateSettings_);
  EXPECT_EQ(bodies(beforeValidation), (std::vector<std::string>{kReport, kReport}));
  EXPECT_EQ(wizard->statusRequestCount(), 2);
  // Privilege 0 and no home position: on to the home-location page.
  ASSERT_TRUE(serveUntil([&] { return wiz()->ActivePage() == wizard->wizPageSaveHomeLocation_.page; }));

  const uint64_t beforeSave = rovio.journal().size() + 1;
  EXPECT_EQ(wizard->wizPageSaveHomeLocation_.subPages->cmdStartTest->Caption(), "Save Home Location");
  ASSERT_TRUE(runStepPage(wizard->wizPageSaveHomeLocation_));
  EXPECT_EQ(wizard->wizPageSaveHomeLocation_.page->CompletionStatus(), twiSuccess)
      << errorText(wizard->wizPageSaveHomeLocation_);
  EXPECT_EQ(bodies(beforeSave), (std::vector<std::string>{kReport, kSaveHome, kReport}));
  EXPECT_EQ(wizard->statusRequestCount(), 4) << "the count keeps rising across runs";
  EXPECT_NE(rovio.report().find("flags=0001"), std::string::npos);

  wiz()->clickNext();
  ASSERT_EQ(wiz()->ActivePage(), wizard->wizpageSuccess);
  wiz()->clickFinish();
  EXPECT_TRUE(isWizardFormCompleted(wizard));

  // The row holds the typed address and port, the login in its enciphered form only.
  ASSERT_TRUE(frmD->jvdsetDeviceConfig->FindByCsvKeyValues({"MYROVIO"}, false));
  TJvCsvDataSetExtended* t = frmD->jvdsetDeviceConfig;
  EXPECT_EQ(t->RecordCount(), 1);
  EXPECT_EQ(t->FieldByName("IP_ADDRESS")->AsString(), "127.0.0.1");
  EXPECT_EQ(t->FieldByName("PORT_NUMBER")->AsInteger(), int(rovio.httpPort()));
  const std::string stored = t->FieldByName("PASSWORD")->AsString();
  EXPECT_EQ(stored, TDatasetManagerForm::encipherStoredPassword(kWizardPassword));
  EXPECT_EQ(TDatasetManagerForm::decipherStoredPassword(stored), kWizardPassword);
  EXPECT_EQ(TDatasetManagerForm::decipherStoredPassword(t->FieldByName("USER_NAME")->AsString()),
            "admin");
  const std::string file =
      loadStringFromFile(robotDataPath(jobtables::kRovio) + "csv/device-config.csv");
  EXPECT_NE(file.find("MYROVIO,127.0.0.1,"), std::string::npos) << file;
  EXPECT_EQ(file.find(kWizardPassword), std::string::npos) << file;
  EXPECT_TRUE(appErrors.empty());
}

// The robot's refusal of the test command shows its own tab; a wrong password is the robot's
// own 401.
TEST_F(RovioWizardTest, ARefusedTestCommandShowsTheTabOfItsStatus) {
  struct Case {
    int code;  // 0: the wrong password
    const char* tab;
  };
  const Case cases[] = {{401, "tab401"}, {404, "tab404"}, {407, "tab407"}, {0, "tab401"}};
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab + std::string(" ") + std::to_string(c.code));
    if (first) {
      toTestPage(c.code ? kWizardPassword : "wrong");
      first = false;
    } else {
      wiz()->clickBack();
      ASSERT_EQ(wiz()->ActivePage(), wizard->wizPageEditConfiguration);
      fillEditor(c.code ? kWizardPassword : "wrong");
      wiz()->clickNext();
      ASSERT_EQ(wiz()->ActivePage(), wizard->wizPageTestYourSettings.page);
    }
    if (c.code) rovio.fault("status code=" + std::to_string(c.code) + " match=rev.cgi?" + kCameraUp);
    ASSERT_TRUE(tested(wizard->wizPageTestYourSettings.page));
    EXPECT_EQ(wizard->wizPageTestYourSettings.page->CompletionStatus(), twiFailure);
    EXPECT_EQ(wizard->customTabToSelect(), c.tab);
    EXPECT_EQ(shownTab(wizard->wizPageTestYourSettings), c.tab);
    EXPECT_FALSE(hasBody("drive=12")) << "no untest after a refused test";
    ASSERT_TRUE(serveUntil([&] { return !wizard->statemDoRobotCommand_->isBusy(); }));
  }
  for (const char* tab : ROVIO_TEST_CUSTOM_TABS)
    EXPECT_TRUE(wizard->wizPageTestYourSettings.subPages->findCustomTab(tab)) << tab;
}

TEST_F(RovioWizardTest, ALoginThatIsNoAdministratorsGoesBackToTheConfigurationPage) {
  rovio.setReport("privilege=6");
  toTestPage();
  ASSERT_TRUE(passTestPage());
  wiz()->clickNext();
  {
    vcl::ScopedDialogScript dialogs;
    dialogs.expect("Administrator Privileges Required")
        .withText(
            "The Rovio account you are currently logged in as does not have administrator "
            "privileges.\r\nPlease use the login details for the administrator account to "
            "complete this wizard.\r\nSending you back the login details entry step now.")
        .answer(mrOk);
    ASSERT_TRUE(runStepPage(wizard->wizpageValidateSettings_));
  }
  ASSERT_TRUE(serveUntil([&] { return wiz()->ActivePage() == wizard->wizPageEditConfiguration; }));
}

TEST_F(RovioWizardTest, ARobotWithItsHomeSetSkipsToTheSuccessPage) {
  toTestPage();
  ASSERT_TRUE(passTestPage());
  wiz()->clickNext();
  ASSERT_TRUE(runStepPage(wizard->wizpageValidateSettings_));
  ASSERT_TRUE(serveUntil([&] { return wiz()->ActivePage() == wizard->wizpageSuccess; }));
  EXPECT_FALSE(hasBody("action=14"));
}

// The home page on a robot that is not docked fails without details, and saves nothing.
TEST_F(RovioWizardTest, ARobotThatIsNotDockedFailsTheHomePage) {
  for (const char* charging : {"0", "30"}) {
    SCOPED_TRACE(charging);
    rovio.setReport(std::string("flags=0000 charging=") + charging);
    wizard->wizPageSaveHomeLocation_.page->SetCompletionStatus(twiNone);
    useStandinDevice(wizard->wizPageSaveHomeLocation_.page);
    ASSERT_TRUE(runStepPage(wizard->wizPageSaveHomeLocation_));
    EXPECT_EQ(wizard->wizPageSaveHomeLocation_.page->CompletionStatus(), twiFailure);
    EXPECT_EQ(errorText(wizard->wizPageSaveHomeLocation_), "");
    ASSERT_TRUE(serveUntil([&] { return !wizard->statemSaveHomeLocation_->isBusy(); }));
  }
  EXPECT_FALSE(hasBody("action=14"));
}

// A save that the fresh report does not show fails the step with the prepared text.
TEST_F(RovioWizardTest, ASaveTheFreshReportDoesNotShowFailsWithThePreparedText) {
  rovio.setReport("flags=0000 charging=72");
  const int held = rovio.fault("hold match=rev.cgi?" + kSaveHome);
  useStandinDevice(wizard->wizPageSaveHomeLocation_.page);
  wizard->wizPageSaveHomeLocation_.subPages->cmdStartTest->Click();
  ASSERT_TRUE(heldAtRobot(held));
  // The robot took the save but forgets it before the next report.
  rovio.setReport("flags=0000");
  rovio.release(held);
  ASSERT_TRUE(tested(wizard->wizPageSaveHomeLocation_.page));
  EXPECT_EQ(wizard->wizPageSaveHomeLocation_.page->CompletionStatus(), twiFailure);
  EXPECT_NE(errorText(wizard->wizPageSaveHomeLocation_)
                .find("The home location save attempt failed.  Response code returned by "
                      "Rovio(0), details: CGI command successful."),
            std::string::npos)
      << errorText(wizard->wizPageSaveHomeLocation_);
  EXPECT_EQ(count(bodies(), kReport), 2);
}

TEST(RovioWizardTexts, TheHomeSaveTextNamesTheCodeAndItsDescriptionOrRefusal) {
  const std::string start =
      "The home location save attempt failed.  Response code returned by Rovio(";
  struct Case {
    int code;
    std::string text;
  };
  const Case cases[] = {
      {0, start + "0), details: CGI command successful."},
      {5, start + "5), details: No NS signal available."},
      {4, start + "4), details: (rovioErrorCodeToDescription) Invalid Rovio response code:4."},
      {24, start + "24), details: (rovioErrorCodeToDescription) Invalid Rovio response code:24."},
      {-1, start + "-1), details: (rovioErrorCodeToDescription) Invalid Rovio response code:-1."},
  };
  for (const Case& c : cases) EXPECT_EQ(TfrmWizardRovioConfiguration::homeSaveFailedText(c.code), c.text);
}

// A second report run starts from nothing: fields of the first run do not complete it.
TEST_F(RovioWizardTest, ASecondReportRunDoesNotSeeTheFirstRunsFields) {
  toTestPage();
  ASSERT_TRUE(passTestPage());
  wiz()->clickNext();
  rovio.setReport("flags=0000");
  ASSERT_TRUE(runStepPage(wizard->wizpageValidateSettings_));
  ASSERT_EQ(wizard->wizpageValidateSettings_.page->CompletionStatus(), twiSuccess);
  ASSERT_TRUE(wizard->mergedRovioReport());
  ASSERT_TRUE(serveUntil([&] { return wiz()->ActivePage() == wizard->wizPageSaveHomeLocation_.page; }));

  rovio.fault("partial-report fields=12 count=always match=rev.cgi?Cmd=nav&action=1");
  const uint64_t since = rovio.journal().size() + 1;
  rovio.setReport("charging=80");
  wizard->wizPageSaveHomeLocation_.subPages->cmdStartTest->Click();
  ASSERT_TRUE(serveUntil([&] { return count(bodies(since), kReport) >= 3; }));
  EXPECT_EQ(wizard->wizPageSaveHomeLocation_.page->CompletionStatus(), twiTesting)
      << "the partial reports never complete the fresh report";
  EXPECT_FALSE(rovioReportHasItsFirmwaresFields(*wizard->mergedRovioReport()));
  EXPECT_FALSE(hasBody("action=14"));
  // The page's 15 s countdown ends the test.
  (*clock_).advance(16000);
  ASSERT_TRUE(tested(wizard->wizPageSaveHomeLocation_.page));
  EXPECT_EQ(wizard->wizPageSaveHomeLocation_.page->CompletionStatus(), twiTimeout);
  // The report machine goes on asking after the page's end; the wizard freed at the test's end
  // ends its run.
  EXPECT_TRUE(wizard->statemGetFullRovioReport_->isBusy());
}

// The wizard freed at the program's shut-down while one of its machines waits for the robot's
// answer ends every run it has: no request step of its machines stays in the request table or with the main form's
// request result manager, and the answer that comes afterwards reaches nothing of it.
TEST_F(RovioWizardTest, FreeingTheWizardMidStepEndsEveryRunningMachine) {
  struct Case {
    const char* what;
    std::function<void()> start;
  };
  const Case cases[] = {
      {"the validation and its report child",
       [&] {
         useStandinDevice(wizard->wizpageValidateSettings_.page);
         wizard->wizpageValidateSettings_.subPages->cmdStartTest->Click();
       }},
      {"the full report alone",
       [&] {
         useStandinDevice();
         TExtendedResourceID local;
         getLocalExtendedResourceID(local);
         wizard->statemGetFullRovioReport_->executeRegular(
             IPtr<IManageRequestSteps>(frame->frameRequestResultManager1), local, false);
       }},
      {"the home save and its report child",
       [&] {
         rovio.setReport("charging=80 flags=0000");
         useStandinDevice(wizard->wizPageSaveHomeLocation_.page);
         wizard->wizPageSaveHomeLocation_.subPages->cmdStartTest->Click();
       }},
      // Last: the configuration page stores a record of its own.
      {"the test command", [&] { toTestPage(); }},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!first) makeWizard();
    first = false;
    const int held = rovio.fault("hold match=rev.cgi count=1");
    c.start();
    ASSERT_TRUE(heldAtRobot(held));
    std::vector<std::string> running;
    for (TVSI_StateMachine* m :
         {wizard->statemDoRobotCommand_, wizard->statemValidateSettings_,
          wizard->statemGetFullRovioReport_, wizard->statemSaveHomeLocation_})
      if (m->isBusy()) running.push_back(m->getCurrentRequestID());
    ASSERT_FALSE(running.empty());
    // The program's shut-down tells every component first (the machines drop their state),
    // then frees the forms.
    for (TVSI_StateMachine* m :
         {wizard->statemDoRobotCommand_, wizard->statemValidateSettings_,
          wizard->statemGetFullRovioReport_, wizard->statemSaveHomeLocation_})
      m->notifyShutdown();
    delete wizard;
    wizard = nullptr;
    for (const std::string& id : running) {
      IPtr<IRequestStep> step;
      getGlobalRequestTable()->find(id, step);
      EXPECT_FALSE(step) << id << " is still in the request table";
    }
    // The robot's answer comes now: the send-commands frame finishes its job, and the request
    // step it answers is gone.
    EXPECT_EQ(rovio.release(held), 1);
    ASSERT_TRUE(serveUntil([&] {
      return !frame->statemRovioSendCmds_->isBusy() && !frame->BgRovioSendCommands_indy1->isBusy();
    }));
    hubtest::pumpUntilIdle();
  }
}

// The full-report machine gives up after its 30 s while the reports stay partial.
TEST_F(RovioWizardTest, TheReportMachineEndsAfterItsThirtySeconds) {
  useStandinDevice();
  rovio.fault("partial-report fields=5 count=always match=rev.cgi?Cmd=nav&action=1");
  TVSI_StateMachine* m = wizard->statemGetFullRovioReport_;
  bool failed = false, timedOut = false;
  std::string message;
  m->vsi_OnCompleted = [&](TObject*, bool error, TStateMachineStepStatus, const IPtr<IPostMessageUserData>&,
                           const IPtr<IErrorObject>& e) {
    failed = error;
    timedOut = e && e->isTimeOut();
    if (e) e->getErrorMessage(message);
  };
  TExtendedResourceID local;
  getLocalExtendedResourceID(local);
  // Each report is held at the robot while a second passes, so that time moves only between
  // the robot's answers (a report hung longer than its job's 15 s fails on its own).
  int held = rovio.fault("hold match=rev.cgi?" + kReport);
  m->executeRegular(IPtr<IManageRequestSteps>(frame->frameRequestResultManager1), local, false);
  // The run's one-second ticks count its 30 s down; the tick after them ends it.
  for (int second = 1; second <= 31 && m->isBusy(); ++second) {
    SCOPED_TRACE(second);
    ASSERT_TRUE(heldAtRobot(held));
    (*clock_).advance(1000);
    if (second == 30) {
      EXPECT_TRUE(m->isBusy());
      EXPECT_FALSE(failed);
    }
    const int next = rovio.fault("hold match=rev.cgi?" + kReport);
    rovio.release(held);
    held = next;
  }
  ASSERT_TRUE(serveUntil([&] { return !m->isBusy(); }));
  EXPECT_GE(count(bodies(), kReport), 31);
  EXPECT_TRUE(failed);
  EXPECT_TRUE(timedOut);
  EXPECT_NE(message.find("OVERALL time out"), std::string::npos) << message;
}

// Pipe messages the request result manager addresses to the wizard: its own extended resource
// ID only; a job result for the test page fails it on the tab of the job's status.
TEST_F(RovioWizardTest, APipeMessageForTheWizardIsCheckedAndAJobResultEndsTheTestPage) {
  const std::string m = "(TfrmWizardRovioConfiguration.";
  TExtendedResourceID ours = wizard->extendedResourceID(), other = ours;
  other.resourceID = "{SOMEONE-ELSE}";
  EXPECT_TRUE(wizard->hasConnectionForResourceID(ours));
  EXPECT_EQ(raisedMessage([&] { wizard->hasConnectionForResourceID(other); }),
            m + "isMember) The extended resource ID given does not match ours (local mode).");
  EXPECT_EQ(raisedMessage([&] { wizard->sendPipeMessageToRemoteClient(other, "x"); }),
            m + "sendPipeMessageToRemoteClient) Received a pipe message with an extended "
                "resource ID that does not match ours.");
  EXPECT_EQ(raisedMessage([&] { wizard->sendPipeMessageToRemoteClient(ours, "too short"); }),
            m + "sendPipeMessageToRemoteClient) Unable to retrieve the pipe message's header "
                "fields.");
  EXPECT_EQ(raisedMessage([&] { wizard->sendErrorToRemoteClient("too short", "", ours, false); }),
            m + "sendErrorToRemoteClient) Unable to retrieve the pipe message's header fields.");
  EXPECT_EQ(raisedMessage([&] { wizard->ccjCompleted(nullptr); }),
            m + "ccjCompleted) The custom command job object received was unassigned.");
  EXPECT_EQ(raisedMessage([&] {
              wizard->ccjCompleted(IPtr<ICustomCommandJob>(new TCustomCommandJob_pyscript(false, false, "m", "")));
            }),
            m + "ccjCompleted) The custom command job object received was not an HTTP job.");

  // The test page waits for the robot (its test command held there) when the result comes.
  const int held = rovio.fault("hold match=rev.cgi?" + kCameraUp);
  toTestPage();
  ASSERT_TRUE(heldAtRobot(held));
  IPtr<TCustomCommandJob_http> job(
      new TCustomCommandJob_http(false, false, "127.0.0.1/rev.cgi", mhrtPost, "", ""));
  job->setResponseStatusCode(404);
  job->setResponseErrorOccurred(true);
  job->setResponseErrorMessage("HTTP Status Code: 404 -> not found");
  IPtr<IPipeMessageHeaderHelper> header(new TPipeMessageHeaderHelper(true, 10, false));
  header->setPipeMessageID("DATA_LINK_REQUEST");
  header->setPipeRequestType("CUSTOM_COMMAND_JOB_REQUEST");
  header->setPipeRequestID("{REQ-1}");
  job->setReturnHeaderFields(header);
  job->setReturnToSender(IPtr<ITinySocketEasyInterface>(new rovtest::TRecordingReturnToSender()));
  EXPECT_TRUE(wizard->sendPipeMessageToRemoteClient(
      ours, encodePipeMessage_customCommandJobResult(wizard->cipher(), IPtr<ICustomCommandJob>(job))));
  EXPECT_EQ(wizard->wizPageTestYourSettings.page->CompletionStatus(), twiFailure);
  EXPECT_EQ(shownTab(wizard->wizPageTestYourSettings), "tab404");
  EXPECT_NE(errorText(wizard->wizPageTestYourSettings).find("HTTP Status Code: 404 -> not found"),
            std::string::npos);
  // The run goes on (the test command is undone after its 2000 ms) without touching the page.
  rovio.release(held);
  ASSERT_TRUE(serveUntil([&] {
    return wizard->statemDoRobotCommand_->activeStep() == wizard->stepUntestCommand_dorobotcmd_;
  }));
  (*clock_).advance(ROVIO_UNTEST_WAIT_MS);
  ASSERT_TRUE(serveUntil([&] { return !wizard->statemDoRobotCommand_->isBusy(); }));
  EXPECT_TRUE(hasBody("drive=12"));
  EXPECT_EQ(wizard->wizPageTestYourSettings.page->CompletionStatus(), twiFailure)
      << "the robot's later answer changes nothing";
}

TEST_F(RovioWizardTest, AnEmptyFieldIsWarnedOnceAndThePageStays) {
  openConfigurationPage();
  fillEditor();
  editor()->txtUserName->SetText("  ");
  {
    vcl::ScopedDialogScript dialogs;
    dialogs.expect("Warning").withText(DEVICE_CONFIG_FIELDS_WARNING).answer(mrOk);
    wiz()->clickNext();
    EXPECT_EQ(dialogs.shown().size(), 1u);
  }
  EXPECT_EQ(wiz()->ActivePage(), wizard->wizPageEditConfiguration);
  EXPECT_FALSE(frmD->jvdsetDeviceConfig->FindByCsvKeyValues({"MYROVIO"}, false));
}

// The editor loads the stored record: the login deciphered, a stored address that is not four
// numbers refused.
TEST_F(RovioWizardTest, TheEditorLoadsTheStoredRecordAndRefusesABadAddress) {
  openConfigurationPage();
  EXPECT_EQ(editor()->txtDeviceAlias->GetText(), "ROVIO1");
  EXPECT_EQ(editor()->ipAddressText(), "127.0.0.1");
  EXPECT_EQ(editor()->lblIPAddressView->Caption(), "127.0.0.1");
  EXPECT_EQ(editor()->txtPortNumber->GetText(), "8080");
  EXPECT_EQ(editor()->txtUserName->GetText(), jobtables::kDeviceUser);
  EXPECT_EQ(editor()->txtPassword->GetText(), jobtables::kDevicePassword);
  TJvCsvDataSetExtended* device = frmD->jvdsetDeviceConfig;
  device->First();
  device->beginEdit();
  device->FieldByName("IP_ADDRESS")->SetAsString("127.0.0");
  device->Post();
  EXPECT_EQ(raisedMessage([&] { editor()->updateConfigurationFields(); }),
            "(ipAddressStringToArray) Invalid IP address\r\n --> 127.0.0");
}

}  // namespace
