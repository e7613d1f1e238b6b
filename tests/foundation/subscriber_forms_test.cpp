// The subscriber registry: who receives a notification and under which number, the log lines of
// subscribing and unsubscribing, vanished subscriber windows, failed posts and refusals.
#include "foundation/messaging/subscriber_forms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/virtual_time.h"
#include "foundation/logs/component_log.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/win_handle_stable.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/support/component_log_capture.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "plat/support/messaging.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/application.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"

namespace {

using hubtest::pumpUntilIdle;

constexpr int32_t kSkypeMessage = 1183;
constexpr int32_t kHeadsetMessage = 1225;
// The number that subscribes a window to everything. It appears as 1186 in the log lines expected
// below, which spell the numbers out, so changing a constant means changing those texts too.
constexpr int32_t kAll = int32_t(WM_SUBSCRIBE_ALL_MESSAGES);

// One received message: its number, wParam and the name of the object it carried ("" for none).
struct Received {
  UINT msg;
  WPARAM wParam;
  std::string objectName;
  // Compares all three fields, which lets whole vectors of received messages be checked with
  // EXPECT_EQ.
  bool operator==(const Received&) const = default;
};

// A hidden window of the calling thread that records what it receives and takes the carried
// references over.
class Receiver {
 public:
  Receiver() {
    // The callback holds this, so a Receiver has to stay where it was created while its window
    // exists.
    handle = AllocateHWnd([this](TMessage& m) {
      std::string name;
      // With this wParam, LParam carries an object reference that the receiver must take over. obj
      // releases it at the end of the block. Without that step the reference counts checked by the
      // tests would stay above 1.
      if (m.WParam == POSTED_WPARAM_INTERFACE) {
        IPtr<IPostMessageUserData> obj;
        doPostedMessageToUserDataIntf(m.LParam, obj);
        // A "?" marks a message that promised an object but delivered none, distinct from "" for a
        // message that carries none.
        name = obj ? obj->getName() : "?";
      }
      got.push_back({m.Msg, m.WParam, name});
      m.Result = 1;
    });
  }
  ~Receiver() { destroy(); }
  // May be called more than once: the handle is zeroed, so the destructor does nothing after a
  // test has destroyed the window early.
  void destroy() {
    if (handle) DeallocateHWnd(handle);
    handle = 0;
  }
  HWND handle = 0;
  std::vector<Received> got;
};

// Gives each test a fresh registry and a capture of its log lines. The messaging base is set up
// first and torn down last, because the capture and the pumping in between depend on it.
class SubscriberFormsTest : public msgtest::MessagingTest {
 protected:
  void SetUp() override {
    msgtest::MessagingTest::SetUp();
    logs = std::make_unique<foundationtest::ComponentLogCapture>();
  }
  void TearDown() override {
    // Runs what is still queued while the log capture exists, since log lines may still be on
    // their way.
    pumpUntilIdle();
    logs.reset();
    vcl::resetApplication();
    msgtest::MessagingTest::TearDown();
  }
  // The diagnostic lines the registry logged, after pumping.
  std::vector<std::string> diagnosticLines() {
    // Lines are complete only after pumping. The capture keeps everything since SetUp, so tests
    // interested in later lines remember the earlier count or look at the end.
    pumpUntilIdle();
    return logs->lines("TSubscriberForms", COMPONENT_LOG_KIND_DIAGNOSTIC);
  }
  std::vector<std::string> errorLines() {
    pumpUntilIdle();
    return logs->lines("TSubscriberForms", COMPONENT_LOG_KIND_ERROR);
  }
  static std::string hwnd(HWND h) { return IntToStr(int64_t(h)); }

