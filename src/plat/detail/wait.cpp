// Waiting on kernel objects: every wait blocks in plat::clock().waitUntil on the thread's own
// condition variable, under kernelMutex, so a virtual clock drives every time-out.
#include <algorithm>

#include "plat/detail/kernel.h"
#include "plat/errors.h"

namespace plat::detail {

void notifyThread(ThreadData& t) {
  // Only t waits on t.cv; a thread that runs here is in no wait, so there is none to wake.
  if (t.tid != currentThreadId()) wakeWaiters(t.cv);
}

void wakeThread(ThreadData& t) {
  ++t.wakeups;
  notifyThread(t);
}

namespace {

constexpr DWORD kPending = 0xFFFFFFFEu;

// The objects of one wait, with the thread entered in their waiter lists while it blocks.
class WaitSet {
 public:
  WaitSet(std::shared_ptr<KernelObject>* objs, DWORD count, bool waitAll, DWORD tid,
          const std::function<bool()>& extraReady)
      : objs_(objs), count_(count), waitAll_(waitAll), tid_(tid), extraReady_(extraReady) {}

  // Could the wait end now? Changes nothing (under kernelMutex).
  bool ready() const {
    if (count_ > 0) {
      if (waitAll_) {
        if (std::all_of(objs_, objs_ + count_, [&](auto& o) { return o->isSignaled(tid_); }))
          return true;
      } else if (std::any_of(objs_, objs_ + count_, [&](auto& o) { return o->isSignaled(tid_); })) {
        return true;
      }
    }
    return extraReady_ && extraReady_();
  }

  // Ends the wait when it can: takes the object(s) and gives the outcome, else kPending.
  DWORD tryTake() {
    if (count_ > 0) {
      if (waitAll_) {
        if (std::all_of(objs_, objs_ + count_, [&](auto& o) { return o->isSignaled(tid_); })) {
          DWORD result = WAIT_OBJECT_0;
          for (DWORD i = 0; i < count_; ++i)
            if (objs_[i]->acquire(tid_) == WAIT_ABANDONED_0 && result == WAIT_OBJECT_0)
              result = WAIT_ABANDONED_0 + i;
          return result;
        }
      } else {
        for (DWORD i = 0; i < count_; ++i)
          if (objs_[i]->isSignaled(tid_)) return objs_[i]->acquire(tid_) + i;
      }
    }
    if (extraReady_ && extraReady_()) return WAIT_OBJECT_0 + count_;
    return kPending;
  }

  void enter(ThreadData* self) {
    if (self_) return;
    self_ = self;
    for (DWORD i = 0; i < count_; ++i) objs_[i]->waiters.push_back(self);
  }
  void leave() {
    if (!self_) return;
    for (DWORD i = 0; i < count_; ++i) {
      auto& w = objs_[i]->waiters;
      auto it = std::find(w.begin(), w.end(), self_);
      if (it != w.end()) w.erase(it);
    }
    self_ = nullptr;
  }

 private:
  std::shared_ptr<KernelObject>* objs_;
  DWORD count_;
  bool waitAll_;
  DWORD tid_;
  const std::function<bool()>& extraReady_;
  ThreadData* self_ = nullptr;
};

// Leaves the waiter lists however the wait ends (whileWaiting may throw while unlocked).
struct LeaveOnExit {
  WaitSet& set;
  std::unique_lock<std::mutex>& lk;
  ~LeaveOnExit() {
    if (!lk.owns_lock()) lk.lock();
    set.leave();
  }
};

}  // namespace

DWORD waitForObjects(const HANDLE* handles, DWORD count, bool waitAll, DWORD ms,
                     const std::function<bool()>& extraReady,
                     const std::function<bool()>& whileWaiting) {
  if (count > MAXIMUM_WAIT_OBJECTS || (count == 0 && !extraReady) || (count > 0 && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::shared_ptr<KernelObject> objs[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < count; ++i) {
    objs[i] = findHandle(handles[i]);
    if (!objs[i]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
  if (waitAll) {
    for (DWORD i = 0; i < count; ++i)
      for (DWORD j = i + 1; j < count; ++j)
        if (objs[i] == objs[j]) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return WAIT_FAILED;
        }
  }

  const Ticks deadline = ms == 0 ? 0 : deadlineAfter(timeoutTicks(ms));
  ThreadData& self = currentThread();  // before the lock: the first call takes it
  WaitSet set(objs, count, waitAll, self.tid, extraReady);

  DWORD result = kPending;
  {
    std::unique_lock lk(kernelMutex());
    LeaveOnExit guard{set, lk};
    bool pump = static_cast<bool>(whileWaiting);  // once before blocking
    uint64_t seen = self.wakeups;
    for (;;) {
      result = set.tryTake();
      if (result != kPending) break;
      if (pump) {
        seen = self.wakeups;
        lk.unlock();
        const bool did = whileWaiting();
        lk.lock();
        pump = did || self.wakeups != seen;
        if (pump) continue;
      }
      if (ms == 0) {
        result = WAIT_TIMEOUT;
        break;
      }
      set.enter(&self);
      const bool woke = clock().waitUntil(lk, self.cv, deadline, [&] {
        return set.ready() || (whileWaiting && self.wakeups != seen);
      });
      if (!woke) {
        result = WAIT_TIMEOUT;
        break;
      }
      pump = whileWaiting && self.wakeups != seen;
    }
  }
  return result;  // objs go after the lock: the last reference may free an object
}

}  // namespace plat::detail
