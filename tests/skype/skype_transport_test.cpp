// The Skype API transport: the receive thread that passes on what the client writes, and the send
// thread that writes the commands to the client, one at a time, each with its result. The client
// is a window on a thread of the test; the comm manager's side is a window of the test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "common/fn_thread.h"
#include "common/loop_errors.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/messaging/application_closing.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/window_messages.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "plat/sync.h"
#include "plat/windows.h"
#include "rtl/sysutils.h"
#include "skype/skype_receive_thread.h"
#include "skype/skype_send_command.h"
#include "skype/skype_send_thread.h"
#include "skype/support/link_recorder.h"

namespace {

using skypetest::LinkRecorder;
using skypetest::PassedOn;
using Texts = std::vector<std::string>;

// Lets the other threads of the test run until they all wait, and the test thread take what they
// posted, without moving time.
void letOthersRun() {
  // The cast gives null under any clock but the virtual one, so a virtual clock must be in place
  // before this runs. The fixture's time_ member sees to that.
  auto* clock = dynamic_cast<hubtest::VirtualClock*>(&plat::clock());
  // One round may not be enough: a message taken in one round can make a thread post another,
  // which is picked up in the next.
  for (int i = 0; i < 3; ++i) clock->advance(0);
}

constexpr UINT kAttachMessage = 0xC0DE;  // as "SkypeControlAPIAttach" might be registered
constexpr const char* kSendPostedBy = "TSkypeSendMessageThread.postSkypeSendCommandResult";

// The zero is added as a counted string because appending the literal "\0" would add nothing. For
// example, "AB" becomes three bytes.
std::string withZero(const std::string& text) { return text + std::string(1, '\0'); }

std::string succeeded(const std::string& command) {
  return "(TSkypeSendMessageThread.doExecute) SUCCEEDED: Sending command to skype - (" + command +
         ")";
}

// 1460 is the Windows error for a timeout (ERROR_TIMEOUT). The tests expect this same text for a
// write that waited its full time and for one that was given up at once.
std::string timedOut(const std::string& command, HWND apiWindow) {
  return "(TSkypeSendMessageThread.doExecute) FAILED: Sending command to skype - "
         "(SendMessageTimeOut "
         "failed for skype command: " +
         command +
         ".  GetLastError code: 1460 --> Skype API Window handle = " + UIntToStr(apiWindow) + ")";
}

// The Skype client's API window, on a thread of its own. It keeps every text written to it and
// answers 1 at once, or keeps each writer waiting until released: in a loop of its own that
// goes on pumping (as a client showing a dialog), or blocked without pumping (hung).
class FakeSkypeClient {
 public:
  enum Mode { kAnswers, kKeepsPumping, kHangs };
  struct Write {
    // Holds exactly cbData bytes, so a terminating zero counted by the sender is part of it.
    // Compare it with withZero(), not with the bare command.
    std::string text;
    WPARAM wParam = 0;
    DWORD cbData = 0;
    uintptr_t dwData = 0;
  };

