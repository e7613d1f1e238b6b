/*
 * Keeps a running rate that each call moves by one step, up under load and down otherwise, and
 * returns the result. The rate carries over between calls, so the outcome depends on how often
 * calcFDPS is called as well as on its arguments.
 */
#include "robot/drop_frames_decision_module.h"

#include "foundation/text/numbers_dates.h"
#include "plat/debug_output.h"
#include "rtl/exception.h"

TDropDramesDecisionModule::TDropDramesDecisionModule()
    : TDropDramesDecisionModule(80.0, 50.0, 1500.0, 1.0, 0.25) {}

TDropDramesDecisionModule::TDropDramesDecisionModule(double systemCpuThreshold,
                                                     double applicationCpuThreshold,
                                                     double timerDelayThresholdMs,
                                                     double increaseStep, double decreaseStep)
    : systemCpuThreshold_(systemCpuThreshold),
      applicationCpuThreshold_(applicationCpuThreshold),
      timerDelayThresholdMs_(timerDelayThresholdMs),
      increaseStep_(increaseStep),
      decreaseStep_(decreaseStep) {}

double TDropDramesDecisionModule::calcFDPS(int framesDropped, double applicationCpu,
                                           double systemCpu, TDateTime lastTimerEvent,
                                           TDateTime /*unused1*/, TDateTime /*unused2*/) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  if (lastTimerEvent <= 0)
    throw Exception(
        "(TDropDramesDecisionModule.calcFDPS) The time since the last Timer event can not be less "
        "than or equal to 0.");
  const double elapsedMs = double(diffMilliseconds(lastTimerEvent, Now()));
  const char* note;
  // The chain adds at most one step a call, however many conditions hold. With the defaults,
  // exactly 1500 ms is not late but 1501 is. One late call takes the rate from 0 to 1.0, and four
  // quiet calls bring it back to 0.
  if (elapsedMs > timerDelayThresholdMs_) {
    rate_ += increaseStep_;
    note = "TIMER EVENT DELAY: Increasing FDPS rate.";
  } else if (framesDropped > 0) {
    rate_ += increaseStep_;
    note = "NUM FRAMES DROPPED FROM RECEIVE BUFFER: Increasing FDPS rate.";
  } else if (systemCpu > systemCpuThreshold_) {
    rate_ += increaseStep_;
    note = "SYSTEM CPU UTILIZATION: Increasing FDPS rate.";
  } else if (applicationCpu > applicationCpuThreshold_) {
    rate_ += increaseStep_;
    note = "APPLICATIION UTILIZATION: Increasing FDPS rate.";
  } else {
    rate_ -= decreaseStep_;
    note = "Decreasing FDPS rate.";
  }
  OutputDebugString(note);
  // Without this floor, quiet calls would build up a negative rate, and later load would have to
  // work it off before any frame was dropped.
  if (rate_ < 0) rate_ = 0;
  return rate_;
}
