// The embedded browser control against a real headless chromium and a web server of the tests'
// own on 127.0.0.1: navigation and its before-browse veto, load end, reading the document,
// click listeners, the person's mouse and keys on the control, the pictures it is drawn from,
// a host's login asked for and given only where the handler gives it, and the private profile
// folder gone with the control.
#include "webui/chromium.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/build_folder.h"
#include "common/pumps.h"
#include "common/real_time.h"
#include "common/standin_process.h"
#include "common/temp_root.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "vcl/forms.h"
#include "vcl/jpeg_image.h"
#include "webui/support/note_page_server.h"
#include "webui/web_face.h"

namespace {

using hubtest::testTempPath;
using webuitest::NotePageServer;

// Whether any process's command line names the text (a browser left running).
bool anyProcessNames(const std::string& text) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process that ends while it is read fails the read ("No such process"): it is gone.
    std::string cmdline;
    try {
      std::ifstream f(entry.path() / "cmdline");
      cmdline.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
      continue;
    }
    if (cmdline.find(text) != std::string::npos) return true;
  }
  return false;
}

// A file of build/test-artifacts/, where the pictures of the tests go.
std::string artifact(const std::string& name) {
  const char* build = std::getenv("HUB_TEST_BINARY_DIR");
  const std::filesystem::path folder =
      std::filesystem::path(build ? build : ".") / "test-artifacts";
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

class ChromiumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.start("guest", "s3cret-guest")) << "the test's web server did not start";
    form_ = std::make_unique<TForm>(nullptr);
    form_->SetBounds(0, 0, 820, 640);
    browser_ = new TChromium(form_.get());
    browser_->SetParent(form_.get());
    browser_->SetBounds(0, 0, 800, 600);
    browser_->OnLoadEnd = [this](TChromium*, const std::string& url) { loads_.push_back(url); };
    browser_->OnBeforeBrowse = [this](TChromium*, const std::string& url, bool main, bool& cancel) {
      navigations_.push_back((main ? "main " : "sub ") + url);
      cancel = url.find("elsewhere") != std::string::npos;
    };
    form_->Show();
  }
  void TearDown() override {
    form_.reset();
    server_.kill();
  }

  bool loadAndWait(const std::string& url) {
    const size_t before = loads_.size();
    browser_->LoadURL(url);
    const bool loaded =
        hubtest::pumpMessagesUntil([&] { return loads_.size() > before; }, 30000, 10);
    if (!loaded)
      ADD_FAILURE() << "not loaded: " << url << " ready " << browser_->Ready() << " url "
                    << browser_->URL() << " failure " << browser_->Failure();
    return loaded;
  }

  TChromiumValues evaluate(const std::string& expression) {
    TChromiumValues got;
    bool done = false;
    browser_->evaluate(expression, [&](const TChromiumValues& v) {
      got = v;
      done = true;
    });
    EXPECT_TRUE(hubtest::pumpMessagesUntil([&] { return done; }, 15000, 10)) << expression;
    return got;
  }

  std::string text(const std::string& expression) {
    const TChromiumValues v = evaluate(expression);
    return v.ok && v.items.size() == 1 && v.items[0] ? *v.items[0] : "<" + v.error + ">";
  }

  // The control shows a picture of the page at its own size, as a person sees it before using
  // it (the browser takes no input before it has drawn the page).
  bool seesThePage() {
    return hubtest::pumpMessagesUntil(
        [&] {
          const TGraphic* g = browser_->Picture()->Graphic();
          return g && g->Width() == browser_->Width() && g->Height() == browser_->Height();
        },
        15000, 10);
  }

  // The centre of an element of the page, in the control's pixels.
  TPoint centre(const std::string& id) {
    const TChromiumValues v = evaluate("(() => { const r = document.getElementById('" + id +
                                       "').getBoundingClientRect(); return [r.left + r.width / "
                                       "2, r.top + r.height / 2]; })()");
    if (!v.ok || v.items.size() != 2 || !v.items[0] || !v.items[1]) return {-1, -1};
    return {int(std::stod(*v.items[0])), int(std::stod(*v.items[1]))};
  }

  NotePageServer server_;
  std::unique_ptr<TForm> form_;
  TChromium* browser_ = nullptr;
  std::vector<std::string> loads_;
  std::vector<std::string> navigations_;
};

