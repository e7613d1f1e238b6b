/*
 * Runs the class library's threads on std::thread, gives each a waitable kernel object and maps
 * seven priorities to nice values. The constructor starts the OS thread, which publishes its ID
 * and blocks until open() releases it; threadMain then runs Execute, keeps an escaped exception,
 * calls DoTerminate and last signals the handle. The gate's state is shared by the TThread and its
 * running thread, so it outlives an object that deletes itself. Impl's mutex guards the gate, and
 * kernelMutex guards the kernel object's ID and end, so an OS thread ID is used only while its
 * thread lives.
 */
#include "plat/thread.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "plat/debug_output.h"
#include "plat/detail/errno_errors.h"
#include "plat/detail/fail.h"
#include "plat/detail/kernel.h"
#include "plat/detail/message_queue.h"
#include "plat/errors.h"
#include "plat/messages.h"

using plat::detail::fail;

namespace plat::detail {

namespace {

// The waitable face of a TThread: signalled when the thread body has ended. tid is valid (the OS
// thread exists) while !ended; both are read and changed under kernelMutex.
class ThreadObject final : public KernelObject {
 public:
  // Waiting does not consume the signal: once the thread has ended, every later wait succeeds too.
  bool isSignaled(DWORD) const override { return ended; }
  DWORD tid = 0;
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
};

constexpr HANDLE kCurrentThreadPseudoHandle = ~HANDLE(1);  // -2, as GetCurrentThread gives

// Sets the nice value of a live OS thread; 0 or the errno.
int setNice(DWORD tid, int nice) {
  errno = 0;
  // Linux keeps a nice value per thread, so PRIO_PROCESS with a thread ID changes that thread
  // alone.
  return ::setpriority(PRIO_PROCESS, tid, nice) == 0 ? 0 : errno;
}

// A refusal (not privileged) leaves the priority as it was and is traced.
bool isRefusal(int err, DWORD tid, int nice) {
  // Any other error is left to the caller to report. The check itself writes the trace line, so
  // ask once per failure.
  if (err != EPERM && err != EACCES) return false;
  OutputDebugString("Thread priority: the system refused nice " + std::to_string(nice) +
                    " for thread " + std::to_string(tid) + "; the priority is left unchanged");
  return true;
}

}  // namespace

}  // namespace plat::detail

using plat::detail::kernelMutex;
using plat::detail::ThreadObject;

namespace plat {

namespace {

// This table and kLevels share their indexes with TThreadPriority, with normal at 3; change all
// three together.
const int kNiceOfPriority[] = {19, 10, 5, 0, -5, -10, -20};  // by TThreadPriority
const int kLevels[] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,
                       THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                       THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                       THREAD_PRIORITY_TIME_CRITICAL};

// Index into kNiceOfPriority nearest to nice; a tie goes to the one nearer normal.
int nearestIndex(int nice) {
  int best = 3;
  for (int i = 0; i < 7; ++i) {
    int d = std::abs(kNiceOfPriority[i] - nice), bd = std::abs(kNiceOfPriority[best] - nice);
    // Nice 7 is 3 away from 10 and 2 from 5, so it gives index 2. Nice -15 is equally far from -10
    // and -20 and stays at -10, the one nearer normal.
    if (d < bd || (d == bd && std::abs(i - 3) < std::abs(best - 3))) best = i;
  }
  return best;
}

}  // namespace

int niceForThreadPriority(TThreadPriority priority) {
  int i = int(priority);
  // A value outside the enumeration counts as normal.
  return i >= 0 && i < 7 ? kNiceOfPriority[i] : 0;
}

TThreadPriority threadPriorityFromNice(int nice) { return TThreadPriority(nearestIndex(nice)); }

bool niceForPriorityLevel(int level, int* nice) {
  for (int i = 0; i < 7; ++i)
    if (kLevels[i] == level) {
      *nice = kNiceOfPriority[i];
      return true;
    }
  // *nice is left untouched for an unknown level.
  return false;
}

