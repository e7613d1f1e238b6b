// The remote server access wizard in the "Wizards" window, against two client stand-ins in their
// own processes: the remote user's account (whose Skype directory knows "robotowner") and the
// robot's account. The search sends "SEARCH USERS <term>", the one result comes selected, the
// contact request "SET USER robotowner BUDDYSTATUS 2 Remlink has added you as a Rovio server."
// goes out, the robot's acceptance (USER robotowner BUDDYSTATUS 3) records the server in
// remote-server-list.csv enciphered as given; a server that never accepts leaves the page timed
// out on the virtual clock with its waiting tab shown and nothing recorded; a term holding a line
// break, the user's own name or a name already a contact is refused before anything is sent. The
// stand-ins run on the real clock; the waits for what they send are real-time waits, and the
// countdowns move on the virtual clock only once the stand-in answered.
#include "client/select_remote_server_wizard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/dataset_manager_remlink.h"
#include "client/support/program_skype_forms_fixture.h"
#include "common/skype_standin_process.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "rtl/sysutils.h"
#include "shellkit/wizard_assistant.h"
#include "shellkit/wizard_button_icons.h"
#include "skype/skype_contacts_list_wizard.h"
#include "skype/wizard_set_form.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

using ::testing::HasSubstr;
using Lines = std::vector<std::string>;

constexpr const char* kRequest =
    "SET USER robotowner BUDDYSTATUS 2 Remlink has added you as a Rovio server.";

class SelectRemoteServerWizard : public clienttest::ProgramSkypeFormsTest {
 protected:
  void SetUp() override {
    StandinLinkTest::SetUp();
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    ASSERT_TRUE(installWizardButtonIcons());
  }
  // The two accounts (the robot's with its contact policy), the program's Skype forms attached
  // to the remote user's client, the datasets, and the wizard shown in the set on its welcome
  // page.
  void start(const std::string& contactPolicy) {
    user_ = &startStandin("remoteuser", {"--directory=robotowner"});
    robot_ = &startStandin("robotowner", {"--contact-policy=" + contactPolicy});
    attachProgramFormsTo(*user_);
    if (HasFatalFailure()) return;
    frmD_remlink = Construct<TfrmD_remlink>(nullptr);
    frmD_remlink->initializeDatasets();
    contacts_ = new TfrmWizardSkypeContactsList(nullptr);
    wizard_ = new TfrmWizardSelectRemoteServer(nullptr);
    wizard_->setContactsWizard(contacts_);
    set_ = new TfrmWizardSet1(nullptr);
    set_->linkEmbeddedForm(set_->embedSkypeRemote, wizard_);
    set_->linkEmbeddedForm(set_->embedSkypeContactsList, contacts_);
    setWizardSetForm(set_);
    initializeAllWizards(wizard_);
    initializeAllWizards(contacts_);
    showWizard(wizard_, false);
    ASSERT_TRUE(waitFor([&] { return wiz()->isInitialized(); }));
    ASSERT_EQ(wiz()->ActivePage(), wizard_->wizPageWelcome);
  }
  void TearDown() override {
    for (int i = 0; i < 8; ++i) (*time_)->advance(0);
    setWizardSetForm(nullptr);
    delete set_;
    delete wizard_;
    delete contacts_;
    FreeAndNil(frmD_remlink);
    freeProgramForms();
    StandinLinkTest::TearDown();
  }

