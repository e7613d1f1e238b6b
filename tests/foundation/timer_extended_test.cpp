/*
 * Runs a countdown timer on a virtual clock, so time passes when a test advances it and every
 * event falls on an exact millisecond. A tick calls OnTimer first, then the completion check; a
 * failed check takes one from the count, or ends the countdown as timed out once the count is 0,
 * and a successful check ends it as completed. The fixture's handlers write these steps to one
 * shared log, while exceptions that reach the application go to a second list and debug lines to a
 * capturing sink. Handlers must be wired before startTimer(), which refuses a timer without
 * OnTimer.
 */
#include "foundation/threads/timer_extended.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "plat/debug_output.h"
#include "plat/support/messaging.h"
#include "rtl/exception.h"
#include "vcl/application.h"

namespace {

const char* const kIntervalZero =
    "(TTimerExtended.startTimer) The timer is not configured properly because the timer interval "
    "is 0.";
const char* const kNoOnTimer =
    "(TTimerExtended.startTimer) The timer is not configured properly because the OnTimer event "
    "handler is unassigned.";
const char* const kNoSeconds =
    "(TframeTimerCountdown.startTimer) The time-out seconds can not be less than 1.";
const char* const kNoCheck =
    "(TTimerExtended.OnTimerExtended) Timer activated without a valid completion check event "
    "handler.";
// This is only the start of the debug line; the tests append the component name that SetUp() gives
// the timer.
const char* const kTickFailed = "Exception in TTimerExtended.Timer() for component named: ";

// A countdown timer on the virtual clock. Every event is logged with its time since the start;
// exceptions that reach the application are collected.
class TimerExtendedTest : public msgtest::MessagingTest {
 protected:
  // The previous debug sink is kept so that TearDown() can put it back, as the sink is set for the
  // whole process and not for one test.
  void SetUp() override {
    MessagingTest::SetUp();
    t0_ = plat::clock().ticks();
    sink_ = std::make_shared<plat::CapturingDebugSink>();
    previousSink_ = plat::setDebugSink(sink_);
    Application->OnException = [this](TObject* s, const Exception& e) {
      EXPECT_EQ(s, timer);
      errors.push_back(e.Message);
    };
    timer = new TTimerExtended(nullptr);
    timer->SetName("timCountdown");
  }
  void TearDown() override {
    // A test whose handler frees the timer leaves the pointer null, which keeps this from freeing
    // it twice.
    if (timer) timer->Free();
    vcl::resetApplication();
    plat::setDebugSink(previousSink_);
    MessagingTest::TearDown();
  }

  std::string at(const std::string& what) const {
    return std::to_string(plat::clock().ticks() - t0_) + " " + what;
  }
  // OnTimer, a check that answers true from tick `succeedOn` on (0: never), and the completion.
  void wire(int succeedOn = 0) {
    timer->OnTimer = [this](TObject* s) {
      EXPECT_EQ(s, timer);
      ++ticks;
      log.push_back(at("tick"));
    };
    // OnTimer has already raised the tick number when the check runs, so with succeedOn 3 the
    // third tick is the first to answer true. The logged count is the one before this tick takes
    // anything from it.
    timer->CountdownCompletionCheck = [this, succeedOn](TObject* s) {
      EXPECT_EQ(s, timer);
      log.push_back(at("check " + std::to_string(timer->countdown())));
      return succeedOn > 0 && ticks >= succeedOn;
    };
    timer->OnTimerCompleted = [this](TObject* s, bool timedOut) {
      EXPECT_EQ(s, timer);
      EXPECT_FALSE(timer->Enabled());  // stopped before the report
      log.push_back(at(timedOut ? "timed out" : "completed"));
    };
  }
  // Returns the message of a refused start, or an empty string when the timer started. The class
  // is compared as well, so a derived exception with the same text would fail the test.
  std::string raised(int32_t seconds) {
    try {
      timer->startTimer(seconds);
    } catch (const Exception& e) {
      EXPECT_EQ(e.ClassName(), "Exception");
      return e.Message;
    }
    return "";
  }

