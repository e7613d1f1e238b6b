/*
 * Checks the named objects that processes share, namely sections of memory, mutexes and events,
 * and the Win32 file mapping calls. Most tests open one name several times, in one thread, in
 * several or in a child process, and look at alreadyExisted, the contents and the last error to
 * see whether the openers met in one object. An object lives as long as someone holds it, so the
 * scopes of the local variables are part of what is tested. Plain waits run on real time, and the
 * waitOnClock tests use virtual time. The child program works through named parts, and where it
 * must be at a certain point the tests wait for an event from it.
 */
#include "plat/shared_memory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "common/build_folder.h"
#include "common/other_user.h"
#include "common/real_time.h"
#include "common/shared_object_files.h"
#include "common/virtual_time.h"
#include "plat/errors.h"
#include "plat/file_mapping.h"
#include "plat/process.h"
#include "plat/shared_event.h"
#include "plat/shared_mutex.h"
#include "plat/sync.h"

namespace {

using namespace std::chrono_literals;

// Starts one part of the helper program as the other process; it opens the objects it uses by
// their names itself.
std::unique_ptr<plat::Process> startChild(const std::string& part) {
  plat::ProcessStartInfo info;
  info.applicationPath = hubtest::buildFile("plat_shared_memory_child");
  // The part chosen here must be one that the child program knows; each test that starts a child
  // relies on the object names built into its part.
  info.commandLine = "shared_memory_child " + part;
  return plat::Process::start(info);
}

// The child's exit code once it has ended (real time, at most 10 s); -1 when it did not end.
int waitChild(plat::Process& child) {
  // The -1 cannot be mistaken for the codes the tests expect, which are 0 and 137.
  if (WaitForSingleObject(child.Handle(), 10000) != WAIT_OBJECT_0) return -1;
  return int(child.exitCode());
}

// Used to tell a newly made section, which is filled with zeros, from one with old contents. It is
// true for n = 0.
bool allZero(const void* p, size_t n) {
  auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

// Whole milliseconds, rounded down, so the lower bounds in the tests lie a little under the wait
// they check, such as 55 for a wait of 60.
long long elapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               since)
      .count();
}

// ---- SharedMemory ----

TEST(SharedMemory, CreatesThenOpensTheSameSection) {
  plat::SharedMemory a("frames", 4096);
  ASSERT_TRUE(a.valid()) << a.error();
  EXPECT_FALSE(a.alreadyExisted());
  // Opening sets the last error on success too, so it has to be read before another call changes
  // it.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(a.size(), 4096u);
  EXPECT_TRUE(allZero(a.data(), a.size()));

  plat::SharedMemory b("frames", 100000);  // keeps the size it was made with
  ASSERT_TRUE(b.valid());
  EXPECT_TRUE(b.alreadyExisted());
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(b.size(), 4096u);

  // Without a size the constructor only opens what exists; it makes nothing.
  plat::SharedMemory c("frames");
  ASSERT_TRUE(c.valid());
  EXPECT_EQ(c.size(), 4096u);

  std::strcpy(static_cast<char*>(a.data()), "picture");
  EXPECT_STREQ(static_cast<char*>(b.data()), "picture");
  EXPECT_STREQ(static_cast<char*>(c.data()), "picture");
  // Index 4095 is the last byte of the 4096, so the whole range is shared and not just its start.
  static_cast<char*>(c.data())[4095] = 'z';
  EXPECT_EQ(static_cast<char*>(a.data())[4095], 'z');
}

