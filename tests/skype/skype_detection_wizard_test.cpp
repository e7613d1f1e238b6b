// The Skype detection wizard in the "Wizards" window against the client stand-in, which the
// wizard itself starts as Skype-4/Skype-4.exe beside the program: the account's command line,
// the close-first page, waiting for the user's authorization, a refusal with the manual
// authorization wizard or the user's cancel. The stand-in runs on the real clock; the wizard's
// countdown on the virtual one moves a second only once what the step waits for has happened.
#include "skype/skype_detection_wizards.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/real_time.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/command_line_args.h"
#include "plat/files.h"
#include "shellkit/wizard_assistant.h"
#include "shellkit/wizard_button_icons.h"
#include "skype/skype_client_finder.h"
#include "skype/support/detection_wizard_set.h"
#include "skype/support/standin_link_fixture.h"
#include "skype/wizard_set_form.h"
#include "vcl/application.h"
#include "vcl/support/scoped_dialog_script.h"

namespace skypetest {
namespace {

constexpr const char* kRobot = "robotacct";

// The control channel of a stand-in this test did not start itself.
class TStartedElsewhere : public hubtest::StandinProcess {
 public:
  bool connect(int port) { return connectControl(port); }
};

class SkypeDetectionWizardTest : public StandinLinkTest, protected DetectionWizardSet {
 protected:
  void SetUp() override {
    StandinLinkTest::SetUp();
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    ASSERT_TRUE(installWizardButtonIcons());
    quickSaveIniVar("SKYPE_SECTION", "SKYPE_NAME_FOR_HUBRION", kRobot);
  }
  void TearDown() override {
    // The client the wizard started goes with the test (its own process, not the harness's).
    close();
    ::unsetenv("SKYPE_STANDIN_OPTIONS");
    StandinLinkTest::TearDown();
  }

  // The wizards in their set, the set shown on the detection wizard, as the server's first run.
  void showDetection(const std::string& standinOptions) {
    ::setenv("SKYPE_STANDIN_OPTIONS", standinOptions.c_str(), 1);
    makeManager();
    show();
    ASSERT_TRUE(waitFor([&] { return detection->wizSkypeDetection->isInitialized(); }));
  }
  TJvWizardExtended* wiz() const { return detection->wizSkypeDetection; }
  // Waits in real time for what the active step waits for, then lets its countdown tick once.
  // The wait is for the event: its bound is far beyond what a loaded machine needs.
  bool tickOnce(const std::function<bool()>& happened) {
    if (!waitFor(happened, 60000)) return false;
    (*time_)->advance(1000);
    return true;
  }
  int portOf(const std::string& account) const {
    std::ifstream in(desktop_ + "/skype-standin-" + account + ".port");
    int port = 0;
    in >> port;
    return port;
  }
  // Next through the welcome and close-first pages, then the launch step until its client is up.
  void launchTheClient() {
    wiz()->clickNext();
    ASSERT_EQ(wiz()->ActivePage(), detection->wizPageCloseSkypeFirst_);
    wiz()->clickNext();
    ASSERT_EQ(wiz()->ActivePage(), detection->wizpageLaunchSkype4_.page);
    ASSERT_TRUE(tickOnce([] { return findSkypeWindowByUnicodeClass() != 0; }));
    ASSERT_EQ(detection->wizpageLaunchSkype4_.page->CompletionStatus(), twiSuccess);
    ASSERT_EQ(wiz()->ActivePage(), detection->wizPageDetectingSkype.page);
  }
  uint8_t attach() const { return manager_->getAttachState(); }
  // The discovers the comm manager sent (the step's own, and one more when the client's
  // announcement of its API came first), and those the client has answered so far.
  size_t discoversSent() const {
    size_t n = 0;
    for (const std::string& text : recorder_->resultTexts())
      n += text.find("initiateSkype(succeeded)") != std::string::npos;
    return n;
  }
  size_t discoversAnswered() {
    size_t n = 0;
    for (const std::string& line : control.journal())
      n += line.find(" in program:") != std::string::npos && line.ends_with(" DISCOVER");
    return n;
  }