  using Lines = std::vector<std::string>;
  TTimerExtended* timer = nullptr;
  int ticks = 0;
  Lines log;
  Lines errors;
  std::shared_ptr<plat::CapturingDebugSink> sink_;
  plat::Ticks t0_ = 0;

 private:
  std::shared_ptr<plat::DebugSink> previousSink_;
};

TEST_F(TimerExtendedTest, ACountOfThreeEndsOnTheFourthFailedTick) {
  wire();
  timer->startTimer(3);
  EXPECT_EQ(timer->countdown(), 3);
  clock_->advance(10000);
  // A count of 3 gives four ticks: the checks see 3, 2, 1 and 0, and the failure at 0 is the
  // time-out. The clock runs on to 10000 to show that nothing follows.
  EXPECT_EQ(log, (Lines{"1000 tick", "1000 check 3", "2000 tick", "2000 check 2", "3000 tick",
                        "3000 check 1", "4000 tick", "4000 check 0", "4000 timed out"}));
  EXPECT_FALSE(timer->Enabled());
  EXPECT_FALSE(timer->Running());
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(sink_->lines().empty());
}

TEST_F(TimerExtendedTest, TheCountIsInTicksOfTheInterval) {
  struct Case {
    int32_t seconds;
    UINT interval;
    int endTicks;
    const char* end;
  };
  // A start value of n allows n + 1 ticks whatever the interval. With 3 and 250 ms the fourth tick
  // ends it at 4 x 250 = 1000, so the "seconds" are real seconds only at an interval of 1000.
  const Case cases[] = {
      {1, 1000, 2, "2000 timed out"},
      {3, 250, 4, "1000 timed out"},
      {10, 100, 11, "1100 timed out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " ticks of " << c.interval << " ms");
    timer->Free();
    timer = new TTimerExtended(nullptr);
    ticks = 0;
    log.clear();
    // Ticks must be counted from the start of the timer, not from round values of the clock.
    clock_->advance(7);  // an odd start time
    wire();
    timer->SetInterval(c.interval);
    timer->startTimer(c.seconds);
    // The clock has not moved since startTimer(), so this is also the moment of the start.
    t0_ = plat::clock().ticks();
    // Five intervals more than needed would reveal a tick after the end.
    clock_->advance(c.interval * (c.endTicks + 5));
    EXPECT_EQ(ticks, c.endTicks);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), c.end);
  }
}

TEST_F(TimerExtendedTest, ZeroOrNegativeSecondsTakeTheTimeoutSeconds) {
  struct Case {
    int32_t seconds;
    int32_t timeoutSeconds;
    int32_t count;  // 0: raises
  };
  // An argument below 1 is replaced by timeoutSeconds, as in 0 with 5, which counts from 5. An
  // argument of 1 or more is used as it is, so 4 with 0 works, while 0 with -3 leaves nothing
  // usable and raises.
  const Case cases[] = {
      {0, 5, 5}, {-2, 5, 5}, {2, 5, 2}, {0, 0, 0}, {-1, 0, 0}, {0, -3, 0}, {4, 0, 4},
  };
  wire();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " with timeoutSeconds " << c.timeoutSeconds);
    timer->stopTimer();
    timer->setTimeoutSeconds(c.timeoutSeconds);
    if (c.count == 0) {
      EXPECT_EQ(raised(c.seconds), kNoSeconds);
      EXPECT_FALSE(timer->Enabled());
      continue;
    }
    EXPECT_EQ(raised(c.seconds), "");
    EXPECT_EQ(timer->countdown(), c.count);
    ticks = 0;
    // Three seconds beyond the count cover the extra tick and leave room to notice a surplus one:
    // a count of 5 runs for 8 seconds and must tick 6 times.
    clock_->advance(1000 * (c.count + 3));
    EXPECT_EQ(ticks, c.count + 1);
  }
  // The last case started with 4 and this is still 0, so an explicit argument is not written back
  // to the property.
  EXPECT_EQ(timer->timeoutSeconds(), 0);
}