  // The lines the registry logs (bare messages, compared whole).
  std::unique_ptr<foundationtest::ComponentLogCapture> logs;
  // The owner name given here is the one the expected log lines quote.
  TSubscriberForms subscribers{"TSkypeCommManager"};
};

IPtr<IPostMessageUserData> makeObject(const std::string& name) {
  return IPtr<IPostMessageUserData>(new TPostMessageUserData(name));
}

TEST_F(SubscriberFormsTest, AllAndExactSubscribersReceiveUnderTheNotifiedNumber) {
  // One window may hold several subscriptions, and each is served separately. "both" matches
  // through kAll and through the exact number, so it gets the message twice, which with "allOnly"
  // makes 3 posts.
  Receiver both, allOnly, other;
  subscribers.subscribe(both.handle, "both", kAll);
  subscribers.subscribe(both.handle, "both", kSkypeMessage);
  subscribers.subscribe(allOnly.handle, "allOnly", kAll);
  subscribers.subscribe(other.handle, "other", kHeadsetMessage);

  IPtr<IPostMessageUserData> obj = makeObject("SkypeNotification");
  EXPECT_EQ(subscribers.doNotifySubscribers(kSkypeMessage, obj), 3);
  pumpUntilIdle();

  // Subscribers to everything also see the notified number here, not the kAll number they
  // subscribed with.
  const Received skype{UINT(kSkypeMessage), POSTED_WPARAM_INTERFACE, "SkypeNotification"};
  EXPECT_EQ(both.got, (std::vector<Received>{skype, skype}));
  EXPECT_EQ(allOnly.got, std::vector<Received>{skype});
  EXPECT_TRUE(other.got.empty());
  // Every carried reference went back.
  EXPECT_EQ(dynamic_cast<TPostMessageUserData*>(obj.get())->RefCount(), 1);
}

TEST_F(SubscriberFormsTest, NotificationWithoutObjectReachesOnlyExactSubscribers) {
  Receiver exact, allOnly;
  subscribers.subscribe(exact.handle, "exact", kHeadsetMessage);
  subscribers.subscribe(allOnly.handle, "allOnly", kAll);

  // Without an object the kAll subscription does not match, so the count is 1 here and 0 in the
  // next call, where nobody subscribed to that exact number.
  EXPECT_EQ(subscribers.doNotifySubscribers(kHeadsetMessage), 1);
  EXPECT_EQ(subscribers.doNotifySubscribers(kSkypeMessage), 0);
  pumpUntilIdle();
  EXPECT_EQ(exact.got,
            (std::vector<Received>{{UINT(kHeadsetMessage), POSTED_WPARAM_NOTIFICATION, ""}}));
  EXPECT_TRUE(allOnly.got.empty());
}

TEST_F(SubscriberFormsTest, NoSubscribersMeansNoPosts) {
  EXPECT_EQ(subscribers.doNotifySubscribers(kSkypeMessage, makeObject("x")), 0);
  EXPECT_EQ(subscribers.doNotifySubscribers(kSkypeMessage), 0);
}

TEST_F(SubscriberFormsTest, VanishedSubscriberWindowIsDroppedAndTheOthersAreStillNotified) {
  Receiver first, dead, last;
  subscribers.subscribe(first.handle, "first", kSkypeMessage);
  subscribers.subscribe(dead.handle, "dead", kSkypeMessage);
  subscribers.subscribe(dead.handle, "dead", kAll);
  subscribers.subscribe(last.handle, "last", kAll);
  // Saved first, because destroy() sets the member to 0 and the log line and lookups need the old
  // value.
  const HWND deadHandle = dead.handle;
  dead.destroy();

  IPtr<IPostMessageUserData> obj = makeObject("n");
  // Four subscriptions match, but the two of the dead window are removed during the notification
  // and not counted. They sit side by side in the middle, so removing an entry must not make the
  // loop skip the next one.
  EXPECT_EQ(subscribers.doNotifySubscribers(kSkypeMessage, obj), 2);
  pumpUntilIdle();
  EXPECT_EQ(first.got.size(), 1u);
  EXPECT_EQ(last.got.size(), 1u);
  EXPECT_EQ(subscribers.findSubscriber(deadHandle, kSkypeMessage), -1);
  EXPECT_EQ(subscribers.findSubscriber(deadHandle, kAll), -1);
  ASSERT_EQ(subscribers.subscribers().size(), 2u);
  EXPECT_EQ(subscribers.subscribers()[0].subscriberName, "first");
  EXPECT_EQ(subscribers.subscribers()[1].subscriberName, "last");
  // The references meant for the dead window were given back as well, leaving just the test's own.
  EXPECT_EQ(dynamic_cast<TPostMessageUserData*>(obj.get())->RefCount(), 1);

  const std::string prefix =
      "<<< Unsubscribing (dead) from owner name(TSkypeCommManager) using HWND(" + hwnd(deadHandle) +
      ") for message: ";
  const std::vector<std::string> lines = diagnosticLines();
  // Four subscribing lines come before these, so the two removals are read from the end. They
  // follow the order of subscription: 1183, then 1186.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], prefix + "1183 (the window no longer exists)");
  EXPECT_EQ(lines[lines.size() - 1], prefix + "1186 (the window no longer exists)");
  // A vanished window is an ordinary event for the registry and is not logged as an error.
  EXPECT_TRUE(errorLines().empty());
}

TEST_F(SubscriberFormsTest, VanishedWindowIsDroppedByTheNotificationWithoutObjectToo) {
  Receiver dead, alive;
  subscribers.subscribe(dead.handle, "dead", kHeadsetMessage);
  subscribers.subscribe(alive.handle, "alive", kHeadsetMessage);
  dead.destroy();
  // The notification that carries no object has to detect and remove dead windows as well; the
  // return value counts just the living one.
  EXPECT_EQ(subscribers.doNotifySubscribers(kHeadsetMessage), 1);
  pumpUntilIdle();
  EXPECT_EQ(alive.got.size(), 1u);
  EXPECT_EQ(subscribers.subscribers().size(), 1u);
}

TEST_F(SubscriberFormsTest, SubscribingTwiceKeepsOneSubscriptionAndLogsBoth) {
  Receiver r;
  subscribers.subscribe(r.handle, "frmMain:panel", kSkypeMessage);
  subscribers.subscribe(r.handle, "frmMain:panel", kSkypeMessage);
  // A subscription is identified by window and message number together. Repeating the pair adds no
  // entry, so a later notification is not delivered twice, yet both calls are logged.
  EXPECT_EQ(subscribers.subscribers().size(), 1u);
  EXPECT_EQ(subscribers.findSubscriber(r.handle, kSkypeMessage), 0);

  const std::string line =
      ">>> Subscribing (frmMain:panel) to owner name(TSkypeCommManager) using HWND(" +
      hwnd(r.handle) + ") for message: 1183";
  EXPECT_EQ(diagnosticLines(), (std::vector<std::string>{line, line}));
  // Diagnostic lines also reach the combined log, under the registry's name.
  pumpUntilIdle();
  EXPECT_EQ(logs->combined(COMPONENT_LOG_KIND_DIAGNOSTIC), (std::vector<std::string>{line, line}));
}

TEST_F(SubscriberFormsTest, UnsubscribeAllLogsOneLinePerSubscriptionAndKeepsTheOthersInOrder) {
  Receiver r, a, b;
  // The entries of r are mixed with the others (a, r, r, b, r), so the removal has to close gaps
  // in the middle and at the end and still leave a before b.
  subscribers.subscribe(a.handle, "a", kSkypeMessage);
  subscribers.subscribe(r.handle, "r", kSkypeMessage);
  subscribers.subscribe(r.handle, "r", kAll);
  subscribers.subscribe(b.handle, "b", kSkypeMessage);
  subscribers.subscribe(r.handle, "r", kHeadsetMessage);
  const size_t before = diagnosticLines().size();

  subscribers.unsubscribeAll(r.handle);
  const std::vector<std::string> lines = diagnosticLines();
  // The line says "ALL messages" instead of the single number, so the three removed subscriptions
  // produce three identical lines.
  const std::string line = "<<< Unsubscribing (r) from owner name(TSkypeCommManager) using HWND(" +
                           hwnd(r.handle) + ") for ALL messages";
  EXPECT_EQ(std::vector<std::string>(lines.begin() + long(before), lines.end()),
            (std::vector<std::string>{line, line, line}));
  ASSERT_EQ(subscribers.subscribers().size(), 2u);
  EXPECT_EQ(subscribers.subscribers()[0].subscriberName, "a");
  EXPECT_EQ(subscribers.subscribers()[1].subscriberName, "b");

  // A window without subscriptions changes nothing and logs nothing.
  subscribers.unsubscribeAll(r.handle);
  EXPECT_EQ(diagnosticLines().size(), lines.size());
}

TEST_F(SubscriberFormsTest, UnsubscribeRemovesOnePairAndIsSilentForAnother) {
  Receiver r;
  subscribers.subscribe(r.handle, "r", kSkypeMessage);
  subscribers.subscribe(r.handle, "r", kHeadsetMessage);
  const size_t lines = diagnosticLines().size();

  // Here kAll names one particular subscription and is no wildcard: the two subscriptions of r to
  // other numbers stay. Removing everything is the task of unsubscribeAll.
  subscribers.unsubscribe(r.handle, kAll);  // not subscribed
  EXPECT_EQ(subscribers.subscribers().size(), 2u);
  subscribers.unsubscribe(r.handle, kSkypeMessage);
  EXPECT_EQ(subscribers.findSubscriber(r.handle, kSkypeMessage), -1);
  // The entry moved from index 1 to 0, so an index from findSubscriber is good only until the next
  // removal.
  EXPECT_EQ(subscribers.findSubscriber(r.handle, kHeadsetMessage), 0);
  // Neither call added a line. Unlike unsubscribeAll, removing a single pair is not logged.
  EXPECT_EQ(diagnosticLines().size(), lines);
}

TEST_F(SubscriberFormsTest, FailedPostIsLoggedAndRaisedAndTheRestGetNothing) {
  // A subscriber window on a thread that does not pump, with its queue filled up.
  msgtest::Worker worker;
  HWND full = 0;
  // A window belongs to the thread that creates it, and posts go into that thread's queue.
  // Creating it on the worker keeps this thread's pumping from emptying the queue.
  worker.call([&] { full = AllocateHWnd([](TMessage& m) { m.Result = 1; }); });
  // Posts until the queue refuses one. The error code is read straight after the loop, before
  // another call can replace it.
  while (PostMessage(full, WM_USER, 0, 0)) {
  }
  ASSERT_EQ(GetLastError(), DWORD(1816));

  Receiver after;
  // The full window is subscribed first, so the failure comes before the healthy subscriber has
  // been reached.
  subscribers.subscribe(full, "full", kSkypeMessage);
  subscribers.subscribe(after.handle, "after", kSkypeMessage);
  IPtr<IPostMessageUserData> obj = makeObject("n");
  // The name must turn up in the "Posted By" part of the logged error.
  obj->setPostedBy("tester");

  try {
    subscribers.doNotifySubscribers(kSkypeMessage, obj);
    // Reached only if the call returns normally, which would mean the failed post was swallowed.
    ADD_FAILURE() << "no exception";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, 1816u);
  }
  pumpUntilIdle();
  EXPECT_TRUE(after.got.empty());
  EXPECT_EQ(subscribers.subscribers().size(), 2u);  // a full queue is no vanished window