  // The event is manual-reset and starts unset, so after one release() it stays set: every writer
  // held now goes free and later writes are answered at once.
  explicit FakeSkypeClient(Mode mode = kAnswers)
      : mode_(mode),
        released_(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
        thread_([this] { run(); }) {
    // The constructor returns only after run() has stored the window, so window() is never 0 for a
    // finished object.
    thread_.Start();
    while (!window_.load()) letOthersRun();  // made at its start
  }
  // The order matters. A thread held in hold() must be released before it can get back to its
  // message loop and see WM_QUIT, and the event may be closed only when the thread that waits on
  // it has ended.
  ~FakeSkypeClient() {
    release();
    PostThreadMessage(thread_.ThreadID(), WM_QUIT, 0, 0);
    thread_.WaitFor();
    CloseHandle(released_);
  }

  HWND window() const { return window_.load(); }
  std::vector<Write> writes() const {
    // A copy is returned under the lock, so a test can go through the writes while the client's
    // thread adds more.
    std::lock_guard hold(lock_);
    return writes_;
  }
  Texts texts() const {
    Texts out;
    for (const Write& w : writes()) out.push_back(w.text);
    return out;
  }
  // Lets every held writer have its answer.
  void release() {
    SetEvent(released_);
    PostThreadMessage(thread_.ThreadID(), WM_NULL, 0, 0);  // wakes the loop of its own
  }

 private:
  void run() {
    WindowParams params;
    params.className = "tSkypeAPIWindow";
    params.proc = [this](HWND h, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (message != WM_COPYDATA) return DefWindowProc(h, message, wParam, lParam);
      // The structure and its bytes belong to the sender and are valid only while the message is
      // being handled, so the text is copied here.
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      {
        // The lock ends with this block, before hold(). A client that keeps pumping can be given
        // the next write inside hold(), which re-enters this procedure; with the lock still held,
        // that and any call of writes() would block.
        std::lock_guard hold(lock_);
        writes_.push_back({std::string(static_cast<const char*>(data->lpData), data->cbData),
                           wParam, data->cbData, data->dwData});
      }
      // Held after the write is recorded, so a command counts as having reached the client even
      // when its sender times out waiting for the answer.
      hold();
      return 1;
    };
    // Created here and not in the constructor because Windows delivers a window's messages on the
    // thread that created it. Storing the handle then ends the constructor's wait.
    HWND window = CreateWindowPlat(params);
    window_.store(window);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
    // Windows lets only the creating thread destroy a window, so this is done at the end of run()
    // and not in the destructor.
    DestroyWindow(window);
  }
  void hold() {
    if (mode_ == kHangs) {
      // Blocks without looking at the message queue, so Windows comes to regard the window as
      // hung. The other waiting mode avoids this by taking messages.
      WaitForSingleObject(released_, INFINITE);
    } else if (mode_ == kKeepsPumping) {
      // A timeout of 0 only looks at the event. The waiting itself is done on the message queue
      // below.
      while (WaitForSingleObject(released_, 0) != WAIT_OBJECT_0) {
        // Waits for messages with no handles given, so setting the event would not wake it. That
        // is why release() also posts a WM_NULL.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      }
    }
  }

  const Mode mode_;
  const HANDLE released_;
  // Zero until run() has made the window; atomic because the client's thread stores it and the
  // test thread reads it.
  std::atomic<HWND> window_{0};
  mutable std::mutex lock_;
  // Guarded by lock_: the client's thread appends, and writes() copies on the test thread.
  std::vector<Write> writes_;
  // Declared last, so all that run() uses is built before the thread object and destroyed after
  // it.
  hubtest::TFnThread thread_;
};

// Holds both ends of the link and the two threads under test. The threads free themselves when
// they end, so receive_ and send_ must be cleared when a thread is stopped, and the waiter object
// beside each one tells whether it has ended.
class SkypeTransportTest : public ::testing::Test {
 protected:
  // The lock goes along with the list because loop errors can come from threads other than the
  // test's own.
  void SetUp() override { hubtest::collectLoopErrors(loopErrors_, &loopErrorsLock_); }
  void TearDown() override {
    // The send thread goes first because it was given receive_ at its creation, and the client
    // goes last so that a write still under way has a window to wait on. A thread that a test has
    // already stopped is skipped.
    stopSendThread();
    stopReceiveThread();
    client_.reset();
    hubtest::stopCollectingLoopErrors();
    std::lock_guard hold(loopErrorsLock_);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(loopErrors_.empty()) << loopErrors_.front();
  }

  void settle() { letOthersRun(); }

  // A destination of 0 stands for the recorder's window. Returns once the receive thread has its
  // own window, since the tests write to that handle straight away.
  TSkypeReceiveMessageThread* startReceiveThread(HWND destination = 0) {
    receive_ = new TSkypeReceiveMessageThread(destination ? destination : recorder_.window(),
                                              kAttachMessage, &recorder_.subscribers());
    receiveEnd_ = IPtr<TWaitForThreadsToTerminate>(new TWaitForThreadsToTerminate(receive_));
    while (receive_->getWindowHandle() == 0) settle();
    return receive_;
  }
  // Call startReceiveThread() first: the constructor raises an exception when receive_ is null.
  // The API window is handed over as a getter with the fixture as its context, so it can change
  // after the thread has started.
  TSkypeSendMessageThread* startSendThread(bool withSubscribers = true) {
    send_ =
        new TSkypeSendMessageThread(receive_, withSubscribers ? &recorder_.subscribers() : nullptr,
                                    &SkypeTransportTest::apiWindowOf, this);
    sendEnd_ = IPtr<TWaitForThreadsToTerminate>(new TWaitForThreadsToTerminate(send_));
    settle();
    return send_;
  }
  // Both threads, and the client attached.
  void startLink(FakeSkypeClient::Mode mode = FakeSkypeClient::kAnswers) {
    client_ = std::make_unique<FakeSkypeClient>(mode);
    startReceiveThread();
    startSendThread();
    // Set after the send thread has started. Until then the getter gives 0, which the send thread
    // treats as not attached.
    apiWindow_.store(client_->window());
  }

  void sendCommand(const std::string& text) {
    // This only posts, so the call returns before the command is written. The result appears in
    // recorder_ after settle(), or after time has moved when the client holds the write.
    PostThreadMessageWithUserDataIntf(
        send_->ThreadID(), WM_SKYPE_SEND_COMMAND, POSTED_WPARAM_INTERFACE,
        IPtr<ISendSkypeMessageCommand>(new TSendSkypeMessageCommand(text)));
  }

  // Posts WM_QUIT to the thread and waits for its end; false when it did not end.
  bool stop(TThread* thread, IPtr<TWaitForThreadsToTerminate>& end) {
    // Null means not started or already stopped, so TearDown can call this whatever the test has
    // done.
    if (!thread) return true;
    PostThreadMessage(thread->ThreadID(), WM_QUIT, 0, 0);
    // At most 100 steps of 100 ms, 10 s of virtual time, which leaves room for a write that must
    // first run into its 3000 ms timeout.
    for (int i = 0; i < 100 && !end->isTerminated(); ++i) time_->advance(100);
    const bool ended = end->isTerminated();
    end.reset();
    settle();  // the thread frees itself and is gone
    return ended;
  }
  bool stopReceiveThread() {
    TThread* t = receive_;
    // Cleared before the wait, so a second stop finds null and does not touch a thread object that
    // has freed itself.
    receive_ = nullptr;
    return stop(t, receiveEnd_);
  }
  bool stopSendThread() {
    TThread* t = send_;
    send_ = nullptr;
    return stop(t, sendEnd_);
  }

  // Static so that it can be passed as a plain function pointer; the fixture comes back through
  // context. The handle is atomic because the test thread changes it while the send thread is
  // running.
  static HWND apiWindowOf(void* context) {
    return static_cast<SkypeTransportTest*>(context)->apiWindow_.load();
  }

  // Sends a text to the receive thread's window as the client does; the handler's answer.
  LRESULT writeToReceiveWindow(WPARAM sender, const void* bytes, DWORD count) {
    COPYDATASTRUCT data;
    data.dwData = 0;
    data.cbData = count;
    data.lpData = bytes;
    DWORD_PTR answer = 0;
    // SendMessageTimeout returns 0 when it fails or times out, and the handler's own result comes
    // back in answer. Checking both tells a missing answer from an answer of 0.
    EXPECT_NE(SendMessageTimeout(receive_->getWindowHandle(), WM_COPYDATA, sender,
                                 reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 5000, &answer),
              0);
    return LRESULT(answer);
  }
  LRESULT sendToReceiveWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeout(receive_->getWindowHandle(), message, wParam, lParam, SMTO_NORMAL,
                                 5000, &answer),
              0);
    return LRESULT(answer);
  }

