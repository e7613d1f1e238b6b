#pragma once
// TVoluntaryFrameDrops: the preview's voluntary frame drops at the FDPS rate the frame-drop
// decision sets: each second its owner opens with the rate, and that many pictures of the second
// (the rate's fraction carried on to the next) are dropped as they come; the rest are kept.
//
// Threads: startSecond on the owner's thread (the GUI thread; a checker holds it to the thread
// that made it); admit on the streaming thread. The budget is an atomic: admit never waits.
#include <atomic>
#include <cstdint>

#include "plat/thread_checker.h"

class TVoluntaryFrameDrops {
 public:
  // A new second at this rate (frames per second to drop; below 0 counts as 0).
  void startSecond(double rate);
  // False: drop this picture.
  bool admit();
  int64_t dropped() const { return dropped_.load(); }

 private:
  std::atomic<double> budget_{0};
  std::atomic<int64_t> dropped_{0};
  plat::ThreadChecker ownerThread_;
};
