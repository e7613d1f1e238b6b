// The editor of the robot server's telepresence users as the owner uses it: new users asked
// through the dialog (a blank name and a name already there, in another letter case, refused
// and the dialog kept open), the list saved lower-cased and in the field cipher, deleting with
// and without a selection, the questions before an empty list or one without administrators is
// saved (No saves nothing and says nothing), the question on Cancel Editing after a change (and
// none without one), and a save whose file cannot be written that leaves the old table file
// byte for byte and the table holding its old rows.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/csv/global_dataset_manager.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/data_folders.h"
#include "foundation/support/csv_header.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "plat/windows.h"
#include "skype/edit_telepresence_users_form.h"
#include "skype/new_telepresence_user_form.h"
#include "vcl/application.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

// Files may grow only up to `bytes` while it lives; a write past it fails (no signal), as on a
// full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limited = old_;
    limited.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
  bool ok_ = false;
};

class TelepresenceUserEditors : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    ASSERT_TRUE(foundationtest::writeCatalogueTables({}));
    frmD = new TfrmD(nullptr);
    frmD->initializeDatasets();
    newUser_ = new TfrmNewTelepresenceUser(Application);
    editor_ = new TfrmEditTelepresenceUsers(Application);
    frame_ = editor_->frameEditTelepresenceUsers1;
    frame_->setNewUserForm(newUser_);
    // Each act runs on a message of its own, so the modal loop looks at the form between two.
    actor_ = AllocateHWnd([this](TMessage& m) {
      m.Result = 0;
      if (acts_.empty()) return;
      if (!ready_()) {
        PostMessage(actor_, WM_USER + 1, 0, 0);
        return;
      }
      auto act = std::move(acts_.front());
      acts_.erase(acts_.begin());
      if (!acts_.empty()) PostMessage(actor_, WM_USER + 1, 0, 0);
      act();
    });
  }
  void TearDown() override {
    DeallocateHWnd(actor_);
    vcl::resetApplication();
    delete frmD;
    frmD = nullptr;
  }

  // Runs the acts, one a message, once the form's start-up has run after its next show (and
  // the editor's list is loaded).
  void whenStarted(TShellForm* form, std::vector<std::function<void()>> acts) {
    ready_ = [this, form] { return form->started() && frame_->isLoaded(); };
    acts_ = std::move(acts);
    form->OnShow = [this](TObject*) { PostMessage(actor_, WM_USER + 1, 0, 0); };
  }
  // The user adds a name through ADD and the dialog.
  void addUser(const std::string& name, bool admin) {
    whenStarted(newUser_, {[this, name, admin] {
                  newUser_->txtUserName->SetText(name);
                  newUser_->chkIsAdministrator->SetChecked(admin);
                  newUser_->btnOK->Click();
                }});
    frame_->cmdADD->Click();
  }
  std::vector<std::string> listed() const {
    std::vector<std::string> out;
    for (int i = 0; i < frame_->lstTelepresenceUsers->Count(); ++i)
      out.push_back(frame_->lstTelepresenceUsers->Items()->Strings(i) +
                    (frame_->lstTelepresenceUsers->Checked(i) ? "*" : ""));
    return out;
  }
  std::vector<std::string> stored() const {
    TDynamicStringArray names;
    frmD->getTelepresenceUserNames(names);
    for (std::string& name : names) name += frmD->isTelepresenceUserAdmin(name) ? "*" : "";
    return names;
  }
  static std::string tableFile() { return dataPath_common() + "csv/telepresence-users.csv"; }
  void startEditor() {
    editor_->Show();
    hubtest::pumpUntilIdle();
    ASSERT_TRUE(frame_->isLoaded());
  }

  hubtest::VirtualTime clock_;
  TfrmNewTelepresenceUser* newUser_ = nullptr;
  TfrmEditTelepresenceUsers* editor_ = nullptr;
  TframeEditTelepresenceUsers* frame_ = nullptr;
  HWND actor_ = 0;
  std::function<bool()> ready_;
  std::vector<std::function<void()>> acts_;
};

