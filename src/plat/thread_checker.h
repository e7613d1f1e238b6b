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
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "plat/messages.h"

namespace plat {

class ThreadChecker {
 public:
  // Bound to the calling thread.
  ThreadChecker() : tid_(GetCurrentThreadId()) {}
  // Bound to a given thread (MainThreadID() for GUI-thread objects).
  explicit ThreadChecker(DWORD tid) : tid_(tid) {}
  ThreadChecker(const ThreadChecker&) = delete;
  ThreadChecker& operator=(const ThreadChecker&) = delete;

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

#if !defined(NDEBUG) || defined(HUB_THREAD_CHECKS)
#define HUB_CHECK_CALLED_ON_VALID_THREAD(checker)                                             \
  do {                                                                                        \
    if (!(checker).calledOnValidThread())                                                     \
      ::plat::detail::failThreadCheck(__FILE__, __LINE__, __func__, (checker).boundThread()); \
  } while (0)
#else
#define HUB_CHECK_CALLED_ON_VALID_THREAD(checker) \
  do {                                            \
  } while (0)
#endif

// An invariant that must hold; checked in every build.
#define HUB_VERIFY(condition)                                                     \
  do {                                                                            \
    if (!(condition)) ::plat::detail::failVerify(__FILE__, __LINE__, #condition); \
  } while (0)
