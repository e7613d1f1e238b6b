// Finding the Skype client: its main window by title prefix and class, and its program file by
// the registry's "callto" handler.
#include "skype/skype_client_finder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plat/desktop.h"
#include "plat/registry.h"
#include "plat/windows.h"

namespace {

// ---------------- the main window ----------------

class SkypeMainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::LeaveDesktop();  // this test's own desktop
    ::setenv("PLAT_DESKTOP_LINGER_MS", "300", 1);
  }
  void TearDown() override {
    for (HWND w : windows_) DestroyWindow(w);
    plat::LeaveDesktop();
    ::unsetenv("PLAT_DESKTOP_LINGER_MS");
  }
  HWND window(const std::string& className, const std::string& title) {
    WindowParams params;
    params.className = className;
    params.title = title;
    params.visible = true;
    windows_.push_back(CreateWindowPlat(params));
    return windows_.back();
  }
  std::vector<HWND> windows_;
};

TEST_F(SkypeMainWindowTest, NoneWhenNoWindowHasTheClassAndTheTitlePrefix) {
  window("tSkMainForm", "My Skype - bob");       // "Skype" not at the start
  window("TSKMAINFORM", "Skype - bob");          // the class compares exactly
  window("tSkMainForm.Unicode", "Skype - bob");  // nor a part of it
  window("tSkypeAPIWindow", "Skype - bob");
  EXPECT_EQ(findSkypeWindowByUnicodeClass(), 0u);
  EXPECT_EQ(findSkypeWindowByClass(), 0u);
  EXPECT_EQ(findSkypeMainWindow(), 0u);
}

TEST_F(SkypeMainWindowTest, TheTitlePrefixIgnoresCaseAndTheUnicodeClassComesFirst) {
  const HWND plain = window("tSkMainForm", "sKYPE\x99 - bob");
  EXPECT_EQ(findSkypeWindowByUnicodeClass(), 0u);
  EXPECT_EQ(findSkypeWindowByClass(), plain);
  EXPECT_EQ(findSkypeMainWindow(), plain);

  const HWND unicode = window("tSkMainForm.UnicodeClass", "SKYPE - alice");
  const HWND newer = window("tSkMainForm", "Skype - carol");  // newest: found first by its class
  EXPECT_EQ(findSkypeWindowByUnicodeClass(), unicode);
  EXPECT_EQ(findSkypeWindowByClass(), newer);
  EXPECT_EQ(findSkypeMainWindow(), unicode);
}

// ---------------- the program file ----------------

class SkypeExecutablePathTest : public ::testing::Test {
 protected:
  // A Skype.exe in a folder of the test's own, as the build's copy of the stand-in.
  std::string makeProgram(const std::string& folderName) {
    const std::filesystem::path folder =
        std::filesystem::path(std::getenv("HUB_TEST_TMP")) / folderName;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Skype.exe") << "program";
    return (folder / "Skype.exe").string();
  }
  static void writeDefault(HKEY root, const std::string& key, const std::string& value) {
    TRegistry registry;
    registry.SetRootKey(root);
    ASSERT_TRUE(registry.OpenKey(key, true));
    registry.WriteString("", value);
  }
  static std::string found() {
    std::string path = "stale";
    findSkypeExecutablePath(path);
    return path;
  }
  const std::string classesRootKey_ = "\\callto\\shell\\open\\command";
  const std::string userKey_ = "\\Software\\Classes\\callto\\shell\\open\\command";
};

TEST_F(SkypeExecutablePathTest, EmptyWithoutAnyKey) { EXPECT_EQ(found(), ""); }

TEST_F(SkypeExecutablePathTest, TheFolderPartBeforeTheFileNameWithSkypeExe) {
  const std::string program = makeProgram("Skype-4");
  const std::string folder = program.substr(0, program.size() - std::string("Skype.exe").size());
  struct Case {
    std::string value;
    std::string path;
  };
  const Case cases[] = {
      {"\"" + program + "\" \"%1\"", program},                    // the build's form
      {"\"" + program + "\" /nosplash /callto:\"%1\"", program},  // switches after it
      {"  " + program + "  ", program},                           // trimmed
      {"\"\"" + folder + "SKYPE.EXE\" \"%1\"", program},          // any case: our file name
      {"\"" + folder + "Skype_exe\" \"%1\"", program},            // its dot is any character
      {"\"" + folder + "Other.exe\" \"%1\"", ""},                 // no match
      {"\"" + folder + "gone/Skype.exe\" \"%1\"", ""},            // no such file
      {"", ""},
  };
  for (const Case& c : cases) {
    writeDefault(HKEY_CLASSES_ROOT, classesRootKey_, c.value);
    EXPECT_EQ(found(), c.path) << c.value;
  }
}

TEST_F(SkypeExecutablePathTest, TheFirstKeyInOrderThatNamesAnExistingFileWins) {
  const std::string user = makeProgram("user");
  const std::string machine = makeProgram("machine");
  writeDefault(HKEY_LOCAL_MACHINE, userKey_, "\"" + machine + "\" \"%1\"");
  EXPECT_EQ(found(), machine);
  writeDefault(HKEY_CURRENT_USER, "\\callto\\shell\\open\\command", "\"" + user + "\"");
  EXPECT_EQ(found(), machine);  // not where the current user's handler lives
  writeDefault(HKEY_CURRENT_USER, userKey_, "\"" + user + "\" \"%1\"");
  EXPECT_EQ(found(), user);
  // The classes root comes first, but its folder no longer exists.
  writeDefault(HKEY_CLASSES_ROOT, classesRootKey_, "\"/nowhere/Skype-4/Skype.exe\" \"%1\"");
  EXPECT_EQ(found(), user);
  const std::string root = makeProgram("root");
  writeDefault(HKEY_CLASSES_ROOT, classesRootKey_, "\"" + root + "\" \"%1\"");
  EXPECT_EQ(found(), root);
}

}  // namespace
