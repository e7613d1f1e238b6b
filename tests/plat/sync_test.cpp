// Mutexes, events, semaphores and the waits on them, on the virtual clock.
#include "plat/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/real_time.h"
#include "common/virtual_clock.h"
#include "common/virtual_time.h"
#include "plat/clock.h"
#include "plat/detail/kernel.h"
#include "plat/errors.h"
#include "rtl/exception.h"

namespace {

using plat::detail::kernelMutex;

// Runs fn on its own thread and keeps its result.
class Worker {
 public:
  // The lambda captures this, so a Worker stays where it was built; tests that need several keep
  // them behind unique_ptr. The thread may already run before the constructor returns.
  explicit Worker(std::function<DWORD()> fn)
      : thread_([this, fn = std::move(fn)] {
          tid_ = plat::detail::currentThread().tid;
          // Set after tid_, so whoever sees started_ true also reads the real thread ID.
          started_ = true;
          result_ = fn();
          // Set after result_, so done() being true means the result is stored.
          done_ = true;
        }) {}
  // Joining here keeps the locals a test lambda refers to alive while it runs, and std::thread
  // would terminate the program if destroyed unjoined. A wait that does not end therefore hangs
  // the test at this point.
  ~Worker() { join(); }
  void join() {
    // After the first join the thread is no longer joinable, so result(), a direct join() and the
    // destructor can follow each other.
    if (thread_.joinable()) thread_.join();
  }
  // Does not block, which lets a test assert that a wait is still going on.
  bool done() const { return done_; }
  // Blocks until fn has returned, so the placeholder in result_ is not what callers see.
  DWORD result() {
    join();
    return result_;
  }
  // Spins until the thread has stored its ID, which can be later than the constructor's return.
  DWORD tid() const {
    while (!started_) std::this_thread::yield();
    return tid_;
  }

 private:
  // The atomics stand before thread_ because members are initialised in declaration order and the
  // thread writes to them as soon as it starts.
  std::atomic<bool> started_{false};
  std::atomic<bool> done_{false};
  std::atomic<DWORD> result_{0xDEADBEEF};
  std::atomic<DWORD> tid_{0};
  std::thread thread_;
};

// Looks the handle up first and then reads the waiter list under kernelMutex, which guards it. A
// handle without an object counts as 0 waiters.
size_t waiterCount(HANDLE h) {
  auto obj = plat::detail::findHandle(h);
  std::lock_guard lk(kernelMutex());
  return obj ? obj->waiters.size() : 0;
}

// Real-time poll (bounded) until cond holds.
bool eventually(const std::function<bool()>& cond) { return hubtest::eventually(cond, 10000); }

// Returns once at least n waits are registered on h, so that a following SetEvent or clock advance
// meets threads that really wait. ASSERT_TRUE leaves just this helper: after a failure the calling
// test still goes on.
void waitForWaiters(HANDLE h, size_t n) {
  ASSERT_TRUE(eventually([&] { return waiterCount(h) >= n; })) << "waiters never arrived";
}

// GoogleTest builds a new fixture for each test, so each one has its own clock_. The tests compare
// differences from a start value instead of absolute times.
class SyncTest : public ::testing::Test {
 protected:
  plat::Ticks now() { return clock_->ticks(); }

