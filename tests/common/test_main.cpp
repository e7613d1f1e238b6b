// Test entry point: every test gets its own temporary settings root and desktop folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TempRootListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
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
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::error_code ec;
    if (!getenv("HUB_KEEP_TEST_TMP")) std::filesystem::remove_all(root_, ec);
  }

 private:
  std::filesystem::path root_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TempRootListener);
  return RUN_ALL_TESTS();
}