  const std::vector<std::string> errors = errorLines();
  ASSERT_EQ(errors.size(), 1u);
  const std::string head = "EXCEPTION OCCURRED(EOSError): System Error.  Code: 1816.";
  // Just the beginning and the end of the line are compared, because the text in between is not
  // fixed by this test.
  EXPECT_EQ(errors[0].substr(0, head.size()), head);
  const std::string tail = ") Notifying subscriber[full] with HWND(" + hwnd(full) +
                           "), Obj(TPostMessageUserData), Message ID(" + obj->getID() +
                           "), Posted By(tester), Msg(1183)";
  // Guards the subtraction below: the sizes are unsigned and would wrap around if the line were
  // shorter than the tail.
  ASSERT_GT(errors[0].size(), tail.size());
  EXPECT_EQ(errors[0].substr(errors[0].size() - tail.size()), tail);
  EXPECT_NE(errors[0].find(" >>> \r\n("), std::string::npos);
  // The same line is also logged as a diagnostic, so errors appear among the ordinary lines in
  // order.
  EXPECT_EQ(diagnosticLines().back(), errors[0]);

  // A window can be destroyed only by the thread that created it, so this goes through the worker
  // as well.
  worker.call([&] { DeallocateHWnd(full); });
  // The reference prepared for the failed post was taken back before the exception left the call.
  EXPECT_EQ(dynamic_cast<TPostMessageUserData*>(obj.get())->RefCount(), 1);
}

