/*
 * These tests check time as the program sees it, through plat::clock(), Now(), GetTickCount64()
 * and Sleep(), while a virtual clock stands in for the real one. Time then moves in two ways: the
 * test calls advance() or advanceToNextDeadline(), or the test's own thread sleeps or waits and so
 * pushes the clock forward. Worker threads block until the clock reaches their deadline, so a
 * worker must be inside its Sleep() before time is moved. One last test runs the real clock.
 */
#include "plat/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/real_time.h"
#include "common/virtual_clock.h"
#include "common/virtual_time.h"
#include "plat/real_clock.h"
#include "rtl/datetime.h"

namespace {

class VirtualClockTest : public ::testing::Test {
 protected:
  // Waits (real time) until the worker's flag is set, or gives up.
  static bool eventually(const std::atomic<bool>& flag) {
    return hubtest::eventually([&] { return flag.load(); }, 2000);
  }

  // Each test gets its own virtual clock, made before the test body and gone after it.
  hubtest::VirtualTime clock_;
};

TEST_F(VirtualClockTest, StartsAtTheFixedDateAndMovesWithAdvance) {
  const plat::Ticks t0 = plat::clock().ticks();
  int y, m, d, h, n, s, ms;
  // 90061 ms is 90 s and 61 ms, so 10:00:00.000 becomes 10:01:30.061 below, and the tick counters
  // grow by the same amount.
  DecodeDateTime(Now(), y, m, d, h, n, s, ms);
  EXPECT_EQ((std::array{y, m, d, h, n, s, ms}), (std::array{2026, 1, 5, 10, 0, 0, 0}));
  clock_->advance(90061);  // 1 min 30.061 s
  EXPECT_EQ(plat::clock().ticks(), t0 + 90061);
  DecodeDateTime(Now(), y, m, d, h, n, s, ms);
  EXPECT_EQ((std::array{h, n, s, ms}), (std::array{10, 1, 30, 61}));
  EXPECT_EQ(GetTickCount64(), t0 + 90061);
}

// The clock is stopped one tick short of the deadline and then moved by that last tick: 9999 + 1 =
// 10000.
TEST_F(VirtualClockTest, WorkerSleepEndsExactlyAtItsDeadline) {
  std::atomic<bool> started{false}, woke{false};
  std::atomic<uint64_t> wokeAt{0};
  const plat::Ticks t0 = plat::clock().ticks();
  std::thread worker([&] {
    started = true;
    Sleep(10000);
    // Stored before `woke` is set, so once the test sees `woke` this value is there to read.
    wokeAt = GetTickCount64();
    woke = true;
  });
  ASSERT_TRUE(eventually(started));
  // `started` shows only that the thread runs, not that it sleeps. If time moved before Sleep()
  // was entered, the deadline would be counted from the later time.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it block
  clock_->advance(9999);
  // Gives a worker woken too early the real time to set `woke`, without which the next check could
  // pass by accident.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(woke);
  clock_->advance(1);
  EXPECT_TRUE(eventually(woke));
  EXPECT_EQ(wokeAt.load(), t0 + 10000);
  worker.join();
}

TEST_F(VirtualClockTest, DrivingThreadSleepMovesTimeWithoutRealWaiting) {
  const plat::Ticks t0 = plat::clock().ticks();
  auto real0 = std::chrono::steady_clock::now();
  // The sleeping thread is the one that drives the clock, so 30 virtual seconds pass at once; the
  // limit of 2 real seconds leaves room for a slow machine.
  Sleep(30000);
  EXPECT_EQ(plat::clock().ticks(), t0 + 30000);
  EXPECT_LT(std::chrono::steady_clock::now() - real0, std::chrono::seconds(2));
}

// The wait may run to t0 + 5000, but the worker's deadline at t0 + 500 comes first. The clock has
// to stop there and let the worker set `ready`, so the wait ends at 500 and not at 5000.
TEST_F(VirtualClockTest, DrivingWaitStepsThroughAWorkersDeadline) {
  std::mutex m;
  std::condition_variable_any cv;
  bool ready = false;
  std::atomic<bool> started{false};
  const plat::Ticks t0 = plat::clock().ticks();
  std::thread worker([&] {
    started = true;
    Sleep(500);
    {
      std::lock_guard lk(m);
      ready = true;
    }
    cv.notify_all();
  });
  ASSERT_TRUE(eventually(started));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::unique_lock lk(m);
  // The lock is held on entry and must be given up during the wait, since the worker needs the
  // same mutex to set `ready`.
  bool ok = plat::clock().waitUntil(lk, cv, t0 + 5000, [&] { return ready; });
  EXPECT_TRUE(ok);
  EXPECT_EQ(plat::clock().ticks(), t0 + 500);
  // Unlocked before the join: had the wait failed, the worker could still be waiting for this
  // mutex and the join would never end.
  lk.unlock();
  worker.join();
}

TEST_F(VirtualClockTest, DrivingWaitTimesOutAtItsOwnDeadline) {
  std::mutex m;
  std::condition_variable_any cv;
  const plat::Ticks t0 = plat::clock().ticks();
  std::unique_lock lk(m);
  EXPECT_FALSE(plat::clock().waitUntil(lk, cv, t0 + 10000, [] { return false; }));
  EXPECT_EQ(plat::clock().ticks(), t0 + 10000);
}

// Each call jumps to the nearest deadline: 100 first, then 100 + 200 = 300. With no waiter left
// the call returns false.
TEST_F(VirtualClockTest, AdvanceToNextDeadlineStopsAtEachWaiter) {
  std::atomic<int> stage{0};
  const plat::Ticks t0 = plat::clock().ticks();
  std::thread worker([&] {
    stage = 1;
    Sleep(100);
    stage = 2;
    Sleep(200);
    stage = 3;
  });
  while (stage < 1) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(clock_->advanceToNextDeadline());
  EXPECT_EQ(plat::clock().ticks(), t0 + 100);
  EXPECT_EQ(stage.load(), 2);  // the woken worker settled into its next sleep before return
  EXPECT_TRUE(clock_->advanceToNextDeadline());
  EXPECT_EQ(plat::clock().ticks(), t0 + 300);
  // The join comes before the check because the worker sets stage 3 only after its second sleep
  // has ended.
  worker.join();
  EXPECT_EQ(stage.load(), 3);
  EXPECT_FALSE(clock_->advanceToNextDeadline());
}

TEST(RealClock, WaitTimesOutAndNowIsCurrent) {
  plat::RealClock c;
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lk(m);
  auto t0 = c.ticks();
  EXPECT_FALSE(c.waitUntil(lk, cv, t0 + 30, [] { return false; }));
  EXPECT_GE(c.ticks(), t0 + 30);
  // The condition already holds, so the wait returns at once although its deadline is 100 s away.
  EXPECT_TRUE(c.waitUntil(lk, cv, t0 + 100000, [] { return true; }));
  // Times are counted in days, so 1/86400 is one second.
  EXPECT_NEAR(c.now(), Now(), 1.0 / 86400.0);  // same second
}

}  // namespace
