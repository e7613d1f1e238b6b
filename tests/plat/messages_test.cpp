/*
 * Exercises the platform layer's windows and message queues: window records and procedures, posted
 * and sent messages, timers, quit, pumping loops and waits that mix input with kernel objects.
 * Each thread serves its own windows, so the tests use Worker threads to act as foreign posters,
 * blocked senders or owners of other queues. Window procedures write to a Log, and the tests
 * compare its lines with the expected order of service. Time comes from the fixture's clock, which
 * lets timer and time-out results be compared exactly. Posts that carry an object reference are
 * checked by counting references and live objects.
 */
#include "plat/messages.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <thread>

#include "plat/debug_output.h"
#include "plat/detail/message_queue.h"
#include "plat/errors.h"
#include "plat/sync.h"
#include "rtl/exception.h"
#include "support/messaging.h"

using hubtest::eventually;
using msgtest::Counted;
using msgtest::Log;
using msgtest::MessagingTest;
using msgtest::Worker;

namespace {

// Writes one line per message as name, number, colon and wParam: WM_USER with wParam 5 gives
// "1024:5". The result 1 lets a test tell a call that reached this procedure from one that yields
// 0. The log is captured by reference and must outlive the window, whose destruction still sends
// messages here.
WNDPROC logProc(Log& log, const std::string& name = "") {
  return [&log, name](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
    log.add(name + std::to_string(msg) + ":" + std::to_string(wp));
    return 1;
  };
}

// Without a procedure the window gets the default handling. The handle is returned unchecked, so
// tests can also use this to provoke a failure, which shows as 0.
HWND makeWindow(WNDPROC proc = {}, HWND parent = 0, const std::string& cls = "TTestWindow") {
  WindowParams params;
  params.className = cls;
  params.title = "title";
  params.parent = parent;
  params.proc = std::move(proc);
  return CreateWindowPlat(params);
}

// Matches a logProc line for an unnamed window and a message whose wParam is 0.
std::string msgName(UINT m) { return std::to_string(m) + ":0"; }

// ---- Windows ----

using WindowTest = MessagingTest;

TEST_F(WindowTest, RecordsKeepTheirFieldsAndHandlesAreNeverReused) {
  WindowParams params;
  params.className = "TMainForm";
  params.title = "Main";
  params.visible = true;
  HWND a = CreateWindowPlat(params);
  ASSERT_NE(a, 0u);
  // The same params object serves again: b keeps the class and title of a, and only the parent and
  // visibility differ.
  params.parent = a;
  params.visible = false;
  HWND b = CreateWindowPlat(params);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(GetClassNamePlat(a), "TMainForm");
  EXPECT_EQ(GetWindowTextPlat(a), "Main");
  EXPECT_EQ(GetParent(b), a);
  EXPECT_EQ(GetParent(a), 0u);
  EXPECT_TRUE(IsWindowVisible(a));
  EXPECT_FALSE(IsWindowVisible(b));
  // ShowWindow returns the earlier visibility, not success, so showing a hidden window yields
  // false.
  EXPECT_FALSE(ShowWindow(b, 5));  // was hidden
  EXPECT_TRUE(IsWindowVisible(b));
  EXPECT_TRUE(ShowWindow(b, 0));
  EXPECT_FALSE(IsWindowVisible(b));
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(a, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());

  EXPECT_TRUE(DestroyWindow(a));  // takes its child along
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(IsWindow(b));
  // A new window is made after both handles died, because only then could a reused handle turn up.
  HWND c = makeWindow();
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  EXPECT_FALSE(IsWindow(0));
  EXPECT_TRUE(DestroyWindow(c));

  // Clearing the last error first makes sure that the code read below was set by the failing call.
  SetLastError(0);
  EXPECT_EQ(makeWindow({}, a), 0u);  // parent gone
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(DestroyWindow(a));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(GetWindowThreadProcessId(a, nullptr), 0u);
}

TEST_F(WindowTest, DestroySendsDestroyThenNcDestroyAndTakesChildren) {
  Log log;
  HWND parent = makeWindow(logProc(log, "p"));
  HWND child = makeWindow(logProc(log, "c"), parent);
  ASSERT_TRUE(DestroyWindow(parent));
  // 2 is WM_DESTROY and 130 is WM_NCDESTROY. The first goes from the parent down to the child, the
  // second from the child up, so a parent gets its last message after its children are finished.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"p2:0", "c2:0", "c130:0", "p130:0"}));
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(WindowTest, OnlyTheOwnerThreadDestroysAWindow) {
  Log log;
  HWND h = makeWindow(logProc(log));
  Worker w;
  BOOL ok = 1;
  DWORD err = 0;
  w.call([&] {
    ok = DestroyWindow(h);
    // The error code is read on the worker, because the last error belongs to the thread that made
    // the call.
    err = GetLastError();
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(err, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(IsWindow(h));
  // An empty log shows that the refused call did not even send WM_DESTROY.
  EXPECT_EQ(log.size(), 0u);
  EXPECT_TRUE(DestroyWindow(h));
}

TEST_F(WindowTest, DefWindowProcKeepsTheTitle) {
  HWND h = makeWindow();
  EXPECT_EQ(SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Hello world")), 1);
  EXPECT_EQ(GetWindowTextPlat(h), "Hello world");
  EXPECT_EQ(SendMessage(h, WM_GETTEXTLENGTH, 0, 0), 11);
  char buf[6] = "xxxxx";
  // The buffer size includes the terminator: with 6 bytes, 5 of the 11 characters fit, and the
  // result counts only those 5.
  EXPECT_EQ(SendMessage(h, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf)), 5);
  EXPECT_STREQ(buf, "Hello");
  // The explicit length keeps the zero byte inside the string; a title cut at the first zero would
  // come back as "a".
  EXPECT_TRUE(SetWindowTextPlat(h, std::string("a\0b", 3)));
  EXPECT_EQ(GetWindowTextPlat(h), std::string("a\0b", 3));
  EXPECT_EQ(SendMessage(h, WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(IsWindow(h));  // WM_CLOSE is not acted on
  EXPECT_TRUE(DestroyWindow(h));
}

TEST_F(WindowTest, SetWindowProcReplacesAndRestores) {
  HWND h = makeWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 7; });
  EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 7);
  EXPECT_TRUE(SetWindowProc(h, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 8; }));
  EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 8);
  EXPECT_TRUE(SetWindowProc(h, nullptr));
  // With the procedure removed, the default handling answers WM_USER with 0 instead of 8.
  EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_FALSE(SetWindowProc(h, nullptr));
}

TEST_F(WindowTest, AllocateHWndCallsTheMethodWithAMessageRecord) {
  std::vector<UINT> seen;
  HWND h = AllocateHWnd([&](TMessage& m) {
    seen.push_back(m.Msg);
    // The result travels back through the record: 30 + 12 comes out of SendMessage as 42.
    m.Result = LRESULT(m.WParam + m.LParam);
  });
  ASSERT_NE(h, 0u);
  EXPECT_EQ(GetClassNamePlat(h), "TPUtilWindow");
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_EQ(SendMessage(h, WM_USER + 5, 30, 12), 42);
  ASSERT_TRUE(PostMessage(h, WM_USER + 6, 0, 0));
  // The posted message must be pumped before the window goes, or it would be dropped and missing
  // from seen.
  plat::ProcessPendingMessages();
  DeallocateHWnd(h);
  EXPECT_FALSE(IsWindow(h));
  // The method's object is on its way out when it deallocates: no WM_DESTROY reaches it.
  EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 5, WM_USER + 6}));
}

