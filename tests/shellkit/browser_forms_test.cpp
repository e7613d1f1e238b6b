// The note details form and the support forum form with their embedded browser (a real
// headless chromium) against the tests' web server on 127.0.0.1: message 1167 to the caller with
// 1 after the page's record button and 0 after its cancel button, the details read from the page
// and stored, the sign-in's callback continued with the stored details, a foreign link handed to
// the shell while the page stays; the forum page signed in with the guest login given only to
// the forum host's own challenge, never in an address, never in a log; an unset forum says so.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "common/pumps.h"
#include "common/recording_shell_launcher.h"
#include "foundation/messaging/message_numbers.h"
#include "foundation/settings/app_settings.h"
#include "foundation/web/browser_navigation_filter.h"
#include "plat/files.h"
#include "shellkit/evernote_note_details_form.h"
#include "shellkit/tech_support_forum_form.h"
#include "vcl/forms.h"
#include "vcl/status_bar.h"
#include "webui/chromium.h"
#include "webui/support/note_page_server.h"

namespace {

using webuitest::NotePageServer;

constexpr const char* kGuestPassword = "forum-Guest-pw-77";

void set(const char* key, const std::string& value) {
  quickSaveIniVar(INI_SECTION_MAIN_CONFIGURATION, key, value);
}

// The caller: a form that keeps the wParam of every 1167 it receives.
class TCallerForm : public TForm {
 public:
  explicit TCallerForm(TComponent* owner) : TForm(owner) {
    SetMessageHandler(WM_EVERNOTE_NOTE_DETAILS_DONE,
                      TWndMethod([this](TMessage& m) { answers.push_back(int(m.WParam)); }));
  }
  std::vector<int> answers;
};

bool pumpFor(const std::function<bool()>& cond) {
  return hubtest::pumpMessagesUntil(cond, 30000, 10);
}

class BrowserFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    ASSERT_TRUE(server_.start("guest", kGuestPassword));
    plat::setShellLauncher(shell_);
    caller_ = std::make_unique<TCallerForm>(nullptr);
  }
  void TearDown() override {
    caller_.reset();
    plat::setShellLauncher(nullptr);
    server_.kill();
  }

  // The note form, set up to show the server's page, with its loads counted.
  std::unique_ptr<TfrmEvernoteNoteDetails> noteForm() {
    set(INI_KEY_NOTE_CREATION_SERVICE_ADDRESS, server_.base() + "/");
    set(INI_KEY_NOTE_SERVICE_WEB_DOMAIN, "127.0.0.1");
    auto form = std::make_unique<TfrmEvernoteNoteDetails>(nullptr);
    auto formsOwn = form->Chromium1->OnLoadEnd;
    form->Chromium1->OnLoadEnd = [this, formsOwn](TChromium* sender, const std::string& url) {
      formsOwn(sender, url);
      loads_.push_back(url);
    };
    return form;
  }

  std::string evaluate(TChromium* browser, const std::string& expression) {
    std::string got = "<none>";
    bool done = false;
    browser->evaluate(expression, [&](const TChromiumValues& v) {
      got = v.ok && v.items.size() == 1 && v.items[0] ? *v.items[0] : "<" + v.error + ">";
      done = true;
    });
    EXPECT_TRUE(pumpFor([&] { return done; })) << expression;
    return got;
  }

  NotePageServer server_;
  std::shared_ptr<hubtest::RecordingShellLauncher> shell_ =
      std::make_shared<hubtest::RecordingShellLauncher>();
  std::unique_ptr<TCallerForm> caller_;
  std::vector<std::string> loads_;
};

