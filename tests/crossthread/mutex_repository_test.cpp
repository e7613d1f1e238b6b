// The main-thread mutex repository on the virtual clock: a worker's lock request (message 1214)
// answered while the main thread owns the resource's mutex, the worker's wait released by the
// main thread or timed out, shared holders, deletion, the thread rules and texts, where the
// diagnostics go, and the one repository component.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "common/pumps.h"
#include "common/raised.h"
#include "crossthread/mutex_holder_for_repository.h"
#include "crossthread/mutex_repository_component.h"
#include "crossthread/mutex_repository_for_main_thread.h"
#include "crossthread/mutex_wait_errors.h"
#include "crossthread/repository_diagnostics.h"
#include "crossthread/signal_repository_mutex.h"
#include "plat/clock.h"
#include "plat/support/messaging.h"
#include "requests/global_skype_rrm.h"
#include "requests/procedural_call_parms.h"
#include "requests/request_table.h"
#include "requests/rqs2_thread_safe_request_step.h"
#include "requests/support/fake_step_manager.h"
#include "requests/support/parms_fakes.h"
#include "requests/support/test_request_step.h"
#include "vcl/application.h"
#include "vcl/component.h"

namespace {

using Strings = std::vector<std::string>;

// A request step manager whose log lines are kept; any thread may log.
class TLoggingManager : public parmstest::TNullRequestStepManager {
 public:
  void postFocusLogLine(const std::string& text) override {
    std::lock_guard<std::mutex> guard(lock_);
    lines_.push_back(text);
  }
  // Hands out a copy taken under the lock, so a test can compare the lines while another thread
  // may still append.
  Strings lines() {
    std::lock_guard<std::mutex> guard(lock_);
    return lines_;
  }

 private:
  std::mutex lock_;
  Strings lines_;
};

// Fixture in which the test body plays the main thread and creates the repository there, while one
// worker plays the foreign thread. The repository's methods check which of the two is calling, so
// a test reaches the worker-side methods through onWorker or worker.post and calls the main-thread
// ones directly.
class MutexRepositoryTest : public msgtest::MessagingTest {
 protected:
  void SetUp() override {
    MessagingTest::SetUp();
    log.emplace();
    repository = new TMutexRepositoryForMainThread();
  }
  // The worker is joined first, so no job can still be using the repository when its reference is
  // dropped. The Skype manager is cleared here even though the test that sets one also clears it,
  // because a failed ASSERT leaves the test body early and would carry the manager into the next
  // test.
  void TearDown() override {
    worker.join();
    repository.reset();
    log.reset();
    setGlobalSkypeRequestStepManager(nullptr);
    vcl::resetApplication();
    MessagingTest::TearDown();
  }

  // Runs job on the worker while this (main) thread serves what it sends; the raised
  // exception as "<class>: <message>", or "".
  std::string onWorker(const std::function<void()>& job) {
    // The job has to be waited for by pumping, not by blocking: a lock request is a message sent
    // to the repository's window, so the worker stands still until this thread dispatches it.
    // Blocking here would leave both threads waiting for one another.
    std::atomic<bool> done{false};
    std::string raised;
    worker.post([&] {
      try {
        job();
      } catch (const Exception& e) {
        // The class name goes in front so that a test can tell a wait that timed out
        // (EMutexWaitTimeout) from a refused call (plain Exception).
        raised = e.ClassName() + ": " + e.Message;
      }
      // Set after raised has been written. The atomic store publishes the string, and this thread
      // reads it only once it has seen done.
      done = true;
    });
    EXPECT_TRUE(hubtest::pumpMessagesUntil([&] { return done.load(); }));
    return raised;
  }
  // The lookup goes through the worker because getMutexHolder refuses the main thread. The result
  // is empty when the ID has no holder; the text from onWorker is dropped, so a lookup that raised
  // gives an empty pointer as well.
  IPtr<IMutexHolderForRepository> holderOf(const std::string& resourceID) {
    IPtr<IMutexHolderForRepository> holder;
    onWorker([&] { repository->getMutexHolder(resourceID, holder); });
    return holder;
  }
  // Whether a worker can take the mutex at once (and gives it back).
  bool workerCanTake(const IPtr<IMutexHolderForRepository>& holder) {
    // A wait of 0 either gets the mutex at once or raises the time-out, so an empty text means it
    // was taken.
    return onWorker([&] { holder->waitForMutexAndRelease(0); }).empty();
  }
  Strings logLines() {
    Strings lines;
    for (const auto& line : log->lines()) lines.push_back(line.message);
    return lines;
  }
  // Compares whole messages, so the wait count inside a line is part of the match. Lines sent to a
  // Skype manager do not reach this log and are not counted.
  size_t count(const std::string& line) {
    const Strings lines = logLines();
    return size_t(std::count(lines.begin(), lines.end(), line));
  }

