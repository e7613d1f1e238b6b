/*
 * Checks SendMessage and SendMessageTimeout within one thread and between threads. A send to a
 * window of the calling thread runs its procedure directly; a send to another thread is queued
 * there and served when that thread enters a message function such as GetMessage or PeekMessage,
 * while the sender waits. Workers own the target windows, and the tests use call for steps whose
 * results they need at once and post for loops that go on running. Time-outs run on the virtual
 * clock, so its ticks show whether a send waited or came back at once.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "plat/detail/message_queue.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "rtl/exception.h"
#include "support/messaging.h"

using hubtest::eventually;
using msgtest::Log;
using msgtest::MessagingTest;
using msgtest::Worker;

namespace {

// The window belongs to the thread that calls this, and sends to it are served there. Tests that
// need a foreign window therefore call it inside a worker.
HWND makeWindow(WNDPROC proc) { return CreateWindowPlat(WindowParams{"TSendWindow", "", 0, proc}); }

// Answers WM_USER with wParam * 2, from whichever thread owns it.
LRESULT doubler(HWND, UINT msg, WPARAM wp, LPARAM) { return msg == WM_USER ? LRESULT(wp * 2) : 0; }

using SendTest = MessagingTest;

TEST_F(SendTest, SameThreadIsADirectCall) {
  int depth = 0;
  HWND h = makeWindow([&](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
    if (msg != WM_USER) return 0;
    ++depth;
    // A direct call lets the procedure's exception reach the sender, unlike a send between
    // threads.
    if (wp == 13) throw EConvertError("thirteen");
    return LRESULT(wp + 1);
  });
  // Left in the queue on purpose: had SendMessage pumped, depth would be 2 after the next line.
  PostMessage(h, WM_USER, 1, 0);
  EXPECT_EQ(SendMessage(h, WM_USER, 41, 0), 42);
  EXPECT_EQ(depth, 1);  // the posted message was not pumped
  EXPECT_THROW(SendMessage(h, WM_USER, 13, 0), EConvertError);
  DWORD_PTR r = 0;
  // The 1 ms limit has no effect on a direct call. The return value 1 only means success; the
  // answer, 9 + 1 = 10, comes through r.
  EXPECT_EQ(SendMessageTimeout(h, WM_USER, 9, 0, SMTO_ABORTIFHUNG, 1, &r), 1);
  EXPECT_EQ(r, 10u);
  SetLastError(0);
  EXPECT_EQ(SendMessage(0, WM_USER, 1, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  DestroyWindow(h);
  EXPECT_EQ(SendMessageTimeout(h, WM_USER, 1, 0, 0, 100, &r), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(SendTest, CrossThreadSendIsServedByTheTargetsPump) {
  Worker w;
  HWND h = 0;
  std::atomic<bool> quit{false};
  w.call([&] { h = makeWindow(&doubler); });
  w.post([&] {
    MSG m;
    while (GetMessage(&m, 0, 0, 0) > 0) DispatchMessage(&m);
    quit = true;
  });
  const plat::Ticks t0 = plat::clock().ticks();
  // The worker serves this inside GetMessage, without GetMessage returning for it, and answers 21
  // * 2 = 42.
  EXPECT_EQ(SendMessage(h, WM_USER, 21, 0), 42);
  // From a thread that does not drive the clock (its time-out passes only when time moves).
  DWORD_PTR r = 0;
  LRESULT ok = 0;
  std::thread([&] { ok = SendMessageTimeout(h, WM_USER, 5, 0, SMTO_NORMAL, 1000, &r); }).join();
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(r, 10u);
  EXPECT_EQ(plat::clock().ticks(), t0);
  // GetMessage returns 0 for WM_QUIT, which ends the worker's loop. Until then the worker is busy
  // and could not run the DestroyWindow below.
  PostThreadMessage(w.tid(), WM_QUIT, 0, 0);
  ASSERT_TRUE(w.waitIdle());
  EXPECT_TRUE(quit);
  w.call([&] { DestroyWindow(h); });
}

TEST_F(SendTest, WorkerSendsIntoTheMainThreadWhileItPumpsInsideAHandler) {
  Log log;
  Worker w;
  std::atomic<LRESULT> answer{0};
  bool served = false;
  HWND h = 0;
  h = makeWindow([&](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
    if (msg == WM_USER + 1) {  // posted: starts the worker, then loops until the send came
      log.add("handler begins");
      // Started from inside the handler, so the worker's send can only arrive while the main
      // thread is still busy here.
      w.post([&] { answer = SendMessage(h, WM_USER + 2, 7, 0); });
      while (!served) MsgWaitForMultipleObjects(0, nullptr, 0, INFINITE, QS_SENDMESSAGE);
      log.add("handler ends");
    } else if (msg == WM_USER + 2) {
      log.add("sent " + std::to_string(wp));
      // A plain bool is enough: this branch runs on the main thread too, nested in the wait of the
      // loop above.
      served = true;
      return 70;
    }
    return 0;
  });
  PostMessage(h, WM_USER + 1, 0, 0);
  MSG m;
  ASSERT_EQ(GetMessage(&m, 0, 0, 0), 1);
  DispatchMessage(&m);
  ASSERT_TRUE(w.waitIdle());
  EXPECT_EQ(answer, 70);
  // "sent 7" between the other two lines proves that the send was served inside the running
  // handler, not after it.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"handler begins", "sent 7", "handler ends"}));
  DestroyWindow(h);
}

TEST_F(SendTest, ThreadsSendingToEachOtherDoNotDeadlock) {
  Worker a, b;
  HWND ha = 0, hb = 0;
  a.call([&] { ha = makeWindow(&doubler); });
  b.call([&] { hb = makeWindow(&doubler); });
  std::atomic<LRESULT> ra{0}, rb{0};
  std::atomic<bool> doneA{false}, doneB{false};
  std::atomic<int> ready{0};
  // Each one waits for the other's answer while the other sends to it; then each pumps until
  // the other is done too (the other's post wakes it).
  auto both = [&](HWND target, WPARAM wp, std::atomic<LRESULT>& r, std::atomic<bool>& mine,
                  std::atomic<bool>& theirs, DWORD otherTid) {
    // Both threads meet here before they send, so that the two sends are likely to cross.
    ++ready;
    while (ready < 2) std::this_thread::yield();
    r = SendMessage(target, WM_USER, wp, 0);
    // The flag must be set before the post. The other way round, the other thread could wake,
    // still read false and go back to sleep in GetMessage with nothing left to wake it.
    mine = true;
    PostThreadMessage(otherTid, WM_NULL, 0, 0);
    MSG m;
    while (!theirs) GetMessage(&m, 0, 0, 0);
  };
  a.post([&] { both(hb, 3, ra, doneA, doneB, b.tid()); });
  b.post([&] { both(ha, 4, rb, doneB, doneA, a.tid()); });
  ASSERT_TRUE(a.waitIdle());
  ASSERT_TRUE(b.waitIdle());
  EXPECT_EQ(ra, 6);
  EXPECT_EQ(rb, 8);

  // Main sends to a, whose handler sends back to main: served while main waits.
  HWND hm = makeWindow(&doubler);
  a.call([&] {
    SetWindowProc(ha, [&](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
      return msg == WM_USER ? SendMessage(hm, WM_USER, wp, 0) + 1 : 0;
    });
  });
  a.post([&] {
    MSG m;
    while (GetMessage(&m, 0, 0, 0) > 0) {  // serves the send until the quit
    }
  });
  // The 10 goes to a, whose procedure sends it on to hm; main serves that while it waits here and
  // answers 20, and a adds 1.
  EXPECT_EQ(SendMessage(ha, WM_USER, 10, 0), 21);
  PostThreadMessage(a.tid(), WM_QUIT, 0, 0);
  ASSERT_TRUE(a.waitIdle());
  a.call([&] { DestroyWindow(ha); });
  b.call([&] { DestroyWindow(hb); });
  DestroyWindow(hm);
}

TEST_F(SendTest, TargetExceptionGivesZeroAndGoesOnInTheTargetsPump) {
  Worker w;
  HWND h = 0;
  std::string caught;
  w.call([&] {
    h = makeWindow([](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
      // Just WM_USER throws; other messages get 5, so a 0 at the sender comes from the failed
      // send.
      if (msg == WM_USER) throw EConvertError("target failed");
      return 5;
    });
  });
  w.post([&] {
    MSG m;
    try {
      // The exception comes out of GetMessage, since that is where the send is served.
      GetMessage(&m, 0, 0, 0);
    } catch (const EConvertError& e) {
      caught = e.Message;
    }
  });
  // The sender gets 0 and no exception; the error belongs to the thread that owns the window.
  EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
  ASSERT_TRUE(w.waitIdle());
  EXPECT_EQ(caught, "target failed");
  w.call([&] { DestroyWindow(h); });
}

TEST_F(SendTest, SenderIsReleasedWhenTheTargetThreadEnds) {
  Log log;
  // Held by pointer so that the test can end the thread, at a chosen moment, with reset().
  auto owner = std::make_unique<Worker>();
  HWND h = 0;
  owner->call([&] {
    h = makeWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
      // Window messages are logged by number: 2 is WM_DESTROY and 130 is WM_NCDESTROY.
      log.add(std::to_string(msg));
      return 99;
    });
  });
  // Starting at -1 makes a 0 proof that the call returned.
  std::atomic<LRESULT> result{-1}, timeoutResult{-1};
  std::atomic<DWORD> error{0};
  std::thread sender([&] { result = SendMessage(h, WM_USER, 0, 0); });
  // Each sender must be queued before the thread ends; otherwise it would find the window already
  // gone and never be a waiting sender.
  ASSERT_TRUE(eventually([&] { return plat::detail::pendingSentCount(owner->tid()) == 1; }));
  std::thread timedSender([&] {
    DWORD_PTR r = 5;
    timeoutResult = SendMessageTimeout(h, WM_USER, 0, 0, SMTO_NORMAL, 60000, &r);
    error = GetLastError();
  });
  ASSERT_TRUE(eventually([&] { return plat::detail::pendingSentCount(owner->tid()) == 2; }));
  owner.reset();  // ends without pumping
  sender.join();
  timedSender.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(timeoutResult, 0);
  // This code, and not ERROR_TIMEOUT, shows that the end of the thread released the sender.
  EXPECT_EQ(error, ERROR_INVALID_WINDOW_HANDLE);
  // The procedure saw only its destruction, not the send.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"2", "130"}));
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(SendTest, SendMessageTimeoutTimesOutOnVirtualTime) {
  Worker w;
  HWND h = 0;
  std::atomic<int> calls{0};
  w.call([&] {
    h = makeWindow([&](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
      if (msg == WM_USER) ++calls;
      return LRESULT(wp);
    });
  });
  const plat::Ticks t0 = plat::clock().ticks();
  const auto real0 = std::chrono::steady_clock::now();
  // A nonzero start shows that a time-out sets the result to 0.
  DWORD_PTR r = 123;
  SetLastError(0);
  // The worker does not pump, so the wait runs its full 10000 virtual ms while little real time
  // passes.
  EXPECT_EQ(SendMessageTimeout(h, WM_USER, 8, 0, SMTO_NORMAL, 10000, &r), 0);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_EQ(r, 0u);
  EXPECT_EQ(plat::clock().ticks(), t0 + 10000);
  EXPECT_LT(std::chrono::steady_clock::now() - real0, std::chrono::seconds(3));
  EXPECT_EQ(calls, 0);
  // The message stays queued: served late, its answer dropped.
  EXPECT_EQ(plat::detail::pendingSentCount(w.tid()), 1u);
  w.call([&] {
    MSG m;
    // PeekMessage serves waiting sends even with PM_NOREMOVE, so the call count goes from 0 to 1
    // here.
    PeekMessage(&m, 0, 0, 0, PM_NOREMOVE);
    DestroyWindow(h);
  });
  EXPECT_EQ(calls, 1);
}

TEST_F(SendTest, ACopyDataSendServedAfterItsTimeOutStillCarriesItsBytes) {
  Worker w;
  HWND h = 0;
  std::string got;
  uintptr_t dwData = 0;
  w.call([&] {
    h = makeWindow([&](HWND, UINT msg, WPARAM, LPARAM lp) -> LRESULT {
      if (msg != WM_COPYDATA) return 0;
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lp);
      // Copied by length, because cbData and not a terminating zero says where the bytes end.
      got.assign(static_cast<const char*>(data->lpData), data->cbData);
      dwData = data->dwData;
      return 1;
    });
  });
  {
    // The sender's structure and bytes are gone by the time the late receiver reads them.
    std::string bytes = "late \x80\xFF text";
    COPYDATASTRUCT data{7, DWORD(bytes.size()), bytes.data()};
    EXPECT_EQ(SendMessageTimeout(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                                 100, nullptr),
              0);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    // Overwriting the sender's memory makes the check strict: a receiver that still read from it
    // would get a row of x.
    bytes.assign(bytes.size(), 'x');
    data = COPYDATASTRUCT{};
  }
  w.call([&] {
    MSG m;
    PeekMessage(&m, 0, 0, 0, PM_NOREMOVE);  // serves the late send
    DestroyWindow(h);
  });
  EXPECT_EQ(got, "late \x80\xFF text");
  EXPECT_EQ(dwData, 7u);
}

TEST_F(SendTest, AbortIfHungFailsAtOnceForAThreadThatStoppedPumping) {
  Worker idle, pumping;
  HWND hi = 0, hp = 0;
  idle.call([&] { hi = makeWindow(&doubler); });
  pumping.call([&] { hp = makeWindow(&doubler); });
  pumping.post([&] {
    MSG m;
    while (GetMessage(&m, 0, 0, 0) > 0) DispatchMessage(&m);
  });
  // The worker must already be waiting in GetMessage when the clock moves, or it could count as a
  // thread that stopped pumping.
  ASSERT_TRUE(eventually([&] { return plat::detail::isWaitingInPump(pumping.tid()); }));

  DWORD_PTR r = 0;
  // A thread counts as hung after 5000 ms without pumping. At 4999 ms the send is still queued and
  // waits its 300 ms, although the 5000 mark passes during the wait.
  clock_->advance(4999);  // not hung yet: the send waits its time-out
  const plat::Ticks t1 = plat::clock().ticks();
  EXPECT_EQ(SendMessageTimeout(hi, WM_USER, 1, 0, SMTO_ABORTIFHUNG, 300, &r), 0);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_EQ(plat::clock().ticks(), t1 + 300);
  // Pumping restarts the idle time, so the next advance of 5000 counts from here. It also empties
  // the queue for the count of 0 below.
  idle.call([&] {
    MSG m;
    PeekMessage(&m, 0, 0, 0, PM_NOREMOVE);  // pumps once, serving the late send
  });

  clock_->advance(5000);
  const plat::Ticks t2 = plat::clock().ticks();
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeout(hi, WM_USER, 1, 0, SMTO_ABORTIFHUNG, 300, &r), 0);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_EQ(plat::clock().ticks(), t2);  // failed at once
  // A send refused for a hung thread is not left in its queue, unlike one that timed out.
  EXPECT_EQ(plat::detail::pendingSentCount(idle.tid()), 0u);

  // A thread that waits in its loop is not hung, however long it has been idle.
  LRESULT ok = 0;
  std::thread([&] {
    ok = SendMessageTimeout(hp, WM_USER, 4, 0, SMTO_ABORTIFHUNG, 300, &r);
  }).join();
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(r, 8u);
  PostThreadMessage(pumping.tid(), WM_QUIT, 0, 0);
  ASSERT_TRUE(pumping.waitIdle());
  idle.call([&] { DestroyWindow(hi); });
  pumping.call([&] { DestroyWindow(hp); });
}

TEST_F(SendTest, BlockFlagDoesNotServeSendsWhileWaiting) {
  Worker w;
  HWND hw = 0;
  Log log;
  HWND hm = makeWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_USER) log.add("main served");
    return 1;
  });
  w.call([&] {
    hw = makeWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
      // Nested send: while main waits for hw, the handler of hw sends back to main and gives up
      // after 500 ms.
      if (msg == WM_USER) return SendMessageTimeout(hm, WM_USER, 0, 0, SMTO_NORMAL, 500, nullptr);
      return 0;
    });
  });
  w.post([] { MsgWaitForMultipleObjects(0, nullptr, 0, INFINITE, QS_SENDMESSAGE); });
  // With SMTO_BLOCK the main thread does not serve the worker's send: it times out there.
  const plat::Ticks t0 = plat::clock().ticks();
  DWORD_PTR r = 9;
  // The outer send succeeds with answer 0, because the inner one timed out and returned 0. Had
  // main served it while waiting, the inner call would have returned 1 and the clock would not
  // have moved by 500.
  EXPECT_EQ(SendMessageTimeout(hw, WM_USER, 0, 0, SMTO_BLOCK, INFINITE, &r), 1);
  EXPECT_EQ(r, 0u);
  EXPECT_EQ(plat::clock().ticks(), t0 + 500);
  ASSERT_TRUE(w.waitIdle());
  plat::ProcessPendingMessages();  // the late send is served now
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"main served"}));
  w.call([&] { DestroyWindow(hw); });
  DestroyWindow(hm);
}

}  // namespace
