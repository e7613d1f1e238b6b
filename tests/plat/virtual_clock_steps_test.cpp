// Steps of the virtual clock's advance that a polling thread takes itself while the driving
// thread waits for the process to fall quiet: the same instants, in the same order, as the
// driver's own steps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "common/real_time.h"
#include "common/virtual_clock.h"
#include "common/virtual_time.h"
#include "plat/clock.h"
#include "plat/detail/kernel.h"
#include "plat/messages.h"
#include "plat/sync.h"
#include "plat/timers.h"
#include "plat/windows.h"

namespace {

using plat::Ticks;

Ticks ticks() { return plat::clock().ticks(); }

// A thread known to plat before the test goes on (the clock then waits for it to block).
std::thread knownThread(std::function<void()> body) {
  std::atomic<bool> known{false};
  std::thread t([&known, body = std::move(body)] {
    plat::detail::currentThread();
    known = true;
    body();
  });
  EXPECT_TRUE(hubtest::eventually([&] { return known.load(); }));
  return t;
}

// A thread that makes a pass every millisecond of the clock, as the headset's worker does.
class Poller {
 public:
  explicit Poller(std::function<void(Ticks)> pass) : pass_(std::move(pass)) {
    thread_ = knownThread([this] {
      while (!stop_) {
        pass_(ticks());
        Sleep(1);
      }
    });
  }
  ~Poller() { EXPECT_FALSE(thread_.joinable()) << "stop() the poller from the test"; }
  // From the driving thread: the poller ends at the next millisecond, without a pass.
  void stop(hubtest::VirtualClock& clock) {
    stop_ = true;
    clock.advance(1);
    thread_.join();
  }

 private:
  std::function<void(Ticks)> pass_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class VirtualClockStepsTest : public ::testing::Test {
 protected:
  hubtest::VirtualTime clock_;
  const Ticks t0_ = ticks();
};

TEST_F(VirtualClockStepsTest, APollersPassAtAnInstantComesBeforeTheDriversTimerThen) {
  std::atomic<int> timersFired{0};
  std::atomic<Ticks> lastPass{0};
  std::vector<std::pair<Ticks, Ticks>> fired;  // when, the poller's last pass then
  HWND w = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_TIMER) return;
    fired.emplace_back(ticks(), lastPass.load());
    ++timersFired;
  });
  ASSERT_TRUE(SetTimer(w, 1, 10));
  std::vector<std::pair<Ticks, int>> passes;  // when, the timers fired before it
  Poller poller([&](Ticks t) {
    passes.emplace_back(t, timersFired.load());
    lastPass = t;
  });

  clock_->advance(100);
  EXPECT_EQ(ticks(), t0_ + 100);
  EXPECT_EQ(lastPass.load(), t0_ + 100);  // no pass beyond the advance's end
  poller.stop(*clock_);
  KillTimer(w, 1);
  DeallocateHWnd(w);

  // A pass at every millisecond; the timer of an instant runs after that instant's pass and
  // before the next one.
  ASSERT_EQ(passes.size(), 101u);
  for (size_t i = 0; i < passes.size(); ++i) {
    EXPECT_EQ(passes[i].first, t0_ + Ticks(i));
    EXPECT_EQ(passes[i].second, i == 0 ? 0 : int(i - 1) / 10) << "pass " << i;
  }
  ASSERT_EQ(fired.size(), 10u);
  for (size_t k = 0; k < fired.size(); ++k) {
    const Ticks due = t0_ + Ticks(10 * (k + 1));
    EXPECT_EQ(fired[k], std::make_pair(due, due));
  }
}

TEST_F(VirtualClockStepsTest, APostFromThePollerIsHandledAtTheInstantItWasPosted) {
  std::vector<std::pair<Ticks, Ticks>> handled;  // posted at, handled at
  HWND w = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_APP) handled.emplace_back(Ticks(m.WParam), ticks());
  });
  Poller poller([&](Ticks t) {
    if ((t - t0_) % 7 == 3) PostMessage(w, WM_APP, WPARAM(t), 0);
  });
  clock_->advance(100);
  poller.stop(*clock_);
  DeallocateHWnd(w);

  ASSERT_EQ(handled.size(), 14u);  // 3, 10, ..., 94
  for (size_t k = 0; k < handled.size(); ++k) {
    EXPECT_EQ(handled[k].first, t0_ + 3 + Ticks(7 * k));
    EXPECT_EQ(handled[k].second, handled[k].first);
  }
}

TEST_F(VirtualClockStepsTest, AThreadTheDriverWokeStepsOnAndItsPostIsHandledAtItsInstant) {
  // The driver's timer wakes a thread, which sleeps on (taking those steps itself while the
  // driver waits for it) and posts back: the driver handles the post before time moves on.
  HANDLE go = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::vector<std::pair<Ticks, Ticks>> handled;  // posted at, handled at
  HWND w = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_TIMER) SetEvent(go);
    if (m.Msg == WM_APP) handled.emplace_back(Ticks(m.WParam), ticks());
  });
  ASSERT_TRUE(SetTimer(w, 1, 10));
  std::atomic<bool> stop{false};
  std::thread worker = knownThread([&] {
    for (;;) {
      WaitForSingleObject(go, INFINITE);
      if (stop) return;
      Sleep(1);
      Sleep(2);
      PostMessage(w, WM_APP, WPARAM(ticks()), 0);
    }
  });
  clock_->advance(100);
  KillTimer(w, 1);
  stop = true;
  SetEvent(go);
  clock_->advance(10);  // the last wake's post, then the worker ends
  worker.join();
  DeallocateHWnd(w);
  CloseHandle(go);

  ASSERT_EQ(handled.size(), 10u);  // 13, 23, ..., 103 (the last one's timer is at 100)
  for (size_t k = 0; k < handled.size(); ++k) {
    EXPECT_EQ(handled[k].first, t0_ + 13 + Ticks(10 * k));
    EXPECT_EQ(handled[k].second, handled[k].first);
  }
}

