#pragma once
// A temporary settings root and desktop folder of one test's (or one bench run's) own: made
// fresh, with the environment pointed at it (PLAT_APPDATA, PLAT_COMMON_APPDATA, PLAT_DESKTOP,
// HUB_TEST_TMP), and removed again unless HUB_KEEP_TEST_TMP is set. The test's own thread only,
// before anything reads those variables.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace hubtest {

// A path in the running test's own temporary root (removed when the test ends), or in the
// temporary folder (TMPDIR) outside a test.
inline std::string testTempPath(const std::string& name) {
  const char* root = std::getenv("HUB_TEST_TMP");
  return ((root ? std::filesystem::path(root) : std::filesystem::temp_directory_path()) / name)
      .string();
}

class TempRoot {
 public:
  // Aborts when the folder cannot be made: nothing could run without it.
  void make() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "hubtest-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    root_ = tmpl;
    for (const char* sub : {"appdata", "common", "desktop"})
      std::filesystem::create_directories(root_ / sub);
    // A desktop is used only when closed to other users.
    std::filesystem::permissions(root_ / "desktop", std::filesystem::perms::owner_all);
    setenv("PLAT_APPDATA", (root_ / "appdata").c_str(), 1);
    setenv("PLAT_COMMON_APPDATA", (root_ / "common").c_str(), 1);
    setenv("PLAT_DESKTOP", (root_ / "desktop").c_str(), 1);
    setenv("HUB_TEST_TMP", root_.c_str(), 1);
  }
  void remove() {
    std::error_code ec;
    if (!root_.empty() && !getenv("HUB_KEEP_TEST_TMP")) std::filesystem::remove_all(root_, ec);
    root_.clear();
  }

 private:
  std::filesystem::path root_;
};

}  // namespace hubtest
