#pragma once
// TTimeOutManager: the one-second timer of a request step. In countdown mode (0) it counts the
// remaining seconds down once a second and reports the time-out on the tick after they reach 0;
// in plain mode (1) it only ticks. The remaining seconds live in the timer's tag.
//
// GUI thread only: it ticks on the thread that made it. It never calls its owner after it is
// freed, and a handler may free it during its own tick.
#include <cstdint>
#include <functional>

#include "rtl/object.h"

class TTimer;

inline constexpr int32_t TIME_OUT_MODE_COUNTDOWN = 0;
inline constexpr int32_t TIME_OUT_MODE_TICKS = 1;

using TTimeOutManagerEvent = std::function<void(TObject* Sender)>;

class TTimeOutManager : public TObject {
 public:
  RTL_CLASS_NAME(TTimeOutManager, TObject)
  // The timer is made disabled with a 1000 ms interval. Negative seconds raise.
  TTimeOutManager(int32_t timeOutSeconds, int32_t mode);
  ~TTimeOutManager() override;
  TTimeOutManager(const TTimeOutManager&) = delete;
  TTimeOutManager& operator=(const TTimeOutManager&) = delete;

  // Sender: the timer.
  TTimeOutManagerEvent onTimeOut;
  // Sender: this manager.
  TTimeOutManagerEvent onTimer;

  // Requires onTimeOut; remaining := the time-out seconds, then the timer runs.
  void start();
  void stop();
  // Remaining := 0: the next countdown tick times out.
  void expire();
  int32_t getRemainingSeconds() const;
  int32_t getTimeOutSeconds() const { return timeOutSeconds_; }
  int32_t getMode() const { return mode_; }
  // The timer is enabled with a non-zero interval.
  bool isRunning() const;

  // One tick, as the timer runs it.
  void doTimer(TObject* Sender);

 private:
  TTimer* timer_ = nullptr;
  int32_t timeOutSeconds_;
  int32_t mode_;
};
