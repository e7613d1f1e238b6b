#pragma once
// A named event across the processes of a desktop, under the names and lifetime of
// shared_memory.h. Any thread. Its waits time as SharedMutex's do (shared_mutex.h): wait on
// real time, waitOnClock on plat's clock; neither holds a lock of this process while it waits.
#include <memory>
#include <string>

#include "plat/types.h"

namespace plat {

namespace detail {
struct SharedSegment;
}

// An event across processes: manual reset (stays set until reset; wakes every waiter) or auto
// reset (one waiter takes it and resets it). Any thread.
class SharedEvent {
 public:
  // Opens the event, creating it when there is none with these settings (an existing one keeps
  // its own). alreadyExisted() and the last error as for SharedMemory.
  SharedEvent(const std::string& name, bool manualReset, bool initialState);
  ~SharedEvent();
  SharedEvent(const SharedEvent&) = delete;
  SharedEvent& operator=(const SharedEvent&) = delete;

  bool valid() const { return block_ != nullptr; }
  DWORD error() const { return error_; }
  bool alreadyExisted() const { return existed_; }
  const std::string& name() const { return name_; }

  BOOL set();
  BOOL reset();
  // WAIT_OBJECT_0 when set (an auto-reset event is reset by it), WAIT_TIMEOUT after `ms` real
  // milliseconds (INFINITE: never), WAIT_FAILED with the last error set.
  DWORD wait(DWORD ms);
  // The same, the time-out on plat's clock (see the top of this file).
  DWORD waitOnClock(DWORD ms);
  bool isSet() const;

 private:
  std::string name_;
  std::shared_ptr<detail::SharedSegment> segment_;
  void* block_ = nullptr;
  DWORD error_ = 0;
  bool existed_ = false;
};

}  // namespace plat
