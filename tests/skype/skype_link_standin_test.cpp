// The Skype link end to end: the comm manager of this process against the client stand-in in its
// own process on the test's desktop. Attach under each authorization policy, the choice of the
// account's client, the command set, replies that never come, a slow, hung and restarted
// client, spoofed chat bodies, and a second caller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/skype_standin_process.h"
#include "skype/skype_transactions.h"
#include "skype/support/standin_link_fixture.h"

namespace skypetest {
namespace {

constexpr const char* DOWNDPROC = "(TSkypeCommManager.doWndProc) ";

std::string report(const std::string& command, bool succeeded, const std::string& detail = "") {
  return std::string(DOWNDPROC) + (succeeded ? "SUCCEEDED" : "FAILED") +
         ": Sending command to skype - (" + command + ")" + (detail.empty() ? "" : "\r\n" + detail);
}

using SkypeLink = StandinLinkTest;

// --- 1. attach under each policy ---

TEST_F(SkypeLink, AttachUnderEachAuthorizationPolicy) {
  const struct {
    const char* policy;
    const char* then;  // a control verb after the first answer, "" none
    uint8_t firstState;
    uint8_t finalState;
    std::string result;  // the attach report of the first answer
  } cases[] = {
      {"auto", "", SKYPE_ATTACH_STATE_ATTACHED, SKYPE_ATTACH_STATE_ATTACHED, ""},
      {"pending", "AUTHORIZE", SKYPE_ATTACH_STATE_PENDING_AUTHORIZATION,
       SKYPE_ATTACH_STATE_ATTACHED, report("Pending authorization from Skype.", true)},
      {"pending", "REFUSE", SKYPE_ATTACH_STATE_PENDING_AUTHORIZATION, SKYPE_ATTACH_STATE_REFUSED,
       report("Pending authorization from Skype.", true)},
      {"refuse", "", SKYPE_ATTACH_STATE_REFUSED, SKYPE_ATTACH_STATE_REFUSED,
       report("Attach request from Skype REFUSED.", false)},
      {"unavailable", "", SKYPE_ATTACH_STATE_API_NOT_AVAILABLE,
       SKYPE_ATTACH_STATE_API_NOT_AVAILABLE, report("The Skype API is UNAVAILABLE.", false)},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.policy) + " " + c.then);
    auto& standin = startStandin("bob" + std::to_string(n++),
                                 {std::string("--auth=") + c.policy, "--pending-ms=100000"});
    makeManager();
    ASSERT_TRUE(manager_->initiateSkype("test"));
    ASSERT_TRUE(waitFor([&] { return manager_->getAttachState() == c.firstState; }));
    if (!c.result.empty()) {
      EXPECT_TRUE(waitFor([&] {
        return recorder_->hasResult(c.result, c.result.find(") SUCCEEDED") != std::string::npos);
      }));
    }
    if (*c.then) {
      EXPECT_EQ(standin.command(c.then), "OK");
      ASSERT_TRUE(waitFor([&] { return manager_->getAttachState() == c.finalState; }));
    }
    const bool attached = c.finalState == SKYPE_ATTACH_STATE_ATTACHED;
    if (attached) {
      EXPECT_TRUE(waitFor([&] { return manager_->getCurrentUserHandle() == standin.account(); }));
      EXPECT_EQ(manager_->getSkypeAPIWindow(), standin.apiWindow());
    } else {
      EXPECT_FALSE(manager_->hasSkypeAPIWindow());
    }
    finalizeGlobalSkypeCommManager();
    manager_ = nullptr;
    recorder_->clear();
    standin.kill();
  }
}

// The stand-in broadcasts API_AVAILABLE when it starts; a program that wants one account defers
// its discover by 3000 ms (virtual) and broadcasts it once.
TEST_F(SkypeLink, ApiAvailableWithAWantedInstanceRebroadcastsOnceAfter3000Ms) {
  makeManager({"skypeInstance=bob"});
  auto& bob = startStandin("bob");
  ASSERT_TRUE(waitFor([&] {
    return recorder_->hasResult(report("Processing of LATENT Skype initialization DEFERRED.", true),
                                true);
  }));
  (*time_)->advance(2999);
  EXPECT_FALSE(manager_->hasSkypeAPIWindow());
  (*time_)->advance(1);
  ASSERT_TRUE(waitFor([&] { return manager_->getSkypeAPIWindow() == bob.apiWindow(); }));
  const std::string deferred =
      "(TSkypeCommManager.initiateSkype(succeeded)::(LATENT - deferred)) SUCCEEDED: Sending "
      "command to skype - (Sending BROADCAST message: BroadcastMessageSkypeControlAPIDiscover)";
  (*time_)->advance(10000);
  int broadcasts = 0;
  for (const std::string& text : recorder_->resultTexts()) broadcasts += text == deferred;
  EXPECT_EQ(broadcasts, 1);
  EXPECT_EQ(bob.journal().size() > 0, true);
}