TEST_F(ChromiumTest, LoadsThePageReadsItAndIsDrawnFromItsPictures) {
  const std::string page = server_.base() + "/select-evernote-note-details.php?email=a%40b.c";
  ASSERT_TRUE(loadAndWait(page)) << browser_->Failure();
  EXPECT_EQ(loads_.back(), page);
  EXPECT_EQ(browser_->URL(), page);
  ASSERT_FALSE(navigations_.empty());
  EXPECT_EQ(navigations_.front(), "main " + page);
  EXPECT_EQ(text("document.getElementById('emailAddress').value"), "a@b.c");
  // Arrays give one item each; null is no value; an exception is reported, not a value.
  const TChromiumValues v = evaluate("['x', null, 3, true]");
  ASSERT_TRUE(v.ok);
  ASSERT_EQ(v.items.size(), 4u);
  EXPECT_EQ(*v.items[0], "x");
  EXPECT_FALSE(v.items[1].has_value());
  EXPECT_EQ(*v.items[2], "3");
  EXPECT_EQ(*v.items[3], "true");
  const TChromiumValues bad = evaluate("noSuchThing.at.all");
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.error.find("noSuchThing"), std::string::npos) << bad.error;

  // The control's picture is the page as the browser drew it.
  ASSERT_TRUE(seesThePage());
  auto* jpeg = dynamic_cast<TJPEGImage*>(browser_->Picture()->Graphic());
  ASSERT_NE(jpeg, nullptr);
  EXPECT_EQ(jpeg->Width(), 800);
  EXPECT_EQ(jpeg->Height(), 600);
  jpeg->SaveToFile(artifact("chromium-control-note-page.jpg"));
}

TEST_F(ChromiumTest, ACancelledNavigationLeavesThePageAsItWas) {
  const std::string page = server_.base() + "/select-evernote-note-details.php";
  ASSERT_TRUE(loadAndWait(page)) << browser_->Failure();
  const size_t before = navigations_.size();
  evaluate("document.getElementById('foreign').click()");
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return navigations_.size() > before; }, 15000, 10));
  EXPECT_EQ(navigations_.back(),
            "main http://localhost:" + std::to_string(server_.port()) + "/elsewhere.html");
  // The page stays: its document is still there, and no request left for the other host.
  EXPECT_EQ(text("document.title"), "Note details");
  EXPECT_EQ(browser_->URL(), page);
  for (const std::string& r : server_.requests())
    EXPECT_EQ(r.find("elsewhere"), std::string::npos) << r;
}

TEST_F(ChromiumTest, ThePersonsMouseAndKeysReachThePageAndClicksReachTheListener) {
  ASSERT_TRUE(loadAndWait(server_.base() + "/select-evernote-note-details.php"))
      << browser_->Failure();
  int records = 0, cancels = 0;
  browser_->addClickListener("recordButton", [&] { ++records; });
  browser_->addClickListener("cancelButton", [&] { ++cancels; });
  // The listeners are attached once the page answered; a click of the page's own is one too.
  evaluate("1");

  // The person types into the e-mail box: a click on it, then the characters.
  ASSERT_TRUE(seesThePage());
  const TPoint box = centre("emailAddress");
  ASSERT_GE(box.X, 0);
  ASSERT_TRUE(browser_->mouseDown(mbLeft, 0, box.X, box.Y));
  ASSERT_TRUE(browser_->mouseUp(mbLeft, 0, box.X, box.Y));
  for (char c : std::string("me@x.org")) ASSERT_TRUE(browser_->keyPress(c));
  EXPECT_EQ(text("document.getElementById('emailAddress').value"), "me@x.org");

  const TPoint record = centre("recordButton");
  browser_->mouseDown(mbLeft, 0, record.X, record.Y);
  browser_->mouseUp(mbLeft, 0, record.X, record.Y);
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return records == 1; }, 15000, 10));
  EXPECT_EQ(cancels, 0);
  // Another page drops the listeners.
  ASSERT_TRUE(loadAndWait(server_.base() + "/select-evernote-note-details.php?x=1"));
  evaluate("document.getElementById('recordButton').click()");
  evaluate("1");
  EXPECT_EQ(records, 1);
}

// A form laid out after its browser started (a slow machine shows the note form before its
// last layout): the pictures follow the control's new size, and a click where the picture shows
// a button reaches that button.
TEST_F(ChromiumTest, AControlResizedAfterItsBrowserStartedIsDrawnAndClickedAtItsNewSize) {
  ASSERT_TRUE(loadAndWait(server_.base() + "/select-evernote-note-details.php"))
      << browser_->Failure();
  ASSERT_TRUE(seesThePage());
  int records = 0;
  browser_->addClickListener("recordButton", [&] { ++records; });
  for (const TRect size : {TRect{0, 0, 700, 330}, TRect{0, 0, 780, 520}}) {
    SCOPED_TRACE(std::to_string(size.Right) + "x" + std::to_string(size.Bottom));
    browser_->SetBounds(size.Left, size.Top, size.Right, size.Bottom);
    ASSERT_TRUE(seesThePage()) << "the picture stays "
                               << browser_->Picture()->Graphic()->Width() << "x"
                               << browser_->Picture()->Graphic()->Height();
    const int before = records;
    const TPoint record = centre("recordButton");
    browser_->mouseDown(mbLeft, 0, record.X, record.Y);
    browser_->mouseUp(mbLeft, 0, record.X, record.Y);
    EXPECT_TRUE(hubtest::pumpMessagesUntil([&] { return records == before + 1; }, 15000, 10));
  }
}