TEST_F(TelepresenceUserEditors, ThreeUsersAreSavedLowerCasedInTheFieldCipher) {
  vcl::ScopedDialogScript dialogs;
  frmD->addRemoteTelepresenceUser("dave", false, false);
  startEditor();
  EXPECT_EQ(listed(), (std::vector<std::string>{"dave"}));
  EXPECT_TRUE(frame_->cmdDelete->Enabled());
  EXPECT_FALSE(frame_->hasUnsavedChanges());
  // dave goes; three come, one of them an administrator.
  frame_->lstTelepresenceUsers->SetItemIndex(0);
  dialogs.expect("Confirm")
      .withText("Are you sure you want to delete the user named \"dave\"?")
      .answer(mrYes);
  frame_->cmdDelete->Click();
  EXPECT_FALSE(frame_->cmdDelete->Enabled());
  addUser("Carol", false);
  addUser("  Alice ", true);
  addUser("bob", false);
  EXPECT_EQ(listed(), (std::vector<std::string>{"Alice*", "bob", "Carol"}));
  EXPECT_TRUE(frame_->hasUnsavedChanges());
  EXPECT_EQ(frame_->getAdministratorCount(), 1);
  ASSERT_TRUE(frame_->saveWithConfirmation());
  EXPECT_FALSE(frame_->hasUnsavedChanges());
  EXPECT_EQ(stored(), (std::vector<std::string>{"alice*", "bob", "carol"}));
  std::string bytes;
  ASSERT_TRUE(plat::readWholeFile(tableFile(), bytes));
  for (const char* plain : {"alice", "Alice", "bob", "carol", "dave"})
    EXPECT_EQ(bytes.find(plain), std::string::npos) << plain;
  // Another editor loads the stored names, lower case.
  frame_->loadTelepresenceUsers();
  EXPECT_EQ(listed(), (std::vector<std::string>{"alice*", "bob", "carol"}));
}

TEST_F(TelepresenceUserEditors, TheNewUserDialogRefusesBlankAndPresentNamesAndStaysOpen) {
  vcl::ScopedDialogScript dialogs;
  frmD->addRemoteTelepresenceUser("alice", true, false);
  startEditor();
  EXPECT_EQ(raisedMessage([&] { newUser_->ShowModal(); }),
            NEW_TELEPRESENCE_USER_SHOW_MODAL_REFUSED);
  dialogs.expect("Warning").withText(NEW_TELEPRESENCE_USER_BLANK);
  dialogs.expect("Warning").withText(
      "A user named \"ALICE\" already exists.  Please choose another name.");
  whenStarted(newUser_, {[this] {
                           EXPECT_EQ(newUser_->Caption(), "New Remote User");
                           EXPECT_EQ(newUser_->txtUserName->Text(), "");
                           EXPECT_FALSE(newUser_->chkIsAdministrator->Checked());
                           newUser_->txtUserName->SetText("   ");
                           newUser_->btnOK->Click();
                         },
                         [this] {
                           EXPECT_TRUE(newUser_->Visible());  // kept open
                           newUser_->txtUserName->SetText("ALICE");
                           newUser_->btnOK->Click();
                         },
                         [this] {
                           EXPECT_TRUE(newUser_->Visible());
                           newUser_->btnCancel->Click();
                         }});
  frame_->cmdADD->Click();
  EXPECT_FALSE(newUser_->Visible());
  EXPECT_EQ(listed(), (std::vector<std::string>{"alice*"}));
  // Deleting without a selection only warns.
  frame_->lstTelepresenceUsers->SetItemIndex(-1);
  dialogs.expect("Warning").withText(TELEPRESENCE_USERS_SELECT_FIRST);
  frame_->cmdDelete->Click();
  EXPECT_EQ(listed(), (std::vector<std::string>{"alice*"}));
}

TEST_F(TelepresenceUserEditors, SavingWithoutAdministratorsOrUsersAsksAndNoChangesNothing) {
  vcl::ScopedDialogScript dialogs;
  frmD->addRemoteTelepresenceUser("alice", true, false);
  std::string before;
  ASSERT_TRUE(plat::readWholeFile(tableFile(), before));
  // Save Changes on a list without administrators: No saves nothing and says nothing; the
  // form closes with its modal result all the same.
  whenStarted(
      editor_, {[&] {
        frame_->lstTelepresenceUsers->SetChecked(0, false);
        dialogs.expect("Confirm").withText(TELEPRESENCE_USERS_NO_ADMIN_QUESTION).answer(mrNo);
        editor_->frameEditRecordButtons1->btnSave->Click();
      }});
  EXPECT_EQ(editor_->ShowModal(), mrOk);
  EXPECT_EQ(stored(), (std::vector<std::string>{"alice*"}));
  std::string after;
  ASSERT_TRUE(plat::readWholeFile(tableFile(), after));
  EXPECT_EQ(after, before);
  // An empty list: its own question; Yes saves and says so.
  whenStarted(editor_, {[&] {
                frame_->lstTelepresenceUsers->Items()->Clear();
                dialogs.expect("Confirm").withText(TELEPRESENCE_USERS_NONE_QUESTION).answer(mrYes);
                dialogs.expect("Information").withText(TELEPRESENCE_USERS_SAVED);
                editor_->frameEditRecordButtons1->btnSave->Click();
              }});
  EXPECT_EQ(editor_->ShowModal(), mrOk);
  EXPECT_TRUE(stored().empty());
}