// --- 2. bob and bobby ---

TEST_F(SkypeLink, TheWantedAccountsClientOnlyAmongBobAndBobby) {
  auto& bobby = startStandin("bobby");
  auto& bob = startStandin("bob");
  makeManager({"skypeInstance=bob"});
  ASSERT_TRUE(manager_->initiateSkype("test"));
  ASSERT_TRUE(waitFor([&] {
    return manager_->getSkypeAPIWindow() == bob.apiWindow() &&
           recorder_->hasResult(report("SkypeSelector", false,
                                       ">>> IGNORED connection from unwanted Skype instance"),
                                false);
  }));
  EXPECT_TRUE(recorder_->hasResult(
      report("SkypeSelector", true, "Accepting desired Skype instance for user name: bob"), true));
  EXPECT_TRUE(waitFor([&] { return manager_->getCurrentUserHandle() == "bob"; }));
  // Commands go to bob's client alone.
  std::string sent;
  manager_->cmdFocus("f1", sent);
  EXPECT_TRUE(waitFor([&] { return !bob.waitForJournal("#f1 FOCUS", 1).empty(); }));
  EXPECT_EQ(bobby.waitForJournal("#f1 FOCUS", 300), "");
}

// --- 5. slow, hung, killed and started again ---

TEST_F(SkypeLink, SlowThenHungThenRestartedTheLinkComesBackByItself) {
  auto& bob = startStandin("bob");
  makeManager();
  ASSERT_TRUE(attachTo(bob));
  // Slow: the replies come 4 s late, the writes themselves succeed.
  bob.fault("delay-reply match=GET%20AUDIO_IN ms=4000");
  std::string sent;
  manager_->getAudioIn("slow", sent);
  ASSERT_TRUE(
      waitFor([&] { return eventsWithSource("#slow AUDIO_IN Stand-in Microphone") == 1; }, 15000));
  // Hung: each write fails after 3000 ms (virtual) with the send thread's text, and the send
  // thread goes on to the next.
  recorder_->clear();
  bob.fault("hang-receive ms=4000");
  manager_->cmdFocus("hung", sent);
  waitFor([&] { return !bob.waitForJournal("hang", 1).empty(); }, 2000);
  (*time_)->advance(3000);
  ASSERT_TRUE(waitFor([&] {
    for (const ResultSeen& r : recorder_->results)
      if (!r.succeeded && r.text.find("SendMessageTimeOut failed for skype command: #hung FOCUS") !=
                              std::string::npos)
        return true;
    return false;
  }));
  // Killed and started again: the program attaches anew by itself and commands flow.
  bob.kill();
  ASSERT_TRUE(bob.start());
  ASSERT_TRUE(waitFor([&] { return manager_->getSkypeAPIWindow() == bob.apiWindow(); }, 15000));
  recorder_->clear();
  manager_->cmdGetSkypeVersion("again", sent);
  ASSERT_TRUE(waitFor([&] { return manager_->hasSkypeVersion(); }));
  EXPECT_EQ(manager_->getSkypeVersionData()->getVersionText(), "4.2.0.187");
}

// --- 6. spoofed chat bodies ---

