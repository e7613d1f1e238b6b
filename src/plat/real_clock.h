#pragma once
// The clock of the programs: the system's local time and its monotonic milliseconds, waits that
// last as long as they say. plat::clock() is one of these until a test installs its own; a
// test's clock may also wrap one. Any thread may call it. It never moves or skews time.
#include "plat/clock.h"

namespace plat {

class RealClock final : public Clock {
 public:
  TDateTime now() override;
  Ticks ticks() override;
  bool waitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable_any& cv, Ticks deadline,
                 const std::function<bool()>& pred) override;
};

}  // namespace plat
