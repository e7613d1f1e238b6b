#pragma once
// Thread rules that check themselves. An object whose operations belong to one thread (its owner)
// holds a ThreadChecker and opens each owner-thread operation with
// HUB_CHECK_CALLED_ON_VALID_THREAD(checker_): called from any other thread, the program ends at
// once with the file, the line, the operation and both thread ids. HUB_VERIFY(condition) ends it
// the same way when an invariant that must hold does not.
//
// Threads: a checker is bound to the thread that made it, or to the one it is given; detach()
// lets the next thread that checks it take it (an object made on one thread and handed to its
// owner before first use). Any thread may ask calledOnValidThread().
// Never: a checker costs a thread-id read and a compare; it takes no lock and never allocates.
// The checks are compiled in every build of this project (HUB_THREAD_CHECKS, on by default).
// A field only the owner thread touches is marked HUB_GUARDED_BY_CONTEXT(checker_)
// (plat/thread_annotations.h): clang's analysis then refuses a use before the check.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "plat/messages.h"
#include "plat/thread_annotations.h"

namespace plat {

class HUB_CAPABILITY("thread") ThreadChecker {
 public:
  // Bound to the calling thread.
  ThreadChecker() : tid_(GetCurrentThreadId()) {}
  // Bound to a given thread (MainThreadID() for GUI-thread objects).
  explicit ThreadChecker(DWORD tid) : tid_(tid) {}
  // A copy (of a plain value that holds a checker) belongs to the thread that makes it; an
  // assignment keeps the checker's own thread.
  ThreadChecker(const ThreadChecker&) : tid_(GetCurrentThreadId()) {}
  ThreadChecker& operator=(const ThreadChecker&) { return *this; }

  // True on the bound thread; a detached checker binds to the thread that asks first.
  bool calledOnValidThread() const {
    DWORD me = GetCurrentThreadId();
    DWORD bound = tid_.load(std::memory_order_relaxed);
    if (bound == 0 && tid_.compare_exchange_strong(bound, me)) return true;
    return bound == me;
  }
  DWORD boundThread() const { return tid_.load(std::memory_order_relaxed); }
  // Unbinds: the next thread that checks becomes the owner.
  void detach() { tid_.store(0, std::memory_order_relaxed); }
  // Binds to another thread from now on.
  void rebind(DWORD tid) { tid_.store(tid, std::memory_order_relaxed); }

 private:
  mutable std::atomic<DWORD> tid_;
};

namespace detail {
[[noreturn]] inline void failThreadCheck(const char* file, int line, const char* what,
                                         DWORD bound) {
  std::fprintf(stderr, "%s:%d: %s called on thread %u, not on its owner thread %u\n", file, line,
               what, unsigned(GetCurrentThreadId()), unsigned(bound));
  std::fflush(stderr);
  std::abort();
}
[[noreturn]] inline void failVerify(const char* file, int line, const char* condition) {
  std::fprintf(stderr, "%s:%d: VERIFY failed: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}
// What HUB_CHECK_CALLED_ON_VALID_THREAD leaves in its scope: to the analysis, the checked thread
// holds the checker until the scope ends.
class HUB_SCOPED_CAPABILITY ScopedThreadCheck {
 public:
  ScopedThreadCheck(const ThreadChecker& checker, const char* file, int line, const char* what)
      HUB_ACQUIRE(checker) {
#if !defined(NDEBUG) || defined(HUB_THREAD_CHECKS)
    if (!checker.calledOnValidThread()) failThreadCheck(file, line, what, checker.boundThread());
#else
    (void)checker, (void)file, (void)line, (void)what;
#endif
  }
  ~ScopedThreadCheck() HUB_RELEASE() {}
  ScopedThreadCheck(const ScopedThreadCheck&) = delete;
  ScopedThreadCheck& operator=(const ScopedThreadCheck&) = delete;
};
}  // namespace detail

// Ends the program with a message naming `what` when it runs off the GUI thread.
inline void checkGuiThread(const char* what) {
#if !defined(NDEBUG) || defined(HUB_THREAD_CHECKS)
  if (GetCurrentThreadId() != MainThreadID()) {
    std::fprintf(stderr, "%s called on thread %u, not on the GUI thread %u\n", what,
                 unsigned(GetCurrentThreadId()), unsigned(MainThreadID()));
    std::fflush(stderr);
    std::abort();
  }
#else
  (void)what;
#endif
}

}  // namespace plat

// A statement at the head of an owner-thread operation; it stays in force to the end of the
// enclosing block (which is what the analysis sees).
#define HUB_THREAD_CHECK_CONCAT_(a, b) a##b
#define HUB_THREAD_CHECK_NAME_(line) HUB_THREAD_CHECK_CONCAT_(hubThreadCheck_, line)
#define HUB_CHECK_CALLED_ON_VALID_THREAD(checker)            \
  const ::plat::detail::ScopedThreadCheck HUB_THREAD_CHECK_NAME_(__LINE__)( \
      (checker), __FILE__, __LINE__, __func__)

// An invariant that must hold; checked in every build.
#define HUB_VERIFY(condition)                                                     \
  do {                                                                            \
    if (!(condition)) ::plat::detail::failVerify(__FILE__, __LINE__, #condition); \
  } while (0)
