/*
 * Runs Windows-style file calls against a directory tree that tells letter case apart: names go in
 * with backslashes and in any case, and must find the entry as it is spelled on disk. win() builds
 * the names for the code under test, os() the paths used to prepare files and to look at the
 * result directly. Failures are checked by the return value and then GetLastError(), before
 * another call can change it. The later tests hold a plat::File open and check what its access and
 * share flags allow other calls to do.
 */
#include "plat/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "plat/errors.h"
#include "rtl/exception.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  // HUB_TEST_TMP must be set before the run, because a std::string can not be built from the null
  // that getenv gives for an unset name.
  void SetUp() override { root_ = std::getenv("HUB_TEST_TMP"); }
  // System text for a name under the test root, with backslashes.
  std::string win(const std::string& rel) const {
    // The slashes inside root_ are turned as well, so the whole name is in the Windows form.
    std::string s = root_ + "\\" + rel;
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
  }
  std::string os(const std::string& rel) const { return root_ + "/" + rel; }
  // Parent folders are made first, since an ofstream creates a file but no folder. The stream is a
  // temporary that closes at the end of its statement, so the text is written out before the
  // caller goes on.
  void put(const std::string& rel, const std::string& text) const {
    fs::create_directories(fs::path(os(rel)).parent_path());
    std::ofstream(os(rel), std::ios::binary) << text;
  }
  // EXPECT_TRUE is used because the ASSERT macros can not return from a function that gives a
  // value; a failed read is reported with its name and the test goes on.
  std::string get(const std::string& rel) const {
    std::string data;
    EXPECT_TRUE(plat::readWholeFile(os(rel), data)) << rel;
    return data;
  }
  std::string root_;
};

TEST_F(FilesTest, ExistenceIgnoresCaseAndTellsFilesFromFolders) {
  put("Dir/File.TXT", "x");
  EXPECT_TRUE(FileExists(win("dir/file.txt")));
  EXPECT_FALSE(FileExists(win("dir")));
  EXPECT_TRUE(DirectoryExists(win("DIR")));
  EXPECT_TRUE(DirectoryExists(win("DIR\\")));
  EXPECT_FALSE(DirectoryExists(win("dir/file.txt")));
  EXPECT_FALSE(FileExists(win("dir/other.txt")));
  EXPECT_FALSE(FileExists(""));
}

TEST_F(FilesTest, ForceDirectoriesMakesTheWholeChain) {
  fs::create_directories(os("Top"));
  // The closing backslash must not count as one more, empty folder name.
  EXPECT_TRUE(ForceDirectories(win("top\\a\\b\\c\\")));
  EXPECT_TRUE(fs::is_directory(os("Top/a/b/c")));  // the existing "Top" was reused
  // A chain that is already there is a success, unlike CreateDir on an existing folder.
  EXPECT_TRUE(ForceDirectories(win("top\\a")));
  put("plain", "x");
  // "plain" is a file, so nothing can be made below it.
  EXPECT_FALSE(ForceDirectories(win("plain\\sub")));
  // An empty name raises instead of returning false; FAIL() is reached only when nothing was
  // thrown.
  try {
    ForceDirectories("");
    FAIL() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message, "Unable to create directory");
  }
}

TEST_F(FilesTest, CreateAndRemoveDirReportWindowsErrors) {
  EXPECT_TRUE(CreateDir(win("one")));
  // "ONE" is the existing "one" when case is ignored; a plain mkdir would make a second folder.
  EXPECT_FALSE(CreateDir(win("ONE")));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDir(win("missing\\two")));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  put("one/f", "x");
  EXPECT_FALSE(RemoveDir(win("one")));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  fs::remove(os("one/f"));
  EXPECT_TRUE(RemoveDir(win("One")));
  EXPECT_FALSE(fs::exists(os("one")));
}

