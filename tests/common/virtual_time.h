#pragma once
// VirtualTime: puts the process on a fresh virtual clock for as long as it lives and the real
// clock back when it goes. Make one per test on the test's own (driving) thread, as a fixture
// member or a local; clock_->advance(ms) reads as it does on the clock itself. pumpUntilIdle()
// is how a test on that clock lets its thread's queue run.
#include <functional>
#include <memory>
#include <stdexcept>

#include "common/virtual_clock.h"
#include "rtl/datetime.h"

namespace hubtest {

class VirtualTime {
 public:
  explicit VirtualTime(TDateTime start = 0) : clock_(std::make_shared<VirtualClock>(start)) {
    plat::setClock(clock_);
  }
  ~VirtualTime() { plat::setClock(nullptr); }
  VirtualTime(const VirtualTime&) = delete;
  VirtualTime& operator=(const VirtualTime&) = delete;

  VirtualClock* operator->() const { return clock_.get(); }
  VirtualClock& operator*() const { return *clock_; }
  const std::shared_ptr<VirtualClock>& shared() const { return clock_; }

 private:
  std::shared_ptr<VirtualClock> clock_;
};

// Dispatches everything pending on the test thread's queue, and whatever that posts in turn,
// without moving time: the virtual clock's settle(). The test (driving) thread only; it raises
// std::logic_error when the test is not on the virtual clock.
inline void pumpUntilIdle() {
  auto* clock = dynamic_cast<VirtualClock*>(&plat::clock());
  if (!clock) throw std::logic_error("pumpUntilIdle: the test does not run on the virtual clock");
  clock->settle();
}

// Pumps the calling thread until cond() holds; false when it never does. On the virtual clock
// only: advance(0) waits for what is in flight between sockets of the process (a connect and its
// accept included) and pumps, without moving time; each round lets answers of answers arrive.
inline bool pumpUntil(const std::function<bool()>& cond) {
  auto* vc = dynamic_cast<VirtualClock*>(&plat::clock());
  if (!vc) return false;
  for (int round = 0; round < 50; ++round) {
    if (cond()) return true;
    vc->advance(0);
  }
  return cond();
}

}  // namespace hubtest
