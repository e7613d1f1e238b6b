// The stand-in's attach: each policy's answers to Discover, the greeting texts after SUCCESS, the
// API_AVAILABLE broadcast at start, and texts of windows that are not attached.
#include <gtest/gtest.h>

#include "common/pumps.h"
#include "plat/messages.h"
#include "plat/support/messaging.h"
#include "plat/windows.h"
#include "standins/support/standin_fixture.h"

namespace standintest {
namespace {

// The status a window gets in answer to its Discover.
constexpr LPARAM kSuccess = 0, kPending = 1, kRefused = 2, kNotAvailable = 3;
constexpr LPARAM kApiAvailable = 0x8001;

using Attach = StandinTest;

struct PolicyCase {
  const char* policy;
  const char* controlVerb;  // sent after the first answer, "" none
  // In order of arrival: the front answers the Discover itself, the back is the state the program
  // ends in.
  std::vector<LPARAM> answers;
};

TEST_F(Attach, EachPolicyAnswersDiscoverOnceWithItsStatus) {
  const PolicyCase cases[] = {
      {"auto", "", {kSuccess}},
      {"pending", "AUTHORIZE", {kPending, kSuccess}},
      {"pending", "REFUSE", {kPending, kRefused}},
      {"refuse", "", {kRefused}},
      {"unavailable", "", {kNotAvailable}},
  };
  int n = 0;
  for (const PolicyCase& c : cases) {
    SCOPED_TRACE(std::string(c.policy) + " " + c.controlVerb);
    // Each case gets its own account, bob0 to bob4. The pending time of 100 s is far longer than
    // the case runs, so only the control verb can settle a pending attach.
    auto& s = startStandin("bob" + std::to_string(n++),
                           {std::string("--auth=") + c.policy, "--pending-ms=100000"});
    ProgramWindow p;
    p.discover();
    ASSERT_TRUE(p.waitAttach(s.apiWindow(), c.answers[0]));
    if (*c.controlVerb) {
      EXPECT_EQ(s.command(c.controlVerb), "OK");
      ASSERT_TRUE(p.waitAttach(s.apiWindow(), c.answers.back()));
    }
    // Nothing more comes: one answer per Discover, only from the API window.
    EXPECT_NE(s.waitForJournal("ATTACH"), "");
    s.command("PING");
    std::vector<LPARAM> got;
    // API_AVAILABLE is a broadcast and answers no Discover, so it is left out of the count.
    for (const auto& [from, status] : p.attaches())
      if (status != kApiAvailable) {
        EXPECT_EQ(from, s.apiWindow());
        got.push_back(status);
      }
    EXPECT_EQ(got, c.answers);
    const bool attached = c.answers.back() == kSuccess;
    // A greeting text proves the attach. Where none is due the wait has to run out, so it is kept
    // to 200 ms instead of 10 s.
    EXPECT_EQ(
        p.waitTextStarting(s.apiWindow(), "USERSTATUS ONLINE", 0, attached ? 10000 : 200).empty(),
        !attached);
    s.kill();
  }
}

TEST_F(Attach, SuccessIsFollowedByTheGreetingTextsUnprefixed) {
  auto& s = startStandin("bob");
  ProgramWindow p;
  ASSERT_TRUE(p.attachTo(s.apiWindow()));
  // USERSTATUS is the last greeting, so once it is here the whole list can be compared.
  ASSERT_NE(p.waitTextStarting(s.apiWindow(), "USERSTATUS"), "");
  EXPECT_EQ(p.texts(s.apiWindow()),
            (std::vector<std::string>{"CONNSTATUS ONLINE", "CURRENTUSERHANDLE bob",
                                      "USERSTATUS ONLINE"}));
}

TEST_F(Attach, PendingTurnsToSuccessAfterItsTime) {
  // No control verb is sent here: the 50 ms alone turn pending into success.
  auto& s = startStandin("bob", {"--auth=pending", "--pending-ms=50"});
  ProgramWindow p;
  p.discover();
  ASSERT_TRUE(p.waitAttach(s.apiWindow(), kPending));
  ASSERT_TRUE(p.waitAttach(s.apiWindow(), kSuccess));
}

TEST_F(Attach, AvailableBroadcastsApiAvailableAndThenAttaches) {
  ProgramWindow early;  // there before the stand-in starts: it hears API_AVAILABLE
  auto& s = startStandin("bob", {"--auth=unavailable"});
  ASSERT_TRUE(early.waitAttach(s.apiWindow(), kApiAvailable));
  early.discover();
  ASSERT_TRUE(early.waitAttach(s.apiWindow(), kNotAvailable));
  // The window already holds an API_AVAILABLE from the start, so the new one is recognised by the
  // list growing, not by its value.
  const size_t before = early.attaches().size();
  EXPECT_EQ(s.command("AVAILABLE"), "OK");
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return early.attaches().size() > before; }, 10000));
  EXPECT_EQ(early.attaches().back(), std::make_pair(s.apiWindow(), kApiAvailable));
  // AVAILABLE also lifts the unavailable policy: the Discover that was turned away before now
  // succeeds.
  ASSERT_TRUE(early.attachTo(s.apiWindow()));
}