TEST_F(TimerExtendedTest, StartRefusesATimerThatCannotTick) {
  timer->SetInterval(0);
  EXPECT_EQ(raised(3), kIntervalZero);  // checked before the handler
  timer->SetInterval(500);
  EXPECT_EQ(raised(3), kNoOnTimer);
  timer->OnTimer = [](TObject*) {};
  // Interval and handler are valid by now, so the seconds are the last thing left to refuse. The
  // order of the three checks decides which message a timer with several faults gives.
  EXPECT_EQ(raised(0), kNoSeconds);
  EXPECT_FALSE(timer->Enabled());
  // No completion check is assigned here, and the start still succeeds; its absence shows at the
  // first tick.
  EXPECT_EQ(raised(1), "");
  EXPECT_TRUE(timer->Running());
}

// Wiring the handlers alone must not set the timer going.
TEST_F(TimerExtendedTest, IsMadeStoppedAndRunsOnlyAfterStart) {
  wire();
  EXPECT_FALSE(timer->Enabled());
  clock_->advance(5000);
  EXPECT_TRUE(log.empty());
}

TEST_F(TimerExtendedTest, ACheckThatSucceedsEndsWithoutTimeout) {
  struct Case {
    int succeedOn;
    Lines expected;
  };
  const Case cases[] = {
      {1, {"1000 tick", "1000 check 3", "1000 completed"}},
      {3,
       {"1000 tick", "1000 check 3", "2000 tick", "2000 check 2", "3000 tick", "3000 check 1",
        "3000 completed"}},
      {4,  // success on the last tick wins over the time-out
       {"1000 tick", "1000 check 3", "2000 tick", "2000 check 2", "3000 tick", "3000 check 1",
        "4000 tick", "4000 check 0", "4000 completed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "succeeds on tick " << c.succeedOn);
    // The check made by wire() compares this number with succeedOn, so a value left from the case
    // before would make it succeed too early.
    ticks = 0;
    log.clear();
    t0_ = plat::clock().ticks();
    wire(c.succeedOn);
    timer->startTimer(3);
    clock_->advance(8000);
    EXPECT_EQ(log, c.expected);
    // Only failed ticks lower the count. Success on tick 3 follows two failures, which took it
    // from 3 to 1, and 4 - 3 = 1.
    EXPECT_EQ(timer->countdown(), 4 - c.succeedOn);  // the successful tick consumes nothing
  }
}

TEST_F(TimerExtendedTest, ATickWithoutCompletionCheckStopsAndRaises) {
  wire();
  timer->CountdownCompletionCheck = nullptr;
  timer->startTimer(3);
  clock_->advance(5000);
  EXPECT_EQ(log, Lines{"1000 tick"});  // OnTimer still ran first
  EXPECT_EQ(errors, Lines{kNoCheck});
  EXPECT_EQ(sink_->lines(), Lines{std::string(kTickFailed) + "timCountdown"});
  EXPECT_FALSE(timer->Enabled());
  // The tick raised before it could take anything from the count.
  EXPECT_EQ(timer->countdown(), 3);
}

TEST_F(TimerExtendedTest, ExceptionsOfTheCountdownStepsAreLoggedWithTheName) {
  wire();
  // With a count of 1 the time-out comes on the second tick, at 2000. The timer is stopped before
  // this handler runs, so the exception is reported once and the third second brings no further
  // tick.
  timer->OnTimerCompleted = [](TObject*, bool) { throw EConvertError("(TTest.completed) bad"); };
  timer->startTimer(1);
  clock_->advance(3000);
  EXPECT_EQ(errors, Lines{"(TTest.completed) bad"});
  EXPECT_EQ(sink_->lines(), Lines{std::string(kTickFailed) + "timCountdown"});
  EXPECT_FALSE(timer->Enabled());

  // One from the check itself: the timer keeps running, as the check may succeed next time.
  errors.clear();
  sink_->clear();
  int checks = 0;
  timer->CountdownCompletionCheck = [&checks](TObject*) -> bool {
    // The clock stands at 3000 when this countdown starts. The tick at 4000 throws here and the
    // one at 5000 succeeds, hence "5000 c". Neither takes from the count, which stays at 5.
    if (++checks == 1) throw EConvertError("(TTest.check) bad");
    return true;
  };
  timer->OnTimerCompleted = [this](TObject*, bool timedOut) {
    log.push_back(at(timedOut ? "t" : "c"));
  };
  log.clear();
  timer->startTimer(5);
  clock_->advance(2000);
  EXPECT_EQ(errors, Lines{"(TTest.check) bad"});
  EXPECT_EQ(sink_->lines(), Lines{std::string(kTickFailed) + "timCountdown"});
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "5000 c");
  EXPECT_EQ(timer->countdown(), 5);
}

TEST_F(TimerExtendedTest, AnExceptionOfOnTimerSkipsTheCountdownUnlogged) {
  wire();
  timer->OnTimer = [](TObject*) { throw EConvertError("(TTest.tick) bad"); };
  timer->startTimer(2);
  clock_->advance(5000);
  // Each of the five ticks throws in OnTimer and the timer goes on. The count stays at 2 because
  // the steps after OnTimer are never reached, so such a timer does not time out.
  EXPECT_EQ(errors.size(), 5u);
  EXPECT_TRUE(log.empty());  // no check ran
  EXPECT_TRUE(sink_->lines().empty());
  EXPECT_EQ(timer->countdown(), 2);
  EXPECT_TRUE(timer->Running());
}

TEST_F(TimerExtendedTest, StopHaltsAndARestartCountsAgainFromNow) {
  wire();
  timer->startTimer(3);
  clock_->advance(2500);  // two ticks
  EXPECT_EQ(timer->countdown(), 1);
  timer->stopTimer();
  clock_->advance(5000);
  EXPECT_EQ(ticks, 2);

  log.clear();
  timer->startTimer(2);  // at 7500
  clock_->advance(400);
  timer->startTimer(2);  // a running timer restarts its interval too
  // The restart falls at 7900, so the first tick comes at 8900. Had the first start kept its
  // interval, a tick would have appeared at 8500.
  clock_->advance(10000);
  EXPECT_EQ(log, (Lines{"8900 tick", "8900 check 2", "9900 tick", "9900 check 1", "10900 tick",
                        "10900 check 0", "10900 timed out"}));
}

TEST_F(TimerExtendedTest, AnOnTimerThatStopsTheTimerEndsTheTick) {
  wire();
  timer->OnTimer = [this](TObject*) {
    log.push_back(at("tick"));
    // After OnTimer returns, the tick has to notice that the timer is stopped. Otherwise the check
    // would still run and lower the count, which must stay at 1.
    timer->stopTimer();
  };
  timer->startTimer(1);
  clock_->advance(5000);
  EXPECT_EQ(log, Lines{"1000 tick"});  // no check, no completion
  EXPECT_EQ(timer->countdown(), 1);
}

TEST_F(TimerExtendedTest, HandlersMayFreeTheTimer) {
  enum Where { inOnTimer, inCheck, inCompleted };
  for (Where where : {inOnTimer, inCheck, inCompleted}) {
    SCOPED_TRACE(testing::Message() << "frees in handler " << where);
    // Each round ends with the timer freed, so every round after the first needs a new one.
    if (!timer) timer = new TTimerExtended(nullptr);
    ticks = 0;
    log.clear();
    wire();
    // The pointer is cleared before Free(), and nothing captured is read afterwards, because the
    // handler that is running belongs to the timer and may go with it. A tick that touched the
    // timer after any of its three handlers would use freed memory.
    auto freeIt = [this] {
      TTimerExtended* t = timer;
      timer = nullptr;
      t->Free();
    };
    if (where == inOnTimer) timer->OnTimer = [freeIt](TObject*) { freeIt(); };
    if (where == inCheck)
      timer->CountdownCompletionCheck = [freeIt](TObject*) {
        freeIt();
        return false;
      };
    if (where == inCompleted) timer->OnTimerCompleted = [freeIt](TObject*, bool) { freeIt(); };
    timer->startTimer(1);
    clock_->advance(5000);
    EXPECT_EQ(timer, nullptr);
    EXPECT_TRUE(errors.empty());
  }
}

}  // namespace
