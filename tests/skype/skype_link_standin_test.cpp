// The Skype link end to end: the comm manager of this process against the client stand-in in its
// own process on the test's desktop. Attach under each authorization policy, the choice of the
// account's client, the command set, replies that never come, a slow, hung and restarted
// client, spoofed chat bodies, and a second caller.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/real_time.h"
#include "common/skype_standin_process.h"
#include "plat/clock.h"
#include "plat/messages.h"
#include "skype/skype_transactions.h"
#include "skype/skype_vocabulary.h"
#include "skype/support/standin_link_fixture.h"

namespace skypetest {
namespace {

// The trailing space is part of the text: report() puts SUCCEEDED or FAILED straight after it, and
// the attach test looks for ") SUCCEEDED" across that join.
constexpr const char* DOWNDPROC = "(TSkypeCommManager.doWndProc) ";

// Builds the whole text the recorder is expected to hold, since hasResult() is given complete
// texts here. With "The Skype API is UNAVAILABLE." and false it gives
// "(TSkypeCommManager.doWndProc) FAILED: Sending command to skype - (The Skype API is
// UNAVAILABLE.)"; a detail follows on a line of its own after a CR LF.
std::string report(const std::string& command, bool succeeded, const std::string& detail = "") {
  return std::string(DOWNDPROC) + (succeeded ? "SUCCEEDED" : "FAILED") +
         ": Sending command to skype - (" + command + ")" + (detail.empty() ? "" : "\r\n" + detail);
}

using SkypeLink = StandinLinkTest;

// --- 1. attach under each policy ---

TEST_F(SkypeLink, AttachUnderEachAuthorizationPolicy) {
  // One row per policy, with "pending" twice because it can end either way. Where no verb follows,
  // finalState repeats firstState, as the state checks after the first answer rest on finalState
  // alone. An empty result means that no attach report is looked for.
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
  // Numbers the accounts bob0 to bob4, one for each row, so the user handle compared below belongs
  // to this row's client and not to one of an earlier round.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.policy) + " " + c.then);
    auto& standin = startStandin("bob" + std::to_string(n++),
                                 {std::string("--auth=") + c.policy, "--pending-ms=100000"});
    makeManager();
    ASSERT_TRUE(manager_->initiateSkype("test"));
    // The first state has to be seen before the control verb goes out. If AUTHORIZE were sent at
    // once, the pending state could be passed before it was looked at.
    ASSERT_TRUE(waitFor([&] { return manager_->getAttachState() == c.firstState; }));
    if (!c.result.empty()) {
      EXPECT_TRUE(waitFor([&] {
        // The success flag is read back from the expected text instead of being a further column:
        // ") SUCCEEDED" is in it exactly when report() was called with true. The two "pending"
        // rows therefore ask for a successful result, "refuse" and "unavailable" for a failed one.
        return recorder_->hasResult(c.result, c.result.find(") SUCCEEDED") != std::string::npos);
      }));
    }
    // Tests the first character, so the empty string of the rows without a verb skips the block.
    if (*c.then) {
      EXPECT_EQ(standin.command(c.then), "OK");
      ASSERT_TRUE(waitFor([&] { return manager_->getAttachState() == c.finalState; }));
    }
    const bool attached = c.finalState == SKYPE_ATTACH_STATE_ATTACHED;
    if (attached) {
      // The handle is waited for because it comes as a text of its own after the attach, while the
      // API window is known once the state is ATTACHED and can be compared directly.
      EXPECT_TRUE(waitFor([&] { return manager_->getCurrentUserHandle() == standin.account(); }));
      EXPECT_EQ(manager_->getSkypeAPIWindow(), standin.apiWindow());
    } else {
      // Covers the client that refused at once, the one that refused after pending, and the
      // unavailable one: none of them may leave a window behind to which commands would be sent.
      EXPECT_FALSE(manager_->hasSkypeAPIWindow());
    }
    finalizeGlobalSkypeCommManager();
    manager_ = nullptr;
    recorder_->clear();
    standin.kill();
  }
}

// The client sends its current user, CONNSTATUS and USERSTATUS at once after it granted the
// attach; each reaches the comm manager, in order, at every attach: with this program's thread
// taking its messages as they come, and again with it slowed (not pumping while they arrive).
TEST_F(SkypeLink, TheClientsFirstTextsAfterTheAttachArriveInOrder) {
  auto& bob = startStandin("bob");
  makeManager();
  // Compared as a whole with what arrived, so a missing, doubled or exchanged text fails the test.
  // CONNSTATUS is expected ahead of the user handle.
  const std::vector<std::string> greeting = {"CONNSTATUS ONLINE", "CURRENTUSERHANDLE bob",
                                             "USERSTATUS ONLINE"};
  // Sixteen rounds against one client, the even ones pumping at once and the odd ones slowed,
  // which makes eight of each.
  for (int attach = 0; attach < 16; ++attach) {
    SCOPED_TRACE("attach " + std::to_string(attach));
    const bool slowed = attach % 2 == 1;
    // Drops the window of the round before, so that each round is a real new attach and the window
    // check at its end cannot pass on an old value.
    manager_->forgetSkypeAPIWindow();
    // The recorder is not cleared between rounds. The index marks where this round's events begin,
    // and it has to be taken before initiateSkype() so that no early text is missed.
    const size_t seen = recorder_->events.size();
    ASSERT_TRUE(manager_->initiateSkype("test"));
    // Real time, not the virtual clock: the client is another process and goes on sending while
    // this thread sleeps, so its texts pile up unhandled.
    if (slowed) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::vector<std::string> arrived;
    // Runs once per poll, so it rebuilds the list from scratch; appending to the old one would
    // count the same text again. Events without a source text are skipped. Waiting for "at least
    // three" lets a surplus text show up as a difference in the comparison instead of as a
    // time-out.
    const auto greeted = [&] {
      arrived.clear();
      for (size_t i = seen; i < recorder_->events.size(); ++i)
        if (!recorder_->events[i].source.empty()) arrived.push_back(recorder_->events[i].source);
      return arrived.size() >= greeting.size();
    };
    ASSERT_TRUE(waitFor(greeted)) << arrived.size();
    EXPECT_EQ(arrived, greeting);
    EXPECT_EQ(manager_->getSkypeAPIWindow(), bob.apiWindow());
    EXPECT_EQ(manager_->getCurrentUserHandle(), "bob");
    EXPECT_EQ(manager_->getConnectionStatus(), "ONLINE");
    EXPECT_EQ(manager_->getUserStatus(), "ONLINE");
  }
}

// The stand-in broadcasts API_AVAILABLE when it starts; a program that wants one account defers
// its discover by 3000 ms (virtual) and broadcasts it once.
TEST_F(SkypeLink, ApiAvailableWithAWantedInstanceRebroadcastsOnceAfter3000Ms) {
  // The manager is made before the client here, the reverse of the other tests, because it has to
  // be listening when the starting client broadcasts.
  makeManager({"skypeInstance=bob"});
  auto& bob = startStandin("bob");
  // The report shows that the deferral has begun. Moving the clock before that would use up time
  // the delay has not started to count, and the 2999 and 1 ms steps below would no longer meet its
  // edge.
  ASSERT_TRUE(waitFor([&] {
    return recorder_->hasResult(report("Processing of LATENT Skype initialization DEFERRED.", true),
                                true);
  }));
  (*time_)->advance(2999);
  // At 2999 ms the delay is one millisecond short, so no discover has gone out and no client can
  // have answered.
  EXPECT_FALSE(manager_->hasSkypeAPIWindow());
  (*time_)->advance(1);
  ASSERT_TRUE(waitFor([&] { return manager_->getSkypeAPIWindow() == bob.apiWindow(); }));
  // Written out in full because its prefix names initiateSkype and not doWndProc, so report()
  // cannot build it.
  const std::string deferred =
      "(TSkypeCommManager.initiateSkype(succeeded)::(LATENT - deferred)) SUCCEEDED: Sending "
      "command to skype - (Sending BROADCAST message: BroadcastMessageSkypeControlAPIDiscover)";
  (*time_)->advance(10000);
  // Each comparison adds 1 when the text is equal. The count is taken 10000 ms after the delay ran
  // out, which leaves room for a second broadcast to show itself if the timer were repeating.
  int broadcasts = 0;
  for (const std::string& text : recorder_->resultTexts()) broadcasts += text == deferred;
  EXPECT_EQ(broadcasts, 1);
  EXPECT_EQ(bob.journal().size() > 0, true);
}

// --- 2. bob and bobby ---

// Only the wanted account's client is asked, so only it answers and attaches the program.
TEST_F(SkypeLink, TheWantedAccountsClientOnlyAmongBobAndBobby) {
  // Both clients are up before the manager looks for one, and the name "bob" is the beginning of
  // "bobby", so a match by prefix would find two candidates.
  auto& bobby = startStandin("bobby");
  auto& bob = startStandin("bob");
  makeManager({"skypeInstance=bob"});
  ASSERT_TRUE(manager_->initiateSkype("test"));
  ASSERT_TRUE(waitFor([&] { return manager_->getSkypeAPIWindow() == bob.apiWindow(); }));
  EXPECT_NE(bob.waitForJournal("DISCOVER", 1000), "");
  // An absence can only be shown by waiting it out. Bob's line is looked for first, so by the time
  // this wait ends the request has demonstrably been sent.
  EXPECT_EQ(bobby.waitForJournal("DISCOVER", 300), "");
  // Had bobby's client answered too, its connection would have been turned away with this report.
  // That the report is missing shows that it was not asked, rather than asked and rejected.
  EXPECT_FALSE(recorder_->hasResult(
      report("SkypeSelector", false, ">>> IGNORED connection from unwanted Skype instance"),
      false));
  EXPECT_TRUE(recorder_->hasResult(
      report("SkypeSelector", true, "Accepting desired Skype instance for user name: bob"), true));
  EXPECT_TRUE(waitFor([&] { return manager_->getCurrentUserHandle() == "bob"; }));
  // Commands go to bob's client alone.
  std::string sent;
  manager_->cmdFocus("f1", sent);
  // The journal is polled with a wait of just 1 so that waitFor() gets control back between looks;
  // one long wait inside the condition would hold up this thread.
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
  // The limit of 15000 has to lie well above the 4000 ms by which the reply is held back. Exactly
  // one event is asked for, so a doubled reply fails as well.
  ASSERT_TRUE(
      waitFor([&] { return eventsWithSource("#slow AUDIO_IN Stand-in Microphone") == 1; }, 15000));
  // Hung: each write fails after 3000 ms (virtual) with the send thread's text, and the send
  // thread goes on to the next. The hung stand-in serves no control line either, so the time-out
  // is looked for on this side alone: time moves on until the write has given up.
  recorder_->clear();
  bob.fault("hang-receive ms=10000");
  manager_->cmdFocus("hung", sent);
  // Looks for the failed write by its command ID, "#hung FOCUS", and among failed results alone,
  // so that neither another command's failure nor a success report with similar words ends the
  // wait.
  const auto timedOut = [&] {
    for (const ResultSeen& r : recorder_->results)
      if (!r.succeeded && r.text.find("SendMessageTimeOut failed for skype command: #hung FOCUS") !=
                              std::string::npos)
        return true;
    return false;
  };
  // One step of the clock is not enough: if it moves before the send thread has begun its write,
  // that step does not count towards the write's time-out. So each round lets real time pass,
  // moves the clock by a full 3000 ms and looks again, up to thirty times.
  bool gaveUp = false;
  for (int i = 0; i < 30 && !gaveUp; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the write gets under way
    (*time_)->advance(3000);
    gaveUp = waitFor(timedOut, 200);
  }
  ASSERT_TRUE(gaveUp);
  // Killed and started again: the program attaches anew by itself and commands flow.
  bob.kill();
  ASSERT_TRUE(bob.start());
  ASSERT_TRUE(waitFor([&] { return manager_->getSkypeAPIWindow() == bob.apiWindow(); }, 15000));
  recorder_->clear();
  manager_->cmdGetSkypeVersion("again", sent);
  // A complete round trip to the new client: the command has to be written, answered and handled
  // before the version is known.
  ASSERT_TRUE(waitFor([&] { return manager_->hasSkypeVersion(); }));
  EXPECT_EQ(manager_->getSkypeVersionData()->getVersionText(), "4.2.0.187");
}

// The client killed and started again is a new instance: the application, the version, the
// call, the current user and the commands left unanswered are forgotten, and a call whose ID
// repeats one of the old instance's is a new call.
TEST_F(SkypeLink, AClientStartedAgainIsANewInstanceOfWhichNothingIsKnown) {
  // The test first builds up each thing that is to be forgotten and waits until it is there.
  // Without these waits the checks after the restart would also pass for a manager that had known
  // nothing to begin with.
  auto& bob = startStandin("bob", {"--answer=program"});
  makeManager();
  ASSERT_TRUE(attachTo(bob));
  std::string sent;
  manager_->cmdGetSkypeVersion("version", sent);
  ASSERT_TRUE(waitFor([&] { return manager_->hasSkypeVersion(); }));
  // Set by hand, since just the manager's own flag matters here; no application is created in the
  // client.
  manager_->setSkypeApplicationCreated(true);
  bob.command("PEER name=alice online=yes");
  bob.command("PEER-CALL from=alice");
  // Without a call the ID is -1, so a value above 0 means that alice's call has been taken as the
  // current one.
  ASSERT_TRUE(waitFor([&] { return manager_->getCurrentCall().callID > 0; }));
  const int32_t callID = manager_->getCurrentCall().callID;
  manager_->cmdAnswerCall(callID, "");
  ASSERT_TRUE(waitFor([&] { return manager_->isCallInProgress(); }));
  // The space is written as %20 because a control line separates its fields by spaces. The reply
  // is held back, so the command that follows stays open until the client is killed.
  bob.fault("hold-reply match=GET%20CALL");
  manager_->cmdGetCallType(callID, "held", sent);
  // The command must have reached the client before the kill, so that it is left unanswered and
  // not merely unsent.
  ASSERT_TRUE(waitFor([&] { return !bob.waitForJournal("#held GET CALL", 1).empty(); }));
  // Exactly one: the version and answer commands have ended their transactions, and what is open
  // is the held command alone.
  ASSERT_EQ(manager_->getTransactions().getCount(), 1);

  bob.kill();
  ASSERT_TRUE(bob.start());
  // The new window by itself would be too early a sign, as the user handle checked below comes
  // with the texts that follow the attach. USERSTATUS is the last of these.
  ASSERT_TRUE(waitFor(
      [&] {
        return manager_->getSkypeAPIWindow() == bob.apiWindow() &&
               manager_->getUserStatus() == "ONLINE";
      },
      15000));
  EXPECT_FALSE(manager_->isSkypeApplicationCreated());
  EXPECT_FALSE(manager_->hasSkypeVersion());
  EXPECT_FALSE(manager_->isCallInProgress());
  EXPECT_FALSE(manager_->hasCall(callID));
  // -1 stands for no current call.
  EXPECT_EQ(manager_->getCurrentCall().callID, -1);
  EXPECT_EQ(manager_->getCurrentUserHandle(), "bob");
  EXPECT_EQ(manager_->getTransactions().getCount(), 0);
  // Dropping the open transaction is not enough: the step waiting under "held" has to be told of
  // the failure, or it would go on waiting for a reply the new client does not owe it.
  bool heldFailed = false;
  for (const auto& failed : steps_->failedByID) heldFailed |= failed.requestID == "held";
  EXPECT_TRUE(heldFailed);

  // The new instance numbers its calls afresh: the first one rings with the old call's ID.
  bob.command("PEER name=alice online=yes");
  bob.command("PEER-CALL from=alice");
  // Asks for the very same number as before the restart. hasCall() was false for it a moment ago,
  // so when it is true again the call was entered anew and not left over.
  ASSERT_TRUE(waitFor([&] { return manager_->getCurrentCall().callID == callID; }));
  EXPECT_TRUE(manager_->hasCall(callID));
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
  // The partner's name is asked for explicitly, so that the current call is complete before it is
  // copied for the comparison at the end.
  manager_->cmdGetCallPartnerHandle(callID, "", sent);
  ASSERT_TRUE(waitFor([&] { return manager_->isCallInProgress(); }));
  ASSERT_TRUE(waitFor([&] { return manager_->getCurrentCall().partnerHandle == "alice"; }));
  const TSkypeCall before = manager_->getCurrentCall();
  // The journal's length before the chat begins; the last check of the test wants it to have
  // grown, as proof that the exchange went through this client.
  const size_t writesBefore = bob.journal().size();
  // mallory's chat messages; the program reads each body as the server does.
  const std::vector<std::string> bodies = {
      "SKYPE_PING_REQUEST", "CALL " + std::to_string(callID) + " STATUS FINISHED", "#7 ERROR 12 x"};
  bob.command("PEER name=mallory online=yes");
  // Each body looks like a text with a meaning of its own: a ping, the end of the current call,
  // and an error reply to a command. Acted upon, the second would finish the robot's call and the
  // third could fail a waiting step, which the checks after the loop would notice.
  for (const std::string& body : bodies) {
    const size_t seen = recorder_->events.size();
    // The bodies contain spaces, so they are encoded by controlValue() to pass through the control
    // line as one field.
    bob.command("PEER-CHAT from=mallory text=" + hubtest::controlValue(body));
    std::string id;
    ASSERT_TRUE(waitFor([&] {
      // Starts at the events of this round; otherwise the message of the round before would match
      // first and its ID would be asked about again.
      for (size_t i = seen; i < recorder_->events.size(); ++i) {
        const std::string& s = recorder_->events[i].source;
        if (s.rfind("CHATMESSAGE ", 0) == 0 && s.ends_with(" STATUS RECEIVED")) {
          // The prefix "CHATMESSAGE " has 12 characters, so the ID runs from there to the next
          // space. In "CHATMESSAGE 57 STATUS RECEIVED" that space is at 14, which gives two
          // characters, "57".
          id = s.substr(12, s.find(' ', 12) - 12);
          return true;
        }
      }
      return false;
    }));
    manager_->cmdGetChatMessageBody(id, "body-" + id, sent);
    ASSERT_TRUE(waitFor([&] {
      // The body comes back behind the command ID and the message's own words, as in "#body-57
      // CHATMESSAGE 57 BODY SKYPE_PING_REQUEST". Waiting for this exact text makes sure the body
      // was really handled before the next one is sent.
      return eventsWithSource("#body-" + id + " CHATMESSAGE " + id + " BODY " + body) == 1;
    }));
  }
  EXPECT_EQ(manager_->getCurrentCall().callID, before.callID);
  EXPECT_EQ(manager_->getCurrentCall().partnerHandle, before.partnerHandle);
  EXPECT_TRUE(manager_->isCallInProgress());
  // No requester was told of a failure, so the body that starts with "#7 ERROR" was not taken for
  // the reply to a command.
  EXPECT_TRUE(steps_->failedByID.empty());
  // No application stream write may have left the program because of a chat body.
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
  // Taken after the robot's call is in progress, so the search for carol's ringing call passes
  // over alice's.
  const size_t seen = recorder_->events.size();
  bob.command("PEER-CALL from=carol");
  int32_t second = 0;
  ASSERT_TRUE(waitFor([&] {
    for (size_t i = seen; i < recorder_->events.size(); ++i) {
      const std::string& s = recorder_->events[i].source;
      if (s.rfind("CALL ", 0) == 0 && s.ends_with(" STATUS RINGING")) {
        // stoi() stops at the first character that is no digit: "CALL 12 STATUS RINGING" from
        // position 5 on gives 12.
        second = std::stoi(s.substr(5));
        return second != robotCall;
      }
    }
    return false;
  }));
  // The manager has to have seen the second call and turned it down. Without this line the test
  // would also pass if the ringing had not been handled at all.
  EXPECT_TRUE(recorder_->hasLineContaining("IGNORING ringing call with ID (" +
                                           std::to_string(second) + ")"));
  bob.command("PEER-HANGUP call=" + std::to_string(second));
  ASSERT_TRUE(waitFor([&] {
    for (size_t i = seen; i < recorder_->events.size(); ++i) {
      const std::string& s = recorder_->events[i].source;
      // Any status of this call other than RINGING counts as its end, so the test does not depend
      // on the word the client uses for a caller who hangs up unanswered.
      if (s.rfind("CALL " + std::to_string(second) + " STATUS ", 0) == 0 && !s.ends_with("RINGING"))
        return true;
    }
    return false;
  }));
  // The end of the other call must be matched by ID: a manager that took any ending call for its
  // own would have cleared the robot's call here.
  EXPECT_EQ(manager_->getCurrentCall().callID, robotCall);
  EXPECT_TRUE(manager_->isCallInProgress());
  EXPECT_TRUE(manager_->hasCall(robotCall));
}

}  // namespace
}  // namespace skypetest

