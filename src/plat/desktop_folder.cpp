/*
 * Decides whether a folder can serve as the desktop, and makes it when missing. prepareFolder ends
 * in folderProblem even after making the folder itself, so a new and an old folder pass the same
 * checks. Both return the reason as text, empty for success.
 */
#include "plat/desktop_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace plat::desktop {

namespace {

// Without trailing slashes, which would make lstat follow a link.
std::string bare(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // The loop stops at one character, so "/" stays as it is, while "/a//" becomes "/a".
  return folder;
}

}  // namespace

std::string pathIn(const std::string& folder, const char* name) {
  std::string p = folder;
  if (p.empty() || p.back() != '/') p += '/';
  return p + name;
}

std::string folderProblem(const std::string& folder) {
  struct stat st {};
  if (::lstat(bare(folder).c_str(), &st) != 0)
    return "the desktop folder cannot be read: " + std::string(std::strerror(errno));
  if (S_ISLNK(st.st_mode)) return "the desktop folder is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "the desktop folder is not a folder";
  if (st.st_uid != ::geteuid())
    return "the desktop folder belongs to user " + std::to_string(st.st_uid) +
           ", not to this user (" + std::to_string(::geteuid()) + ")";
  // One group or other bit is enough to refuse: 0750 & 077 leaves 050.
  if (st.st_mode & 077) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    return std::string("the desktop folder is open to other users (mode ") + mode +
           "; it must be 0700)";
  }
  return {};
}

std::string prepareFolder(const std::string& folder) {
  const std::string path = bare(folder);
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (ec) return "cannot make the desktop folder: " + ec.message();
  // Trying mkdir first leaves no gap between a check and the making. Only a folder made here gets
  // the chmod; one that exists keeps its mode and is judged below.
  if (::mkdir(path.c_str(), 0700) == 0) {
    if (::chmod(path.c_str(), 0700) != 0)  // whatever the umask took away
      return "cannot make the desktop folder: " + std::string(std::strerror(errno));
  } else if (errno != EEXIST) {
    return "cannot make the desktop folder: " + std::string(std::strerror(errno));
  }
  return folderProblem(path);
}

}  // namespace plat::desktop
