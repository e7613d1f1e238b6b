// The Skype account configuration wizard in the "Wizards" window against two client stand-ins,
// the robot's account and the remote user's, each its own process: the wizard starts the
// remote account's client, which asks the robot's account for contact (the robot's account,
// signed in on the same desktop, accepts); then, once the remote client is closed, the robot's
// account's client, which authorises the remote account, and the remote user is entered in the
// telepresence table as an administrator. The stand-ins run on the real clock; the wizard's
// countdown and machines on the virtual one move only once what a step waits for has happened.
#include "skype/skype_account_config_wizard.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/csv/dataset_manager_form.h"
#include "foundation/csv/global_dataset_manager.h"
#include "foundation/settings/app_settings.h"
#include "foundation/support/csv_header.h"
#include "common/raised.h"
#include "plat/files.h"
#include "shellkit/wizard_assistant.h"
#include "shellkit/wizard_button_icons.h"
#include "skype/skype_client_finder.h"
#include "skype/skype_detection_wizards.h"
#include "skype/support/call_frames_fixture.h"
#include "skype/wizard_set_form.h"
#include "vcl/application.h"
#include "vcl/support/scoped_dialog_script.h"

namespace skypetest {
namespace {

constexpr const char* kRobot = "robotacct";
constexpr const char* kRemote = "RemoteUser";

// The control channel of a stand-in this test did not start itself.
class TStartedElsewhere : public hubtest::StandinProcess {
 public:
  bool connect(int port) { return connectControl(port); }
};

bool anyLineHas(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

class SkypeAccountConfigWizardTest : public CallFramesTest {
 protected:
  void SetUp() override {
    CallFramesTest::SetUp();
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    ASSERT_TRUE(installWizardButtonIcons());
    ASSERT_TRUE(foundationtest::writeCatalogueTables({}));
    frmD = new TfrmD(nullptr);
    frmD->initializeDatasets();
  }
  void TearDown() override {
    // The clients the wizard started go with the test (their own processes).
    if (wizard)
      for (TJvCreateProcess* p :
           {wizard->JvCreateProcess_remoteacct_, wizard->JvCreateProcess_rovioacct_})
        if (p->ProcessID()) ::kill(pid_t(p->ProcessID()), SIGKILL);
    setWizardSetForm(nullptr);
    delete set;
    delete wizard;
    delete frmD;
    frmD = nullptr;
    ::unsetenv("SKYPE_STANDIN_OPTIONS");
    CallFramesTest::TearDown();
  }

  void showAccountWizard() {
    ::setenv("SKYPE_STANDIN_OPTIONS", "--auth=auto", 1);
    makeLinkedManager();
    set = new TfrmWizardSet1(nullptr);
    wizard = new TfrmWizardSkypeAccountConfig_(nullptr);
    set->linkEmbeddedForm(set->embedSkypeAccountConfiguration, wizard);
    setWizardSetForm(set);
    initializeAllWizards(wizard);
    showWizard(wizard, false);
    ASSERT_TRUE(waitFor([&] { return wiz()->isInitialized(); }));
  }
  TJvWizardExtended* wiz() const { return wizard->wizSkypeAccountConfig_; }
  int portOf(const std::string& account) const {
    std::ifstream in(desktop_ + "/skype-standin-" + account + ".port");
    int port = 0;
    in >> port;
    return port;
  }
  // Clicks the page's "Update Contact List" and lets the machine's steps tick until the page
  // has its result; the ticks move only while the run still waits for the client's API.
  void runTestPage(TWizardStepPage& step, TVSI_StateMachine* machine) {
    ASSERT_TRUE(waitFor([&] { return manager_->hasSkypeAPIWindow(); }));
    ASSERT_EQ(step.subPages->cmdStartTest->Caption(), "Update Contact List");
    step.subPages->cmdStartTest->Click();
    ASSERT_EQ(step.page->CompletionStatus(), twiTesting);
    const auto movedOn = [&] {
      return machine->activeStepIndex() > 0 || step.page->CompletionStatus() != twiTesting;
    };
    for (int i = 0; i < 3 && !movedOn(); ++i) {
      (*time_)->advance(1000);
      waitFor(movedOn, 2000);
    }
    ASSERT_TRUE(waitFor([&] { return step.page->CompletionStatus() != twiTesting; }));
  }
  // Closes the client of the account as its user would and waits until its window is gone.
  void closeClient(const std::string& account) {
    TStartedElsewhere c;
    ASSERT_TRUE(c.connect(portOf(account)));
    c.command("QUIT");
    ASSERT_TRUE(waitFor([] { return findSkypeMainWindow() == 0; }));
  }
  // The robot's account's client (started here, attached), the names stored, the wizard on its
  // authorising page, as a click on the page's node in the route map.
  void openAuthorizePage(const std::string& contactsText, hubtest::SkypeStandinProcess*& robot) {
    quickSaveIniVar("SKYPE_SECTION", "SKYPE_NAME_FOR_HUBRION", kRobot);
    quickSaveIniVar("SKYPE_SECTION", "SKYPE_NAME_FOR_REMLINK", kRemote);
    const std::string contacts = desktop_ + "/robot-contacts.txt";
    ASSERT_TRUE(plat::writeWholeFile(contacts, contactsText));
    showAccountWizard();
    robot = &startStandin(kRobot, {"--contacts=" + contacts});
    ASSERT_TRUE(attachTo(*robot));
    wizard->wizpageRunSkype_rovio_->SetCompletionStatus(twiSuccess);
    wiz()->SetActivePage(wizard->wizpageAddToSkypeContacts_.page);
    ASSERT_EQ(wiz()->ActivePage(), wizard->wizpageAddToSkypeContacts_.page);
  }
  // Waits (real time, running this process meanwhile) until the stand-in journalled the text.
  bool journalled(hubtest::StandinProcess& standin, const std::string& text) {
    return waitFor([&] { return anyLineHas(standin.journal(), text); });
  }
  void enterName(TEdit* edit, const std::string& name) {
    edit->SetText(name);
    wiz()->clickNext();
  }

  TfrmWizardSet1* set = nullptr;
  TfrmWizardSkypeAccountConfig_* wizard = nullptr;
};

TEST_F(SkypeAccountConfigWizardTest, BothAccountsMeetAndTheRemoteUserBecomesAnAdministrator) {
  showAccountWizard();
  EXPECT_TRUE(manager_->isAnySkypeInstanceAccepted()) << "while the wizard is in the set";
  ASSERT_EQ(set->pagWizardSet->ActivePage(), set->TabSheet1);
  wiz()->clickNext();
  ASSERT_EQ(wiz()->ActivePage(), wizard->wizPageCloseSkypeFirst_);
  wiz()->clickNext();
  ASSERT_EQ(wiz()->ActivePage(), wizard->wizpageSkypeAccountForRovio_);
  {
    vcl::ScopedDialogScript dialogs;
    dialogs.expect("Error")
        .withText("Please enter a Skype account name for use with Rovio.")
        .answer(mrOk);
    enterName(wizard->txtEnterSkypeName_rovio_, "   ");
  }
  ASSERT_EQ(wiz()->ActivePage(), wizard->wizpageSkypeAccountForRovio_);
  enterName(wizard->txtEnterSkypeName_rovio_, std::string(" ") + kRobot + " ");
  EXPECT_EQ(quickLoadIniVar("SKYPE_SECTION", "SKYPE_NAME_FOR_HUBRION", ""), kRobot);
  ASSERT_EQ(wiz()->ActivePage(), wizard->wizpageSkypeAccountRemote_);
  enterName(wizard->txtEnterSkypeName_remote_, kRemote);
  EXPECT_EQ(quickLoadIniVar("SKYPE_SECTION", "SKYPE_NAME_FOR_REMLINK", ""), kRemote);

  // The remote account's client, started by the wizard, without a leading blank.
  ASSERT_EQ(wiz()->ActivePage(), wizard->wizpageRunSkype_remote_);
  EXPECT_EQ(wizard->JvCreateProcess_remoteacct_->ApplicationName(), skype4ProgramPath());
  EXPECT_EQ(wizard->JvCreateProcess_remoteacct_->CommandLine(), std::string("/username:") + kRemote);
  ASSERT_TRUE(waitFor([] { return findSkypeWindowByUnicodeClass() != 0; }, 15000));
  ASSERT_TRUE(waitFor([&] { return manager_->hasSkypeAPIWindow(); }, 15000));
  // The robot's account signs in on the same desktop, to accept the request.
  hubtest::SkypeStandinProcess& robot = startStandin(kRobot, {"--contact-policy=auto"});
  wiz()->clickNext();
  ASSERT_EQ(wiz()->ActivePage(), wizard->wizpageAddRovioToRemoteContactList_.page);
  runTestPage(wizard->wizpageAddRovioToRemoteContactList_, wizard->statemUpdateRemoteContactList_);
  EXPECT_EQ(wizard->wizpageAddRovioToRemoteContactList_.page->CompletionStatus(), twiSuccess);

  TStartedElsewhere remote;
  ASSERT_TRUE(remote.connect(portOf(kRemote)));
  EXPECT_TRUE(anyLineHas(remote.journal(),
                         std::string("SET USER ") + kRobot +
                             " BUDDYSTATUS 2 Please approve the Skype account you set up for "
                             "your Rovio's use."));
  EXPECT_TRUE(journalled(remote, std::string("USER ") + kRobot + " BUDDYSTATUS 3"))
      << "the robot's account accepted";
  EXPECT_TRUE(journalled(robot, std::string("REQUEST")));

  // The remote client closed, the robot's account's own client, with its leading blank; the
  // account keeps its contacts from its earlier sign-in.
  robot.command("QUIT");
  closeClient(kRemote);
  const std::string contacts = desktop_ + "/robot-contacts.txt";
  ASSERT_TRUE(plat::writeWholeFile(contacts, std::string(kRemote) + ";;;3;true;false;;\n"));
  ::setenv("SKYPE_STANDIN_OPTIONS", ("--auth=auto --contacts=" + contacts).c_str(), 1);
  wiz()->clickNext();
  ASSERT_EQ(wiz()->ActivePage(), wizard->wizpageCloseSkype2_);
  wiz()->clickNext();
  ASSERT_EQ(wiz()->ActivePage(), wizard->wizpageRunSkype_rovio_);
  EXPECT_EQ(wizard->JvCreateProcess_rovioacct_->CommandLine(),
            std::string(" /username:") + kRobot);
  ASSERT_TRUE(waitFor([] { return findSkypeWindowByUnicodeClass() != 0; }, 15000));
  wiz()->clickNext();
  ASSERT_EQ(wiz()->ActivePage(), wizard->wizpageAddToSkypeContacts_.page);
  runTestPage(wizard->wizpageAddToSkypeContacts_, wizard->statemAuthorizeRemoteUser_);
  EXPECT_EQ(wizard->wizpageAddToSkypeContacts_.page->CompletionStatus(), twiSuccess);
  ASSERT_TRUE(wizard->contactsList());

  TStartedElsewhere robotClient;
  ASSERT_TRUE(robotClient.connect(portOf(kRobot)));
  EXPECT_TRUE(journalled(robotClient, std::string("USER ") + kRemote + " ISAUTHORIZED TRUE"));
  EXPECT_TRUE(frmD->isTelepresenceUser("remoteuser"));
  EXPECT_TRUE(frmD->isTelepresenceUserAdmin(kRemote));

  wiz()->clickNext();
  ASSERT_EQ(wiz()->ActivePage(), wizard->wizpageNoSkypeUpdates_);
  EXPECT_TRUE(journalled(robotClient, "OPEN OPTIONS advanced"));
  wiz()->clickNext();
  ASSERT_EQ(wiz()->ActivePage(), wizard->wizpageSuccess);
  EXPECT_TRUE(quickLoadIniVar_boolean("WIZARD_TRAITS",
                                      "frmWizardSkypeAccountConfig__successfullycompleted", false));
  wiz()->clickFinish();
  EXPECT_TRUE(isWizardFormCompleted(wizard));
  EXPECT_FALSE(manager_->isAnySkypeInstanceAccepted()) << "the wizard left the set";
}

// The authorising step against the robot's account alone, its contacts as the account keeps
// them: the remote name typed in another case than the contact's is found, a user already in
// the table is not added again, a remote name missing from the contacts fails the page.
struct AuthorizeCase {
  const char* name;
  const char* contacts;  // the robot account's contacts file
  bool alreadyAUser;     // "remoteuser" in the table before, not an administrator
  TWizIntPageCompletionStatus status;
  bool administrator;
};

void PrintTo(const AuthorizeCase& c, std::ostream* os) { *os << c.name; }

class SkypeAccountAuthorizeTest : public SkypeAccountConfigWizardTest,
                                  public ::testing::WithParamInterface<AuthorizeCase> {};

TEST_P(SkypeAccountAuthorizeTest, TheRobotAccountAuthorisesTheRemoteNameAsItsContactsHoldIt) {
  const AuthorizeCase& c = GetParam();
  if (c.alreadyAUser) frmD->addRemoteTelepresenceUser("remoteuser", false, false);
  hubtest::SkypeStandinProcess* started = nullptr;
  openAuthorizePage(c.contacts, started);
  ASSERT_TRUE(started);
  hubtest::SkypeStandinProcess& robot = *started;
  runTestPage(wizard->wizpageAddToSkypeContacts_, wizard->statemAuthorizeRemoteUser_);
  EXPECT_EQ(wizard->wizpageAddToSkypeContacts_.page->CompletionStatus(), c.status);
  TDynamicStringArray users;
  frmD->getTelepresenceUserNames(users);
  if (c.status == twiSuccess) {
    EXPECT_TRUE(journalled(robot, std::string("USER ") + kRemote + " ISAUTHORIZED TRUE"));
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0], "remoteuser");
    EXPECT_EQ(frmD->isTelepresenceUserAdmin("remoteuser"), c.administrator);
    return;
  }
  EXPECT_TRUE(robot.journal().size() > 0);
  EXPECT_FALSE(anyLineHas(robot.journal(), "ISAUTHORIZED true"));
  EXPECT_TRUE(users.empty());
  TframeWizardStepSubPages* frame = wizard->wizpageAddToSkypeContacts_.subPages;
  EXPECT_EQ(frame->pagMain->ActivePage(), frame->tabFailure);
  EXPECT_TRUE(frame->grpErrorBox->Visible());
  EXPECT_NE(frame->memoErrorDetails->GetText().find(
                TfrmWizardSkypeAccountConfig_::notFoundMessage(kRemote)),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Contacts, SkypeAccountAuthorizeTest,
    ::testing::Values(AuthorizeCase{"OtherCaseAdded", "remoteuser;;;3;true;false;;\n", false, twiSuccess, true},
                      AuthorizeCase{"AlreadyAUserNotAddedAgain", "remoteuser;;;3;true;false;;\n", true,
                                    twiSuccess, false},
                      AuthorizeCase{"NotAContact", "someoneelse;;;3;true;false;;\n", false, twiFailure,
                                    false}),
    [](const ::testing::TestParamInfo<AuthorizeCase>& info) { return info.param.name; });

TEST_F(SkypeAccountConfigWizardTest, ARunningClientBlocksTheClosePageUnlessSkippedAndIsForgotten) {
  showAccountWizard();
  hubtest::SkypeStandinProcess& robot = startStandin(kRobot);
  ASSERT_TRUE(attachTo(robot));
  wiz()->clickNext();
  {
    vcl::ScopedDialogScript dialogs;
    dialogs.expect("Skype Is Still Running")
        .withText("Skype is still running, please close it down first before proceeding.  If "
                  "necessary use the Task Manager to stop it.")
        .answer(mrOk);
    wiz()->clickNext();
  }
  EXPECT_EQ(wiz()->ActivePage(), wizard->wizPageCloseSkypeFirst_);
  EXPECT_TRUE(manager_->hasSkypeAPIWindow());
  wizard->chkSkipStep_closeskype->SetChecked(true);
  wiz()->clickNext();
  EXPECT_EQ(wiz()->ActivePage(), wizard->wizpageSkypeAccountForRovio_);
  EXPECT_FALSE(manager_->hasSkypeAPIWindow()) << "the next attach looks for the next client";
}

TEST_F(SkypeAccountConfigWizardTest, BackOntoTheRunPageStartsNoSecondClient) {
  quickSaveIniVar("SKYPE_SECTION", "SKYPE_NAME_FOR_HUBRION", kRobot);
  quickSaveIniVar("SKYPE_SECTION", "SKYPE_NAME_FOR_REMLINK", kRemote);
  showAccountWizard();
  for (int i = 0; i < 2; ++i) wiz()->clickNext();
  EXPECT_EQ(wizard->txtEnterSkypeName_rovio_->GetText(), kRobot) << "the stored name shown";
  for (int i = 0; i < 2; ++i) wiz()->clickNext();
  ASSERT_EQ(wiz()->ActivePage(), wizard->wizpageRunSkype_remote_);
  const DWORD first = wizard->JvCreateProcess_remoteacct_->ProcessID();
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(waitFor([] { return findSkypeWindowByUnicodeClass() != 0; }, 15000));
  wiz()->clickNext();
  wiz()->clickBack();
  ASSERT_EQ(wiz()->ActivePage(), wizard->wizpageRunSkype_remote_);
  wiz()->clickBack();
  wiz()->clickNext();
  ASSERT_EQ(wiz()->ActivePage(), wizard->wizpageRunSkype_remote_);
  EXPECT_EQ(wizard->JvCreateProcess_remoteacct_->ProcessID(), first)
      << "its starter still runs the first client";
}

TEST_F(SkypeAccountConfigWizardTest, AnAuthorisationNeverAnsweredTimesThePageOutAndAddsNoUser) {
  hubtest::SkypeStandinProcess* robot = nullptr;
  openAuthorizePage("remoteuser;;;3;true;false;;\n", robot);
  ASSERT_TRUE(robot);
  robot->fault("hold-reply match=SET%20USER");
  TWizardStepPage& step = wizard->wizpageAddToSkypeContacts_;
  step.subPages->cmdStartTest->Click();
  (*time_)->advance(1000);
  ASSERT_TRUE(journalled(*robot, std::string("SET USER ") + kRemote + " ISAUTHORIZED true"));
  for (int i = 0; i < 31 && step.page->CompletionStatus() == twiTesting; ++i)
    (*time_)->advance(1000);
  EXPECT_EQ(step.page->CompletionStatus(), twiTimeout);
  EXPECT_EQ(step.subPages->pagMain->ActivePage(), step.subPages->tabTimeout);
  TDynamicStringArray users;
  frmD->getTelepresenceUserNames(users);
  EXPECT_TRUE(users.empty());
  robot->release();
}

TEST(SkypeAccountNames, EmptyStoredNamesRaiseTheGettersTexts) {
  ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
  {
    TfrmWizardSkypeAccountConfig_ form(nullptr);
    quickSaveIniVar("SKYPE_SECTION", "SKYPE_NAME_FOR_REMLINK", "  ");
    EXPECT_EQ(raisedMessage([&] { form.getRemlinkSkypeName(); }),
              "(TfrmWizardSkypeAccountConfig_.getRemlinkSkypeName) The remote Skype name is empty.");
    EXPECT_EQ(raisedMessage([&] { form.getRovioSkypeName(); }),
              "(TfrmWizardSkypeAccountConfig_.getRovioSkypeName) The Skype name for Rovio's use is "
              "empty.");
    quickSaveIniVar("SKYPE_SECTION", "SKYPE_NAME_FOR_REMLINK", " Bob ");
    EXPECT_EQ(form.getRemlinkSkypeName(), "Bob");
  }
  vcl::resetApplication();
}

}  // namespace
}  // namespace skypetest
