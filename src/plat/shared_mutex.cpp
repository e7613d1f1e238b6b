#include "plat/shared_mutex.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <new>
#include <vector>

#include "plat/clock.h"
#include "plat/detail/shared_segment.h"
#include "plat/errors.h"

namespace plat {

namespace {

using detail::deadlineAfterMs;
using detail::SharedSegment;

// The owner is kept beside the mutex so that release() by another thread is refused without
// touching the mutex. Both fields are written by the owner only.
struct MutexBlock {
  pthread_mutex_t mutex;
  std::atomic<int32_t> ownerTid;  // system-wide thread id, 0 when free
  uint32_t depth;                 // times the owner has taken it
};

bool initMutexBlock(void* base, const void*) {
  auto* b = new (base) MutexBlock;
  b->ownerTid.store(0);
  b->depth = 0;
  pthread_mutex_t* m = &b->mutex;
  pthread_mutexattr_t a;
  if (pthread_mutexattr_init(&a) != 0) return false;
  bool ok = pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED) == 0 &&
            pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST) == 0 &&
            pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE) == 0 &&
            pthread_mutex_init(m, &a) == 0;
  pthread_mutexattr_destroy(&a);
  return ok;
}
// Takes a robust mutex; an owner that died leaves it consistent for us. 0, ETIMEDOUT, EBUSY,
// or another error number.
int lockRobust(pthread_mutex_t* m, DWORD ms, bool& abandoned) {
  abandoned = false;
  int r;
  if (ms == INFINITE) {
    r = pthread_mutex_lock(m);
  } else if (ms == 0) {
    r = pthread_mutex_trylock(m);
  } else {
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer knows neither clocklock nor an abandoned mutex from timedlock: poll.
    timespec deadline = deadlineAfterMs(ms);
    for (;;) {
      r = pthread_mutex_trylock(m);
      if (r != EBUSY) break;
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      if (now.tv_sec > deadline.tv_sec ||
          (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec)) {
        r = ETIMEDOUT;
        break;
      }
      timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
    }
#else
    timespec deadline = deadlineAfterMs(ms);
    r = pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &deadline);
#endif
  }
  if (r == EOWNERDEAD) {
    abandoned = true;
    r = pthread_mutex_consistent(m);
  }
  return r;
}

// processes hold stay mapped for the kernel to mark; the others go.
struct Orphans {
  std::mutex m;
  std::vector<std::shared_ptr<SharedSegment>> segments;
  ~Orphans() {
    for (auto& seg : segments)
      if (seg->shmName.empty() || heldElsewhere(*seg)) seg->keepMapped = true;
  }
};
Orphans& orphans() {
  static Orphans o;
  return o;
}

}  // namespace

SharedMutex::SharedMutex(const std::string& name, bool initialOwner) : name_(name) {
  segment_ = detail::acquireSegment('m', name, sizeof(MutexBlock), false, initMutexBlock, nullptr,
                                    existed_, error_);
  if (!segment_) {
    SetLastError(error_);
    return;
  }
  if (segment_->size < sizeof(MutexBlock)) {
    segment_.reset();
    error_ = ERROR_INVALID_HANDLE;
    SetLastError(error_);
    return;
  }
  block_ = segment_->base;
  if (initialOwner && !existed_) wait(INFINITE);
  SetLastError(existed_ ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
}

SharedMutex::~SharedMutex() {
  if (segment_ && held_.load() > 0) {
    auto& o = orphans();
    std::lock_guard lk(o.m);
    o.segments.push_back(std::move(segment_));
  }
}

DWORD SharedMutex::wait(DWORD ms) {
  if (!block_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  auto* b = static_cast<MutexBlock*>(block_);
  bool abandoned = false;
  int r = lockRobust(&b->mutex, ms, abandoned);
  switch (r) {
    case 0: {
      const int32_t me = int32_t(gettid());
      if (!abandoned && b->ownerTid.load() == me) {
        ++b->depth;
      } else {
        b->ownerTid.store(me);
        b->depth = 1;
      }
      held_.fetch_add(1);
      return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
    }
    case ETIMEDOUT:
    case EBUSY: return WAIT_TIMEOUT;
    case EAGAIN:  // recursion too deep
      SetLastError(ERROR_NOT_ENOUGH_QUOTA);
      return WAIT_FAILED;
    default: SetLastError(ERROR_INVALID_HANDLE); return WAIT_FAILED;
  }
}

DWORD SharedMutex::waitOnClock(DWORD ms) {
  return clock().waitOutside(ms, [this](DWORD real) { return wait(real); });
}

BOOL SharedMutex::release() {
  if (!block_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  auto* b = static_cast<MutexBlock*>(block_);
  if (b->ownerTid.load() != int32_t(gettid())) {
    SetLastError(ERROR_NOT_OWNER);
    return 0;
  }
  if (--b->depth == 0) b->ownerTid.store(0);
  held_.fetch_sub(1);
  pthread_mutex_unlock(&b->mutex);
  return 1;
}

}  // namespace plat