  std::mutex loopErrorsLock_;
  std::vector<std::string> loopErrors_;
  // Declared before recorder_ and client_, so the virtual clock is there when they are built and
  // outlives them.
  hubtest::VirtualTime time_;
  LinkRecorder recorder_{kAttachMessage};
  std::unique_ptr<FakeSkypeClient> client_;
  // Zero means that Skype is not attached. Tests store a window here to attach, and 0 to detach
  // again.
  std::atomic<HWND> apiWindow_{0};
  TSkypeReceiveMessageThread* receive_ = nullptr;
  TSkypeSendMessageThread* send_ = nullptr;
  IPtr<TWaitForThreadsToTerminate> receiveEnd_;
  IPtr<TWaitForThreadsToTerminate> sendEnd_;
};

// ---------------- creation ----------------

TEST_F(SkypeTransportTest, TheThreadsRefuseWhatTheyCannotWorkWithout) {
  EXPECT_EQ(raisedMessage([&] { new TSkypeReceiveMessageThread(0, kAttachMessage); }),
            "(TSkypeReceiveMessageThread.Create) The destination WndProc handle is 0.");
  EXPECT_EQ(raisedMessage([&] { new TSkypeReceiveMessageThread(recorder_.window(), 0); }),
            "(TSkypeReceiveMessageThread.Create) The Skype attach API broadcast message ID is 0.");
  // Both the receive thread and the getter are missing here, and the message names the receive
  // thread, so that is checked first. The getter's own message needs a real receive thread,
  // started below.
  EXPECT_EQ(raisedMessage([&] { new TSkypeSendMessageThread(nullptr, nullptr, nullptr, nullptr); }),
            "(TSkypeSendMessageThread.Create) The Skype receive message thread object is "
            "unassigned..");
  startReceiveThread();
  EXPECT_EQ(raisedMessage([&] { new TSkypeSendMessageThread(receive_, nullptr, nullptr, this); }),
            "(TSkypeSendMessageThread.Create) The Skype API window handle getter function is "
            "unassigned.");
}

TEST_F(SkypeTransportTest, BothThreadsTraceTheirCreationAndTheirEnd) {
  hubtest::DebugCapture debug;
  startReceiveThread();
  startSendThread();
  // The IDs are read while the threads live, because the objects are gone after the stops. A
  // minimum of one digit means no leading zeros.
  const std::string receiveID = IntToHex(int64_t(receive_->ThreadID()), 1);
  const std::string sendID = IntToHex(int64_t(send_->ThreadID()), 1);
  ASSERT_TRUE(stopSendThread());
  ASSERT_TRUE(stopReceiveThread());
  const auto lines = debug.lines();
  // Each line is looked for anywhere in the capture, so neither the order nor other debug output
  // matters.
  for (const std::string& line :
       {"{thread debug} Creating thread.  Class name(TSkypeReceiveMessageThread), thread ID: " +
            receiveID,
        "{thread debug} Creating thread.  Class name(TSkypeSendMessageThread), thread ID: " +
            sendID,
        "{thread debug} EXITING thread Execute method.  Class name(TSkypeSendMessageThread), "
        "thread ID: " +
            sendID,
        "{thread debug} EXITING thread Execute method.  Class name(TSkypeReceiveMessageThread), "
        "thread ID: " +
            receiveID})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

// ---------------- the receive thread ----------------

TEST_F(SkypeTransportTest, EveryTextArrivesWholeWithTheWindowThatSentIt) {
  startReceiveThread();
  struct Case {
    std::string bytes;  // what the copy data holds, its terminating zero included where it has one
    std::string text;   // what the comm manager gets
  };
  // The literal is split after \xDF because a hex escape takes every hex digit that follows, and
  // the e would become part of it. The high bytes must arrive unchanged.
  const std::string accented =
      "#12 CHATMESSAGE 7 BODY Gr\xFC\xDF"
      "e \x80\x81\x9F\xA0\xFE\xFF";
  const Case cases[] = {
      {withZero("CONNSTATUS ONLINE"), "CONNSTATUS ONLINE"},
      {withZero(accented), accented},
      {withZero(""), ""},
      {"USERSTATUS AWAY", "USERSTATUS AWAY"},     // no zero: never read past its bytes
      {withZero("CALL 5") + "STATUS", "CALL 5"},  // the text ends at its zero
  };
  // Wider than 32 bits on purpose: cut to 32 bits, the first value would arrive as 1. It grows by
  // one per case, so each text can be matched to its sender.
  WPARAM sender = 0x1234500000001ull;
  for (const Case& c : cases)
    EXPECT_EQ(writeToReceiveWindow(sender++, c.bytes.data(), DWORD(c.bytes.size())), 1);
  EXPECT_EQ(writeToReceiveWindow(sender, nullptr, 0), 1);  // no data at all
  settle();
  // The five cases plus the write without data, which must arrive as an empty text and not be
  // dropped.
  ASSERT_EQ(recorder_.texts.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(recorder_.texts[i].text, cases[i].text) << i;
    EXPECT_EQ(recorder_.texts[i].wParam, 0x1234500000001ull + i);
  }
  EXPECT_EQ(recorder_.texts.back().text, "");
  EXPECT_TRUE(recorder_.results.empty());
}

TEST_F(SkypeTransportTest, AttachMessagesArePassedOnUnchangedAndOthersAreNot) {
  startReceiveThread();
  const LPARAM statuses[] = {0x8001, 1, 0, 3};
  // The answer 1 marks a message that was passed on, unlike the 0 of the default procedure below.
  for (LPARAM status : statuses) EXPECT_EQ(sendToReceiveWindow(kAttachMessage, 0x77, status), 1);
  EXPECT_EQ(sendToReceiveWindow(WM_USER + 5, 1, 2), 0);  // the default procedure's answer
  settle();
  ASSERT_EQ(recorder_.attaches.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(recorder_.attaches[i].message, kAttachMessage);
    EXPECT_EQ(recorder_.attaches[i].wParam, 0x77u);
    EXPECT_EQ(recorder_.attaches[i].lParam, statuses[i]);
  }
  EXPECT_TRUE(recorder_.texts.empty());
}

// The client posts its attach status and then sends its first texts at once; the queue serves
// the sent texts first, yet each status reaches the comm manager before the texts sent after it.
TEST_F(SkypeTransportTest, AnAttachStatusPostedBeforeATextGoesOnBeforeIt) {
  startReceiveThread();
  const WPARAM client = 0x1234500000001ull;
  constexpr int kAttaches = 100;
  for (int i = 0; i < kAttaches; ++i) {
    // The post does not wait, so the status may still be in the queue when the first text is sent.
    // Many rounds give a wrong order many chances to show.
    ASSERT_NE(PostMessage(receive_->getWindowHandle(), kAttachMessage, client, i), 0);
    for (const char* word : {"CONNSTATUS ONLINE", "USERSTATUS ONLINE"}) {
      const std::string text = withZero(word + std::string(" ") + std::to_string(i));
      EXPECT_EQ(writeToReceiveWindow(client, text.data(), DWORD(text.size())), 1);
    }
  }
  settle();
  ASSERT_EQ(recorder_.passedOn.size(), size_t(3 * kAttaches));
  for (int i = 0; i < kAttaches; ++i) {
    // Each round leaves three entries, the status and then its two texts; round 2 has entries 6, 7
    // and 8.
    const PassedOn* got = &recorder_.passedOn[size_t(3 * i)];
    EXPECT_EQ(got[0].message, kAttachMessage) << i;
    EXPECT_EQ(got[0].lParam, i);
    EXPECT_EQ(got[1].text, "CONNSTATUS ONLINE " + std::to_string(i));
    EXPECT_EQ(got[2].text, "USERSTATUS ONLINE " + std::to_string(i));
  }
}

TEST_F(SkypeTransportTest, AFailedPostIsReportedAndTheReceiveThreadGoesOn) {
  WindowParams params;
  const HWND destination = CreateWindowPlat(params);
  startReceiveThread(destination);
  // Destroyed only after the thread has started, because the constructor needs a handle that is
  // not 0. The thread is left with a handle to a window that no longer exists.
  DestroyWindow(destination);  // the comm manager's window is gone: the posts fail (1400)
  const std::string fault =
      "(TSkypeReceiveMessageThread.WndProc) Passing on a message from Skype failed: System "
      "Error.  Code: 1400.\r\n" +
      SysErrorMessage(1400);
  // 18 is the 17 characters and the terminating zero. The client still gets the answer 1, since
  // the failure is reported to the subscribers and not to it.
  EXPECT_EQ(writeToReceiveWindow(1, "CONNSTATUS ONLINE", 18), 1);
  EXPECT_EQ(sendToReceiveWindow(kAttachMessage, 2, 0), 1);
  EXPECT_EQ(writeToReceiveWindow(3, "USERSTATUS ONLINE", 18), 1);
  settle();
  EXPECT_EQ(recorder_.resultTexts(), Texts(3, fault));
  for (const auto& result : recorder_.results) {
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.postedBy, "TSkypeReceiveMessageThread.postSkypeSendCommandResult");
  }
  ASSERT_EQ(recorder_.logLines.size(), 3u);
  EXPECT_EQ(recorder_.logLines[2].componentName, "SKYPE_COMM_MGR");
  EXPECT_EQ(recorder_.logLines[2].kind, 2);
  EXPECT_EQ(recorder_.logLines[2].message, fault);
  EXPECT_NE(receive_->getWindowHandle(), 0u);
}

TEST_F(SkypeTransportTest, TheReceiveThreadEndsOnQuitOrWithinASecondOfTerminateAndTakesItsWindow) {
  startReceiveThread();
  HWND window = receive_->getWindowHandle();
  ASSERT_TRUE(IsWindow(window));
  ASSERT_TRUE(stopReceiveThread());
  EXPECT_FALSE(IsWindow(window));

  startReceiveThread();
  window = receive_->getWindowHandle();
  const plat::Ticks asked = plat::clock().ticks();
  // Nothing is posted here, unlike in stop(), so the thread has to notice the flag by itself when
  // a wait of its own runs out. Virtual time jumps from deadline to deadline, so the measured
  // delay does not depend on the machine.
  receive_->Terminate();
  while (!receiveEnd_->isTerminated()) time_->advanceToNextDeadline();
  EXPECT_LE(plat::clock().ticks() - asked, 1000);
  // This test does not go through stop(), so it clears the members itself; otherwise TearDown
  // would post to a thread that is gone.
  receive_ = nullptr;
  receiveEnd_.reset();
  settle();
  EXPECT_FALSE(IsWindow(window));
}

// ---------------- the send thread ----------------

TEST_F(SkypeTransportTest, CommandsReachTheClientWholeOneAtATimeInPostingOrder) {
  startLink();
  Texts commands = {"#1 GET CURRENTUSERHANDLE", "",
                    "#2 MESSAGE bob Gr\xFC\xDF"
                    "e \x80\x81\x9F\xA0\xFE\xFF",
                    "ALTER APPLICATION voxhub WRITE bob:1 \xE9t\xE9"};
  // Adds 37 commands to the 4 above. Posted without a pause, they queue up behind one another, so
  // a lost or reordered command would show.
  for (int i = 3; i < 40; ++i) commands.push_back("#" + IntToStr(int64_t(i)) + " PING");
  for (const std::string& command : commands) sendCommand(command);
  settle();

  const auto writes = client_->writes();
  ASSERT_EQ(writes.size(), commands.size());
  for (size_t i = 0; i < commands.size(); ++i) {
    EXPECT_EQ(writes[i].text, withZero(commands[i])) << i;  // the zero travels
    EXPECT_EQ(writes[i].cbData, commands[i].size() + 1);
    EXPECT_EQ(writes[i].dwData, 0u);
    EXPECT_EQ(writes[i].wParam, receive_->getWindowHandle());  // where Skype writes back
  }
  EXPECT_EQ(writes[1].cbData, 1u);  // the empty command
  Texts expected;
  for (const std::string& command : commands) expected.push_back(succeeded(command));
  // One result for each command, in the same order, even for the empty one.
  EXPECT_EQ(recorder_.resultTexts(), expected);
  for (const auto& result : recorder_.results) {
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.postedBy, kSendPostedBy);
  }
}

