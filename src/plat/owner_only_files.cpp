#include "plat/owner_only_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "plat/files.h"
#include "plat/paths.h"

namespace plat {

bool makeOwnerOnlyFile(const std::string& fileName) {
  const std::string os = resolveExisting(fileName);
  const int fd = ::open(os.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    setLastErrorForPath(errno, os);
    return false;
  }
  // Only a plain file is narrowed: a device or a pipe given as the file (/dev/null, /dev/full)
  // belongs to the system, and its rights are not ours to change.
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (ok && S_ISREG(st.st_mode)) ok = ::fchmod(fd, 0600) == 0;
  if (!ok) setLastErrorForPath(errno, os);
  ::close(fd);
  return ok;
}

bool isSystemOwnedPlace(const std::string& fileName) {
  struct stat st {};
  if (::stat(resolveExisting(fileName).c_str(), &st) != 0) return false;
  return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool makeOwnerOnlyFolder(const std::string& folder) {
  std::string os = resolveExisting(folder);
  while (os.size() > 1 && os.back() == '/') os.pop_back();
  if (::mkdir(os.c_str(), 0700) != 0 && errno != EEXIST) {
    setLastErrorForPath(errno, os);
    return false;
  }
  struct stat st {};
  if (::lstat(os.c_str(), &st) != 0) {
    setLastErrorForPath(errno, os);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    setLastErrorForPath(ENOTDIR, os);
    return false;
  }
  // An existing folder is narrowed only when it is the user's own and no shared one: a sticky
  // folder (/tmp, /dev/shm) is every user's.
  const bool ours = st.st_uid == ::geteuid() && (st.st_mode & S_ISVTX) == 0;
  if (ours && (st.st_mode & 077) != 0 && ::chmod(os.c_str(), st.st_mode & 0700) != 0) {
    setLastErrorForPath(errno, os);
    return false;
  }
  return true;
}

std::string createOwnerOnlyUniqueFile(const std::string& folder, const std::string& prefix,
                                      const std::string& suffix) {
  const std::string os = resolveExisting(folder);
  std::string path = os;
  if (path.empty() || path.back() != '/') path += '/';
  path += prefix + "XXXXXX" + suffix;
  // mkostemps creates the file exclusively with the rights 0600.
  const int fd = ::mkostemps(path.data(), int(suffix.size()), O_CLOEXEC);
  if (fd < 0) {
    setLastErrorForPath(errno, path);
    return "";
  }
  ::close(fd);
  return path;
}

}  // namespace plat