TEST_F(BrowserFormsTest, TheRecordButtonReadsTheDetailsStoresThemAndAnswersOne) {
  auto form = noteForm();
  form->getEvernoteNoteDetails(caller_.get(), "");
  ASSERT_TRUE(pumpFor([&] { return !loads_.empty(); })) << form->Chromium1->Failure();
  EXPECT_EQ(loads_.back(), server_.base() + "/select-evernote-note-details.php");
  // The page as the service has it: chosen tags, the account's tags, a comment, the status.
  const std::string page = server_.base() +
                           "/select-evernote-note-details.php?tags=Travel,robots,Work"
                           "&existing=home,TRAVEL&comment=My%20trip&status=Premium&notebook=Trips";
  form->Chromium1->LoadURL(page);
  ASSERT_TRUE(pumpFor([&] { return loads_.size() == 2; }));
  // The person types the address and presses the page's record button.
  evaluate(form->Chromium1, "document.getElementById('emailAddress').value = 'me@x.org'");
  evaluate(form->Chromium1, "document.getElementById('recordButton').click()");
  ASSERT_TRUE(pumpFor([&] { return !caller_->answers.empty(); }));
  EXPECT_EQ(caller_->answers, std::vector<int>{1});
  EXPECT_TRUE(form->recordFlag());
  EXPECT_FALSE(form->Visible());
  const TEvernoteNoteDetails& d = form->details();
  EXPECT_EQ(d.emailAddress, "me@x.org");
  EXPECT_EQ(d.notebook, "Trips");
  EXPECT_EQ(d.tags, TDynamicStringArray{"Travel"});
  EXPECT_EQ(d.orphanTags, (TDynamicStringArray{"robots", "Work"}));
  EXPECT_EQ(d.comment, "My trip");
  EXPECT_EQ(d.userStatus, EVERNOTE_USER_STATUS_PREMIUM);
  std::string ini;
  ASSERT_TRUE(plat::readWholeFile(evernoteNoteDetailsIniFileName(), ini));
  EXPECT_NE(ini.find("EVERNOTE_NOTEOBOOK=Trips"), std::string::npos) << ini;
  EXPECT_NE(ini.find("EVERNOTE_EMAIL_ADDRESS=me@x.org"), std::string::npos) << ini;
  const auto request = form->buildStartRecordingReelwright();
  EXPECT_EQ(request->getDestEmailAddress(), "me@x.org");
  EXPECT_EQ(request->getEvernoteOrphanTags(), (TDynamicStringArray{"robots", "Work"}));

  // Shown again, the cancel button answers 0.
  form->getEvernoteNoteDetails(caller_.get(), "");
  ASSERT_TRUE(pumpFor([&] { return loads_.size() == 3; }));
  evaluate(form->Chromium1, "document.getElementById('cancelButton').click()");
  ASSERT_TRUE(pumpFor([&] { return caller_->answers.size() == 2; }));
  EXPECT_EQ(caller_->answers, (std::vector<int>{1, 0}));
  EXPECT_FALSE(form->recordFlag());
}

TEST_F(BrowserFormsTest, TheSignInsCallbackIsContinuedWithTheStoredDetails) {
  // Stored: an address and a comment, no notebook.
  TEvernoteNoteDetails stored;
  stored.emailAddress = "me@x.org";
  stored.comment = "a&b";
  saveEvernoteNoteDetails(stored);
  auto form = noteForm();
  form->getEvernoteNoteDetails(caller_.get());
  ASSERT_TRUE(pumpFor([&] { return !loads_.empty(); })) << form->Chromium1->Failure();
  evaluate(form->Chromium1, "document.getElementById('signIn').click()");
  const std::string callback = server_.base() +
                               "/oauth/callback.php?user_id=u%2042&oauth_token=tok%26en"
                               "&oauth_verifier=ver1";
  const std::string continued = callback + "&norecurse&emailAddress=me%40x.org&comment=a%26b";
  ASSERT_TRUE(pumpFor([&] { return loads_.size() == 2; }));
  EXPECT_EQ(loads_.back(), continued);
  EXPECT_EQ(form->callbackUrl(), callback);
  EXPECT_EQ(form->oauthValues().userId, "u 42");
  EXPECT_EQ(form->oauthValues().token, "tok&en");
  EXPECT_EQ(form->oauthValues().verifier, "ver1");
  // The callback itself never reached the server: only its continuation did.
  int callbacks = 0;
  for (const std::string& r : server_.requests())
    if (r.find("/oauth/callback.php") != std::string::npos) {
      ++callbacks;
      EXPECT_NE(r.find("norecurse"), std::string::npos) << r;
    }
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(evaluate(form->Chromium1, "document.getElementById('done').textContent"), "Signed in");
  EXPECT_TRUE(caller_->answers.empty());
}