  hubtest::VirtualTime clock_;
};

// ---- Mutex ----

enum class OtherThread { None, Holds, EndedHolding, TookAndReleased };

// One row of the table below: what another thread did with the mutex beforehand, and what the
// driving thread's 10000 ms wait must then return.
struct MutexCase {
  const char* name;
  OtherThread other;
  DWORD expected;
  plat::Ticks elapsed;  // virtual ms the driving thread's wait takes
  // Tells whether the driving thread owns the mutex after its wait, and so whether its
  // ReleaseMutex must succeed or fail with ERROR_NOT_OWNER.
  bool ownedAfter;
};

class MutexOutcome : public SyncTest, public ::testing::WithParamInterface<MutexCase> {};

// A worker brings the mutex into the state the case names, then the driving thread waits on it.
// For HeldByAnother the wait returns WAIT_TIMEOUT after 10000 virtual ms and the release is
// refused; for OwnerEndedHoldingIt it returns WAIT_ABANDONED_0 after 0 ms and the release works.
TEST_P(MutexOutcome, WaitOfTheDrivingThread) {
  const MutexCase& c = GetParam();
  HANDLE m = CreateMutex(nullptr, FALSE, nullptr);
  ASSERT_NE(m, 0u);
  HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> taken{false};
  std::unique_ptr<Worker> w;
  if (c.other != OtherThread::None) {
    w = std::make_unique<Worker>([&] {
      DWORD r = WaitForSingleObject(m, INFINITE);
      if (c.other == OtherThread::TookAndReleased) ReleaseMutex(m);
      // Set after the optional release, so the driving thread sees the mutex in its final state
      // for the TookAndReleased case.
      taken = true;
      if (c.other == OtherThread::Holds) WaitForSingleObject(done, INFINITE);
      return r;
    });
    ASSERT_TRUE(eventually([&] { return taken.load(); }));
    // Ending the thread is what abandons the mutex, so it has to be over before the timed wait. In
    // the Holds case a join here would deadlock, as that worker waits for done, which is set
    // further down.
    if (c.other != OtherThread::Holds) w->join();
  }

  const plat::Ticks start = now();
  EXPECT_EQ(WaitForSingleObject(m, 10000), c.expected);
  EXPECT_EQ(now() - start, c.elapsed);
  if (c.ownedAfter) {
    EXPECT_TRUE(ReleaseMutex(m));
  } else {
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  }
  // Lets the Holds worker finish; it has to come before result(), which joins it.
  SetEvent(done);
  if (w) {
    EXPECT_EQ(w->result(), WAIT_OBJECT_0);
  }
  CloseHandle(done);
  CloseHandle(m);
}

// Three of the cases end without moving the clock; the held mutex alone costs the full 10000 ms.
// The last argument turns each name into part of the test's name, so names must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, MutexOutcome,
    ::testing::Values(
        MutexCase{"Free", OtherThread::None, WAIT_OBJECT_0, 0, true},
        MutexCase{"HeldByAnother", OtherThread::Holds, WAIT_TIMEOUT, 10000, false},
        MutexCase{"OwnerEndedHoldingIt", OtherThread::EndedHolding, WAIT_ABANDONED_0, 0, true},
        MutexCase{"ReleasedByAnother", OtherThread::TookAndReleased, WAIT_OBJECT_0, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncTest, AbandonedOnlyOnceThenPlainlySignalled) {
  HANDLE m = CreateMutex(nullptr, FALSE, nullptr);
  // The temporary Worker takes the mutex and its thread ends without a release. The join makes
  // sure of that end before the next wait.
  Worker([&] { return WaitForSingleObject(m, INFINITE); }).join();
  // An abandoned result still gives ownership, which is why the release after it succeeds. That
  // release also clears the abandoned state, so the second wait is an ordinary one.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED_0);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST_F(SyncTest, BlockedWaiterGetsTheMutexAbandonedWhenTheOwnerEnds) {
  HANDLE m = CreateMutex(nullptr, FALSE, nullptr);
  HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> owned{false};
  Worker w([&] {
    WaitForSingleObject(m, INFINITE);
    WaitForSingleObject(m, INFINITE);  // held twice: the end abandons it anyway
    owned = true;
    return WaitForSingleObject(never, 1000);  // ends the thread at +1000, still owning m
  });
  ASSERT_TRUE(eventually([&] { return owned.load(); }));
  const plat::Ticks start = now();
  // This wait moves virtual time forward itself. At +1000 the worker's wait on the unset event
  // times out, its thread ends, and the mutex comes here long before the 60000 ms are over.
  EXPECT_EQ(WaitForSingleObject(m, 60000), WAIT_ABANDONED_0);
  EXPECT_EQ(now() - start, 1000u);
  // This is the result of the worker's wait on the event, not of its waits on the mutex.
  EXPECT_EQ(w.result(), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));  // the owner's recursion did not pass to the new owner
  CloseHandle(never);
  CloseHandle(m);
}

TEST_F(SyncTest, OwnerTakesAgainAndMustReleaseAsOften) {
  // Creating the mutex as owner counts as the first hold; the two waits below make it three, so
  // three releases are needed.
  HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
  // Asks from another thread, because the owner's own wait would succeed in any case. It gives
  // back what it takes, so the check leaves the mutex as it was.
  auto otherCanTake = [&] {
    return Worker([&] {
             DWORD r = WaitForSingleObject(m, 0);
             if (r == WAIT_OBJECT_0) ReleaseMutex(m);
             return r;
           }).result() == WAIT_OBJECT_0;
  };
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  // Two of the three holds are released, so the mutex is still owned.
  EXPECT_FALSE(otherCanTake());
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(otherCanTake());
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  CloseHandle(m);
}

TEST_F(SyncTest, ReleaseByANonOwnerFailsWith288) {
  HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
  Worker w([&] {
    SetLastError(0);
    BOOL ok = ReleaseMutex(m);
    // The last error belongs to the thread that made the call, so the worker has to read it itself
    // and hand it over as its result. The 288 in the test's name is ERROR_NOT_OWNER.
    return ok ? 0 : GetLastError();
  });
  EXPECT_EQ(w.result(), ERROR_NOT_OWNER);
  EXPECT_TRUE(ReleaseMutex(m));  // still ours
  CloseHandle(m);
}

TEST_F(SyncTest, NamedMutexTwiceIsTheSameObject) {
  const char* name = "SyncTest.NamedMutex";
  HANDLE a = CreateMutex(nullptr, TRUE, name);
  ASSERT_NE(a, 0u);
  // Both creations return a usable handle; just the last error tells a new object (ERROR_SUCCESS)
  // from an existing one (ERROR_ALREADY_EXISTS).
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE b = CreateMutex(nullptr, FALSE, name);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_NE(a, b);
  // Owned through a, so another thread cannot take it through b.
  EXPECT_EQ(Worker([&] { return WaitForSingleObject(b, 0); }).result(), WAIT_TIMEOUT);
  // Ownership lies with the thread and the object, not with the handle: taken through a, it can be
  // released through b.
  EXPECT_TRUE(ReleaseMutex(b));
  HANDLE c = OpenMutex(MUTEX_ALL_ACCESS, FALSE, name);
  ASSERT_NE(c, 0u);
  // The worker takes the mutex through c and releases it through a before it ends; otherwise the
  // object would be left abandoned.
  EXPECT_EQ(Worker([&] {
              DWORD r = WaitForSingleObject(c, 0);
              ReleaseMutex(a);
              return r;
            }).result(),
            WAIT_OBJECT_0);

  // A name belongs to one object, whatever the kind.
  SetLastError(0);
  EXPECT_EQ(CreateEvent(nullptr, TRUE, FALSE, name), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(OpenEvent(EVENT_ALL_ACCESS, FALSE, name), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // The name goes with the last handle.
  CloseHandle(a);
  CloseHandle(b);
  HANDLE d = OpenMutex(SYNCHRONIZE, FALSE, name);  // c still holds it
  EXPECT_NE(d, 0u);
  CloseHandle(c);
  CloseHandle(d);
  SetLastError(0);
  EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, "SyncTest.NoSuchMutex"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SyncTest, ANameFreedByItsLastHandleCanBeCreatedAfresh) {
  const char* name = "SyncTest.Fresh";
  HANDLE a = CreateMutex(nullptr, FALSE, name);
  CloseHandle(a);
  SetLastError(0);
  EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, name), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The freed name is reused for another kind of object. Had the mutex kept it, this would fail
  // with ERROR_INVALID_HANDLE, as in the test above.
  HANDLE e = CreateEvent(nullptr, FALSE, FALSE, name);
  EXPECT_NE(e, 0u);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(e);
}

// ---- Events ----

TEST_F(SyncTest, AutoResetEventReleasesOneWaiterPerSet) {
  HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> through{0};
  std::vector<std::unique_ptr<Worker>> ws;
  for (int i = 0; i < 3; ++i)
    ws.push_back(std::make_unique<Worker>([&] {
      DWORD r = WaitForSingleObject(e, INFINITE);
      ++through;
      return r;
    }));
  // With all three blocked, a SetEvent that wakes too many shows up in the count.
  waitForWaiters(e, 3);
  for (int n = 1; n <= 3; ++n) {
    EXPECT_TRUE(SetEvent(e));
    // Polls for at least n, not exactly n, so that an overshoot ends the poll and is reported by
    // the exact check below. The real-time sleep gives a wrongly woken worker the chance to be
    // counted.
    EXPECT_TRUE(eventually([&] { return through.load() >= n; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(through.load(), n) << "one SetEvent let more than one waiter through";
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << "the taken event stayed set";
  }
  for (auto& w : ws) EXPECT_EQ(w->result(), WAIT_OBJECT_0);
  CloseHandle(e);
}

TEST_F(SyncTest, AutoResetEventStaysSetUntilOneWaitTakesIt) {
  HANDLE e = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  // The event is created set, so this first wait takes it and the next one finds it reset.
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  SetEvent(e);
  SetEvent(e);  // does not count
  // Two sets in a row leave a single signal: one wait succeeds and the one after it times out.
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  CloseHandle(e);
}

TEST_F(SyncTest, ManualResetEventReleasesEveryWaiterUntilReset) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::vector<std::unique_ptr<Worker>> ws;
  for (int i = 0; i < 3; ++i)
    ws.push_back(std::make_unique<Worker>([&] { return WaitForSingleObject(e, INFINITE); }));
  waitForWaiters(e, 3);
  SetEvent(e);
  // One SetEvent has to release all three workers, since waiting does not reset a manual-reset
  // event.
  for (auto& w : ws) EXPECT_EQ(w->result(), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  ResetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  CloseHandle(e);
}

// ---- Time-outs on the virtual clock ----

TEST_F(SyncTest, DrivingThreadWaitMovesVirtualTimeItself) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  const plat::Ticks start = now();
  // Real time is measured as well: 10000 virtual ms must pass in under 5 real seconds, which shows
  // that the wait moved the clock instead of sleeping.
  const auto realStart = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(e, 10000), WAIT_TIMEOUT);
  EXPECT_EQ(now() - start, 10000u);
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(5));
  // A wait that timed out must have taken itself off the object's waiter list.
  EXPECT_EQ(waiterCount(e), 0u);
  CloseHandle(e);
}

TEST_F(SyncTest, WorkerTimesOutOnlyWhenTimeReachesItsDeadline) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<plat::Ticks> returnedAt{0};
  const plat::Ticks start = now();
  Worker w([&] {
    DWORD r = WaitForSingleObject(e, 5000);
    returnedAt = GetTickCount64();
    return r;
  });
  // The worker has to be waiting before the clock moves, or its 5000 ms would be counted from a
  // later start. With it in place, 4999 ms must leave it blocked and one more ms must end it.
  waitForWaiters(e, 1);
  clock_->advance(4999);
  // Real time, not virtual: a worker that returned too early gets the chance to set done_.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(w.done()) << "returned before its deadline";
  clock_->advance(1);
  EXPECT_EQ(w.result(), WAIT_TIMEOUT);
  EXPECT_EQ(returnedAt.load() - start, 5000u);
  CloseHandle(e);
}

TEST_F(SyncTest, WorkerWaitEndsWhenSignalledBeforeItsDeadline) {
  HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  Worker w([&] { return WaitForSingleObject(e, 5000); });
  waitForWaiters(e, 1);
  // 3000 of the 5000 ms have passed, so the signal arrives before the deadline and decides the
  // result.
  clock_->advance(3000);
  SetEvent(e);
  EXPECT_EQ(w.result(), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);  // the worker took it
  CloseHandle(e);
}

TEST_F(SyncTest, ZeroMsPollsWithoutMovingTime) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  const plat::Ticks start = now();
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  EXPECT_EQ(now(), start);
  CloseHandle(e);
}