TEST_F(SkypeTransportTest, WithoutSubscribersTheCommandsAreWrittenAndNothingIsPosted) {
  client_ = std::make_unique<FakeSkypeClient>();
  startReceiveThread();
  startSendThread(false);
  apiWindow_.store(client_->window());
  sendCommand("#1 PING");
  settle();
  apiWindow_.store(0);
  sendCommand("#2 PING");  // not attached: not written, and no one to tell
  settle();
  EXPECT_EQ(client_->writes().size(), 1u);
  EXPECT_TRUE(recorder_.results.empty());
}

TEST_F(SkypeTransportTest, ACommandBeforeTheAttachFailsAtOnceSayingWhy) {
  client_ = std::make_unique<FakeSkypeClient>();
  startReceiveThread();
  startSendThread();
  const plat::Ticks posted = plat::clock().ticks();
  sendCommand("#5 GET USERSTATUS");
  settle();
  ASSERT_EQ(recorder_.results.size(), 1u);
  EXPECT_EQ(recorder_.results[0].text,
            "(TSkypeSendMessageThread.doExecute) FAILED: Sending command to skype - (#5 GET "
            "USERSTATUS)\r\nThe command was not sent: Skype is not attached yet (no Skype API "
            "window).");
  EXPECT_FALSE(recorder_.results[0].succeeded);
  // settle() does not move the clock, so equal times prove that the command failed without waiting
  // for any timeout.
  EXPECT_EQ(recorder_.results[0].at, posted);
  EXPECT_TRUE(client_->writes().empty());

  apiWindow_.store(client_->window());  // attached: the next one travels
  sendCommand("#6 GET USERSTATUS");
  settle();
  EXPECT_EQ(client_->texts(), Texts{withZero("#6 GET USERSTATUS")});
  EXPECT_EQ(recorder_.results.back().text, succeeded("#6 GET USERSTATUS"));
}