TEST_F(SkypeLink, SpoofedChatBodiesChangeNothing) {
  auto& bob = startStandin("bob", {"--answer=program"});
  makeManager();
  ASSERT_TRUE(attachTo(bob));
  // The robot's call with alice, her stream open.
  bob.command("PEER name=alice online=yes");
  bob.command("PEER-CALL from=alice");
  ASSERT_TRUE(waitFor([&] { return manager_->getCurrentCall().callID > 0; }));
  const int32_t callID = manager_->getCurrentCall().callID;
  manager_->cmdAnswerCall(callID, "");
  std::string sent;
  manager_->cmdGetCallPartnerHandle(callID, "", sent);
  ASSERT_TRUE(waitFor([&] { return manager_->isCallInProgress(); }));
  ASSERT_TRUE(waitFor([&] { return manager_->getCurrentCall().partnerHandle == "alice"; }));
  const TSkypeCall before = manager_->getCurrentCall();
  const size_t writesBefore = bob.journal().size();
  // mallory's chat messages; the program reads each body as the server does.
  const std::vector<std::string> bodies = {
      "SKYPE_PING_REQUEST", "CALL " + std::to_string(callID) + " STATUS FINISHED", "#7 ERROR 12 x"};
  bob.command("PEER name=mallory online=yes");
  for (const std::string& body : bodies) {
    const size_t seen = recorder_->events.size();
    bob.command("PEER-CHAT from=mallory text=" + hubtest::controlValue(body));
    std::string id;
    ASSERT_TRUE(waitFor([&] {
      for (size_t i = seen; i < recorder_->events.size(); ++i) {
        const std::string& s = recorder_->events[i].source;
        if (s.rfind("CHATMESSAGE ", 0) == 0 && s.ends_with(" STATUS RECEIVED")) {
          id = s.substr(12, s.find(' ', 12) - 12);
          return true;
        }
      }
      return false;
    }));
    manager_->cmdGetChatMessageBody(id, "body-" + id, sent);
    ASSERT_TRUE(waitFor([&] {
      return eventsWithSource("#body-" + id + " CHATMESSAGE " + id + " BODY " + body) == 1;
    }));
  }
  EXPECT_EQ(manager_->getCurrentCall().callID, before.callID);
  EXPECT_EQ(manager_->getCurrentCall().partnerHandle, before.partnerHandle);
  EXPECT_TRUE(manager_->isCallInProgress());
  EXPECT_TRUE(steps_->failedByID.empty());
  for (const std::string& line : bob.journal())
    EXPECT_EQ(line.find(" WRITE "), std::string::npos) << line;
  EXPECT_GT(bob.journal().size(), writesBefore);
}

// --- 7. a second call while the robot's call is in progress ---

TEST_F(SkypeLink, ASecondCallRingingAndEndingLeavesTheCurrentCall) {
  auto& bob = startStandin("bob", {"--answer=program"});
  makeManager();
  ASSERT_TRUE(attachTo(bob));
  bob.command("PEER name=alice online=yes");
  bob.command("PEER name=carol online=yes");
  bob.command("PEER-CALL from=alice");
  ASSERT_TRUE(waitFor([&] { return manager_->getCurrentCall().callID > 0; }));
  const int32_t robotCall = manager_->getCurrentCall().callID;
  manager_->cmdAnswerCall(robotCall, "");
  ASSERT_TRUE(waitFor([&] { return manager_->isCallInProgress(); }));
  const size_t seen = recorder_->events.size();
  bob.command("PEER-CALL from=carol");
  int32_t second = 0;
  ASSERT_TRUE(waitFor([&] {
    for (size_t i = seen; i < recorder_->events.size(); ++i) {
      const std::string& s = recorder_->events[i].source;
      if (s.rfind("CALL ", 0) == 0 && s.ends_with(" STATUS RINGING")) {
        second = std::stoi(s.substr(5));
        return second != robotCall;
      }
    }
    return false;
  }));
  EXPECT_TRUE(recorder_->hasLineContaining("IGNORING ringing call with ID (" +
                                           std::to_string(second) + ")"));
  bob.command("PEER-HANGUP call=" + std::to_string(second));
  ASSERT_TRUE(waitFor([&] {
    for (size_t i = seen; i < recorder_->events.size(); ++i) {
      const std::string& s = recorder_->events[i].source;
      if (s.rfind("CALL " + std::to_string(second) + " STATUS ", 0) == 0 && !s.ends_with("RINGING"))
        return true;
    }
    return false;
  }));
  EXPECT_EQ(manager_->getCurrentCall().callID, robotCall);
  EXPECT_TRUE(manager_->isCallInProgress());
  EXPECT_TRUE(manager_->hasCall(robotCall));
}

}  // namespace
}  // namespace skypetest