// ---- WaitForMultipleObjects ----

TEST_F(SyncTest, WaitAnyTakesTheFirstSignalledInArrayOrder) {
  HANDLE unset = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE a = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  HANDLE b = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  HANDLE hs[] = {unset, a, b};
  // Index 0 is not set, and of the two set events the one at index 1 comes first. It alone is
  // reset by this wait; b keeps its signal for the next line.
  EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0) << "only the winner is taken";
  // Both auto-reset events have now been taken, one by each wait, and the first event was not set
  // at all.
  EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 0), WAIT_TIMEOUT);
  for (HANDLE h : hs) CloseHandle(h);
}

TEST_F(SyncTest, WaitAnyReportsAnAbandonedMutexByItsIndex) {
  HANDLE unset = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE m = CreateMutex(nullptr, FALSE, nullptr);
  Worker([&] { return WaitForSingleObject(m, INFINITE); }).join();
  // Listing the unset event twice puts the mutex at index 2, so the expected result is
  // WAIT_ABANDONED_0 + 2. Duplicates are allowed when waiting for any.
  HANDLE hs[] = {unset, unset, m};
  EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 0), WAIT_ABANDONED_0 + 2);
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(unset);
  CloseHandle(m);
}

TEST_F(SyncTest, WaitAllTakesNothingUntilEverythingCanBeTaken) {
  HANDLE autoSet = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  HANDLE manual = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE sem = CreateSemaphore(nullptr, 1, 5, nullptr);
  HANDLE hs[] = {autoSet, manual, sem};
  const plat::Ticks start = now();
  // The auto-reset event and the semaphore could be taken at once, but the manual event is not
  // set, so the wait must time out and leave both untouched.
  EXPECT_EQ(WaitForMultipleObjects(3, hs, TRUE, 250), WAIT_TIMEOUT);
  EXPECT_EQ(now() - start, 250u);
  LONG prev = -1;
  // Releasing is the way to read the count: prev is the value before the release. It is 1 here,
  // and the count becomes 2.
  ASSERT_TRUE(ReleaseSemaphore(sem, 1, &prev));
  EXPECT_EQ(prev, 1) << "a failed wait-all took the semaphore";
  SetEvent(manual);
  EXPECT_EQ(WaitForMultipleObjects(3, hs, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoSet, 0), WAIT_TIMEOUT);  // taken
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // manual stays set
  ASSERT_TRUE(ReleaseSemaphore(sem, 1, &prev));
  EXPECT_EQ(prev, 1);  // 2 - 1 taken by the wait
  for (HANDLE h : hs) CloseHandle(h);
}

