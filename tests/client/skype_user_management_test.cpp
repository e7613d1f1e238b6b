// The Skype user management form against the client stand-in in its own process: the user's
// authorized contacts ("(none)" for an account without any) and the servers asked for access;
// withdrawing a contact sends "SET USER <name> ISAUTHORIZED false", then, once Skype answered
// it, "SET USER <name> BUDDYSTATUS 1", and ends only when Skype answered both; Skype's refusal of
// the first still lets the second go, and the run then fails with Skype's text on the form's log;
// a contact Skype does not know gets both commands too; the list is asked for again after each
// run. A name typed by hand takes its sorted place, and one that would change the command it
// goes into is refused before anything is sent. The stand-in runs on the real clock; the waits
// for what it sends are real-time waits that never move virtual time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/dataset_manager_remlink.h"
#include "client/skype_user_management_form.h"
#include "client/support/program_skype_forms_fixture.h"
#include "common/skype_standin_process.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "rtl/sysutils.h"
#include "skype/support/memo_lines.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

using ::testing::HasSubstr;
using Lines = std::vector<std::string>;

class SkypeUserManagement : public clienttest::ProgramSkypeFormsTest {
 protected:
  void SetUp() override {
    StandinLinkTest::SetUp();
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    alice_ = &startStandin("alice");
    attachProgramFormsTo(*alice_);
    if (HasFatalFailure()) return;
    frmD_remlink = Construct<TfrmD_remlink>(nullptr);
    frmD_remlink->initializeDatasets();
    form_ = Construct<TfrmSkypeUserManagement1>(nullptr);
  }
  void TearDown() override {
    for (int i = 0; i < 8; ++i) (*time_)->advance(0);
    FreeAndNil(form_);
    FreeAndNil(frmD_remlink);
    freeProgramForms();
    StandinLinkTest::TearDown();
  }

  Lines users() const {
    Lines out;
    for (int i = 0; i < form_->lstUsers->Count(); ++i)
      out.push_back(form_->lstUsers->Items()->Strings(i));
    return out;
  }
  // The user list once it holds exactly these names (real-time wait).
  bool usersBecome(const Lines& expected) {
    return waitFor([&] { return users() == expected; });
  }
  // The commands programs sent to alice's client that hold the text, in order.
  Lines sentCommands(const std::string& part) {
    Lines out;
    for (const std::string& line : alice_->journal())
      if (line.find(" in ") != std::string::npos && line.find(part) != std::string::npos)
        out.push_back(line);
    return out;
  }
  // The texts alice's client sent back that hold the text.
  size_t answers(const std::string& part) {
    size_t n = 0;
    for (const std::string& line : alice_->journal())
      n += line.find(" out ") != std::string::npos && line.find(part) != std::string::npos;
    return n;
  }
  bool logHas(const std::string& part) {
    return skypetest::memoHasLineContaining(form_->frameRequestResultManager1->memoLog, part);
  }
  void select(const std::string& name) {
    const int index = form_->lstUsers->Items()->IndexOf(name);
    ASSERT_GE(index, 0) << name;
    ASSERT_TRUE(form_->lstUsers->selectItem(index));
    ASSERT_TRUE(form_->cmdUnauthorizeAndRemoveUser->Enabled());
  }
  void withdraw(const std::string& name) {
    select(name);
    form_->cmdUnauthorizeAndRemoveUser->Click();
  }

  hubtest::SkypeStandinProcess* alice_ = nullptr;
  TfrmSkypeUserManagement1* form_ = nullptr;
};

TEST_F(SkypeUserManagement, ListsContactsAndPendingServersAndWithdrawsAContactWhenBothAreAnswered) {
  vcl::ScopedDialogScript dialogs;
  frmD_remlink->addPendingAuthReq("RobotServer");
  form_->Show();
  ASSERT_TRUE(usersBecome({USER_MANAGEMENT_NO_CONTACTS}));
  EXPECT_EQ(form_->lstPendingAuthReqs->Items()->Strings(0), "RobotServer");
  EXPECT_FALSE(form_->cmdUnauthorizeAndRemoveUser->Enabled());
  ASSERT_EQ(alice_->command("CONTACT handle=zed"), "OK");
  ASSERT_EQ(alice_->command("CONTACT handle=bob"), "OK");
  form_->cmdRefreshUsers->Click();
  ASSERT_TRUE(usersBecome({"bob", "zed"}));  // sorted
  EXPECT_FALSE(form_->cmdUnauthorizeAndRemoveUser->Enabled());  // the refresh cleared it

  withdraw("bob");
  ASSERT_TRUE(waitFor([&] { return logHas("Unauthorize and remove user succeeded."); }))
      << skypetest::memoLines(form_->frameRequestResultManager1->memoLog).size();
  const Lines unauthorize = sentCommands("SET USER bob ISAUTHORIZED false");
  const Lines remove = sentCommands("SET USER bob BUDDYSTATUS 1");
  ASSERT_EQ(unauthorize.size(), 1u);
  ASSERT_EQ(remove.size(), 1u);
  EXPECT_LT(std::stoll(unauthorize[0]), std::stoll(remove[0]));
  EXPECT_EQ(answers("USER bob ISAUTHORIZED FALSE"), 1u);
  EXPECT_EQ(answers("USER bob BUDDYSTATUS 1"), 1u);
  ASSERT_TRUE(usersBecome({"zed"}));  // asked for again after the run
  EXPECT_FALSE(form_->statemUnauthorizeAndRemoveUser->isBusy());
}

