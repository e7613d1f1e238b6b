/*
 * Builds the new content beside the target and swaps it in by a rename. replaceWholeFile checks
 * the target first, then goes through write, mode, sync, close and rename; after a failure the
 * later steps are skipped, except the close. The helpers supply the default rights and a write
 * that copes with partial results. The first error is the one reported.
 */
#include "plat/whole_file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "plat/detail/errno_errors.h"
#include "plat/detail/fail.h"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/paths.h"

namespace plat {

namespace {

// The process's file-creation mask, read without changing it (umask() would change it for
// every thread for a moment).
mode_t currentUmask() {
  mode_t mask = 022;
  // The value is octal text: "0022" gives 022, so a new file ends as 0666 & ~022 = 0644. Without a
  // readable line, 022 stands.
  if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned value = 0;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = mode_t(value & 0777);
        break;
      }
    }
    std::fclose(f);
  }
  return mask;
}

bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

bool replaceWholeFile(const std::string& fileName, const std::string& data, bool ownerOnly) {
  const std::string os = resolveExisting(fileName);
  if (os.empty()) return detail::fail(ERROR_PATH_NOT_FOUND, false);
  struct stat st;
  const bool existed = ::stat(os.c_str(), &st) == 0;
  // rename() needs rights on the folder only, so a read-only target must be refused here.
  if (existed && (S_ISDIR(st.st_mode) || ::access(os.c_str(), W_OK) != 0))
    return detail::fail(ERROR_ACCESS_DENIED, false);
  static std::atomic<unsigned> counter{0};
  // The process ID keeps processes apart and the counter keeps threads apart.
  const std::string tmp = os + ".~" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    setLastErrorForPath(errno, tmp);
    return false;
  }
  const mode_t mode = ownerOnly ? 0600 : existed ? (st.st_mode & 07777) : (0666 & ~currentUmask());
  bool ok = writeAll(fd, data) && ::fchmod(fd, mode) == 0;
  // Synced before the rename, so the name does not come to stand for bytes still unwritten. EINVAL
  // means the file does not support syncing.
  if (ok && ::fsync(fd) != 0 && errno != EINVAL) ok = false;
  // Saved at once, since close() and unlink() can overwrite errno.
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(tmp.c_str(), os.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    // A file-size limit is to the writer what a full disk is.
    if (err == EFBIG)
      SetLastError(ERROR_DISK_FULL);
    else
      SetLastErrorFromErrno(err);
  }
  return ok;
}

}  // namespace plat