  hubtest::DebugCapture debug;  // the table dumps
  std::optional<parmstest::CapturedComponentLog> log;
  IPtr<TMutexRepositoryForMainThread> repository;
  msgtest::Worker worker;
};

TEST_F(MutexRepositoryTest, AWorkersLockIsAnsweredWhileTheMainThreadOwnsTheMutex) {
  bool locked = false;
  // The padded arguments show what is normalised: " worker-7 " becomes the ID "WORKER-7", trimmed
  // and upper-cased, while " tsComp " is trimmed but keeps its case, since it is used for display.
  EXPECT_EQ(onWorker([&] { locked = repository->lockMyRepositoryMutex(" worker-7 ", " tsComp "); }),
            "");
  EXPECT_TRUE(locked);
  EXPECT_EQ(repository->getHolderCount(), 1);
  IPtr<IMutexHolderForRepository> holder = holderOf("WORKER-7");
  ASSERT_TRUE(holder);
  std::string text;
  holder->getResourceID(text);
  EXPECT_EQ(text, "WORKER-7");
  holder->getComponentName(text);
  EXPECT_EQ(text, "tsComp");
  EXPECT_EQ(holder->getName(), "TMutexHolderForRepository(tsComp)");
  EXPECT_EQ(holder->getWaitCount(), 1);
  EXPECT_FALSE(workerCanTake(holder));  // the main thread owns it
  // A negative wait polls: it does not turn into a near-endless one.
  EXPECT_EQ(onWorker([&] { holder->waitForMutexAndRelease(-5); }),
            "EMutexWaitTimeout: (TMutexRepositoryForMainThread.waitForMutex) Time-out occurred "
            "waiting for Mutex.  This occurred while attempting to acquire the Mutex to block the "
            "component named: tsComp");

  repository->unlockMyRepositoryMutex("worker-7");
  EXPECT_EQ(holder->getWaitCount(), 0);
  EXPECT_TRUE(workerCanTake(holder));
  EXPECT_EQ(holder->getWaitCount(), 0);  // the worker gave it back completely
  EXPECT_TRUE(workerCanTake(holder));
  // The number in this line is the wait count before the acquisition, so a first lock logs
  // count(0). Finding it once also shows that the lookup and the worker's own takes made no
  // further acquisition by the main thread.
  EXPECT_EQ(count("(TMutexRepositoryForMainThread.WndProc) Attempting to acquire the mutex with "
                  "wait-for count(0) from the main thread for component: tsComp"),
            1u);
  EXPECT_EQ(count("(TMutexRepositoryForMainThread.WndProc) Mutex acquired with ownership."), 1u);
}

TEST_F(MutexRepositoryTest, AThreadSafeStepsUnblockWakesTheWaitingWorker) {
  // The two flags are polled by the main thread while the worker runs, hence atomic. The plain
  // variables below are written before done is set and read after it has been seen.
  std::atomic<bool> locked{false}, done{false};
  std::string raised;
  plat::Ticks waitedMs = -1;
  worker.post([&] {
    try {
      repository->lockMyRepositoryMutex("worker-7", "tsComp");
      locked = true;
      IPtr<IMutexHolderForRepository> holder;
      repository->getMutexHolder("worker-7", holder);
      // Taken on the virtual clock just before the wait, so waitedMs holds just the time the main
      // thread advances while the worker is blocked.
      const plat::Ticks start = plat::clock().ticks();
      holder->waitForMutexAndRelease(10);
      waitedMs = plat::clock().ticks() - start;
    } catch (const Exception& e) {
      raised = e.Message;
    }
    done = true;
  });
  // The step may start only after the lock has been answered: from then on the main thread owns
  // the mutex and the worker's wait has something to wait for.
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return locked.load(); }));

  // The step the worker waits for, run on the main thread.
  IPtr<IRequestTable> table(new TRequestTable());
  IPtr<rqstest::TFakeStepManager> manager(new rqstest::TFakeStepManager(table));
  TComponent component(nullptr);
  component.SetName("tsComp");
  const TExtendedResourceID resource = rqstest::localResource("worker-7");
  // The step gets the same resource ID as the worker's lock and the same repository. This is the
  // link through which unblock() finds and releases the right mutex; with another ID the worker
  // would stay blocked until its 10 seconds ran out.
  auto step = newRequestStep<TRQS2_ThreadSafeRequestStep>(
      resource, table, "call on the main thread", createGUID(), nullptr, "COMPONENT", false,
      manager, [](const IPtr<IRQS2_ThreadSafeRequestStep>&, const IPtr<IPostMessageUserData>&) {},
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      IPtr<IMutexRepositoryForMainThread>(repository.get()),
      IPtr<ISimulateAProceduralCallParms>(new TSimulateAProceduralCallParms(resource, manager)),
      &component);
  step->execute(nullptr);
  // 3000 ms is well inside the worker's 10 second wait, so it can have neither timed out nor got
  // the mutex.
  clock_->advance(3000);  // the worker still waits
  EXPECT_FALSE(done.load());

  step->unblock();
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return done.load(); }));
  EXPECT_EQ(raised, "");
  // Exactly 3000: the worker wakes through the release, at the virtual time reached by the
  // advance, and not at the 10000 ms limit.
  EXPECT_EQ(waitedMs, 3000);
  table->delete_(step->getRequestID());
}

