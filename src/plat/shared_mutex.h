#pragma once
// A named mutex across the processes of a desktop, under the names and lifetime of
// shared_memory.h. Any thread may wait on it; only the thread that owns it releases it, and it
// is never released for an owner that ended (that abandons it).
//
// Time-outs of wait run on real time (CLOCK_MONOTONIC), not on plat's clock: the other side is
// another process that a test's clock does not drive. Keep them short in tests. waitOnClock
// times the same wait on plat's clock instead (Clock::waitOutside): on the real clock it is the
// real wait; a test's clock looks at the object now and then in real time and lets its own time
// move between looks, so a time-out costs little real time while a signal from another process
// is still seen at once.
#include <atomic>
#include <memory>
#include <string>

#include "plat/types.h"

namespace plat {

namespace detail {
struct SharedSegment;
}

// A mutex across processes. Owned by a thread and recursive: the owner may take it again and
// releases it as often. An owner that ends (thread or process) without releasing abandons it:
// the next wait gets it with WAIT_ABANDONED_0. Any thread.
class SharedMutex {
 public:
  // Opens the mutex, creating it when there is none: then owned by the calling thread when
  // initialOwner, else free. alreadyExisted() and the last error as for SharedMemory.
  explicit SharedMutex(const std::string& name, bool initialOwner = false);
  // Destroying it while a thread owns it through this object keeps the mutex open until the
  // process ends, so that the owner's end still abandons it.
  ~SharedMutex();
  SharedMutex(const SharedMutex&) = delete;
  SharedMutex& operator=(const SharedMutex&) = delete;

  bool valid() const { return block_ != nullptr; }
  DWORD error() const { return error_; }
  bool alreadyExisted() const { return existed_; }
  const std::string& name() const { return name_; }

  // WAIT_OBJECT_0 when taken, WAIT_ABANDONED_0 when taken from an owner that ended (it is owned
  // and usable then), WAIT_TIMEOUT after `ms` real milliseconds (INFINITE: never), WAIT_FAILED
  // with the last error set.
  DWORD wait(DWORD ms);
  // The same, the time-out on plat's clock (see the top of this file).
  DWORD waitOnClock(DWORD ms);
  // FALSE with ERROR_NOT_OWNER when the calling thread does not own it.
  BOOL release();

 private:
  std::string name_;
  std::shared_ptr<detail::SharedSegment> segment_;
  void* block_ = nullptr;
  DWORD error_ = 0;
  bool existed_ = false;
  std::atomic<int> held_{0};  // times taken through this object and not yet released
};

}  // namespace plat
