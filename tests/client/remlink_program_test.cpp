// The Remlink program as a process of its own on a private desktop, beside the Skype client
// stand-in of its user's account in its own process: it starts, makes its forms in their order
// with the driving screen docked into the main window, runs its start chain (the two-accounts
// notice and the Skype detection wizard, each clicked through in the program's page as a person
// does), attaches to the client the stand-in runs, and ends with exit code 0 when its main window gets
// WM_CLOSE, its shut-down run once. Every wait is a real-time wait on the two processes; this
// test runs no clock of its own.
#include <gtest/gtest.h>

#include <string>

#include "client/remlink_true_main_form.h"
#include "common/program_page.h"
#include "common/program_process.h"
#include "plat/messages.h"

namespace {

using RemlinkProgram = hubtest::PrivateDesktopTest;

TEST_F(RemlinkProgram, AttachesToItsAccountAndEndsWithZeroOnClose) {
  // The client runs first: the start chain's discovery broadcast finds it.
  hubtest::SkypeStandinProcess alice("alice", desktop_);
  ASSERT_TRUE(alice.start());
  hubtest::ProgramProcess remlink("remlink", "HUB_REMLINK");
  ASSERT_TRUE(remlink.start());
  hubtest::ProgramPage page(hubtest::ProgramPage::printedAddress(remlink));
  ASSERT_TRUE(page.valid()) << remlink.outputText();
  // The notice first (a fresh settings root shows it), then the detection wizard, which finds
  // the client already running.
  ASSERT_TRUE(remlink.waitForOutput("(TfrmMain.WMGlobalInitComplete) 2. Showing the two-accounts "
                                    "notice.",
                                    20000))
      << remlink.outputText();
  ASSERT_TRUE(page.closeTwoAccountsNotice()) << page.last().dump();
  ASSERT_TRUE(remlink.waitForOutput("(TfrmMain.WMGlobalInitComplete) 3. (first-run chain) "
                                    "Showing: TfrmWizardSkypeDetection",
                                    20000))
      << remlink.outputText();
  EXPECT_FALSE(remlink.printed("(TfrmMain.WMGlobalInitComplete) 7.")) << remlink.outputText();
  ASSERT_TRUE(page.finishSkypeDetection(true)) << page.last().dump() << remlink.outputText();
  ASSERT_TRUE(remlink.waitForOutput("(TfrmMain.WMGlobalInitComplete) 7.", 20000))
      << remlink.outputText();
  EXPECT_TRUE(remlink.printed("(TfrmMain.WMGlobalInitComplete) 2. The two-accounts notice closed "
                              "with modal result 1."))
      << remlink.outputText();
  EXPECT_TRUE(remlink.printed("(TfrmMain.WMGlobalInitComplete) 3. (first-run chain) "
                              "TfrmWizardSkypeDetection ended with modal result 1"))
      << remlink.outputText();
  EXPECT_TRUE(remlink.printed("(TfrmMain.WMGlobalInitComplete) 4. (first-run chain) Not built "
                              "yet, skipped: TfrmWizardEmoBasicConfig"))
      << remlink.outputText();
  EXPECT_TRUE(
      remlink.printed("(TfrmMain.WMGlobalInitComplete) 1. Attaching to Skype (discovery "
                      "broadcast)."))
      << remlink.outputText();
  EXPECT_FALSE(alice.waitForJournal("CURRENTUSERHANDLE alice", 15000).empty())
      << remlink.outputText();
  EXPECT_TRUE(remlink.printed("(TfrmMain.WMAppStartup) 3. Client datasets opened."))
      << remlink.outputText();
  // The driving screen is made second and docked at the main window's start-up.
  EXPECT_TRUE(
      remlink.printed("(TfrmRemlinkTrueMain.WMAppStartup) 6. Logic form docked into Debug; the "
                      "Vova Zurizovez docked into Mini-Navigator."))
      << remlink.outputText();
  EXPECT_FALSE(remlink.printed("(Remlink) Form not built yet, skipped: TfrmMiniNav"))
      << remlink.outputText();
  for (const char* form : {"TfrmWizardSkypeContactsList", "TfrmWizardSkypeSearchForNewContacts"})
    EXPECT_FALSE(remlink.printed(std::string("(Remlink) Form not built yet, skipped: ") + form))
        << remlink.outputText();

  const HWND main = plat::FindWindowByTitlePrefix("", REMLINK_CAPTION_PREFIX);
  ASSERT_NE(main, HWND(0));
  PostMessage(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(remlink.waitExit(15000), 0) << remlink.outputText();
  int shutDowns = 0;
  for (const std::string& line : remlink.output())
    shutDowns += line == "(TfrmMain.shutDownForm) Shutting down.";
  EXPECT_EQ(shutDowns, 1) << remlink.outputText();
  EXPECT_TRUE(remlink.printed("(TfrmRemlinkTrueMain.shutDownForm) d. FIRST_RUN stored as false."));
}

}  // namespace
