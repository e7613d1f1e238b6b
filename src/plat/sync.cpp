/*
 * Provides mutexes, events and semaphores behind handles, with the class library's wrappers on
 * top. The create functions build an object or find it by name and return a handle; the wait
 * functions pass handles to waitForObjects, which works with each object's isSignaled and acquire.
 * Functions that change an object's state resolve the handle first, then hold kernelMutex for the
 * change and call signalWaiters when a wait may now succeed. Mutexes are also listed per owning
 * thread, so that a thread's exit can abandon them.
 */
#include "plat/sync.h"

#include <algorithm>
#include <map>
#include <vector>

#include "plat/detail/fail.h"
#include "plat/detail/kernel.h"
#include "plat/errors.h"

using plat::detail::fail;

namespace plat::detail {
namespace {

class MutexObject final : public KernelObject, public std::enable_shared_from_this<MutexObject> {
 public:
  // The owner's own wait counts as signaled, which is what makes the mutex recursive.
  bool isSignaled(DWORD tid) const override { return owner == 0 || owner == tid; }
  DWORD acquire(DWORD tid) override;
  bool release(DWORD tid);

  DWORD owner = 0;
  DWORD recursion = 0;
  bool abandoned = false;
};

class EventObject final : public KernelObject {
 public:
  EventObject(bool manual, bool signaled) : manual(manual), signaled(signaled) {}
  bool isSignaled(DWORD) const override { return signaled; }
  DWORD acquire(DWORD) override {
    // An auto-reset event lets one wait through per signal; a manual-reset one stays signaled
    // until ResetEvent.
    if (!manual) signaled = false;
    return WAIT_OBJECT_0;
  }

  const bool manual;
  bool signaled;
};

class SemaphoreObject final : public KernelObject {
 public:
  SemaphoreObject(LONG initial, LONG maximum) : count(initial), maximum(maximum) {}
  bool isSignaled(DWORD) const override { return count > 0; }
  DWORD acquire(DWORD) override {
    // There is no check here: isSignaled must have been true under the same hold of the lock, or
    // count would go below zero.
    --count;
    return WAIT_OBJECT_0;
  }

  LONG count;
  const LONG maximum;
};

// Mutexes each thread owns, so its exit can abandon them (under kernelMutex).
std::map<DWORD, std::vector<std::weak_ptr<MutexObject>>>& ownedMutexes() {
  // Allocated and never destroyed, so a thread that exits while static objects are being destroyed
  // can still use it.
  static auto* m = new std::map<DWORD, std::vector<std::weak_ptr<MutexObject>>>;
  return *m;
}

void abandonOwnedMutexes(ThreadData& t) {
  std::lock_guard lk(kernelMutex());
  auto& owned = ownedMutexes();
  auto it = owned.find(t.tid);
  if (it == owned.end()) return;
  for (auto& weak : it->second) {
    // Entries are weak, so the list does not keep a closed mutex alive. However deep the recursion
    // was, the mutex becomes free at once, and the abandoned mark tells its next owner.
    if (auto m = weak.lock(); m && m->owner == t.tid) {
      m->owner = 0;
      m->recursion = 0;
      m->abandoned = true;
      m->signalWaiters();
    }
  }
  owned.erase(it);
}

DWORD MutexObject::acquire(DWORD tid) {
  if (owner == tid) {
    ++recursion;
    return WAIT_OBJECT_0;
  }
  owner = tid;
  recursion = 1;
  ownedMutexes()[tid].push_back(weak_from_this());
  // The mark is consumed, so only the first owner after an abandonment gets WAIT_ABANDONED_0.
  if (abandoned) {
    abandoned = false;
    return WAIT_ABANDONED_0;
  }
  return WAIT_OBJECT_0;
}

bool MutexObject::release(DWORD tid) {
  // The test for 0 keeps a free mutex from matching a tid of 0. After three acquires, two releases
  // only count recursion down from 3 to 1; the third frees the mutex and wakes waiters.
  if (owner != tid || owner == 0) return false;
  if (--recursion > 0) return true;
  owner = 0;
  auto it = ownedMutexes().find(tid);
  if (it != ownedMutexes().end()) {
    auto& v = it->second;
    v.erase(std::remove_if(v.begin(), v.end(),
                           [&](auto& w) {
                             auto p = w.lock();
                             // Entries of mutexes that no longer exist are swept out along with
                             // this one.
                             return !p || p.get() == this;
                           }),
            v.end());
    if (v.empty()) ownedMutexes().erase(it);
  }
  signalWaiters();
  return true;
}

// Serialises create-or-open of names.
std::mutex& namingMutex() {
  static std::mutex m;
  return m;
}

bool hasName(const char* name) { return name && *name; }

// Creates an object (named: or opens the one of that name). Sets the last error: 0, 183, or 6
// when the name belongs to an object of another kind.
template <class T, class Make>
HANDLE createObject(const char* name, Make make) {
  if (!hasName(name)) {
    HANDLE h = addHandle(make());
    SetLastError(ERROR_SUCCESS);
    return h;
  }
  // Held from the lookup to addNamedObject, so two threads creating the same name cannot both make
  // an object. make() may take kernelMutex inside it; taking the two in the opposite order
  // elsewhere could deadlock.
  std::lock_guard lk(namingMutex());
  if (auto existing = findNamedObject(name)) {
    if (!std::dynamic_pointer_cast<T>(existing)) {
      return fail(ERROR_INVALID_HANDLE);
    }
    // make() is not called for an existing object, so the caller's initial owner, state or counts
    // have no effect on it.
    HANDLE h = addHandle(std::move(existing));
    SetLastError(ERROR_ALREADY_EXISTS);
    return h;
  }
  std::shared_ptr<KernelObject> obj = make();
  addNamedObject(name, obj);
  HANDLE h = addHandle(std::move(obj));
  SetLastError(ERROR_SUCCESS);
  return h;
}

template <class T>
HANDLE openObject(const char* name) {
  if (!hasName(name)) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  auto existing = findNamedObject(name);
  if (!existing) {
    return fail(ERROR_FILE_NOT_FOUND);
  }
  if (!std::dynamic_pointer_cast<T>(existing)) {
    return fail(ERROR_INVALID_HANDLE);
  }
  return addHandle(std::move(existing));
}

// The returned reference keeps the object alive for the caller even if another thread closes the
// handle meanwhile.
template <class T>
std::shared_ptr<T> objectOrError(HANDLE h) {
  auto obj = findHandleAs<T>(h);
  if (!obj) SetLastError(ERROR_INVALID_HANDLE);
  return obj;
}

}  // namespace
}  // namespace plat::detail