TEST_F(SyncTest, WorkerWaitAllEndsWhenTheLastObjectIsSet) {
  HANDLE a = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE b = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE hs[] = {a, b};
  Worker w([&] { return WaitForMultipleObjects(2, hs, TRUE, INFINITE); });
  waitForWaiters(a, 1);
  // Half of the wait-all is now fulfilled. The worker must stay blocked and registered, and must
  // not take a until b can be taken with it.
  SetEvent(a);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(w.done());
  EXPECT_EQ(waiterCount(a), 1u);
  SetEvent(b);
  EXPECT_EQ(w.result(), WAIT_OBJECT_0);
  // Both auto-reset events were taken together when the wait ended, so neither is set any more.
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
  CloseHandle(a);
  CloseHandle(b);
}

TEST_F(SyncTest, WaitAllWithAMutexOwnedByAnotherThreadTimesOut) {
  HANDLE m = CreateMutex(nullptr, FALSE, nullptr);
  // Set all along and manual reset, so the mutex alone decides whether the wait-all can succeed.
  HANDLE e = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> owned{false};
  Worker w([&] {
    WaitForSingleObject(m, INFINITE);
    owned = true;
    WaitForSingleObject(release, INFINITE);
    // Released before the thread ends, so that the second wait-all gets WAIT_OBJECT_0 and not an
    // abandoned result.
    ReleaseMutex(m);
    return DWORD(0);
  });
  ASSERT_TRUE(eventually([&] { return owned.load(); }));
  HANDLE hs[] = {e, m};
  EXPECT_EQ(WaitForMultipleObjects(2, hs, TRUE, 100), WAIT_TIMEOUT);
  SetEvent(release);
  w.join();
  EXPECT_EQ(WaitForMultipleObjects(2, hs, TRUE, 100), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  for (HANDLE h : {m, e, release}) CloseHandle(h);
}

// One way to make a wait fail: call performs the wait on the test's thread and returns its result,
// and error is the last error it must leave behind.
struct FailCase {
  const char* name;
  std::function<DWORD()> call;
  DWORD error;
};

class WaitFailure : public SyncTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(WaitFailure, ReturnsWaitFailedWithTheLastError) {
  // Cleared first, so that an error left by earlier calls cannot pass for the expected one.
  SetLastError(0);
  EXPECT_EQ(GetParam().call(), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), GetParam().error);
}