TEST_F(WindowTest, RegisteredMessagesIgnoreCase) {
  UINT a = RegisterWindowMessage("HubrionTestMessage");
  UINT b = RegisterWindowMessage("hubriontestMESSAGE");
  UINT c = RegisterWindowMessage("HubrionOtherMessage");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  for (UINT m : {a, c}) {
    // Registered messages lie in 0xC000 to 0xFFFF, apart from the WM_USER and WM_APP numbers that
    // programs choose themselves.
    EXPECT_GE(m, 0xC000u);
    EXPECT_LE(m, 0xFFFFu);
  }
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST_F(WindowTest, ThreadIdentities) {
  EXPECT_EQ(GetCurrentThreadId(), DWORD(::syscall(SYS_gettid)));
  EXPECT_EQ(GetCurrentProcessId(), DWORD(::getpid()));
  EXPECT_EQ(MainThreadID(), GetCurrentThreadId());  // the tests run on the main thread
  EXPECT_TRUE(IsMainThread());
  // A forked child has ids of its own.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child compares the layer's ids with fresh ones from the system, so ids cached before the
  // fork would show. It leaves through _exit to skip the exit handlers and buffered output
  // inherited from the test program, and reports by exit status.
  if (child == 0)
    ::_exit(GetCurrentProcessId() == DWORD(::getpid()) &&
                    GetCurrentThreadId() == DWORD(::syscall(SYS_gettid))
                ? 0
                : 1);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit status means something only if the child exited normally, so that is tested first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  Worker w;
  bool main = true;
  DWORD id = 0;
  w.call([&] {
    main = IsMainThread();
    id = GetCurrentThreadId();
  });
  EXPECT_FALSE(main);
  EXPECT_EQ(id, w.tid());
  EXPECT_NE(id, MainThreadID());
}

// ---- Posts and the order of service ----

using PostTest = MessagingTest;

TEST_F(PostTest, FailedPostsSetTheLastError) {
  HWND gone = makeWindow();
  DestroyWindow(gone);
  DWORD endedTid = 0;
  {
    Worker w;
    w.call([&] {
      MSG m;
      // Looking at the queue makes the worker a thread with messages, so the later failure is due
      // to its end and not to a queue that was never used.
      PeekMessage(&m, 0, 0, 0, PM_NOREMOVE);
    });
    // The id is copied while the worker still exists; the post that uses it runs after this block.
    endedTid = w.tid();
  }
  struct Case {
    const char* what;
    std::function<BOOL()> post;
    DWORD error;
  };
  // The lambdas delay the posts, so each one runs after the last error was cleared for its own
  // case.
  const Case cases[] = {
      {"window 0", [] { return PostMessage(0, WM_USER, 0, 0); }, ERROR_INVALID_WINDOW_HANDLE},
      {"unknown window", [] { return PostMessage(0x7FFF0000, WM_USER, 0, 0); },
       ERROR_INVALID_WINDOW_HANDLE},
      {"destroyed window", [&] { return PostMessage(gone, WM_USER, 0, 0); },
       ERROR_INVALID_WINDOW_HANDLE},
      {"thread 0", [] { return PostThreadMessage(0, WM_USER, 0, 0); }, ERROR_INVALID_THREAD_ID},
      {"unknown thread", [] { return PostThreadMessage(0x7FFFFFF0, WM_USER, 0, 0); },
       ERROR_INVALID_THREAD_ID},
      {"ended thread", [&] { return PostThreadMessage(endedTid, WM_USER, 0, 0); },
       ERROR_INVALID_THREAD_ID},
      {"no object", [] { return PostMessageWithReference(0, WM_USER, 3, nullptr); },
       ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(c.post()) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));  // nothing reached the queue
}

TEST_F(PostTest, QueueHoldsTenThousandPostedMessages) {
  HWND h = makeWindow();
  // The loop index goes along as wParam, so the message taken below can be recognised as the
  // oldest one.
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(PostMessage(h, WM_USER, i, 0)) << i;
  SetLastError(0);
  EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
  // Window posts and thread posts share one limit, so a queue filled through a window refuses a
  // thread message too.
  EXPECT_FALSE(PostThreadMessage(GetCurrentThreadId(), WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 0u);
  EXPECT_TRUE(PostMessage(h, WM_USER, 0, 0));  // room for one again
  DestroyWindow(h);
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));  // its messages went with it
}

