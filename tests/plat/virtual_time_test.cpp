// The virtual clock with several threads at work: time moves only when every thread of the
// process waits on the clock, so real work on one thread never turns into a time-out on another.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "plat/errors.h"
#include "plat/messages.h"
#include "plat/sync.h"
#include "support/messaging.h"

using msgtest::MessagingTest;
using msgtest::Worker;

namespace {

using VirtualTimeTest = MessagingTest;
using RealTime = std::chrono::steady_clock;

constexpr UINT kAsk = WM_USER + 1;
constexpr UINT kPing = WM_APP + 1;
constexpr UINT kPong = WM_APP + 2;
constexpr UINT kDone = WM_APP + 3;

// Real work of 20 ms: longer than any grace a clock could give before moving time.
void work() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// Runs a message loop on the worker until WM_QUIT; the loop's window answers kAsk after `work`.
HWND startPumpingWorker(Worker& w) {
  std::atomic<HWND> h{0};
  w.post([&h] {
    h = CreateWindowPlat(WindowParams{"TBusyAnswer", "", 0, [](HWND, UINT msg, WPARAM wp, LPARAM) {
                                        if (msg != kAsk) return LRESULT(0);
                                        work();
                                        return LRESULT(wp + 1);
                                      }});
    MSG m;
    while (GetMessage(&m, 0, 0, 0) > 0) DispatchMessage(&m);
  });
  while (!h) std::this_thread::yield();
  return h;
}

// Ends a worker's message loop however the test leaves, a failed assertion included: a loop
// left running would hang the worker's join.
struct PumpStopper {
  Worker& w;
  ~PumpStopper() {
    PostThreadMessage(w.tid(), WM_QUIT, 0, 0);
    w.waitIdle();
  }
};

TEST_F(VirtualTimeTest, ASendAnsweredAfterRealWorkDoesNotTimeOut) {
  Worker w;
  HWND h = startPumpingWorker(w);
  PumpStopper stop{w};
  const plat::Ticks t0 = clock_->ticks();
  for (int i = 0; i < 3; ++i) {
    DWORD_PTR r = 0;
    SetLastError(0);
    EXPECT_EQ(SendMessageTimeout(h, kAsk, WPARAM(i), 0, SMTO_NORMAL, 5000, &r), 1);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(r, DWORD_PTR(i + 1));
  }
  EXPECT_EQ(clock_->ticks(), t0);
}

TEST_F(VirtualTimeTest, AnEventWaitOutlastsItsSettersWork) {
  Worker w;
  HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  const plat::Ticks t0 = clock_->ticks();
  for (int i = 0; i < 3; ++i) {
    w.post([ev] {
      work();
      SetEvent(ev);
    });
    EXPECT_EQ(WaitForSingleObject(ev, 1000), WAIT_OBJECT_0);
  }
  EXPECT_EQ(clock_->ticks(), t0);
  w.waitIdle();
  CloseHandle(ev);
}

TEST_F(VirtualTimeTest, AnIdleMessageLoopLeavesAWorkersSendDeadlineAlone) {
  Worker answering, asking;
  HWND h = startPumpingWorker(answering);
  PumpStopper stop{answering};
  const DWORD mainTid = GetCurrentThreadId();
  const plat::Ticks t0 = clock_->ticks();
  for (int i = 0; i < 3; ++i) {
    asking.post([h, mainTid] {
      DWORD_PTR r = 0;
      const LRESULT ok = SendMessageTimeout(h, kAsk, 1, 0, SMTO_ABORTIFHUNG, 3000, &r);
      PostThreadMessage(mainTid, kDone, WPARAM(ok), LPARAM(r));
    });
    MSG m;
    do {
      ASSERT_GT(GetMessage(&m, 0, 0, 0), 0);  // idle here, as an application's Run is
    } while (m.message != kDone);
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_EQ(m.lParam, 2);
  }
  EXPECT_EQ(clock_->ticks(), t0);
  asking.waitIdle();
}

TEST_F(VirtualTimeTest, PingPongWithAWorkerNeverTimesOut) {
  Worker w;
  const DWORD mainTid = GetCurrentThreadId();
  w.post([mainTid] {
    MSG m;
    while (GetMessage(&m, 0, 0, 0) > 0)
      if (m.message == kPing) PostThreadMessage(mainTid, kPong, m.wParam, 0);
  });
  PumpStopper stop{w};
  MSG m;
  const plat::Ticks t0 = clock_->ticks();
  int timeouts = 0;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(PostThreadMessage(w.tid(), kPing, WPARAM(i), 0));
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_POSTMESSAGE) != WAIT_OBJECT_0) {
      ++timeouts;
      continue;
    }
    ASSERT_TRUE(PeekMessage(&m, 0, kPong, kPong, PM_REMOVE));
    EXPECT_EQ(m.wParam, WPARAM(i));
  }
  EXPECT_EQ(timeouts, 0);
  EXPECT_EQ(clock_->ticks(), t0);
}

TEST_F(VirtualTimeTest, AdvanceWaitsForAThreadWokenByAnotherThreadTimeWoke) {
  Worker timed, passedOn;
  HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> done{0};
  int late = 0;
  for (int i = 0; i < 1000; ++i) {
    passedOn.post([ev, &done] {
      WaitForSingleObject(ev, INFINITE);
      ++done;
    });
    timed.post([ev] {
      Sleep(100);
      SetEvent(ev);
    });
    clock_->advance(100);
    if (done.load() != i + 1) {
      ++late;
      passedOn.waitIdle();
    }
  }
  EXPECT_EQ(late, 0);
  timed.waitIdle();
  passedOn.waitIdle();
  CloseHandle(ev);
}

TEST_F(VirtualTimeTest, ANestedLoopThroughTwoMinutesOfTicksTakesNoRealTime) {
  const plat::Ticks t0 = clock_->ticks();
  const auto real0 = RealTime::now();
  UINT_PTR id = SetTimer(0, 0, 50);
  ASSERT_NE(id, 0u);
  int ticks = 0;
  MSG m;
  while (ticks < 2400 && GetMessage(&m, 0, 0, 0) > 0)
    if (m.message == WM_TIMER && m.wParam == id) ++ticks;
  KillTimer(0, id);
  EXPECT_EQ(clock_->ticks() - t0, 120000u);
  // One step costs microseconds; a real-time wait per step would cost seconds.
  EXPECT_LT(RealTime::now() - real0, std::chrono::seconds(2));
}

}  // namespace
