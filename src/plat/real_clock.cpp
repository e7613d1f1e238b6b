/*
 * Reads the system and steady clocks, and blocks a thread on a condition variable until its
 * predicate holds or a steady-clock deadline passes. While it sleeps, the thread's activity record
 * shows it as blocked; that record is changed under the activity mutex.
 */
#include "plat/real_clock.h"

#include <chrono>
#include <ctime>

#include "plat/detail/activity.h"
#include "plat/detail/kernel.h"

namespace plat {

namespace {
constexpr double kUnixEpochDateTime = 25569.0;  // 1970-01-01 as TDateTime
}  // namespace

TDateTime RealClock::now() {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  time_t secs = time_t(ms / 1000);
  struct tm local {};
  localtime_r(&secs, &local);
  // tm_gmtoff is in seconds east of UTC: at UTC+2 it is 7200, which adds 7,200,000 ms.
  double localMs = double(ms) + double(local.tm_gmtoff) * 1000.0;
  return kUnixEpochDateTime + localMs / MSecsPerDay;
}

Ticks RealClock::ticks() {
  using namespace std::chrono;
  return Ticks(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool RealClock::waitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable_any& cv,
                          Ticks deadline, const std::function<bool()>& pred) {
  detail::ThreadActivity& self = detail::currentThread().activity;
  // A real deadline is no deadline of a clock that moves time itself: kNever in the record.
  detail::ClockWaitScope scope(self, cv, this, kNever);
  std::mutex& am = detail::activityMutex();
  // The deadline counts from the same epoch as ticks().
  const auto tp = std::chrono::steady_clock::time_point(std::chrono::milliseconds(deadline));
  for (;;) {
    if (pred()) return true;
    am.lock();
    // A wake already noted is used up here and the predicate tested again instead of sleeping.
    if (self.woken) {
      self.woken = false;
      am.unlock();
      continue;
    }
    self.blocked = true;
    detail::activityChanged();
    detail::WaitLocks both{lk, am};
    bool timedOut = false;
    if (deadline == kNever)
      cv.wait(both);
    else
      timedOut = cv.wait_until(both, tp) == std::cv_status::timeout;
    self.blocked = self.woken = false;
    am.unlock();
    if (timedOut) return pred();
  }
}

}  // namespace plat
