// The Hubrion program as a process of its own on a private desktop, beside the Skype client
// stand-in in its own process: it starts, reaches the barrier's completion, runs its first-run
// chain (on a fresh settings root the Skype account wizard, whose Cancel ends the chain; once that
// is marked completed the Skype detection wizard, clicked through in the program's page as a
// person does, which attaches to a client already running; after it the Rovio configuration
// wizard, whose Cancel ends the chain and which, finished against the robot stand-in, is skipped
// at the next start), and ends with exit code 0 when its
// main form gets WM_CLOSE. Its debug output (stderr) is read as its output. With the robot
// stand-in too and the device table pointing at it, it loads that row and ends as well. Every
// wait is a real-time wait on the processes; this test runs no clock of its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/program_page.h"
#include "common/program_process.h"
#include "common/rovio_standin_process.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "server/main_hubrion_form.h"

namespace {

constexpr const char* kChain = "(TfrmMainHubrion.OnGlobalInitComplete) 3. (first-run chain) ";
const std::string kShowingDetection = std::string(kChain) + "Showing: TfrmWizardSkypeDetection";

class HubrionProgram : public hubtest::PrivateDesktopTest {
 protected:
  // The account wizard marked completed, as scripts/run marks it: the chain opens on detection.
  void markFirstRunDone() {
    hubtest::ProgramProcess helper("hubrion-run-helper", "HUB_HUBRION_RUN_HELPER");
    ASSERT_TRUE(helper.start({"first-run", "done"}));
    ASSERT_EQ(helper.waitExit(15000), 0) << helper.outputText();
  }
  void closeWithZero(hubtest::ProgramProcess& hubrion) {
    const HWND main = plat::FindWindowByTitlePrefix("", HUBRION_CAPTION_PREFIX);
    ASSERT_NE(main, HWND(0));
    PostMessage(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(hubrion.waitExit(15000), 0) << hubrion.outputText();
    EXPECT_TRUE(hubrion.printed("(TfrmMainHubrion.doFormShutdown) Shutting down."));
  }
  // Only the Skype account wizard marked completed, as its Finish marks it in Hubrion's settings
  // (the program's name names them): after detection come the Rovio and headset wizards, as on
  // a robot owner's first run once the accounts are set up.
  // Further forms may be marked as well.
  void markAccountWizardDone(const std::vector<std::string>& more = {}) {
    setProgramFilePathOverride(hubtest::standinProgram("hubrion", "HUB_HUBRION"));
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    quickSaveIniVar_boolean(INI_SECTION_WIZARD_COMPLETED_SUCCESSFULLY,
                            "frmWizardSkypeAccountConfig_", true);
    for (const std::string& form : more)
      quickSaveIniVar_boolean(INI_SECTION_WIZARD_COMPLETED_SUCCESSFULLY, form, true);
    setProgramFilePathOverride("");
  }
  // Hubrion started on the robot's client stand-in, its detection wizard finished in the page.
  void startThroughDetection(hubtest::ProgramProcess& hubrion, hubtest::ProgramPage*& page) {
    ASSERT_TRUE(hubrion.start({"skypeInstance=bob"}));
    page = new hubtest::ProgramPage(hubtest::ProgramPage::printedAddress(hubrion));
    ASSERT_TRUE(page->valid()) << hubrion.outputText();
    ASSERT_TRUE(hubrion.waitForOutput(kShowingDetection, 20000)) << hubrion.outputText();
    ASSERT_TRUE(page->finishSkypeDetection(true)) << page->last().dump() << hubrion.outputText();
  }
  // The Rovio wizard driven as its owner would, against the robot stand-in: Next past the welcome
  // and access-point pages, the device editor filled with the stand-in's address and login,
  // Next, each step's test started where it waits for one, Next on passed steps, Finish.
  bool finishRovioWizard(hubtest::ProgramPage& page, int httpPort) {
    using json = nlohmann::json;
    const std::string wiz = "wizRovioConfiguration";
    auto on = [&](const std::string& name) {
      return page.waitUntil([&](const json& l) { return page.activePage(l, wiz) == name; },
                            30000);
    };
    auto next = [&] { return page.input(page.wizardButton(page.last(), wiz, "&Next >"), "click"); };
    if (!on("wizPageWelcome") || !next() || !on("wizPageWirelessAccessPoint") || !next() ||
        !on("wizPageEditConfiguration"))
      return false;
    const std::pair<const char*, std::string> fields[] = {
        {"txtDeviceAlias", "myRovio"}, {"txtIPAddress_1", "127"}, {"txtIPAddress_2", "0"},
        {"txtIPAddress_3", "0"},       {"txtIPAddress_4", "1"},   {"txtPortNumber", std::to_string(httpPort)},
        {"txtUserName", "admin"},      {"txtPassword", "admin"}};
    const json editor = page.control(page.last(), wiz);
    for (const auto& [name, text] : fields)
      if (!page.input(page.control(editor, name).value("id", 0), "text", {{"text", text}}))
        return false;
    if (!next()) return false;
    // From here the steps: a step waiting for its test gets Start Test, a passed one Next,
    // until the success page.
    for (int round = 0; round < 60; ++round) {
      if (!page.waitUntil([&](const json& l) {
            const std::string at = page.activePage(l, wiz);
            if (at == "wizpageSuccess") return true;
            const json p = page.control(page.control(l, wiz), at);
            const json start = page.control(p, "cmdStartTest");
            return page.wizardButton(l, wiz, "&Next >") != 0 ||
                   (start.value("visible", false) && start.value("enabled", false));
          }, 30000))
        return false;
      const std::string at = page.activePage(page.last(), wiz);
      if (at == "wizpageSuccess")
        return page.input(page.wizardButton(page.last(), wiz, "&Finish"), "click");
      if (int id = page.wizardButton(page.last(), wiz, "&Next >")) {
        if (!page.input(id, "click")) return false;
      } else {
        const json p = page.control(page.control(page.last(), wiz), at);
        if (!page.input(page.control(p, "cmdStartTest").value("id", 0), "click")) return false;
      }
      page.waitUntil([&](const json& l) { return page.activePage(l, wiz) != at; }, 2000);
    }
    return false;
  }
  // The client comes up after the program, while the detection wizard waits on its welcome page
  // (its API_AVAILABLE broadcast starts the attach); then WM_CLOSE to the main form: the wizard
  // ends with the program, which shuts down and ends with 0.
  void attachClientThenClose(hubtest::ProgramProcess& hubrion) {
    hubtest::SkypeStandinProcess bob("bob", desktop_);
    ASSERT_TRUE(bob.start());
    EXPECT_FALSE(bob.waitForJournal("CURRENTUSERHANDLE bob", 15000).empty());
    closeWithZero(hubrion);
  }
};

// A client that ran before Hubrion: the detection wizard, clicked through in the page, finds it
// (its close-first page skipped, its launch of the account's client handed over to the running
// one) and attaches; Finish ends the chain and the welcome step follows.
TEST_F(HubrionProgram, TheDetectionWizardAttachesToAClientThatRanBeforeIt) {
  markFirstRunDone();
  hubtest::SkypeStandinProcess bob("bob", desktop_);
  ASSERT_TRUE(bob.start());
  hubtest::ProgramProcess hubrion("hubrion", "HUB_HUBRION");
  ASSERT_TRUE(hubrion.start({"skypeInstance=bob"}));
  hubtest::ProgramPage page(hubtest::ProgramPage::printedAddress(hubrion));
  ASSERT_TRUE(page.valid()) << hubrion.outputText();
  ASSERT_TRUE(hubrion.waitForOutput(kShowingDetection, 20000)) << hubrion.outputText();
  EXPECT_TRUE(hubrion.printed(std::string(kChain) +
                              "Completed before, skipped: TfrmWizardSkypeAccountConfig_"));
  EXPECT_TRUE(bob.waitForJournal("CURRENTUSERHANDLE bob", 500).empty());  // not attached yet
  ASSERT_TRUE(page.finishSkypeDetection(true)) << page.last().dump() << hubrion.outputText();
  ASSERT_TRUE(hubrion.waitForOutput("(TfrmMainHubrion.OnGlobalInitComplete) 4.", 20000))
      << hubrion.outputText();
  EXPECT_FALSE(bob.waitForJournal("CURRENTUSERHANDLE bob", 15000).empty());
  EXPECT_TRUE(hubrion.printed(std::string(kChain) +
                              "TfrmWizardSkypeDetection ended with modal result 1"))
      << hubrion.outputText();
  EXPECT_TRUE(hubrion.printed(std::string(kChain) +
                              "Completed before, skipped: TfrmWizardRovioConfiguration"));
  EXPECT_TRUE(hubrion.printed(std::string(kChain) +
                              "Completed before, skipped: TfrmWizardEmoBasicConfig"));
  closeWithZero(hubrion);
}

// A fresh settings root: the chain opens the set on the Skype account wizard; its Cancel ends the
// chain (no detection wizard follows) and the welcome step runs.
TEST_F(HubrionProgram, OnAFreshRootTheAccountWizardComesFirstAndItsCancelEndsTheChain) {
  hubtest::ProgramProcess hubrion("hubrion", "HUB_HUBRION");
  ASSERT_TRUE(hubrion.start());
  hubtest::ProgramPage page(hubtest::ProgramPage::printedAddress(hubrion));
  ASSERT_TRUE(page.valid()) << hubrion.outputText();
  ASSERT_TRUE(hubrion.waitForOutput(std::string(kChain) + "Showing: TfrmWizardSkypeAccountConfig_",
                                    20000))
      << hubrion.outputText();
  ASSERT_TRUE(page.cancelWizard("wizSkypeAccountConfig_")) << page.last().dump();
  ASSERT_TRUE(hubrion.waitForOutput("(TfrmMainHubrion.OnGlobalInitComplete) 4.", 20000))
      << hubrion.outputText();
  EXPECT_TRUE(hubrion.printed(std::string(kChain) +
                              "TfrmWizardSkypeAccountConfig_ ended with modal result 2"));
  EXPECT_TRUE(hubrion.printed(std::string(kChain) + "Cancelled: the chain ends."));
  EXPECT_FALSE(hubrion.printed(kShowingDetection)) << hubrion.outputText();
  closeWithZero(hubrion);
}

// After the Skype wizards the chain shows the Rovio configuration wizard, then the headset
// wizard; a Cancel in either ends the chain (nothing follows it), and the program still closes
// with zero (a headset wizard's engine worker once outlived the program's end).
TEST_F(HubrionProgram, TheRovioAndHeadsetWizardsFollowTheSkypeOnesAndACancelEndsTheChain) {
  struct Case {
    std::vector<std::string> completed;
    const char* form;
    const char* wizard;
    const char* notAfter;
  } const cases[] = {
      {{}, "TfrmWizardRovioConfiguration", "wizRovioConfiguration", "TfrmWizardEmoBasicConfig"},
      {{"frmWizardRovioConfiguration"}, "TfrmWizardEmoBasicConfig", "wizBasicConfiguration_",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    markAccountWizardDone(c.completed);
    hubtest::SkypeStandinProcess bob("bob", desktop_);
    ASSERT_TRUE(bob.start());
    hubtest::ProgramProcess hubrion("hubrion", "HUB_HUBRION");
    hubtest::ProgramPage* page = nullptr;
    startThroughDetection(hubrion, page);
    std::unique_ptr<hubtest::ProgramPage> owned(page);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(hubrion.waitForOutput(std::string(kChain) + "Showing: " + c.form, 20000))
        << hubrion.outputText();
    ASSERT_TRUE(page->cancelWizard(c.wizard)) << page->last().dump();
    ASSERT_TRUE(hubrion.waitForOutput("(TfrmMainHubrion.OnGlobalInitComplete) 4.", 20000))
        << hubrion.outputText();
    EXPECT_TRUE(hubrion.printed(std::string(kChain) + c.form + " ended with modal result 2"));
    EXPECT_TRUE(hubrion.printed(std::string(kChain) + "Cancelled: the chain ends."));
    if (c.notAfter) {
      EXPECT_FALSE(hubrion.printed(std::string(kChain) + "Showing: " + c.notAfter))
          << hubrion.outputText();
    }
    closeWithZero(hubrion);
  }
}

// The Rovio wizard finished against the robot stand-in (the headset wizard marked completed
// too): the chain ends with it, and at the next start, after the detection wizard, which runs at
// every start, both are skipped.
TEST_F(HubrionProgram, AFinishedRovioWizardIsNotShownAgain) {
  markAccountWizardDone({"frmWizardEmoBasicConfig"});
  hubtest::RovioStandinProcess rovio;
  ASSERT_TRUE(rovio.start());
  rovio.setReport("charging=80 flags=0001");  // docked, its home saved
  hubtest::SkypeStandinProcess bob("bob", desktop_);
  ASSERT_TRUE(bob.start());
  const std::string rovioShown = std::string(kChain) + "Showing: TfrmWizardRovioConfiguration";
  const std::string headsetSkipped =
      std::string(kChain) + "Completed before, skipped: TfrmWizardEmoBasicConfig";
  {
    hubtest::ProgramProcess hubrion("hubrion", "HUB_HUBRION");
    hubtest::ProgramPage* page = nullptr;
    startThroughDetection(hubrion, page);
    std::unique_ptr<hubtest::ProgramPage> owned(page);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(hubrion.waitForOutput(rovioShown, 20000)) << hubrion.outputText();
    ASSERT_TRUE(finishRovioWizard(*page, int(rovio.httpPort())))
        << page->last().dump() << hubrion.outputText();
    ASSERT_TRUE(hubrion.waitForOutput("(TfrmMainHubrion.OnGlobalInitComplete) 4.", 30000))
        << hubrion.outputText();
    EXPECT_TRUE(hubrion.printed(std::string(kChain) +
                                "TfrmWizardRovioConfiguration ended with modal result 1"));
    EXPECT_TRUE(hubrion.printed(headsetSkipped)) << hubrion.outputText();
    EXPECT_FALSE(rovio.requests(1).empty());  // the wizard proved the login on the robot
    closeWithZero(hubrion);
  }
  hubtest::ProgramProcess hubrion("hubrion", "HUB_HUBRION");
  hubtest::ProgramPage* page = nullptr;
  startThroughDetection(hubrion, page);
  std::unique_ptr<hubtest::ProgramPage> owned(page);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(hubrion.waitForOutput("(TfrmMainHubrion.OnGlobalInitComplete) 4.", 30000))
      << hubrion.outputText();
  EXPECT_TRUE(hubrion.printed(std::string(kChain) +
                              "Completed before, skipped: TfrmWizardRovioConfiguration"))
      << hubrion.outputText();
  EXPECT_TRUE(hubrion.printed(headsetSkipped));
  EXPECT_FALSE(hubrion.printed(rovioShown));
  closeWithZero(hubrion);
}

TEST_F(HubrionProgram, StartsAttachesAndEndsWithZeroOnClose) {
  markFirstRunDone();
  hubtest::ProgramProcess hubrion("hubrion", "HUB_HUBRION");
  ASSERT_TRUE(hubrion.start());
  ASSERT_TRUE(hubrion.waitForOutput(kShowingDetection, 20000))
      << "output lines: " << hubrion.output().size();
  attachClientThenClose(hubrion);
}

// With both stand-ins: the robot's device table (written as scripts/run writes it, by the run
// helper acting as Hubrion) pointing at the robot stand-in, and the robot's client stand-in: the
// program loads the table's one row, reaches the barrier's completion, attaches to the client
// that comes up after it while the detection wizard waits, and still ends with 0 on WM_CLOSE.
TEST_F(HubrionProgram, WithBothStandInsLoadsItsRobotAttachesAndEndsWithZeroOnClose) {
  hubtest::RovioStandinProcess rovio;
  ASSERT_TRUE(rovio.start());
  hubtest::ProgramProcess helper("hubrion-run-helper", "HUB_HUBRION_RUN_HELPER");
  ASSERT_TRUE(helper.start(
      {"device-table", "set", "--host=127.0.0.1", "--port=" + std::to_string(rovio.httpPort()),
       "--rtsp-port=" + std::to_string(rovio.rtspPort()), "--user=admin"},
      {"HUBRION_RUN_ROBOT_PASSWORD=admin"}));
  ASSERT_EQ(helper.waitExit(15000), 0) << helper.outputText();

  markFirstRunDone();
  hubtest::ProgramProcess hubrion("hubrion", "HUB_HUBRION");
  ASSERT_TRUE(hubrion.start({"--ui=console"}));
  ASSERT_TRUE(hubrion.waitForOutput(kShowingDetection, 20000)) << hubrion.outputText();
  EXPECT_TRUE(hubrion.printed("(TfrmMainHubrion.WMAppStartup) 16. Current robot: ROVIO_V1"))
      << hubrion.outputText();
  EXPECT_TRUE(hubrion.printed("(TfrmMainHubrion.WMAppStartup) 19. Device alias: rovio"))
      << hubrion.outputText();
  for (const char* made : {"TfrmWizardSkypeContactsList", "TfrmRovioClient"})
    EXPECT_FALSE(hubrion.printed(std::string("(Hubrion) Form not built yet, skipped: ") + made))
        << hubrion.outputText();
  attachClientThenClose(hubrion);
  // Nothing asked the robot for anything: start-up does not connect it.
  EXPECT_TRUE(rovio.requests(1).empty());
}

TEST_F(HubrionProgram, DrawsItsFormsInAPageUnlessTheConsoleIsChosen) {
  struct Case {
    std::vector<std::string> args;
    bool page;
  };
  const Case cases[] = {{{}, true}, {{"--ui=web"}, true}, {{"--ui=console"}, false}};
  for (const Case& c : cases) {
    const std::string what = c.args.empty() ? "(no switch)" : c.args[0];
    hubtest::ProgramProcess hubrion("hubrion", "HUB_HUBRION");
    ASSERT_TRUE(hubrion.start(c.args)) << what;
    // The chain's first wizard shows; the page is up before it.
    ASSERT_TRUE(hubrion.waitForOutput(std::string(kChain) + "Showing: ", 20000))
        << what << "\n"
        << hubrion.outputText();
    int pages = 0;
    for (const std::string& line : hubrion.output())
      if (line.rfind("Page: http://127.0.0.1:", 0) == 0 && line.find("/?token=") != line.npos)
        ++pages;
    EXPECT_EQ(pages, c.page ? 1 : 0) << what << "\n" << hubrion.outputText();
    const HWND main = plat::FindWindowByTitlePrefix("", HUBRION_CAPTION_PREFIX);
    ASSERT_NE(main, HWND(0)) << what;
    PostMessage(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(hubrion.waitExit(15000), 0) << what << "\n" << hubrion.outputText();
  }
}

TEST_F(HubrionProgram, HelpListsTheFaceSwitchAndABadValueIsRefusedWithTheUsage) {
  hubtest::ProgramProcess help("hubrion", "HUB_HUBRION");
  ASSERT_TRUE(help.start({"--help"}));
  EXPECT_EQ(help.waitExit(15000), 0);
  EXPECT_NE(help.outputText().find("--ui=web"), std::string::npos) << help.outputText();
  EXPECT_NE(help.outputText().find("--ui=console"), std::string::npos) << help.outputText();

  for (const char* bad : {"--ui=browser", "--ui", "--ui=c\xe9"}) {
    hubtest::ProgramProcess hubrion("hubrion", "HUB_HUBRION");
    ASSERT_TRUE(hubrion.start({bad}));
    EXPECT_EQ(hubrion.waitExit(15000), 2) << bad;
    const std::string out = hubrion.outputText();
    EXPECT_NE(out.find("hubrion: --ui takes web or console"), std::string::npos) << bad << out;
    EXPECT_NE(out.find("Usage: hubrion"), std::string::npos) << bad << out;
    // Refused before anything started: no page, no form.
    EXPECT_EQ(out.find("Page: "), std::string::npos) << bad << out;
    EXPECT_EQ(out.find("(TfrmMainHubrion"), std::string::npos) << bad << out;
  }
}

}  // namespace
