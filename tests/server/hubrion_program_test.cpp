// The Hubrion program as a process of its own on a private desktop, beside the Skype client
// stand-in in its own process: it starts, reaches the barrier's completion, attaches to the
// client the stand-in runs, and ends with exit code 0 when its main form gets WM_CLOSE. Its
// debug output (stderr) is read as its output. Every wait is a real-time wait on the two
// processes; this test runs no clock of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/skype_standin_process.h"
#include "common/standin_process.h"
#include "plat/desktop.h"
#include "plat/messages.h"
#include "server/main_hubrion_form.h"

namespace {

class HubrionProcess : public hubtest::StandinProcess {
 public:
  bool start() {
    const std::string program = hubtest::standinProgram("hubrion", "HUB_HUBRION");
    // The debug lines go to stderr: the shell hands them to the output this harness reads.
    return spawn("/bin/sh", {"sh", "-c", "exec \"$0\" 2>&1", program});
  }
};

class HubrionProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_ = hubtest::freshDesktopFolder("HubrionProgram");
    plat::LeaveDesktop();
    ::setenv("PLAT_DESKTOP", desktop_.c_str(), 1);
    ASSERT_TRUE(plat::JoinDesktop());
  }
  void TearDown() override {
    plat::LeaveDesktop();
    ::unsetenv("PLAT_DESKTOP");
  }
  std::string desktop_;
};

TEST_F(HubrionProgram, StartsAttachesAndEndsWithZeroOnClose) {
  HubrionProcess hubrion;
  ASSERT_TRUE(hubrion.start());
  ASSERT_TRUE(hubrion.waitForOutput("(TfrmMainHubrion.OnGlobalInitComplete) 4.", 20000))
      << "output lines: " << hubrion.output().size();
  // The client comes up after the program: its API_AVAILABLE broadcast starts the attach.
  hubtest::SkypeStandinProcess bob("bob", desktop_);
  ASSERT_TRUE(bob.start());
  EXPECT_FALSE(bob.waitForJournal("CURRENTUSERHANDLE bob", 15000).empty());

  const HWND main = plat::FindWindowByTitlePrefix("", HUBRION_CAPTION_PREFIX);
  ASSERT_NE(main, HWND(0));
  PostMessage(main, WM_CLOSE, 0, 0);
  const int exitCode = hubrion.waitExit(15000);
  std::string output;
  for (const std::string& line : hubrion.output()) output += line + "\n";
  EXPECT_EQ(exitCode, 0) << output;
  bool shutDown = false;
  for (const std::string& line : hubrion.output())
    shutDown |= line == "(TfrmMainHubrion.doFormShutdown) Shutting down.";
  EXPECT_TRUE(shutDown);
}

}  // namespace
