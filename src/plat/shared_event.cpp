#include "plat/shared_event.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <new>

#include "plat/clock.h"
#include "plat/detail/shared_segment.h"
#include "plat/errors.h"

namespace plat {

namespace {

// No pthread condition variable: one whose waiter process died can hold up later signals.
// Waiters sleep on a futex over `seq`, which every set() bumps.
struct EventBlock {
  std::atomic<uint32_t> signaled;
  std::atomic<uint32_t> seq;
  uint32_t manualReset;
};
static_assert(std::atomic<uint32_t>::is_always_lock_free);

struct EventSettings {
  bool manualReset;
  bool initialState;
};

bool initEventBlock(void* base, const void* arg) {
  const auto* settings = static_cast<const EventSettings*>(arg);
  auto* b = new (base) EventBlock;
  b->signaled.store(settings->initialState ? 1 : 0);
  b->seq.store(0);
  b->manualReset = settings->manualReset ? 1 : 0;
  return true;
}

// Sleeps while *word == expected, until woken or the absolute CLOCK_MONOTONIC deadline
// (nullptr: no deadline). Shared between processes (no private flag).
int futexWait(std::atomic<uint32_t>* word, uint32_t expected, const timespec* deadline) {
  long r = syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_BITSET, expected,
                   deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
  return r == 0 ? 0 : errno;
}

void futexWakeAll(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE, INT32_MAX, nullptr, nullptr, 0);
}

// Takes the event when it is set: an auto-reset event is reset by the taking.
bool takeEvent(EventBlock* b) {
  if (b->manualReset) return b->signaled.load() != 0;
  uint32_t one = 1;
  return b->signaled.compare_exchange_strong(one, 0);
}

// Mutex segments whose object went while a thread owned them: kept mapped until the process
// ends, so that the owner's end still marks the mutex abandoned. At exit those that other

}  // namespace

SharedEvent::SharedEvent(const std::string& name, bool manualReset, bool initialState)
    : name_(name) {
  EventSettings settings{manualReset, initialState};
  segment_ = detail::acquireSegment('e', name, sizeof(EventBlock), false, initEventBlock, &settings,
                                    existed_, error_);
  if (segment_ && segment_->size < sizeof(EventBlock)) {
    segment_.reset();
    error_ = ERROR_INVALID_HANDLE;
  }
  if (segment_) block_ = segment_->base;
  SetLastError(segment_ ? (existed_ ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS) : error_);
}

SharedEvent::~SharedEvent() = default;

BOOL SharedEvent::set() {
  auto* b = static_cast<EventBlock*>(block_);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  b->signaled.store(1);
  b->seq.fetch_add(1);
  futexWakeAll(&b->seq);
  return 1;
}

BOOL SharedEvent::reset() {
  auto* b = static_cast<EventBlock*>(block_);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  b->signaled.store(0);
  return 1;
}

bool SharedEvent::isSet() const {
  auto* b = static_cast<EventBlock*>(block_);
  return b && b->signaled.load() != 0;
}

DWORD SharedEvent::wait(DWORD ms) {
  auto* b = static_cast<EventBlock*>(block_);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  timespec deadline = detail::deadlineAfterMs(ms == INFINITE ? 0 : ms);
  for (;;) {
    uint32_t seq = b->seq.load();
    if (takeEvent(b)) return WAIT_OBJECT_0;
    if (ms == 0) return WAIT_TIMEOUT;
    int r = futexWait(&b->seq, seq, ms == INFINITE ? nullptr : &deadline);
    if (r == ETIMEDOUT) return takeEvent(b) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    if (r != 0 && r != EAGAIN && r != EINTR) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
}

DWORD SharedEvent::waitOnClock(DWORD ms) {
  return clock().waitOutside(ms, [this](DWORD real) { return wait(real); });
}

}  // namespace plat
