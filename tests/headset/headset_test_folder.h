#pragma once
// A settings root and program folder of the test's own for the headset tests: PLAT_APPDATA
// points at a fresh folder, the program file is taken to live in its "prog/" folder, where the
// stand-in engine library is copied as the master "edk.so", and HEADSET_STANDIN_SCRIPT names a
// script file there. Everything is put back and removed when the object goes.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/settings/app_settings.h"

namespace hubtest {

inline std::string builtLibrary(const std::string& file) {
  const char* dir = std::getenv("HUB_TEST_BINARY_DIR");
  return std::string(dir ? dir : ".") + "/" + file;
}

class HeadsetTestFolder {
 public:
  // master: the stand-in library file of the build folder to copy as the master.
  explicit HeadsetTestFolder(const std::string& master = "edk.so") {
    std::string pattern = (std::filesystem::temp_directory_path() / "headset-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    std::filesystem::create_directories(root_ + "/appdata");
    std::filesystem::create_directories(root_ + "/prog");
    ::setenv("PLAT_APPDATA", (root_ + "/appdata").c_str(), 1);
    setProgramFilePathOverride(root_ + "/prog/headset_tests");
    std::filesystem::copy_file(builtLibrary(master), root_ + "/prog/edk.so");
    script_ = root_ + "/script.txt";
    std::ofstream(script_).flush();
    ::setenv("HEADSET_STANDIN_SCRIPT", script_.c_str(), 1);
  }
  ~HeadsetTestFolder() {
    ::unsetenv("HEADSET_STANDIN_SCRIPT");
    ::unsetenv("PLAT_APPDATA");
    setProgramFilePathOverride("");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  HeadsetTestFolder(const HeadsetTestFolder&) = delete;
  HeadsetTestFolder& operator=(const HeadsetTestFolder&) = delete;

  const std::string& root() const { return root_; }
  std::string settingsFolder() const { return getSettingsFolder(); }
  // Appends lines to the engine's script (read at connect, then followed).
  void script(const std::string& lines) const {
    std::ofstream(script_, std::ios::app) << lines << "\n";
  }

 private:
  std::string root_;
  std::string script_;
};

}  // namespace hubtest
