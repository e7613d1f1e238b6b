// Files only their owner may read: a file of its own made with owner-only rights whatever the
// umask, never an existing one, a new name each time; a missing folder fails with its reason.
#include "plat/owner_only_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "plat/errors.h"
#include "plat/files.h"
#include "plat/paths.h"

namespace {

namespace fs = std::filesystem;

class OwnerOnlyFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::string(std::getenv("HUB_TEST_TMP")) + "/owner-only/";
    fs::create_directories(folder_);
  }
  static unsigned modeOf(const std::string& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return st.st_mode & 0777;
  }
  std::string folder_;
};

TEST_F(OwnerOnlyFiles, AUniqueFileIsNewEmptyAndOwnerOnlyWhateverTheUmask) {
  const mode_t mask = ::umask(0);  // the widest rights a file could get by default
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    const std::string file = plat::createOwnerOnlyUniqueFile(folder_, "job-", ".py");
    ASSERT_FALSE(file.empty()) << GetLastError();
    EXPECT_EQ(ExtractFilePath(file), folder_);
    const std::string name = ExtractFileName(file);
    EXPECT_EQ(name.rfind("job-", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("job-XXXXXX.py").size()) << name;
    EXPECT_EQ(ExtractFileExt(file), ".py");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(fs::file_size(file), 0u);
    names.insert(file);
  }
  ::umask(mask);
  EXPECT_EQ(names.size(), 20u);  // never the same file twice
  // Writing keeps the rights.
  ASSERT_TRUE(plat::writeWholeFile(*names.begin(), "print('x')\n"));
  EXPECT_EQ(modeOf(*names.begin()), 0600u);
}

TEST_F(OwnerOnlyFiles, AUniqueFileInAMissingFolderFailsWithThePathNotFound) {
  EXPECT_EQ(plat::createOwnerOnlyUniqueFile(folder_ + "missing/", "job-", ".py"), "");
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(OwnerOnlyFiles, MakingAFileOwnerOnlyNarrowsAnExistingOne) {
  const std::string file = folder_ + "secret.txt";
  ASSERT_TRUE(plat::writeWholeFile(file, "kept"));
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  ASSERT_TRUE(plat::makeOwnerOnlyFile(file));
  EXPECT_EQ(modeOf(file), 0600u);
  std::string text;
  ASSERT_TRUE(plat::readWholeFile(file, text));
  EXPECT_EQ(text, "kept");
}

}  // namespace