namespace skypetest {
namespace {

// --- 3. the command set as one table ---

struct CommandRow {
  const char* name;
  // Calls the one operation of the row. The ID is handed in when the row runs, because it depends
  // on the row's position; operations without an output text, such as cmdAnswerCall, leave sent
  // untouched.
  std::function<void(ISkypeCommManager&, const std::string& id, std::string& sent)> run;
  std::string sent;   // "{id}" and "{call}" are filled in
  std::string reply;  // the posted reply's source; "*" at the end: any rest
  // The name of the class the reply has to be parsed into, compared with the event's className.
  const char* className;
};

// Replaces the placeholders until none is left: "#{id} GET CALL {call} TYPE" with "c3" and 7
// becomes "#c3 GET CALL 7 TYPE". The search starts from the front after each replacement, so an ID
// must not itself contain "{id}", or the loop would not end.
std::string fill(std::string text, const std::string& id, int32_t call) {
  for (size_t at; (at = text.find("{id}")) != std::string::npos;) text.replace(at, 4, id);
  for (size_t at; (at = text.find("{call}")) != std::string::npos;)
    text.replace(at, 6, std::to_string(call));
  return text;
}

// Starts each test with the program attached to bob's client and alice online. The tests describe
// commands as table rows, and the helpers follow a row from the text sent, through the posted
// reply, to the end of its transaction.
class SkypeLinkCommands : public StandinLinkTest {
 protected:
  void SetUp() override {
    StandinLinkTest::SetUp();
    // The two names in the directory are what the search for "ali" is expected to find.
    bob_ = &startStandin("bob", {"--answer=program", "--directory=alice,alicia"});
    makeManager();
    // A failed assertion in SetUp() keeps the test's body from running, so the tests can rely on
    // being attached.
    ASSERT_TRUE(attachTo(*bob_));
    bob_->command("PEER name=alice online=yes");
  }
  // The event whose source is the reply (a trailing "*" matches any rest), waited for.
  const EventSeen* waitForReply(const std::string& reply, size_t from) {
    // The check for an empty text comes first because back() may not be called on an empty string.
    const bool prefix = !reply.empty() && reply.back() == '*';
    const std::string want = prefix ? reply.substr(0, reply.size() - 1) : reply;
    // Stays null if nothing matches in time, so callers have to test the result before they use
    // it.
    const EventSeen* found = nullptr;
    waitFor([&] {
      for (size_t i = from; i < recorder_->events.size(); ++i) {
        const std::string& s = recorder_->events[i].source;
        // rfind() with position 0 can match at the very start alone, which makes it a prefix test.
        // Otherwise the whole text must be equal, so "#c1 AUDIO_IN" is not satisfied by "#c1
        // AUDIO_IN Cam".
        if (prefix ? s.rfind(want, 0) == 0 : s == want) {
          found = &recorder_->events[i];
          return true;
        }
      }
      return false;
    });
    return found;
  }
  // Looks the transaction up by the command's own ID text, not by the number the manager gave it.
  bool transactionOpenFor(const std::string& commandID) {
    for (TSkypeTransaction* t : manager_->getTransactions().getTransactionsInIDOrder())
      if (t->getCommandID() == commandID) return true;
    return false;
  }
  // Runs each row under the command ID "c<n>": the text sent reaches the stand-in, the reply
  // is posted as the row's class, and it ends the command's transaction.
  void expectEachRow(const std::vector<CommandRow>& rows, int32_t call) {
    int n = 0;
    for (const CommandRow& row : rows) {
      SCOPED_TRACE(row.name);
      // Counted up before use: the first row is "c1", the sixth "c6". Reordering rows changes
      // these IDs, and one test below looks up the reply to "#c6".
      const std::string id = "c" + std::to_string(++n);
      // Taken before the command runs. Not every reply carries the command ID, for instance "CALL
      // {call} VIDEO_SEND_STATUS STARTING", and such a text could otherwise be matched by an older
      // event.
      const size_t from = recorder_->events.size();
      std::string sent;
      row.run(*manager_, id, sent);
      const std::string expectedSent = fill(row.sent, id, call);
      // Looks at what arrived in the client's journal rather than at the sent text handed back, so
      // the whole way through the send thread is covered.
      EXPECT_TRUE(waitFor([&] { return !bob_->waitForJournal(expectedSent, 1).empty(); }))
          << expectedSent;
      const EventSeen* reply = waitForReply(fill(row.reply, id, call), from);
      // Ends the whole table at the first reply that does not come: the rows build on each other,
      // and those after it would fail for the same reason. The sources seen so far are printed to
      // show what came instead.
      ASSERT_NE(reply, nullptr) << fill(row.reply, id, call) << " among "
                                << ::testing::PrintToString(recorder_->eventSources());
      EXPECT_EQ(reply->className, row.className) << reply->source;
      // Waited for separately, because a reply that is posted correctly could still leave its
      // transaction open until the time-out.
      EXPECT_TRUE(waitFor([&] { return !transactionOpenFor(id); })) << reply->source;
    }
  }
  hubtest::SkypeStandinProcess* bob_ = nullptr;
};

TEST_F(SkypeLinkCommands, EveryOperationAgainstTheStandIn) {
  // The robot's call with alice comes first: the call operations work on it.
  bob_->command("PEER-CALL from=alice");
  ASSERT_TRUE(waitFor([&] { return manager_->getCurrentCall().callID > 0; }));
  const int32_t call = manager_->getCurrentCall().callID;
  // The stream all stream rows work on, written "alice:1" in the commands. It comes into being
  // with the connectToRemoteApplication row, whose stream is expected to be number 1.
  TSkypeApplicationStreamIDRec stream;
  stream.applicationName = "voxhub";
  stream.partnerHandle = "alice";
  stream.streamNumber = 1;
  using M = ISkypeCommManager;
  // The order of the rows matters, as all run against one client. The call is answered first and
  // ended last; the application is created, connected, written to, read, disconnected and then
  // deleted; getVideoIn expects the camera that setVideoIn chose; carol is authorized before she
  // is asked about.
  const std::vector<CommandRow> rows = {
      {"cmdAnswerCall", [&](M& m, auto& id, auto&) { m.cmdAnswerCall(call, id); },
       "#{id} SET CALL {call} STATUS INPROGRESS", "#{id} CALL {call} STATUS INPROGRESS",
       "TSKD_CallStatus"},
      {"cmdGetCallPartnerHandle",
       [&](M& m, auto& id, auto& s) { m.cmdGetCallPartnerHandle(call, id, s); },
       "#{id} GET CALL {call} PARTNER_HANDLE", "#{id} CALL {call} PARTNER_HANDLE alice",
       "TSKD_CallPropertyData"},
      {"cmdGetCallType", [&](M& m, auto& id, auto& s) { m.cmdGetCallType(call, id, s); },
       "#{id} GET CALL {call} TYPE", "#{id} CALL {call} TYPE INCOMING_P2P",
       "TSKD_CallPropertyData"},
      {"cmdGetCallVideoStatus",
       [&](M& m, auto& id, auto& s) { m.cmdGetCallVideoStatus(call, id, s); },
       "#{id} GET CALL {call} VIDEO_STATUS", "#{id} CALL {call} VIDEO_STATUS VIDEO_BOTH_ENABLED",
       "TSKD_CallPropertyData"},
      {"getActiveCallsList", [&](M& m, auto& id, auto& s) { m.getActiveCallsList(id, s); },
       "#{id} SEARCH ACTIVECALLS", "#{id} ACTIVECALLS {call}", "TSKD_ActiveCallsListUpdate"},
      {"startSendingVideo", [&](M& m, auto& id, auto& s) { m.startSendingVideo(call, id, s); },
       "#{id} ALTER CALL {call} START_VIDEO_SEND", "CALL {call} VIDEO_SEND_STATUS STARTING",
       "TSKD_CallVideoStatus"},
      {"stopSendingVideo", [&](M& m, auto& id, auto& s) { m.stopSendingVideo(call, id, s); },
       "#{id} ALTER CALL {call} STOP_VIDEO_SEND", "#{id} ALTER CALL {call} STOP_VIDEO_SEND",
       "TSKD_SimpleCommand"},
      {"isRemoteUserVideoCapable",
       [&](M& m, auto& id, auto& s) { m.isRemoteUserVideoCapable("alice", id, s); },
       "#{id} GET USER alice IS_VIDEO_CAPABLE", "#{id} USER alice IS_VIDEO_CAPABLE *",
       "TSKD_IsVideoCapable"},
      {"openInstantMessageWindow_default_caller",
       [&](M& m, auto& id, auto& s) { m.openInstantMessageWindow_default_caller(id, s); },
       "#{id} OPEN IM alice", "#{id} OPEN IM alice", "TSKD_SimpleCommand"},
      {"createSkypeApplication",
       [&](M& m, auto& id, auto& s) { m.createSkypeApplication("voxhub", id, s); },
       "#{id} CREATE APPLICATION voxhub", "#{id} CREATE APPLICATION voxhub",
       "TSKD_SkypeApplicationCreated"},
      {"getStreamsList", [&](M& m, auto& id, auto& s) { m.getStreamsList("voxhub", id, s); },
       "#{id} GET APPLICATION voxhub STREAMS", "#{id} APPLICATION voxhub STREAMS*",
       "TSKD_StreamsListUpdate"},
      {"connectToRemoteApplication",
       [&](M& m, auto& id, auto& s) { m.connectToRemoteApplication("voxhub", "alice", id, s); },
       "#{id} ALTER APPLICATION voxhub CONNECT alice",
       "#{id} ALTER APPLICATION voxhub CONNECT alice", "TSKD_SimpleCommand"},
      {"writeApplicationStream",
       [&](M& m, auto& id, auto& s) { m.writeApplicationStream(stream, "hello \xE9\x80", id, s); },
       "#{id} ALTER APPLICATION voxhub WRITE alice:1 hello \xE9\x80",
       "#{id} ALTER APPLICATION voxhub WRITE alice:1", "TSKD_SimpleCommand"},
      {"sendDatagram", [&](M& m, auto& id, auto& s) { m.sendDatagram(stream, "dg \xFF", id, s); },
       "#{id} ALTER APPLICATION voxhub DATAGRAM alice:1 dg \xFF",
       "#{id} ALTER APPLICATION voxhub DATAGRAM alice:1", "TSKD_SimpleCommand"},
      {"readApplicationStream",
       [&](M& m, auto& id, auto& s) {
         // Gives the stream something to read first. The notification's 10 is the length of "from
         // alice"; reading before it has come could find the stream still empty.
         bob_->command("PEER-WRITE stream=alice:1 data=" + hubtest::controlValue("from alice"));
         waitFor([&] { return eventsWithSource("APPLICATION voxhub RECEIVED alice:1=10") > 0; });
         m.readApplicationStream(stream, id, s);
       },
       "#{id} ALTER APPLICATION voxhub READ alice:1",
       "#{id} ALTER APPLICATION voxhub READ alice:1 from alice", "TSKD_NewStreamDataReceived"},
      {"disconnectApplicationStream",
       [&](M& m, auto& id, auto& s) { m.disconnectApplicationStream("test", stream, id, s); },
       "#test:{id} ALTER APPLICATION voxhub DISCONNECT alice:1",
       "#test:{id} ALTER APPLICATION voxhub DISCONNECT alice:1", "TSKD_SimpleCommand"},
      {"deleteSkypeApplication",
       [&](M& m, auto& id, auto& s) { m.deleteSkypeApplication("voxhub", id, s); },
       "#{id} DELETE APPLICATION voxhub", "#{id} DELETE APPLICATION voxhub",
       "TSKD_SkypeApplicationDeleted"},
      {"getAuthorizedContactsProfiles",
       [&](M& m, auto& id, auto& s) { m.getAuthorizedContactsProfiles(id, s); },
       "#{id} GET AUTH_CONTACTS_PROFILES", "#{id} AUTH_CONTACTS_PROFILES*",
       "TSKD_SkypeContactsList"},
      {"cmdSearchForUsers", [&](M& m, auto& id, auto& s) { m.cmdSearchForUsers("ali", id, s); },
       "#{id} SEARCH USERS ali", "#{id} USERS alice, alicia", "TSKD_SkypeUserSearchResults"},
      {"cmdSearchUsersWaitingMyAuthorization",
       [&](M& m, auto& id, auto& s) { m.cmdSearchUsersWaitingMyAuthorization(id, s); },
       "#{id} SEARCH USERSWAITINGMYAUTHORIZATION", "#{id} USERSWAITINGMYAUTHORIZATION",
       "TSKD_SkypeUserSearchResults"},
      {"getUserOnlineStatus",
       [&](M& m, auto& id, auto& s) { m.getUserOnlineStatus("alice", id, s); },
       "#{id} GET USER alice ONLINESTATUS", "#{id} USER alice ONLINESTATUS ONLINE",
       "TSKD_SkypeUserPropertyValue"},
      {"authorizeSkypeUser", [&](M& m, auto& id, auto& s) { m.authorizeSkypeUser("carol", id, s); },
       "#{id} SET USER carol ISAUTHORIZED true", "#{id} USER carol ISAUTHORIZED TRUE",
       "TSKD_SkypeUserPropertyValue"},
      {"getUserIsAuthorized",
       [&](M& m, auto& id, auto& s) { m.getUserIsAuthorized("carol", id, s); },
       "#{id} GET USER carol ISAUTHORIZED", "#{id} USER carol ISAUTHORIZED TRUE",
       "TSKD_SkypeUserPropertyValue"},
      {"blockSkypeUser", [&](M& m, auto& id, auto& s) { m.blockSkypeUser("carol", id, s); },
       "#{id} SET USER carol ISBLOCKED true", "#{id} USER carol ISBLOCKED TRUE",
       "TSKD_SkypeUserPropertyValue"},
      {"unblockSkypeUser", [&](M& m, auto& id, auto& s) { m.unblockSkypeUser("carol", id, s); },
       "#{id} SET USER carol ISBLOCKED false", "#{id} USER carol ISBLOCKED FALSE",
       "TSKD_SkypeUserPropertyValue"},
      {"createChat", [&](M& m, auto& id, auto& s) { m.createChat("alice", id, s); },
       "#{id} CHAT CREATE alice", "#{id} CHAT #bob/$alice;*", "TSKD_ChatData"},
      {"sendChatMessage",
       [&](M& m, auto& id, auto& s) { m.sendChatMessage("alice", "caf\xE9 \x80", id, s); },
       "#{id} MESSAGE alice caf\xE9 \x80", "#{id} MESSAGE *", "TSKD_ChatMessagePropertyValue"},
      {"cmdSearchChatMessagesByAuthor",
       [&](M& m, auto& id, auto& s) { m.cmdSearchChatMessagesByAuthor("bob", id, s); },
       "#{id} SEARCH CHATMESSAGES bob", "#{id} CHATMESSAGES *",
       "TSKD_ChatMsgsSearchResultsByAuthor"},
      {"getAudioIn", [&](M& m, auto& id, auto& s) { m.getAudioIn(id, s); }, "#{id} GET AUDIO_IN",
       "#{id} AUDIO_IN Stand-in Microphone", "TSKD_AudioIn"},
      {"getAudioOut", [&](M& m, auto& id, auto& s) { m.getAudioOut(id, s); }, "#{id} GET AUDIO_OUT",
       "#{id} AUDIO_OUT Stand-in Speakers", "TSKD_AudioOut"},
      {"setVideoIn", [&](M& m, auto& id, auto& s) { m.setVideoIn("_ Kinetrove 5", id, s); },
       "#{id} SET VIDEO_IN _ Kinetrove 5", "#{id} VIDEO_IN _ Kinetrove 5", "TSKD_VideoIn"},
      {"getVideoIn", [&](M& m, auto& id, auto& s) { m.getVideoIn(id, s); }, "#{id} GET VIDEO_IN",
       "#{id} VIDEO_IN _ Kinetrove 5", "TSKD_VideoIn"},
      {"cmdGetSkypeVersion", [&](M& m, auto& id, auto& s) { m.cmdGetSkypeVersion(id, s); },
       "#{id} GET SKYPEVERSION", "#{id} SKYPEVERSION 4.2.0.187", "TSKD_SkypeVersion"},
      {"cmdOpenOptionsPage_video",
       [&](M& m, auto& id, auto& s) { m.cmdOpenOptionsPage_video(id, s); },
       "#{id} OPEN OPTIONS video", "#{id} OPEN OPTIONS video", "TSKD_SimpleCommand"},
      {"cmdFocus", [&](M& m, auto& id, auto& s) { m.cmdFocus(id, s); }, "#{id} FOCUS",
       "#{id} FOCUS", "TSKD_SimpleCommand"},
      {"connectSkypeToPort_incomingaudio",
       [&](M& m, auto& id, auto& s) { m.connectSkypeToPort_incomingaudio(call, id, 1, s); },
       "#{id} ALTER CALL {call} SET_OUTPUT PORT=\"1\"",
       "#{id} ALTER CALL {call} SET_OUTPUT PORT=\"1\"", "TSKD_SimpleCommand"},
      {"setSkypeOutputAudioToDefault",
       [&](M& m, auto& id, auto& s) { m.setSkypeOutputAudioToDefault(call, id, s); },
       "#{id} ALTER CALL {call} SET_OUTPUT SOUNDCARD=\"default\"",
       "#{id} ALTER CALL {call} SET_OUTPUT SOUNDCARD=\"default\"", "TSKD_SimpleCommand"},
      {"setSkypeInputAudioToDefault",
       [&](M& m, auto& id, auto& s) { m.setSkypeInputAudioToDefault(call, id, s); },
       "#{id} ALTER CALL {call} SET_INPUT SOUNDCARD=\"default\"",
       "#{id} ALTER CALL {call} SET_INPUT SOUNDCARD=\"default\"", "TSKD_SimpleCommand"},
      {"sendChatMessageToChat",
       [&](M& m, auto& id, auto& s) {
         // The chat ID is read when the row runs, not when the table is built, so it is the one
         // the earlier chat rows left in the manager.
         m.sendChatMessageToChat(
             m.getCurrentChatID().empty() ? std::string("#bob/$alice") : m.getCurrentChatID(), "hi",
             id, s);
       },
       "#{id} CHATMESSAGE #bob/$alice;", "#{id} CHATMESSAGE *", "TSKD_ChatMessagePropertyValue"},
      {"getUserPropertyValue",
       [&](M& m, auto& id, auto& s) { m.getUserPropertyValue("alice", "FULLNAME", id, s); },
       "#{id} GET USER alice FULLNAME", "#{id} USER alice FULLNAME*",
       "TSKD_SkypeUserPropertyValue"},
      {"removeSkypeUserFromContactList",
       [&](M& m, auto& id, auto& s) { m.removeSkypeUserFromContactList("carol", id, s); },
       "#{id} SET USER carol BUDDYSTATUS 1", "#{id} USER carol BUDDYSTATUS 1",
       "TSKD_SkypeUserPropertyValue"},
      {"cmdEndCall", [&](M& m, auto& id, auto& s) { m.cmdEndCall("test", call, id, s); },
       "#{id} SET CALL {call} STATUS FINISHED", "#{id} CALL {call} STATUS FINISHED",
       "TSKD_CallStatus"},
  };
  expectEachRow(rows, call);
  // The last row ended the call, so the manager is back to no current call.
  EXPECT_EQ(manager_->getCurrentCall().callID, -1);
  EXPECT_TRUE(manager_->getTransactions().getTransactionsInIDOrder().empty());
}

// The real client's forms: a default device is answered with its word alone, the default
// camera chosen with "VIDEO_IN", the search for the users waiting for authorization with the
// searched word. Each command's transaction ends with its reply; no time passes meanwhile.
TEST_F(SkypeLinkCommands, TheClientsOwnReplyFormsEndTheirTransactions) {
  // An empty value selects the default device, for which the client answers with the bare word, as
  // in "#c1 AUDIO_IN". The setting is checked for "OK", since with a named device the rows below
  // would wait for a reply that does not come.
  for (const char* device : {"audio-in", "audio-out", "video-in"})
    ASSERT_EQ(bob_->command(std::string("SET ") + device + "="), "OK");
  ASSERT_EQ(bob_->command("SET contact-policy=program"), "OK");
  // Puts alice on the list of users waiting for authorization, which the last row expects to get
  // back.
  ASSERT_EQ(bob_->command("PEER-REQUEST from=alice text=hi"), "OK");
  using M = ISkypeCommManager;
  // getVideoIn comes before the camera is set, while the default still holds. Then "Cam" is chosen
  // and taken back with an empty name, which is sent as "SET VIDEO_IN " with its space and
  // answered without one.
  const std::vector<CommandRow> rows = {
      {"getAudioIn", [&](M& m, auto& id, auto& s) { m.getAudioIn(id, s); }, "#{id} GET AUDIO_IN",
       "#{id} AUDIO_IN", "TSKD_AudioIn"},
      {"getAudioOut", [&](M& m, auto& id, auto& s) { m.getAudioOut(id, s); }, "#{id} GET AUDIO_OUT",
       "#{id} AUDIO_OUT", "TSKD_AudioOut"},
      {"getVideoIn", [&](M& m, auto& id, auto& s) { m.getVideoIn(id, s); }, "#{id} GET VIDEO_IN",
       "#{id} VIDEO_IN", "TSKD_VideoIn"},
      {"setVideoIn Cam", [&](M& m, auto& id, auto& s) { m.setVideoIn("Cam", id, s); },
       "#{id} SET VIDEO_IN Cam", "#{id} VIDEO_IN Cam", "TSKD_VideoIn"},
      {"setVideoIn default", [&](M& m, auto& id, auto& s) { m.setVideoIn("", id, s); },
       "#{id} SET VIDEO_IN ", "#{id} VIDEO_IN", "TSKD_VideoIn"},
      {"cmdSearchUsersWaitingMyAuthorization",
       [&](M& m, auto& id, auto& s) { m.cmdSearchUsersWaitingMyAuthorization(id, s); },
       "#{id} SEARCH USERSWAITINGMYAUTHORIZATION", "#{id} USERSWAITINGMYAUTHORIZATION alice",
       "TSKD_SkypeUserSearchResults"},
  };
  // The program's clock, which moves when a test advances it. If it reads the same afterwards, no
  // transaction can have been ended by its time-out, so each was ended by its reply.
  const plat::Ticks start = plat::clock().ticks();
  // None of these rows contains "{call}", so the call ID of 0 is not used.
  expectEachRow(rows, 0);
  EXPECT_EQ(plat::clock().ticks(), start);
  EXPECT_TRUE(manager_->getTransactions().getTransactionsInIDOrder().empty());
  EXPECT_TRUE(steps_->failedByID.empty());
  IPtr<ISKD_SkypeUserSearchResults> waiting;
  // The search starts at 0 because the reply to the sixth row has already been recorded by now.
  const EventSeen* last = waitForReply("#c6 USERSWAITINGMYAUTHORIZATION alice", 0);
  ASSERT_NE(last, nullptr);
  // Asks the event's data for the search result interface, to check the parsed names and not just
  // the text: the word in front must not be taken for a user.
  ASSERT_TRUE(Supports<ISKD_SkypeUserSearchResults>(last->data.get(), waiting));
  EXPECT_EQ(waiting->getUserNames(), TDynamicStringArray{"alice"});
}

// The application's commands answered with an error: without a command ID (as the environment
// machine sends them) the error ends the command's transaction at once and tells no requester;
// with one, the error goes to that ID's transaction and its requester at once. No time passes.
TEST_F(SkypeLinkCommands, AnErrorToAnApplicationCommandEndsItsTransactionAtOnce) {
  using M = ISkypeCommManager;
  const auto create = [](M& m, const std::string& id, std::string& s) {
    m.createSkypeApplication(SKYPE_APPLICATION_NAME, id, s);
  };
  const auto remove = [](M& m, const std::string& id, std::string& s) {
    m.deleteSkypeApplication(SKYPE_APPLICATION_NAME, id, s);
  };
  // The rows share one client and depend on their order: deleting fails while there is no
  // application, the first create makes it, further ones fail with 541, the delete removes it, and
  // the last delete fails with 542 again.
  const struct {
    const char* name;
    std::function<void(M&, const std::string&, std::string&)> run;
    // Empty means that the command goes out without an ID, and its reply then has no "#" part by
    // which a transaction could be found.
    std::string commandID;
    std::string reply;
  } cases[] = {
      {"delete, no application, no ID", remove, "", "ERROR 542 Unknown application"},
      {"delete, no application, with an ID", remove, "d1", "#d1 ERROR 542 Unknown application"},
      {"create", create, "", "CREATE APPLICATION voxhub"},
      {"create again, no ID", create, "", "ERROR 541 Application already exists"},
      {"create again, with an ID", create, "c2", "#c2 ERROR 541 Application already exists"},
      {"delete", remove, "", "DELETE APPLICATION voxhub"},
      {"delete again, no ID", remove, "", "ERROR 542 Unknown application"},
  };
  const plat::Ticks start = plat::clock().ticks();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed because "ERROR 542 Unknown application" is expected by the first row and by the last;
    // without the index the last row would be satisfied by the first one's event.
    const size_t from = recorder_->events.size();
    const size_t failed = steps_->failedByID.size();
    std::string sent;
    c.run(*manager_, c.commandID, sent);
    const EventSeen* reply = waitForReply(c.reply, from);
    ASSERT_NE(reply, nullptr) << ::testing::PrintToString(recorder_->eventSources());
    EXPECT_TRUE(
        waitFor([&] { return manager_->getTransactions().getTransactionsInIDOrder().empty(); }));
    // A failure is expected just for a row with an ID and an error. For "#d1 ERROR 542 Unknown
    // application" the count must rise by one; for the same error without an ID, and for the
    // successful commands, it must stay as it was.
    if (c.commandID.empty() || c.reply.find(" ERROR ") == std::string::npos) {
      EXPECT_EQ(steps_->failedByID.size(), failed);
    } else {
      ASSERT_EQ(steps_->failedByID.size(), failed + 1);
      EXPECT_EQ(steps_->failedByID.back().requestID, c.commandID);
      // Tells the client's error apart from a transaction that ran out of time, which is reported
      // through the same list.
      EXPECT_FALSE(steps_->failedByID.back().isTimeOut);
    }
  }
  EXPECT_EQ(plat::clock().ticks(), start);
}

// --- 4. a reply that never comes ---

TEST_F(SkypeLinkCommands, AReplyThatNeverComesTimesOutAndItsRequesterIsTold) {
  bob_->fault("drop-reply match=GET%20SKYPEVERSION");
  std::string sent;
  manager_->cmdGetSkypeVersion("lost", sent);
  // The command has to be with the client before the clock moves, so that the time passes while
  // the reply is being waited for.
  ASSERT_TRUE(waitFor([&] { return !bob_->waitForJournal("#lost GET SKYPEVERSION", 1).empty(); }));
  EXPECT_EQ(manager_->getTransactions().getTransactionsInIDOrder().size(), 1u);
  (*time_)->advance(29000);
  // One second before the limit the requester has heard nothing; the next 1000 ms bring the total
  // to 30000 and end the transaction.
  EXPECT_TRUE(steps_->failedByID.empty());
  (*time_)->advance(1000);
  ASSERT_TRUE(waitFor([&] { return !steps_->failedByID.empty(); }));
  EXPECT_EQ(steps_->failedByID[0].requestID, "lost");
  EXPECT_TRUE(steps_->failedByID[0].isTimeOut);
  EXPECT_TRUE(manager_->getTransactions().getTransactionsInIDOrder().empty());
}

// Twelve transactions wait for the same reply class: each reply goes to the oldest by number
// (transaction 9 before 10, not "10" before "9" as text).
TEST_F(SkypeLinkCommands, TwelveOpenTransactionsAreVisitedInNumberOrder) {
  std::string sent;
  // Uses up a few transaction numbers, and the wait lets these commands finish so that they are
  // not among the twelve counted below.
  for (int i = 0; i < 5; ++i) manager_->cmdFocus("f" + std::to_string(i), sent);
  ASSERT_TRUE(
      waitFor([&] { return manager_->getTransactions().getTransactionsInIDOrder().empty(); }));
  const int32_t first = manager_->getNextTransactionID();
  // The twelve numbers have to run across the step from one digit to two. With 7 as the first they
  // are 7 to 18, which sorted as text would begin with 10 and put 7, 8 and 9 last.
  ASSERT_LT(first, 10);
  bob_->fault("hold-reply match=GET%20AUDIO_IN count=always");
  for (int i = 0; i < 12; ++i) manager_->getAudioIn("a" + std::to_string(i), sent);
  // Once the last of the twelve has reached the client, all its replies are held and can be let go
  // together.
  ASSERT_TRUE(waitFor([&] { return !bob_->waitForJournal("#a11 GET AUDIO_IN", 1).empty(); }));
  ASSERT_EQ(manager_->getTransactions().getTransactionsInIDOrder().size(), 12u);
  bob_->release();
  // The texts are taken in as they come, and handled one at a time.
  const HWND window = manager_->getWindowHandle();
  // Does not use waitFor() here, because the replies must be collected without being handled yet.
  ASSERT_TRUE(hubtest::eventually(
      [&] {
        MSG m;
        // The same message number as lower and upper bound takes the received texts alone; the
        // messages that start their handling stay in the queue for the loop below.
        while (PeekMessage(&m, window, WM_SKYPE_RECEIVED_TEXT, WM_SKYPE_RECEIVED_TEXT, PM_REMOVE))
          DispatchMessage(&m);
        return manager_->getInboundStack().getCount() == 12;
      },
      10000));
  // Each dispatched message is expected to handle exactly one text, so the transactions can be
  // looked at between any two replies: 11 are open after the first, none after the twelfth.
  for (int handled = 0; handled < 12; ++handled) {
    MSG m;
    ASSERT_TRUE(
        PeekMessage(&m, window, WM_SKYPE_PROCESS_QUEUES, WM_SKYPE_PROCESS_QUEUES, PM_REMOVE));
    DispatchMessage(&m);
    const auto open = manager_->getTransactions().getTransactionsInIDOrder();
    ASSERT_EQ(open.size(), size_t(11 - handled));
    // After the last reply the list is empty and has no front to look at.
    if (!open.empty()) {
      // The oldest has gone and the next number is now in front: with 7 as the first, 8 after the
      // first reply, and 10 right after 9 has been served.
      EXPECT_EQ(open.front()->getID(), first + handled + 1);
    }
  }
}

}  // namespace
}  // namespace skypetest