// The event is created set, so a wait that still accepted the closed handle would return at once
// instead of hanging the test.
HANDLE closedHandle() {
  HANDLE h = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  CloseHandle(h);
  return h;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitFailure,
    ::testing::Values(
        FailCase{"ZeroHandle", [] { return WaitForSingleObject(0, 0); }, ERROR_INVALID_HANDLE},
        FailCase{"InvalidHandleValue",
                 [] { return WaitForSingleObject(INVALID_HANDLE_VALUE, 1000); },
                 ERROR_INVALID_HANDLE},
        FailCase{"ClosedHandle", [] { return WaitForSingleObject(closedHandle(), INFINITE); },
                 ERROR_INVALID_HANDLE},
        FailCase{"OneBadAmongGood",
                 [] {
                   HANDLE good = CreateEvent(nullptr, TRUE, TRUE, nullptr);
                   // The first handle is set, so a wait that skipped the bad one would return
                   // WAIT_OBJECT_0. One invalid handle must fail the whole call.
                   HANDLE hs[] = {good, 0x7777};
                   DWORD r = WaitForMultipleObjects(2, hs, FALSE, 0);
                   // This close runs between the failed wait and the test's check of the last
                   // error, so the case also relies on a successful CloseHandle leaving that error
                   // alone.
                   CloseHandle(good);
                   return r;
                 },
                 ERROR_INVALID_HANDLE},
        FailCase{"CountZero", [] { return WaitForMultipleObjects(0, nullptr, FALSE, 0); },
                 ERROR_INVALID_PARAMETER},
        FailCase{"CountAbove64",
                 [] {
                   HANDLE e = CreateEvent(nullptr, TRUE, TRUE, nullptr);
                   // One more than the limit of 64. Repeating a valid handle is fine when waiting
                   // for any, so the count is the one thing wrong here.
                   std::vector<HANDLE> hs(65, e);
                   DWORD r = WaitForMultipleObjects(65, hs.data(), FALSE, 0);
                   CloseHandle(e);
                   return r;
                 },
                 ERROR_INVALID_PARAMETER},
        FailCase{"SameObjectTwiceInWaitAll",
                 [] {
                   // Two different handles to one named object: the duplicate has to be recognised
                   // by the object, not by comparing handle values.
                   HANDLE a = CreateEvent(nullptr, TRUE, TRUE, "SyncTest.Twice");
                   HANDLE b = CreateEvent(nullptr, TRUE, TRUE, "SyncTest.Twice");
                   HANDLE hs[] = {a, b};
                   DWORD r = WaitForMultipleObjects(2, hs, TRUE, 0);
                   CloseHandle(a);
                   CloseHandle(b);
                   return r;
                 },
                 ERROR_INVALID_PARAMETER}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncTest, SameHandleTwiceIsFineWhenWaitingForAny) {
  HANDLE e = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  HANDLE hs[] = {e, e};
  // Both entries are signalled, and the lower index is reported.
  EXPECT_EQ(WaitForMultipleObjects(2, hs, FALSE, 0), WAIT_OBJECT_0);
  CloseHandle(e);
}

TEST_F(SyncTest, OperationsOnTheWrongKindOrAClosedHandleFailWith6) {
  HANDLE m = CreateMutex(nullptr, FALSE, nullptr);
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // The last error is cleared before each call that must fail, so each check sees that call's own
  // error. The 6 in the test's name is ERROR_INVALID_HANDLE.
  SetLastError(0);
  EXPECT_FALSE(SetEvent(m));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(e));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CloseHandle(e));
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(e));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(0);
  EXPECT_FALSE(ResetEvent(e));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(m);
}

