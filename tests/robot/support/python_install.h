#pragma once
// A program installation of its own for tests of Python script jobs: the program file path the
// settings functions use is pointed into a folder, whose "PythonSupportModules/" holds the
// support files (a copy of the sources, data/PythonSupportModules/, which a test may edit), or
// at a folder that already holds them (the sources themselves, or the build's shipped copy).
// The robot's script folder is made. Test thread only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/settings/app_settings.h"
#include "foundation/settings/data_folders.h"
#include "plat/files.h"

namespace pytest {

inline constexpr const char* kRobot = "ROVIO_V1";

// The folder of the support files the sources ship.
inline std::string sourceSupportFolder() { return HUB_PYTHON_SUPPORT_SOURCE_DIR; }
// The copy the build ships beside the programs.
inline std::string shippedSupportFolder() {
  const char* dir = std::getenv("HUB_TEST_BINARY_DIR");
  return std::string(dir ? dir : ".") + "/PythonSupportModules/";
}

inline std::string readText(const std::string& file) {
  std::string text;
  EXPECT_TRUE(plat::readWholeFile(file, text)) << file;
  return text;
}

class PythonInstall {
 public:
  // The program runs from programFolder (ending with "/"); with copySources, the source support
  // files are copied into its "PythonSupportModules/" first.
  explicit PythonInstall(const std::string& programFolder, bool copySources) {
    folder_ = programFolder;
    if (copySources) {
      std::filesystem::create_directories(supportFolder());
      for (const auto& entry : std::filesystem::directory_iterator(sourceSupportFolder()))
        std::filesystem::copy_file(entry.path(), supportFolder() + entry.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    setProgramFilePathOverride(folder_ + "Hubrion.exe");
    scriptFolder_ = getPyscriptFolder(kRobot);
    ForceDirectories(scriptFolder_);
  }
  ~PythonInstall() { setProgramFilePathOverride(""); }
  PythonInstall(const PythonInstall&) = delete;
  PythonInstall& operator=(const PythonInstall&) = delete;

  std::string supportFolder() const { return folder_ + "PythonSupportModules/"; }
  std::string scriptFolder() const { return scriptFolder_; }
  std::string templateFile() const { return supportFolder() + "shellPythonCustomCommand.py"; }
  // A command module in the robot's script folder.
  void writeModule(const std::string& name, const std::string& source) const {
    ASSERT_TRUE(plat::writeWholeFile(scriptFolder_ + name + ".py", source));
  }

 private:
  std::string folder_;
  std::string scriptFolder_;
};

}  // namespace pytest