  TJvWizardExtended* wiz() const { return wizard_->wizSelectRemoteUser; }
  // Next from the welcome page to the term page, the term typed.
  void enterTerm(const std::string& term) {
    if (wiz()->ActivePage() == wizard_->wizPageWelcome) {
      ASSERT_TRUE(wiz()->clickNext());
    }
    ASSERT_EQ(wiz()->ActivePage(), wizard_->wizpageEnterSearchTerm);
    wizard_->txtSearchTerm->SetText(term);
  }
  // The commands programs sent to the user's client that hold the text.
  Lines sentToUser(const std::string& part) const {
    Lines out;
    for (const std::string& line : user_->journal())
      if (line.find(" in ") != std::string::npos && line.find(part) != std::string::npos)
        out.push_back(line);
    return out;
  }
  size_t answeredToUser(const std::string& part) const {
    size_t n = 0;
    for (const std::string& line : user_->journal())
      n += line.find(" out ") != std::string::npos && line.find(part) != std::string::npos;
    return n;
  }
  Lines results() const {
    Lines out;
    TListBox* list = wizard_->frameSkypeContactsList1->lstSkypeContactsList;
    for (int i = 0; i < list->Count(); ++i) out.push_back(list->Items()->Strings(i));
    return out;
  }
  // Next from the term page: the search runs; once the user's client answered it, one second
  // of its countdown.
  void search(const std::string& term) {
    const size_t before = sentToUser("SEARCH USERS " + term).size();
    enterTerm(term);
    ASSERT_TRUE(wiz()->clickNext());
    ASSERT_EQ(wiz()->ActivePage(), wizard_->wizpageDoTheSearch.page);
    ASSERT_TRUE(waitFor([&] { return sentToUser("SEARCH USERS " + term).size() > before; }));
    ASSERT_TRUE(waitFor([&] { return bool(wizard_->searchResults()); }));
    (*time_)->advance(1000);
  }
  // The rows of the remote server list as stored (cipher texts).
  Lines storedServerCells() {
    const std::string file = frmD_remlink->jvdsetRemoteServerList->FileName();
    EXPECT_THAT(file, ::testing::EndsWith(REMOTE_SERVER_LIST_FILE_NAME));
    std::string text;
    EXPECT_TRUE(plat::readWholeFile(file, text)) << file;
    Lines rows;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string row = Trim(text.substr(start, end - start));
      if (!row.empty()) rows.push_back(row);
      start = end + 1;
    }
    return rows;
  }

  hubtest::SkypeStandinProcess* user_ = nullptr;
  hubtest::SkypeStandinProcess* robot_ = nullptr;
  TfrmWizardSkypeContactsList* contacts_ = nullptr;
  TfrmWizardSelectRemoteServer* wizard_ = nullptr;
  TfrmWizardSet1* set_ = nullptr;
};

TEST_F(SelectRemoteServerWizard, FindsTheServerAsksItAndRecordsItOnceItAccepts) {
  vcl::ScopedDialogScript dialogs;
  start("auto");
  // Pages and settings as designed.
  EXPECT_EQ(wizard_->Caption(), "Select Remote Server");
  EXPECT_FALSE(wizard_->wizPageAuthKeyEntry->Enabled());
  EXPECT_EQ(wizard_->wizPageUpdateContactsList.page->vsi_CustomTabNames,
            "tabWaitingForAuthorization(twiTimeout)");

  search("robotowner");
  EXPECT_EQ(wizard_->wizpageDoTheSearch.page->CompletionStatus(), twiSuccess);
  ASSERT_EQ(wiz()->ActivePage(), wizard_->wizPageSearchResults);
  EXPECT_EQ(results(), Lines{"robotowner"});
  EXPECT_EQ(wizard_->frameSkypeContactsList1->getSelectedName(), "robotowner");
  EXPECT_EQ(wizard_->pagSearchResultsHelp->ActivePage(), wizard_->tabOneSearchResultHelp);

  // Next passes over the key page to the update, which asks the server and waits for it.
  ASSERT_TRUE(wiz()->clickNext());
  ASSERT_TRUE(waitFor([&] { return wiz()->ActivePage() == wizard_->wizpageSuccess; }))
      << wiz()->ActivePage()->Name();
  EXPECT_EQ(sentToUser(kRequest).size(), 1u);
  EXPECT_EQ(answeredToUser("USER robotowner BUDDYSTATUS 3"), 1u);
  EXPECT_EQ(wizard_->selectedServerName(), "robotowner");
  EXPECT_EQ(manager_->getNewContactName(), "robotowner");
  EXPECT_EQ(frmD_remlink->getRemoteServerNames(), Lines{"robotowner"});
  // One row, the name only in the field cipher.
  const Lines rows = storedServerCells();
  ASSERT_EQ(rows.size(), 2u) << "the header and one row";
  EXPECT_EQ(rows[1].find("robotowner"), std::string::npos) << rows[1];
  EXPECT_THAT(rows[1], HasSubstr(frmD_remlink->encipherFieldValue("robotowner")));

  // A second run for the same server asks again and adds no second row.
  wiz()->SetActivePage(wizard_->wizpageEnterSearchTerm);
  wizard_->txtSearchTerm->SetText("");  // typed again: the later pages test again
  search("robotowner");
  ASSERT_EQ(wiz()->ActivePage(), wizard_->wizPageSearchResults);
  ASSERT_TRUE(wiz()->clickNext());
  ASSERT_TRUE(waitFor([&] { return wiz()->ActivePage() == wizard_->wizpageSuccess; }));
  EXPECT_EQ(sentToUser(kRequest).size(), 2u);
  EXPECT_EQ(frmD_remlink->getRemoteServerNames(), Lines{"robotowner"});
}

