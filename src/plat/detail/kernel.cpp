/*
 * Keeps the process-wide kernel lock, the cached ids, the thread records and the tables of handles
 * and names. A thread's first currentThread() call creates its record and lists it for findThread;
 * at thread end a thread-local holder marks the record as exiting, runs the registered handlers,
 * then unlists and frees it. The handle table shares ownership of its objects, while the name
 * table holds weak references, so a name alone keeps nothing alive. Thread records are under
 * kernelMutex; handlers and handles have locks of their own.
 */
#include "plat/detail/kernel.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>

namespace plat::detail {

std::mutex& kernelMutex() {
  static std::mutex m;
  return m;
}

namespace {
thread_local DWORD cachedTid = 0;
std::atomic<DWORD> cachedPid{0};
// A forked child and its thread have new ids.
const int kAtForkRegistered = ::pthread_atfork(nullptr, nullptr, [] {
  // Runs on the forking thread, the only one the child has, so clearing this one thread-local copy
  // is enough.
  cachedTid = 0;
  cachedPid.store(0, std::memory_order_relaxed);
});
}  // namespace

DWORD currentThreadId() {
  (void)kAtForkRegistered;
  if (cachedTid == 0) cachedTid = DWORD(::syscall(SYS_gettid));
  return cachedTid;
}

DWORD currentProcessId() {
  (void)kAtForkRegistered;
  // Relaxed order suffices: threads that race here all store the same number.
  DWORD pid = cachedPid.load(std::memory_order_relaxed);
  if (pid == 0) {
    pid = DWORD(::getpid());
    cachedPid.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

namespace {

std::map<DWORD, ThreadData*>& threadTable() {
  static auto* t = new std::map<DWORD, ThreadData*>;  // outlives static destruction, as below
  return *t;
}

std::mutex& exitHandlerMutex() {
  static std::mutex m;
  return m;
}
std::vector<void (*)(ThreadData&)>& exitHandlers() {
  // Outlives static destruction: a thread may still end while the process exits.
  static auto* v = new std::vector<void (*)(ThreadData&)>;
  return *v;
}

// Owns the calling thread's record; runs the exit handlers when the thread ends.
struct ThreadRecordHolder {
  ThreadData* data = nullptr;
  ~ThreadRecordHolder() {
    if (!data) return;
    {
      // Marked before the handlers run, so findThread stops giving out a record that is being torn
      // down.
      std::lock_guard lk(kernelMutex());
      data->exiting = true;
    }
    std::vector<void (*)(ThreadData&)> handlers;
    {
      std::lock_guard lk(exitHandlerMutex());
      // Copied so that the handlers run without this lock and may themselves call
      // addThreadExitHandler.
      handlers = exitHandlers();
    }
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) (*it)(*data);
    {
      std::lock_guard lk(kernelMutex());
      // Unlisted before the delete below, so no lookup can reach a freed record.
      threadTable().erase(data->tid);
    }
    removeThreadActivity(data->activity);
    delete data;
  }
};

struct HandleTable {
  std::mutex m;
  std::map<HANDLE, std::shared_ptr<KernelObject>> objects;
  std::map<std::string, std::weak_ptr<KernelObject>> names;
  // Numbers run 0x100, 0x104, 0x108 and so on; removing a handle does not give its number back.
  HANDLE next = 0x100;
};
HandleTable& handles() {
  static HandleTable* t = new HandleTable;  // outlives thread-exit handlers at process end
  return *t;
}

}  // namespace

ThreadData& currentThread() {
  static thread_local ThreadRecordHolder holder;
  // Only the owning thread sees its holder, so this test needs no lock; the shared table does.
  if (!holder.data) {
    auto* d = new ThreadData;
    d->tid = currentThreadId();
    d->activity.tid = d->tid;
    addThreadActivity(d->activity);
    std::lock_guard lk(kernelMutex());
    threadTable()[d->tid] = d;
    holder.data = d;
  }
  return *holder.data;
}

ThreadData* findThread(DWORD tid) {
  auto& t = threadTable();
  auto it = t.find(tid);
  return it == t.end() || it->second->exiting ? nullptr : it->second;
}

void addThreadExitHandler(void (*handler)(ThreadData&)) {
  std::lock_guard lk(exitHandlerMutex());
  // A handler registered twice is kept once, so it runs once per thread exit.
  if (std::find(exitHandlers().begin(), exitHandlers().end(), handler) == exitHandlers().end())
    exitHandlers().push_back(handler);
}

void KernelObject::signalWaiters() {
  for (ThreadData* t : waiters) notifyThread(*t);
}

HANDLE addHandle(std::shared_ptr<KernelObject> obj) {
  auto& t = handles();
  std::lock_guard lk(t.m);
  HANDLE h = t.next;
  t.next += 4;
  t.objects[h] = std::move(obj);
  return h;
}

std::shared_ptr<KernelObject> findHandle(HANDLE h) {
  auto& t = handles();
  std::lock_guard lk(t.m);
  auto it = t.objects.find(h);
  return it == t.objects.end() ? nullptr : it->second;
}

bool removeHandle(HANDLE h) {
  // Declared before the lock guard and so destroyed after it: an object's destructor may use the
  // handle table without deadlock.
  std::shared_ptr<KernelObject> keep;  // freed outside the table's lock
  auto& t = handles();
  std::lock_guard lk(t.m);
  auto it = t.objects.find(h);
  if (it == t.objects.end()) return false;
  keep = std::move(it->second);
  t.objects.erase(it);
  return true;
}

std::shared_ptr<KernelObject> findNamedObject(const std::string& name) {
  auto& t = handles();
  std::lock_guard lk(t.m);
  auto it = t.names.find(name);
  if (it == t.names.end()) return nullptr;
  auto obj = it->second.lock();
  // An expired name is cleared by the first lookup that meets it.
  if (!obj) t.names.erase(it);
  return obj;
}

void addNamedObject(const std::string& name, std::weak_ptr<KernelObject> obj) {
  auto& t = handles();
  std::lock_guard lk(t.m);
  t.names[name] = std::move(obj);
}

}  // namespace plat::detail
