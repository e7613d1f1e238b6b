/*
 * Finds the build and source folders at run time, from the environment first and the running
 * program's path second.
 */
#include "common/build_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace hubtest {

std::string buildFolder() {
  // A variable set to an empty string counts as unset.
  if (const char* dir = std::getenv("HUB_TEST_BINARY_DIR"); dir && *dir) return dir;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return ".";
  for (std::filesystem::path dir = self.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (std::filesystem::exists(dir / "CMakeCache.txt", error)) return dir.string();
    // The root is its own parent, so without this stop the walk upwards would never end.
    if (dir == dir.root_path()) break;
  }
  return self.parent_path().string();
}

std::string buildFile(const std::string& name) { return buildFolder() + "/" + name; }

std::string sourceFile(const std::string& relative) {
  if (const char* dir = std::getenv("HUB_TEST_SOURCE_DIR"); dir && *dir) {
    return std::string(dir) + "/" + relative;
  }
  return (std::filesystem::path(buildFolder()).parent_path() / relative).string();
}

}  // namespace hubtest