TEST_F(SkypeTransportTest, ACommandAfterTheReceiveThreadEndedFailsSayingWhy) {
  // The client stays attached throughout, so the missing reply window is the only thing that can
  // make the command fail.
  startLink();
  ASSERT_TRUE(stopReceiveThread());  // the send thread reads its window after it is gone
  sendCommand("#7 PING");
  settle();
  EXPECT_EQ(recorder_.resultTexts(),
            Texts{"(TSkypeSendMessageThread.doExecute) FAILED: Sending command to skype - (#7 "
                  "PING)\r\nThe command was not sent: the window that receives Skype's replies "
                  "does not exist (the receive thread has not made it yet, or has ended)."});
  EXPECT_TRUE(client_->writes().empty());
}

TEST_F(SkypeTransportTest, AClientThatNeverAnswersCostsEachWrite3000msAndTheThreadGoesOn) {
  startLink(FakeSkypeClient::kKeepsPumping);
  const HWND api = client_->window();
  const plat::Ticks start = plat::clock().ticks();
  const Texts commands = {"#1 GET AUDIO_IN", "#2 GET AUDIO_OUT", "#3 GET VIDEO_IN"};
  for (const std::string& command : commands) sendCommand(command);
  // One millisecond before the first write may give up, so there must be no result yet.
  time_->advance(2999);
  EXPECT_TRUE(recorder_.results.empty());
  // Brings the total to 10000 ms, past the third timeout. The writes go one at a time, so their
  // waits add up to 3000, 6000 and 9000 ms.
  time_->advance(7001);
  ASSERT_EQ(recorder_.results.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(recorder_.results[i].text, timedOut(commands[i], api));
    EXPECT_FALSE(recorder_.results[i].succeeded);
    EXPECT_EQ(recorder_.results[i].at - start, plat::Ticks(3000 * (i + 1))) << i;
  }
  EXPECT_EQ(client_->writes().size(), 3u);  // each reached the client, in order

  client_->release();
  sendCommand("#4 PING");
  settle();
  EXPECT_EQ(recorder_.results.back().text, succeeded("#4 PING"));
}