TEST_F(MutexRepositoryTest, AWorkersWaitTimesOutWhenTheMainThreadNeverUnlocks) {
  std::atomic<bool> locked{false}, done{false};
  std::string raised;
  bool isAbort = false;
  worker.post([&] {
    repository->lockMyRepositoryMutex("worker-7", "tsComp");
    IPtr<IMutexHolderForRepository> holder;
    repository->getMutexHolder("worker-7", holder);
    locked = true;
    try {
      holder->waitForMutexAndRelease(2);
    } catch (const EMutexWaitTimeout& e) {
      raised = e.Message;
      // The ancestors matter to callers: a handler for EMutexWaitFailed or for EAbort has to catch
      // the time-out too. EAbort is the VCL's silent exception.
      isAbort = e.InheritsFromName("EMutexWaitFailed") && e.InheritsFromName("EAbort");
    }
    done = true;
  });
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return locked.load(); }));
  const plat::Ticks start = plat::clock().ticks();
  // Checks the limit from both sides: a wait of 2 seconds is 2000 ms, so the worker is still
  // blocked at 1999 and gives up with the one millisecond that follows.
  clock_->advance(1999);
  EXPECT_FALSE(done.load());
  clock_->advance(1);
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return done.load(); }));
  EXPECT_EQ(plat::clock().ticks() - start, 2000);
  EXPECT_EQ(raised,
            "(TMutexRepositoryForMainThread.waitForMutex) Time-out occurred waiting for Mutex.  "
            "This occurred while attempting to acquire the Mutex to block the component named: "
            "tsComp");
  EXPECT_TRUE(isAbort);
  EXPECT_EQ(holderOf("worker-7")->getWaitCount(), 1);  // still the main thread's
}

