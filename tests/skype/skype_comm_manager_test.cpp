/*
 * Checks the Skype communications manager from attach to timeout against a fake client window, a
 * recorder and a clock that the tests move by hand. The usual path is: initiateSkype() broadcasts
 * a discover, the client posts an attach status, SUCCESS gives the manager the client's window,
 * and commands and replies then travel between the two windows. What the manager reports is read
 * back from the recorder as results, log lines, events and messages, while failed requests are
 * read from the step manager. Much of this arrives through posted messages or a send thread, so
 * settle() or settleUntil() has to run before such an outcome is checked. Clearing the recorder
 * between two steps makes the later checks see just what the second step caused.
 */
#include "skype/skype_comm_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/records/extra_template_variables.h"
#include "foundation/settings/command_line_args.h"
#include "foundation/messaging/win_handle_stable.h"
#include "plat/messages.h"
#include "plat/windows.h"
#include "skype/skype_events.h"
#include "skype/skype_simple_parsers.h"
#include "skype/skype_transactions.h"
#include "skype/support/comm_manager_fixture.h"

namespace skypetest {
namespace {

// Prefix of the results reported while an attach status is handled. Results from initiateSkype,
// SendSkypeCommand and the send thread carry prefixes of their own, so the tests spell those out
// in full.
const char* const DOWNDPROC = "(TSkypeCommManager.doWndProc) ";

// Builds the exact text a result must have. For example, report("The Skype API is UNAVAILABLE.",
// false) gives "(TSkypeCommManager.doWndProc) FAILED: Sending command to skype - (The Skype API is
// UNAVAILABLE.)". A detail that isn't empty follows after a CR LF pair.
std::string report(const std::string& command, bool succeeded, const std::string& detail = "") {
  return std::string(DOWNDPROC) + (succeeded ? "SUCCEEDED" : "FAILED") +
         ": Sending command to skype - (" + command + ")" + (detail.empty() ? "" : "\r\n" + detail);
}

// The last case, 5, is a number without a text of its own: it must still give a readable line,
// with the number at its end.
TEST(SkypeCommManagerGlobal, AttachStatusTexts) {
  const struct {
    int32_t status;
    const char* text;
  } cases[] = {
      {0, "SKYPE API: attached"},
      {1, "SKYPE API: Pending authorization"},
      {2, "SKYPE API: Connection refused"},
      {3, "SKYPE API: Skype API not available"},
      {32769, "SKYPE API: Try to connect now (API available issue #connect"},
      {5, "SKYPE API: Unhandled message.  Message code: 5"},
  };
  for (const auto& c : cases) EXPECT_EQ(skypeAttachStatusToText(c.status), c.text) << c.status;
}

// A plain TEST without the fixture, because it needs a process in which no manager is assigned.
// The first assertion stops the test if an earlier one left its manager behind.
TEST(SkypeCommManagerGlobal, WithoutAnInstanceTheGetterRaises) {
  ASSERT_FALSE(isGlobalSkypeCommManagerAssigned());
  EXPECT_EQ(raisedMessage([] { getGlobalSkypeCommManager(); }),
            "(getGlobalSkypeCommManager) The global Skype Communications Manager object is not "
            "assigned.  Did you add a Skype frame to the application?");
  EXPECT_EQ(raisedMessage([] { initializeGlobalSkypeCommManager(nullptr); }),
            "(TSkypeCommManager.Create) The Skype request step manager must be assigned.");
  // The refused creation must leave nothing registered, or the getter would hand out an instance
  // that was never completed.
  EXPECT_FALSE(isGlobalSkypeCommManagerAssigned());
}

// The fixture's manager is already the global one, so even a valid step manager is refused here.
// The null passed to the setter is refused as well, by an exception and not by silently dropping
// the current step manager.
TEST_F(CommManagerTest, ASecondInstanceIsRefused) {
  EXPECT_EQ(raisedMessage([&] { initializeGlobalSkypeCommManager(steps_.get()); }),
            "(initializeGlobalSkypeCommManager) The Skype Communications Manager has already been "
            "assigned.");
  EXPECT_EQ(raisedMessage([&] { manager_->setRequestResultManager(nullptr); }),
            "(TSkypeCommManager.setRequestResultManager) The provided request/result manager "
            "object is unassigned.");
  EXPECT_EQ(raisedMessage([&] { manager_->age(); }),
            "(TSkypeCommManager.age) Not implemented yet.");
}

// --- attach ---

TEST_F(CommManagerTest, EachAttachStatusFromTheWantedClient) {
  // SUCCESS has to stay the last row: the checks after the loop expect the window and the state it
  // leaves. Its result is empty because that status is checked by state and event alone.
  const struct {
    int32_t status;
    uint8_t state;
    std::string result;
    bool notified;
  } cases[] = {
      {SKYPECONTROLAPI_ATTACH_PENDING_AUTHORIZATION, SKYPE_ATTACH_STATE_PENDING_AUTHORIZATION,
       report("Pending authorization from Skype.", true), true},
      {SKYPECONTROLAPI_ATTACH_REFUSED, SKYPE_ATTACH_STATE_REFUSED,
       report("Attach request from Skype REFUSED.", false), true},
      {SKYPECONTROLAPI_ATTACH_NOT_AVAILABLE, SKYPE_ATTACH_STATE_API_NOT_AVAILABLE,
       report("The Skype API is UNAVAILABLE.", false), true},
      {SKYPECONTROLAPI_ATTACH_API_AVAILABLE, SKYPE_ATTACH_STATE_API_AVAILABLE,
       report("LATENT Skype initialization. API is available.", true), true},
      {SKYPECONTROLAPI_ATTACH_SUCCESS, SKYPE_ATTACH_STATE_ATTACHED, "", true},
  };
  // A discover has to come first, since a SUCCESS that nobody asked for is ignored.
  ASSERT_TRUE(manager_->initiateSkype("test"));
  for (const auto& c : cases) {
    recorder_->clear();
    // Each status starts without a window, so no row depends on what the row before it left.
    manager_->forgetSkypeAPIWindow();
    postAttach(client_->window(), c.status);
    EXPECT_EQ(manager_->getAttachState(), c.state) << c.status;
    if (!c.result.empty()) {
      // The expected flag is read from the text itself: report() puts "SUCCEEDED" right after the
      // prefix's closing parenthesis, so finding ") SUCCEEDED" means true, and a FAILED text gives
      // false.
      EXPECT_TRUE(recorder_->hasResult(c.result, c.result.find(") SUCCEEDED") != std::string::npos))
          << c.result;
    }
    // An ASSERT and not an EXPECT, because events[0] is read below and must exist.
    ASSERT_EQ(recorder_->events.size(), c.notified ? 1u : 0u) << c.status;
    IPtr<ISkypeAPIAttachMessage> attach;
    ASSERT_TRUE(Supports<ISkypeAPIAttachMessage>(recorder_->events[0].data.get(), attach));
    EXPECT_EQ(attach->getAttachStatus(), c.status);
    // An attach event concerns no call, which the call ID -1 expresses.
    EXPECT_EQ(recorder_->events[0].call.callID, -1);
  }
  EXPECT_EQ(manager_->getSkypeAPIWindow(), client_->window());
  // The REFUSED and NOT_AVAILABLE rows came earlier in the same run, so this also shows that a
  // later good status lifts the unusable mark.
  EXPECT_FALSE(manager_->isSkypeAPIUnusable());
}

TEST_F(CommManagerTest, SuccessTakesTheWindowAndPostsTheAttachedMessage) {
  ASSERT_TRUE(manager_->initiateSkype("test"));
  settle();
  EXPECT_TRUE(recorder_->hasResult(
      "(TSkypeCommManager.initiateSkype(succeeded)::test) SUCCEEDED: Sending command to skype - "
      "(Sending BROADCAST message: BroadcastMessageSkypeControlAPIDiscover)",
      true));
  postAttach(client_->window(), SKYPECONTROLAPI_ATTACH_SUCCESS);
  EXPECT_TRUE(manager_->hasSkypeAPIWindow());
  EXPECT_EQ(manager_->getAttachState(), SKYPE_ATTACH_STATE_ATTACHED);
  // Two counters are kept, one for SUCCESS messages and one for attaches. Both stand at 1 after
  // the first SUCCESS.
  EXPECT_TRUE(recorder_->hasLine(
      ">>>>> Skype API message received: SKYPECONTROLAPI_ATTACH_SUCCESS, count: 1"));
  EXPECT_TRUE(recorder_->hasLine(
      ">>>>> Skype API handle received: SKYPECONTROLAPI_ATTACH_SUCCESS, attach success count: 1"));
  // Attached, a second discover is not broadcast.
  recorder_->clear();
  // False means that no discover went out. The empty result list below confirms it, as a broadcast
  // would have reported a result.
  EXPECT_FALSE(manager_->initiateSkype("again"));
  settle();
  EXPECT_TRUE(recorder_->hasLine(
      "(TSkypeCommManager.initiateSkype::again)Ignoring initiateSkype() call since we already "
      "have an API window handle."));
  EXPECT_TRUE(recorder_->results.empty());
}

TEST_F(CommManagerTest, ADuplicateSuccessIsLoggedAsDiagnosticAndAsError) {
  attach();
  recorder_->clear();
  postAttach(client_->window(), SKYPECONTROLAPI_ATTACH_SUCCESS);
  const std::string line =
      ">>>>> DUPLICATE SKYPE API HANDLE RECEIVED: SKYPECONTROLAPI_ATTACH_SUCCESS, attach success "
      "count: 2";
  int posted = 0;
  // The comparison adds 1 for each equal line, so posted counts how often the very same text was
  // logged.
  for (const std::string& seen : recorder_->lines()) posted += seen == line;
  EXPECT_EQ(posted, 2);  // once as error, once as diagnostic
  EXPECT_EQ(manager_->getAttachState(), SKYPE_ATTACH_STATE_ATTACHED);
}

// The client speaks before it was asked: nothing is raised inside the window procedure, the
// status is logged and ignored.
TEST_F(CommManagerTest, AnUnsolicitedSuccessBeforeAnyDiscoverIsIgnored) {
  // No initiateSkype() comes before this post, which is the one difference from the tests where
  // the same status attaches.
  postAttach(client_->window(), SKYPECONTROLAPI_ATTACH_SUCCESS);
  EXPECT_FALSE(manager_->hasSkypeAPIWindow());
  EXPECT_EQ(manager_->getAttachState(), SKYPE_ATTACH_STATE_NONE);
  EXPECT_TRUE(recorder_->hasLine(
      ">>>>> Skype API message ignored: SKYPECONTROLAPI_ATTACH_SUCCESS arrived before any "
      "initiateSkype() call."));
  EXPECT_TRUE(recorder_->events.empty());
}

// After a client restart: NOT_AVAILABLE forgets the window, the next API_AVAILABLE broadcasts
// again and the next SUCCESS attaches, without anybody calling forgetSkypeAPIWindow.
TEST_F(CommManagerTest, NotAvailableThenAvailableAttachesAgainByItself) {
  attach();
  postAttach(client_->window(), SKYPECONTROLAPI_ATTACH_NOT_AVAILABLE);
  EXPECT_FALSE(manager_->hasSkypeAPIWindow());
  EXPECT_TRUE(manager_->isSkypeAPIUnusable());
  recorder_->clear();
  // The first client still exists, so the two windows differ and the check at the end can tell
  // which of them the manager holds.
  TFakeSkypeClient restarted("Skype - fake");
  postAttach(restarted.window(), SKYPECONTROLAPI_ATTACH_API_AVAILABLE);
  // "(LATENT)" marks a discover started by the API_AVAILABLE status and not by a caller. It goes
  // out at once here because no Skype instance is asked for on the command line.
  EXPECT_TRUE(recorder_->hasResult(
      "(TSkypeCommManager.initiateSkype(succeeded)::(LATENT)) SUCCEEDED: Sending command to skype "
      "- (Sending BROADCAST message: BroadcastMessageSkypeControlAPIDiscover)",
      true));
  postAttach(restarted.window(), SKYPECONTROLAPI_ATTACH_SUCCESS);
  EXPECT_EQ(manager_->getSkypeAPIWindow(), restarted.window());
  EXPECT_EQ(manager_->getAttachState(), SKYPE_ATTACH_STATE_ATTACHED);
}

// A client killed says nothing: at the next API_AVAILABLE its window is found gone and
// forgotten, and the new client attaches.
TEST_F(CommManagerTest, AClientThatEndedWithoutAWordIsForgottenAtTheNextApiAvailable) {
  attach();
  // The handle is kept before the client goes, since the log line expected below names the old
  // window by its number.
  const HWND old = client_->window();
  client_.reset();
  TFakeSkypeClient restarted("Skype - fake");
  postAttach(restarted.window(), SKYPECONTROLAPI_ATTACH_API_AVAILABLE);
  EXPECT_TRUE(recorder_->hasLine(">>>>> The Skype API window " + IntToStr(int64_t(old)) +
                                 " is gone; it is forgotten."));
  postAttach(restarted.window(), SKYPECONTROLAPI_ATTACH_SUCCESS);
  EXPECT_EQ(manager_->getSkypeAPIWindow(), restarted.window());
  // Gives the fixture a client again, so that client_ isn't null when the test body ends.
  client_ = std::make_unique<TFakeSkypeClient>();
}

// With skypeInstance=fake on the command line, two things change against the plain fixture:
// API_AVAILABLE defers its discover by 3000 ms, and a SUCCESS is first judged by the selector.
class WantedInstanceTest : public CommManagerTest {
 protected:
  void SetUp() override {
    CommManagerTest::SetUp();
    setCommandLineArgumentsOverride(std::vector<std::string>{"skypeInstance=fake"});
  }
};

// API_AVAILABLE with a wanted instance: one discover 3000 ms later, not before.
TEST_F(WantedInstanceTest, ApiAvailableBroadcastsOnceAfter3000Ms) {
  postAttach(client_->window(), SKYPECONTROLAPI_ATTACH_API_AVAILABLE);
  EXPECT_TRUE(recorder_->hasResult(
      report("Processing of LATENT Skype initialization DEFERRED.", true), true));
  const std::string broadcast =
      "(TSkypeCommManager.initiateSkype(succeeded)::(LATENT - deferred)) SUCCEEDED: Sending "
      "command to skype - (Sending BROADCAST message: BroadcastMessageSkypeControlAPIDiscover)";
  (*time_)->advance(2999);
  // 2999 ms is the last moment before the limit. One more millisecond makes 3000, and the
  // broadcast must be there.
  EXPECT_FALSE(recorder_->hasResult(broadcast, true));
  (*time_)->advance(1);
  EXPECT_TRUE(recorder_->hasResult(broadcast, true));
  EXPECT_TRUE(recorder_->hasLine(
      "Performing latent Skype initialization from doLatentSkypeInitializion()."));
  // The discover alone attaches nothing: the state stays as it was until the client answers with
  // SUCCESS.
  EXPECT_EQ(manager_->getAttachState(), SKYPE_ATTACH_STATE_API_AVAILABLE);
  recorder_->clear();
  (*time_)->advance(10000);
  // The timer fires once. A repeating one would have broadcast again within these 10000 ms, after
  // the recorder was cleared.
  EXPECT_FALSE(recorder_->hasResult(broadcast, true));
  // The wanted client's SUCCESS is accepted with the selector's word.
  postAttach(client_->window(), SKYPECONTROLAPI_ATTACH_SUCCESS);
  // No test code called initiateSkype() here, so the deferred discover counts as the request that
  // makes this SUCCESS a wanted one.
  EXPECT_TRUE(recorder_->hasResult(
      report("SkypeSelector", true, "Accepting desired Skype instance for user name: fake"), true));
  EXPECT_EQ(manager_->getAttachState(), SKYPE_ATTACH_STATE_ATTACHED);
}

TEST_F(WantedInstanceTest, ASuccessBeforeTheDeferredAttachLeavesTheTimerNothingToDo) {
  postAttach(client_->window(), SKYPECONTROLAPI_ATTACH_API_AVAILABLE);
  // A waiting deferral doesn't block a direct call: this discover goes out at once, and the timer
  // keeps running beside it.
  ASSERT_TRUE(manager_->initiateSkype("wizard"));
  postAttach(client_->window(), SKYPECONTROLAPI_ATTACH_SUCCESS);
  recorder_->clear();
  (*time_)->advance(3000);
  // The timer still fires at 3000 ms, but looks for a window first. Finding one, it leaves a log
  // line and sends no second discover.
  EXPECT_TRUE(recorder_->hasLine(
      "(TSkypeCommManager.doLatentSkypeInitializion)Ignoring doLatentSkypeInitializion() call "
      "since we already have an API window handle."));
  EXPECT_TRUE(recorder_->results.empty());
}

TEST_F(WantedInstanceTest, AnotherAccountsClientIsIgnored) {
  TFakeSkypeClient other("Skype - fakeother");
  // Rules out the other ground for ignoring a SUCCESS, namely that no discover was sent, so that
  // the refusal below is the selector's.
  ASSERT_TRUE(manager_->initiateSkype("test"));
  // Both clients are in this process here: the selector tells them by process, so the other
  // account's window passes. What the selector refuses is shown with a window of no process.
  postAttach(HWND(0x7FFFFFFF00000001LL), SKYPECONTROLAPI_ATTACH_SUCCESS);
  EXPECT_TRUE(recorder_->hasResult(
      report("SkypeSelector", false, ">>> IGNORED connection from unwanted Skype instance"),
      false));
  EXPECT_FALSE(manager_->hasSkypeAPIWindow());
}

// --- sending ---

TEST_F(CommManagerTest, ACommandBeforeTheAttachFailsAtOnceWithItsReason) {
  std::string sent;
  manager_->SendSkypeCommand("42", "GET SKYPEVERSION", sent);
  // The command ID becomes a "#42 " prefix. The text is handed back during the call, before
  // settle(), and also when the command can't be sent.
  EXPECT_EQ(sent, "#42 GET SKYPEVERSION");
  settle();
  EXPECT_TRUE(recorder_->hasResult(
      "(TSkypeCommManager.SendSkypeCommand) FAILED: Sending command to skype - (#42 GET "
      "SKYPEVERSION)\r\n(TSkypeCommManager.SendSkypeCommand) Skype API Window handle has not been "
      "received yet.  Was the Skype Detection Wizard run yet?",
      false));
  EXPECT_EQ(client_->receivedCount(), 0u);
}

// A command of the command set: its transaction ends with the refusal and its requester (the
// request of the command ID) is told at once, not 30 s later.
TEST_F(CommManagerTest, ARefusedCommandEndsItsTransactionAndTellsItsRequester) {
  std::string sent;
  manager_->cmdGetSkypeVersion("req-1", sent);
  // The transaction is still open when the call returns. The refusal is worked off by a later
  // message, which is why the list is empty only after settle().
  EXPECT_EQ(manager_->getTransactions().getTransactionsInIDOrder().size(), 1u);
  settle();
  EXPECT_TRUE(manager_->getTransactions().getTransactionsInIDOrder().empty());
  ASSERT_EQ(steps_->failedByID.size(), 1u);
  EXPECT_EQ(steps_->failedByID[0].requestID, "req-1");
  EXPECT_EQ(steps_->failedByID[0].message,
            "(TSkypeCommManager.SendSkypeCommand) Skype API Window handle has not been received "
            "yet.  Was the Skype Detection Wizard run yet?");
}

TEST_F(CommManagerTest, ACommandTravelsAndItsReplyComesBackParsed) {
  attach();
  // The script answers just this one text, so a command altered on its way would get no reply and
  // the wait below would fail.
  client_->setScript([](const std::string& text) -> std::vector<std::string> {
    if (text == "#7 SET USERSTATUS ONLINE") return {"#7 USERSTATUS ONLINE"};
    return {};
  });
  std::string sent;
  manager_->SendSkypeCommand("7", "SET USERSTATUS ONLINE", sent);
  // The write runs on a thread of its own and the reply comes back as a message, so the test waits
  // for the event and not for a fixed number of steps.
  ASSERT_TRUE(settleUntil([&] { return !recorder_->events.empty(); }));
  EXPECT_EQ(client_->received(), std::vector<std::string>{"#7 SET USERSTATUS ONLINE"});
  EXPECT_TRUE(recorder_->hasResult(
      "(TSkypeSendMessageThread.doExecute) SUCCEEDED: Sending command to skype - (#7 SET "
      "USERSTATUS ONLINE)",
      true));
  ASSERT_EQ(recorder_->events.size(), 1u);
  EXPECT_EQ(recorder_->events[0].className, "TSKD_SimpleCommand");
  // The ID is taken from the "#7" at the start of the reply, which is how a reply finds the
  // command it belongs to.
  EXPECT_EQ(recorder_->events[0].commandID, "7");
  EXPECT_EQ(manager_->getUserStatus(), "ONLINE");
  EXPECT_EQ(manager_->getLastCommandSent(), "#7 SET USERSTATUS ONLINE");
}

TEST_F(CommManagerTest, TextsKeepEveryByteBothWays) {
  attach();
  // The bytes E9, 80 and FF don't form valid UTF-8 here, so any conversion on the way would change
  // or lose them.
  const std::string mood = "SET PROFILE MOOD_TEXT caf\xE9 \x80\xFF";
  // The reply repeats the last two bytes of the command, 80 and FF, which makes the handle "b",
  // F6, "b", a space, 80, FF. The literal is split after \xF6 because the "b" that follows is a
  // hex digit and would be read as part of the escape.
  client_->setScript([](const std::string& text) -> std::vector<std::string> {
    return {
        "CURRENTUSERHANDLE b\xF6"
        "b " +
        text.substr(text.size() - 2)};
  });
  std::string sent;
  // An empty command ID gives no "#" prefix, so the client must receive exactly the bytes of mood.
  manager_->SendSkypeCommand("", mood, sent);
  ASSERT_TRUE(settleUntil([&] { return !recorder_->events.empty(); }));
  EXPECT_EQ(client_->received(), std::vector<std::string>{mood});
  EXPECT_EQ(manager_->getCurrentUserHandle(),
            "b\xF6"
            "b \x80\xFF");
  // Stays false if the variable was never set, so a missing entry fails like a wrong value. The
  // handle has to reach the templates as unchanged as it reached the manager.
  bool found = false;
  for (const TNameValuePair& pair : globalExtraTemplateVariables())
    if (pair.name == "%SKYPE_CURRENT_USER%")
      found = pair.value ==
              "b\xF6"
              "b \x80\xFF";
  EXPECT_TRUE(found);
}

TEST_F(CommManagerTest, WithSendDisabledNothingIsWritten) {
  // Attached on purpose: without a window the command would fail for that reason, and the switch
  // would not be tested.
  attach();
  manager_->setSendDisabled(true);
  std::string sent;
  manager_->SendSkypeCommand("", "FOCUS", sent);
  settle();
  EXPECT_TRUE(recorder_->hasLine(
      "(TSkypeCommManager.SendSkypeCommand) Send disabled, ignoring skype command: FOCUS"));
  EXPECT_EQ(client_->receivedCount(), 0u);
}

TEST_F(CommManagerTest, TextsFromAnotherWindowThanTheClientsAreDropped) {
  attach();
  // The stranger knows the right receive window and sends a well-formed text, so the sender's
  // window is all that can get it dropped.
  TFakeSkypeClient stranger("Skype - stranger");
  stranger.sendToProgram(manager_->getReceiveWindow(), "CALL 5 STATUS RINGING");
  settle();
  EXPECT_TRUE(recorder_->events.empty());
  // -1 means that there is no current call: the dropped text must not have set call 5 either.
  EXPECT_EQ(manager_->getCurrentCall().callID, -1);
}

// A hung client: the write fails after 3000 ms with the send thread's FAILED text, and the next
// command is written all the same.
TEST_F(CommManagerTest, AHungClientCostsEachWrite3000MsAndTheLinkGoesOn) {
  attach();
  // The hang of 4000 ms outlasts the write's limit of 3000 ms, so the write ends by its timeout
  // and not by a late answer.
  client_->hangNextWrite(4000);
  std::string sent;
  manager_->SendSkypeCommand("", "FOCUS", sent);
  // The write has to be under way before the clock moves, or its 3000 ms would count from a later
  // moment.
  settle();
  (*time_)->advance(2999);
  EXPECT_TRUE(recorder_->results.empty());
  (*time_)->advance(1);
  ASSERT_TRUE(settleUntil([&] { return !recorder_->results.empty(); }));
  ASSERT_EQ(recorder_->results.size(), 1u);
  EXPECT_FALSE(recorder_->results[0].succeeded);
  // Only the start is compared, as the text goes on after the code. 1460 is the Windows error
  // ERROR_TIMEOUT.
  EXPECT_TRUE(recorder_->results[0].text.starts_with(
      "(TSkypeSendMessageThread.doExecute) FAILED: Sending command to skype - (SendMessageTimeOut "
      "failed for skype command: FOCUS.  GetLastError code: 1460"))
      << recorder_->results[0].text;
  (*time_)->advance(2000);
  // By now 3000 + 2000 = 5000 ms have passed, more than the hang of 4000 ms, so the client takes
  // messages again.
  manager_->SendSkypeCommand("", "GET AUDIO_IN", sent);
  ASSERT_TRUE(settleUntil([&] { return recorder_->results.size() == 2; }));
  EXPECT_TRUE(recorder_->results[1].succeeded);
  EXPECT_EQ(client_->received().back(), "GET AUDIO_IN");
}

// A send off the GUI thread stops the program, naming the file, the line and the rule broken.
TEST_F(CommManagerTest, SendingOffTheGuiThreadIsRefused) {
  // This style starts the test program anew for the child instead of going on from a bare fork,
  // which matters in a process that may already run other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in the child process, so the manager of this process is left untouched. The
  // pattern fixes the file and the rule, but lets the line and both thread numbers vary.
  EXPECT_DEATH(
      {
        hubtest::TFnThread other([&] {
          std::string sent;
          manager_->SendSkypeCommand("", "FOCUS", sent);
        });
        other.Start();
        other.WaitFor();
      },
      "skype_comm_manager_commands\\.cpp:[0-9]+: checkSendingThread called on thread [0-9]+, not "
      "on its owner thread [0-9]+");
}

// --- comm manager messages ---

TEST_F(CommManagerTest, MessagesCarryTheTimeOfDayAndDurationNoticesAreNotPosted) {
  manager_->postLogNormal("plain \xE9t\xE9");
  manager_->postLogDiagnostic("CALL 5 DURATION 12");
  settle();
  // Two texts were logged and one arrives: the DURATION notice is held back. The time in front of
  // the other comes from the test clock, which stands at 10:00:00.000.
  ASSERT_EQ(recorder_->messages.size(), 1u);
  EXPECT_EQ(recorder_->messages[0].text, "[10:00:00:000] - plain \xE9t\xE9");
  EXPECT_FALSE(recorder_->messages[0].flag);
}

// --- notifications nobody takes ---

// An event object that counts its destructions.
class TCountedSkypeEvent : public TSkypeEvent {
 public:
  // Keeps a reference to the caller's counter, so that int has to outlive the event.
  explicit TCountedSkypeEvent(int& deaths)
      : TSkypeEvent(IPtr<ISkypeData>(new TSKD_Null()), TSkypeCall()), deaths_(deaths) {}

