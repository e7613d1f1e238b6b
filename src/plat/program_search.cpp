/*
 * Resolves a program name to a path by trying PATH's colon-separated items in order; a name with a
 * slash goes straight to the same file check.
 */
#include "plat/program_search.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace plat {
namespace {

bool executableFile(const std::filesystem::path& path) {
  std::error_code ec;
  // Follows symbolic links, so a link to a program counts; the error_code form reports failure
  // without throwing.
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::is_regular_file(status)) return false;
  using std::filesystem::perms;
  return (status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) !=
         perms::none;
}

}  // namespace

std::string findProgramOnPath(std::string_view name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string_view::npos)
    return executableFile(std::filesystem::path(name)) ? std::string(name) : "";
  const char* path = std::getenv("PATH");
  if (!path) return "";
  std::string_view folders = path;
  while (true) {
    const size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    if (!folder.empty()) {
      const std::filesystem::path candidate = std::filesystem::path(folder) / name;
      if (executableFile(candidate)) return candidate.string();
    }
    // Must come before the step below: npos + 1 wraps to 0, so the last item would be tried
    // forever.
    if (colon == std::string_view::npos) return "";
    folders.remove_prefix(colon + 1);
  }
}

}  // namespace plat
