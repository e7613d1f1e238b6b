#pragma once
// The named objects under the sections, mutexes and events of plat (shared_memory.h tells their
// names and lifetime): one object of the system, opened or made and mapped whole. Internal to
// plat; any thread. A new object is set up under a temporary name and only then given its name,
// so nobody ever opens one half made.
#include <ctime>
#include <memory>
#include <string>

#include "plat/types.h"

namespace plat::detail {

// One open shared-memory object of this process, mapped whole. Holds a shared flock on the
// object while open; the last holder (no other flock) removes the name on release.
struct SharedSegment {
  int fd = -1;
  void* base = nullptr;
  size_t size = 0;
  std::string shmName;      // empty for an unnamed object
  bool keepMapped = false;  // left mapped and open until the process is gone

  ~SharedSegment();
};

// Sets up a new object's bytes; false refuses it.
using Init = bool (*)(void* base, const void* arg);

// Opens the named object of `kind` ('s' section, 'm' mutex, 'e' event), creating it (size
// bytes, set up by init) unless openOnly. nullptr with `error` (a Windows number) on failure.
std::shared_ptr<SharedSegment> acquireSegment(char kind, const std::string& rawName, size_t size,
                                              bool openOnly, Init init, const void* arg,
                                              bool& existed, DWORD& error);

// Does another process hold the object open (a named one only)?
bool heldElsewhere(const SharedSegment& segment);

// The CLOCK_MONOTONIC time `ms` real milliseconds from now: the deadline of a wait on an object.
timespec deadlineAfterMs(DWORD ms);

}  // namespace plat::detail