TEST_F(SyncTest, ClosingAHandleKeepsTheObjectForItsOtherHandlesAndWaiters) {
  const char* name = "SyncTest.KeepAlive";
  HANDLE a = CreateEvent(nullptr, TRUE, FALSE, name);
  HANDLE b = OpenEvent(EVENT_ALL_ACCESS, FALSE, name);
  Worker w([&] { return WaitForSingleObject(a, INFINITE); });
  // The wait must have begun before a is closed; started afterwards, it would fail with an invalid
  // handle. Once it runs it no longer needs the handle, and setting the object through b ends it.
  waitForWaiters(a, 1);
  CloseHandle(a);
  SetEvent(b);
  EXPECT_EQ(w.result(), WAIT_OBJECT_0);
  CloseHandle(b);
}

// ---- Semaphores ----

TEST_F(SyncTest, SemaphoreCountsAndRefusesPastItsMaximum) {
  SetLastError(0);
  // An initial count of 4 is above the maximum of 3, so no semaphore is made.
  EXPECT_EQ(CreateSemaphore(nullptr, 4, 3, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  HANDLE s = CreateSemaphore(nullptr, 2, 3, nullptr);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  LONG prev = -1;
  EXPECT_TRUE(ReleaseSemaphore(s, 2, &prev));
  EXPECT_EQ(prev, 0);
  SetLastError(0);
  // 2 + 2 would pass the maximum of 3, so the whole release is refused. The next release reports a
  // previous count of 2, which shows that nothing was added in part.
  EXPECT_FALSE(ReleaseSemaphore(s, 2, &prev));
  EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
  EXPECT_TRUE(ReleaseSemaphore(s, 1, &prev));
  EXPECT_EQ(prev, 2);
  CloseHandle(s);
}

TEST_F(SyncTest, SemaphoreReleaseWakesAsManyWaitersAsCounts) {
  HANDLE s = CreateSemaphore(nullptr, 0, 10, nullptr);
  std::atomic<int> through{0};
  std::vector<std::unique_ptr<Worker>> ws;
  for (int i = 0; i < 3; ++i)
    ws.push_back(std::make_unique<Worker>([&] {
      DWORD r = WaitForSingleObject(s, INFINITE);
      ++through;
      return r;
    }));
  waitForWaiters(s, 3);
  // Two counts for three blocked waiters: two pass, and the third must still be waiting after the
  // pause.
  ReleaseSemaphore(s, 2, nullptr);
  EXPECT_TRUE(eventually([&] { return through.load() == 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(through.load(), 2);
  // 3 - 2 = 1 more count, which frees the last worker so that all of them can be joined.
  ReleaseSemaphore(s, 3 - through.load(), nullptr);
  for (auto& w : ws) EXPECT_EQ(w->result(), WAIT_OBJECT_0);
  CloseHandle(s);
}

// ---- The waits' hooks for the message layer ----

TEST_F(SyncTest, ExtraReadyEndsTheWaitWithIndexCountObjectsFirst) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  auto yes = [] { return true; };
  // The extra condition is reported under the index after the last object: 0 without objects and 1
  // with one object, for wait-all as well.
  EXPECT_EQ(plat::detail::waitForObjects(nullptr, 0, false, INFINITE, yes), WAIT_OBJECT_0);
  EXPECT_EQ(plat::detail::waitForObjects(&e, 1, false, INFINITE, yes), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(plat::detail::waitForObjects(&e, 1, true, INFINITE, yes), WAIT_OBJECT_0 + 1);
  SetEvent(e);
  // Event and extra condition are both ready now; the objects are checked first, so index 0 wins.
  EXPECT_EQ(plat::detail::waitForObjects(&e, 1, false, INFINITE, yes), WAIT_OBJECT_0);
  CloseHandle(e);
}

TEST_F(SyncTest, ExtraReadyTurningTrueWakesAWorker) {
  bool input = false;  // guarded by kernelMutex
  std::atomic<DWORD> tid{0};
  Worker w([&] {
    tid = plat::detail::currentThreadId();
    return plat::detail::waitForObjects(nullptr, 0, false, INFINITE, [&] { return input; });
  });
  ASSERT_TRUE(eventually([&] { return tid.load() != 0; }));
  // Makes it likely that the worker is blocked by now, as tid is stored before its wait starts. A
  // worker that comes later finds input already true.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  {
    // The change and the notification happen under the lock the worker checks input with, so it
    // cannot miss the change between its check and going to sleep.
    std::lock_guard lk(kernelMutex());
    input = true;
    if (auto* t = plat::detail::findThread(tid)) t->cv.notify_all();
  }
  EXPECT_EQ(w.result(), WAIT_OBJECT_0);
}

TEST_F(SyncTest, WhileWaitingRunsOnWakeThreadWithTheDeadlineKept) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> calls{0};
  const plat::Ticks start = now();
  std::atomic<plat::Ticks> returnedAt{0};
  Worker w([&] {
    DWORD r = plat::detail::waitForObjects(&e, 1, false, 5000, nullptr, [&] {
      // Counts the runs of the callback; returning false says that it did nothing that would call
      // for another check.
      ++calls;
      return false;
    });
    returnedAt = GetTickCount64();
    return r;
  });
  waitForWaiters(e, 1);
  EXPECT_TRUE(eventually([&] { return calls.load() == 1; })) << "not run before blocking";
  clock_->advance(3000);
  // Each wakeThread must cause one more run. Waiting for the count before the next round keeps two
  // wake-ups from merging into one.
  for (int n = 2; n <= 3; ++n) {
    {
      std::lock_guard lk(kernelMutex());
      plat::detail::wakeThread(*plat::detail::findThread(w.tid()));
    }
    EXPECT_TRUE(eventually([&] { return calls.load() == n; })) << "not run on wakeThread";
  }
  {
    std::lock_guard lk(kernelMutex());
    plat::detail::findHandle(e)->signalWaiters();  // a plain wake re-checks only
  }
  // 3000 + 1999 = 4999 ms since the start, one short of the deadline. If a wake-up had restarted
  // the 5000 ms, the last single ms below would not end the wait.
  clock_->advance(1999);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(w.done()) << "a wake-up moved the deadline";
  EXPECT_EQ(calls.load(), 3);
  clock_->advance(1);
  EXPECT_EQ(w.result(), WAIT_TIMEOUT);
  EXPECT_EQ(returnedAt.load() - start, 5000u);
  CloseHandle(e);
}

TEST_F(SyncTest, WhileWaitingThatDidSomethingGetsEverythingCheckedAgain) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  int calls = 0;
  // Its first call sets the event (as a served message might): the wait ends without blocking.
  DWORD r = plat::detail::waitForObjects(&e, 1, false, 1000, nullptr, [&] {
    if (++calls == 1) {
      SetEvent(e);
      // Returning true asks for a new check of the objects. It finds the event set, so the wait
      // ends after this one call.
      return true;
    }
    return false;
  });
  EXPECT_EQ(r, WAIT_OBJECT_0);
  EXPECT_EQ(calls, 1);
  CloseHandle(e);
}

TEST_F(SyncTest, WhileWaitingOnTheDrivingThreadStillTimesOutOnVirtualTime) {
  int calls = 0;
  const plat::Ticks start = now();
  DWORD r = plat::detail::waitForObjects(
      nullptr, 0, false, 2000, [] { return false; },
      [&] {
        ++calls;
        return false;
      });
  EXPECT_EQ(r, WAIT_TIMEOUT);
  EXPECT_EQ(now() - start, 2000u);
  // One run before blocking; virtual time passing does not cause another.
  EXPECT_EQ(calls, 1);
}

TEST_F(SyncTest, ZeroMsRunsWhileWaitingOnceThenPolls) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  int calls = 0;
  // The comma expression counts the run and returns false. Even a wait of 0 ms gives the callback
  // its one run before it reports the time-out.
  EXPECT_EQ(plat::detail::waitForObjects(&e, 1, false, 0, nullptr, [&] { return ++calls, false; }),
            WAIT_TIMEOUT);
  EXPECT_EQ(calls, 1);
  CloseHandle(e);
}

TEST_F(SyncTest, AnExceptionFromWhileWaitingLeavesTheWaiterLists) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE later = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> thrown{false};
  Worker w([&] {
    int calls = 0;
    try {
      plat::detail::waitForObjects(&e, 1, false, INFINITE, nullptr, [&]() -> bool {
        // The first run comes before the wait blocks. Throwing on the second, which wakeThread
        // causes, makes the exception leave a wait that is already registered on e.
        if (++calls == 2) throw std::runtime_error("handler failed");
        return false;
      });
    } catch (const std::runtime_error&) {
      thrown = true;
    }
    // Keeps the worker's thread alive after the exception, so that the empty waiter list checked
    // below comes from unwinding the wait and not from the thread's end.
    return WaitForSingleObject(later, INFINITE);
  });
  waitForWaiters(e, 1);
  {
    std::lock_guard lk(kernelMutex());
    plat::detail::wakeThread(*plat::detail::findThread(w.tid()));
  }
  EXPECT_TRUE(eventually([&] { return thrown.load(); }));
  EXPECT_EQ(waiterCount(e), 0u);
  SetEvent(e);  // ends the wait should it still run
  SetEvent(later);
  EXPECT_EQ(w.result(), WAIT_OBJECT_0);
  CloseHandle(e);
  CloseHandle(later);
}