int priorityLevelFromNice(int nice) { return kLevels[nearestIndex(nice)]; }

}  // namespace plat

struct TThread::Impl {
  std::shared_ptr<ThreadObject> object;
  std::thread thread;
  std::mutex m;
  std::condition_variable_any cv;  // the start gate is a clock wait: a suspended thread waits
  bool ready = false;              // the OS thread has its ID and queue
  bool released = false;           // the start gate is open
  // Set by the destructor; makes the thread skip DoTerminate, and Execute too if that has not
  // begun.
  bool destroying = false;
};

TThread::TThread(bool createSuspended)
    : impl_(std::make_shared<Impl>()), createSuspended_(createSuspended) {
  impl_->object = std::make_shared<ThreadObject>();
  // Registered before the OS thread exists, so the thread finds handle_ already set.
  handle_ = plat::detail::addHandle(impl_->object);
  impl_->thread = std::thread([this, impl = impl_] { threadMain(impl); });
  std::unique_lock lk(impl_->m);
  // Returning only now makes ThreadID() valid for the creator. The thread may already have
  // reported ready; the predicate covers that.
  impl_->cv.wait(lk, [&] { return impl_->ready; });
}

TThread::~TThread() {
  auto impl = impl_;
  // A thread cannot join itself, and destroying a joinable std::thread would end the program, so
  // it is detached. threadMain goes on with its own reference to Impl.
  if (plat::detail::currentThreadId() == tid_) {
    impl->thread.detach();  // a FreeOnTerminate thread deleting itself
  } else {
    {
      std::lock_guard lk(impl->m);
      // Must be set before open(), or a thread that never started would pass the gate and call
      // Execute on a partly destroyed object.
      impl->destroying = true;
    }
    Terminate();
    open();
    // The ending thread may be waiting for the main thread to serve a sent message; a plain join
    // would then deadlock.
    if (IsMainThread()) waitServingSends();
    impl->thread.join();
  }
  plat::detail::removeHandle(handle_);
}

void TThread::open() {
  {
    std::lock_guard lk(impl_->m);
    // The gate opens once and never closes, so repeated calls do nothing.
    if (impl_->released) return;
    impl_->released = true;
    started_.store(true);
  }
  plat::wakeWaiters(impl_->cv);
}

void TThread::waitServingSends() {
  HANDLE h = handle_;
  // With one handle, WAIT_OBJECT_0 + 1 means that a sent message is pending. The peek serves it
  // and leaves posted messages queued; any other result ends the loop.
  while (MsgWaitForMultipleObjects(1, &h, false, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
    MSG m;
    PeekMessage(&m, 0, 0, 0, PM_NOREMOVE);
  }
}

void TThread::threadMain(std::shared_ptr<Impl> impl) {
  MSG msg;
  PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);  // the queue exists from the start
  // -1 is a valid nice value, so only errno tells a failure. The starting priority is the one the
  // OS thread inherited.
  errno = 0;
  int nice = ::getpriority(PRIO_PROCESS, 0);
  if (errno == 0) priority_.store(plat::threadPriorityFromNice(nice));
  DWORD tid = plat::detail::currentThreadId();
  {
    std::lock_guard klk(kernelMutex());
    impl->object->tid = tid;
  }
  bool destroying;
  {
    std::unique_lock lk(impl->m);
    tid_ = tid;
    // Follows the queue and both copies of the ID, since the constructor returns on it.
    impl->ready = true;
    plat::wakeWaiters(impl->cv);
    plat::clock().waitUntil(lk, impl->cv, plat::kNever, [&] { return impl->released; });
    destroying = impl->destroying;
  }
  // A thread terminated before its start skips Execute but still reaches DoTerminate, unless it is
  // being destroyed.
  if (!destroying && !terminated_.load()) {
    try {
      Execute();
    } catch (...) {
      auto e = CaptureException(std::current_exception());
      std::lock_guard lk(mutex_);
      fatal_ = std::move(e);
    }
  }
  // Copied to a local because the object may be gone by the time the kernel object gets it.
  DWORD exitCode = DWORD(returnValue_.load());
  finished_.store(true);
  {
    std::lock_guard lk(impl->m);
    // Read again because the destructor may have begun while Execute ran; it then owns the
    // cleanup, and the object must not delete itself.
    destroying = impl->destroying;
  }
  if (!destroying) {
    // Read before DoTerminate, so a change made by the OnTerminate handler comes too late to
    // count.
    bool freeIt = freeOnTerminate_.load();
    try {
      DoTerminate();
    } catch (...) {
      plat::HandleLoopException(std::current_exception());
    }
    // From here on only locals and impl may be used, no members.
    if (freeIt) delete this;
  }
  // Whoever waits for the handle finds the thread's queue and windows gone.
  plat::detail::closeCurrentThreadQueue();
  std::lock_guard klk(kernelMutex());
  // Exit code and end change under one lock, so whoever sees the thread ended also sees its final
  // code.
  impl->object->exitCode = exitCode;
  impl->object->ended = true;
  impl->object->signalWaiters();
}