using namespace plat::detail;

HANDLE CreateMutex(const void*, BOOL initialOwner, const char* name) {
  // A static initialiser runs once even with several first callers, so the exit handler is
  // registered a single time.
  static const bool handlerAdded = (addThreadExitHandler(&abandonOwnedMutexes), true);
  (void)handlerAdded;
  return createObject<MutexObject>(name, [&] {
    auto m = std::make_shared<MutexObject>();
    if (initialOwner) {
      const DWORD tid = currentThread().tid;  // before the lock: the first call takes it
      std::lock_guard lk(kernelMutex());
      // Going through acquire also enters the mutex in the owner's list, so it can be abandoned
      // like one taken by a wait. That list is shared, hence the lock for a mutex nobody else can
      // see yet.
      m->acquire(tid);
    }
    return m;
  });
}

HANDLE OpenMutex(DWORD, BOOL, const char* name) { return openObject<MutexObject>(name); }

BOOL ReleaseMutex(HANDLE h) {
  auto m = objectOrError<MutexObject>(h);
  if (!m) return 0;
  const DWORD tid = currentThreadId();
  std::lock_guard lk(kernelMutex());
  if (!m->release(tid)) {
    return fail(ERROR_NOT_OWNER);
  }
  return 1;
}

HANDLE CreateEvent(const void*, BOOL manualReset, BOOL initialState, const char* name) {
  return createObject<EventObject>(
      name, [&] { return std::make_shared<EventObject>(manualReset != 0, initialState != 0); });
}

HANDLE OpenEvent(DWORD, BOOL, const char* name) { return openObject<EventObject>(name); }

BOOL SetEvent(HANDLE h) {
  auto e = objectOrError<EventObject>(h);
  if (!e) return 0;
  std::lock_guard lk(kernelMutex());
  // The flag is no counter: setting an auto-reset event twice before a wait still lets only one
  // wait through.
  e->signaled = true;
  e->signalWaiters();
  return 1;
}

BOOL ResetEvent(HANDLE h) {
  auto e = objectOrError<EventObject>(h);
  if (!e) return 0;
  std::lock_guard lk(kernelMutex());
  e->signaled = false;
  return 1;
}

HANDLE CreateSemaphore(const void*, LONG initialCount, LONG maximumCount, const char* name) {
  // Checked before the name is looked up, so bad counts fail even when the semaphore already
  // exists.
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  return createObject<SemaphoreObject>(
      name, [&] { return std::make_shared<SemaphoreObject>(initialCount, maximumCount); });
}

HANDLE OpenSemaphore(DWORD, BOOL, const char* name) { return openObject<SemaphoreObject>(name); }