TEST_F(SelectRemoteServerWizard, AServerThatNeverAcceptsTimesOutIntoTheWaitingTab) {
  vcl::ScopedDialogScript dialogs;
  start("never");
  search("robotowner");
  ASSERT_EQ(wiz()->ActivePage(), wizard_->wizPageSearchResults);
  ASSERT_TRUE(wiz()->clickNext());
  TJvWizardInteriorPage* update = wizard_->wizPageUpdateContactsList.page;
  ASSERT_EQ(wiz()->ActivePage(), update);
  ASSERT_TRUE(waitFor([&] { return answeredToUser("USER robotowner BUDDYSTATUS 2") == 1; }));
  EXPECT_TRUE(wizard_->isWaitingForServerApproval());
  for (int i = 0; i < 29; ++i) (*time_)->advance(1000);
  EXPECT_EQ(update->CompletionStatus(), twiTesting) << "still waiting after 29 s";
  // The run's own time-out goes on to the program's exception handler, as every machine's does.
  dialogs.expect("client_tests")
      .kind(vcl::DialogKind::Exception)
      .textContains(
          "Top level OVERALL time out occurred for state machine: "
          "statemUpdateContactsAndTelebase_");
  for (int i = 0; i < 3; ++i) (*time_)->advance(1000);
  for (int i = 0; i < 8; ++i) (*time_)->advance(0);
  EXPECT_EQ(update->CompletionStatus(), twiTimeout);
  EXPECT_FALSE(wizard_->isWaitingForServerApproval());
  TframeWizardStepSubPages* frame = wizard_->wizPageUpdateContactsList.subPages;
  ASSERT_NE(frame->findCustomTab(SELECT_SERVER_WAITING_TAB), nullptr);
  EXPECT_EQ(frame->pagMain->ActivePage(), frame->findCustomTab(SELECT_SERVER_WAITING_TAB));
  // The robot accepting afterwards adds nothing.
  ASSERT_EQ(robot_->command("SET contact-policy=auto"), "OK");
  EXPECT_TRUE(frmD_remlink->getRemoteServerNames().empty());
  EXPECT_EQ(sentToUser(kRequest).size(), 1u);
}

TEST_F(SelectRemoteServerWizard, TermsThatWouldChangeTheCommandOrNameNoServerAreRefused) {
  vcl::ScopedDialogScript dialogs;
  start("auto");
  ASSERT_EQ(user_->command("CONTACT handle=Zed.Server"), "OK");
  // The contacts wizard knows the user's contacts once it fetched them.
  contacts_->frameSkypeContactsList1->lstSkypeContactsList->Items()->Add("Zed.Server");
  struct Case {
    std::string term;
    std::string refusal;
  };
  const Case cases[] = {
      {"", SELECT_SERVER_ENTER_A_NAME},
      {"   ", SELECT_SERVER_ENTER_A_NAME},
      {"robot\r\nowner", SELECT_SERVER_ENTER_A_NAME},
      {"robotowner\nSET USER zed BUDDYSTATUS 1", SELECT_SERVER_ENTER_A_NAME},
      {"robot\towner", SELECT_SERVER_ENTER_A_NAME},
      {"robot\x01owner", SELECT_SERVER_ENTER_A_NAME},
      {" zed.server ",
       "You already have a contact named\"zed.server\". Enter a new name to search for or exit "
       "this wizard to go back to your Skype contact list."},
      {"RemoteUser",
       "You can not add yourself(\"remoteuser\") to the contact list. Enter a new name to search "
       "for or exit this wizard to go back to your Skype contact list."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    enterTerm(c.term);
    dialogs.expect("Error").withText(c.refusal);
    EXPECT_FALSE(wiz()->clickNext() && wiz()->ActivePage() != wizard_->wizpageEnterSearchTerm);
    EXPECT_EQ(wiz()->ActivePage(), wizard_->wizpageEnterSearchTerm);
  }
  for (int i = 0; i < 8; ++i) (*time_)->advance(0);
  EXPECT_TRUE(sentToUser("SEARCH USERS").empty());
  // A blank inside the term cannot change the command: it is searched for.
  enterTerm("robot owner");
  ASSERT_TRUE(wiz()->clickNext());
  ASSERT_TRUE(waitFor([&] { return !sentToUser("SEARCH USERS robot owner").empty(); }));
  ASSERT_TRUE(waitFor([&] { return bool(wizard_->searchResults()); }));
  (*time_)->advance(1000);
  // Nothing found: the results page keeps the user with its text.
  ASSERT_EQ(wiz()->ActivePage(), wizard_->wizPageSearchResults);
  EXPECT_TRUE(results().empty());
  EXPECT_EQ(wizard_->pagSearchResultsHelp->ActivePage(), wizard_->tabEmptySearchResultsHelp);
  dialogs.expect("Error").withText(SELECT_SERVER_EMPTY_RESULTS);
  wiz()->clickNext();
  EXPECT_EQ(wiz()->ActivePage(), wizard_->wizPageSearchResults);
  EXPECT_TRUE(sentToUser("BUDDYSTATUS").empty());
}

}  // namespace
