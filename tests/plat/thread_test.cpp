/*
 * Exercises threads from creation to teardown: starting, waiting, calls handed to the main thread,
 * message queues, handles, names and priorities. Most tests give a lambda to FnThread, which runs
 * it as Execute on the worker, and look at the results once WaitFor returns. The test body is on
 * the main thread, so work that a worker passes over with Synchronize, Queue or OnTerminate runs
 * there while the body waits or pumps messages. Priority tests change real nice values, and the
 * refusal test drops its privilege in a child process.
 */
#include "plat/thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "common/pumps.h"
#include "plat/debug_output.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "plat/support/messaging.h"
#include "plat/support/privileges.h"
#include "plat/sync.h"

namespace {

// Numbers from WM_USER up are free for private use, so this one cannot be mistaken for a system
// message.
constexpr UINT kWmJob = WM_USER + 7;

// A thread whose Execute is a function given by the test.
class FnThread : public TThread {
 public:
  // The base class is constructed before fn_, so a thread that began at once could find no
  // function to call. Suspended by default, it also lets a test set its handlers before Start.
  explicit FnThread(std::function<void(FnThread&)> fn, bool createSuspended = true)
      : TThread(createSuspended), fn_(std::move(fn)) {}
  using TThread::ReturnValue;
  using TThread::SetReturnValue;

 protected:
  void Execute() override { fn_(*this); }

 private:
  // Called on the worker and often holds references to a test's locals. Those are declared before
  // the thread, so that the thread object is destroyed first.
  std::function<void(FnThread&)> fn_;
};

using hubtest::pumpMessagesUntil;

// Linux keeps a nice value for each thread, and PRIO_PROCESS accepts a thread id there, so this
// reads that one thread and not the whole process.
int niceOf(DWORD tid) {
  errno = 0;
  return getpriority(PRIO_PROCESS, tid);
}

TEST(Thread, SuspendedThreadHasItsQueueAndRunsOnlyAfterStart) {
  std::atomic<bool> ran{false};
  FnThread t([&](FnThread& self) {
    ran = true;
    MSG m;
    // GetMessage gives 0 for WM_QUIT and a negative value on error, so only a real message sets
    // the result. The 42 goes from the post's wParam to WaitFor; if the early post were lost, the
    // worker would block here.
    if (GetMessage(&m, 0, 0, 0) > 0 && m.message == kWmJob) self.SetReturnValue(int(m.wParam));
  });
  EXPECT_TRUE(t.Suspended());
  EXPECT_NE(t.ThreadID(), 0u);
  EXPECT_NE(t.ThreadID(), GetCurrentThreadId());
  ASSERT_TRUE(PostThreadMessage(t.ThreadID(), kWmJob, 42, 0));  // the queue exists before Start
  // Gives a thread that wrongly runs before Start the time to show it.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(ran);
  t.Start();
  EXPECT_FALSE(t.Suspended());
  EXPECT_EQ(t.WaitFor(), 42u);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(t.Finished());
}

TEST(Thread, StartOfAStartedThreadRaisesAndResumeDoesNothing) {
  FnThread t([](FnThread&) {});
  t.Start();
  try {
    t.Start();
    ADD_FAILURE() << "no exception";
  } catch (const EThread& e) {
    EXPECT_EQ(e.Message, "Cannot call Start on a running or suspended thread");
  }
  // Resume is harmless on a started thread and, below, on an ended one, while Start raises in both
  // states.
  t.Resume();
  t.WaitFor();
  EXPECT_THROW(t.Start(), EThread);
  t.Resume();
}

TEST(Thread, ResumeStartsASuspendedThread) {
  FnThread t([](FnThread& self) { self.SetReturnValue(5); });
  t.Resume();
  EXPECT_EQ(t.WaitFor(), 5u);
}

// Created running: starts in AfterConstruction, when the object is complete.
class RunningThread : public TThread {
 public:
  // AfterConstruction has to come last, when value_ is set and Execute is the override of this
  // class. Starting from the base constructor could run the thread on a half-built object.
  explicit RunningThread(int value) : TThread(false), value_(value) { AfterConstruction(); }

 protected:
  void Execute() override { SetReturnValue(value_); }