TEST_F(SubscriberFormsTest, NotifyingWithoutAnObjectRaisesOnlyWhenSomeoneIsSubscribed) {
  Receiver r;
  subscribers.subscribe(r.handle, "r", kSkypeMessage);
  // The missing object is not noticed as long as no subscription matches. The cast selects the
  // form that takes an object, as opposed to the one without.
  EXPECT_EQ(
      subscribers.doNotifySubscribers(kHeadsetMessage, static_cast<IPostMessageUserData*>(nullptr)),
      0);
  try {
    subscribers.doNotifySubscribers(kSkypeMessage, static_cast<IPostMessageUserData*>(nullptr));
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message,
              "(TSubscriberForms.doNotifySubscribers::3) The object contained in the post message "
              "user data interface is unassigned.");
  }
}

// Adds a named form with a named panel, from which subscriber names are built. The form owns the
// panel, so freeing the form frees both, and this happens before the base tears the messaging
// down.
class SubscriberControlsTest : public SubscriberFormsTest {
 protected:
  void SetUp() override {
    SubscriberFormsTest::SetUp();
    form = Construct<TForm>(nullptr);
    form->SetName("frmSkype");
    panel = new TPanel(form);
    panel->SetName("pnlCalls");
    panel->SetParent(form);
  }
  void TearDown() override {
    FreeAndNil(form);
    SubscriberFormsTest::TearDown();
  }
  TForm* form = nullptr;
  TPanel* panel = nullptr;
};