TEST_F(FilesTest, DeleteFileErrors) {
  put("d/a.txt", "x");
  EXPECT_TRUE(DeleteFile(win("D\\A.TXT")));
  EXPECT_FALSE(fs::exists(os("d/a.txt")));
  // The errors tell apart a missing file, a missing folder on the way to it, and a name that is a
  // folder.
  struct Case {
    std::string name;
    DWORD error;
  } cases[] = {
      {win("d\\a.txt"), ERROR_FILE_NOT_FOUND},
      {win("nowhere\\a.txt"), ERROR_PATH_NOT_FOUND},
      {win("d"), ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    // Cleared so that an error left by the case before can not satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(DeleteFile(c.name)) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
}

TEST_F(FilesTest, RenameFile) {
  put("r/a.txt", "A");
  put("r/b.txt", "B");
  // B.TXT means the existing b.txt, so the move is refused; a POSIX rename would replace the
  // target without a word.
  EXPECT_FALSE(RenameFile(win("r\\a.txt"), win("r\\B.TXT")));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(get("r/b.txt"), "B");
  // Only the case changes.
  EXPECT_TRUE(RenameFile(win("r\\a.txt"), win("R\\A.txt")));
  // Without regard to case the target is the source itself, which must not count as a file already
  // in the way.
  EXPECT_TRUE(fs::exists(os("r/A.txt")));
  EXPECT_FALSE(fs::exists(os("r/a.txt")));
  // Into another folder, found without regard to case; folders move too.
  fs::create_directories(os("Other"));
  EXPECT_TRUE(RenameFile(win("r\\A.txt"), win("other\\c.txt")));
  EXPECT_EQ(get("Other/c.txt"), "A");
  EXPECT_TRUE(RenameFile(win("other"), win("moved")));
  EXPECT_TRUE(fs::is_directory(os("moved")));
  EXPECT_FALSE(RenameFile(win("r\\gone.txt"), win("r\\x.txt")));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, CopyFileFailIfExists) {
  // The length of 5 is given because a literal without it would end at the zero byte.
  put("c/src.bin", std::string("a\0b\r\n", 5));
  TDateTime stamp = 45000.5;  // 2023-03-15 12:00
  // Set after put(), since writing the file would move its modified time again.
  ASSERT_TRUE(plat::setFileModified(win("c\\src.bin"), stamp));
  put("c/dst.bin", "old");

  SetLastError(0);
  // The last argument 1 means fail if the target exists, and the target is looked up without
  // regard to case too.
  EXPECT_FALSE(CopyFile(win("c\\SRC.bin"), win("c\\DST.BIN"), 1));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(get("c/dst.bin"), "old");

  EXPECT_TRUE(CopyFile(win("c\\SRC.bin"), win("c\\DST.BIN"), 0));  // overwrites dst.bin itself
  EXPECT_EQ(get("c/dst.bin"), std::string("a\0b\r\n", 5));
  // A copy made under the given spelling would be a second file beside dst.bin.
  EXPECT_FALSE(fs::exists(os("c/DST.BIN")));
  TDateTime copied = 0;
  ASSERT_TRUE(FileAge(win("c\\dst.bin"), copied));
  // A TDateTime counts days, so 1.0 / MSecsPerDay allows a difference of one millisecond.
  EXPECT_NEAR(copied, stamp, 1.0 / MSecsPerDay);

  EXPECT_TRUE(CopyFile(win("c\\src.bin"), win("c\\new.bin"), 1));
  EXPECT_EQ(get("c/new.bin"), std::string("a\0b\r\n", 5));
  EXPECT_FALSE(CopyFile(win("c\\none.bin"), win("c\\x.bin"), 0));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A copy whose source is missing must not leave an empty target behind.
  EXPECT_FALSE(fs::exists(os("c/x.bin")));
}

TEST_F(FilesTest, WholeFilesAndAppending) {
  std::string bytes("\0\x01\xFFtext\r\n", 8);
  fs::create_directories(os("w"));
  ASSERT_TRUE(plat::writeWholeFile(win("w\\whole.bin"), bytes));
  std::string back;
  ASSERT_TRUE(plat::readWholeFile(win("W\\WHOLE.BIN"), back));
  EXPECT_EQ(back, bytes);
  // The shorter text replaces the whole file; no tail of the earlier bytes may remain.
  ASSERT_TRUE(plat::writeWholeFile(win("w\\whole.bin"), "short"));
  EXPECT_EQ(get("w/whole.bin"), "short");

  // The first append creates the file, the second finds it under another spelling.
  ASSERT_TRUE(plat::appendToFile(win("w\\log.txt"), "one\r\n"));
  ASSERT_TRUE(plat::appendToFile(win("W\\Log.txt"), "two\r\n"));
  EXPECT_EQ(get("w/log.txt"), "one\r\ntwo\r\n");

  EXPECT_FALSE(plat::readWholeFile(win("w\\none"), back));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // back still held the bytes of the earlier read, so this shows that a failed read empties it.
  EXPECT_EQ(back, "");
  EXPECT_FALSE(plat::writeWholeFile(win("nofolder\\x"), "x"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FilesTest, ModifiedTimeRoundTripsInLocalTime) {
  put("t.txt", "x");
  // A quarter of a day is 06:00; the 123 ms on top and the tolerance of half a millisecond below
  // show that milliseconds survive.
  TDateTime want = 46000.25 + 123.0 / MSecsPerDay;  // with milliseconds
  ASSERT_TRUE(plat::setFileModified(win("T.TXT"), want));
  TDateTime got = 0;
  ASSERT_TRUE(plat::fileModified(win("t.txt"), got));
  EXPECT_NEAR(got, want, 0.5 / MSecsPerDay);
  struct stat st;
  ASSERT_EQ(::stat(os("t.txt").c_str(), &st), 0);
  // 25569 is the TDateTime of 1970-01-01, so this is 20431.25 days of 86400 seconds, 1765260000.
  // The 123 ms are left out because tv_sec holds whole seconds.
  EXPECT_EQ(st.st_mtim.tv_sec, time_t(std::llround((46000.25 - 25569.0) * 86400.0)));  // TZ=UTC
  EXPECT_FALSE(plat::fileModified(win("none.txt"), got));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, CurrentDir) {
  // The current directory belongs to the whole process, so it is saved here and put back at the
  // end for the tests that follow.
  std::string old = GetCurrentDir();
  fs::create_directories(os("Cwd"));
  ASSERT_TRUE(SetCurrentDir(win("cwd")));
  // The result has the spelling on disk, "Cwd", and not the "cwd" asked for; canonical() resolves
  // links that the test root may contain.
  EXPECT_EQ(GetCurrentDir(), fs::canonical(os("Cwd")).string());
  EXPECT_TRUE(plat::writeWholeFile("rel.txt", "r"));
  EXPECT_TRUE(fs::exists(os("Cwd/rel.txt")));
  EXPECT_FALSE(SetCurrentDir(win("nothere")));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(SetCurrentDir(old));
}

// ---- listing ----

class FindTest : public FilesTest {
 protected:
  // The base goes first because put() needs root_. The entries cover the cases a search must tell
  // apart: mixed letter case, a leading dot, no extension, a folder named like a text file, and a
  // file without write permission.
  void SetUp() override {
    FilesTest::SetUp();
    put("L/a.TXT", "12345");
    put("L/b.txt", "");
    put("L/c.doc", "");
    put("L/.hidden.txt", "");
    put("L/noext", "");
    fs::create_directories(os("L/Sub.txt"));
    put("L/ro.txt", "");
    fs::permissions(os("L/ro.txt"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  // Runs one search to its end and returns the names in the order found. The result of FindFirst
  // goes out through first, since an empty list alone does not say why it is empty. FindClose is
  // called only for a search that was started.
  std::vector<std::string> list(const std::string& mask, int attr, int* first = nullptr) {
    std::vector<std::string> names;
    TSearchRec f;
    int rc = FindFirst(win("l\\") + mask, attr, f);
    if (first) *first = rc;
    if (rc == 0) {
      do names.push_back(f.Name);
      while (FindNext(f) == 0);
      // The loop stops on any nonzero result; this makes sure that it was the end of the list.
      EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
      FindClose(f);
    }
    return names;
  }
  static std::set<std::string> asSet(const std::vector<std::string>& v) {
    return {v.begin(), v.end()};
  }
};

TEST_F(FindTest, MasksAndAttributes) {
  using S = std::set<std::string>;
  // attr adds kinds of entries to the ordinary files and does not narrow the list to them:
  // faDirectory brings Sub.txt beside the files, and ro.txt is listed even for 0. "?" stands for
  // one character, so "?.txt" leaves out ro.txt, while "*.*" also takes noext, which has no dot.
  struct Case {
    const char* mask;
    int attr;
    S names;
  } cases[] = {
      {"*.txt", 0, S{"a.TXT", "b.txt", "ro.txt"}},
      {"*.TXT", faReadOnly | faArchive, S{"a.TXT", "b.txt", "ro.txt"}},
      {"*.txt", faHidden, S{"a.TXT", "b.txt", "ro.txt", ".hidden.txt"}},
      {"*.txt", faDirectory, S{"a.TXT", "b.txt", "ro.txt", "Sub.txt"}},
      {"?.txt", 0, S{"a.TXT", "b.txt"}},
      {"B.TXT", 0, S{"b.txt"}},
      {"*", 0, S{"a.TXT", "b.txt", "c.doc", "noext", "ro.txt"}},
      {"*.*", 0, S{"a.TXT", "b.txt", "c.doc", "noext", "ro.txt"}},
      {"*", faAnyFile,
       S{".", "..", "a.TXT", "b.txt", "c.doc", "noext", "ro.txt", ".hidden.txt", "Sub.txt"}},
      {"*", faDirectory, S{".", "..", "a.TXT", "b.txt", "c.doc", "noext", "ro.txt", "Sub.txt"}},
      {"s*", faDirectory, S{"Sub.txt"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(asSet(list(c.mask, c.attr)), c.names) << c.mask << " " << c.attr;
}

TEST_F(FindTest, DotEntriesComeFirst) {
  std::vector<std::string> all = list("*", faAnyFile);
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[0], ".");
  EXPECT_EQ(all[1], "..");
  // The dot entries must not turn up a second time among the other names.
  EXPECT_EQ(std::count(all.begin(), all.end(), "."), 1);
}

TEST_F(FindTest, RecordFields) {
  TDateTime stamp = 45123.75;
  ASSERT_TRUE(plat::setFileModified(os("L/a.TXT"), stamp));
  std::map<std::string, TSearchRec> byName;
  TSearchRec f;
  ASSERT_EQ(FindFirst(win("L\\*"), faAnyFile, f), 0);
  // The record is copied at each step because FindNext fills the same f again.
  do byName[f.Name] = f;
  while (FindNext(f) == 0);
  FindClose(f);

  // The attributes are compared as whole values, so a stray extra bit fails as well.
  EXPECT_EQ(byName["a.TXT"].Attr, faArchive);
  EXPECT_EQ(byName["a.TXT"].Size, 5);
  EXPECT_NEAR(byName["a.TXT"].Time, stamp, 1.0 / MSecsPerDay);
  EXPECT_EQ(byName["ro.txt"].Attr, faArchive | faReadOnly);
  EXPECT_EQ(byName[".hidden.txt"].Attr, faArchive | faHidden);
  EXPECT_EQ(byName["Sub.txt"].Attr, faDirectory);
  // A folder has size 0 here, whatever size the file system gives for it.
  EXPECT_EQ(byName["Sub.txt"].Size, 0);
  EXPECT_EQ(byName["."].Attr, faDirectory);
  EXPECT_EQ(byName[".."].Attr, faDirectory);
}

TEST_F(FindTest, Failures) {
  int rc = -1;
  EXPECT_TRUE(list("*.xyz", faAnyFile, &rc).empty());
  EXPECT_EQ(rc, int(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  TSearchRec f;
  EXPECT_EQ(FindFirst(win("nowhere\\*"), faAnyFile, f), int(ERROR_PATH_NOT_FOUND));
  // The failed FindFirst left no search in f, so there is nothing to continue.
  EXPECT_EQ(FindNext(f), int(ERROR_INVALID_HANDLE));
  // A mask of "." and ".." only.
  EXPECT_EQ(asSet(list(".*", faDirectory)), (std::set<std::string>{".", ".."}));
}

// ---- plat::File and sharing ----

TEST_F(FilesTest, DispositionsAndLastErrors) {
  plat::File f;
  EXPECT_FALSE(f.open(win("d.bin"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(f.open(win("nope\\d.bin"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  ASSERT_TRUE(f.open(win("d.bin"), GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS));
  // An open that succeeds sets the last error too: ERROR_SUCCESS says the file was created,
  // ERROR_ALREADY_EXISTS further down that an existing one was taken.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  ASSERT_TRUE(f.write("hello world"));
  EXPECT_EQ(f.size(), 11);
  EXPECT_EQ(f.seek(6, FILE_BEGIN), 6);
  char buf[16] = {};
  size_t n = 0;
  // Reading at the end is no failure: 16 bytes are asked for and n tells that 5 came.
  ASSERT_TRUE(f.read(buf, sizeof buf, n));
  EXPECT_EQ(std::string(buf, n), "world");
  // Five back from the end of 11 bytes is position 6, and setEndOfFile cuts there, which leaves
  // "hello ".
  EXPECT_EQ(f.seek(-5, FILE_END), 6);
  ASSERT_TRUE(f.setEndOfFile());
  EXPECT_EQ(f.size(), 6);
  f.close();
  EXPECT_FALSE(f.isOpen());

  EXPECT_FALSE(f.open(win("D.BIN"), GENERIC_WRITE, 0, CREATE_NEW));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  ASSERT_TRUE(f.open(win("D.BIN"), GENERIC_WRITE, 0, CREATE_ALWAYS));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(f.size(), 0);
  EXPECT_FALSE(f.read(buf, 1, n));  // opened for writing only
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  f.close();
  EXPECT_FALSE(fs::exists(os("D.BIN")));  // the existing d.bin was truncated

  fs::create_directories(os("folder"));
  EXPECT_FALSE(f.open(win("folder"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FilesTest, ShareModesWithinTheProcess) {
  put("s.txt", "data");
  // The check goes both ways: the held share must allow the new access, and the new share must
  // allow the held access. A reader that shares only reading is refused while a writer has the
  // file open, although that writer shares reading.
  struct Case {
    DWORD heldAccess, heldShare, access, share;
    bool ok;
  } cases[] = {
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_READ, true},
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_READ, 0,
       false},  // would deny the reader
      {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, false},  // must share writing
      {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {0, 0, GENERIC_READ, FILE_SHARE_READ, true},  // attributes only
  };
  for (const Case& c : cases) {
    // Both objects live for one round, and their destructors release the file before the next
    // case.
    plat::File held, other;
    ASSERT_TRUE(held.open(win("s.txt"), c.heldAccess, c.heldShare, OPEN_EXISTING));
    SetLastError(0);
    bool ok = other.open(win("S.TXT"), c.access, c.share, OPEN_EXISTING);
    EXPECT_EQ(ok, c.ok) << c.heldAccess << "/" << c.heldShare << " then " << c.access << "/"
                        << c.share;
    if (!ok) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
  }
}

TEST_F(FilesTest, RefusedCreateAlwaysLeavesTheFileAlone) {
  put("keep.txt", "precious");
  put("other.txt", "other");
  plat::File reader, writer;
  ASSERT_TRUE(reader.open(win("keep.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  // CREATE_ALWAYS empties the file, so the sharing check has to come first; a refusal after that
  // would already have lost the text.
  EXPECT_FALSE(writer.open(win("keep.txt"), GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(plat::writeWholeFile(win("keep.txt"), "lost"));
  EXPECT_FALSE(CopyFile(win("other.txt"), win("keep.txt"), 0));
  reader.close();
  EXPECT_EQ(get("keep.txt"), "precious");
}

TEST_F(FilesTest, GetFileSize64FailsWhileHeldOpen) {
  put("big.bin", std::string(70000, 'z'));
  EXPECT_EQ(plat::getFileSize64(win("BIG.bin")), 70000);
  {
    plat::File log;
    ASSERT_TRUE(
        log.open(win("big.bin"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    SetLastError(0);
    // The holder shares reading and writing and the call is refused all the same. Thus -1 can mean
    // a file in use, not only a missing one, and the last error tells which.
    EXPECT_EQ(plat::getFileSize64(win("big.bin")), -1);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  }
  EXPECT_EQ(plat::getFileSize64(win("big.bin")), 70000);
  EXPECT_EQ(plat::getFileSize64(win("none.bin")), -1);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, DeleteAndRenameRespectOpenFiles) {
  put("open.txt", "x");
  plat::File f;
  ASSERT_TRUE(
      f.open(win("open.txt"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
  // Sharing reading and writing is not enough for a delete or a rename; the holder must have given
  // FILE_SHARE_DELETE, as the second open does.
  EXPECT_FALSE(DeleteFile(win("open.txt")));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(RenameFile(win("open.txt"), win("moved.txt")));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  f.close();
  ASSERT_TRUE(
      f.open(win("open.txt"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING));
  EXPECT_TRUE(RenameFile(win("open.txt"), win("moved.txt")));
  EXPECT_TRUE(DeleteFile(win("moved.txt")));
}

TEST_F(FilesTest, MovedFileKeepsItsShareEntry) {
  put("m.txt", "x");
  plat::File a;
  ASSERT_TRUE(a.open(win("m.txt"), GENERIC_READ, 0, OPEN_EXISTING));
  // The share entry goes along with the handle: b must keep the file locked after the move, and
  // the emptied a must not release it.
  plat::File b = std::move(a);
  EXPECT_FALSE(a.isOpen());
  EXPECT_EQ(plat::getFileSize64(win("m.txt")), -1);
  // Assigning an empty File closes the file b held, which the next size call shows.
  b = plat::File();
  EXPECT_EQ(plat::getFileSize64(win("m.txt")), 1);
}

}  // namespace
