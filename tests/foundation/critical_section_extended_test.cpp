// The named critical sections: the held-too-long report on the virtual clock and the traces of
// every acquire and release.
#include "foundation/threads/critical_section_extended.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/real_time.h"
#include "plat/clock.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "plat/support/messaging.h"
#include "rtl/sysutils.h"

namespace {

// Runs the named critical sections on a virtual clock and checks what they write to the debug
// output. SetUp swaps in a capturing sink and TearDown puts the earlier one back; in between, a
// test acquires, moves clock_ forward by hand, releases and compares the captured lines. The first
// tests cover the held-too-long report, filtered out of the sink by heldTooLong(), and the last
// one compares the whole trace of the second class. Hold times come from the clock, so they are
// exact and need no real waiting.
class CriticalSectionExtendedTest : public msgtest::MessagingTest {
 protected:
  void SetUp() override {
    msgtest::MessagingTest::SetUp();
    previous_ = plat::setDebugSink(sink_);
  }
  void TearDown() override {
    // The sink is process-wide state: without this, later tests would go on writing into this
    // fixture's capture. It is undone before the base fixture, in the reverse order of SetUp.
    plat::setDebugSink(previous_);
    msgtest::MessagingTest::TearDown();
  }
  // Picks the reports by their wording, so other debug lines caught by the same sink do not
  // disturb the counts.
  std::vector<std::string> heldTooLong() const {
    std::vector<std::string> out;
    for (const auto& line : sink_->lines())
      if (line.find("held too long") != std::string::npos) out.push_back(line);
    return out;
  }
  std::shared_ptr<plat::CapturingDebugSink> sink_ = std::make_shared<plat::CapturingDebugSink>();
  std::shared_ptr<plat::DebugSink> previous_;
};

TEST_F(CriticalSectionExtendedTest, TimeOutExceptionCarriesNameTimeOutAndTheDesignedText) {
  ECriticalSectionTimeOut e("x", 100);
  EXPECT_EQ(e.Message,
            "Critical section held too long by (x).  Time-out value in milliseconds: 100");
  EXPECT_EQ(e.Name, "x");
  EXPECT_EQ(e.TimeOut, 100);
  EXPECT_EQ(e.ClassName(), "ECriticalSectionTimeOut");
  EXPECT_TRUE(e.InheritsFromName("Exception"));
  // The clone has to keep its derived type when raised; a copy cut down to Exception would not
  // match here.
  EXPECT_THROW(e.Clone()->Raise(), ECriticalSectionTimeOut);
}

TEST_F(CriticalSectionExtendedTest, ReportsOnlyHoldsLongerThanTheTimeOut) {
  struct Case {
    int32_t timeOut;
    DWORD holdMs;
    bool reported;
  };
  // The limit is strict: with a time-out of 100, a hold of 100 ms passes and 101 ms is reported. A
  // time-out of 0 switches the report off, even for 5000 ms.
  const Case cases[] = {{100, 150, true}, {100, 101, true}, {100, 100, false},
                        {100, 0, false},  {0, 5000, false}, {1, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.timeOut << " ms, held " << c.holdMs << " ms");
    // All cases share one sink, so the lines of the previous case must go before the exact
    // comparison.
    sink_->clear();
    TCriticalSectionExtended cs("x", c.timeOut);
    cs.Acquire();
    clock_->advance(c.holdMs);
    cs.Release();
    std::vector<std::string> expected;
    if (c.reported)
      expected.push_back(
          "Critical section held too long by (x).  Time-out value in milliseconds: " +
          IntToStr(c.timeOut));
    EXPECT_EQ(heldTooLong(), expected);
    // The exception is reported, never raised: the section is free again.
    EXPECT_TRUE(cs.TryEnter());
    cs.Release();
  }
}

TEST_F(CriticalSectionExtendedTest, NestedHoldIsReportedOnceAtTheOutermostRelease) {
  TCriticalSectionExtended cs("x", 100);
  cs.Enter();
  // Neither 60 nor 90 ms exceeds the time-out alone, only their sum of 150. At the inner Leave all
  // 150 ms have passed, yet nothing is reported because the count only drops from 2 to 1.
  clock_->advance(60);
  cs.Enter();
  EXPECT_EQ(cs.acquisitionCount(), 2);
  clock_->advance(90);
  cs.Leave();
  EXPECT_TRUE(heldTooLong().empty());
  EXPECT_EQ(cs.acquisitionCount(), 1);
  cs.Leave();
  EXPECT_EQ(heldTooLong().size(), 1u);
  EXPECT_EQ(cs.acquisitionCount(), 0);
  EXPECT_EQ(cs.tickCountSetFree() - cs.tickCountAcquiredFromFree(), 150u);
}

TEST_F(CriticalSectionExtendedTest, EachHoldIsTimedOnItsOwn) {
  TCriticalSectionExtended cs("x", 100);
  // Three holds of 80 ms add up to 240. If a release did not end the measurement, the second one
  // would already see 160 ms and report.
  for (DWORD hold : {80u, 80u, 80u}) {
    cs.Acquire();
    clock_->advance(hold);
    cs.Release();
  }
  EXPECT_TRUE(heldTooLong().empty());
}

// A thread that waited for the section is timed from when it got it, not from the previous
// holder's acquisition.
TEST_F(CriticalSectionExtendedTest, WaitingForAnotherHolderDoesNotCountAsHolding) {
  TCriticalSectionExtended cs("x", 100);
  std::atomic<bool> aboutToAcquire{false};
  std::atomic<bool> done{false};
  cs.Acquire();
  std::thread waiter([&] {
    aboutToAcquire = true;
    cs.Acquire();
    cs.Release();
    done = true;
  });
  ASSERT_TRUE(hubtest::eventually([&] { return aboutToAcquire.load(); }));
  // The flag is set before the waiter calls Acquire, so it cannot prove that the thread is
  // blocked. The pause makes that likely; if the thread is slower, the test still passes but
  // exercises less.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it block on the section
  clock_->advance(150);
  cs.Release();
  ASSERT_TRUE(hubtest::eventually([&] { return done.load(); }));
  waiter.join();
  // The waiter gets the section after the clock has moved and releases it with no further advance,
  // so its own hold is 0 ms.
  EXPECT_EQ(heldTooLong().size(), 1u);  // the main thread's hold only
  EXPECT_EQ(cs.acquisitionCount(), 0);
}

TEST_F(CriticalSectionExtendedTest, ReleaseByAThreadThatDoesNotHoldItChangesNothing) {
  TCriticalSectionExtended cs("x", 100);
  cs.Acquire();
  clock_->advance(150);
  // 150 ms have already passed, so a foreign Release that was let through would show up both as a
  // report and as a lower count. The report comes only with the owner's Release below.
  std::thread other([&] { cs.Release(); });
  other.join();
  EXPECT_TRUE(heldTooLong().empty());
  EXPECT_EQ(cs.acquisitionCount(), 1);
  EXPECT_EQ(cs.OwningThread(), GetCurrentThreadId());
  cs.Release();
  EXPECT_EQ(heldTooLong().size(), 1u);
}

// --- TCriticalSectionExtended2

std::string traceLine(const std::string& time, const std::string& what, const std::string& name,
                      int count) {
  return "[" + time + "] " + Format(what, {unsigned(GetCurrentThreadId()), name, count});
}

// These four texts are compared as whole lines, spelling and double spaces included, so a change
// in the class's wording must be repeated here.
const char* const kAttempting =
    "<TCriticalSectionExtended2.Acquire> Thread ID(%x) is ATTEMPTING to acquire the critical "
    "section named(%s).  Lock count: %d.";
const char* const kAcquired =
    "<TCriticalSectionExtended2.Acquire> Thread ID(%x) is ACQUIRED the critical section named(%s). "
    " "
    "Lock count: %d.";
const char* const kReleasing =
    "<TCriticalSectionExtended2.Relese> Thread ID(%x) is RELEASING the critical section named(%s). "
    " "
    "Lock count: %d.";
const char* const kReleased =
    "<TCriticalSectionExtended2.Release> Thread ID(%x) HAS RELEASED the critical section "
    "named(%s).  "
    "Lock count: %d.";

TEST_F(CriticalSectionExtendedTest, Extended2TracesEveryAcquireAndRelease) {
  TCriticalSectionExtended2 cs("cs");
  cs.Acquire();
  clock_->advance(1234);
  cs.Acquire();
  cs.Release();
  // The name is read when a line is traced: renaming between the two releases changes only the
  // last two expected lines.
  cs.setName("renamed");
  cs.Release();
  const std::string t0 = "10:00:00:000", t1 = "10:00:01:234";
  // The first line of a pair shows the count before the step and the second the count after it: 0
  // to 1, 1 to 2, then 2 to 1 and 1 to 0.
  const std::vector<std::string> expected = {
      traceLine(t0, kAttempting, "cs", 0),     traceLine(t0, kAcquired, "cs", 1),
      traceLine(t1, kAttempting, "cs", 1),     traceLine(t1, kAcquired, "cs", 2),
      traceLine(t1, kReleasing, "cs", 2),      traceLine(t1, kReleased, "cs", 1),
      traceLine(t1, kReleasing, "renamed", 1), traceLine(t1, kReleased, "renamed", 0),
  };
  EXPECT_EQ(sink_->lines(), expected);
  EXPECT_EQ(cs.acquisitionCount(), 0);
  EXPECT_EQ(cs.name(), "renamed");
  EXPECT_EQ(cs.tickCountSetFree() - cs.tickCountAcquiredFromFree(), 1234u);
}

}  // namespace
