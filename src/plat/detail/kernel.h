#pragma once
// Core of the layer's in-process kernel: one mutex that guards every queue and every waitable
// object, per-thread records (created on a thread's first use, torn down at its exit), and the
// table of kernel-object handles. Internal to plat.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "plat/clock.h"
#include "plat/detail/activity.h"
#include "plat/types.h"

namespace plat::detail {

// Guards all queue and object state. Never held while user code (a window procedure, a handler)
// runs. Lock order: kernelMutex before the clock's own lock.
std::mutex& kernelMutex();

DWORD currentThreadId();   // gettid()
DWORD currentProcessId();  // getpid(), kept until a fork

class MessageQueue;  // messaging

// One per thread that has used the layer.
struct ThreadData {
  DWORD tid = 0;
  // Wakes the thread: posts, sends, signalled objects. Only the thread itself waits on it.
  std::condition_variable_any cv;
  MessageQueue* queue = nullptr;  // owned by the messaging code
  bool exiting = false;
  uint64_t wakeups = 0;     // bumped by wakeThread (under kernelMutex)
  ThreadActivity activity;  // whether it works or waits (under activityMutex)
};

// The calling thread's record, created on first use.
ThreadData& currentThread();
// A live thread's record, or nullptr (call under kernelMutex).
ThreadData* findThread(DWORD tid);
// Wakes `t` for work that its wait's `whileWaiting` does (a sent message, a queued call): bumps
// t.wakeups and wakes t.cv. Call under kernelMutex. notifyThread only makes a wait re-check its
// objects and `extraReady`. Called on `t` itself, neither wakes anyone: it is not in a wait.
void wakeThread(ThreadData& t);
void notifyThread(ThreadData& t);
// Called (without kernelMutex held) on every thread's exit, newest registration first.
void addThreadExitHandler(void (*handler)(ThreadData&));

// A waitable kernel object (mutex, event, semaphore, thread, process). State is read and changed
// under kernelMutex; whoever changes it calls signalWaiters().
class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Could `tid` take the object now?
  virtual bool isSignaled(DWORD tid) const = 0;
  // Takes the object for `tid` after isSignaled: an auto-reset event resets, a mutex gets its
  // owner. Returns WAIT_OBJECT_0, or WAIT_ABANDONED_0 for an abandoned mutex.
  virtual DWORD acquire(DWORD tid) {
    (void)tid;
    return WAIT_OBJECT_0;
  }
  // Wakes every thread that waits on this object (under kernelMutex).
  void signalWaiters();

  std::vector<ThreadData*> waiters;  // threads inside a wait on this object
};

// Handle table of kernel objects (0 never given out). Thread-safe.
HANDLE addHandle(std::shared_ptr<KernelObject> obj);
std::shared_ptr<KernelObject> findHandle(HANDLE h);
template <class T>
std::shared_ptr<T> findHandleAs(HANDLE h) {
  return std::dynamic_pointer_cast<T>(findHandle(h));
}
bool removeHandle(HANDLE h);
// Names within the process for named objects (case-sensitive, like Windows kernel names).
std::shared_ptr<KernelObject> findNamedObject(const std::string& name);
void addNamedObject(const std::string& name, std::weak_ptr<KernelObject> obj);

// Waits on kernel objects with Win32 outcomes (WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i,
// WAIT_TIMEOUT, WAIT_FAILED with the last error set). `extraReady`, checked under kernelMutex,
// ends the wait with WAIT_OBJECT_0 + count when it holds (MsgWaitForMultipleObjects uses it
// for queue input). `whileWaiting`, called without the lock, runs once before the thread blocks
// and each time wakeThread wakes it (the messaging code serves sent messages there); it returns
// true when it did something, and then everything is checked again. The deadline is fixed at
// entry; `ms` 0 polls.
DWORD waitForObjects(const HANDLE* handles, DWORD count, bool waitAll, DWORD ms,
                     const std::function<bool()>& extraReady = nullptr,
                     const std::function<bool()>& whileWaiting = nullptr);

}  // namespace plat::detail
