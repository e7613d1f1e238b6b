// The Hubrion program as a process of its own on a private desktop, beside the Skype client
// stand-in in its own process: it starts, reaches the barrier's completion, attaches to the
// client the stand-in runs, and ends with exit code 0 when its main form gets WM_CLOSE. Its
// debug output (stderr) is read as its output. Every wait is a real-time wait on the two
// processes; this test runs no clock of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/program_process.h"
#include "plat/messages.h"
#include "server/main_hubrion_form.h"

namespace {

using HubrionProgram = hubtest::PrivateDesktopTest;

TEST_F(HubrionProgram, StartsAttachesAndEndsWithZeroOnClose) {
  hubtest::ProgramProcess hubrion("hubrion", "HUB_HUBRION");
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