TEST_F(MutexRepositoryTest, IDsThatDifferOnlyInCaseShareOneHolderAndUnlockReleasesEveryLock) {
  // Four locks on two resources. The last two IDs differ in the case of an accented letter, so
  // upper-casing that knew only ASCII would keep them apart and give three holders instead of two.
  EXPECT_EQ(onWorker([&] {
              repository->lockMyRepositoryMutex("abc", "tsComp");
              repository->lockMyRepositoryMutex("ABC", "tsComp");
              repository->lockMyRepositoryMutex("caf\xe9", "tsComp");
              repository->lockMyRepositoryMutex("CAF\xc9", "tsComp");  // Windows-1252 case
            }),
            "");
  EXPECT_EQ(repository->getHolderCount(), 2);
  IPtr<IMutexHolderForRepository> holder = holderOf("aBc");
  EXPECT_EQ(holder->getWaitCount(), 2);
  EXPECT_EQ(holderOf("caf\xe9")->getWaitCount(), 2);
  // The second lock of an ID finds one acquisition already counted and logs count(1). That happens
  // once for each of the two IDs, hence 2.
  EXPECT_EQ(count("(TMutexRepositoryForMainThread.WndProc) Attempting to acquire the mutex with "
                  "wait-for count(1) from the main thread for component: tsComp"),
            2u);

  repository->unlockMyRepositoryMutex("Abc");
  EXPECT_EQ(holder->getWaitCount(), 0);
  // One unlock gives back both acquisitions by releasing in a loop, and the count is logged before
  // each release: first 2, then 1. The accented ID is not unlocked, so it adds no lines of its
  // own.
  for (const char* n : {"2", "1"})
    EXPECT_EQ(count(std::string("(TMutexHolderForRepository.releaseCompletely) Doing the Release() "
                                "call now with a wait count(") +
                    n + ") for component named: tsComp"),
              1u);
  EXPECT_TRUE(workerCanTake(holder));
  repository->unlockMyRepositoryMutex("nobody");  // unknown: nothing
}

// A call refused before it had a step: the end of an older call releases only that call, the
// refused one stays held until the resource's next lock request (its worker has given up by
// then); a complete unlock lets it go at once.
TEST_F(MutexRepositoryTest, AnAcquisitionKeptForARefusedCallOutlivesTheEndOfAnOlderCall) {
  auto lock = [&] { onWorker([&] { repository->lockMyRepositoryMutex("res-9", "tsComp"); }); };
  lock();  // the older call, whose step still lives
  lock();  // the refused call
  // Two acquisitions are now held and one of them is marked as kept. The ID is given in the other
  // case to show that this call normalises it as the lock does.
  repository->keepMyRepositoryMutexForRefusedCall("RES-9");
  IPtr<IMutexHolderForRepository> holder = holderOf("res-9");
  // A plain pointer without a reference of its own; holder keeps the object alive while own is in
  // use.
  auto* own = dynamic_cast<TMutexHolderForRepository*>(holder.get());
  ASSERT_TRUE(own);
  EXPECT_EQ(own->getKeptForRefusedCalls(), 1);

  // Releases down to the kept count and stops there: of 2 held with 1 kept, one goes and one
  // stays, so the mutex is still the main thread's.
  repository->unlockMyRepositoryMutex("res-9");  // the older call's step ends
  EXPECT_EQ(holder->getWaitCount(), 1);
  EXPECT_FALSE(workerCanTake(holder));

  // The count goes from 1 to 0 as the kept acquisition is let go and back to 1 with the new lock.
  // Without the first step it would reach 2, and the unlock below would no longer be a plain
  // one-for-one release.
  lock();  // the next call: the refused one is let go first
  EXPECT_EQ(holder->getWaitCount(), 1);
  EXPECT_EQ(own->getKeptForRefusedCalls(), 0);
  repository->unlockMyRepositoryMutex("res-9");
  EXPECT_EQ(holder->getWaitCount(), 0);
  EXPECT_TRUE(workerCanTake(holder));

  lock();
  repository->keepMyRepositoryMutexForRefusedCall("res-9");
  // One acquisition is held, so the second mark has no effect and the kept count stays at 1.
  repository->keepMyRepositoryMutexForRefusedCall("res-9");  // never more than is held
  EXPECT_EQ(own->getKeptForRefusedCalls(), 1);
  // Ignores the kept mark, unlike the plain unlock, and clears it together with the count.
  repository->unlockMyRepositoryMutexCompletely("res-9");
  EXPECT_EQ(holder->getWaitCount(), 0);
  EXPECT_EQ(own->getKeptForRefusedCalls(), 0);
  EXPECT_TRUE(workerCanTake(holder));
  repository->keepMyRepositoryMutexForRefusedCall("nobody");  // unknown: nothing
  EXPECT_EQ(onWorker([&] { repository->keepMyRepositoryMutexForRefusedCall("res-9"); }),
            "Exception: (TMutexRepositoryForMainThread.keepMyRepositoryMutexForRefusedCall) We are "
            "not on the main thread which is a requirement.");
}