TEST_F(SubscriberControlsTest, ControlSubscribesItsWindowUnderOwnerAndName) {
  subscribers.subscribe(panel, kSkypeMessage);
  ASSERT_EQ(subscribers.subscribers().size(), 1u);
  EXPECT_EQ(subscribers.subscribers()[0].windowHandle, panel->Handle());
  // The name is the owner's name, a colon and the control's own name.
  EXPECT_EQ(subscribers.subscribers()[0].subscriberName, "frmSkype:pnlCalls");

  TPanel* orphan = new TPanel(nullptr);
  orphan->SetName("pnlOrphan");
  subscribers.subscribe(orphan, kSkypeMessage);
  // A control without an owner gets a fixed placeholder before the colon.
  EXPECT_EQ(subscribers.subscribers()[1].subscriberName, "(no owner):pnlOrphan");
  // The subscription is removed while the control and its window still exist.
  subscribers.unsubscribe(orphan, kSkypeMessage);
  subscribers.unsubscribe(panel, kSkypeMessage);
  EXPECT_TRUE(subscribers.subscribers().empty());
  // Nothing owns this panel, so the test has to free it.
  orphan->Free();
}

TEST_F(SubscriberControlsTest, StableSubscriptionSurvivesTheControlsNewWindow) {
  // Owned by the panel, which is how subscribeStable finds it. The component keeps a window of its
  // own, separate from the panel's.
  auto* stable = new TWinHandleStable(panel);
  std::vector<UINT> seen;
  stable->OnWndProc = [&](TMessage& m) {
    // As in Receiver, the carried reference has to be taken over here or it would be left
    // unreleased.
    if (m.WParam == POSTED_WPARAM_INTERFACE) {
      IPtr<IPostMessageUserData> obj;
      doPostedMessageToUserDataIntf(m.LParam, obj);
    }
    seen.push_back(m.Msg);
    m.Result = 1;
  };
  subscribers.subscribeStable(panel, kSkypeMessage);
  ASSERT_EQ(subscribers.subscribers().size(), 1u);
  EXPECT_EQ(subscribers.subscribers()[0].windowHandle, stable->winHandle_stable());
  EXPECT_EQ(subscribers.subscribers()[0].subscriberName, "frmSkype:pnlCalls");

  // Makes sure the panel has a window, so that DestroyHandle really takes one away. The
  // subscription points at the stable window, so the notification still finds one living receiver.
  panel->HandleNeeded();
  panel->DestroyHandle();
  EXPECT_EQ(subscribers.doNotifySubscribers(kSkypeMessage, makeObject("n")), 1);
  pumpUntilIdle();
  EXPECT_EQ(seen, std::vector<UINT>{UINT(kSkypeMessage)});

  // A plain subscription next to the stable one, so the panel now stands behind two different
  // window handles.
  subscribers.subscribe(panel, kHeadsetMessage);
  subscribers.unsubscribeAll(panel);  // its own window and its stable one
  EXPECT_TRUE(subscribers.subscribers().empty());
}