TEST_F(BrowserFormsTest, AForeignLinkGoesToTheShellAndThePageStays) {
  auto form = noteForm();
  form->getEvernoteNoteDetails(caller_.get());
  ASSERT_TRUE(pumpFor([&] { return !loads_.empty(); })) << form->Chromium1->Failure();
  evaluate(form->Chromium1, "document.getElementById('foreign').click()");
  const std::string foreign =
      "http://localhost:" + std::to_string(server_.port()) + "/elsewhere.html";
  ASSERT_TRUE(pumpFor([&] { return !shell_->opened.empty(); }));
  EXPECT_EQ(shell_->opened, std::vector<std::string>{foreign});
  EXPECT_EQ(evaluate(form->Chromium1, "document.title"), "Note details");
  EXPECT_EQ(form->Chromium1->URL(), server_.base() + "/select-evernote-note-details.php");
  for (const std::string& r : server_.requests())
    EXPECT_EQ(r.find("elsewhere"), std::string::npos) << r;
}

TEST_F(BrowserFormsTest, TheForumIsSignedInOnlyThroughItsHostsOwnChallenge) {
  hubtest::DebugCapture debug;
  set(INI_KEY_TECH_SUPPORT_FORUM_HOST, "127.0.0.1:" + std::to_string(server_.port()));
  set(INI_KEY_TECH_SUPPORT_FORUM_GUEST_USER, "guest");
  set(INI_KEY_TECH_SUPPORT_FORUM_GUEST_PASSWORD, kGuestPassword);
  TfrmTechSupportForum form(nullptr);
  std::vector<std::string> loads;
  form.Chromium1->OnLoadEnd = [&](TChromium*, const std::string& url) { loads.push_back(url); };
  form.Show();
  ASSERT_TRUE(pumpFor([&] { return !loads.empty(); })) << form.Chromium1->Failure();
  EXPECT_EQ(loads.back(), server_.base() + "/talk/");
  EXPECT_EQ(evaluate(form.Chromium1, "document.getElementById('forum').textContent"),
            "Support forum");
  EXPECT_EQ(form.StatusBar1->SimpleText(), "Right-click for browser menu");

  // The same page of another host: its challenge gets no login.
  form.Chromium1->LoadURL("http://localhost:" + std::to_string(server_.port()) + "/talk/");
  ASSERT_TRUE(pumpFor([&] { return loads.size() == 2; }));
  EXPECT_EQ(evaluate(form.Chromium1, "document.title"), "Login");

  int signedIn = 0;
  for (const std::string& r : server_.requests()) {
    if (r.find("auth=ok") != std::string::npos) {
      ++signedIn;
      EXPECT_NE(r.find("host=127.0.0.1:"), std::string::npos) << r;
    }
    EXPECT_EQ(r.find(kGuestPassword), std::string::npos) << r;
    EXPECT_EQ(r.find("guest@"), std::string::npos) << r;
  }
  EXPECT_EQ(signedIn, 1);
  for (const std::string& url : loads) EXPECT_EQ(url.find('@'), std::string::npos) << url;
  for (const std::string& line : debug.lines())
    EXPECT_EQ(line.find(kGuestPassword), std::string::npos) << line;
}

TEST_F(BrowserFormsTest, AnUnsetForumSaysItIsNotConfiguredAndLoadsNothing) {
  TfrmTechSupportForum form(nullptr);
  form.setForeignLinksOutside(true);
  EXPECT_FALSE(TfrmTechSupportForum::isForumConfigured());
  form.Show();
  hubtest::pumpMessagesUntil([&] { return form.started(); }, 5000, 10);
  EXPECT_EQ(form.StatusBar1->SimpleText(), TECH_SUPPORT_FORUM_NOT_CONFIGURED);
  EXPECT_EQ(form.Chromium1->ProfileFolder(), "");
  // The note form likewise loads nothing while its service is not set.
  TfrmEvernoteNoteDetails note(nullptr);
  note.getEvernoteNoteDetails(caller_.get());
  hubtest::pumpMessagesUntil([&] { return note.started(); }, 5000, 10);
  EXPECT_EQ(note.StatusBar1->SimpleText(), "The note service is not configured.");
  EXPECT_EQ(note.Chromium1->ProfileFolder(), "");
}

}  // namespace