TEST_F(MutexRepositoryTest, DeletingLeavesNoHolderBehindAndTheNextLockMakesANewOne) {
  repository->deleteMyMutex("unknown");
  onWorker([&] { repository->lockMyRepositoryMutex("abc", "tsComp"); });
  IPtr<IMutexHolderForRepository> first = holderOf("abc");

  // Not the owner: refused, and the owner's lock is still counted (and releasable).
  EXPECT_EQ(onWorker([&] { repository->deleteMyMutex("abc"); }),
            "Exception: (TMutexHolderForRepository.releaseCompletely) The release of the mutex "
            "failed with error code: 288");
  // The failed release must leave both the count and the table entry as they were. If the entry
  // went first, the owner could no longer reach its lock by ID, and the delete that follows would
  // find nothing to release.
  EXPECT_EQ(first->getWaitCount(), 1);
  EXPECT_EQ(repository->getHolderCount(), 1);

  repository->deleteMyMutex(" abc ");
  EXPECT_EQ(repository->getHolderCount(), 0);
  EXPECT_FALSE(holderOf("abc"));
  // The test's own reference keeps the deleted holder alive, so its state can still be read after
  // the repository has dropped it.
  EXPECT_EQ(first->getWaitCount(), 0);
  EXPECT_TRUE(workerCanTake(first));  // released, not left owned

  onWorker([&] { repository->lockMyRepositoryMutex("abc", "tsComp"); });
  IPtr<IMutexHolderForRepository> second = holderOf("abc");
  ASSERT_TRUE(second);
  // The comparison is meaningful because first is still referenced: its memory cannot have been
  // reused for the new holder.
  EXPECT_NE(second, first);
  EXPECT_EQ(second->getWaitCount(), 1);
  // Both locks log count(0), since the new holder starts from zero and takes nothing over from the
  // deleted one.
  EXPECT_EQ(count("(TMutexRepositoryForMainThread.WndProc) Attempting to acquire the mutex with "
                  "wait-for count(0) from the main thread for component: tsComp"),
            2u);
  repository->unlockMyRepositoryMutex("abc");
}