 private:
  int value_;
};

TEST(Thread, ThreadCreatedRunningStartsWhenComplete) {
  RunningThread t(17);
  EXPECT_EQ(t.WaitFor(), 17u);
  t.AfterConstruction();  // again: nothing
}

TEST(Thread, AfterConstructionDoesNotStartASuspendedThread) {
  std::atomic<bool> ran{false};
  {
    FnThread t([&](FnThread&) { ran = true; });
    t.AfterConstruction();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(t.Suspended());
  }  // destroying a thread that never started does not run Execute
  EXPECT_FALSE(ran);
}

TEST(Thread, ExecuteSeesTerminate) {
  std::atomic<bool> looping{false};
  FnThread t([&](FnThread& self) {
    int rounds = 0;
    while (!self.Terminated()) {
      // Tells the main thread that Execute has really begun. A Terminate sent earlier could skip
      // Execute, and the result would not be 1.
      looping = true;
      ++rounds;
      std::this_thread::yield();
    }
    self.SetReturnValue(rounds > 0 ? 1 : 0);
  });
  t.Start();
  while (!looping) std::this_thread::yield();
  EXPECT_FALSE(t.Terminated());
  t.Terminate();
  EXPECT_TRUE(t.Terminated());
  EXPECT_EQ(t.WaitFor(), 1u);
}

TEST(Thread, TerminatedBeforeStartSkipsExecuteButEnds) {
  std::atomic<bool> ran{false};
  FnThread t([&](FnThread&) { ran = true; });
  t.Terminate();
  // The thread must still run to its end, or WaitFor would hang; only Execute is left out.
  t.Start();
  t.WaitFor();
  EXPECT_FALSE(ran);
  EXPECT_TRUE(t.Finished());
}

TEST(Thread, OnTerminateRunsOnTheMainThreadWhileItWaits) {
  FnThread t([](FnThread& self) { self.SetReturnValue(3); });
  // Plain variables will do, because the handler runs on the thread that reads them afterwards. It
  // must already find Finished true.
  DWORD ranOn = 0;
  bool finishedThen = false;
  TThread* sender = nullptr;
  t.SetOnTerminate([&](TThread* s) {
    ranOn = GetCurrentThreadId();
    finishedThen = s->Finished();
    sender = s;
  });
  t.Start();
  EXPECT_EQ(t.WaitFor(), 3u);  // would never return if it did not serve the terminate call
  EXPECT_EQ(ranOn, MainThreadID());
  EXPECT_EQ(sender, &t);
  EXPECT_TRUE(finishedThen);
}

TEST(Thread, OnTerminateExceptionGoesToTheLoopHandler) {
  std::vector<std::string> seen;
  plat::SetLoopExceptionHandler(
      [&](std::exception_ptr p) { seen.push_back(CaptureException(p)->Message); });
  FnThread t([](FnThread&) {});
  t.SetOnTerminate([](TThread*) { throw Exception("terminate failed"); });
  t.Start();
  // The handler throws while the main thread is inside this call, yet the exception must not come
  // out of it: the loop handler receives it instead.
  t.WaitFor();
  // The handler refers to the local vector, so it is removed before that vector goes away.
  plat::SetLoopExceptionHandler(nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "terminate failed");
}

TEST(Thread, SynchronizeRunsOnTheMainThreadAndRaisesBackInTheWorker) {
  DWORD ranOn = 0;
  std::string caught;
  FnThread t([&](FnThread& self) {
    self.Synchronize([&] { ranOn = GetCurrentThreadId(); });
    // The lambda throws on the main thread, which is serving calls inside WaitFor. The exception
    // is carried over and raised again here with its type kept, otherwise this catch would not
    // match.
    try {
      TThread::Synchronize(&self, [] { throw EConvertError("bad value"); });
    } catch (const EConvertError& e) {
      caught = e.Message;
    }
  });
  t.Start();
  t.WaitFor();
  EXPECT_EQ(ranOn, MainThreadID());
  EXPECT_EQ(caught, "bad value");
}

TEST(Thread, SynchronizeOnTheMainThreadIsADirectCall) {
  bool ran = false;
  // Nothing pumps messages here, so a call that was merely queued would leave ran false.
  TThread::Synchronize(nullptr, [&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(Thread, QueueRunsOnTheMainThreadWhenItPumps) {
  std::atomic<DWORD> ranOn{0};
  FnThread t([&](FnThread& self) { self.Queue([&] { ranOn = GetCurrentThreadId(); }); });
  t.Start();
  t.WaitFor();
  // Queue does not hold the worker, so the thread may have ended before its call runs. The
  // condition holds whether WaitFor has already served the call or the pump does.
  EXPECT_TRUE(pumpMessagesUntil([&] { return ranOn != 0u; }));
  EXPECT_EQ(ranOn, MainThreadID());
}

// Counts its destructions.
class CountedThread : public TThread {
 public:
  // Static, because it is read after the object has deleted itself. The test sets it back to zero
  // first.
  static inline std::atomic<int> destroyed{0};
  CountedThread() : TThread(true) {}
  ~CountedThread() override { ++destroyed; }

 protected:
  void Execute() override {}
};

TEST(Thread, FreeOnTerminateFreesExactlyOnceAfterOnTerminate) {
  CountedThread::destroyed = 0;
  auto* t = new CountedThread;
  t->SetFreeOnTerminate(true);
  // -1 stands for a handler that never ran; 0 shows it ran before the destructor, 1 after it.
  int destroyedInHandler = -1;
  t->SetOnTerminate([&](TThread*) { destroyedInHandler = CountedThread::destroyed; });
  // Taken before Start, since from then on the object may be deleted and t must not be used.
  HANDLE h = t->Handle();
  // A thread that frees itself could vanish under the waiter, so WaitFor refuses it even before
  // the start.
  EXPECT_THROW(t->WaitFor(), EThread);
  t->Start();
  ASSERT_TRUE(pumpMessagesUntil([] { return CountedThread::destroyed.load() > 0; }));
  // Leaves time for a second deletion to show in the counter.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(CountedThread::destroyed, 1);
  EXPECT_EQ(destroyedInHandler, 0);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);  // its handle went with it
}

TEST(Thread, ExceptionEscapingExecuteIsKeptAsFatalException) {
  FnThread t([](FnThread& self) {
    // Set before the throw: the 9 must survive the exception, which ends the thread and not the
    // program.
    self.SetReturnValue(9);
    throw EConvertError("not a number");
  });
  t.Start();
  EXPECT_EQ(t.WaitFor(), 9u);
  ASSERT_NE(t.FatalException(), nullptr);
  EXPECT_EQ(t.FatalException()->ClassName(), "EConvertError");
  EXPECT_EQ(t.FatalException()->Message, "not a number");

  // A standard exception is kept too, with its what() text as the Message.
  FnThread u([](FnThread&) { throw std::runtime_error("plain"); });
  u.Start();
  u.WaitFor();
  ASSERT_NE(u.FatalException(), nullptr);
  EXPECT_EQ(u.FatalException()->Message, "plain");

  FnThread v([](FnThread&) {});
  v.Start();
  v.WaitFor();
  EXPECT_EQ(v.FatalException(), nullptr);
}

TEST(Thread, HandleIsSignalledWhenTheThreadEnds) {
  // Manual reset and not set: it holds the worker inside Execute while the checks below look at a
  // running thread.
  HANDLE go = CreateEvent(nullptr, true, false, nullptr);
  FnThread t([&](FnThread& self) {
    WaitForSingleObject(go, INFINITE);
    self.SetReturnValue(77);
  });
  t.Start();
  DWORD code = 0;
  EXPECT_EQ(WaitForSingleObject(t.Handle(), 0), WAIT_TIMEOUT);
  ASSERT_TRUE(GetExitCodeThread(t.Handle(), &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  SetEvent(go);
  EXPECT_EQ(WaitForSingleObject(t.Handle(), INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeThread(t.Handle(), &code));
  EXPECT_EQ(code, 77u);
  // WaitFor still returns the value after the handle has been waited on and its exit code read.
  EXPECT_EQ(t.WaitFor(), 77u);
  CloseHandle(go);
}

TEST(Thread, QueueAndWindowsAreGoneWhenTheHandleIsSignalled) {
  // Both ways of waiting must keep the same promise: once they return, the thread's window, queue
  // and queued references are gone.
  for (const bool byWaitFor : {true, false}) {
    std::atomic<HWND> window{0};
    std::atomic<bool> destroyRan{false};
    std::atomic<int> live{0};
    FnThread t([&](FnThread& self) {
      // Execute leaves the window open on purpose, so it is the thread's own teardown that has to
      // send WM_DESTROY.
      window = CreateWindowPlat(
          WindowParams{"TThreadWindow", "", 0, [&](HWND, UINT msg, WPARAM, LPARAM) {
                         if (msg == WM_DESTROY) {
                           // slow teardown: a waiter must not overtake it
                           std::this_thread::sleep_for(std::chrono::milliseconds(20));
                           destroyRan = true;
                         }
                         return LRESULT(0);
                       }});
      // This pointer is gone when Execute returns. The unread message then holds the last
      // reference, and live falls to 0 only if discarding the queue releases it.
      IPtr<msgtest::Counted> obj(new msgtest::Counted(live));
      PostThreadMessageWithReference(self.ThreadID(), kWmJob, 0, obj.get());  // never pumped
    });
    t.Start();
    if (byWaitFor)
      t.WaitFor();
    else
      ASSERT_EQ(WaitForSingleObject(t.Handle(), INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(destroyRan) << byWaitFor;
    EXPECT_FALSE(IsWindow(window)) << byWaitFor;
    EXPECT_EQ(live.load(), 0) << byWaitFor;
    // Cleared so that the error read below must come from the failed post.
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessage(t.ThreadID(), kWmJob, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_THREAD_ID));
  }
}

TEST(Thread, WaitForFromAnotherWorkerAndOnItself) {
  HANDLE go = CreateEvent(nullptr, true, false, nullptr);
  std::string ownError;
  FnThread target([&](FnThread& self) {
    // Waiting for itself could never end, so the call must raise at once. The thread then carries
    // on, to be waited for by the other worker.
    try {
      self.WaitFor();
    } catch (const EThread& e) {
      ownError = e.Message;
    }
    WaitForSingleObject(go, INFINITE);
    self.SetReturnValue(11);
  });
  std::atomic<DWORD> seen{0};
  FnThread waiter([&](FnThread&) { seen = target.WaitFor(); });
  target.Start();
  waiter.Start();
  // The event stays set, so it does not matter whether target has reached its wait yet.
  SetEvent(go);
  waiter.WaitFor();
  EXPECT_EQ(seen, 11u);
  EXPECT_EQ(ownError, "Cannot call WaitFor on the thread itself");
  CloseHandle(go);
}

TEST(Thread, NameForDebuggingIsCutTo15Characters) {
  std::string name;
  FnThread t([&](FnThread& self) {
    // Linux keeps 16 bytes for a thread name, terminator included, so these 23 characters lose
    // their last 8. The file is read inside the thread because its entry disappears when the
    // thread ends.
    TThread::NameThreadForDebugging("TSkypeSendMessageThread");
    std::ifstream f("/proc/self/task/" + std::to_string(self.ThreadID()) + "/comm");
    std::getline(f, name);
  });
  t.Start();
  t.WaitFor();
  EXPECT_EQ(name, "TSkypeSendMessa");

  FnThread other([](FnThread&) {});
  // With an id the name goes to another thread, here one that was never started but already exists
  // for the system.
  TThread::NameThreadForDebugging("parked", other.ThreadID());
  std::ifstream f("/proc/self/task/" + std::to_string(other.ThreadID()) + "/comm");
  std::getline(f, name);
  EXPECT_EQ(name, "parked");
}

TEST(ThreadPriority, MappingTables) {
  struct Row {
    TThreadPriority priority;
    int level;
    int nice;
  };
  const Row rows[] = {{tpIdle, THREAD_PRIORITY_IDLE, 19},
                      {tpLowest, THREAD_PRIORITY_LOWEST, 10},
                      {tpLower, THREAD_PRIORITY_BELOW_NORMAL, 5},
                      {tpNormal, THREAD_PRIORITY_NORMAL, 0},
                      {tpHigher, THREAD_PRIORITY_ABOVE_NORMAL, -5},
                      {tpHighest, THREAD_PRIORITY_HIGHEST, -10},
                      {tpTimeCritical, THREAD_PRIORITY_TIME_CRITICAL, -20}};
  // Each row is checked in both directions, for the TThreadPriority value and for the Win32 level.
  for (const Row& r : rows) {
    EXPECT_EQ(plat::niceForThreadPriority(r.priority), r.nice);
    EXPECT_EQ(plat::threadPriorityFromNice(r.nice), r.priority);
    // 99 lies outside the nice range of -20 to 19, so an output that was never written would show.
    int nice = 99;
    EXPECT_TRUE(plat::niceForPriorityLevel(r.level, &nice));
    EXPECT_EQ(nice, r.nice);
    EXPECT_EQ(plat::priorityLevelFromNice(r.nice), r.level);
  }
  int nice = 99;
  // Valid levels are -2 to 2 and the two ends, -15 and 15. Numbers between or beyond them are
  // refused, not rounded as nice values are.
  for (int bad : {-16, -3, 3, 14, 16, 7})
    EXPECT_FALSE(plat::niceForPriorityLevel(bad, &nice)) << bad;
  // Nice values between the steps go to the nearest priority.
  EXPECT_EQ(plat::threadPriorityFromNice(15), tpIdle);
  // The smaller distance wins: 12 is 2 from 10 but 7 from 19, -2 is 2 from 0 but 3 from -5, and
  // -16 is 4 from -20 but 6 from -10.
  EXPECT_EQ(plat::threadPriorityFromNice(12), tpLowest);
  EXPECT_EQ(plat::threadPriorityFromNice(1), tpNormal);
  EXPECT_EQ(plat::threadPriorityFromNice(-2), tpNormal);
  EXPECT_EQ(plat::threadPriorityFromNice(-16), tpTimeCritical);
}

TEST(ThreadPriority, SetPriorityChangesTheNiceValueOfTheThread) {
  if (geteuid() != 0) GTEST_SKIP() << "raising priorities needs privileges";
  FnThread t([](FnThread&) {});
  EXPECT_EQ(t.Priority(), tpNormal);
  t.SetPriority(tpHighest);
  EXPECT_EQ(t.Priority(), tpHighest);
  EXPECT_EQ(niceOf(t.ThreadID()), -10);
  t.SetPriority(tpIdle);
  EXPECT_EQ(niceOf(t.ThreadID()), 19);
  EXPECT_EQ(niceOf(GetCurrentThreadId()), 0);  // only that thread
  EXPECT_EQ(GetThreadPriority(t.Handle()), THREAD_PRIORITY_IDLE);

  // Going from 19 to -5 is a raise again, which Linux refuses to an ordinary user; hence the check
  // for root at the top.
  EXPECT_TRUE(SetThreadPriority(t.Handle(), THREAD_PRIORITY_ABOVE_NORMAL));
  EXPECT_EQ(niceOf(t.ThreadID()), -5);
  EXPECT_EQ(GetThreadPriority(t.Handle()), THREAD_PRIORITY_ABOVE_NORMAL);
  t.Start();
  t.WaitFor();
  t.SetPriority(tpLower);  // an ended thread keeps the value
  EXPECT_EQ(t.Priority(), tpLower);
}

TEST(ThreadPriority, Win32FaceRefusesBadArguments) {
  FnThread t([](FnThread&) {});
  SetLastError(0);
  EXPECT_FALSE(SetThreadPriority(t.Handle(), 5));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetThreadPriority(0x7777, THREAD_PRIORITY_NORMAL));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetThreadPriority(0x7777), THREAD_PRIORITY_ERROR_RETURN);
  // GetCurrentThread stands for the calling thread. The expected level comes from its actual nice
  // value, since the tests may themselves run at another priority.
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()),
            plat::priorityLevelFromNice(niceOf(GetCurrentThreadId())));
  t.Start();
  t.WaitFor();
  // The Win32 call refuses an ended thread, whereas SetPriority on the object still accepts a
  // value.
  EXPECT_FALSE(SetThreadPriority(t.Handle(), THREAD_PRIORITY_NORMAL));  // ended
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Without privileges a raise is refused: the priority stays and the refusal is traced.
void refusedRaiseKeepsThePriority() {
  // Runs in the death test's child, so the test program keeps its own privilege. The exit code
  // tells which step failed: 2 for the drop itself, 3 to 6 for the checks below.
  if (!dropNicePrivilege()) _exit(2);
  auto sink = std::make_shared<plat::CapturingDebugSink>();
  plat::setDebugSink(sink);
  int failure = 0;
  {
    FnThread t([](FnThread&) {});
    t.SetPriority(tpTimeCritical);
    // SetPriority returns no result, so the refusal is seen from the unchanged priority, the real
    // nice value and the captured trace.
    if (t.Priority() != tpNormal || niceOf(t.ThreadID()) != 0)
      failure = 3;
    else if (!sink->contains("refused"))
      failure = 4;
    else if (!SetThreadPriority(t.Handle(), THREAD_PRIORITY_HIGHEST))
      failure = 5;  // no failure
    else if (niceOf(t.ThreadID()) != 0)
      failure = 6;
    t.Start();
    t.WaitFor();
  }
  // Ends the child at once with the code as its status. The block above has closed by then, so the
  // thread object is already destroyed.
  _exit(failure);
}

TEST(ThreadPriorityDeathTest, RefusalFallsBackToTheUnchangedPriority) {
  // In this style the child runs the test program afresh up to this statement, rather than going
  // on from a fork of a process that may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(refusedRaiseKeepsThePriority(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
