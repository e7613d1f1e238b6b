/*
 * Spends a per-second budget of drops, one whole unit per picture, through an atomic shared by
 * both threads.
 */
#include "robot/voluntary_frame_drops.h"

#include <cmath>

void TVoluntaryFrameDrops::startSecond(double rate) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const double left = budget_.load();
  // At rate 2.5 from an empty budget, two pictures drop, 0.5 stays, and the next second starts
  // with 3.0.
  budget_.store((left - std::floor(left)) + (rate > 0 ? rate : 0));
}

bool TVoluntaryFrameDrops::admit() {
  double budget = budget_.load();
  while (budget >= 1.0)
    if (budget_.compare_exchange_weak(budget, budget - 1.0)) {
      ++dropped_;
      return false;
    }
  return true;
}