TEST_F(MutexRepositoryTest, EachCallRefusesTheWrongThreadAndEmptyTexts) {
  IPtr<IMutexHolderForRepository> holder(new TMutexHolderForRepository("abc", "tsComp"));
  IPtr<IMutexHolderForRepository> found;
  struct Case {
    bool onMain;
    std::function<void()> call;
    const char* raised;
  };
  // Each case breaks one rule: the calls with an empty text run on a permitted thread, and the
  // calls on the wrong thread have valid texts. So the message shows which check raised.
  const Case cases[] = {
      {true, [&] { repository->lockMyRepositoryMutex("abc", "tsComp"); },
       "(TMutexRepositoryForMainThread.lockMyRepositoryMutex) This call should only be called from "
       "foreign threads."},
      {false, [&] { repository->lockMyRepositoryMutex("  ", "tsComp"); },
       "(TMutexRepositoryForMainThread.lockMyRepositoryMutex) The resource ID can not be empty."},
      {false, [&] { repository->lockMyRepositoryMutex("abc", " \t"); },
       "(TMutexRepositoryForMainThread.lockMyRepositoryMutex) The component name can not be "
       "empty."},
      {false, [&] { repository->unlockMyRepositoryMutex("abc"); },
       "(TMutexRepositoryForMainThread.unlockMyRepositoryMutex) We are not on the main thread "
       "which is a requirement."},
      {true, [&] { repository->unlockMyRepositoryMutex(" "); },
       "(TMutexRepositoryForMainThread.unlockMyRepositoryMutex) The resource ID can not be empty."},
      {true, [&] { repository->deleteMyMutex(""); },
       "(TMutexRepositoryForMainThread.deleteMyMutex) The resource ID can not be empty."},
      {true, [&] { repository->getMutexHolder("abc", found); },
       "(TMutexRepositoryForMainThread.getMutexHolder) This method should not be called from the "
       "main thread."},
      {false, [&] { holder->waitForMutexAndOwnIt(1); },
       "(TMutexHolderForRepository.waitForMutexAndOwnIt) Only call this function from the Main "
       "Thread."},
      {true, [&] { holder->waitForMutexAndRelease(1); },
       "(TMutexHolderForRepository.waitForMutexAndRelease) Do not call this function from the "
       "Main Thread."},
      {true, [] { IPtr<IMutexHolderForRepository> h(new TMutexHolderForRepository("abc", " ")); },
       "(TMutexHolderForRepository.Create) The component name must not be empty."},
      {true,
       [] { IPtr<IMutexHolderForRepository> h(new TMutexHolderForRepository(" ", "tsComp")); },
       "(TMutexHolderForRepository.Create) The resource ID must not be empty."},
      {true, [] { IPtr<ISignalRepositoryMutex> s(new TSignalRepositoryMutex("", "tsComp")); },
       "(TSignalRepositoryMutex.Create) The resource ID can not be empty."},
      {true, [] { IPtr<ISignalRepositoryMutex> s(new TSignalRepositoryMutex("abc", "  ")); },
       "(TSignalRepositoryMutex.Create) The component name can not be empty."},
      {true,
       [] {
         // The temporary pointer owns the signal until the end of the statement, so the object is
         // freed even though the setter raises.
         IPtr<ISignalRepositoryMutex>(new TSignalRepositoryMutex("abc", "c"))->setResourceID(" ");
       },
       "(TSignalRepositoryMutex.setResourceID) The resource ID can not be empty."},
      {true,
       [] {
         IPtr<ISignalRepositoryMutex>(new TSignalRepositoryMutex("abc", "c"))->setComponentName("");
       },
       "(TSignalRepositoryMutex.setComponentName) the component anem can not be empty."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raised);
    if (c.onMain)
      EXPECT_EQ(raisedMessage(c.call), c.raised);
    else
      EXPECT_EQ(onWorker(c.call), std::string("Exception: ") + c.raised);
  }
  EXPECT_EQ(repository->getHolderCount(), 0);  // no refused request left an entry

  // The request record trims its texts but leaves their case alone ("abc" stays "abc"); the
  // upper-casing seen in holders happens later.
  IPtr<ISignalRepositoryMutex> signal(new TSignalRepositoryMutex(" abc ", " tsComp "));
  std::string text;
  signal->getResourceID(text);
  EXPECT_EQ(text, "abc");
  signal->setComponentName(" other ");
  signal->getComponentName(text);
  EXPECT_EQ(text, "other");
  EXPECT_EQ(signal->getName(), "TSignalRepositoryMutex");
  EXPECT_EQ(repository->getName(), "TMutexRepositoryForMainThread");
}

TEST_F(MutexRepositoryTest, TheWindowAnswersOtherMessagesAndBadRecordsWithZero) {
  EXPECT_EQ(SendMessage(repository->getWindowHandle(), WM_USER + 1, 0, 0), 0);
  IPtr<TPostMessageUserData> notASignal(new TPostMessageUserData("other"));
  // Sent from the window's own thread, so the window procedure runs inside this call and its
  // exception can come straight back to it.
  EXPECT_EQ(raisedMessage([&] {
              SendMessageWithUserDataIntf(repository->getWindowHandle(),
                                          WM_ADD_MUTEX_TO_MAIN_THREAD_REPOSITORY, notASignal);
            }),
            "(TMutexRepositoryForMainThread.WndProc) Received interface object was not a mutex "
            "repository addition interface.");
  EXPECT_EQ(notASignal->RefCount(), 1);  // the message's reference was adopted and let go
  EXPECT_EQ(repository->getHolderCount(), 0);
}

