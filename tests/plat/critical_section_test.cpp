// Critical sections: recursive, blocking for real, owned by one thread at a time.
#include "plat/critical_section.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// The try must come from a second thread, because the owner itself would simply enter again. That
// thread also leaves, as only the owner can, and the join makes `got` complete before it is read.
bool tryFromAnotherThread(TCriticalSection& cs) {
  bool got = false;
  std::thread([&] {
    got = cs.TryEnter();
    if (got) cs.Leave();
  }).join();
  return got;
}

// Enter(), Acquire() and TryEnter() each add one to the same count, giving 3. Two leaves bring it
// to 1, which still keeps other threads out; only the third sets the count and the owner back to
// 0.
TEST(TCriticalSectionTest, OwnerEntersAgainAndMustLeaveAsOften) {
  TCriticalSection cs;
  EXPECT_EQ(cs.LockCount(), 0);
  EXPECT_EQ(cs.OwningThread(), 0u);
  cs.Enter();
  cs.Acquire();
  EXPECT_TRUE(cs.TryEnter());
  EXPECT_EQ(cs.LockCount(), 3);
  EXPECT_NE(cs.OwningThread(), 0u);
  EXPECT_FALSE(tryFromAnotherThread(cs));
  cs.Leave();
  cs.Release();
  EXPECT_FALSE(tryFromAnotherThread(cs));
  cs.Leave();
  EXPECT_EQ(cs.LockCount(), 0);
  EXPECT_EQ(cs.OwningThread(), 0u);
  EXPECT_TRUE(tryFromAnotherThread(cs));
}

TEST(TCriticalSectionTest, LeaveByANonOwnerDoesNothing) {
  TCriticalSection cs;
  cs.Enter();
  // This thread never entered, so its Leave() must neither lower the owner's count nor open the
  // section.
  std::thread([&] { cs.Leave(); }).join();
  EXPECT_EQ(cs.LockCount(), 1);
  EXPECT_FALSE(tryFromAnotherThread(cs));
  cs.Leave();
  EXPECT_TRUE(tryFromAnotherThread(cs));
}

TEST(TCriticalSectionTest, EnterBlocksUntilTheOwnerLeaves) {
  TCriticalSection cs;
  std::atomic<bool> entered{false};
  cs.Enter();
  std::thread t([&] {
    cs.Enter();
    // Set while inside the section, so it can become true only after the first owner has left.
    entered = true;
    cs.Leave();
  });
  // Real time for the thread to reach Enter(). If it is slower than that, the check below passes
  // without having seen it block; the checks after the join hold either way.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(entered.load());
  cs.Leave();
  t.join();
  EXPECT_TRUE(entered.load());
}

TEST(TCriticalSectionTest, KeepsOutEveryOtherThread) {
  TCriticalSection cs;
  long counter = 0;  // plain on purpose: the section is its only guard
  std::vector<std::thread> ts;
  for (int i = 0; i < 4; ++i)
    ts.emplace_back([&] {
      for (int n = 0; n < 20000; ++n) {
        // Entered twice, so the inner Leave() must not let another thread in. With 4 threads of
        // 20000 rounds, one lost increment would leave the sum below 80000.
        cs.Enter();
        cs.Enter();
        ++counter;
        cs.Leave();
        cs.Leave();
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(counter, 80000);
}

// A section that counts its uses, as a derived section of the system does.
class CountingSection : public TCriticalSection {
 public:
  // The call must name the base class: without it the section would be counted but never locked,
  // and a plain Acquire() would call itself forever.
  void Acquire() override {
    ++acquires;
    TCriticalSection::Acquire();
  }
  void Release() override {
    ++releases;
    TCriticalSection::Release();
  }
  int acquires = 0;
  int releases = 0;
};

// Each counter reaches 2: one use comes through Enter() and Leave(), the other through a reference
// to the base class. Overriding Acquire() and Release() is therefore enough to see both kinds of
// use.
TEST(TCriticalSectionTest, EnterAndLeaveGoThroughTheVirtualAcquireAndRelease) {
  CountingSection cs;
  cs.Enter();
  cs.Leave();
  TSynchroObject& base = cs;
  base.Acquire();
  base.Release();
  EXPECT_EQ(cs.acquires, 2);
  EXPECT_EQ(cs.releases, 2);
  EXPECT_EQ(cs.LockCount(), 0);
}

TEST(CriticalSectionFunctions, RecursiveAndTryEnterFromAnotherThread) {
  CRITICAL_SECTION cs;
  // The structure has to be initialized before its first use, and it is deleted only at the end,
  // when no thread holds it.
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  EXPECT_EQ(cs.RecursionCount.load(), 3);
  // Does for the function interface what tryFromAnotherThread() does for the class: a short-lived
  // second thread tries, and leaves again if it got in.
  auto otherGets = [&] {
    BOOL got = FALSE;
    std::thread([&] {
      got = TryEnterCriticalSection(&cs);
      if (got) LeaveCriticalSection(&cs);
    }).join();
    return got;
  };
  EXPECT_FALSE(otherGets());
  LeaveCriticalSection(&cs);
  // Three entries less two leaves: one is still open, so the other thread is refused until the
  // last leave.
  LeaveCriticalSection(&cs);
  EXPECT_FALSE(otherGets());
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(otherGets());
  EXPECT_EQ(cs.OwningThread.load(), 0u);
  DeleteCriticalSection(&cs);
}

TEST(TCriticalSectionGuardTest, HoldsTheSectionUntilItsScopeEndsEvenByAnException) {
  TCriticalSection cs;
  try {
    // The guard lives inside the try block, so unwinding destroys it before the handler runs, and
    // the section is free when the checks after it are reached.
    TCriticalSectionGuard hold(cs);
    EXPECT_EQ(cs.LockCount(), 1);
    EXPECT_FALSE(tryFromAnotherThread(cs));
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(cs.LockCount(), 0);
  EXPECT_TRUE(tryFromAnotherThread(cs));
}

}  // namespace
