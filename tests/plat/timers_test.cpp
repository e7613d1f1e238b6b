/*
 * Runs timers on a virtual clock and checks the exact instant of each tick. Time moves when a test
 * calls advance, sleeps, or waits in GetMessage with nothing queued. advance also dispatches due
 * ticks, so the fixture's window records them without a loop; Sleep moves time but pumps nothing,
 * so tests that use it take the ticks with PeekMessage. Recorded times are compared relative to
 * the start instant. A Worker supplies a second thread where the owner of a timer matters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "plat/detail/message_queue.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "support/messaging.h"

using msgtest::MessagingTest;
using msgtest::Worker;

namespace {

class TimerTest : public MessagingTest {
 protected:
  void SetUp() override {
    MessagingTest::SetUp();
    // Read before any timer is set, so the first tick of a 100 ms timer set straight away shows up
    // as 100.
    t0 = plat::clock().ticks();
    h = CreateWindowPlat(
        WindowParams{"TTimerWindow", "", 0, [this](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
                       // Keeps the time the tick is handled, not the time it fell due: one due at
                       // 200 but dispatched at 250 is recorded as 250.
                       if (msg == WM_TIMER) ticks.push_back({wp, GetTickCount64()});
                       return 0;
                     }});
    ASSERT_NE(h, 0u);
  }
  void TearDown() override {
    // The window's procedure captures this fixture, so the window must go while the fixture still
    // exists.
    DestroyWindow(h);
    MessagingTest::TearDown();
  }
  // Tick times relative to t0.
  std::vector<plat::Ticks> tickTimes(UINT_PTR id = 1) const {
    std::vector<plat::Ticks> out;
    for (auto& [tid, at] : ticks)
      if (tid == id) out.push_back(at - t0);
    return out;
  }

  plat::Ticks t0 = 0;
  HWND h = 0;
  std::vector<std::pair<UINT_PTR, plat::Ticks>> ticks;
};

TEST_F(TimerTest, TenSecondTimerFiresExactlyOnAdvance) {
  ASSERT_EQ(SetTimer(h, 1, 10000), 1u);
  clock_->advance(9999);
  EXPECT_TRUE(tickTimes().empty());
  clock_->advance(1);
  EXPECT_EQ(tickTimes(), (std::vector<plat::Ticks>{10000}));
  // Moves from 10000 to 35000, and the ticks of 20000 and 30000 are both delivered on the way at
  // their own instants, not merged at the end.
  clock_->advance(25000);
  EXPECT_EQ(tickTimes(), (std::vector<plat::Ticks>{10000, 20000, 30000}));
  EXPECT_TRUE(KillTimer(h, 1));
  // Reaches 55000, past 40000 and 50000, where a timer still alive would have ticked.
  clock_->advance(20000);
  EXPECT_EQ(tickTimes().size(), 3u);
}

TEST_F(TimerTest, GetMessageLoopGetsTheTickWithoutRealWaiting) {
  const auto real0 = std::chrono::steady_clock::now();
  SetTimer(h, 1, 10000);
  MSG m;
  for (int i = 0; i < 2; ++i) {
    // Nothing is queued, so the wait itself carries the clock to the next deadline: 10000 in the
    // first pass, 20000 in the second.
    ASSERT_EQ(GetMessage(&m, 0, 0, 0), 1);
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.hwnd, h);
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_EQ(m.lParam, 0);
    DispatchMessage(&m);
  }
  EXPECT_EQ(tickTimes(), (std::vector<plat::Ticks>{10000, 20000}));
  EXPECT_EQ(plat::clock().ticks(), t0 + 20000);
  // Twenty virtual seconds must cost under two real ones, which a loop that really waited would
  // fail.
  EXPECT_LT(std::chrono::steady_clock::now() - real0, std::chrono::seconds(2));
  KillTimer(h, 1);
}

TEST_F(TimerTest, IntervalsBelowTenMillisecondsAreRaised) {
  SetTimer(h, 1, 1);
  SetTimer(h, 2, 0);
  clock_->advance(9);
  EXPECT_TRUE(ticks.empty());
  clock_->advance(1);
  EXPECT_EQ(tickTimes(1), (std::vector<plat::Ticks>{10}));
  EXPECT_EQ(tickTimes(2), (std::vector<plat::Ticks>{10}));
  KillTimer(h, 1);
  KillTimer(h, 2);
}

TEST_F(TimerTest, SettingAnExistingTimerRestartsIt) {
  SetTimer(h, 1, 100);
  clock_->advance(60);
  // Set again at 60, the timer is due at 160 and its old deadline of 100 is dropped; the next
  // advance stops at 159.
  SetTimer(h, 1, 100);
  clock_->advance(99);
  EXPECT_TRUE(ticks.empty());
  clock_->advance(1);
  EXPECT_EQ(tickTimes(), (std::vector<plat::Ticks>{160}));
  KillTimer(h, 1);
}

TEST_F(TimerTest, NextTickIsOneIntervalAfterTheTickWasTaken) {
  SetTimer(h, 1, 100);
  clock_->advance(100);
  // The tick of t0+200 is taken late, at t0+250 (no pump between): the next is due at t0+350.
  MSG m;
  Sleep(150);  // the driving thread's sleep moves time without pumping
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  DispatchMessage(&m);
  // Stops at 349. Had the interval been counted from the due time of 200, a tick would already
  // have come at 300.
  clock_->advance(99);
  EXPECT_EQ(tickTimes(), (std::vector<plat::Ticks>{100, 250}));
  clock_->advance(1);
  EXPECT_EQ(tickTimes(), (std::vector<plat::Ticks>{100, 250, 350}));
  KillTimer(h, 1);
}

TEST_F(TimerTest, OnePendingTickPerTimerAndKillTimerRemovesIt) {
  Worker w;
  HWND wh = 0;
  std::vector<MSG> got;
  w.call([&] {
    // Window and timers are made inside the call so that they belong to the worker's thread, and
    // only its pump can take their ticks.
    wh = CreateWindowPlat(WindowParams{"TTimerWindow", "", 0, {}});
    SetTimer(wh, 5, 100);
    SetTimer(wh, 6, 100);
  });
  clock_->advance(500);  // the worker does not pump meanwhile
  w.call([&] {
    MSG m;
    // Timer 6 is already due here with its tick not yet taken; killing it must take that tick away
    // too.
    KillTimer(wh, 6);
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) got.push_back(m);
  });
  // Five intervals have passed unpumped, yet timer 5 yields one tick, not five.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_TIMER);
  EXPECT_EQ(got[0].wParam, 5u);
  // The message carries the time it was taken, 500, not 100, when the tick first fell due.
  EXPECT_EQ(got[0].time, DWORD(t0 + 500));
  w.call([&] { DestroyWindow(wh); });
}

TEST_F(TimerTest, DueTimersComeInDeadlineThenSettingOrderThroughTheFilter) {
  HWND other = CreateWindowPlat(WindowParams{"TTimerWindow", "", 0, {}});
  SetTimer(h, 3, 100);
  SetTimer(h, 1, 100);
  SetTimer(h, 3, 100);  // set again: keeps its place before 1
  SetTimer(h, 2, 50);
  SetTimer(other, 9, 20);
  Sleep(200);  // all due; nothing pumped
  MSG m;
  std::vector<std::pair<HWND, UINT_PTR>> got;
  EXPECT_FALSE(PeekMessage(&m, h, WM_USER, WM_USER + 10, PM_REMOVE));  // range without WM_TIMER
  while (PeekMessage(&m, h, 0, 0, PM_REMOVE)) got.emplace_back(m.hwnd, m.wParam);
  // Timer 2 was due at 50. Timers 3 and 1 tie at 100, so the order in which they were first set
  // decides.
  EXPECT_EQ(got, (std::vector<std::pair<HWND, UINT_PTR>>{{h, 2}, {h, 3}, {h, 1}}));
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));  // the other window's tick stayed
  EXPECT_EQ(m.hwnd, other);
  EXPECT_EQ(m.wParam, 9u);
  for (UINT_PTR id : {1, 2, 3}) KillTimer(h, id);
  DestroyWindow(other);
  // Destroying the window has already removed its timer, so there is nothing left to kill.
  EXPECT_FALSE(KillTimer(other, 9));
}

TEST_F(TimerTest, PeekWithoutRemoveKeepsTheTickPending) {
  SetTimer(h, 1, 100);
  Sleep(100);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  ASSERT_TRUE(PeekMessage(&m, 0, WM_TIMER, WM_TIMER, PM_REMOVE));
  // The tick was taken at 100 and the next is due at 200, so the queue is empty now.
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  KillTimer(h, 1);
}

void CALLBACK_timerProc(HWND hwnd, UINT msg, UINT_PTR id, DWORD time);
// Global because the timer procedure is a plain function and cannot capture a test's locals.
std::vector<std::tuple<HWND, UINT, UINT_PTR, DWORD>> procCalls;
void CALLBACK_timerProc(HWND hwnd, UINT msg, UINT_PTR id, DWORD time) {
  procCalls.emplace_back(hwnd, msg, id, time);
}

TEST_F(TimerTest, ThreadTimerWithProcGetsNewIdAndDispatchCallsTheProc) {
  procCalls.clear();
  UINT_PTR id = SetTimer(0, 77, 300, &CALLBACK_timerProc);
  ASSERT_NE(id, 0u);
  UINT_PTR other = SetTimer(0, 0, 300);
  EXPECT_NE(other, id);
  EXPECT_EQ(SetTimer(0, id, 400, &CALLBACK_timerProc), id);  // an existing thread timer: reset
  MSG m;
  // A window of -1 admits only messages that belong to no window, which includes a thread timer's
  // ticks.
  ASSERT_EQ(GetMessage(&m, HWND(-1), 0, 0), 1);
  EXPECT_EQ(m.wParam, other);  // due first
  // The other timer, taken at 300, is next due at 600, so the timer reset to 400 comes now.
  ASSERT_EQ(GetMessage(&m, 0, 0, 0), 1);
  EXPECT_EQ(m.hwnd, 0u);
  EXPECT_EQ(m.wParam, id);
  EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(&CALLBACK_timerProc));
  DispatchMessage(&m);
  ASSERT_EQ(procCalls.size(), 1u);
  EXPECT_EQ(procCalls[0], std::make_tuple(HWND(0), WM_TIMER, id, DWORD(t0 + 400)));
  EXPECT_TRUE(KillTimer(0, id));
  EXPECT_TRUE(KillTimer(0, other));
  EXPECT_FALSE(KillTimer(0, id));

  // A WM_TIMER with an lParam that no timer was given is not called.
  MSG fake{0, WM_TIMER, 1, 12345, 0};
  EXPECT_EQ(DispatchMessage(&fake), 0);
}

TEST_F(TimerTest, TimersBelongToTheirWindowAndThread) {
  HWND other = CreateWindowPlat(WindowParams{"TTimerWindow", "", 0, {}});
  SetTimer(other, 1, 100);
  DestroyWindow(other);
  EXPECT_FALSE(KillTimer(other, 1));
  SetLastError(0);
  EXPECT_EQ(SetTimer(other, 1, 100), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  clock_->advance(500);
  EXPECT_TRUE(ticks.empty());

  Worker w;
  // Starts nonzero so that the 0 expected below can only come from SetTimer.
  UINT_PTR r = 1;
  DWORD err = 0;
  w.call([&] {
    r = SetTimer(h, 1, 100);
    // The last error is kept per thread, so it has to be read on the worker, right after the call.
    err = GetLastError();
  });
  EXPECT_EQ(r, 0u);
  EXPECT_EQ(err, ERROR_ACCESS_DENIED);
}

// A thread's timers are its own: SetTimer from another thread is refused (above); reaching the
// timer set itself from another thread ends the program, naming the operation.
using TimerSetDeathTest = TimerTest;

TEST_F(TimerSetDeathTest, ChangingOrTakingAnotherThreadsTimersEndsTheProgram) {
  // In this style the death test's child process runs the test afresh instead of continuing from a
  // fork, which matters when threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_NE(SetTimer(h, 1, 100), 0u);
  plat::detail::MessageQueue* q = plat::detail::currentQueueIfAny();
  ASSERT_NE(q, nullptr);
  struct Case {
    const char* operation;
    std::function<void(plat::detail::TimerSet&)> call;
  };
  const std::vector<Case> cases = {
      {"set", [&](plat::detail::TimerSet& t) { t.set(h, 2, 100, nullptr, 0); }},
      {"kill", [&](plat::detail::TimerSet& t) { t.kill(h, 1); }},
      {"killWindow", [&](plat::detail::TimerSet& t) { t.killWindow(h); }},
      {"takeDue",
       [&](plat::detail::TimerSet& t) {
         MSG m;
         t.takeDue(plat::detail::MessageFilter{}, plat::kNever - 1, true, &m);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // Each call runs on a new thread, never the owner. The pattern needs " called" right after the
    // operation, so "kill" cannot be satisfied by a "killWindow" message.
    EXPECT_DEATH(
        std::thread([&] {
          plat::detail::Lock lk(plat::detail::kernelMutex());
          c.call(q->timers);
        }).join(),
        std::string(": ") + c.operation + " called on thread [0-9]+, not on its owner thread");
  }
  bool nextDueElsewhere = false;  // any thread may read when the next one is due
  // The cases above died in child processes, so this process still has its timer pending. The read
  // takes no kernel lock.
  std::thread([&] { nextDueElsewhere = q->timers.nextDue() != plat::kNever; }).join();
  EXPECT_TRUE(nextDueElsewhere);
  KillTimer(h, 1);
}

}  // namespace