// One step of an ordering case, done before the queue's owner pumps.
enum class Step { Post, PostFromOtherThread, PostThread, Send, Quit, TimerDue };
// Steps are carried out in the order listed, and expected holds the log after pumping. TimerDue
// and Quit have empty names because their lines are built from the timer id 9 and the exit code 3.
struct OrderCase {
  const char* name;
  std::vector<std::pair<Step, std::string>> steps;
  std::vector<std::string> expected;
};

class OrderTest : public MessagingTest, public ::testing::WithParamInterface<OrderCase> {};

// The owner thread pumps only in its last call, so all the steps pile up before any message is
// served. The log then shows the order the layer chose, not the timing of the threads.
TEST_P(OrderTest, SentThenPostedThenQuitThenTimers) {
  const OrderCase& c = GetParam();
  Worker owner;
  Log log;
  std::map<UINT, std::string> names;
  HWND h = 0;
  owner.call([&] {
    h = makeWindow([&](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
      if (msg == WM_TIMER)
        log.add("timer" + std::to_string(wp));
      else if (names.count(msg))
        log.add(names[msg]);
      return 0;
    });
  });
  std::vector<std::thread> senders;
  // Each step uses up one number, starting above WM_USER, so the message number alone leads back
  // to the step's name in names.
  UINT next = WM_USER + 1;
  for (const auto& [step, name] : c.steps) {
    const UINT msg = next++;
    names[msg] = name;
    switch (step) {
      case Step::Post: ASSERT_TRUE(PostMessage(h, msg, 0, 0)); break;
      case Step::PostFromOtherThread:
        // Joining at once completes this post before the next step begins, which fixes its place
        // in the posting order.
        std::thread([&] { EXPECT_TRUE(PostMessage(h, msg, 0, 0)); }).join();
        break;
      case Step::PostThread: ASSERT_TRUE(PostThreadMessage(owner.tid(), msg, 0, 0)); break;
      case Step::Send: {
        // A send blocks until the owner serves it, so it needs a thread of its own. Waiting for
        // the pending count to grow ensures this send has arrived before the next step; otherwise
        // s1 and s2 could arrive in either order.
        size_t before = plat::detail::pendingSentCount(owner.tid());
        // h and msg are copied, because the thread outlives this round of the loop.
        senders.emplace_back([h, msg] { SendMessage(h, msg, 0, 0); });
        ASSERT_TRUE(
            eventually([&] { return plat::detail::pendingSentCount(owner.tid()) > before; }));
        break;
      }
      case Step::Quit: owner.call([] { PostQuitMessage(3); }); break;
      case Step::TimerDue:
        // The interval is 50 and the clock moves by 50, so the timer is already due before the
        // owner pumps.
        owner.call([&] { SetTimer(h, 9, 50); });
        clock_->advance(50);
        break;
    }
  }
  owner.call([&] {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      // PeekMessage reports the quit like any other message, so the loop goes on after it and can
      // still reach the timers.
      if (m.message == WM_QUIT)
        log.add("quit" + std::to_string(m.wParam));
      else if (m.hwnd == 0)
        log.add(names[m.message]);  // a thread message
      else
        DispatchMessage(&m);
      // Stopping the timer after its first message limits it to one line in the log.
      if (m.message == WM_TIMER) KillTimer(h, m.wParam);
    }
    DestroyWindow(h);
  });
  // The senders can finish now, since their messages were served while the owner pumped.
  for (auto& s : senders) s.join();
  EXPECT_EQ(log.lines(), c.expected);
}