TEST_F(TelepresenceUserEditors, CancelEditingAsksOnlyAfterAChange) {
  vcl::ScopedDialogScript dialogs;
  frmD->addRemoteTelepresenceUser("alice", true, false);
  whenStarted(editor_, {[&] { editor_->frameEditRecordButtons1->btnCancel->Click(); }});
  EXPECT_EQ(editor_->ShowModal(), mrCancel);  // unchanged: no question
  EXPECT_EQ(editor_->Caption(), "Manage Remote Session User List");
  EXPECT_FALSE(editor_->frameEditRecordButtons1->btnDelete->Visible());
  whenStarted(
      editor_,
      {[&] {
         // A toggled check mark is a change.
         frame_->lstTelepresenceUsers->toggleCheck(0);
         dialogs.expect("Warning").withText(TELEPRESENCE_USERS_CANCEL_QUESTION).answer(mrNo);
         editor_->frameEditRecordButtons1->btnCancel->Click();
       },
       [&] {
         EXPECT_TRUE(editor_->Visible());  // No: the editor stays
         dialogs.expect("Warning").withText(TELEPRESENCE_USERS_CANCEL_QUESTION).answer(mrYes);
         editor_->frameEditRecordButtons1->btnCancel->Click();
       }});
  EXPECT_EQ(editor_->ShowModal(), mrCancel);
  EXPECT_EQ(stored(), (std::vector<std::string>{"alice*"}));
}

TEST_F(TelepresenceUserEditors, ASaveThatCannotWriteLeavesTheOldTableAndRows) {
  vcl::ScopedDialogScript dialogs;
  frmD->addRemoteTelepresenceUser("alice", true, false);
  frmD->addRemoteTelepresenceUser("bob", false, false);
  startEditor();
  std::string before;
  ASSERT_TRUE(plat::readWholeFile(tableFile(), before));
  for (int i = 0; i < 200; ++i) {
    const int index = frame_->lstTelepresenceUsers->Items()->Add("user" + std::to_string(i));
    frame_->lstTelepresenceUsers->SetChecked(index, i % 2 == 0);
  }
  std::string error;
  {
    FileSizeLimit limit(before.size() + 64);
    ASSERT_TRUE(limit.ok());
    error = raisedMessage([&] { frame_->saveTelepresenceUsers(); });
  }
  EXPECT_NE(error, "");
  std::string after;
  ASSERT_TRUE(plat::readWholeFile(tableFile(), after));
  EXPECT_EQ(after, before);
  EXPECT_EQ(stored(), (std::vector<std::string>{"alice*", "bob"}));
  EXPECT_TRUE(frame_->hasUnsavedChanges());  // the list keeps what was not saved
  // Written whole once the disk takes it.
  frame_->saveTelepresenceUsers();
  EXPECT_EQ(stored().size(), 202u);
}

}  // namespace

namespace {

// Saves in a row, each from the list as the user left it: rows before the change keep their
// place, a name sorted in front moves every row, removed names leave from the end; what is
// stored and what the file holds follow the list each time, and a save that changes nothing
// leaves the file as it was.
TEST_F(TelepresenceUserEditors, SavesInARowStoreTheListAsItStands) {
  vcl::ScopedDialogScript dialogs;
  startEditor();
  struct Step {
    const char* what;
    std::vector<std::pair<std::string, bool>> list;
    std::vector<std::string> stored;
  };
  const Step steps[] = {
      {"three users", {{"bob", false}, {"dave", true}, {"erin", false}}, {"bob", "dave*", "erin"}},
      {"one sorted in front, a flag cleared",
       {{"Alice", true}, {"bob", false}, {"dave", false}, {"erin", false}},
       {"alice*", "bob", "dave", "erin"}},
      {"two removed", {{"Alice", true}, {"dave", false}}, {"alice*", "dave"}},
      {"nothing changed", {{"Alice", true}, {"dave", false}}, {"alice*", "dave"}},
      {"all removed but one, renamed", {{"zed", true}}, {"zed*"}},
  };
  std::string fileBefore;
  std::optional<long> headerLines;  // the file's lines besides the users' rows
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    TStrings* items = frame_->lstTelepresenceUsers->Items();
    items->Clear();
    for (const auto& [name, admin] : step.list)
      frame_->lstTelepresenceUsers->SetChecked(items->Add(name), admin);
    frame_->saveTelepresenceUsers();
    EXPECT_EQ(stored(), step.stored);
    std::string bytes;
    ASSERT_TRUE(plat::readWholeFile(tableFile(), bytes));
    const long lines = long(std::count(bytes.begin(), bytes.end(), '\n'));
    if (!headerLines) headerLines = lines - long(step.stored.size());
    EXPECT_EQ(lines, long(step.stored.size()) + *headerLines) << bytes;
    if (std::string(step.what) == "nothing changed") {
      EXPECT_EQ(bytes, fileBefore);
    }
    fileBefore = bytes;
    // The file read anew gives the same users.
    frmD->jvdsetTelepresenceUsers->Close();
    frmD->jvdsetTelepresenceUsers->Open();
    EXPECT_EQ(stored(), step.stored);
    frame_->loadTelepresenceUsers();
    EXPECT_FALSE(frame_->hasUnsavedChanges());
  }
}

}  // namespace