TEST_F(SkypeUserManagement, ARefusedFirstCommandStillSendsTheSecondAndFailsTheRun) {
  vcl::ScopedDialogScript dialogs;
  ASSERT_EQ(alice_->command("CONTACT handle=bob"), "OK");
  ASSERT_EQ(alice_->command("CONTACT handle=carol"), "OK");
  form_->Show();
  ASSERT_TRUE(usersBecome({"bob", "carol"}));
  alice_->fault("error match=" + hubtest::controlValue("SET USER bob ISAUTHORIZED") +
                " text=" + hubtest::controlValue("9 Invalid user handle"));
  withdraw("bob");
  ASSERT_TRUE(waitFor([&] { return logHas("Unauthorize and remove user failed"); }));
  EXPECT_TRUE(logHas("Invalid user handle"));
  EXPECT_EQ(sentCommands("SET USER bob ISAUTHORIZED false").size(), 1u);
  EXPECT_EQ(sentCommands("SET USER bob BUDDYSTATUS 1").size(), 1u);
  EXPECT_EQ(answers("USER bob BUDDYSTATUS 1"), 1u);
  ASSERT_TRUE(usersBecome({"carol"}));  // refreshed either way
}

TEST_F(SkypeUserManagement, ANameTypedByHandIsListedInItsPlaceOrRefusedBeforeAnythingIsSent) {
  vcl::ScopedDialogScript dialogs;
  ASSERT_EQ(alice_->command("CONTACT handle=bob"), "OK");
  ASSERT_EQ(alice_->command("CONTACT handle=zed"), "OK");
  form_->Show();
  ASSERT_TRUE(usersBecome({"bob", "zed"}));
  // Names that would change the command they go into: refused with their message.
  for (const char* name : {"bo b", "bob\r\nSET USER zed BUDDYSTATUS 1", "bo\tb", "b\x01ob"}) {
    dialogs.expect(USER_MANAGEMENT_INPUT_CAPTION)
        .kind(vcl::DialogKind::Prompt)
        .withText("User name")
        .answerText(name);
    dialogs.expect("Warning").withText(USER_MANAGEMENT_NAME_REFUSED);
    form_->cmdAddUserNameManually->Click();
    EXPECT_EQ(users(), (Lines{"bob", "zed"})) << name;
  }
  // Cancel adds nothing.
  dialogs.expect(USER_MANAGEMENT_INPUT_CAPTION).cancel();
  form_->cmdAddUserNameManually->Click();
  EXPECT_EQ(users(), (Lines{"bob", "zed"}));
  EXPECT_TRUE(sentCommands("SET USER").empty());
  // A contact Skype does not know, typed by hand: in its sorted place, and withdrawn as any.
  dialogs.expect(USER_MANAGEMENT_INPUT_CAPTION).answerText("  ghost ");
  form_->cmdAddUserNameManually->Click();
  EXPECT_EQ(users(), (Lines{"bob", "ghost", "zed"}));
  withdraw("ghost");
  ASSERT_TRUE(waitFor([&] { return sentCommands("SET USER ghost BUDDYSTATUS 1").size() == 1; }));
  EXPECT_EQ(sentCommands("SET USER ghost ISAUTHORIZED false").size(), 1u);
  ASSERT_TRUE(usersBecome({"bob", "zed"}));
  // Without a selection the click only says so.
  form_->lstUsers->SetItemIndex(-1);
  dialogs.expect("Warning").withText(USER_MANAGEMENT_SELECT_FIRST);
  form_->cmdUnauthorizeAndRemoveUserClick(nullptr);
}

}  // namespace