TEST_F(Attach, PolicyChangesThroughTheControlChannel) {
  auto& s = startStandin("bob");
  // The new policy holds for the next Discover without a restart. An unknown one is answered with
  // an error that names it.
  EXPECT_EQ(s.command("AUTH policy=refuse"), "OK");
  ProgramWindow p;
  p.discover();
  ASSERT_TRUE(p.waitAttach(s.apiWindow(), kRefused));
  EXPECT_EQ(s.command("AUTH policy=sometimes"), "ERR bad policy sometimes");
}

TEST_F(Attach, TextsOfWindowsNotAttachedAreJournalledAndIgnored) {
  auto& s = startStandin("bob");
  ProgramWindow stranger;
  ASSERT_TRUE(stranger.send(s.apiWindow(), "#1 GET AUDIO_IN"));
  EXPECT_NE(s.waitForJournal("not-attached #1 GET AUDIO_IN"), "");
  ProgramWindow& p = attachedProgram(s);
  EXPECT_EQ(p.ask(s.apiWindow(), "GET AUDIO_IN"), "AUDIO_IN Stand-in Microphone");
  // Checked last: the stranger's text was journalled before the attached program asked the same
  // and got its answer, so a reply to the stranger would have had time to come.
  EXPECT_TRUE(stranger.texts(s.apiWindow()).empty());
}

TEST_F(Attach, TwoAccountsEachAnswerAndNameTheirOwnWindows) {
  // One name begins with the other, so a title matched by its start alone would confuse the two
  // accounts.
  auto& bob = startStandin("bob");
  auto& bobby = startStandin("bobby");
  ProgramWindow p;
  p.discover();
  ASSERT_TRUE(p.waitAttach(bob.apiWindow(), kSuccess));
  ASSERT_TRUE(p.waitAttach(bobby.apiWindow(), kSuccess));
  EXPECT_EQ(GetWindowTextPlat(bob.mainWindow()), "Skype - bob");
  EXPECT_EQ(GetWindowTextPlat(bobby.mainWindow()), "Skype - bobby");
  EXPECT_EQ(GetClassNamePlat(bob.mainWindow()), "tSkMainForm.UnicodeClass");
  EXPECT_EQ(GetClassNamePlat(bob.apiWindow()), "tSkypeAPIWindow");
  DWORD bobPid = 0, bobApiPid = 0;
  GetWindowThreadProcessId(bob.mainWindow(), &bobPid);
  GetWindowThreadProcessId(bob.apiWindow(), &bobApiPid);
  // Programs can link the API window to the main window by their common process.
  EXPECT_EQ(bobPid, bobApiPid);
  EXPECT_EQ(p.ask(bob.apiWindow(), "GET AUDIO_OUT"), "AUDIO_OUT Stand-in Speakers");
}

TEST_F(Attach, CloseEndsTheStandIn) {
  auto& s = startStandin("bob");
  PostMessage(s.mainWindow(), WM_CLOSE, 0, 0);
  // The exit is awaited first, so that the last line of output is final.
  EXPECT_EQ(s.waitExit(), 0);
  EXPECT_EQ(s.output().back(), "exit closed");
}

TEST_F(Attach, UsageWithoutAnAccount) {
  // An empty account is refused at start with exit code 1. The process is built directly because
  // its start is meant to fail.
  hubtest::SkypeStandinProcess s("", desktop_);
  EXPECT_FALSE(s.start());
  EXPECT_EQ(s.waitExit(), 1);
}

}  // namespace
}  // namespace standintest
