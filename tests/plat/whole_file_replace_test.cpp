// Replacing a file whole: the rights the new file ends with, and a write that fails part-way
// (a file-size limit stands for a full disk) leaving the old file and no temporary file.
#include "plat/whole_file_replace.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "plat/errors.h"
#include "plat/files.h"

namespace {

namespace fs = std::filesystem;

class WholeFileReplace : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::string(std::getenv("HUB_TEST_TMP")) + "/replace/";
    fs::create_directories(folder_);
  }
  static unsigned modeOf(const std::string& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    // The mask drops the file type bits and keeps the permission bits.
    return st.st_mode & 0777;
  }
  static std::string text(const std::string& file) {
    std::string bytes;
    EXPECT_TRUE(plat::readWholeFile(file, bytes)) << file;
    return bytes;
  }
  // Counting the folder's entries shows whether a temporary file was left behind.
  size_t entries() const {
    return size_t(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
  }
  std::string folder_;
};

TEST_F(WholeFileReplace, TheNewFileKeepsTheOldRightsOrIsMadeOwnerOnly) {
  const std::string file = folder_ + "a.txt";
  ASSERT_TRUE(plat::writeWholeFile(file, "old"));
  // 0640 differs from the owner-only 0600, so kept rights can be told from the rights that the
  // true flag gives.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(plat::replaceWholeFile(file, "new", false));
  EXPECT_EQ(text(file), "new");
  EXPECT_EQ(modeOf(file), 0640u);
  // With the flag true, the old file's 0640 is not carried over: the result is 0600.
  ASSERT_TRUE(plat::replaceWholeFile(file, "secret", true));
  EXPECT_EQ(text(file), "secret");
  EXPECT_EQ(modeOf(file), 0600u);

  const std::string made = folder_ + "made.txt";
  ASSERT_TRUE(plat::replaceWholeFile(made, "", true));
  EXPECT_EQ(text(made), "");
  EXPECT_EQ(modeOf(made), 0600u);
  // The mask can be read only by setting it, so it is put back at once. A mask of 022 would make
  // the expected rights 0666 & ~022 = 0644.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  const std::string plain = folder_ + "plain.txt";
  ASSERT_TRUE(plat::replaceWholeFile(plain, "x", false));
  EXPECT_EQ(modeOf(plain), 0666u & ~unsigned(mask));
  EXPECT_EQ(entries(), 3u);
}

TEST_F(WholeFileReplace, AFailedWriteLeavesTheOldFileWhole) {
  const std::string file = folder_ + "b.txt";
  const std::string old(1000, 'o');
  ASSERT_TRUE(plat::writeWholeFile(file, old));
  // Writing past the size limit raises SIGXFSZ, which by default ends the process. When it is
  // ignored, the write returns an error instead.
  auto* const handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  // 4096 lies between the old 1000 bytes and the new 10000, so the write fails after it has begun.
  // Lowering just the soft limit lets the test raise it again.
  limited.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const bool replaced = plat::replaceWholeFile(file, std::string(10000, 'n'), true);
  // The error is read before the clean-up calls, which might change it.
  const DWORD error = GetLastError();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, handler);

  EXPECT_FALSE(replaced);
  EXPECT_EQ(error, ERROR_DISK_FULL);
  EXPECT_EQ(text(file), old);
  EXPECT_EQ(entries(), 1u);
}

TEST_F(WholeFileReplace, AFolderOrAMissingFolderIsRefused) {
  // A folder as the target and a missing parent folder give different errors, and neither attempt
  // creates anything.
  EXPECT_FALSE(plat::replaceWholeFile(folder_, "x", false));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(plat::replaceWholeFile(folder_ + "missing/c.txt", "x", false));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(entries(), 0u);
}

}  // namespace