TEST(SharedMemory, OpenOnlyFindsNothing) {
  plat::SharedMemory m("nothing_here");
  EXPECT_FALSE(m.valid());
  EXPECT_EQ(m.error(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(m.data(), nullptr);
}

// A new section needs a size, so 0 is an invalid parameter and not a request for an empty section.
TEST(SharedMemory, SizeZeroIsRefused) {
  plat::SharedMemory m("empty", 0);
  EXPECT_FALSE(m.valid());
  EXPECT_EQ(m.error(), ERROR_INVALID_PARAMETER);
}

TEST(SharedMemory, GoesWithItsLastHolder) {
  {
    plat::SharedMemory a("passing", 4096);
    plat::SharedMemory b("passing", 4096);
    // These bytes must not turn up in the section made later under the same name.
    std::memset(a.data(), 0xAB, 16);
  }
  // Both holders ended with the block above, so there is nothing left to open.
  EXPECT_FALSE(plat::SharedMemory("passing").valid());
  plat::SharedMemory again("passing", 8192);
  ASSERT_TRUE(again.valid());
  EXPECT_FALSE(again.alreadyExisted());
  EXPECT_EQ(again.size(), 8192u);
  EXPECT_TRUE(allZero(again.data(), again.size()));
}

TEST(SharedMemory, StaysWhileAnyHolderRemains) {
  auto first = std::make_unique<plat::SharedMemory>("kept", 4096);
  plat::SharedMemory second("kept", 4096);
  std::strcpy(static_cast<char*>(first->data()), "still here");
  // The creator leaves first. The section belongs to all its holders alike, so second keeps it,
  // contents included.
  first.reset();
  // The size of 1 does not matter, because the section already exists.
  plat::SharedMemory third("kept", 1);
  EXPECT_TRUE(third.alreadyExisted());
  EXPECT_STREQ(static_cast<char*>(third.data()), "still here");
}

TEST(SharedMemory, DesktopsDoNotMeet) {
  plat::SharedMemory mine("frames", 4096);
  // Copied into a string because setenv may change the storage that getenv points to. The variable
  // has to be set when the tests run.
  std::string desktop = std::getenv("PLAT_DESKTOP");
  setenv("PLAT_DESKTOP", (desktop + "-other").c_str(), 1);
  plat::SharedMemory other("frames", 4096);
  // Put back before the first ASSERT, so that a failure cannot leave the other desktop in force
  // for later tests.
  setenv("PLAT_DESKTOP", desktop.c_str(), 1);
  ASSERT_TRUE(other.valid());
  EXPECT_FALSE(other.alreadyExisted());
  EXPECT_NE(other.data(), mine.data());
}

TEST(SharedMemory, Names) {
  plat::SharedMemory plain("kinetrove_ipcam", 64);
  plat::SharedMemory global("Global\\kinetrove_ipcam", 64);
  EXPECT_TRUE(global.alreadyExisted());  // the name space prefix is dropped

  // A slash cannot be part of a file name, so such names have to be changed before they can serve
  // as one.
  plat::SharedMemory odd("a/b c\\d%~", 64);
  ASSERT_TRUE(odd.valid());
  EXPECT_FALSE(odd.alreadyExisted());
  plat::SharedMemory odd2("a/b c\\d%~", 64);
  EXPECT_TRUE(odd2.alreadyExisted());
  // "a/b" and "a_b" must stay two names. Simply replacing the slash with an underscore would make
  // them one.
  plat::SharedMemory similar("a_b c\\d%~", 64);
  EXPECT_FALSE(similar.alreadyExisted());

  // At 301 characters these names are longer than the usual limit of 255 bytes for a file name.
  // They differ in the last character alone, so cutting them short would make them meet.
  std::string longName(300, 'n');
  plat::SharedMemory long1(longName + "1", 64);
  plat::SharedMemory long2(longName + "2", 64);
  ASSERT_TRUE(long1.valid()) << long1.error();
  ASSERT_TRUE(long2.valid());
  EXPECT_FALSE(long2.alreadyExisted());
  EXPECT_TRUE(plat::SharedMemory(longName + "1", 64).alreadyExisted());

  // Names are case-sensitive, like kernel object names.
  EXPECT_FALSE(plat::SharedMemory("KINETROVE_IPCAM", 64).alreadyExisted());
}

// A section, a mutex and an event may carry the same name without meeting, since each kind has its
// own set of names.
TEST(SharedMemory, KindsHaveTheirOwnNames) {
  plat::SharedMemory section("same", 64);
  plat::SharedMutex mutex("same");
  plat::SharedEvent event("same", true, false);
  EXPECT_FALSE(mutex.alreadyExisted());
  EXPECT_FALSE(event.alreadyExisted());
}

// An empty name is not a shared name: each opener gets a new section of its own.
TEST(SharedMemory, UnnamedSectionsArePrivate) {
  plat::SharedMemory a("", 64);
  plat::SharedMemory b("", 64);
  ASSERT_TRUE(a.valid());
  ASSERT_TRUE(b.valid());
  EXPECT_FALSE(b.alreadyExisted());
  std::strcpy(static_cast<char*>(a.data()), "a");
  EXPECT_TRUE(allZero(b.data(), b.size()));
}

// ---- Another user's objects ----

// Opens the object of `kind` under `name` as the frame buffer does; false with `error` when
// refused.
bool openAs(char kind, const std::string& name, DWORD& error) {
  // The object lives only inside its case, so after a successful open nothing is held any more
  // when the function returns.
  switch (kind) {
    case 's': {
      plat::SharedMemory o(name, 64);
      error = o.error();
      return o.valid();
    }
    case 'm': {
      plat::SharedMutex o(name);
      error = o.error();
      return o.valid();
    }
    // Takes 'e', and any other letter as well.
    default: {
      plat::SharedEvent o(name, true, false);
      error = o.error();
      return o.valid();
    }
  }
}

// One row of the refusal tests: what labels a failure, kind picks both the file and the way to
// open it, and mode is the permission set of that file.
struct ForeignCase {
  const char* what;
  char kind;
  mode_t mode;
};

// An object already under our name that belongs to someone else, or that someone else may open,
// is refused as taken (ERROR_ACCESS_DENIED), never opened, read or written.
TEST(SharedMemoryOwner, AnotherUsersObjectUnderOurNameIsRefused) {
  // Needs the means to run a child as a second user; where they are missing the test is skipped,
  // not failed.
  if (!hubtest::OtherUserChild::available()) GTEST_SKIP() << hubtest::kOtherUserSkip;
  const ForeignCase cases[] = {
      {"section, owner-only", 's', 0600}, {"section, open to all", 's', 0666},
      {"mutex, owner-only", 'm', 0600},   {"mutex, open to all", 'm', 0666},
      {"event, owner-only", 'e', 0600},   {"event, open to all", 'e', 0666},
  };
  for (const ForeignCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = hubtest::sharedObjectFile(c.kind, "taken");
    ASSERT_FALSE(path.empty());
    // The other user's file must be in place before we open the name, hence the check of ready().
    // With mode 0666 the file itself could be opened, so the refusal has to come from looking at
    // its owner or mode.
    auto other = hubtest::OtherUserChild::holdFile(path, c.mode, 4096);
    ASSERT_TRUE(other.ready());
    DWORD error = 0;
    EXPECT_FALSE(openAs(c.kind, "taken", error));
    EXPECT_EQ(error, DWORD(ERROR_ACCESS_DENIED));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);  // still there, still theirs
    // The refusal must not delete the file or replace it with one of ours.
    EXPECT_EQ(st.st_uid, hubtest::OtherUserChild::kUid);
  }
  // The Win32 face follows the same rule.
  const std::string path = hubtest::sharedObjectFile('s', "taken");
  auto other = hubtest::OtherUserChild::holdFile(path, 0666, 4096);
  ASSERT_TRUE(other.ready());
  EXPECT_EQ(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "taken"),
            HANDLE(0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, "taken"), HANDLE(0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

// Our own object whose mode lets anyone else in is not used either.
TEST(SharedMemoryOwner, OurObjectOpenToOthersIsRefused) {
  // Each mode gives one single right beyond the owner's: 0640 lets the group read, 0604 lets
  // others read and 0620 lets the group write. One is enough for a refusal.
  const ForeignCase cases[] = {
      {"section readable by the group", 's', 0640},
      {"mutex readable by all", 'm', 0604},
      {"event writable by the group", 'e', 0620},
  };
  for (const ForeignCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = hubtest::sharedObjectFile(c.kind, "loose");
    ASSERT_FALSE(path.empty());
    // O_EXCL makes the test fail here if a file of that name is left over, instead of testing the
    // wrong one.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, c.mode);
    ASSERT_GE(fd, 0);
    // The umask may have taken bits away at open: with 022, mode 0620 becomes 0600, which is not
    // the case under test. fchmod sets the mode exactly.
    ASSERT_EQ(fchmod(fd, c.mode), 0);
    ASSERT_EQ(ftruncate(fd, 4096), 0);
    ASSERT_EQ(flock(fd, LOCK_SH), 0);  // held, as a living holder holds it
    DWORD error = 0;
    EXPECT_FALSE(openAs(c.kind, "loose", error));
    EXPECT_EQ(error, DWORD(ERROR_ACCESS_DENIED));
    // Closing drops the lock as well, and the unlink after it leaves no file behind under this
    // name.
    close(fd);
    unlink(path.c_str());
  }
}

// Two users on one machine each get their own objects under the same names.
TEST(SharedMemoryOwner, TwoUsersEachGetTheirOwnObjects) {
  if (!hubtest::OtherUserChild::available()) GTEST_SKIP() << hubtest::kOtherUserSkip;
  auto other = hubtest::OtherUserChild::exec(hubtest::buildFile("plat_shared_memory_child"),
                                             {"own-objects"});
  // The other user's objects must exist before ours are opened; otherwise alreadyExisted would be
  // false for the wrong reason.
  ASSERT_TRUE(other.ready());
  plat::SharedMemory section("own", 64);
  plat::SharedMutex mutex("own");
  plat::SharedEvent event("own_event", true, false);
  ASSERT_TRUE(section.valid()) << section.error();
  ASSERT_TRUE(mutex.valid()) << mutex.error();
  ASSERT_TRUE(event.valid()) << event.error();
  EXPECT_FALSE(section.alreadyExisted());
  EXPECT_FALSE(mutex.alreadyExisted());
  EXPECT_FALSE(event.alreadyExisted());
  EXPECT_TRUE(allZero(section.data(), section.size()));
  EXPECT_EQ(other.end(), 0);
}

TEST(SharedMemory, AnotherProcessSeesTheDataAndTheEvent) {
  plat::SharedMemory frames("frames", 1000);
  plat::SharedEvent ready("frames_event", true, false);
  ASSERT_TRUE(frames.valid());
  ASSERT_TRUE(ready.valid());
  auto child = startChild("write-frames");
  ASSERT_TRUE(child);
  // The event orders the two processes: the text is read only after the child has set it. Being a
  // manual-reset event it stays set, even when the child is faster than this wait.
  EXPECT_EQ(ready.wait(10000), WAIT_OBJECT_0);
  EXPECT_STREQ(static_cast<char*>(frames.data()) + 500, "hello from the child");
  EXPECT_EQ(waitChild(*child), 0);
}

// A section whose holders all died is gone for the next creator, as on Windows.
TEST(SharedMemory, SectionOfDeadHoldersIsReplaced) {
  auto child = startChild("orphan");
  // The child must have ended before the section is opened, or it would still be a living holder.
  ASSERT_EQ(waitChild(*child), 0);
  plat::SharedMemory m("orphan", 200);
  ASSERT_TRUE(m.valid());
  EXPECT_FALSE(m.alreadyExisted());
  // The size asked for here counts, as for a new section, and the zeros below show that no old
  // bytes came along.
  EXPECT_EQ(m.size(), 200u);
  EXPECT_TRUE(allZero(m.data(), m.size()));
}

TEST(SharedMemory, ManyThreadsOpenAndCloseOneName) {
  // Held throughout, so that each open in the threads must find this section with its 'k',
  // whatever the other threads are closing at that moment.
  plat::SharedMemory keeper("busy", 4096);
  static_cast<char*>(keeper.data())[0] = 'k';
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        // Asks for 16 bytes but gets the existing section.
        plat::SharedMemory m("busy", 16);
        if (!m.valid() || !m.alreadyExisted() || static_cast<char*>(m.data())[0] != 'k') ++failures;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

// Holders come and go in several threads with no keeper: whoever opens finds one section.
TEST(SharedMemory, ComingAndGoingHoldersNeverSplitTheSection) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&failures, t] {
      for (int i = 0; i < 100; ++i) {
        plat::SharedMemory a("flicker", 4096);
        plat::SharedMemory b("flicker", 4096);
        // Whether a existed before depends on the other threads, so it is not checked. While a is
        // held, though, b must always find a section. A removal by the last holder that crosses an
        // open could otherwise leave a and b with two.
        if (!a.valid() || !b.valid() || !b.alreadyExisted()) {
          ++failures;
          continue;
        }
        // Each thread has its own byte; b must be the section that a wrote.
        static_cast<volatile char*>(a.data())[t] = char(i + 1);
        // Thread t uses byte t alone, so threads cannot disturb one another. The values run from 1
        // to 100 and differ from the zero of a new section; volatile makes each access a real read
        // or write.
        if (static_cast<volatile char*>(b.data())[t] != char(i + 1)) ++failures;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

// A holder grows the section; another holder sees the growth when it maps again, the bytes
// written before kept.
TEST(SharedMemory, GrowsAndOtherHoldersFollow) {
  plat::SharedMemory a("growing", 1000);
  plat::SharedMemory b("growing", 1000);
  ASSERT_TRUE(a.valid() && b.valid());
  // Five bytes from 990 to 994, zero included, which still fit into the first 1000.
  std::strcpy(static_cast<char*>(a.data()) + 990, "kept");

  // Growing may move the view, so data() is asked again after it and no older pointer is used.
  ASSERT_TRUE(a.grow(200000)) << a.error();
  EXPECT_EQ(a.size(), 200000u);
  EXPECT_STREQ(static_cast<char*>(a.data()) + 990, "kept");
  // Far beyond the old end, even when 1000 bytes are rounded up to a whole page.
  std::strcpy(static_cast<char*>(a.data()) + 150000, "beyond");
  EXPECT_EQ(b.size(), 1000u);  // its view until it maps again

  ASSERT_TRUE(b.remap());
  EXPECT_EQ(b.size(), 200000u);
  EXPECT_STREQ(static_cast<char*>(b.data()) + 150000, "beyond");
  EXPECT_STREQ(static_cast<char*>(b.data()) + 990, "kept");

  ASSERT_TRUE(b.grow(5000));  // never shrinks
  EXPECT_EQ(b.size(), 200000u);
  plat::SharedMemory c("growing");  // a new opener gets the whole section
  EXPECT_EQ(c.size(), 200000u);

  plat::SharedMemory none("never_made");
  // An object that never opened anything has no section to grow or map again, and both calls fail
  // with an invalid handle error.
  EXPECT_FALSE(none.grow(10));
  EXPECT_FALSE(none.remap());
  EXPECT_EQ(none.error(), ERROR_INVALID_HANDLE);
}

// ---- The Win32 shape ----

TEST(FileMapping, CreateOpenMapAndClose) {
  HANDLE h = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 533, "hdr");
  ASSERT_NE(h, 0u);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // The second call gives a handle of its own to the same section, and the 1000 has no effect.
  // Success and "already exists" differ only in the last error.
  HANDLE h2 = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1000, "hdr");
  ASSERT_NE(h2, 0u);
  EXPECT_NE(h2, h);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

  auto* v1 = static_cast<char*>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  auto* v2 = static_cast<char*>(MapViewOfFile(h2, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(v1, nullptr);
  ASSERT_NE(v2, nullptr);
  EXPECT_NE(v1, v2);  // every view has its own address
  // Offset 532 - 3 = 529, so "ab" and its zero fill 529 to 531, close to the end of the 533 bytes.
  std::strcpy(v1 + 532 - 3, "ab");
  EXPECT_STREQ(v2 + 529, "ab");

  // The views keep the section after the handles are closed.
  EXPECT_EQ(CloseHandle(h), 1);
  EXPECT_EQ(CloseHandle(h2), 1);
  // No handle is open at this point; the name can still be opened because the two views hold the
  // section.
  HANDLE h3 = OpenFileMapping(FILE_MAP_READ, 0, "hdr");
  ASSERT_NE(h3, 0u);
  EXPECT_EQ(CloseHandle(h3), 1);
  EXPECT_STREQ(v2 + 529, "ab");

  EXPECT_EQ(UnmapViewOfFile(v1), 1);
  // The address was given back by the line before, so it no longer names a view.
  EXPECT_EQ(UnmapViewOfFile(v1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  EXPECT_EQ(UnmapViewOfFile(v2), 1);
  // With the last view gone and all handles closed, the name is gone too.
  EXPECT_EQ(OpenFileMapping(FILE_MAP_READ, 0, "hdr"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FileMapping, Refusals) {
  // One reason for refusal per row: a real file handle instead of INVALID_HANDLE_VALUE, a size of
  // 0, and a protection value that is not accepted.
  const struct {
    HANDLE file;
    DWORD protect;
    DWORD sizeLow;
    DWORD error;
  } cases[] = {
      {HANDLE(0x100), PAGE_READWRITE, 100, ERROR_NOT_SUPPORTED},
      {INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, ERROR_INVALID_PARAMETER},
      {INVALID_HANDLE_VALUE, 0x40, 100, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    // Cleared first, so that the code checked below must come from this call and not from the row
    // before.
    SetLastError(0);
    EXPECT_EQ(CreateFileMapping(c.file, nullptr, c.protect, 0, c.sizeLow, "refused"), 0u);
    EXPECT_EQ(GetLastError(), c.error);
  }
  SetLastError(0);
  EXPECT_EQ(MapViewOfFile(0x12345, FILE_MAP_READ, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // An ordinary variable, whose address was never returned by MapViewOfFile.
  int local = 0;
  EXPECT_EQ(UnmapViewOfFile(&local), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
}

TEST(FileMapping, AccessAndOffsets) {
  HANDLE h = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 3 * 65536, "big");
  ASSERT_NE(h, 0u);
  auto* whole = static_cast<char*>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(whole, nullptr);
  whole[65536] = 'Q';
  // Length 0 means up to the end of the section, so this view starts at byte 65536 and covers the
  // remaining 131072.
  auto* tail = static_cast<char*>(MapViewOfFile(h, FILE_MAP_READ, 0, 65536, 0));
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(tail[0], 'Q');
  // Offsets must be multiples of 65536, the allocation granularity on Windows.
  EXPECT_EQ(MapViewOfFile(h, FILE_MAP_READ, 0, 100, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The offset is a proper multiple but equals the section's size of 196608, so nothing is left to
  // map.
  EXPECT_EQ(MapViewOfFile(h, FILE_MAP_READ, 0, 3 * 65536, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // 65536 + 196608 = 262144 goes past the end at 196608. That gives "access denied", not the
  // invalid parameter of the two cases above.
  EXPECT_EQ(MapViewOfFile(h, FILE_MAP_READ, 0, 65536, 3 * 65536), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  HANDLE ro = OpenFileMapping(FILE_MAP_READ, 0, "big");
  ASSERT_NE(ro, 0u);
  // A view cannot have more rights than its handle: this one was opened for reading, although the
  // section itself can be written.
  EXPECT_EQ(MapViewOfFile(ro, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  auto* read = static_cast<char*>(MapViewOfFile(ro, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read[65536], 'Q');

  UnmapViewOfFile(read);
  UnmapViewOfFile(tail);
  UnmapViewOfFile(whole);
  CloseHandle(ro);
  CloseHandle(h);
}

// ---- SharedMutex ----

TEST(SharedMutex, RecursiveOwnership) {
  plat::SharedMutex m("mx");
  ASSERT_TRUE(m.valid()) << m.error();
  EXPECT_FALSE(m.alreadyExisted());
  // The same thread may take the mutex again without blocking. Each wait counts, so two waits need
  // two releases, and the third release below fails.
  EXPECT_EQ(m.wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(m.wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(m.release(), 1);
  EXPECT_EQ(m.release(), 1);
  SetLastError(0);
  EXPECT_EQ(m.release(), 0);
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
}

TEST(SharedMutex, OtherThreadsWaitAndCannotRelease) {
  plat::SharedMutex m("mx");
  // A second object for the same mutex. Ownership goes by thread, so the other thread has to wait,
  // whichever object it uses.
  plat::SharedMutex sameName("mx");
  EXPECT_TRUE(sameName.alreadyExisted());
  ASSERT_EQ(m.wait(INFINITE), WAIT_OBJECT_0);
  DWORD whileHeld = 0, releaseResult = 9, releaseError = 0;
  long long waited = 0;
  std::thread t([&] {
    auto start = std::chrono::steady_clock::now();
    whileHeld = sameName.wait(60);
    waited = elapsedMs(start);
    // The refused release must leave the mutex as it was; the release by the main thread below
    // still succeeds.
    releaseResult = DWORD(sameName.release());
    releaseError = GetLastError();
  });
  t.join();
  EXPECT_EQ(whileHeld, WAIT_TIMEOUT);
  EXPECT_GE(waited, 55);
  EXPECT_LT(waited, 2000);
  EXPECT_EQ(releaseResult, 0u);
  EXPECT_EQ(releaseError, ERROR_NOT_OWNER);
  EXPECT_EQ(m.release(), 1);
  DWORD afterRelease = 0;
  std::thread t2([&] {
    afterRelease = sameName.wait(1000);
    sameName.release();
  });
  t2.join();
  EXPECT_EQ(afterRelease, WAIT_OBJECT_0);
}

TEST(SharedMutex, InitialOwner) {
  plat::SharedMutex m("owned", true);
  DWORD other = 0;
  // Tried from another thread because the owner itself would get the mutex again at once.
  std::thread t([&] { other = plat::SharedMutex("owned").wait(20); });
  t.join();
  EXPECT_EQ(other, WAIT_TIMEOUT);
  EXPECT_EQ(m.release(), 1);
  // An existing mutex is not taken by initialOwner.
  plat::SharedMutex again("owned", true);
  EXPECT_TRUE(again.alreadyExisted());
  // Fails because the mutex was free: had initialOwner taken it, this thread would own it and
  // could release it.
  EXPECT_EQ(again.release(), 0);
}

TEST(SharedMutex, AbandonedByAThreadThatEnded) {
  plat::SharedMutex m("mx");
  std::thread t([] {
    plat::SharedMutex own("mx");
    own.wait(INFINITE);
  });  // ends holding it, and its object was destroyed while held
  t.join();
  // An abandoned result still hands over the mutex, so it has to be released like any other.
  EXPECT_EQ(m.wait(1000), WAIT_ABANDONED_0);
  // The second wait raises the count to 2, hence the two releases.
  EXPECT_EQ(m.wait(0), WAIT_OBJECT_0);  // owned now, and usable
  EXPECT_EQ(m.release(), 1);
  EXPECT_EQ(m.release(), 1);
  EXPECT_EQ(m.wait(0), WAIT_OBJECT_0);  // abandoned once only
  EXPECT_EQ(m.release(), 1);
}

TEST(SharedMutex, AbandonedByAProcessThatDied) {
  // Opened before the child starts, so that the mutex outlives the child and can still report that
  // its owner died.
  plat::SharedMutex m("kinetrove_ipcam");
  auto child = startChild("die-holding");
  ASSERT_EQ(waitChild(*child), 0);
  EXPECT_EQ(m.wait(1000), WAIT_ABANDONED_0);
  EXPECT_EQ(m.release(), 1);
  EXPECT_EQ(m.wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(m.release(), 1);
}

// exit() runs the process's clean-up; a mutex it still owns must still come out abandoned.
TEST(SharedMutex, AbandonedByAProcessThatExitsNormally) {
  plat::SharedMutex m("mx");
  auto child = startChild("exit-holding");
  ASSERT_EQ(waitChild(*child), 0);
  // The child's normal exit must not quietly release the mutex; that would give WAIT_OBJECT_0
  // here.
  EXPECT_EQ(m.wait(2000), WAIT_ABANDONED_0);
  EXPECT_EQ(m.release(), 1);
}

TEST(SharedMutex, ExcludesAnotherProcess) {
  plat::SharedMutex m("mx");
  plat::SharedEvent held("held", true, false);
  plat::SharedEvent letGo("let_go", true, false);
  auto child = startChild("exclude");
  // From here on the child owns the mutex; without this wait the test could take it first.
  ASSERT_EQ(held.wait(10000), WAIT_OBJECT_0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(m.wait(50), WAIT_TIMEOUT);
  EXPECT_GE(elapsedMs(start), 45);
  EXPECT_EQ(m.wait(0), WAIT_TIMEOUT);
  // A manual-reset event stays set, so the child sees it even if it is not waiting yet.
  letGo.set();
  EXPECT_EQ(m.wait(10000), WAIT_OBJECT_0);  // released properly: not abandoned
  EXPECT_EQ(m.release(), 1);
  EXPECT_EQ(waitChild(*child), 0);
}

// A mutex that another process holds: the wait on plat's clock gives up when virtual time says
// so, at little real cost, and takes the mutex as soon as the other process lets it go.
TEST(SharedMutex, WaitOnTheClockTimesOutOnVirtualTime) {
  plat::SharedMutex m("mx");
  plat::SharedEvent held("held", true, false);
  plat::SharedEvent letGo("let_go", true, false);
  auto child = startChild("exclude");
  ASSERT_EQ(held.wait(10000), WAIT_OBJECT_0);
  {
    // Virtual time ends with this block, so the wait for the child's end below runs on real time
    // again.
    hubtest::VirtualTime vt;
    const plat::Ticks before = vt->ticks();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m.waitOnClock(3000), WAIT_TIMEOUT);
    EXPECT_EQ(vt->ticks() - before, 3000u);
    EXPECT_LT(elapsedMs(start), 2500);
    EXPECT_EQ(m.waitOnClock(0), WAIT_TIMEOUT);
    letGo.set();
    // The child needs real time to let go, and virtual time can run far ahead of it, hence the
    // very long limit.
    EXPECT_EQ(m.waitOnClock(600000), WAIT_OBJECT_0);
    EXPECT_EQ(m.release(), 1);
  }
  EXPECT_EQ(waitChild(*child), 0);
}

// A thread of this process waiting on plat's clock for the mutex another thread holds: the
// holder lets go while the test's clock stands still (the test only waits in real time, as a
// test that pumps for a result does), and the waiter takes the mutex then, with no virtual
// time spent. Each round the waiter first loses a look to the holder.
TEST(SharedMutex, AWaiterOnTheClockSeesAReleaseWhileTimeStandsStill) {
  plat::SharedMutex m("mx");
  plat::SharedMutex sameName("mx");
  hubtest::VirtualTime vt;
  // Repeated because the outcome depends on how the release falls between two looks of the waiter.
  for (int round = 0; round < 20; ++round) {
    ASSERT_EQ(m.wait(0), WAIT_OBJECT_0);
    std::atomic<bool> waiting{false};
    std::atomic<DWORD> result{WAIT_FAILED};
    std::atomic<bool> done{false};
    std::thread waiter([&] {
      // Says only that the thread is running; the short sleep below gives it time to look at the
      // mutex and fail.
      waiting = true;
      result = sameName.waitOnClock(60000);
      sameName.release();
      done = true;
    });
    ASSERT_TRUE(hubtest::eventually([&] { return waiting.load(); }, 10000));
    std::this_thread::sleep_for(5ms);  // the waiter's first look fails, and it pauses
    const plat::Ticks before = vt->ticks();
    EXPECT_EQ(m.release(), 1);
    const bool seen = hubtest::eventually([&] { return done.load(); }, 10000);
    // With the clock standing still the waiter might never time out, and join would hang. Moving
    // time past its 60000 ms lets it end, so the ASSERT can report the failure.
    if (!seen) vt->advance(60000);  // let the waiter end before the test fails
    waiter.join();
    ASSERT_TRUE(seen) << "round " << round << ": the release was not seen in 10 s";
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    // Unchanged ticks show that the release itself woke the waiter and not the passing of time.
    EXPECT_EQ(vt->ticks(), before);
  }
}

// ---- SharedEvent ----

TEST(SharedEvent, ManualResetStaysSet) {
  plat::SharedEvent e("ev", true, false);
  ASSERT_TRUE(e.valid());
  EXPECT_EQ(e.wait(0), WAIT_TIMEOUT);
  EXPECT_EQ(e.set(), 1);
  EXPECT_EQ(e.wait(0), WAIT_OBJECT_0);
  // A wait does not use up a manual-reset event; it stays set until reset() is called.
  EXPECT_EQ(e.wait(10), WAIT_OBJECT_0);
  EXPECT_TRUE(e.isSet());
  EXPECT_EQ(e.reset(), 1);
  EXPECT_FALSE(e.isSet());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(e.wait(40), WAIT_TIMEOUT);
  EXPECT_GE(elapsedMs(start), 35);
}

TEST(SharedEvent, AutoResetLetsOneThrough) {
  plat::SharedEvent e("auto", false, true);
  // Made already set, so the first wait passes at once. That wait resets the event, and the second
  // one times out.
  EXPECT_EQ(e.wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(e.wait(0), WAIT_TIMEOUT);
  e.set();
  e.set();  // no count: still one
  EXPECT_EQ(e.wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(e.wait(0), WAIT_TIMEOUT);
}

TEST(SharedEvent, AutoResetWakesOneOfTwoWaiters) {
  plat::SharedEvent e("auto2", false, false);
  std::atomic<int> through{0}, timedOut{0};
  std::atomic<int> started{0};
  auto waiter = [&] {
    plat::SharedEvent mine("auto2", false, false);
    ++started;
    // One set() serves a single waiter, so the other runs out its 200 ms and is counted as timed
    // out.
    DWORD r = mine.wait(200);
    (r == WAIT_OBJECT_0 ? through : timedOut)++;
  };
  std::thread a(waiter), b(waiter);
  while (started < 2) std::this_thread::yield();
  // Gives both threads time to reach their wait. If one is late the counts still hold, since the
  // event stays set until one waiter takes it.
  std::this_thread::sleep_for(20ms);
  e.set();
  a.join();
  b.join();
  EXPECT_EQ(through.load(), 1);
  EXPECT_EQ(timedOut.load(), 1);
  EXPECT_FALSE(e.isSet());
}

TEST(SharedEvent, ExistingEventKeepsItsSettings) {
  plat::SharedEvent first("kept_ev", true, false);
  // Asks for auto reset and initially set, the opposite of the first. Both wishes are ignored
  // because the event exists.
  plat::SharedEvent second("kept_ev", false, true);
  EXPECT_TRUE(second.alreadyExisted());
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(second.wait(0), WAIT_TIMEOUT);  // not set: the first one's state
  second.set();
  EXPECT_EQ(second.wait(0), WAIT_OBJECT_0);
  // An auto-reset event would have been used up by the wait before this one.
  EXPECT_EQ(first.wait(0), WAIT_OBJECT_0);  // manual reset: still set
}

TEST(SharedEvent, WakesAThreadWaitingWithoutTimeOut) {
  plat::SharedEvent e("wake", true, false);
  DWORD r = 99;
  std::thread t([&] { r = e.wait(INFINITE); });
  // Lets the thread get into its wait, so that set() has to wake it. The result is the same if the
  // thread comes later, because the event stays set.
  std::this_thread::sleep_for(20ms);
  e.set();
  t.join();
  EXPECT_EQ(r, WAIT_OBJECT_0);
}

TEST(SharedEvent, AnotherProcessWaitsForUs) {
  plat::SharedEvent go("go", false, false);
  plat::SharedEvent back("back", false, false);
  auto child = startChild("go-back");
  std::this_thread::sleep_for(20ms);
  // May come before the child waits; an auto-reset event keeps the signal until somebody takes it.
  go.set();
  EXPECT_EQ(back.wait(10000), WAIT_OBJECT_0);
  EXPECT_EQ(waitChild(*child), 0);
}

TEST(SharedEvent, WaitOnTheClockTimesOutOnVirtualTimeAndSeesAnotherProcess) {
  plat::SharedEvent go("go", false, false);
  plat::SharedEvent back("back", false, false);
  // Declared outside the block so that the process can still be waited for after virtual time has
  // ended.
  std::unique_ptr<plat::Process> child;
  {
    hubtest::VirtualTime vt;
    const plat::Ticks before = vt->ticks();
    // Nobody has been started who could set the event, so exactly 1000 virtual ms pass.
    EXPECT_EQ(back.waitOnClock(1000), WAIT_TIMEOUT);
    EXPECT_EQ(vt->ticks() - before, 1000u);
    child = startChild("go-back");
    go.set();
    EXPECT_EQ(back.waitOnClock(600000), WAIT_OBJECT_0);
  }
  EXPECT_EQ(waitChild(*child), 0);
}

// A waiter process that is killed in its wait holds up nobody.
TEST(SharedEvent, AWaiterKilledInItsWaitHoldsUpNothing) {
  plat::SharedEvent e("killed_waiter", false, false);
  plat::SharedEvent waiting("waiting", true, false);
  auto child = startChild("wait-forever");
  ASSERT_EQ(waiting.wait(10000), WAIT_OBJECT_0);
  std::this_thread::sleep_for(20ms);  // let it reach its wait
  // The number becomes the child's exit code, which shows below that it was killed and did not end
  // by itself.
  ASSERT_TRUE(child->terminate(137));
  EXPECT_EQ(waitChild(*child), 137);
  // Each round sends one signal to one living waiter. If the dead process still counted as a
  // waiter and took a signal, that round would end in a time-out after 2000 ms.
  for (int i = 0; i < 3; ++i) {
    DWORD r = 99;
    std::thread t([&] { r = e.wait(2000); });
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(e.set(), 1);
    t.join();
    EXPECT_EQ(r, WAIT_OBJECT_0);
  }
}

}  // namespace