// In QuitAfterPostsBeforeTimers the timer is due first and the quit comes second, yet the send is
// served first, then the post, then quit3 and timer9. The lambda at the end names each test after
// its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderTest,
    ::testing::Values(
        OrderCase{"SendOvertakesPosts",
                  {{Step::Post, "a"}, {Step::Send, "s"}, {Step::Post, "b"}},
                  {"s", "a", "b"}},
        OrderCase{"PostsOfEveryPosterInPostingOrder",
                  {{Step::PostFromOtherThread, "a"},
                   {Step::Post, "b"},
                   {Step::PostThread, "c"},
                   {Step::PostFromOtherThread, "d"}},
                  {"a", "b", "c", "d"}},
        OrderCase{
            "DueTimerWaitsForPosts", {{Step::TimerDue, ""}, {Step::Post, "a"}}, {"a", "timer9"}},
        OrderCase{"QuitAfterPostsBeforeTimers",
                  {{Step::TimerDue, ""}, {Step::Quit, ""}, {Step::Post, "a"}, {Step::Send, "s"}},
                  {"s", "a", "quit3", "timer9"}},
        OrderCase{"SendsInArrivalOrder",
                  {{Step::TimerDue, ""},
                   {Step::Quit, ""},
                   {Step::PostThread, "t"},
                   {Step::Send, "s1"},
                   {Step::Send, "s2"},
                   {Step::Post, "a"}},
                  {"s1", "s2", "t", "a", "quit3", "timer9"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PostTest, FiltersSelectWhatGetMessageTakes) {
  Log log;
  HWND a = makeWindow();
  HWND b = makeWindow();
  // The queue now receives 1 for a, 2 for b, 3 for the thread and 4 for a. The filters take 2, 3
  // and 4 out of order, so message 1 is left for the unfiltered calls.
  PostMessage(a, WM_USER + 1, 0, 0);
  PostMessage(b, WM_USER + 2, 0, 0);
  PostThreadMessage(GetCurrentThreadId(), WM_USER + 3, 0, 0);
  PostMessage(a, WM_USER + 4, 0, 0);
  MSG m;
  ASSERT_EQ(GetMessage(&m, b, 0, 0), 1);
  EXPECT_EQ(m.message, WM_USER + 2);
  ASSERT_EQ(GetMessage(&m, HWND(-1), 0, 0), 1);  // thread messages only
  EXPECT_EQ(m.message, WM_USER + 3);
  EXPECT_EQ(m.hwnd, 0u);
  ASSERT_EQ(GetMessage(&m, 0, WM_USER + 4, WM_USER + 4), 1);
  EXPECT_EQ(m.message, WM_USER + 4);
  EXPECT_FALSE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 1);
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));  // still there after the look
  EXPECT_EQ(m.message, WM_USER + 1);
  EXPECT_EQ(m.hwnd, a);
  // The times can be equal because the fixture's clock does not move between the post and this
  // line.
  EXPECT_EQ(m.time, GetTickCount());

  PostQuitMessage(4);
  ASSERT_EQ(GetMessage(&m, a, WM_USER, WM_USER), 0);  // the quit passes every filter
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 4u);
  DestroyWindow(a);
  DestroyWindow(b);
  SetLastError(0);
  // An error gives -1, which differs from the 0 of a quit but also counts as true in a plain loop
  // condition.
  EXPECT_EQ(GetMessage(&m, a, 0, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(PostTest, GetMessageBlocksUntilAnotherThreadPosts) {
  Log log;
  HWND h = makeWindow();
  std::thread poster([&] {
    // The pause gives the main thread time to block in GetMessage. The result does not depend on
    // it, since a message posted earlier would be found as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    PostMessage(h, WM_USER + 7, 1, 2);
  });
  MSG m;
  ASSERT_EQ(GetMessage(&m, 0, 0, 0), 1);
  EXPECT_EQ(m.message, WM_USER + 7);
  EXPECT_EQ(m.lParam, 2);
  poster.join();
  DestroyWindow(h);
}

TEST_F(PostTest, DispatchCallsOnlyTheOwnersWindows) {
  Log log;
  HWND own = makeWindow(logProc(log));
  Worker w;
  HWND foreign = 0;
  w.call([&] { foreign = makeWindow(logProc(log, "w")); });
  // The fields are window, message, wParam, lParam and time, so the procedure logs "1024:5".
  MSG m{own, WM_USER, 5, 0, 0};
  EXPECT_EQ(DispatchMessage(&m), 1);
  m.hwnd = foreign;
  // The foreign window's procedure returns 1 and would log a line starting with w; the 0 and the
  // single log line show that it was not called.
  EXPECT_EQ(DispatchMessage(&m), 0);
  m.hwnd = 0;
  EXPECT_EQ(DispatchMessage(&m), 0);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"1024:5"}));
  DestroyWindow(own);
  // Only the owner thread may destroy a window, so this one is destroyed on the worker.
  w.call([&] { DestroyWindow(foreign); });
}

