// The Skype instance selector: the client of the account that the skypeInstance switch names,
// told apart by the process of its main window; a second process holds another account's client.
#include "skype/skype_instance_selector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "common/pumps.h"
#include "common/raised.h"
#include "foundation/settings/command_line_args.h"
#include "plat/desktop.h"
#include "plat/messages.h"
#include "plat/support_desktop/helper_process.h"
#include "plat/windows.h"

namespace {

using desktoptest::Helper;

class SkypeInstanceSelectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::LeaveDesktop();  // this test's own desktop
    ::setenv("PLAT_DESKTOP_LINGER_MS", "300", 1);
    // Joined first, so that the windows come onto it in the order the test makes them.
    ASSERT_TRUE(plat::JoinDesktop());
  }
  void TearDown() override {
    for (HWND w : windows_) DestroyWindow(w);
    setCommandLineArgumentsOverride(std::nullopt);
    plat::LeaveDesktop();
    ::unsetenv("PLAT_DESKTOP_LINGER_MS");
  }
  static void commandLine(std::vector<std::string> arguments) {
    setCommandLineArgumentsOverride(std::move(arguments));
  }
  // A Skype main window of this process.
  HWND ownClient(const std::string& title) {
    WindowParams params;
    params.className = "tSkMainForm.UnicodeClass";
    params.title = title;
    windows_.push_back(CreateWindowPlat(params));
    return windows_.back();
  }
  // A Skype main window of another process.
  static HWND otherClient(Helper& helper, const std::string& title) {
    return helper.window("tSkMainForm.UnicodeClass", title);
  }

  TSkypeInstanceSelector selector_;
  std::vector<HWND> windows_;
};

TEST_F(SkypeInstanceSelectorTest, WithoutTheSwitchEveryClientIsAccepted) {
  commandLine({"restarted"});
  EXPECT_EQ(raisedMessage([&] { selector_.isDesiredSkypeInstance(1); }),
            "(TSkypeInstanceSelector.isDesiredSkypeInstance) Did you forget to call "
            "rememberSkypeInstance()?");
  EXPECT_FALSE(selector_.acceptsAnyInstance());
  EXPECT_TRUE(selector_.rememberSkypeInstance());
  EXPECT_TRUE(selector_.acceptsAnyInstance());
  EXPECT_TRUE(selector_.isDesiredSkypeInstance(ownClient("Skype - bob")));
  EXPECT_TRUE(selector_.isDesiredSkypeInstance(0x7777700000001ull));  // any window at all
  EXPECT_EQ(selector_.userHandle(), "");
}

TEST_F(SkypeInstanceSelectorTest, ASwitchWithoutAHandleIsRefused) {
  commandLine({"skypeInstance="});
  EXPECT_EQ(raisedMessage([&] { selector_.rememberSkypeInstance(); }),
            "(TSkypeInstanceSelector.rememberSkypeInstance) The Skype instance command line "
            "switch was specified but no user handle was given.");
}

TEST_F(SkypeInstanceSelectorTest, AWantedClientThatIsNotRunningIsNotFoundUnlessAnyIsAccepted) {
  commandLine({"SKYPEINSTANCE=bob"});  // the switch's name in any case
  ownClient("Notes - bob");            // no "Skype" in it
  ownClient("Skype - Bob");            // the handle keeps its case
  hubtest::DebugCapture debug;
  EXPECT_FALSE(selector_.rememberSkypeInstance());
  EXPECT_EQ(selector_.userHandle(), "bob");
  EXPECT_FALSE(selector_.acceptsAnyInstance());
  const auto lines = debug.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "(TSkypeInstanceSelector.rememberSkypeInstance) Could not find Skype window "
                      "with (Skype,  - bob in the title."),
            lines.end());
  EXPECT_FALSE(selector_.isDesiredSkypeInstance(windows_[1]));

  selector_.setAnySkypeInstanceAccepted(true);
  EXPECT_TRUE(selector_.isAnySkypeInstanceAccepted());
  EXPECT_TRUE(selector_.rememberSkypeInstance());
  EXPECT_TRUE(selector_.acceptsAnyInstance());
  EXPECT_TRUE(selector_.isDesiredSkypeInstance(windows_[1]));
}

TEST_F(SkypeInstanceSelectorTest, TheHandleIsTakenAsItIsWritten) {
  commandLine({"skypeInstance=007"});  // a handle of digits is no number
  const HWND mine = ownClient("Skype - 007");
  EXPECT_TRUE(selector_.rememberSkypeInstance());
  EXPECT_EQ(selector_.userHandle(), "007");
  EXPECT_TRUE(selector_.isDesiredSkypeInstance(mine));
}

TEST_F(SkypeInstanceSelectorTest, BobIsNotBobby) {
  Helper helper;
  ASSERT_TRUE(helper.ready());
  const HWND bob = ownClient("Skype - bob");
  const HWND bobby = otherClient(helper, "Skype - bobby");  // newer: enumerated first
  ASSERT_NE(bobby, 0u);
  struct Case {
    std::string handle;
    bool acceptsBob, acceptsBobby;
  };
  for (const Case& c : {Case{"bob", true, false}, Case{"bobby", false, true}}) {
    commandLine({"skypeInstance=" + c.handle});
    TSkypeInstanceSelector selector;
    EXPECT_TRUE(selector.rememberSkypeInstance()) << c.handle;
    EXPECT_EQ(selector.isDesiredSkypeInstance(bob), c.acceptsBob) << c.handle;
    EXPECT_EQ(selector.isDesiredSkypeInstance(bobby), c.acceptsBobby) << c.handle;
    selector.setAnySkypeInstanceAccepted(true);
    EXPECT_TRUE(selector.isDesiredSkypeInstance(bob));
    EXPECT_TRUE(selector.isDesiredSkypeInstance(bobby));
  }
}

TEST_F(SkypeInstanceSelectorTest, ARestartedClientIsFoundAgainAndAGoneOneIsNoLongerTaken) {
  commandLine({"skypeInstance=bob"});
  auto first = std::make_unique<Helper>();
  ASSERT_TRUE(first->ready());
  const HWND before = otherClient(*first, "Skype - bob");
  EXPECT_TRUE(selector_.rememberSkypeInstance());
  EXPECT_TRUE(selector_.isDesiredSkypeInstance(before));

  first.reset();  // the client ends, and its window leaves the desktop
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return !IsWindow(before); }));
  const HWND mine = ownClient("Skype - bobby");
  EXPECT_FALSE(selector_.rememberSkypeInstance());
  EXPECT_FALSE(selector_.isDesiredSkypeInstance(mine));

  Helper second;  // and is started again
  ASSERT_TRUE(second.ready());
  const HWND after = otherClient(second, "Skype - bob");
  EXPECT_FALSE(selector_.isDesiredSkypeInstance(after));  // not looked for yet
  EXPECT_TRUE(selector_.rememberSkypeInstance());
  EXPECT_TRUE(selector_.isDesiredSkypeInstance(after));
  EXPECT_FALSE(selector_.isDesiredSkypeInstance(mine));
}

}  // namespace
