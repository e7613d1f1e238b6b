#pragma once
// TDropDramesDecisionModule: the frame-drop ("FDPS") decision of the video path: about once a
// second it raises the voluntary drop rate by one step when the statistics timer ran late, frames
// were dropped from the receive buffer, or the system's or the program's CPU use is above its
// threshold (the first that holds wins; every comparison is strict), and lowers it by a smaller
// step otherwise; the rate never goes below 0. Each decision's note goes to the debug output.
//
// Threads: one thread (the video frame's, the GUI thread); a checker holds it to the thread that
// makes it.
// Never: it drops nothing itself: its caller reads the rate.
#include <string>

#include "plat/thread_checker.h"
#include "rtl/datetime.h"

class TDropDramesDecisionModule {
 public:
  // Thresholds: system CPU 80 %, the program's CPU 50 %, timer delay 1500 ms; steps: up 1.0,
  // down 0.25.
  TDropDramesDecisionModule();
  TDropDramesDecisionModule(double systemCpuThreshold, double applicationCpuThreshold,
                            double timerDelayThresholdMs, double increaseStep,
                            double decreaseStep);

  // The new rate. lastTimerEvent not after time 0 raises "(TDropDramesDecisionModule.calcFDPS)
  // The time since the last Timer event can not be less than or equal to 0."; the elapsed time
  // runs from it to now on the system's clock. The two further times are not used.
  double calcFDPS(int framesDropped, double applicationCpu, double systemCpu,
                  TDateTime lastTimerEvent, TDateTime unused1 = 0, TDateTime unused2 = 0);
  double voluntaryDropRate() const { return rate_; }

 private:
  plat::ThreadChecker thread_;
  double rate_ = 0;
  const double systemCpuThreshold_;
  const double applicationCpuThreshold_;
  const double timerDelayThresholdMs_;
  const double increaseStep_;
  const double decreaseStep_;
};