TEST_F(SubscriberControlsTest, StableSubscriptionNeedsExactlyOneStableComponent) {
  auto expectRaise = [&](const std::string& text) {
    try {
      subscribers.subscribeStable(panel, kSkypeMessage);
      ADD_FAILURE() << "no exception for " << text;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, text);
    }
  };
  expectRaise(
      "(TSubscriberForms.subscribeStable) The windowed control does not contain a stable window "
      "handle component.");
  // Both are created before the next attempt. With none there is nothing to subscribe, and with
  // two the choice would be ambiguous, so each case is refused with its own text.
  new TWinHandleStable(panel);
  new TWinHandleStable(panel);
  expectRaise(
      "(TSubscriberForms.subscribeStable) The windowed control contains more than one stable "
      "window handle component.");
  EXPECT_TRUE(subscribers.subscribers().empty());
}

TEST_F(SubscriberFormsTest, RefusalsRaiseTheirTextsAndChangeNothing) {
  struct Case {
    const char* what;
    // The call is stored and run later, inside the try block, so that building the table raises
    // nothing.
    std::function<void()> call;
    std::string text;
  };
  // The casts on the zero handle and the null control pick the overload under test. An owner name
  // made of blanks alone counts as empty.
  const std::vector<Case> cases = {
      {"handle 0", [&] { subscribers.subscribe(HWND(0), "x", kSkypeMessage); },
       "(TSubscriberForms.subscribe) The notification window handle is 0."},
      {"no control",
       [&] { subscribers.subscribe(static_cast<TWinControl*>(nullptr), kSkypeMessage); },
       "(TSubscriberForms.subscribe) The windowed control is unassigned."},
      {"no control, stable", [&] { subscribers.subscribeStable(nullptr, kSkypeMessage); },
       "(TSubscriberForms.subscribeStable) The windowed control is unassigned."},
      {"empty owner", [] { TSubscriberForms s("  "); },
       "(TSubscriberForms.Create) The owner name is empty."},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no exception: " << c.what;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, c.text) << c.what;
    }
  }
  EXPECT_TRUE(subscribers.subscribers().empty());
  // A refused call must not leave a log line that claims a subscription.
  EXPECT_TRUE(diagnosticLines().empty());
}

TEST_F(SubscriberFormsTest, WorkerThreadNotifiesWhileTheGuiThreadSubscribes) {
  Receiver r;
  subscribers.subscribe(r.handle, "r", kSkypeMessage);
  msgtest::Worker worker;
  // The worker adds to it while this thread later reads it, so it is atomic.
  std::atomic<int> posted{0};
  worker.post([&] {
    // Each round posts to r, and also to other if that happens to be subscribed at the moment. The
    // total therefore lies between 200 and 400 and differs from run to run.
    for (int i = 0; i < 200; ++i)
      posted += subscribers.doNotifySubscribers(kSkypeMessage, makeObject("w"));
  });
  // Created on this thread, like r, so both lists of received messages are filled by this thread's
  // pumping and need no lock.
  Receiver other;
  for (int i = 0; i < 50; ++i) {
    subscribers.subscribe(other.handle, "other", kAll);
    subscribers.unsubscribe(other.handle, kAll);
  }
  // Waiting for the worker first ensures that all its posts are queued before the final pump.
  ASSERT_TRUE(worker.waitIdle());
  pumpUntilIdle();
  // The split between the two windows depends on timing, but the counts reported must add up to
  // the messages delivered. The permanently subscribed r must have got all 200.
  EXPECT_EQ(posted.load(), int(r.got.size() + other.got.size()));
  EXPECT_EQ(r.got.size(), 200u);
}

}  // namespace