// ---- The class library's wrappers ----

TEST_F(SyncTest, TEventWaitForOutcomes) {
  TEvent manual;  // manual reset, not set
  const plat::Ticks start = now();
  EXPECT_EQ(manual.WaitFor(100), wrTimeout);
  EXPECT_EQ(now() - start, 100u);
  manual.SetEvent();
  EXPECT_EQ(manual.WaitFor(100), wrSignaled);
  EXPECT_EQ(manual.WaitFor(0), wrSignaled);
  manual.ResetEvent();
  EXPECT_EQ(manual.WaitFor(0), wrTimeout);

  // Auto reset and created set: the first WaitFor takes the signal, the second times out.
  TSimpleEvent autoReset(nullptr, false, true, "");
  EXPECT_EQ(autoReset.WaitFor(INFINITE), wrSignaled);
  EXPECT_EQ(autoReset.WaitFor(0), wrTimeout);

  // Closing the handle underneath the wrapper makes its next wait fail. WaitFor reports that as
  // wrError and keeps the cause for LastError().
  CloseHandle(autoReset.Handle());
  EXPECT_EQ(autoReset.WaitFor(0), wrError);
  EXPECT_EQ(autoReset.LastError(), ERROR_INVALID_HANDLE);
}

TEST_F(SyncTest, TMutexAcquireReleaseAndAbandonment) {
  TMutex m;
  m.Acquire();
  m.Acquire();
  // The mutex is held twice here, so another thread's poll must time out. The casts are needed
  // because Worker keeps a DWORD.
  EXPECT_EQ(Worker([&] { return DWORD(m.WaitFor(0)); }).result(), DWORD(wrTimeout));
  m.Release();
  m.Release();
  // The two releases above matched the two acquires, so this third one must throw EOSError;
  // reaching the line after it is the failure.
  try {
    m.Release();
    ADD_FAILURE() << "released a mutex it did not own";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, ERROR_NOT_OWNER);
  }
  Worker([&] {
    m.Acquire();
    return DWORD(0);
  }).join();
  // wrAbandoned still means that the mutex is now owned, so the Release that follows does not
  // throw.
  EXPECT_EQ(m.WaitFor(1000), wrAbandoned);
  m.Release();
}

