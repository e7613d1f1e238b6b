// The client's contact wizards in the "Wizards" window, as Remlink links them: the contacts
// wizard ("Select Telepresence Server") against the client stand-in of the user's account in its
// own process, and its "Search For Servers" button calling the "Search For New Servers" wizard in
// the set; back from a finished search the contacts are fetched again, back from a cancelled one
// the step keeps its status. The stand-in runs on the real clock; the step's countdown on the
// virtual one moves only once the client answered.
#include "client/skype_search_for_new_contacts_wizard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "shellkit/wizard_assistant.h"
#include "skype/skype_contacts_list_wizard.h"
#include "skype/support/contacts_wizard_fixture.h"
#include "skype/wizard_set_form.h"

namespace skypetest {
namespace {

TEST(SearchForNewContactsWizard, OneWelcomePageThatEndsTheWizard) {
  ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
  TfrmWizardSkypeSearchForNewContacts form(nullptr);
  EXPECT_EQ(form.Caption(), "Search For New Servers");
  ASSERT_EQ(form.JvWizard1->PageCount(), 1);
  EXPECT_EQ(form.JvWizard1->Pages(0), form.wizpageWelcome);
  EXPECT_EQ(form.wizpageWelcome->Header().Title().Text(), "Welcome");
  EXPECT_EQ(form.wizpageWelcome->Header().Subtitle().Text(), "Subtitle");
  EXPECT_FALSE(form.JvWizard1->vsi_AutoSwitchPageOnSuccess);
  EXPECT_FALSE(form.JvWizard1->vsi_AlwaysRequireSuccessBeforePageChange);
  EXPECT_FALSE(form.JvWizard1->vsi_AutomaticMode);
  EXPECT_EQ(form.cmdGetSkype->Caption(), "Get Skype Now");
  EXPECT_EQ(form.cmdTechSupport->Caption(), "Tech Support Forum");
}

class ContactWizardsTest : public ContactsWizardTest {
 protected:
  void SetUp() override {
    ContactsWizardTest::SetUp();
    startAliceWithContacts("zed.server;Zed;Zed;3;true;false;;\n");
    contactsWizard = new TfrmWizardSkypeContactsList(nullptr);
    searchWizard = new TfrmWizardSkypeSearchForNewContacts(nullptr);
    contactsWizard->setSearchWizard(searchWizard);
  }
  void TearDown() override {
    setWizardSetForm(nullptr);
    delete set;
    delete contactsWizard;
    delete searchWizard;
    CallFramesTest::TearDown();
  }
  // The set as Remlink links it, shown on the contacts wizard, its contacts fetched.
  void showInTheSet() {
    set = new TfrmWizardSet1(nullptr);
    set->linkEmbeddedForm(set->embedSkypeContactsList, contactsWizard);
    set->linkEmbeddedForm(set->embedSearchForNewServers, searchWizard);
    setWizardSetForm(set);
    initializeAllWizards(contactsWizard);
    initializeAllWizards(searchWizard);
    showWizard(contactsWizard, false);
    ASSERT_TRUE(waitFor([&] { return wiz()->isInitialized(); }));
    ASSERT_TRUE(contactsWizard->cmdSearchForServers->Visible()) << "in a set, with a search";
    wiz()->clickNext();
    tickOnceAnswered(contactsWizard, 1);
    ASSERT_EQ(step()->CompletionStatus(), twiSuccess);
    ASSERT_EQ(wiz()->ActivePage(), contactsWizard->wizPageSelectContactFromList);
  }
  TJvWizardExtended* wiz() const { return contactsWizard->wizSkypeContactsList; }
  TJvWizardInteriorPage* step() const { return contactsWizard->wizpageGetSkypeContactsList.page; }
  // "Search For Servers": the search wizard's tab, the contacts step back to no status.
  void searchForServers() {
    contactsWizard->cmdSearchForServers->Click();
    ASSERT_EQ(set->pagWizardSet->ActivePage(), set->tabSearchForNewServers);
    EXPECT_EQ(wiz()->ActivePage(), step());
    EXPECT_EQ(step()->CompletionStatus(), twiNone);
    ASSERT_EQ(set->wizardStack()->count(), 1);
  }

  TfrmWizardSet1* set = nullptr;
  TfrmWizardSkypeContactsList* contactsWizard = nullptr;
  TfrmWizardSkypeSearchForNewContacts* searchWizard = nullptr;
};

TEST_F(ContactWizardsTest, AFinishedSearchReturnsAndFetchesTheContactsAgain) {
  showInTheSet();
  searchForServers();
  // Meanwhile the user's account gained a server.
  ASSERT_EQ(alice_->command("CONTACT handle=New.Server"), "OK");
  const size_t before = contactRequestsReceived();
  ASSERT_TRUE(searchWizard->JvWizard1->clickFinish());
  EXPECT_EQ(set->pagWizardSet->ActivePage(), set->tabSkypeContactsList);
  EXPECT_EQ(set->wizardStack()->count(), 0);
  ASSERT_EQ(step()->CompletionStatus(), twiTesting) << "the step tests again";
  tickOnceAnswered(contactsWizard, before + 1);
  EXPECT_EQ(step()->CompletionStatus(), twiSuccess);
  EXPECT_TRUE(contactsWizard->isContact("new.server"));
  EXPECT_TRUE(contactsWizard->isContact("Zed.Server"));
}

TEST_F(ContactWizardsTest, ACancelledSearchReturnsAndTheStepKeepsItsStatus) {
  showInTheSet();
  searchForServers();
  ASSERT_TRUE(searchWizard->JvWizard1->clickCancel());
  EXPECT_EQ(set->pagWizardSet->ActivePage(), set->tabSkypeContactsList);
  EXPECT_EQ(step()->CompletionStatus(), twiNone);
}

TEST_F(ContactWizardsTest, OutsideASetTheSearchButtonIsHidden) {
  initializeAllWizards(contactsWizard);
  contactsWizard->Show();
  ASSERT_TRUE(waitFor([&] { return wiz()->isInitialized(); }));
  EXPECT_FALSE(contactsWizard->cmdSearchForServers->Visible());
}

}  // namespace
}  // namespace skypetest
