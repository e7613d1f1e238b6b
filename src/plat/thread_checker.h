#pragma once
// A debug-only check that a call meant for one thread runs there: GUI-thread-only calls
// (component constructors, ShowModal, timer changes, window procedures) assert it on entry.
// Any thread may check. The check is compiled in debug builds and where the build defines
// HUB_THREAD_CHECKS (every build of this project unless configured off); elsewhere it costs
// nothing and never fails.
#include <cstdio>
#include <cstdlib>

#include "plat/messages.h"

namespace plat {

// Bound to a thread (the GUI thread unless told otherwise).
class ThreadChecker {
 public:
  explicit ThreadChecker(DWORD tid = MainThreadID()) : tid_(tid) {}
  bool calledOnValidThread() const { return GetCurrentThreadId() == tid_; }
  DWORD boundThread() const { return tid_; }

 private:
  DWORD tid_;
};

// Ends the program with a message naming `what` when it runs off the GUI thread (debug builds).
inline void checkGuiThread(const char* what) {
#if !defined(NDEBUG) || defined(HUB_THREAD_CHECKS)
  if (!ThreadChecker().calledOnValidThread()) {
    std::fprintf(stderr, "%s called on thread %u, not on the GUI thread %u\n", what,
                 unsigned(GetCurrentThreadId()), unsigned(MainThreadID()));
    std::abort();
  }
#else
  (void)what;
#endif
}

}  // namespace plat
