// The contacts wizard ("Select Telepresence Server") in the "Wizards" window against the client
// stand-in of the program's account in its own process: its pages as designed, the retrieval
// step listing the account's authorized contacts (also none), a contact request the other
// account accepts or ignores (its contact policy), the 3-second limit when the client keeps its
// answer, a Retry after it, and a failed request shown on the step. The stand-in runs on the
// real clock; the step's countdown on the virtual one moves only once the client answered.
#include "skype/skype_contacts_list_wizard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/records/error_objects.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "shellkit/wizard_assistant.h"
#include "skype/support/contacts_wizard_fixture.h"
#include "skype/wizard_set_form.h"
#include "vcl/application.h"

namespace skypetest {
namespace {

bool journalHas(hubtest::StandinProcess& standin, const std::string& text) {
  for (const std::string& line : standin.journal())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

std::vector<std::string> listed(const TframeSkypeContactsList* frame) {
  std::vector<std::string> names;
  for (int i = 0; i < frame->getCount(); ++i)
    names.push_back(frame->lstSkypeContactsList->Items()->Get(i));
  return names;
}

class ContactsListWizardTest : public ContactsWizardTest {
 protected:
  void TearDown() override {
    setWizardSetForm(nullptr);
    delete set;
    delete wizard;
    CallFramesTest::TearDown();
  }

  // alice's client with these contacts (stand-in contact lines), the wizard shown in its set
  // on its welcome page, as the server's program shows it.
  void showWizard(const std::string& contactLines) {
    startAliceWithContacts(contactLines);
    set = new TfrmWizardSet1(nullptr);
    wizard = new TfrmWizardSkypeContactsList(nullptr);
    set->linkEmbeddedForm(set->embedSkypeContactsList, wizard);
    setWizardSetForm(set);
    initializeAllWizards(wizard);
    ::showWizard(wizard, false);
    ASSERT_TRUE(waitFor([&] { return wiz()->isInitialized(); }));
    ASSERT_EQ(set->pagWizardSet->ActivePage(), set->tabSkypeContactsList);
    ASSERT_EQ(wiz()->ActivePageIndex(), 0);
  }
  TJvWizardExtended* wiz() const { return wizard->wizSkypeContactsList; }
  TJvWizardInteriorPage* step() const { return wizard->wizpageGetSkypeContactsList.page; }
  // Next onto the retrieval step, which starts by itself, until its result.
  void retrieve() {
    const size_t before = contactRequestsReceived();
    wiz()->clickNext();
    ASSERT_EQ(wiz()->ActivePage(), step());
    ASSERT_EQ(step()->CompletionStatus(), twiTesting);
    tickOnceAnswered(wizard, before + 1);
  }

  void requestContactOf(const std::string& policy, bool accepted);

  TfrmWizardSet1* set = nullptr;
  TfrmWizardSkypeContactsList* wizard = nullptr;
};

TEST(ContactsListWizardForm, PagesTextsAndSettingsAsDesigned) {
  ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
  TfrmWizardSkypeContactsList form(nullptr);
  EXPECT_EQ(form.Caption(), "Select Telepresence Server");
  TJvWizardExtended* w = form.wizSkypeContactsList;
  EXPECT_TRUE(w->vsi_AutoSwitchPageOnSuccess);
  EXPECT_FALSE(w->vsi_AlwaysRequireSuccessBeforePageChange);
  EXPECT_FALSE(w->vsi_AutomaticMode);
  ASSERT_NE(form.routeMap, nullptr);
  const struct {
    TJvWizardCustomPage* page;
    const char* name;
    const char* title;
    const char* subtitle;
  } pages[] = {
      {form.wizpageWelcome, "wizpageWelcome", "Select Telepresence Server",
       "This Wizard will help you select one of your Skype contacts to use as a telepresence "
       "server for your remote connection"},
      {form.wizpageGetSkypeContactsList.page, "wizpageGetSkypeContactsList",
       "Retrieving Skype Contacts", "Subtitle"},
      {form.wizPageSelectContactFromList, "wizPageSelectContactFromList", "Select A Server",
       "Select one of the Skype contacts to connect to."},
  };
  ASSERT_EQ(w->PageCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w->Pages(i), pages[i].page);
    EXPECT_EQ(pages[i].page->Name(), pages[i].name);
    EXPECT_EQ(pages[i].page->Header().Title().Text(), pages[i].title);
    EXPECT_EQ(pages[i].page->Header().Subtitle().Text(), pages[i].subtitle);
  }
  TJvWizardInteriorPage* get = form.wizpageGetSkypeContactsList.page;
  EXPECT_TRUE(get->vsi_AutoStart);
  EXPECT_EQ(get->vsi_TimeoutSeconds, 3);
  EXPECT_FALSE(get->vsi_JumpToNextPageOnSuccess);
  EXPECT_FALSE(get->vsi_IsNonStandardInteriorPage);
  EXPECT_TRUE(form.wizPageSelectContactFromList->vsi_IsNonStandardInteriorPage);
  EXPECT_EQ(form.frameSkypeContactsList1->Parent(), form.wizPageSelectContactFromList);
  EXPECT_EQ(form.frameHelpWelcome->Parent(), form.wizpageWelcome);
  EXPECT_EQ(form.rqsGetSkypeContactsList->vsi_Description,
            "Get the currently logged in users authorized contacts list");
  EXPECT_EQ(form.rqsGetSkypeContactsList->vsi_TimeOutSecs, 0);
  EXPECT_EQ(form.rqsGetSkypeContactsList->vsi_WizardExtended, w);
  EXPECT_EQ(form.cmdGetSkype->Caption(), "Get Skype Now");
  EXPECT_EQ(form.cmdTechSupport->Caption(), "Tech Support Forum");
  EXPECT_EQ(form.cmdSearchForServers->Caption(), "Search For Servers");
}

TEST_F(ContactsListWizardTest, ListsTheAuthorizedContactsInOrderAndKnowsThemInAnyCase) {
  showWizard(
      "zed.server;Zed;Zed;3;true;false;;\n"
      "waiting.one;Waiting;Waiting;2;false;false;;\n"
      "Robot.Home;Robot;Robot;3;true;false;;at home, mostly\n");
  EXPECT_FALSE(wizard->cmdSearchForServers->Visible()) << "no search wizard to call here";
  retrieve();
  EXPECT_EQ(step()->CompletionStatus(), twiSuccess);
  EXPECT_EQ(wiz()->ActivePage(), wizard->wizPageSelectContactFromList) << "on to the list";
  // In the client's order (its contacts by name).
  EXPECT_EQ(listed(wizard->frameSkypeContactsList1),
            (std::vector<std::string>{"Robot.Home", "zed.server"}));
  EXPECT_TRUE(wizard->isContact("robot.home"));
  EXPECT_TRUE(wizard->isContact("ZED.SERVER"));
  EXPECT_FALSE(wizard->isContact("waiting.one")) << "not authorized yet";
  wizard->frameSkypeContactsList1->selectContactByIndex(1);
  EXPECT_EQ(wizard->frameSkypeContactsList1->getSelectedName(), "zed.server");
  // The person's choice made, Finish ends the set with OK and marks the wizard completed.
  EXPECT_FALSE(isWizardCompleted("frmWizardSkypeContactsList"));
  ASSERT_TRUE(wiz()->clickFinish());
  EXPECT_EQ(set->ModalResult(), mrOk);
  EXPECT_TRUE(isWizardCompleted("frmWizardSkypeContactsList"));
  wizard->releaseContactListResults();
  EXPECT_FALSE(wizard->contactsList());
  EXPECT_TRUE(wizard->isContact("Robot.Home")) << "the list stays on the page";
}

TEST_F(ContactsListWizardTest, AnAccountWithoutContactsGivesAnEmptyListAndSuccess) {
  showWizard("");
  retrieve();
  EXPECT_EQ(step()->CompletionStatus(), twiSuccess);
  EXPECT_TRUE(wizard->frameSkypeContactsList1->isEmpty());
  EXPECT_EQ(wiz()->ActivePage(), wizard->wizPageSelectContactFromList);
}

// The server's account asked for contact (as the remote server access wizard asks): whether it
// shows among the contacts is up to that account, its client's contact policy.
void ContactsListWizardTest::requestContactOf(const std::string& policy, bool accepted) {
  showWizard("old.friend;Old;Old;3;true;false;;\n");
  startStandin("robot.server", {"--contact-policy=" + policy});
  std::string sent;
  manager_->addSkypeUserToContactList("robot.server", "Remlink has added you as a Rovio server.",
                                      "", sent);
  // alice's client answers with the buddy status (running this process meanwhile).
  const std::string answer = std::string("USER robot.server BUDDYSTATUS ") + (accepted ? "3" : "2");
  ASSERT_TRUE(waitFor([&] { return journalHas(*alice_, answer); }));
  retrieve();
  EXPECT_EQ(step()->CompletionStatus(), twiSuccess);
  std::vector<std::string> expected{"old.friend"};
  if (accepted) expected.push_back("robot.server");
  EXPECT_EQ(listed(wizard->frameSkypeContactsList1), expected);
}

TEST_F(ContactsListWizardTest, AContactRequestTheOtherAccountAcceptsShows) {
  requestContactOf("auto", true);
}

TEST_F(ContactsListWizardTest, AContactRequestTheOtherAccountIgnoresDoesNotShow) {
  requestContactOf("never", false);
  EXPECT_FALSE(wizard->isContact("robot.server"));
}

TEST_F(ContactsListWizardTest, NoAnswerWithinThreeSecondsIsATimeoutAndRetryFetchesAgain) {
  showWizard("zed.server;Zed;Zed;3;true;false;;\n");
  alice_->fault("hold-reply match=GET%20AUTH_CONTACTS_PROFILES");
  wiz()->clickNext();
  ASSERT_EQ(step()->CompletionStatus(), twiTesting);
  ASSERT_TRUE(waitFor([&] { return contactRequestsReceived() == 1; }));
  // The countdown shows 3, 2, 1 and 0: the 3 seconds run out at its fourth tick.
  (*time_)->advance(3999);
  EXPECT_EQ(step()->CompletionStatus(), twiTesting);
  (*time_)->advance(1);
  EXPECT_EQ(step()->CompletionStatus(), twiTimeout);
  EXPECT_EQ(wiz()->ActivePage(), step());
  EXPECT_TRUE(wizard->frameSkypeContactsList1->isEmpty());

  alice_->command("CLEAR-FAULTS");
  ASSERT_TRUE(wiz()->clickRetry());
  ASSERT_EQ(step()->CompletionStatus(), twiTesting);
  tickOnceAnswered(wizard, 2);
  EXPECT_EQ(step()->CompletionStatus(), twiSuccess);
  EXPECT_EQ(listed(wizard->frameSkypeContactsList1), (std::vector<std::string>{"zed.server"}));
}

// The request failed by the request machinery (as a failure spreads along its chainlet) while
// the client keeps its answer: the failure shows on the step, and a Retry fetches again.
TEST_F(ContactsListWizardTest, AFailedRequestShowsItsErrorOnTheStepAndRetryFetchesAgain) {
  showWizard("zed.server;Zed;Zed;3;true;false;;\n");
  alice_->fault("hold-reply match=GET%20AUTH_CONTACTS_PROFILES");
  wiz()->clickNext();
  ASSERT_TRUE(waitFor([&] { return contactRequestsReceived() == 1; }));
  IPtr<IRequestStep2> running = wizard->rqsGetSkypeContactsList->getCurrentRequestStep();
  ASSERT_TRUE(running);
  running->triggerFailureNotification(
      IPtr<IErrorObject>(new TErrorObject("The Skype link went away.")));
  waitFor([] { return false; }, 200);
  (*time_)->advance(1000);
  EXPECT_EQ(step()->CompletionStatus(), twiFailure);
  const std::string details =
      wizard->wizpageGetSkypeContactsList.subPages->memoErrorDetails->Text();
  EXPECT_NE(details.find("The Skype link went away."), std::string::npos) << details;
  EXPECT_TRUE(wizard->wizpageGetSkypeContactsList.subPages->grpErrorBox->Visible());
  EXPECT_FALSE(wizard->contactsList());

  alice_->command("CLEAR-FAULTS");
  ASSERT_TRUE(wiz()->clickRetry());
  tickOnceAnswered(wizard, 2);
  EXPECT_EQ(step()->CompletionStatus(), twiSuccess);
  EXPECT_EQ(listed(wizard->frameSkypeContactsList1), (std::vector<std::string>{"zed.server"}));
}

}  // namespace
}  // namespace skypetest
