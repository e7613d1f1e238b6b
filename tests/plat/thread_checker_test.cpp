// The thread checker: its binding (the creating thread, a given one, detached, rebound), the
// end of the program with file, line, operation and both thread ids when a check fails on
// another thread, and HUB_VERIFY's end with file, line and the condition.
#include "plat/thread_checker.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Runs fn on a new thread and waits for it.
template <class Fn>
void onAnotherThread(Fn fn) {
  std::thread(fn).join();
}

DWORD idOfAnotherThread() {
  DWORD tid = 0;
  onAnotherThread([&] { tid = GetCurrentThreadId(); });
  return tid;
}

TEST(ThreadCheckerTest, IsBoundToTheThreadThatMadeIt) {
  plat::ThreadChecker checker;
  EXPECT_TRUE(checker.calledOnValidThread());
  EXPECT_EQ(checker.boundThread(), GetCurrentThreadId());
  bool elsewhere = true;
  onAnotherThread([&] { elsewhere = checker.calledOnValidThread(); });
  EXPECT_FALSE(elsewhere);
  EXPECT_TRUE(checker.calledOnValidThread());  // asking from elsewhere changed nothing
}

TEST(ThreadCheckerTest, IsBoundToAGivenThread) {
  const DWORD other = idOfAnotherThread();
  plat::ThreadChecker checker(other);
  EXPECT_FALSE(checker.calledOnValidThread());
  EXPECT_EQ(checker.boundThread(), other);
  plat::ThreadChecker main(MainThreadID());
  EXPECT_EQ(main.calledOnValidThread(), IsMainThread());
}

TEST(ThreadCheckerTest, DetachedItBelongsToTheFirstThreadThatAsks) {
  plat::ThreadChecker checker;
  checker.detach();
  EXPECT_EQ(checker.boundThread(), 0u);
  bool first = false, again = false;
  DWORD taker = 0;
  onAnotherThread([&] {
    first = checker.calledOnValidThread();
    again = checker.calledOnValidThread();
    taker = GetCurrentThreadId();
  });
  EXPECT_TRUE(first);
  EXPECT_TRUE(again);
  EXPECT_EQ(checker.boundThread(), taker);
  EXPECT_FALSE(checker.calledOnValidThread());  // the maker lost it
}

TEST(ThreadCheckerTest, RebindHandsItToAnotherThread) {
  plat::ThreadChecker checker;
  const DWORD other = idOfAnotherThread();
  checker.rebind(other);
  EXPECT_FALSE(checker.calledOnValidThread());
  checker.rebind(GetCurrentThreadId());
  EXPECT_TRUE(checker.calledOnValidThread());
}

TEST(ThreadCheckerTest, ChecksThatHoldAndVerifiesThatHoldDoNothing) {
  plat::ThreadChecker checker;
  int runs = 0;
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker);
  HUB_VERIFY(++runs == 1);  // the condition is evaluated once
  EXPECT_EQ(runs, 1);
}

// The operation whose check fails in the death test below.
void ownerOnlyOperation(const plat::ThreadChecker& checker) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker);
}

TEST(ThreadCheckerDeathTest, ACheckOnAnotherThreadEndsTheProgramNamingBothThreads) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const plat::ThreadChecker checker;
  // The ids are those of the dying process's threads, not of this one.
  EXPECT_DEATH(onAnotherThread([&] { ownerOnlyOperation(checker); }),
               "thread_checker_test\\.cpp:[0-9]+: ownerOnlyOperation called on thread [0-9]+, "
               "not on its owner thread [0-9]+\n");
}

TEST(ThreadCheckerDeathTest, AVerifyThatFailsEndsTheProgramWithFileLineAndCondition) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int count = 2;
  const std::string expected = "thread_checker_test\\.cpp:" + std::to_string(__LINE__ + 2) +
                               ": VERIFY failed: count \\+ 1 == 4 && \"the count\"\n";
  EXPECT_DEATH(HUB_VERIFY(count + 1 == 4 && "the count"), expected);
}

TEST(ThreadCheckerDeathTest, TheGuiThreadCheckNamesTheCall) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(IsMainThread());
  plat::checkGuiThread("here");  // on the GUI thread: nothing
  EXPECT_DEATH(onAnotherThread([] { plat::checkGuiThread("TSomething::call"); }),
               "TSomething::call called on thread [0-9]+, not on the GUI thread [0-9]+\n");
}

}  // namespace
