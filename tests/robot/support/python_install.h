#pragma once
// A program installation of its own for tests of Python script jobs: the program file path the
// settings functions use is pointed into a folder, whose "PythonSupportModules/" holds the
// support files (a copy of the sources, data/PythonSupportModules/, which a test may edit), or
// at a folder that already holds them (the sources themselves, or the build's shipped copy).
// The robot's script folder is made, and the process's embedded interpreter started (once per
// process, as the program's main starts it, with a module folder of the process's own on
// PYTHONPATH). Test thread only.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "foundation/settings/app_settings.h"
#include "common/build_folder.h"
#include "foundation/settings/data_folders.h"
#include "plat/files.h"
#include "robot/python_interpreter.h"

namespace pytest {

inline constexpr const char* kRobot = "ROVIO_V1";

// The folder of the support files the sources ship.
inline std::string sourceSupportFolder() {
  return hubtest::sourceFile("data/PythonSupportModules/");
}
// The copy the build ships beside the programs.
inline std::string shippedSupportFolder() {
  const char* dir = std::getenv("HUB_TEST_BINARY_DIR");
  return std::string(dir ? dir : ".") + "/PythonSupportModules/";
}

// Starts the process's interpreter at the first call, with PYTHONPATH naming a folder of the
// process's own in the temporary folder ("hub-pysite-<pid>", which sorts before the tests' own
// "hubtest-" roots), and finalises it and removes the folder when the process ends; returns that
// folder, which is on the interpreter's module search path.
inline std::string pythonSiteFolder() {
  struct Site {
    std::string folder;
    std::unique_ptr<TPythonInterpreter> python;
    ~Site() {
      python.reset();
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    }
  };
  static Site site;
  if (!site.python) {
    site.folder = (std::filesystem::temp_directory_path() /
                   ("hub-pysite-" + std::to_string(::getpid())))
                      .string();
    setenv("PYTHONPATH", site.folder.c_str(), 1);
    site.folder += "/";
    site.python = std::make_unique<TPythonInterpreter>();
  }
  std::filesystem::create_directories(site.folder);
  return site.folder;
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
    pythonSiteFolder();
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