  TStartedElsewhere control;
};

TEST(SkypeDetectionLaunchLine, TheSwitchWinsOverTheIniNameAndNoNameGivesNoCommandLine) {
  ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
  {
  TfrmWizardSkypeDetection server(nullptr, {"SKYPE_NAME_FOR_HUBRION", true});
  TfrmWizardSkypeDetection client(nullptr, {"SKYPE_NAME_FOR_REMLINK", false});
  EXPECT_EQ(server.launchCommandLine(), "");
  quickSaveIniVar("SKYPE_SECTION", "SKYPE_NAME_FOR_HUBRION", "robot.one");
  quickSaveIniVar("SKYPE_SECTION", "SKYPE_NAME_FOR_REMLINK", "remote.one");
  EXPECT_EQ(server.launchCommandLine(), "/username:robot.one");
  EXPECT_EQ(client.launchCommandLine(), "/username:remote.one");
  setCommandLineArgumentsOverride(std::vector<std::string>{"skypeInstance=robot.two"});
  EXPECT_EQ(server.launchCommandLine(), "/username:robot.two");
  EXPECT_EQ(client.launchCommandLine(), "/username:remote.one");  // the client knows no switch
  setCommandLineArgumentsOverride(std::nullopt);
  EXPECT_NE(server.skype4ProgramFile().find("Skype-4\\Skype-4.exe"), std::string::npos);
  }
  vcl::resetApplication();
}

TEST_F(SkypeDetectionWizardTest, StartsTheAccountsClientAndWaitsForTheUsersAuthorization) {
  showDetection("--auth=pending --pending-ms=100000");
  ASSERT_EQ(set->pagWizardSet->ActivePage(), set->tabSkypeDetection);
  launchTheClient();
  EXPECT_EQ(detection->prcSkype->ApplicationName(), detection->skype4ProgramFile());
  EXPECT_EQ(detection->prcSkype->CommandLine(), std::string("/username:") + kRobot);
  EXPECT_GT(portOf(kRobot), 0);  // the stand-in runs under the robot's account

  ASSERT_TRUE(tickOnce([&] { return attach() > SKYPE_ATTACH_STATE_API_NOT_AVAILABLE; }));
  EXPECT_EQ(detection->wizPageDetectingSkype.page->CompletionStatus(), twiSuccess);
  ASSERT_EQ(wiz()->ActivePage(), detection->wizPageWaitingForAuthorization.page);
  (*time_)->advance(5000);  // pending: the step waits
  EXPECT_EQ(detection->wizPageWaitingForAuthorization.page->CompletionStatus(), twiTesting);
  // The user allows the program only once the client shows it as waiting: every discover the
  // program sent answered as pending, the deferred one of the client's announcement (sent in
  // those five seconds) among them. An authorization before one of them reached the client
  // would leave the program waiting again.
  ASSERT_TRUE(control.connect(portOf(kRobot)));
  ASSERT_TRUE(waitFor(
      [&] {
        return attach() == SKYPE_ATTACH_STATE_PENDING_AUTHORIZATION &&
               discoversAnswered() == discoversSent();
      },
      60000));
  EXPECT_EQ(control.command("AUTHORIZE").substr(0, 2), "OK");
  ASSERT_TRUE(tickOnce([&] { return attach() == SKYPE_ATTACH_STATE_ATTACHED; }));
  EXPECT_EQ(detection->wizPageWaitingForAuthorization.page->CompletionStatus(), twiSuccess);
  EXPECT_EQ(wiz()->ActivePage(), detection->wizpageValidateSkypeEnv.page);
}

TEST_F(SkypeDetectionWizardTest, ARunningClientBlocksTheCloseFirstPageUnlessSkipped) {
  showDetection("--auth=auto");
  startStandin("someoneelse");
  ASSERT_TRUE(waitFor([] { return findSkypeWindowByUnicodeClass() != 0; }));
  wiz()->clickNext();
  {
    vcl::ScopedDialogScript dialogs;
    dialogs.expect("Skype Is Still Running")
        .withText("Skype is still running, please close it down first before proceeding.  If "
                  "necessary use the Task Manager to stop it.")
        .answer(mrOk);
    wiz()->clickNext();
  }
  EXPECT_EQ(wiz()->ActivePage(), detection->wizPageCloseSkypeFirst_);
  detection->chkSkipStep_closeskype->SetChecked(true);
  wiz()->clickNext();
  EXPECT_EQ(wiz()->ActivePage(), detection->wizpageLaunchSkype4_.page);
}

TEST_F(SkypeDetectionWizardTest, ARefusalAnsweredOKCallsTheManualAuthorizationWizard) {
  showDetection("--auth=refuse");
  launchTheClient();
  vcl::ScopedDialogScript dialogs;
  dialogs.expect("Warning")
      .withText("Skype refused to authorize us.  I will now launch the Skype Manual Authorization "
                "wizard to help you solve this problem.")
      .answer(mrOk);
  ASSERT_TRUE(tickOnce([&] { return attach() == SKYPE_ATTACH_STATE_REFUSED; }));
  EXPECT_EQ(detection->wizPageDetectingSkype.page->CompletionStatus(), twiCallWizard);
  EXPECT_EQ(set->pagWizardSet->ActivePage(), set->tabSkypeAuthorization);
  // The user reads the instructions and cancels: back to the detection wizard, no retry.
  ASSERT_TRUE(waitFor([&] { return manual->wizManualSkypeAuthorization->isInitialized(); }));
  manual->wizManualSkypeAuthorization->clickCancel();
  EXPECT_EQ(set->pagWizardSet->ActivePage(), set->tabSkypeDetection);
  EXPECT_EQ(detection->wizPageDetectingSkype.page->CompletionStatus(), twiCallWizard);
}

TEST_F(SkypeDetectionWizardTest, ARefusalAnsweredCancelIsTheUsersCancel) {
  showDetection("--auth=refuse");
  launchTheClient();
  vcl::ScopedDialogScript dialogs;
  dialogs.expect("Warning").textContains("Skype refused to authorize us.").answer(mrCancel);
  ASSERT_TRUE(tickOnce([&] { return attach() == SKYPE_ATTACH_STATE_REFUSED; }));
  EXPECT_EQ(detection->wizPageDetectingSkype.page->CompletionStatus(), twiUserCancelled);
  EXPECT_EQ(detection->wizPageDetectingSkype.subPages->pagMain->ActivePage(),
            detection->wizPageDetectingSkype.subPages->tabUserCancelled);
  EXPECT_EQ(set->pagWizardSet->ActivePage(), set->tabSkypeDetection);
}

}  // namespace
}  // namespace skypetest