TEST_F(MutexRepositoryTest, DiagnosticsGoToTheSkypeManagersLogWhenThereIsOne) {
  IPtr<TLoggingManager> skypeManager(new TLoggingManager());
  setGlobalSkypeRequestStepManager(IPtr<IInterface>(skypeManager.get()));
  onWorker([&] { repository->lockMyRepositoryMutex("abc", "tsComp"); });
  IPtr<IMutexHolderForRepository> holder = holderOf("abc");
  repository->unlockMyRepositoryMutex("abc");
  // The exact list fixes the order as well as the texts: count(0) is logged before the mutex is
  // taken, count(1) when its release begins. The lookup between lock and unlock adds nothing here.
  EXPECT_EQ(skypeManager->lines(),
            (Strings{"(TMutexRepositoryForMainThread.WndProc) Attempting to acquire the mutex with "
                     "wait-for count(0) from the main thread for component: tsComp",
                     "(TMutexHolderForRepository.doWaitForMutex) Called with wait count(0) for "
                     "component named: tsComp",
                     "(TMutexRepositoryForMainThread.WndProc) Mutex acquired with ownership.",
                     "(TMutexHolderForRepository.releaseCompletely) Called with wait count(1) for "
                     "component named: tsComp",
                     "(TMutexHolderForRepository.releaseCompletely) Doing the Release() call now "
                     "with a wait count(1) for component named: tsComp"}));
  EXPECT_TRUE(logLines().empty());

  setGlobalSkypeRequestStepManager(nullptr);
  writeMutexRepositoryDiagnostic("a line without a Skype manager");
  ASSERT_EQ(log->lines().size(), 1u);
  EXPECT_EQ(log->lines()[0].componentName, MUTEX_REPOSITORY_LOG_NAME);
  EXPECT_EQ(log->lines()[0].message, "a line without a Skype manager");
  // The table is dumped to the debug output when a holder is found.
  const Strings dumped = debug.lines();
  EXPECT_NE(
      std::find(dumped.begin(), dumped.end(), "[0] Mutex holder for: tsComp, resource ID: ABC"),
      dumped.end());
}

TEST_F(MutexRepositoryTest, OneRepositoryComponentAtRunTime) {
  // Fatal on purpose: with a component left over, the first constructor call below would raise
  // instead of the second.
  ASSERT_EQ(getGlobalMutexRepositoryComponent(), nullptr);
  TComponent owner(nullptr);
  auto* first = new TMutexRepositoryComponent(&owner);
  first->SetName("MutexRepositoryComponent1");
  EXPECT_EQ(getGlobalMutexRepositoryComponent(), first);
  EXPECT_FALSE(first->Visible());
  IPtr<IMutexRepositoryForMainThread> offered = first->intfMutexRepositoryForMainThread();
  ASSERT_TRUE(offered);
  EXPECT_TRUE(Supports<IMutexRepositoryForMainThread>(offered.get()));

  EXPECT_EQ(raisedMessage([&] { new TMutexRepositoryComponent(&owner); }),
            "(TMutexRepositoryComponent.Create) The global mutex repository component has already "
            "been assigned.");
  // The refused component had already been given this owner, so the count shows that its failed
  // construction took it off the owner's list again.
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(getGlobalMutexRepositoryComponent(), first);

  {
    // The component is not reference counted: its interface pointer must go before it does.
    IPtr<IShutdownNotification> shutdown;
    ASSERT_TRUE(Supports<IShutdownNotification>(static_cast<IInterface*>(first), shutdown));
    shutdown->notifyShutdown();
  }
  // The component has dropped its reference, but the repository itself lives on through offered.
  // That is why offered may safely outlast the component deleted next.
  EXPECT_FALSE(first->intfMutexRepositoryForMainThread());

  delete first;
  EXPECT_EQ(getGlobalMutexRepositoryComponent(), nullptr);
  // Left to owner, which frees its components when it goes out of scope; that empties the global
  // place for later tests.
  auto* next = new TMutexRepositoryComponent(&owner);  // the place is free again
  EXPECT_EQ(getGlobalMutexRepositoryComponent(), next);
  EXPECT_TRUE(next->intfMutexRepositoryForMainThread());
}

}  // namespace
