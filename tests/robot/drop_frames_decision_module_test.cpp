// The video path's frame-drop decision: the designed sequence from rate 0, the strict thresholds
// (1500 ms against 1501 ms, 80 % of system CPU), the order of the causes and their notes. The
// elapsed time runs on the virtual clock.
#include "robot/drop_frames_decision_module.h"

#include <gtest/gtest.h>

#include "common/debug_capture.h"
#include "common/raised.h"
#include "common/virtual_time.h"

namespace {

class DropFramesDecision : public ::testing::Test {
 protected:
  // A statistics timer event `ms` ago.
  TDateTime timerEventAgo(plat::Ticks ms) {
    const TDateTime at = Now();
    time_->advance(ms);
    return at;
  }
  hubtest::VirtualTime time_;
};

TEST_F(DropFramesDecision, RisesOnDropsAndFallsBackToZero) {
  TDropDramesDecisionModule module;
  EXPECT_EQ(module.calcFDPS(0, 10, 10, timerEventAgo(1000)), 0.0);  // never below 0
  EXPECT_EQ(module.calcFDPS(3, 10, 10, timerEventAgo(1000)), 1.0);
  const double expected[] = {0.75, 0.5, 0.25, 0.0};
  for (double rate : expected) EXPECT_EQ(module.calcFDPS(0, 10, 10, timerEventAgo(1000)), rate);
  EXPECT_EQ(module.voluntaryDropRate(), 0.0);
}

TEST_F(DropFramesDecision, EachCauseIsStrictAndTheFirstThatHoldsIsNoted) {
  struct Case {
    const char* what;
    int dropped;
    double appCpu, systemCpu;
    plat::Ticks elapsed;
    double rate;
    const char* note;
  };
  const Case cases[] = {
      {"1500 ms", 0, 10, 10, 1500, 0.0, "Decreasing FDPS rate."},
      {"1501 ms", 0, 10, 10, 1501, 1.0, "TIMER EVENT DELAY: Increasing FDPS rate."},
      {"late and dropping", 2, 90, 90, 1501, 1.0, "TIMER EVENT DELAY: Increasing FDPS rate."},
      {"dropping", 1, 90, 90, 10, 1.0,
       "NUM FRAMES DROPPED FROM RECEIVE BUFFER: Increasing FDPS rate."},
      {"system 80", 0, 10, 80, 10, 0.0, "Decreasing FDPS rate."},
      {"system 80.5", 0, 90, 80.5, 10, 1.0, "SYSTEM CPU UTILIZATION: Increasing FDPS rate."},
      {"program 50", 0, 50, 10, 10, 0.0, "Decreasing FDPS rate."},
      {"program 51", 0, 51, 10, 10, 1.0, "APPLICATIION UTILIZATION: Increasing FDPS rate."},
  };
  for (const Case& c : cases) {
    TDropDramesDecisionModule module;
    const TDateTime last = timerEventAgo(c.elapsed);
    hubtest::DebugCapture debug;
    EXPECT_EQ(module.calcFDPS(c.dropped, c.appCpu, c.systemCpu, last), c.rate) << c.what;
    ASSERT_EQ(debug.lines().size(), 1u) << c.what;
    EXPECT_NE(debug.lines()[0].find(c.note), std::string::npos) << c.what << ": " << debug.lines()[0];
  }
}

TEST_F(DropFramesDecision, OwnStepsAndThresholdsAndNoTimerEvent) {
  TDropDramesDecisionModule module(90, 60, 500, 2.0, 0.5);
  EXPECT_EQ(module.calcFDPS(0, 10, 85, timerEventAgo(501)), 2.0);
  EXPECT_EQ(module.calcFDPS(0, 55, 85, timerEventAgo(100)), 1.5);
  EXPECT_EQ(raisedMessage([&] { module.calcFDPS(0, 0, 0, 0); }),
            "(TDropDramesDecisionModule.calcFDPS) The time since the last Timer event can not be "
            "less than or equal to 0.");
}

}  // namespace
