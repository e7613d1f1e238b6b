/*
 * Checks the paths the platform layer reports for the application-data folders, the running
 * program, loaded modules and the temp folder. The folder tests steer the lookup through
 * environment variables: with the PLAT_ variables unset the XDG ones count, and without those the
 * folders below HOME. EnvGuard undoes each change at the end of its scope, because the environment
 * belongs to the whole process and a leftover value would steer later tests. Test folders are made
 * below the directory named by HUB_TEST_TMP.
 */
#include "plat/known_folders.h"

#include <gnu/libc-version.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "plat/errors.h"
#include "plat/files.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    // The old text is copied at once, since setenv and unsetenv may invalidate the pointer getenv
    // returned. had_ keeps an unset variable apart from one set to an empty string.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvGuard() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; the tests pass string literals.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

std::string testRoot() { return std::getenv("HUB_TEST_TMP"); }

TEST(SpecialFolders, AppDataFromTheTestRoot) {
  EXPECT_EQ(plat::GetSpecialFolderPath(CSIDL_APPDATA, false), testRoot() + "/appdata");
  EXPECT_EQ(plat::GetSpecialFolderPath(CSIDL_COMMON_APPDATA, false), testRoot() + "/common");
  std::string path;
  EXPECT_EQ(SHGetFolderPath(0, CSIDL_APPDATA, 0, SHGFP_TYPE_CURRENT, path), S_OK);
  EXPECT_EQ(path, testRoot() + "/appdata");
}

TEST(SpecialFolders, FallsBackToTheXdgFolders) {
  std::string cfg = testRoot() + "/xdgconfig";
  std::string data = testRoot() + "/xdgdata/";
  fs::create_directories(cfg);
  fs::create_directories(data);
  // nullptr removes the variable, so the lookup has to go on to XDG_CONFIG_HOME.
  EnvGuard a("PLAT_APPDATA", nullptr), b("XDG_CONFIG_HOME", cfg.c_str());
  EnvGuard c("PLAT_COMMON_APPDATA", nullptr), d("XDG_DATA_HOME", data.c_str());
  EXPECT_EQ(plat::GetSpecialFolderPath(CSIDL_APPDATA, false), cfg);
  EXPECT_EQ(plat::GetSpecialFolderPath(CSIDL_COMMON_APPDATA, false),
            testRoot() + "/xdgdata");  // no trailing "/"
}

TEST(SpecialFolders, FallsBackToTheHomeFolder) {
  std::string home = testRoot() + "/home";
  fs::create_directories(home + "/.config");
  EnvGuard a("PLAT_APPDATA", nullptr), b("XDG_CONFIG_HOME", nullptr), h("HOME", home.c_str());
  EnvGuard c("PLAT_COMMON_APPDATA", nullptr), d("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(plat::GetSpecialFolderPath(CSIDL_APPDATA, false), home + "/.config");
  // ~/.local/share does not exist: a failure without create, made with it.
  SetLastError(0);
  EXPECT_EQ(plat::GetSpecialFolderPath(CSIDL_COMMON_APPDATA, false), "");
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  std::string path;
  EXPECT_EQ(SHGetFolderPath(0, CSIDL_COMMON_APPDATA, 0, 0, path), E_FAIL);
  EXPECT_EQ(path, "");
  EXPECT_EQ(plat::GetSpecialFolderPath(CSIDL_COMMON_APPDATA, true), home + "/.local/share");
  EXPECT_TRUE(fs::is_directory(home + "/.local/share"));
}

TEST(SpecialFolders, CreateFlagMakesTheFolderWithParents) {
  std::string where = testRoot() + "/not/yet/there";
  EnvGuard a("PLAT_APPDATA", where.c_str());
  std::string path;
  // The folder does not exist yet, so the plain request fails; the same request with the create
  // flag then builds the missing levels.
  EXPECT_EQ(SHGetFolderPath(0, CSIDL_APPDATA, 0, 0, path), E_FAIL);
  EXPECT_EQ(SHGetFolderPath(0, CSIDL_APPDATA | CSIDL_FLAG_CREATE, 0, 0, path), S_OK);
  EXPECT_EQ(path, where);
  EXPECT_TRUE(DirectoryExists(where));
}

TEST(SpecialFolders, UnknownIdentifierIsAnInvalidArgument) {
  // The non-empty start value shows that the failing call clears the path.
  std::string path = "old";
  EXPECT_EQ(SHGetFolderPath(0, 0x7F, 0, 0, path), E_INVALIDARG);
  EXPECT_EQ(path, "");
  EXPECT_EQ(plat::GetSpecialFolderPath(0x7F | CSIDL_FLAG_CREATE, true), "");
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ProgramFiles, ExeNameIsTheRunningTestProgram) {
  std::string exe = plat::exeName();
  EXPECT_EQ(exe, fs::canonical("/proc/self/exe").string());
  EXPECT_EQ(exe.substr(exe.find_last_of('/') + 1), "plat_known_folders_test");
  EXPECT_EQ(plat::exeFolder(), exe.substr(0, exe.find_last_of('/')));
  // The layer is linked into this program, not into a library.
  EXPECT_EQ(plat::moduleFileName(), exe);
  EXPECT_EQ(plat::moduleFileNameOf(reinterpret_cast<const void*>(&testRoot)), exe);
}

TEST(ProgramFiles, ModuleOfAnAddressInASharedLibrary) {
  // This function lives in the C library, so its address must lead to that file and not to the
  // test program.
  std::string libc = plat::moduleFileNameOf(reinterpret_cast<const void*>(&::gnu_get_libc_version));
  EXPECT_NE(libc, plat::exeName());
  EXPECT_NE(libc.find("libc"), std::string::npos) << libc;
  EXPECT_TRUE(FileExists(libc));
  EXPECT_EQ(plat::moduleFileNameOf(nullptr), "");
}

TEST(ProgramFiles, TempFolder) {
  {
    // The inner scope puts the old TMPDIR back before the second guard saves and unsets it.
    EnvGuard t("TMPDIR", "/var/tmp/");
    EXPECT_EQ(plat::tempFolder(), "/var/tmp");
  }
  EnvGuard t("TMPDIR", nullptr);
  EXPECT_EQ(plat::tempFolder(), "/tmp");
}

}  // namespace