TEST_F(SkypeTransportTest, AHungClientFailsTheWritesAtOnceOnceItHasNotPumpedFor5s) {
  startLink(FakeSkypeClient::kHangs);
  const HWND api = client_->window();
  const plat::Ticks start = plat::clock().ticks();
  const Texts commands = {"#1 PING", "#2 PING", "#3 PING", "#4 PING"};
  for (const std::string& command : commands) sendCommand(command);
  time_->advance(10000);
  ASSERT_EQ(recorder_.results.size(), 4u);
  // The first write waits from 0 to 3000 ms. At 3000 the client has been silent for less than 5 s,
  // so the second also waits its full time, to 6000. By then the silence is longer than 5 s, and
  // the third and fourth fail at once.
  const plat::Ticks failedAt[] = {3000, 6000, 6000, 6000};  // abort if hung from 5 s on
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(recorder_.results[i].text, timedOut(commands[i], api));
    EXPECT_EQ(recorder_.results[i].at - start, failedAt[i]) << i;
  }
  client_->release();
  // Gives the client a chance to pump again before the next command, so that it no longer counts
  // as hung.
  settle();
  sendCommand("#5 PING");
  settle();
  EXPECT_EQ(recorder_.results.back().text, succeeded("#5 PING"));
}

TEST_F(SkypeTransportTest, AMalformedCommandMessageIsReportedAndTheSendThreadGoesOn) {
  startLink();
  const DWORD thread = send_->ThreadID();
  // Three faulty messages in the order of the texts in faults: no object at all, an object that
  // was not wrapped for posting, and a wrapped object of another type.
  PostThreadMessage(thread, WM_SKYPE_SEND_COMMAND, POSTED_WPARAM_INTERFACE, 0);
  IPtr<IInterface> notPosted(new TInterfacedObject);
  PostThreadMessageWithReference(thread, WM_SKYPE_SEND_COMMAND, POSTED_WPARAM_INTERFACE,
                                 notPosted.get());
  PostThreadMessageWithUserDataIntf(thread, WM_SKYPE_SEND_COMMAND, POSTED_WPARAM_INTERFACE,
                                    IPtr<IOnTimerIntfMessage>(new TOnTimerIntfMessage("timer")));
  PostThreadMessage(thread, WM_USER + 1, 0, 0);  // not a command: ignored
  sendCommand("#9 PING");
  settle();
  const Texts faults = {
      "(TSkypeCommManager.doSendSkypeCommand) The LParam parameter in the posted windows message "
      "was 0.",
      "(TSkypeCommManager.doSendSkypeCommand) The intf parameter was unassigned.",
      "(TSkypeCommManager.doSendSkypeCommand) The intf parameter was not the correct type.  "
      "Expecting ISendSkypeMessageCommand."};
  Texts expected = faults;
  expected.push_back(succeeded("#9 PING"));
  EXPECT_EQ(recorder_.resultTexts(), expected);
  for (size_t i = 0; i < faults.size(); ++i) EXPECT_FALSE(recorder_.results[i].succeeded);
  Texts logged;
  for (const auto& line : recorder_.logLines) {
    EXPECT_EQ(line.componentName, "SKYPE_COMM_MGR");
    EXPECT_EQ(line.kind, 2);
    logged.push_back(line.message);
  }
  // Each fault is logged as well as posted as a result, while the command that succeeded leaves no
  // log line.
  EXPECT_EQ(logged, faults);
  EXPECT_EQ(client_->texts(), Texts{withZero("#9 PING")});
}

TEST_F(SkypeTransportTest, TheSendThreadEndsWhenTheApplicationCloses) {
  startLink();
  // Set before the command is posted, so the thread must end without writing it or reporting a
  // result.
  applicationClosing.store(true);
  sendCommand("#1 PING");
  for (int i = 0; i < 10 && !sendEnd_->isTerminated(); ++i) time_->advance(100);
  // Put back before the checks, because the flag is global and would otherwise carry over into
  // TearDown and later tests.
  applicationClosing.store(false);
  EXPECT_TRUE(sendEnd_->isTerminated());
  // The thread has ended without stopSendThread(), so its members are cleared by hand and TearDown
  // skips it.
  send_ = nullptr;
  sendEnd_.reset();
  settle();
  EXPECT_TRUE(client_->writes().empty());
  EXPECT_TRUE(recorder_.results.empty());
}

}  // namespace