// ---- References carried by posted messages ----

class ReferenceTest : public MessagingTest {
 protected:
  // Counts the Counted objects still alive. It is atomic because a worker's thread can drop
  // references too.
  std::atomic<int> live{0};
};

TEST_F(ReferenceTest, FailedPostGivesTheReferenceBack) {
  IPtr<IInterface> obj(new Counted(live));
  HWND gone = makeWindow();
  DestroyWindow(gone);
  EXPECT_FALSE(PostMessageWithReference(gone, WM_USER, 3, obj.get()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(PostThreadMessageWithReference(0, WM_USER, 3, obj.get()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  // Just the test's own reference is left: a failed post keeps none and releases none of the
  // caller's.
  EXPECT_EQ(msgtest::refCount(obj.get()), 1);
  obj.reset();
  EXPECT_EQ(live, 0);
}

TEST_F(ReferenceTest, AGenericLoopGivesBackTheReferenceNoWindowAdopts) {
  // A thread message, and a message whose window went between the take and the dispatch.
  IPtr<IInterface> obj(new Counted(live));
  ASSERT_TRUE(PostThreadMessageWithReference(GetCurrentThreadId(), WM_APP, 1, obj.get()));
  // One reference belongs to obj and one to the queued message.
  EXPECT_EQ(msgtest::refCount(obj.get()), 2);
  EXPECT_TRUE(plat::ProcessPendingMessages());
  EXPECT_EQ(msgtest::refCount(obj.get()), 1);

  HWND h = makeWindow();
  ASSERT_TRUE(PostMessageWithReference(h, WM_APP, 2, obj.get()));
  MSG m;
  // Taking the message first puts it out of reach of the clean-up in DestroyWindow, so the
  // dispatch has to return the reference.
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  DestroyWindow(h);
  DispatchMessage(&m);
  EXPECT_EQ(msgtest::refCount(obj.get()), 1);
  // A copy dispatched again, or a message that carried none, gives nothing back.
  DispatchMessage(&m);
  // The lParam is the same object address, but this post took no reference. Releasing by address
  // alone would drop the count from 1 to 0 while obj still points to the object.
  ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), WM_APP, 3, LPARAM(obj.get())));
  EXPECT_TRUE(plat::ProcessPendingMessages());
  EXPECT_EQ(msgtest::refCount(obj.get()), 1);
  obj.reset();
  EXPECT_EQ(live, 0);
}

TEST_F(ReferenceTest, HandlerAdoptsTheReference) {
  int seenCount = 0;
  HWND h = makeWindow([&](HWND, UINT msg, WPARAM, LPARAM lp) -> LRESULT {
    if (msg == WM_USER) {
      // ref takes over the count the message held instead of adding one, and releases it at the
      // end of this block.
      auto ref = msgtest::adoptPosted(lp);
      seenCount = msgtest::refCount(ref.get());
    }
    return 0;
  });
  {
    IPtr<IInterface> obj(new Counted(live));
    ASSERT_TRUE(PostMessageWithReference(h, WM_USER, 3, obj.get()));
    EXPECT_EQ(msgtest::refCount(obj.get()), 2);
  }
  EXPECT_EQ(live, 1);  // the message holds it
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));  // a look does not hand it over
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  DispatchMessage(&m);
  // obj is gone by now, so the adopted reference was the only one the handler saw; its release
  // destroyed the object and brought live to 0.
  EXPECT_EQ(seenCount, 1);
  EXPECT_EQ(live, 0);
  DestroyWindow(h);
  EXPECT_EQ(live, 0);  // not released twice (it would have crashed or gone negative)
}