BOOL ReleaseSemaphore(HANDLE h, LONG releaseCount, LONG* previousCount) {
  auto s = objectOrError<SemaphoreObject>(h);
  if (!s) return 0;
  if (releaseCount <= 0) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  std::lock_guard lk(kernelMutex());
  // Subtracting avoids the overflow that count + releaseCount could have. With maximum 5 and count
  // 3, releasing 3 fails (3 > 2) and changes nothing; releasing 2 reports 3 as the previous count
  // and leaves 5.
  if (releaseCount > s->maximum - s->count) {
    return fail(ERROR_TOO_MANY_POSTS);
  }
  if (previousCount) *previousCount = s->count;
  s->count += releaseCount;
  s->signalWaiters();
  return 1;
}

BOOL CloseHandle(HANDLE h) {
  if (!removeHandle(h)) {
    return fail(ERROR_INVALID_HANDLE);
  }
  return 1;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) { return waitForObjects(&h, 1, false, ms); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) {
  return waitForObjects(handles, count, waitAll != 0, ms);
}

// ---- The class library's wrappers ----

namespace {
HANDLE checked(HANDLE h) {
  // A null handle becomes an exception, so a wrapper's constructor either ends with a usable
  // handle or raises.
  if (!h) RaiseLastOSError();
  return h;
}
// An empty name means an unnamed object when creating; when opening it fails with
// ERROR_INVALID_PARAMETER.
const char* nameOrNull(const std::string& name) { return name.empty() ? nullptr : name.c_str(); }
}  // namespace

THandleObject::~THandleObject() {
  if (handle_) CloseHandle(handle_);
}

TWaitResult THandleObject::WaitFor(DWORD timeoutMs) {
  const DWORD r = WaitForSingleObject(handle_, timeoutMs);
  switch (r) {
    case WAIT_OBJECT_0: return wrSignaled;
    case WAIT_ABANDONED_0: return wrAbandoned;
    case WAIT_TIMEOUT: return wrTimeout;
    case WAIT_IO_COMPLETION: return wrIOCompletion;
    // Kept at once, before another call can replace the thread's last error.
    default: lastError_ = GetLastError(); return wrError;
  }
}

// Manual-reset and initially not signaled.
TEvent::TEvent(bool) { handle_ = checked(::CreateEvent(nullptr, 1, 0, nullptr)); }

TEvent::TEvent(const void* attrs, bool manualReset, bool initialState, const std::string& name,
               bool) {
  handle_ = checked(::CreateEvent(attrs, manualReset, initialState, nameOrNull(name)));
}

void TEvent::SetEvent() { ::SetEvent(handle_); }
void TEvent::ResetEvent() { ::ResetEvent(handle_); }
void TEvent::Acquire() { WaitFor(INFINITE); }
// An event has no owner, so there is nothing to give back.
void TEvent::Release() {}

TMutex::TMutex(bool) { handle_ = checked(::CreateMutex(nullptr, 0, nullptr)); }

TMutex::TMutex(const void* attrs, bool initialOwner, const std::string& name, bool) {
  handle_ = checked(::CreateMutex(attrs, initialOwner, nameOrNull(name)));
}

TMutex::TMutex(DWORD access, bool inherit, const std::string& name, bool) {
  // This overload only opens: a name that does not exist raises instead of creating a mutex.
  handle_ = checked(::OpenMutex(access, inherit, nameOrNull(name)));
}

void TMutex::Acquire() {
  // An abandoned mutex counts as acquired and the caller is not told; it must still be released.
  if (WaitFor(INFINITE) == wrError) RaiseLastOSError(lastError_);
}

void TMutex::Release() {
  if (!::ReleaseMutex(handle_)) RaiseLastOSError();
}

// With one of at most one count free, the first Acquire succeeds at once and the next waits for a
// Release.
TSemaphore::TSemaphore(bool) { handle_ = checked(::CreateSemaphore(nullptr, 1, 1, nullptr)); }

TSemaphore::TSemaphore(const void* attrs, LONG initialCount, LONG maximumCount,
                       const std::string& name, bool) {
  handle_ = checked(::CreateSemaphore(attrs, initialCount, maximumCount, nameOrNull(name)));
}

void TSemaphore::Acquire() {
  if (WaitFor(INFINITE) == wrError) RaiseLastOSError(lastError_);
}

void TSemaphore::Release() { Release(1); }

LONG TSemaphore::Release(LONG count) {
  LONG previous = 0;
  if (!::ReleaseSemaphore(handle_, count, &previous)) RaiseLastOSError();
  return previous;
}
