/*
 * Checks how the command line picks the web or the console face, when a browser counts as
 * available, and what starting a face prints, opens and returns. The choice is tested on plain
 * argument lists. The start tests share a fixture that lays out folders with a made-up xdg-open
 * and puts a recording launcher in place of the shell's, so an opening is noted down and can be
 * compared. PATH, the display variables and the launcher belong to the whole process, so each test
 * must leave them as it found them.
 */
#include "webui/face_switch.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/virtual_time.h"
#include "plat/shell.h"
#include "shellkit/support/recording_launcher.h"
#include "vcl/application.h"
#include "webui/support/page_client.h"

namespace {

TEST(FaceSwitchTest, TheSwitchChoosesTheFaceAndRefusesAnotherValue) {
  struct Case {
    std::vector<const char*> args;  // after the program's name
    bool ok;
    webui::FaceKind kind;
  };
  using webui::FaceKind;
  // Values are matched exactly, so Web with a capital is refused, and so is the bare switch
  // without a value. A bad value is refused even after a good one, as the last row shows. In the
  // refused rows the kind is a filler that is not compared.
  const Case cases[] = {
      {{}, true, FaceKind::Web},
      {{"skypeInstance=bob", "email=false"}, true, FaceKind::Web},
      {{"--ui=web"}, true, FaceKind::Web},
      {{"--ui=console"}, true, FaceKind::Console},
      {{"SDGBPUCFZKWR=kscesgdfs", "--ui=console", "restarted"}, true, FaceKind::Console},
      {{"--ui=console", "--ui=web"}, true, FaceKind::Web},  // the last one counts
      {{"--uinput=x"}, true, FaceKind::Web},                // another switch
      {{"--ui=browser"}, false, FaceKind::Web},
      {{"--ui=Web"}, false, FaceKind::Web},
      {{"--ui="}, false, FaceKind::Web},
      {{"--ui"}, false, FaceKind::Web},
      {{"--ui=console", "--ui=\xe9"}, false, FaceKind::Web},
  };
  for (const Case& c : cases) {
    // The list has the shape main receives, with the program's name first, but no null pointer
    // follows the last argument: the reader has to keep to the count.
    std::vector<const char*> argv{"program"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const webui::FaceChoice choice = webui::chooseFace(int(argv.size()), argv.data());
    std::string line;
    for (const char* a : c.args) line += std::string(a) + " ";
    EXPECT_EQ(choice.ok, c.ok) << line;
    if (c.ok) {
      EXPECT_EQ(choice.kind, c.kind) << line;
      EXPECT_EQ(choice.error, "") << line;
    } else {
      // The message has to name both accepted values, so that a person can correct the switch from
      // it alone.
      EXPECT_NE(choice.error.find("web or console"), std::string::npos) << line << choice.error;
    }
  }
  EXPECT_NE(std::string(webui::kFaceSwitchHelp).find("--ui=web"), std::string::npos);
  EXPECT_NE(std::string(webui::kFaceSwitchHelp).find("--ui=console"), std::string::npos);
}

// The environment a test sets, put back as it was afterwards.
class SavedEnvironment {
 public:
  // A variable that was not set is kept as no value, apart from one set to an empty text, so that
  // the destructor removes it again. The text is copied because a later setenv may invalidate the
  // pointer getenv gave.
  explicit SavedEnvironment(std::vector<std::string> names) {
    for (auto& name : names) {
      const char* v = ::getenv(name.c_str());
      saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
  }
  ~SavedEnvironment() {
    for (auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  // An empty value removes the variable, so an empty field in the tables below means not set at
  // all. Only the names given to the constructor are put back; setting another one here would leak
  // into later tests.
  static void set(const char* name, const std::string& value) {
    if (value.empty())
      ::unsetenv(name);
    else
      ::setenv(name, value.c_str(), 1);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class FaceStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs side by side out of each other's folders.
    // Whatever an earlier run left under the same name is removed first.
    folder_ = std::filesystem::temp_directory_path() /
              ("face-switch-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "withBrowser");
    std::filesystem::create_directories(folder_ / "notExecutable");
    std::filesystem::create_directories(folder_ / "empty");
    writeTool(folder_ / "withBrowser" / "xdg-open", 0700);
    // The same file without the execute bit: finding the name on PATH must not be enough.
    writeTool(folder_ / "notExecutable" / "xdg-open", 0600);
    launcher_ = std::make_shared<hubtest::RecordingLauncher>();
    plat::setShellLauncher(launcher_);
  }
  void TearDown() override {
    plat::setShellLauncher(nullptr);
    vcl::resetApplication();
    std::filesystem::remove_all(folder_);
  }
  static void writeTool(const std::filesystem::path& path, mode_t mode) {
    // The stream is a temporary, closed at the end of this statement, so the script is fully
    // written before its mode is set.
    std::ofstream(path) << "#!/bin/sh\nexit 0\n";
    ::chmod(path.c_str(), mode);
  }
  std::string folder(const char* name) const { return (folder_ / name).string(); }

  hubtest::VirtualTime time_;
  std::filesystem::path folder_;
  std::shared_ptr<hubtest::RecordingLauncher> launcher_;
  // Being a member, this saves the variables before SetUp runs and restores them after TearDown,
  // also when an assertion ends the test early.
  SavedEnvironment environment_{{"PATH", "DISPLAY", "WAYLAND_DISPLAY"}};
};

TEST_F(FaceStartTest, ABrowserIsThereOnlyWithXdgOpenOnThePathAndADisplay) {
  struct Case {
    std::string path, display, wayland;
    bool available;
  };
  const std::string with = folder("withBrowser");
  // PATH is taken as a list of folders, so the last row, which names the tool itself, finds
  // nothing. With PATH removed, no default folders are searched in its place.
  const Case cases[] = {
      {with, ":0", "", true},
      {with, "", "wayland-0", true},
      {folder("empty") + ":" + with, ":1", "", true},  // in a later folder of PATH
      {with, "", "", false},                           // no display
      {folder("empty"), ":0", "", false},
      {folder("notExecutable"), ":0", "", false},
      {"", ":0", "", false},  // no PATH at all
      {folder("withBrowser") + "/xdg-open", ":0", "", false},
  };
  for (const Case& c : cases) {
    // All three are set for each case, since a value left from the row before would change the
    // result.
    SavedEnvironment::set("PATH", c.path);
    SavedEnvironment::set("DISPLAY", c.display);
    SavedEnvironment::set("WAYLAND_DISPLAY", c.wayland);
    EXPECT_EQ(webui::browserAvailable(), c.available)
        << c.path << " display=" << c.display << " wayland=" << c.wayland;
  }
}

// What startFace wrote to its stream.
std::string written(std::FILE* f) {
  // The position stands after what was just written, and C requires a repositioning between
  // writing to a stream and reading from it.
  std::rewind(f);
  std::string text;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

TEST_F(FaceStartTest, TheWebFacePrintsItsAddressOnceAndOpensItWhenABrowserIsThere) {
  for (const bool browser : {true, false}) {
    // Both rounds use one recorder: without this the second would still see the first round's
    // opening. The display is set in both, so only PATH decides.
    launcher_->calls.clear();
    SavedEnvironment::set("PATH", folder(browser ? "withBrowser" : "empty"));
    SavedEnvironment::set("DISPLAY", ":0");
    SavedEnvironment::set("WAYLAND_DISPLAY", "");
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    auto face = webui::startFace(webui::FaceKind::Web, out);
    ASSERT_NE(face, nullptr);
    const std::string url = face->url();
    // The whole text is compared, so a second line or any other output fails too.
    EXPECT_EQ(written(out), std::string(webui::kPageLinePrefix) + url + "\n");
    std::fclose(out);
    if (browser)
      EXPECT_EQ(launcher_->calls, std::vector<std::string>{"open|" + url + "|"});
    else
      EXPECT_TRUE(launcher_->calls.empty());

    // The face is started: its page answers with the token.
    webuitest::PageClient page(face->server().port());
    page.get("/?token=" + face->server().token());
    // The status is looked at after the client's connection has closed, when the answer has come.
    hubtest::pumpUntil([&] { return page.closed(); });
    EXPECT_EQ(page.status(), 200) << browser;
  }
}

TEST_F(FaceStartTest, TheConsoleHasNoFacePrintsNothingAndOpensNothing) {
  // A browser is made available on purpose, so that the empty list of openings is due to the
  // console being chosen.
  SavedEnvironment::set("PATH", folder("withBrowser"));
  SavedEnvironment::set("DISPLAY", ":0");
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(webui::startFace(webui::FaceKind::Console, out), nullptr);
  EXPECT_EQ(written(out), "");
  std::fclose(out);
  EXPECT_TRUE(launcher_->calls.empty());
}

}  // namespace