TEST_F(ReferenceTest, DestroyingTheWindowReleasesQueuedReferencesOnce) {
  HWND h = makeWindow();
  HWND other = makeWindow();
  IPtr<IInterface> obj(new Counted(live));
  ASSERT_TRUE(PostMessageWithReference(h, WM_USER, 3, obj.get()));
  ASSERT_TRUE(PostMessageWithReference(h, WM_USER + 1, 3, obj.get()));
  ASSERT_TRUE(PostMessage(other, WM_USER + 2, 0, 0));
  MSG m;
  // Looking at a message must not count as taking it, or its reference would be missed when the
  // window is destroyed.
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
  // obj holds one reference and the two queued messages one each; destroying h must give back
  // exactly those two.
  EXPECT_EQ(msgtest::refCount(obj.get()), 3);
  DestroyWindow(h);
  EXPECT_EQ(msgtest::refCount(obj.get()), 1);
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));  // the other window's message stays
  EXPECT_EQ(m.hwnd, other);
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  DestroyWindow(other);
  obj.reset();
  EXPECT_EQ(live, 0);
}

TEST_F(ReferenceTest, EndingThreadReleasesWhatItsQueueHeld) {
  Log log;
  IPtr<IInterface> obj(new Counted(live));
  {
    Worker w;
    HWND h = 0;
    w.call([&] {
      h = makeWindow(logProc(log));
      MSG m;
      // The worker looks at its queue before the main thread posts a thread message to it.
      PeekMessage(&m, 0, 0, 0, PM_NOREMOVE);
    });
    ASSERT_TRUE(PostMessageWithReference(h, WM_USER, 3, obj.get()));
    ASSERT_TRUE(PostThreadMessageWithReference(w.tid(), WM_USER + 1, 3, obj.get()));
    w.call([&] {
      MSG m;
      PeekMessage(&m, 0, 0, 0, PM_NOREMOVE);  // a look only
    });
    EXPECT_EQ(msgtest::refCount(obj.get()), 3);
    // Ending the thread must release both queued references, that of the window message and that
    // of the thread message. The count is 3 before and 1 after.
    w.join();
    EXPECT_FALSE(IsWindow(h));
  }
  // The window was destroyed at the thread's end (its procedure saw it), its messages dropped.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{msgName(WM_DESTROY), msgName(WM_NCDESTROY)}));
  EXPECT_EQ(msgtest::refCount(obj.get()), 1);
  obj.reset();
  EXPECT_EQ(live, 0);
}

TEST_F(ReferenceTest, FullQueueGivesTheReferenceBack) {
  HWND h = makeWindow();
  // The queue is filled with plain messages, so the refused post is the only one that involved a
  // reference.
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(PostMessage(h, WM_USER, 0, 0));
  IPtr<IInterface> obj(new Counted(live));
  EXPECT_FALSE(PostMessageWithReference(h, WM_USER, 3, obj.get()));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
  EXPECT_EQ(msgtest::refCount(obj.get()), 1);
  DestroyWindow(h);
}

// ---- Loops ----

using LoopTest = MessagingTest;

TEST_F(LoopTest, HandlerPumpsNestedAndLaterMessagesRunInsideInOrder) {
  Log log;
  HWND h = 0;
  // Only wParam 1 starts a nested loop. Messages 2 and 3 wait at that moment and 4 joins behind
  // them, so the inner loop serves 2, 3 and 4 in full before "end1" is written.
  h = makeWindow([&](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
    if (msg != WM_USER) return 0;
    log.add("begin" + std::to_string(wp));
    if (wp == 1) {
      // h is captured by reference because the procedure is built before makeWindow has returned
      // the handle.
      PostMessage(h, WM_USER, 4, 0);  // posted from inside: also served by the nested loop
      EXPECT_TRUE(plat::ProcessPendingMessages());
    }
    log.add("end" + std::to_string(wp));
    return 0;
  });
  for (WPARAM i = 1; i <= 3; ++i) PostMessage(h, WM_USER, i, 0);
  MSG m;
  ASSERT_EQ(GetMessage(&m, 0, 0, 0), 1);
  DispatchMessage(&m);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"begin1", "begin2", "end2", "begin3", "end3",
                                                   "begin4", "end4", "end1"}));
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  DestroyWindow(h);
}

TEST_F(LoopTest, ProcessPendingMessagesStopsAtQuitAndPutsItBack) {
  Log log;
  HWND h = makeWindow(logProc(log));
  PostMessage(h, WM_USER, 1, 0);
  PostQuitMessage(9);
  PostMessage(h, WM_USER, 2, 0);
  // Message 2 was posted after the quit but is served before it. The false result tells the caller
  // to stop, and the quit stays queued so that an outer loop sees it too.
  EXPECT_FALSE(plat::ProcessPendingMessages());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"1024:1", "1024:2"}));
  EXPECT_FALSE(plat::ProcessPendingMessages());  // still there
  MSG m;
  // GetMessage takes the quit for good, so the next pump returns true again.
  EXPECT_EQ(GetMessage(&m, 0, 0, 0), 0);
  EXPECT_EQ(m.wParam, 9u);
  EXPECT_TRUE(plat::ProcessPendingMessages());
  DestroyWindow(h);
}