TEST_F(VirtualClockStepsTest, WhatAThreadTheDriverWokeLeavesItRunsBeforeTimeMoves) {
  // The driver's one-shot timer wakes a thread that at once posts and sends to the driver: the
  // post is handled and the send answered at that instant (the send's own time-out is the next
  // deadline; time moving there first would fail it).
  HANDLE go = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::vector<std::pair<Ticks, Ticks>> handled;  // posted at, handled at
  HWND w = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_TIMER) {
      KillTimer(w, 1);
      SetEvent(go);
    }
    if (m.Msg == WM_APP) handled.emplace_back(Ticks(m.WParam), ticks());
    if (m.Msg == WM_APP + 1) m.Result = 7;
  });
  ASSERT_TRUE(SetTimer(w, 1, 10));
  std::atomic<DWORD_PTR> answer{0};
  std::atomic<Ticks> answeredAt{0};
  std::thread worker = knownThread([&] {
    WaitForSingleObject(go, INFINITE);
    PostMessage(w, WM_APP, WPARAM(ticks()), 0);
    DWORD_PTR r = 0;
    if (SendMessageTimeout(w, WM_APP + 1, 0, 0, SMTO_NORMAL, 1000, &r)) answer = r;
    answeredAt = ticks();
  });
  clock_->advance(2000);
  worker.join();
  DeallocateHWnd(w);
  CloseHandle(go);

  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0], std::make_pair(t0_ + 10, t0_ + 10));
  EXPECT_EQ(answer.load(), 7u);
  EXPECT_EQ(answeredAt.load(), t0_ + 10);
}

TEST_F(VirtualClockStepsTest, AQuitWaitingOnTheDriverStopsItsPumpsButNotTheAdvance) {
  // A quit request comes before due timers in a pump, so the timer stays due behind it.
  HWND w = AllocateHWnd([](TMessage&) {});
  ASSERT_TRUE(SetTimer(w, 1, 10));
  std::atomic<Ticks> lastPass{0};
  Poller poller([&](Ticks t) { lastPass = t; });
  PostQuitMessage(5);
  clock_->advance(50);
  EXPECT_EQ(ticks(), t0_ + 50);
  EXPECT_EQ(lastPass.load(), t0_ + 50);
  poller.stop(*clock_);
  KillTimer(w, 1);
  DeallocateHWnd(w);
  MSG m{};
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_EQ(m.wParam, WPARAM(5));
}

TEST_F(VirtualClockStepsTest, TimeStandsStillWhileAnotherThreadWorks) {
  HANDLE wake = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> stopWorker{false};
  std::atomic<int> works{0}, movedDuringWork{0};
  std::thread worker = knownThread([&] {
    for (;;) {
      WaitForSingleObject(wake, INFINITE);
      if (stopWorker) return;
      const Ticks before = ticks();
      // Work for a while in real time, longer than the poller's pass.
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
      while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
      if (ticks() != before) ++movedDuringWork;
      ++works;
    }
  });
  Poller poller([&](Ticks t) {
    if ((t - t0_) % 5 == 0) SetEvent(wake);
  });
  clock_->advance(100);
  EXPECT_EQ(works.load(), 21);  // 0, 5, ..., 100
  EXPECT_EQ(movedDuringWork.load(), 0);
  poller.stop(*clock_);
  stopWorker = true;
  SetEvent(wake);
  worker.join();
  CloseHandle(wake);
}

TEST_F(VirtualClockStepsTest, TheDriverCountsAsPumpingAtEveryInstantThePollerPassed) {
  // Six seconds of passes without a hand-over to the driver: a send that gives up on a thread
  // that has not pumped for five seconds still finds it answering, as at any step of its own.
  HWND w = AllocateHWnd([](TMessage& m) {
    if (m.Msg == WM_APP) m.Result = 42;
  });
  std::atomic<DWORD_PTR> answer{0};
  std::atomic<bool> sent{false};
  Poller poller([&](Ticks t) {
    if (t - t0_ != 6000) return;
    DWORD_PTR r = 0;
    if (SendMessageTimeout(w, WM_APP, 0, 0, SMTO_ABORTIFHUNG, 1000, &r)) answer = r;
    sent = true;
  });
  clock_->advance(7000);
  poller.stop(*clock_);
  DeallocateHWnd(w);
  EXPECT_TRUE(sent.load());
  EXPECT_EQ(answer.load(), 42u);
}

TEST_F(VirtualClockStepsTest, AdvanceToNextDeadlineStillTakesOneStepBesideAPoller) {
  std::atomic<Ticks> lastPass{0};
  Poller poller([&](Ticks t) { lastPass = t; });
  EXPECT_TRUE(clock_->advanceToNextDeadline());
  EXPECT_EQ(ticks(), t0_ + 1);
  EXPECT_EQ(lastPass.load(), t0_ + 1);
  EXPECT_TRUE(clock_->advanceToNextDeadline());
  EXPECT_EQ(ticks(), t0_ + 2);
  poller.stop(*clock_);
}

}  // namespace
