/*
 * Checks the GUIDs that CoCreateGuid makes: the fixed version and variant bits, and no repeats
 * within a thread, across threads or across a fork. setGuidSource puts a function in place of the
 * built-in source; it fills the GUID and returns whether it could. That setting outlives a test,
 * so the fixture goes back to the built-in source with nullptr after each one.
 */
#include "plat/guid_create.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <thread>
#include <vector>

namespace {

class GuidCreateTest : public ::testing::Test {
 protected:
  void TearDown() override { plat::setGuidSource(nullptr); }
};

TEST_F(GuidCreateTest, RandomLayoutAndUnique) {
  std::set<TGUID> seen;
  for (int i = 0; i < 20000; ++i) {
    TGUID g;
    ASSERT_EQ(CoCreateGuid(&g), S_OK);
    // The top four bits of D3 hold version 4, the top two bits of the first D4 byte the variant,
    // binary 10.
    EXPECT_EQ(g.D3 >> 12, 4) << GUIDToString(g);
    EXPECT_EQ(g.D4[0] >> 6, 2) << GUIDToString(g);
    EXPECT_TRUE(seen.insert(g).second) << GUIDToString(g);
  }
}

// The other 122 bits vary: across many GUIDs every one of them takes both values.
TEST_F(GuidCreateTest, EveryRandomBitVaries) {
  // ones collects the bits seen as 1 and zeros those seen as 0, so a bit set in both has varied.
  uint8_t ones[16] = {}, zeros[16] = {};
  for (int i = 0; i < 2000; ++i) {
    TGUID g;
    ASSERT_EQ(CoCreateGuid(&g), S_OK);
    uint8_t b[16];
    // The numbers are taken low byte first, which puts the version in the top of byte 7 and the
    // variant in byte 8.
    for (int k = 0; k < 4; ++k) b[k] = uint8_t(g.D1 >> (8 * k));
    b[4] = uint8_t(g.D2), b[5] = uint8_t(g.D2 >> 8), b[6] = uint8_t(g.D3),
    b[7] = uint8_t(g.D3 >> 8);
    for (int k = 0; k < 8; ++k) b[8 + k] = g.D4[k];
    for (int k = 0; k < 16; ++k) {
      ones[k] |= b[k];
      zeros[k] |= uint8_t(~b[k]);
    }
  }
  for (int k = 0; k < 16; ++k) {
    uint8_t fixedBits = k == 7 ? 0xF0 : k == 8 ? 0xC0 : 0x00;  // version nibble, variant bits
    EXPECT_EQ(uint8_t((ones[k] & zeros[k]) | fixedBits), 0xFF) << "byte " << k;
  }
}

TEST_F(GuidCreateTest, UniqueAcrossThreads) {
  constexpr int kThreads = 4, kEach = 2000;
  std::vector<std::vector<TGUID>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&made, t] {
      // No lock is needed, as a thread appends only to its own vector. A failed call adds nothing
      // and shows up in the final count.
      for (int i = 0; i < kEach; ++i) {
        TGUID g;
        if (CoCreateGuid(&g) == S_OK) made[t].push_back(g);
      }
    });
  for (auto& th : threads) th.join();
  std::set<TGUID> all;
  for (const auto& v : made) all.insert(v.begin(), v.end());
  EXPECT_EQ(all.size(), size_t(kThreads * kEach));
}

TEST_F(GuidCreateTest, InjectedSourceIsUsedAsIs) {
  const TGUID fixed = TGUID::Literal("{01234567-89AB-CDEF-0123-456789ABCDEF}");
  plat::setGuidSource([&](TGUID& g) {
    g = fixed;
    return true;
  });
  TGUID g;
  EXPECT_EQ(CoCreateGuid(&g), S_OK);
  EXPECT_EQ(g, fixed);
}

TEST_F(GuidCreateTest, FailingSourceGivesEFailAndLeavesTheGuid) {
  plat::setGuidSource([](TGUID&) { return false; });
  TGUID g = TGUID::Literal("{11111111-2222-3333-4444-555555555555}");
  TGUID before = g;
  EXPECT_EQ(CoCreateGuid(&g), E_FAIL);
  EXPECT_EQ(g, before);
  // An exception from the source must become E_FAIL and not leave CoCreateGuid.
  plat::setGuidSource([](TGUID&) -> bool { throw 1; });
  EXPECT_EQ(CoCreateGuid(&g), E_FAIL);
  plat::setGuidSource(nullptr);
  EXPECT_EQ(CoCreateGuid(&g), S_OK);
  EXPECT_NE(g, before);
}

// Each thread draws from a pool of its own: a forked child must not give out the GUIDs that its
// parent's pool still holds.
TEST_F(GuidCreateTest, AForkedChildMakesGuidsOfItsOwn) {
  TGUID first;
  ASSERT_EQ(CoCreateGuid(&first), S_OK);  // the pool is filled before the fork
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves by _exit, so it runs neither the remaining tests nor the exit handlers it got
  // from the parent.
  if (child == 0) {
    TGUID g;
    const bool ok = CoCreateGuid(&g) == S_OK;
    const bool written = ok && ::write(fds[1], &g, sizeof g) == ssize_t(sizeof g);
    ::_exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  TGUID fromChild;
  // With the parent's write end closed, a child that dies without writing ends this read with 0
  // instead of blocking it.
  const ssize_t n = ::read(fds[0], &fromChild, sizeof fromChild);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(n, ssize_t(sizeof fromChild));
  TGUID next;
  ASSERT_EQ(CoCreateGuid(&next), S_OK);
  EXPECT_NE(fromChild, next);
  EXPECT_NE(fromChild, first);
}

TEST_F(GuidCreateTest, NullPointer) { EXPECT_EQ(CoCreateGuid(nullptr), E_POINTER); }

}  // namespace