TEST_F(ChromiumTest, ALoginGoesOnlyWhereTheHandlerGivesIt) {
  std::vector<TChromiumAuthChallenge> asked;
  browser_->OnAuthCredentials = [&](TChromium*, const TChromiumAuthChallenge& c, std::string& user,
                                    std::string& password) {
    asked.push_back(c);
    if (c.origin != server_.base()) return false;
    user = "guest";
    password = "s3cret-guest";
    return true;
  };
  ASSERT_TRUE(loadAndWait(server_.base() + "/talk/")) << browser_->Failure();
  EXPECT_EQ(
      text("document.getElementById('forum') && document.getElementById('forum').textContent"),
      "Support forum");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].origin, server_.base());
  EXPECT_EQ(asked[0].realm, "forum");
  EXPECT_EQ(asked[0].scheme, "basic");
  EXPECT_FALSE(asked[0].fromProxy);

  // Another host asks too: the handler gives nothing, and the page is the host's refusal.
  const std::string other = "http://localhost:" + std::to_string(server_.port()) + "/talk/";
  ASSERT_TRUE(loadAndWait(other));
  EXPECT_EQ(text("document.title"), "Login");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].origin, "http://localhost:" + std::to_string(server_.port()));
  int given = 0, refusedOrNone = 0;
  for (const std::string& r : server_.requests()) {
    if (r.find("/talk/") == std::string::npos) continue;
    if (r.find("auth=ok") != std::string::npos) {
      ++given;
      EXPECT_NE(r.find("host=127.0.0.1:"), std::string::npos) << r;
    } else {
      ++refusedOrNone;
    }
  }
  EXPECT_EQ(given, 1);
  EXPECT_GE(refusedOrNone, 2);
}

TEST_F(ChromiumTest, TheBrowserAndItsProfileFolderGoWithTheControl) {
  ASSERT_TRUE(loadAndWait(server_.base() + "/select-evernote-note-details.php"))
      << browser_->Failure();
  const std::string profile = browser_->ProfileFolder();
  ASSERT_FALSE(profile.empty());
  EXPECT_TRUE(std::filesystem::is_directory(profile));
  EXPECT_EQ(std::filesystem::status(profile).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_TRUE(anyProcessNames(profile));
  // The browser's singleton socket lives in a folder of its own beside the profile.
  std::error_code noLink;
  const std::filesystem::path singleton =
      std::filesystem::read_symlink(std::filesystem::path(profile) / "SingletonSocket", noLink)
          .parent_path();
  ASSERT_FALSE(noLink) << noLink.message();
  EXPECT_TRUE(std::filesystem::is_directory(singleton)) << singleton;
  form_.reset();
  EXPECT_FALSE(std::filesystem::exists(profile));
  EXPECT_FALSE(std::filesystem::exists(singleton)) << singleton;
  EXPECT_TRUE(hubtest::eventually([&] { return !anyProcessNames(profile); }, 10000));
}

}  // namespace

namespace {

// The face's check in a browser of its own (chromium_face_check.py), as a process.
class FaceCheck : public hubtest::StandinProcess {
 public:
  bool run(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"/usr/bin/python3",
                                  hubtest::sourceFile("tests/webui/chromium_face_check.py")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return spawn("/usr/bin/python3", argv);
  }
};

// The browser control in the web face as a person sees it: its picture drawn in the page, the
// person's click and keys on it reaching the embedded page.
TEST_F(ChromiumTest, InTheWebFaceThePersonSeesThePageAndTypesIntoIt) {
  webui::WebFace face;
  face.start();
  browser_->SetName("Chromium1");
  form_->SetCaption("Embedded browser");
  ASSERT_TRUE(loadAndWait(server_.base() + "/select-evernote-note-details.php"))
      << browser_->Failure();
  ASSERT_TRUE(seesThePage());
  const TPoint box = centre("emailAddress");
  ASSERT_GE(box.X, 0);
  FaceCheck check;
  const std::string signal = testTempPath("typed");
  ASSERT_TRUE(check.run({face.url(), artifact(""), std::to_string(box.X), std::to_string(box.Y),
                         "hi@x.org", signal}));
  const auto pump = [] {
    plat::ProcessPendingMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  };
  ASSERT_TRUE(check.waitForOutput("TYPED", 60000, pump));
  // The keys are on their way from the face's page to the program: the box fills as they come.
  std::string typed;
  for (int look = 0; look < 5000 && typed != "hi@x.org"; ++look)
    typed = text("document.getElementById('emailAddress').value");
  EXPECT_EQ(typed, "hi@x.org");
  // The page shows the text once it drew again after it: the box given up is such a change.
  // The pictures are counted before: the new one can arrive while the blur's answer is awaited.
  const int shown = browser_->PicturesShown();
  evaluate("document.getElementById('emailAddress').blur()");
  ASSERT_TRUE(
      hubtest::pumpMessagesUntil([&] { return browser_->PicturesShown() > shown; }, 15000, 10));
  ASSERT_TRUE(
      hubtest::pumpMessagesUntil([&] { return !face.bridge().picturesPending(); }, 15000, 10));
  ASSERT_TRUE(plat::writeWholeFile(signal, "typed"));
  const int code = check.waitExit(60000, pump);
  std::string output;
  for (const std::string& line : check.output()) output += line + "\n";
  ASSERT_EQ(code, 0) << output;
  EXPECT_NE(output.find("DONE"), std::string::npos) << output;
}

}  // namespace