TEST_F(LoopTest, HandlerExceptionsGoToTheLoopHandlerButAbortsDoNot) {
  std::vector<std::string> caught;
  plat::SetLoopExceptionHandler([&](std::exception_ptr e) {
    // CaptureException turns whatever was thrown into an exception object with a class name; the
    // std::runtime_error arrives as "Exception" with its text.
    caught.push_back(CaptureException(e)->ClassName() + " " + CaptureException(e)->Message);
  });
  Log log;
  HWND h = makeWindow([&](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
    if (msg != WM_USER) return 0;
    log.add(std::to_string(wp));
    if (wp == 1) throw EConvertError("bad value");
    if (wp == 2) Abort();
    if (wp == 3) throw std::runtime_error("plain");
    return 0;
  });
  for (WPARAM i = 1; i <= 4; ++i) PostMessage(h, WM_USER, i, 0);
  // Each of the four messages is served although three handlers throw: the loop carries on after a
  // failure.
  EXPECT_TRUE(plat::ProcessPendingMessages());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(caught, (std::vector<std::string>{"EConvertError bad value", "Exception plain"}));
  plat::SetLoopExceptionHandler(nullptr);

  auto sink = std::make_shared<plat::CapturingDebugSink>();
  // The previous sink is kept and put back after pumping, so later output does not go to this
  // test's sink. With no loop handler set, the exception text goes to the debug output.
  auto old = plat::setDebugSink(sink);
  PostMessage(h, WM_USER, 1, 0);
  PostMessage(h, WM_USER, 2, 0);
  plat::ProcessPendingMessages();
  plat::setDebugSink(old);
  EXPECT_TRUE(sink->contains("bad value"));
  EXPECT_EQ(sink->lines().size(), 1u);  // nothing for the abort
  DestroyWindow(h);
}

TEST_F(LoopTest, RunOnMainThreadFromAWorker) {
  Worker w;
  std::atomic<bool> ranOnMain{false}, returned{false}, finished{false};
  std::string raised;
  // The job is posted and not waited for: it needs the main thread to pump, so waiting here would
  // leave both threads stuck.
  w.post([&] {
    plat::RunOnMainThread([&] { ranOnMain = IsMainThread(); });
    returned = true;
    try {
      // The exception is thrown on the main thread and must come out of this call on the worker,
      // with its type and message kept.
      plat::RunOnMainThread([] { throw EThread("from main"); });
    } catch (const EThread& e) {
      raised = e.Message;
    }
    finished = true;
  });
  // The worker waits until the main thread pumps.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // This holds however slow the worker is, since the main thread has not pumped yet.
  EXPECT_FALSE(returned);
  // Each try pumps once, because the second call can be queued only after the first has returned
  // on the worker.
  ASSERT_TRUE(eventually([&] {
    plat::ProcessPendingMessages();
    return finished.load();
  }));
  ASSERT_TRUE(w.waitIdle());
  EXPECT_TRUE(ranOnMain);
  EXPECT_EQ(raised, "from main");

  bool direct = false;
  // Waiting for a pump here would block the very thread that has to do it, so the function runs
  // directly.
  plat::RunOnMainThread([&] { direct = true; });  // on the main thread: at once
  EXPECT_TRUE(direct);
}

TEST_F(LoopTest, QueueOnMainThreadRunsWhenTheMainThreadPumps) {
  Worker w;
  std::vector<std::string> order;
  w.call([&] {
    // The closures refer to order by reference, and it stays alive until they have run in the pump
    // below.
    plat::QueueOnMainThread([&] { order.push_back(IsMainThread() ? "main1" : "worker1"); });
    plat::QueueOnMainThread([&] { order.push_back(IsMainThread() ? "main2" : "worker2"); });
  });
  EXPECT_TRUE(order.empty());
  plat::ProcessPendingMessages();
  EXPECT_EQ(order, (std::vector<std::string>{"main1", "main2"}));
}

// ---- MsgWaitForMultipleObjects ----

using MsgWaitTest = MessagingTest;

TEST_F(MsgWaitTest, WithoutHandlesWaitsForInputOrTimeOut) {
  HWND h = makeWindow();
  const plat::Ticks t0 = plat::clock().ticks();
  // With no handles and no input the call uses up the whole time-out, and the fixture's clock
  // moves by exactly that amount.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, 0, 2500, QS_ALLINPUT), WAIT_TIMEOUT);
  EXPECT_EQ(plat::clock().ticks(), t0 + 2500);

  PostMessage(h, WM_USER, 0, 0);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, 0, 1000, QS_POSTMESSAGE), WAIT_OBJECT_0);
  // The message posted above is still queued, but it does not match the mask, so the wait runs
  // out.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, 0, 1000, QS_TIMER), WAIT_TIMEOUT);  // not asked
  // 2500 from the first wait and 1000 from the last one; the wait that found the posted message
  // took no time.
  EXPECT_EQ(plat::clock().ticks(), t0 + 3500);

  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
  }
  // Drained before the poster starts: a drain after it could take the post (a loaded machine
  // can hold this thread back longer than the poster's pause).
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostThreadMessage(MainThreadID(), WM_USER, 0, 0);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, 0, INFINITE, QS_ALLPOSTMESSAGE), WAIT_OBJECT_0);
  poster.join();
  DestroyWindow(h);
}

