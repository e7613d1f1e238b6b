// The one-second timer of a request step, on the virtual clock.
#include "foundation/threads/time_out_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "plat/support/messaging.h"
#include "vcl/application.h"

namespace {

using Strings = std::vector<std::string>;

class TimeOutManagerTest : public msgtest::MessagingTest {
 protected:
  // Both the start time and the exception handler must be in place before a test starts a manager.
  // An exception that leaves a timer tick then lands in the same log as the ticks, where the
  // comparison sees it.
  void SetUp() override {
    MessagingTest::SetUp();
    t0 = plat::clock().ticks();
    Application->OnException = [this](TObject*, const Exception& e) {
      log.push_back("raised " + e.Message);
    };
  }
  void TearDown() override {
    vcl::resetApplication();
    MessagingTest::TearDown();
  }
  // The handlers capture the manager by reference, so it must live as long as they can fire.
  void wire(TTimeOutManager& m) {
    m.onTimer = [this, &m](TObject* s) {
      EXPECT_EQ(s, &m);
      log.push_back(at("tick " + std::to_string(m.getRemainingSeconds())));
    };
    m.onTimeOut = [this, &m](TObject* s) {
      EXPECT_NE(s, &m);  // the timer
      EXPECT_FALSE(m.isRunning());
      log.push_back(at("time-out"));
    };
  }
  std::string at(const std::string& what) const {
    return std::to_string(plat::clock().ticks() - t0) + " " + what;
  }
  plat::Ticks t0 = 0;
  Strings log;
};

TEST_F(TimeOutManagerTest, CountdownReportsTheRemainingSecondsThenTimesOut) {
  TTimeOutManager m(3, TIME_OUT_MODE_COUNTDOWN);
  wire(m);
  EXPECT_FALSE(m.isRunning());
  m.start();
  EXPECT_EQ(m.getRemainingSeconds(), 3);
  clock_->advance(6000);
  // The count drops before onTimer reports it, so a start at 3 logs 2, 1 and 0. The tick after 0,
  // at 4000, is the time-out, and the last two seconds of the advance add nothing.
  EXPECT_EQ(log, (Strings{"1000 tick 2", "2000 tick 1", "3000 tick 0", "4000 time-out"}));
}

TEST_F(TimeOutManagerTest, ExpireMakesTheNextTickTimeOutAndPlainTicksNeverDo) {
  TTimeOutManager countdown(10, TIME_OUT_MODE_COUNTDOWN);
  wire(countdown);
  countdown.start();
  clock_->advance(1000);
  // With 9 seconds left, the tick at 2000 becomes the time-out instead of reporting 8.
  countdown.expire();
  clock_->advance(3000);
  EXPECT_EQ(log, (Strings{"1000 tick 9", "2000 time-out"}));

  log.clear();
  // The clock already stands at 4000 here, so the base moves for the log to start at 1000 again.
  t0 = plat::clock().ticks();
  TTimeOutManager ticks(0, TIME_OUT_MODE_TICKS);
  wire(ticks);
  ticks.start();
  clock_->advance(3000);
  ticks.stop();
  clock_->advance(3000);
  EXPECT_EQ(log, (Strings{"1000 tick 0", "2000 tick 0", "3000 tick 0"}));
}

TEST_F(TimeOutManagerTest, RefusesWhatItCannotRun) {
  EXPECT_EQ(raisedMessage([] { TTimeOutManager m(-1, TIME_OUT_MODE_COUNTDOWN); }),
            "(TTimeOutManager.Create) Time-out seconds can not be negative.");
  TTimeOutManager noHandler(1, TIME_OUT_MODE_COUNTDOWN);
  EXPECT_EQ(raisedMessage([&] { noHandler.start(); }),
            "(TTimeOutManager.start) The OnTimerOut event handler is unassigned.");
  // The constructor and start() both accept the unknown mode 7. It is refused at the first tick,
  // and the exception reaches the application's handler.
  TTimeOutManager odd(1, 7);
  wire(odd);
  odd.start();
  clock_->advance(1000);
  EXPECT_EQ(log, (Strings{"raised (TTimeOutManager.doTimer) Unknown timer mode encountered."}));
}

TEST_F(TimeOutManagerTest, AHandlerMayFreeItsManager) {
  auto* m = new TTimeOutManager(0, TIME_OUT_MODE_TICKS);
  m->onTimeOut = [](TObject*) {};
  // Deleting the manager inside its own tick must also end its timer: three seconds pass, yet one
  // tick is logged.
  m->onTimer = [&](TObject*) {
    log.push_back("tick");
    delete m;
    m = nullptr;
  };
  m->start();
  clock_->advance(3000);
  EXPECT_EQ(log, (Strings{"tick"}));
  EXPECT_EQ(m, nullptr);
}

}  // namespace