void TThread::AfterConstruction() {
  if (!createSuspended_) open();
}

void TThread::Start() {
  {
    std::lock_guard lk(impl_->m);
    // The gate stays open after the end, so a finished thread raises this too.
    if (impl_->released) throw EThread("Cannot call Start on a running or suspended thread");
  }
  open();
}

void TThread::Resume() { open(); }

void TThread::Terminate() { terminated_.store(true); }

DWORD TThread::WaitFor() {
  if (plat::detail::currentThreadId() == tid_)
    throw EThread("Cannot call WaitFor on the thread itself");
  if (freeOnTerminate_.load()) throw EThread("Cannot call WaitFor on a thread that frees itself");
  if (IsMainThread()) {
    // The waited thread may need the main thread for Synchronize or OnTerminate, so a plain wait
    // here could block both.
    waitServingSends();
  } else {
    HANDLE h = handle_;
    plat::detail::waitForObjects(&h, 1, false, INFINITE);
  }
  std::lock_guard lk(kernelMutex());
  return impl_->object->exitCode;
}

void TThread::Synchronize(const std::function<void()>& fn) { plat::RunOnMainThread(fn); }
// The thread argument of the static forms has no effect; all forms use the main thread.
void TThread::Synchronize(TThread*, const std::function<void()>& fn) { plat::RunOnMainThread(fn); }
void TThread::Queue(std::function<void()> fn) { plat::QueueOnMainThread(std::move(fn)); }
void TThread::Queue(TThread*, std::function<void()> fn) { plat::QueueOnMainThread(std::move(fn)); }

void TThread::NameThreadForDebugging(const std::string& name, DWORD threadId) {
  // Linux limits a thread name to 16 bytes including the NUL.
  std::string shortName = name.substr(0, 15);
  if (threadId == 0 || threadId == plat::detail::currentThreadId()) {
    ::prctl(PR_SET_NAME, shortName.c_str(), 0, 0, 0);
    return;
  }
  // prctl names only the calling thread, so another one is named through its comm file. An unknown
  // ID fails to open and nothing is written.
  std::ofstream comm("/proc/self/task/" + std::to_string(threadId) + "/comm");
  comm << shortName;
}

Exception* TThread::FatalException() const {
  std::lock_guard lk(mutex_);
  // The TThread keeps ownership; the pointer is good only as long as the object.
  return fatal_.get();
}

TThreadPriority TThread::Priority() const { return priority_.load(); }