TEST_F(SyncTest, TMutexNamedAndOpened) {
  TMutex created(nullptr, true, "SyncTest.TMutex");
  TMutex opened(SYNCHRONIZE, false, "SyncTest.TMutex");
  EXPECT_EQ(opened.WaitFor(0), wrSignaled);  // the same thread owns it already
  // Creating it as owner and waiting through opened make two holds on one object, so two releases
  // are needed, one through each wrapper, before the worker can take it.
  opened.Release();
  created.Release();
  EXPECT_EQ(Worker([&] {
              DWORD r = opened.WaitFor(0);
              opened.Release();
              return r;
            }).result(),
            DWORD(wrSignaled));
  try {
    TMutex missing(SYNCHRONIZE, false, "SyncTest.NoSuchTMutex");
    ADD_FAILURE() << "opened a mutex that does not exist";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, ERROR_FILE_NOT_FOUND);
  }
  try {
    // The name still belongs to the mutex, so the constructor throws with the same error that
    // CreateEvent gives for a clash of kinds.
    TEvent clash(nullptr, true, false, "SyncTest.TMutex");
    ADD_FAILURE() << "made an event under a mutex's name";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, ERROR_INVALID_HANDLE);
  }
}

TEST_F(SyncTest, TSemaphoreAcquireAndRelease) {
  TSemaphore s(nullptr, 1, 2, "");
  s.Acquire();
  EXPECT_EQ(s.WaitFor(0), wrTimeout);
  // Returns the count before the release, 0. The count is then 2, the maximum, so the next release
  // throws.
  EXPECT_EQ(s.Release(2), 0);
  EXPECT_THROW(s.Release(), EOSError);
}

}  // namespace