TEST_F(MsgWaitTest, TimerInputEndsTheWaitWhenDue) {
  HWND h = makeWindow();
  const plat::Ticks t0 = plat::clock().ticks();
  SetTimer(h, 1, 700);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, 0, 5000, QS_TIMER), WAIT_OBJECT_0);
  // The wait ends at the timer's 700, not at its own limit of 5000.
  EXPECT_EQ(plat::clock().ticks(), t0 + 700);
  // The high word holds the kinds of input waiting in the queue now; here the timer is the only
  // one.
  EXPECT_EQ(GetQueueStatus(QS_ALLINPUT) >> 16, QS_TIMER);
  KillTimer(h, 1);
  DestroyWindow(h);
}

TEST_F(MsgWaitTest, ObjectsAndSentMessages) {
  // The second argument makes this a manual-reset event: once set, it satisfies each later wait
  // until ResetEvent is called.
  HANDLE ev = CreateEvent(nullptr, 1, 0, nullptr);
  ASSERT_NE(ev, 0u);
  Log log;
  HWND h = makeWindow(logProc(log));
  Worker w;
  // The send blocks the worker until the main thread serves it from inside its wait, so it is
  // posted to the worker without waiting for it.
  w.post([&] { SendMessage(h, WM_USER, 1, 0); });
  // A sent message is served inside the wait and ends it when asked for.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, 0, INFINITE, QS_SENDMESSAGE), WAIT_OBJECT_0 + 1);
  ASSERT_TRUE(w.waitIdle());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"1024:1"}));

  // Not asked for: still served, and the wait goes on to the event.
  w.post([&] {
    // SendMessage returns after the window procedure has run, so the event is set only when the
    // second log line exists.
    SendMessage(h, WM_USER, 2, 0);
    SetEvent(ev);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, 0, INFINITE, QS_POSTMESSAGE), WAIT_OBJECT_0);
  ASSERT_TRUE(w.waitIdle());
  EXPECT_EQ(log.size(), 2u);

  PostMessage(h, WM_USER, 3, 0);
  // Both the event and the posted message are ready. The handle is reported first, as index 0;
  // input would be reported as 1, the number of handles.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, 0, 0, QS_POSTMESSAGE),
            WAIT_OBJECT_0);  // signalled first
  ResetEvent(ev);
  // With the event reset, the same call reports the message that has been waiting all along.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, 0, 0, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
  CloseHandle(ev);
  DestroyWindow(h);
}

// Any thread posts to a queue; only its owner takes from it, serves it and purges it: on another
// thread that ends the program, naming the operation.
using MessageQueueDeathTest = MessagingTest;

TEST_F(MessageQueueDeathTest, OwnerOperationsOnAnotherThreadEndTheProgram) {
  // This style starts the test program again for each death check instead of only forking, which
  // suits a test that also starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const DWORD self = GetCurrentThreadId();
  GetQueueStatus(QS_ALLINPUT);  // the test thread's queue exists
  plat::detail::MessageQueue* q = plat::detail::currentQueueIfAny();
  ASSERT_NE(q, nullptr);
  BOOL posted = FALSE;
  std::thread([&] { posted = PostThreadMessage(self, WM_USER, 7, 0); }).join();
  EXPECT_TRUE(posted);
  MSG m{};
  // On its own thread the queue hands the message over normally, which contrasts with the calls
  // that follow.
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 7u);

  struct Case {
    const char* operation;
    std::function<void()> call;
  };
  // The lambdas only store the calls; each runs later on a new thread, which is not the owner of
  // q.
  const std::vector<Case> cases = {
      {"take", [&] { q->take(plat::detail::MessageFilter{}, true, 0, &m); }},
      {"inputKinds", [&] { q->inputKinds(); }},
      {"purgePostedFor",
       [&] {
         std::vector<IInterface*> refs;
         q->purgePostedFor(0, refs);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // The call runs on a new thread inside the child process, so the test program itself survives.
    // The pattern accepts any thread numbers but requires the operation's name, which ties the
    // message to the call under test.
    EXPECT_DEATH(std::thread([&] {
                   plat::detail::Lock lk(plat::detail::kernelMutex());
                   c.call();
                 }).join(),
                 std::string(": ") + c.operation +
                     " called on thread [0-9]+, not on its owner thread [0-9]+");
  }
}

}  // namespace