 protected:
  // Protected, so no outside code can delete the event directly. It ends when its last reference
  // is released, and that is the moment counted.
  ~TCountedSkypeEvent() override { ++deaths_; }

 private:
  int& deaths_;
};

// A subscriber whose stable window is cleaned up (its form going) and one whose window does not
// handle the event: the event's references of both posts are given back with the recorder's.
TEST_F(CommManagerTest, AnEventNoSubscriberTakesIsFreedWithTheLastMessage) {
  TWinHandleStable stable(nullptr);
  // This handler would take over the event's reference if it ran. The clean-up below comes before
  // the notification, so the post has to be settled without it.
  stable.OnWndProc = [](TMessage& m) {
    IPtr<IPostMessageUserData> got;
    parsePostedMessageData(m, WM_SKYPE_EVENT, got);
    m.Result = 1;
  };
  manager_->getSubscriberForms().subscribe(stable.winHandle_stable(), "cleanedUp",
                                           int32_t(WM_SKYPE_EVENT));
  // Cleaned up after subscribing, so the list still holds the handle when the event is sent out.
  stable.cleanUp();
  WindowParams params;
  // DefWindowProc knows nothing of the event's data, so this window never picks up the reference
  // that travels with its message.
  params.proc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProc(h, msg, wp, lp); };
  HWND ignoring = CreateWindowPlat(params);
  manager_->getSubscriberForms().subscribe(ignoring, "ignoring", int32_t(WM_SKYPE_EVENT));
  int deaths = 0;
  // The temporary pointer lets go at the end of this statement. From then on, just the posted
  // messages and whoever took the event from them keep it alive.
  manager_->notifySubscribers("test", IPtr<ISkypeEvent>(new TCountedSkypeEvent(deaths)));
  settle();
  ASSERT_EQ(recorder_->events.size(), 1u);
  // The recorder holds the last rightful reference, so the count is checked after this. A value of
  // 0 would mean a leaked reference, and more than 1 a double release.
  recorder_->clear();
  EXPECT_EQ(deaths, 1);
  // Both subscriptions are removed before the window is destroyed, so the list never names a
  // window that no longer exists.
  manager_->getSubscriberForms().unsubscribeAll(ignoring);
  manager_->getSubscriberForms().unsubscribeAll(stable.winHandle_stable());
  DestroyWindow(ignoring);
}

// --- transactions that get no reply ---

TEST_F(CommManagerTest, ATransactionWithoutReplyTimesOutAndItsRequesterIsTold) {
  auto* transaction = new TSkypeTransaction(manager_->getNextTransactionID(), 5000);
  // The step waits for a FOCUS reply, but no command is sent to the client, so no reply can come
  // and the 5000 ms must run out.
  transaction->addStep("", 1, {}, IPtr<ISkypeData>(new TSKD_SimpleCommand("FOCUS")));
  // The three texts come back separately: "55" as the failed request's ID, the second as the
  // prefix of the result, the third as the command named in it.
  transaction->setRequester("55", "TSkypeCommManager.doSimpleCommand", "#55 FOCUS");
  manager_->getTransactions().add(transaction);
  // Read before the time runs out: the transaction then leaves the list, and this raw pointer must
  // no longer be used.
  const std::string timeOutText = transaction->getTimeOutText();
  (*time_)->advance(4000);
  // 4000 of the 5000 ms have passed. The next 1000 reach the limit exactly, and that is enough for
  // the timeout.
  EXPECT_TRUE(steps_->failedByID.empty());
  (*time_)->advance(1000);
  ASSERT_EQ(steps_->failedByID.size(), 1u);
  EXPECT_EQ(steps_->failedByID[0].requestID, "55");
  EXPECT_TRUE(steps_->failedByID[0].isTimeOut);
  EXPECT_EQ(steps_->failedByID[0].message, timeOutText);
  EXPECT_TRUE(manager_->getTransactions().getTransactionsInIDOrder().empty());
  // One timeout is told in three places, each with the same text: to the step manager, in the log
  // and as a FAILED result.
  EXPECT_TRUE(recorder_->hasLine(timeOutText));
  EXPECT_TRUE(recorder_->hasResult(
      "(TSkypeCommManager.doSimpleCommand) FAILED: Sending command to skype - (#55 FOCUS)\r\n" +
          timeOutText,
      false));
}

}  // namespace
}  // namespace skypetest