void TThread::SetPriority(TThreadPriority priority) {
  int nice = plat::niceForThreadPriority(priority);
  int err = 0;
  {
    std::lock_guard lk(kernelMutex());
    // The thread needs this lock to mark itself ended, so its ID cannot pass to another thread
    // between check and call.
    if (!impl_->object->ended) err = plat::detail::setNice(tid_, nice);
  }
  // For a thread that has ended, the value is merely recorded. A refusal leaves priority_ as it
  // was.
  if (err == 0 || err == ESRCH) {
    priority_.store(priority);
  } else if (!plat::detail::isRefusal(err, tid_, nice)) {
    RaiseLastOSError(WinErrorFromErrno(err));
  }
}

TNotifyThreadEvent TThread::OnTerminate() const {
  std::lock_guard lk(mutex_);
  return onTerminate_;
}

void TThread::SetOnTerminate(TNotifyThreadEvent handler) {
  std::lock_guard lk(mutex_);
  onTerminate_ = std::move(handler);
}

void TThread::DoTerminate() {
  // Works on a copy, so mutex_ is free while the handler runs and the handler may call
  // SetOnTerminate.
  TNotifyThreadEvent handler = OnTerminate();
  if (!handler) return;
  // Blocks until the handler has run, which keeps the captured references valid. The catch inside
  // handles its exceptions on the main thread instead of passing them back here.
  plat::RunOnMainThread([&] {
    try {
      handler(this);
    } catch (...) {
      plat::HandleLoopException(std::current_exception());
    }
  });
}

// Win32-shaped face.

HANDLE GetCurrentThread() { return plat::detail::kCurrentThreadPseudoHandle; }

namespace {

// Calls fn(tid) under kernelMutex for a live thread of the handle; false with last error 6 else.
template <class Fn>
bool withThread(HANDLE h, Fn fn) {
  if (h == plat::detail::kCurrentThreadPseudoHandle) {
    std::lock_guard lk(kernelMutex());
    fn(plat::detail::currentThreadId());
    return true;
  }
  // obj shares ownership, so the object outlives a handle closed meanwhile.
  auto obj = plat::detail::findHandleAs<ThreadObject>(h);
  std::lock_guard lk(kernelMutex());
  if (!obj || obj->ended) {
    return fail(ERROR_INVALID_HANDLE, false);
  }
  fn(obj->tid);
  return true;
}

}  // namespace

BOOL SetThreadPriority(HANDLE hThread, int priority) {
  int nice = 0;
  if (!plat::niceForPriorityLevel(priority, &nice)) {
    return fail(ERROR_INVALID_PARAMETER, false);
  }
  int err = 0;
  DWORD tid = 0;
  if (!withThread(hThread, [&](DWORD t) { tid = t, err = plat::detail::setNice(t, nice); }))
    return false;
  // A refusal counts as success, although the priority did not change.
  if (err == 0 || plat::detail::isRefusal(err, tid, nice)) return true;
  return fail(err == ESRCH ? ERROR_INVALID_HANDLE : WinErrorFromErrno(err), false);
}

int GetThreadPriority(HANDLE hThread) {
  int nice = 0, err = 0;
  if (!withThread(hThread, [&](DWORD tid) {
        // Cleared because -1 is also a valid nice value.
        errno = 0;
        nice = ::getpriority(PRIO_PROCESS, tid);
        err = errno;
      }))
    return THREAD_PRIORITY_ERROR_RETURN;
  if (err != 0) {
    SetLastError(err == ESRCH ? ERROR_INVALID_HANDLE : WinErrorFromErrno(err));
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  // Nice 3 is nearer to 5 than to 0 and gives THREAD_PRIORITY_BELOW_NORMAL.
  return plat::priorityLevelFromNice(nice);
}

BOOL GetExitCodeThread(HANDLE hThread, DWORD* exitCode) {
  // Looked up directly because withThread turns away ended threads, whose exit code is wanted
  // here.
  auto obj = plat::detail::findHandleAs<ThreadObject>(hThread);
  if (!obj) {
    return fail(ERROR_INVALID_HANDLE, false);
  }
  std::lock_guard lk(kernelMutex());
  if (exitCode) *exitCode = obj->ended ? obj->exitCode : STILL_ACTIVE;
  return true;
}
